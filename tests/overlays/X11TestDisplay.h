#pragma once

// A private X display for the tests of real overlay windows: Xvfb, a window
// manager and, when asked, a compositing manager, each stopped by its PID.
#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace X11TestDisplay {

inline QString skipReason; // a program of the stack is not installed
inline QString startError; // installed but did not come up

// A program of the display stack, stopped by its own PID.
struct Child
{
    pid_t pid = -1;
    ~Child() { stop(); }
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            ::usleep(20000);
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// Starts argv with stdout on outFd (or nowhere) and stderr nowhere.
inline pid_t spawn(const std::vector<QByteArray> &args, int outFd = -1)
{
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits until the root window of display has a selection owner (or, for a
// property name, the property) called name: how the window manager and the
// compositor announce that they run.
inline bool waitForAnnouncement(const QByteArray &display, const QByteArray &name, bool property)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        for (int i = 0; atom && i < 200 && !found; ++i) {
            if (property) {
                xcb_get_property_reply_t *reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                found = reply && xcb_get_property_value_length(reply) > 0;
                std::free(reply);
            } else {
                xcb_get_selection_owner_reply_t *reply
                    = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
                found = reply && reply->owner != XCB_WINDOW_NONE;
                std::free(reply);
            }
            if (!found)
                ::usleep(50000);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return found;
}

struct DisplayStack
{
    Child xvfb, windowManager, compositor;
    QByteArray display;

    // Without a compositing manager when withCompositor is false; one can
    // be started later.
    bool start(bool withCompositor = true)
    {
        for (const char *program : {"Xvfb", "openbox", "picom"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                skipReason = QStringLiteral("%1 is not installed (Debian packages xvfb, openbox, picom)")
                                 .arg(QLatin1String(program));
                return false;
            }
        }
        // Xvfb picks a free display and writes its number once it accepts clients.
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return false;
        xvfb.pid = spawn({"Xvfb", "-displayfd", QByteArray::number(pipeFds[1]), "-screen", "0", "1280x720x24",
                             "-noreset", "-nolisten", "tcp"},
            -1);
        ::close(pipeFds[1]);
        QByteArray number;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.isEmpty()) {
            startError = QStringLiteral("Xvfb did not start");
            return false;
        }
        display = ":" + number;
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        windowManager.pid = spawn({"openbox", "--sm-disable"});
        if (!waitForAnnouncement(display, "_NET_SUPPORTING_WM_CHECK", true)) {
            startError = QStringLiteral("openbox did not start");
            return false;
        }
        return !withCompositor || startCompositor();
    }

    bool startCompositor()
    {
        compositor.pid
            = spawn({"picom", "--backend", "xrender", "--no-fading-openclose", "--shadow-opacity", "0"});
        if (!waitForAnnouncement(display, "_NET_WM_CM_S0", false)) {
            startError = QStringLiteral("picom did not start");
            return false;
        }
        // It takes the selection before it redirects the windows: the tests
        // poll the screen, repainting, until the compositor's picture shows.
        return true;
    }
};

// Runs the test object of class Test on a stack of its own, on the offscreen
// platform when the stack cannot start (the test then says why). running,
// when given, points at the stack while the tests run.
template <typename Test>
int runOnDisplay(int argc, char **argv, bool withCompositor, DisplayStack **running = nullptr)
{
    DisplayStack stack;
    if (running)
        *running = &stack;
    if (!stack.start(withCompositor))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status;
    {
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    stack.compositor.stop();
    stack.windowManager.stop();
    stack.xvfb.stop();
    if (running)
        *running = nullptr;
    return status;
}

} // namespace X11TestDisplay
