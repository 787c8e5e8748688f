/*
 * Filters the events of the whole application and hands the global position of those that reach a
 * window to setKnownPointer(). Show marks a window, and the next enter, leave, hide, motion or
 * button event on it clears the mark.
 */
#include "platform/PointerWatch.h"

#include "platform/ScreenGeometry.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

namespace Presenter {

PointerWatch::PointerWatch(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

PointerWatch::~PointerWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool PointerWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Each event reaches its window before its widgets: look at it there.
    if (!qobject_cast<QWindow *>(watched))
        return false;
    switch (event->type()) {
    case QEvent::Show:
        m_justShown.insert(watched);
        break;
    case QEvent::Hide:
    case QEvent::Leave:
        m_justShown.remove(watched);
        break;
    case QEvent::Enter:
        // remove() is true only while the mark from Show stands: that enter is dropped and uses up
        // the mark, so the next one counts.
        if (!m_justShown.remove(watched))
            setKnownPointer(static_cast<QEnterEvent *>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_justShown.remove(watched);
        setKnownPointer(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        break;
    default:
        break;
    }
    // False lets the event go on to its window.
    return false;
}

} // namespace Presenter
