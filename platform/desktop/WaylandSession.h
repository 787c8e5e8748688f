#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Presenter {

// A Wayland session in which the application runs through XWayland. The X
// server there sees only X windows: the pointer's place over a Wayland
// window, keys typed into one and the window in front stay with the
// compositor, and the root window holds no picture of the screen.
class WaylandSession
{
public:
    // The session type and Wayland socket as the environment gives them, and
    // Qt's platform plugin: Wayland through XWayland only on xcb.
    static bool detect(QByteArrayView sessionType, QByteArrayView waylandDisplay, QStringView platformName);
    // This process's session, decided on the first call.
    static bool current();
    // A sway session: it shows and focuses no managed window over a
    // full-screen one, but does both for windows it does not manage.
    static bool sway();

    // What XWayland withholds, for the log: one line.
    static QString limitsLogLine();
};

} // namespace Presenter
