#pragma once

#include "platform/desktop/PointerHider.h"
#include "platform/desktop/RelativePointer.h"

#include <functional>
#include <optional>

namespace Presenter {

// The pointer of a Wayland session as seen through XWayland. Hiding is the
// X server's; a warp moves only the server's idea of the pointer, never the
// one the user sees, so each warp goes to the compositor as the move from
// the place before, where a way to move it exists, and is told on as where
// the clicker's pointer now is.
class WaylandPointer : public PointerHider
{
public:
    WaylandPointer(PointerHider &x11, std::function<void(const QPoint &)> told);

    // Where moves go from now on; none keeps the pointer where it is.
    void setMover(RelativePointer *mover) { m_mover = mover; }
    // The warps that follow start at position (Qt global coordinates): an
    // opening puts its spot where the pointer is.
    void followFrom(const QPoint &position) { m_last = position; }

    bool hidePointer() override { return m_x11.hidePointer(); }
    void showPointer() override { m_x11.showPointer(); }
    // Never the slow way either: true in any case.
    bool warpPointer(const QPoint &position) override;
    // One pixel there and back through the compositor: a window of ours that
    // just came up under the pointer then hears where it is, which the X
    // server alone does not know while the pointer was over Wayland windows.
    // False when nothing can move the pointer.
    bool nudge();

private:
    PointerHider &m_x11;
    std::function<void(const QPoint &)> m_told;
    RelativePointer *m_mover = nullptr;
    std::optional<QPoint> m_last;
};

} // namespace Presenter
