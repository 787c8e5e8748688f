/*
 * Turns absolute warps into relative compositor moves by remembering the last place; with no place
 * remembered yet, a warp only records and reports it.
 */
#include "platform/desktop/WaylandPointer.h"

namespace Presenter {

WaylandPointer::WaylandPointer(PointerHider &x11, std::function<void(const QPoint &)> told)
    : m_x11(x11)
    , m_told(std::move(told))
{ }

bool WaylandPointer::warpPointer(const QPoint &position)
{
    if (m_mover && m_mover->isReady() && m_last && position != *m_last)
        m_mover->moveBy(QPointF(position - *m_last));
    m_last = position;
    if (m_told)
        m_told(position);
    return true;
}

bool WaylandPointer::nudge()
{
    if (!m_mover || !m_mover->isReady())
        return false;
    // WlrVirtualPointer ignores a zero move, so two real ones cancel out.
    m_mover->moveBy(QPointF(1, 0));
    m_mover->moveBy(QPointF(-1, 0));
    return true;
}

} // namespace Presenter
