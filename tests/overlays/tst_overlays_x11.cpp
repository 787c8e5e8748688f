// Real overlay windows on a private X display with a window manager and a
// compositing manager, started and stopped by this test.
#include "FakeOverlay.h"

#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/VirtualScene.h"
#include "platform/x11/X11Stacking.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Presenter;

namespace {

QString skipReason; // a program of the stack is not installed
QString startError; // installed but did not come up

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
pid_t spawn(const std::vector<QByteArray> &args, int outFd = -1)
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
bool waitForAnnouncement(const QByteArray &display, const QByteArray &name, bool property)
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

    bool start()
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
        compositor.pid
            = spawn({"picom", "--backend", "xrender", "--no-fading-openclose", "--shadow-opacity", "0"});
        if (!waitForAnnouncement(display, "_NET_WM_CM_S0", false)) {
            startError = QStringLiteral("picom did not start");
            return false;
        }
        // It takes the selection before it redirects the windows.
        ::usleep(200000);
        return true;
    }
};

QPoint cornerOf(const QRect &r)
{
    return r.topLeft() + QPoint(20, 20);
}

} // namespace

class TestOverlaysX11 : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<X11Stacking> m_stacking;
    std::unique_ptr<QWidget> m_slide;

    QImage screenImage() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

private slots:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        if (!startError.isEmpty())
            QFAIL(qPrintable(startError));
        m_stacking = X11Stacking::create();
        QVERIFY(m_stacking);
        QVERIFY(m_stacking->compositorRunning());
        // A white "presentation" filling the display, managed by the window manager.
        m_slide = std::make_unique<QWidget>();
        m_slide->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        m_slide->setPalette(palette);
        m_slide->setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_slide->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(m_slide.get()));
        // The compositor may take the display over just after the slide was
        // painted, leaving it black until it paints again.
        QTRY_COMPARE_WITH_TIMEOUT(
            (m_slide->update(), screenImage().pixel(640, 360)), qRgb(255, 255, 255), 10000);
    }

    void spotlightFrame()
    {
        FakeSource source;
        source.gray = 50; // alpha 0.55
        source.spotScale = 0; // 36 high on 720
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        source.position = screen.center();
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        QCOMPARE(scene.sceneWindows().size(), size_t(1));
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 0);
        SceneWindow *window = scene.sceneWindows()[0]->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Outside the disc the slide is darkened, inside it is untouched.
        const int dark = qRound(255 * (1 - 0.55));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(qRed(screenImage().pixel(cornerOf(screen))) - dark) <= 3, 5000);
        QImage image = screenImage();
        QCOMPARE(image.pixel(screen.center()), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(screen.center() + QPoint(14, 0)), qRgb(255, 255, 255));
        QVERIFY(qAbs(qRed(image.pixel(screen.center() + QPoint(24, 0))) - dark) <= 3);
        // The overlay is the top window over the full-screen slide.
        QCOMPARE(m_stacking->windowsAbove(*window), 0);
        QVERIFY(m_stacking->windowsAbove(*m_slide) >= 1);

        // The disc follows the pointer.
        source.position = screen.center() + QPoint(200, 0);
        scene.sceneRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(
            screenImage().pixel(screen.center() + QPoint(200, 0)) == qRgb(255, 255, 255), 5000);
        QVERIFY(qAbs(qRed(screenImage().pixel(screen.center())) - dark) <= 3);
        scene.sceneClose();
        scene.orderOut();
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(cornerOf(screen)), qRgb(255, 255, 255), 5000);
    }

    // A hidden overlay gives its buffers back; the next scene still draws
    // translucent, on top and with its mouse policy.
    void spotlightAfterBuffersReleased()
    {
        FakeSource source;
        source.gray = 50;
        source.spotScale = 0;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        source.position = screen.center();
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        SceneWindow *window = scene.sceneWindows()[0]->window();
        window->setReleaseDelay(50);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 2);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->holdsBuffers());
        scene.sceneClose();
        scene.orderOut();
        QTRY_VERIFY(!window->holdsBuffers());

        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 2);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const int dark = qRound(255 * (1 - 0.55));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(qRed(screenImage().pixel(cornerOf(screen))) - dark) <= 3, 5000);
        QCOMPARE(screenImage().pixel(screen.center()), qRgb(255, 255, 255));
        QCOMPARE(m_stacking->windowsAbove(*window), 0);
        QVERIFY(window->windowHandle()->flags() & Qt::WindowTransparentForInput);
        scene.sceneClose();
        scene.orderOut();
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(cornerOf(screen)), qRgb(255, 255, 255), 5000);
    }

    void laserAndBlackScreen()
    {
        FakeSource source;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        source.position = screen.center();
        source.colorIndex = 100; // green
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(3, 0);
        // 0.9 green over white.
        QTRY_VERIFY_WITH_TIMEOUT(qRed(screenImage().pixel(screen.center())) < 40, 5000);
        QRgb dot = screenImage().pixel(screen.center());
        QVERIFY(qGreen(dot) > 240 && qAbs(qRed(dot) - 26) <= 3);
        QCOMPARE(screenImage().pixel(cornerOf(screen)), qRgb(255, 255, 255));
        scene.sceneClose();

        scene.blackScreen(true, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(screen.center()), qRgb(0, 0, 0), 5000);
        QCOMPARE(screenImage().pixel(cornerOf(screen)), qRgb(0, 0, 0));
        scene.blackScreen(false, false, false);
        scene.orderOut();
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(screen.center()), qRgb(255, 255, 255), 5000);
    }

    void mousePassThroughSwitches()
    {
        FakeSource source;
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 2); // over a presentation program
        SceneWindow *window = scene.sceneWindows()[0]->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle()->flags() & Qt::WindowTransparentForInput);
        scene.sceneOpen(3, 0);
        QVERIFY(!(window->windowHandle()->flags() & Qt::WindowTransparentForInput));
        QVERIFY(window->isVisible());
        scene.orderOut();
    }

    void cleanupTestCase() { m_slide.reset(); }
};

int main(int argc, char **argv)
{
    DisplayStack stack;
    if (!stack.start())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status;
    {
        QApplication app(argc, argv);
        TestOverlaysX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    stack.compositor.stop();
    stack.windowManager.stop();
    stack.xvfb.stop();
    return status;
}

#include "tst_overlays_x11.moc"
