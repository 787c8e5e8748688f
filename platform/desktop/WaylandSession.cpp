/*
 * Judges from two environment variables and Qt's platform name whether the application runs
 * through XWayland.
 */
#include "platform/desktop/WaylandSession.h"

#include <QGuiApplication>

namespace Presenter {

bool WaylandSession::detect(
    QByteArrayView sessionType, QByteArrayView waylandDisplay, QStringView platformName)
{
    if (platformName != u"xcb")
        return false;
    // Either sign is enough: type "tty" with display "wayland-0" still counts.
    return sessionType.compare("wayland", Qt::CaseInsensitive) == 0 || !waylandDisplay.trimmed().isEmpty();
}

bool WaylandSession::current()
{
    // Qt has no platform name before QGuiApplication exists; a first call that early would fix
    // false for good.
    static const bool wayland
        = detect(qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), QGuiApplication::platformName());
    return wayland;
}

bool WaylandSession::sway()
{
    return current() && qEnvironmentVariableIsSet("SWAYSOCK");
}

QString WaylandSession::limitsLogLine()
{
    return QStringLiteral(
        "Wayland会话，通过XWayland运行：鼠标指针只能经桌面的远程交互或合成器的虚拟指针移动，"
        "无法得知前台程序，托盘图标只在桌面提供托盘时显示，放大镜通过桌面门户截屏");
}

} // namespace Presenter
