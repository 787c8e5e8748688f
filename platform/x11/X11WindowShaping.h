#pragma once

#include "overlays/OverlayPlatform.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

#include <memory>

namespace Presenter {

// Compositing, window shapes and mouse catchers on the X server Qt is
// connected to. Whether a compositing manager runs (the _NET_WM_CM_S0
// selection has an owner) is followed through XFixes selection-owner
// notifications and asked again on request; shapes are bounding shapes of
// the X Shape extension; a mouse catcher is an input-only window.
class X11WindowShaping : public QObject, public WindowShaping, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Null when the application does not run on X11 or the server lacks the
    // Shape or XFixes extension.
    static std::unique_ptr<X11WindowShaping> create();
    ~X11WindowShaping() override;

    // Asks the server now and updates the followed state.
    bool compositorRunning() override;
    // The state as last told by the server, without asking.
    bool compositorFollowed() const { return m_running; }

    void setWindowShape(QWidget &window, const std::optional<QRegion> &shape) override;
    void addWindowShape(QWidget &window, const QRegion &more) override;
    std::unique_ptr<MouseCatcher> catchMouse(
        QWidget &window, const QCursor &cursor, MouseHandler handler) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // A compositing manager started (true) or stopped (false).
    void compositorChanged(bool running);

private:
    struct Connection;
    class Catcher;
    explicit X11WindowShaping(std::unique_ptr<Connection> connection);
    void follow(bool running);

    std::unique_ptr<Connection> m_x;
    bool m_running = false;
    QHash<quint32, Catcher *> m_catchers; // by input-only window
};

} // namespace Presenter
