#pragma once

#include <QString>
#include <QtGlobal>

namespace Presenter {

// The program in front, as the window manager names it.
struct ActiveApplication
{
    quint64 window = 0; // 0: nothing known in front
    QString instanceName; // WM_CLASS, first part
    QString className; // WM_CLASS, second part
    qint64 pid = -1; // _NET_WM_PID, -1 when not given
    // Something the X server cannot see is in front (a Wayland window): not
    // ours to give the focus back to; the compositor does that itself.
    bool foreign = false;

    bool isNull() const { return window == 0; }
};

// Which program is in front, and handing the focus back to it.
class ActiveWindows
{
public:
    virtual ~ActiveWindows() = default;
    virtual ActiveApplication activeApplication() = 0;
    // Asks the window manager to give the focus to that program's window.
    virtual bool activate(const ActiveApplication &application) = 0;
};

} // namespace Presenter
