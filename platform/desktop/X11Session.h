#pragma once

#include "platform/desktop/ActiveWindows.h"
#include "platform/desktop/InputMonitor.h"
#include "platform/desktop/PointerHider.h"

#include <QHash>
#include <QObject>
#include <QPoint>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace Presenter {

// The desktop services of an X11 session over a connection of our own, apart
// from the toolkit's: XInput2 raw key and button events on the root window
// for all master devices, XFixes pointer hiding and the EWMH active window.
// When the connection closes, the server undoes our pointer hides itself.
class X11Session : public QObject, public InputMonitor, public PointerHider, public ActiveWindows
{
    Q_OBJECT

public:
    // Nothing when no X display can be opened (Wayland without XWayland,
    // headless runs).
    static std::unique_ptr<X11Session> open(const QByteArray &displayName = {});
    // Whether an X display ($DISPLAY when no name is given) accepts a
    // connection; asked before the toolkit tries one.
    static bool displayReachable(const QByteArray &displayName = {});
    ~X11Session() override;

    bool hasXInput2() const { return m_xiOpcode >= 0; }
    bool hasXFixes() const { return m_hasXFixes; }
    // An EWMH window manager runs (it names the front program).
    bool hasWindowManager();

    void setHandlers(KeyHandler keys, ButtonHandler buttons) override;
    bool setListening(bool on) override;
    bool isListening() const override { return m_listening; }
    quint64 buttonTime() const override { return m_buttonTime; }

    // Where the pointer is, in Qt global coordinates, when it is over an X
    // window; under XWayland the server's place is stale over a Wayland one.
    std::optional<QPoint> pointerOverXWindow();

    bool hidePointer() override;
    void showPointer() override;
    bool warpPointer(const QPoint &position) override;

    // Under XWayland no active window means a Wayland window is in front,
    // not a change between two X windows.
    void setForeignFront(bool on) { m_foreignFront = on; }

    ActiveApplication activeApplication() override;
    bool activate(const ActiveApplication &application) override;

private:
    struct Connection;
    explicit X11Session(std::unique_ptr<Connection> connection);
    void processEvents();
    void drainSoon();
    quint64 readWindowProperty(quint64 window, const char *atom);
    ActiveApplication describe(quint64 window);

    std::unique_ptr<Connection> m_x;
    QSocketNotifier *m_notifier = nullptr;
    KeyHandler m_keys;
    ButtonHandler m_buttons;
    int m_xiOpcode = -1;
    bool m_hasXFixes = false;
    bool m_listening = false;
    quint64 m_buttonTime = 0;
    bool m_drainQueued = false;
    quint64 m_lastActive = 0; // last window other than None seen in front
    bool m_foreignFront = false;
    QHash<int, int> m_heldModifiers; // keycode -> Qt modifier bit
    Qt::KeyboardModifiers m_baseModifiers; // held when listening started
};

} // namespace Presenter
