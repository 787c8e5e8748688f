// Real overlay windows on a private X display with a window manager and a
// compositing manager, started and stopped by this test.
#include "FakeOverlay.h"
#include "X11TestDisplay.h"

#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/VirtualScene.h"
#include "platform/x11/X11PointerMotion.h"
#include "platform/x11/X11RefreshSignals.h"
#include "platform/x11/X11ServerSprites.h"
#include "platform/x11/X11Stacking.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

using namespace Presenter;

using namespace X11TestDisplay;

namespace {

// A point 20 pixels in from the top left, well away from the discs and dots these tests place at
// the centre. It stands for the surround.
QPoint cornerOf(const QRect &r)
{
    return r.topLeft() + QPoint(20, 20);
}

// The pointer events that reach a window, from the X server.
struct PointerEvents : QObject
{
    QList<QPoint> moves;
    int presses = 0;
    void clear()
    {
        moves.clear();
        presses = 0;
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            moves << static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        else if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Another client moves and clicks the pointer, as our warps and the user do.
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// What our windows ask the window manager: client messages to the root, seen
// on a connection of our own.
class RootMessages
{
public:
    RootMessages()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~RootMessages() { xcb_disconnect(m_c); }
    xcb_atom_t atom(const char *name)
    {
        auto *reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    // The messages of that type about the window that arrived since the last
    // take of them.
    QList<xcb_client_message_event_t> take(xcb_window_t window, xcb_atom_t type)
    {
        read();
        QList<xcb_client_message_event_t> found;
        m_seen.removeIf([&](const xcb_client_message_event_t &m) {
            if (m.window != window || m.type != type)
                return false;
            found << m;
            return true;
        });
        return found;
    }

    // How often the client withdrew the window (its synthetic unmap notices
    // to the root) so far.
    int withdrawals(xcb_window_t window)
    {
        read();
        return int(m_withdrawn.count(window));
    }

private:
    void read()
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                m_seen << *reinterpret_cast<xcb_client_message_event_t *>(event);
            if (event->response_type == (XCB_UNMAP_NOTIFY | 0x80))
                m_withdrawn << reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
            std::free(event);
        }
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
    QList<xcb_client_message_event_t> m_seen;
    QList<xcb_window_t> m_withdrawn;
};

// The window's own pixels in area, premultiplied, as the server holds
// them; asked on the toolkit's connection, so after everything it sent.
QImage windowPixels(QWidget &window, const QRect &area)
{
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), qint16(area.x()),
            qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
        nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
            QImage::Format_ARGB32_Premultiplied)
                    .copy();
    std::free(reply);
    return image;
}

QRgb windowPixel(QWidget &window, QPoint at)
{
    const QImage pixel = windowPixels(window, QRect(at, QSize(1, 1)));
    return pixel.isNull() ? 0xdeadbeef : reinterpret_cast<const QRgb *>(pixel.constScanLine(0))[0];
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3
        && qAbs(qAlpha(a) - qAlpha(b)) <= 3;
}

// Server sprites that cannot draw, as when the server refuses.
class RefusingSprites : public ServerSprites
{
public:
    struct Sprite : ServerSprite
    {
        bool draw(const QRegion &, QRgb, const QImage &, QPoint) override { return false; }
    };
    std::unique_ptr<ServerSprite> serverSprite(QWidget &) override { return std::make_unique<Sprite>(); }
};

// Counts the expose events of a window.
struct Exposures : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            ++count;
        return false;
    }
};

DisplayStack *s_stack = nullptr;

} // namespace

class TestOverlaysX11 : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<X11Stacking> m_stacking;
    std::unique_ptr<QWidget> m_slide;

    // Grabs the root window, so the pixels are the result after the compositing manager has
    // blended overlay and slide.
    QImage screenImage() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

private slots:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            PRESENTER_MISSING_TOOL(qPrintable(skipReason));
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
        // One window for each display. The tests take index 0, which relies on there being exactly
        // one.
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
        // The disc has a radius of 18, so 14 from the centre is still clear and 24 is in the
        // shade.
        QCOMPARE(image.pixel(screen.center() + QPoint(14, 0)), qRgb(255, 255, 255));
        QVERIFY(qAbs(qRed(image.pixel(screen.center() + QPoint(24, 0))) - dark) <= 3);
        // The overlay is the top window over the full-screen slide.
        QCOMPARE(m_stacking->windowsAbove(*window), 0);
        // At least one, for the overlay itself; other windows may stand above the slide as well.
        QVERIFY(m_stacking->windowsAbove(*m_slide) >= 1);

        // The disc follows the pointer.
        source.position = screen.center() + QPoint(200, 0);
        scene.sceneRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(
            screenImage().pixel(screen.center() + QPoint(200, 0)) == qRgb(255, 255, 255), 5000);
        // The move of 200 is far more than the radius of 18, so the old centre must have gone dark
        // in the same frame that cleared the new one.
        QVERIFY(qAbs(qRed(screenImage().pixel(screen.center())) - dark) <= 3);
        scene.sceneClose();
        scene.orderOut();
        // Waited for, because the compositing manager draws the screen without the overlay only
        // some time after orderOut.
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(cornerOf(screen)), qRgb(255, 255, 255), 5000);
    }

    // A hidden overlay gives its buffers back; the next scene still draws
    // translucent, on top and with its mouse policy, and the window server
    // draws its motion into the new native window.
    void spotlightAfterBuffersReleased()
    {
        FakeSource source;
        source.gray = 50;
        source.spotScale = 0;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        source.position = screen.center();
        std::unique_ptr<X11ServerSprites> sprites = X11ServerSprites::create();
        QVERIFY(sprites);
        QtOverlayPlatform platform(m_stacking.get());
        platform.setServerSprites(sprites.get());
        VirtualScene scene(source, platform);
        SceneWindow *window = scene.sceneWindows()[0]->window();
        auto *view = scene.sceneWindows()[0]->contentViewController()->views().spotlightView;
        window->setReleaseDelay(50);
        const int dark = qRound(255 * (1 - 0.55));
        const QPoint moved = screen.center() + QPoint(100, 0);
        for (int opening = 0; opening < 2; ++opening) {
            source.position = screen.center();
            scene.makeKeyAndOrderFront();
            scene.sceneOpen(1, 2);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(window->holdsBuffers());
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(qRed(screenImage().pixel(cornerOf(screen))) - dark) <= 3, 5000);
            QCOMPARE(screenImage().pixel(screen.center()), qRgb(255, 255, 255));
            QCOMPARE(m_stacking->windowsAbove(*window), 0);
            QVERIFY(window->windowHandle()->flags() & Qt::WindowTransparentForInput);
            source.position = moved;
            scene.sceneRefresh();
            QVERIFY(view->movedOnServer());
            QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(moved), qRgb(255, 255, 255), 5000);
            QVERIFY(qAbs(qRed(screenImage().pixel(screen.center())) - dark) <= 3);
            scene.sceneClose();
            scene.orderOut();
            QTRY_VERIFY(!window->holdsBuffers());
        }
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
        // A tenth of the white remains: red is 25.5, rounded to 26, while green stays near 255.
        // The wait above only asks for red below 40, so the exact value is checked here.
        QVERIFY(qGreen(dot) > 240 && qAbs(qRed(dot) - 26) <= 3);
        QCOMPARE(screenImage().pixel(cornerOf(screen)), qRgb(255, 255, 255));
        scene.sceneClose();

        // Called after sceneClose but without orderOut, so the window is still in front and the
        // black has something to be drawn on.
        scene.blackScreen(true, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(screen.center()), qRgb(0, 0, 0), 5000);
        // Black at the corner too: the whole display is covered, not just a disc.
        QCOMPARE(screenImage().pixel(cornerOf(screen)), qRgb(0, 0, 0));
        scene.blackScreen(false, false, false);
        scene.orderOut();
        QTRY_COMPARE_WITH_TIMEOUT(screenImage().pixel(screen.center()), qRgb(255, 255, 255), 5000);
    }

    void discMotion_data()
    {
        QTest::addColumn<qint64>("sceneNumber");
        QTest::addColumn<QString>("sprites");
        QTest::addColumn<QRgb>("inside"); // the window's pixel in the disc, premultiplied
        QTest::addColumn<QRgb>("outside"); // and where the disc was
        QTest::addColumn<QRgb>("screenInside"); // on screen over the white slide
        QTest::addColumn<QRgb>("screenOutside");
        const QRgb shade = qRgba(0, 0, 0, 140); // alpha 0.55
        const QRgb dot = qRgba(0, 230, 0, 230); // 0.9 green
        const QRgb white = qRgb(255, 255, 255);
        const QRgb dark = qRgb(115, 115, 115);
        const QRgb green = qRgb(26, 255, 26);
        for (const QString &sprites :
            {QStringLiteral("server"), QStringLiteral("none"), QStringLiteral("refused")}) {
            QTest::addRow("spotlight, %s", qPrintable(sprites))
                << qint64(1) << sprites << QRgb(0) << shade << white << dark;
            QTest::addRow("laser, %s", qPrintable(sprites))
                << qint64(3) << sprites << dot << QRgb(0) << green << white;
        }
    }

    // Motion drawn by the window server shows the disc at its new place and
    // the shade or nothing where it was, and so does whatever the toolkit
    // shows or paints afterwards; without server sprites, or when they
    // cannot draw, the toolkit paints the motion.
    void discMotion()
    {
        QFETCH(qint64, sceneNumber);
        QFETCH(QString, sprites);
        QFETCH(QRgb, inside);
        QFETCH(QRgb, outside);
        QFETCH(QRgb, screenInside);
        QFETCH(QRgb, screenOutside);
        FakeSource source;
        source.gray = 50;
        source.spotScale = 0; // 36 high on 720
        source.laserScale = 0; // 18 high
        source.colorIndex = 100; // green
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        source.position = screen.center();
        std::unique_ptr<X11ServerSprites> server = X11ServerSprites::create();
        QVERIFY(server);
        RefusingSprites refusing;
        QtOverlayPlatform platform(m_stacking.get());
        if (sprites == QLatin1String("server"))
            platform.setServerSprites(server.get());
        else if (sprites == QLatin1String("refused"))
            platform.setServerSprites(&refusing);
        VirtualScene scene(source, platform);
        scene.setPaintEveryReport(true);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(sceneNumber, 0);
        SceneWindowController &controller = *scene.sceneWindows()[0];
        SceneWindow *window = controller.window();
        const SceneViews &views = controller.contentViewController()->views();
        OverlayView *view = sceneNumber == 1 ? views.spotlightView : views.laserView;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint first = screen.center();
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(first), screenInside), 5000);

        // Away in one frame, then a few short steps.
        for (const int dx : {200, 203, 210}) {
            source.position = first + QPoint(dx, 0);
            scene.sceneRefresh();
        }
        const QPoint last = first + QPoint(210, 0);
        QCOMPARE(view->movedOnServer(), sprites == QLatin1String("server"));
        QTRY_VERIFY(near(windowPixel(*window, last), inside));
        QVERIFY(near(windowPixel(*window, first), outside));
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(last), screenInside), 5000);
        QVERIFY(near(screenImage().pixel(first), screenOutside));

        // The server exposes the window: the toolkit shows its own copy.
        Exposures exposures;
        window->windowHandle()->installEventFilter(&exposures);
        xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_clear_area(c, 1, xcb_window_t(window->winId()), 0, 0, 0, 0);
        xcb_flush(c);
        QTRY_VERIFY(exposures.count > 0);
        QVERIFY(near(windowPixel(*window, last), inside));
        QVERIFY(near(windowPixel(*window, first), outside));

        // More frames, then the toolkit paints a part of the view that
        // holds where the disc was and is.
        source.position = first + QPoint(-200, 0);
        scene.sceneRefresh();
        const QPoint third = first + QPoint(-200, 0);
        QTRY_VERIFY(near(windowPixel(*window, third), inside));
        view->repaint(QRect(third - QPoint(40, 40), last + QPoint(40, 40)));
        QVERIFY(near(windowPixel(*window, last), outside));
        QVERIFY(near(windowPixel(*window, third), inside));
        QVERIFY(near(windowPixel(*window, first), outside));
        window->windowHandle()->removeEventFilter(&exposures);
        source.position = last;
        scene.sceneRefresh();
        QTRY_VERIFY(near(windowPixel(*window, last), inside));
        // Back again: everywhere, the antialiased edge too, as the toolkit
        // paints it, to the bit.
        const QImage moved = windowPixels(*window, window->rect());
        QVERIFY(!moved.isNull());
        view->repaint();
        QCOMPARE(windowPixels(*window, window->rect()), moved);

        scene.sceneClose();
        scene.orderOut();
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
        // Checked without waiting, as the switch must be done when sceneOpen returns.
        QVERIFY(!(window->windowHandle()->flags() & Qt::WindowTransparentForInput));
        // Changing a widget's window flags through QWidget hides it, so the window must be shown
        // again, or switched in another way, for the scene to stay up.
        QVERIFY(window->isVisible());
        scene.orderOut();
    }

    // In a scene the pointer moves where the clicker sends it: the window
    // takes clicks but hears no motion, unless it learns the pointer; markup
    // hears it again.
    void pointerMotionUnheardInScenes()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            PRESENTER_MISSING_TOOL("xdotool is not installed (Debian package xdotool)");
        std::unique_ptr<X11PointerMotion> motion = X11PointerMotion::create();
        QVERIFY(motion);
        FakeSource source;
        QtOverlayPlatform platform(m_stacking.get());
        platform.setPointerMotion(motion.get());
        VirtualScene scene(source, platform);
        SceneWindow *window = scene.sceneWindows()[0]->window();
        PointerEvents events;
        for (const qint64 sceneNumber : {1, 3}) {
            scene.makeKeyAndOrderFront();
            scene.sceneOpen(sceneNumber, 0);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(!(window->windowHandle()->flags() & Qt::WindowTransparentForInput));
            window->windowHandle()->installEventFilter(&events);
            events.clear();
            QVERIFY(xdotool({"mousemove", "300", "200", "click", "1"}));
            QTRY_COMPARE(events.presses, 1);
            events.clear();
            // Away and back: heard, the moves would come before the click,
            // which, where the toolkit last saw the pointer, brings no move
            // of its own.
            QVERIFY(xdotool({"mousemove", "100", "100", "mousemove", "300", "200", "click", "1"}));
            QTRY_COMPARE(events.presses, 1);
            QCOMPARE(events.moves, QList<QPoint>());

            events.clear();
            QPoint learned;
            window->learnPointer([&learned](QPoint at) { learned = at; });
            QVERIFY(xdotool({"mousemove", "310", "210"}));
            QTRY_COMPARE(learned, QPoint(310, 210));
            QVERIFY(!window->learnsPointer());
            // Unheard again; the click's own move tells where it is.
            QVERIFY(xdotool({"mousemove", "320", "220", "mousemove", "330", "230", "click", "1"}));
            QTRY_COMPARE(events.presses, 1);
            QCOMPARE(events.moves, QList<QPoint>({QPoint(310, 210), QPoint(330, 230)}));
            scene.sceneClose();
            window->windowHandle()->removeEventFilter(&events);
        }

        scene.selfMarkupOpen(1, 0);
        window->windowHandle()->installEventFilter(&events);
        events.clear();
        QVERIFY(xdotool({"mousemove", "400", "300"}));
        QTRY_COMPARE(events.moves, QList<QPoint>({QPoint(400, 300)}));
        scene.selfMarkupClose();
        window->windowHandle()->removeEventFilter(&events);
        scene.orderOut();
    }

    // The window that holds the keyboard while the overlays are up is no
    // task and no pager entry, one pixel of a fixed size (which tiling
    // window managers float): every time it shows, as the window manager
    // forgets the states of a hidden window.
    void focusWindowStaysOutOfTheWay()
    {
        // No window of ours has the keyboard, as over another program.
        m_slide->hide();
        QTRY_VERIFY(!QGuiApplication::focusWindow() || !QGuiApplication::focusWindow()->isVisible());
        FakeSource source;
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        scene.setTakesFocus(true);
        RootMessages messages;
        const xcb_atom_t state = messages.atom("_NET_WM_STATE");
        const xcb_atom_t moveResize = messages.atom("_NET_MOVERESIZE_WINDOW");
        // Rounds 2 and 3 as under XWayland: asked off every output once
        // shown, as a pager asks (openbox here keeps it on screen all the same).
        for (int round = 0; round < 4; ++round) {
            const bool offOutputs = round >= 2;
            m_stacking->setAsideOffOutputs(offOutputs);
            scene.makeKeyAndOrderFront();
            scene.blackScreen(true, false, true);
            QWidget *focus = scene.focusWindow();
            QVERIFY(focus);
            QVERIFY(QTest::qWaitForWindowExposed(focus));
            QCOMPARE(focus->size(), QSize(1, 1));
            auto property = [focus](const char *name) {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {"-id", QString::number(focus->winId()), name});
                xprop.waitForFinished();
                return QString::fromLocal8Bit(xprop.readAllStandardOutput());
            };
            QTRY_VERIFY2(property("_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"),
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(property("_NET_WM_STATE"))));
            QVERIFY2(property("_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_PAGER"),
                qPrintable(property("_NET_WM_STATE")));
            QCOMPARE(focus->minimumSize(), focus->maximumSize());
            const auto id = xcb_window_t(focus->winId());
            QList<xcb_client_message_event_t> states;
            QTRY_VERIFY((states += messages.take(id, state), !states.isEmpty()));
            QList<xcb_client_message_event_t> moves;
            if (offOutputs)
                QTRY_VERIFY((moves += messages.take(id, moveResize), !moves.isEmpty()));
            else
                moves = messages.take(id, moveResize);
            QCOMPARE(moves.size(), offOutputs ? 1 : 0);
            for (const auto &move : moves) {
                QCOMPARE(move.data.data32[0] >> 12, 2u); // a pager's request
                QVERIFY(move.data.data32[0] & (1 << 8) && move.data.data32[0] & (1 << 9));
                const QRect at(int32_t(move.data.data32[1]), int32_t(move.data.data32[2]), 1, 1);
                for (const QScreen *screen : QGuiApplication::screens())
                    QVERIFY2(!screen->geometry().intersects(at),
                        qPrintable(QStringLiteral("round %1").arg(round)));
            }
            scene.blackScreen(false, false, false);
            scene.orderOut();
            QTRY_VERIFY(!focus->isVisible());
        }
        m_stacking->setAsideOffOutputs(false);
    }

    // A window manager slow to map the focus window (paused here) gets no
    // withdrawal of it before it mapped it, and the window goes once mapped:
    // withdrawn earlier, mutter under XWayland kept it up with the keyboard.
    void focusWindowLeavesOnceMapped()
    {
        m_slide->hide();
        QTRY_VERIFY(!QGuiApplication::focusWindow() || !QGuiApplication::focusWindow()->isVisible());
        QVERIFY(s_stack && s_stack->windowManager.pid > 0);
        FakeSource source;
        QtOverlayPlatform platform(m_stacking.get());
        VirtualScene scene(source, platform);
        scene.setTakesFocus(true);
        RootMessages messages;
        const pid_t manager = s_stack->windowManager.pid;
        ::kill(manager, SIGSTOP);
        auto resume = qScopeGuard([manager] { ::kill(manager, SIGCONT); });
        scene.makeKeyAndOrderFront();
        scene.blackScreen(true, false, true);
        scene.blackScreen(false, false, false);
        scene.orderOut();
        QWidget *focus = scene.focusWindow();
        QVERIFY(focus);
        const auto id = xcb_window_t(focus->winId());
        // Whatever the toolkit would send goes out within this.
        QTest::qWait(300);
        const int early = messages.withdrawals(id);
        resume.dismiss();
        ::kill(manager, SIGCONT);
        QCOMPARE(early, 0);
        QTRY_VERIFY(!focus->isVisible());
        QTRY_COMPARE(messages.withdrawals(id), 1);
        // Up again at once, it stays up and is withdrawn again at the end.
        scene.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(focus));
        scene.orderOut();
        QTRY_VERIFY(!focus->isVisible());
        QTRY_COMPARE(messages.withdrawals(id), 2);
    }

    // The server tells each refresh asked for, only the latest of several,
    // and still after the window's native window was made anew.
    void refreshNoticesFromTheServer()
    {
        std::unique_ptr<X11RefreshSignals> source = X11RefreshSignals::create();
        if (!source)
            QSKIP("this X server lacks the Present extension");
        SceneWindow window(QGuiApplication::primaryScreen()->geometry());
        int notices = 0;
        std::unique_ptr<RefreshSignal> refresh = source->refreshSignal(window, [&notices] { ++notices; });
        QVERIFY(refresh->request());
        QTRY_COMPARE(notices, 1);
        QVERIFY(refresh->request());
        QVERIFY(refresh->request());
        QTRY_COMPARE(notices, 2);
        QVERIFY(refresh->request());
        QTRY_COMPARE(notices, 3);

        window.setReleaseDelay(10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.hide();
        QTRY_VERIFY(!window.holdsBuffers());
        QVERIFY(refresh->request());
        QTRY_COMPARE(notices, 4);
    }

    // Each notice comes on the main thread, for a native window made just
    // before the request, and notice after notice when each one asks for
    // the next, as the pacer does.
    void refreshNoticesOnTheMainThread_data()
    {
        QTest::addColumn<int>("chain");
        QTest::newRow("one notice") << 1;
        QTest::newRow("each notice asks for the next") << 30;
    }
    void refreshNoticesOnTheMainThread()
    {
        QFETCH(int, chain);
        std::unique_ptr<X11RefreshSignals> source = X11RefreshSignals::create();
        if (!source)
            QSKIP("this X server lacks the Present extension");
        SceneWindow window(QGuiApplication::primaryScreen()->geometry());
        window.winId();
        int notices = 0;
        int elsewhere = 0;
        std::unique_ptr<RefreshSignal> refresh;
        refresh = source->refreshSignal(window, [&] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++elsewhere;
            if (++notices < chain)
                QVERIFY(refresh->request());
        });
        QVERIFY(refresh->request());
        QTRY_COMPARE(notices, chain);
        QCOMPARE(elsewhere, 0);
    }

    // The slide is a widget and has to go while the QApplication still exists.
    void cleanupTestCase() { m_slide.reset(); }
};

int main(int argc, char **argv)
{
    PRESENTER_PRIVATE_HOME
    return runOnDisplay<TestOverlaysX11>(argc, argv, true, &s_stack);
}

#include "tst_overlays_x11.moc"
