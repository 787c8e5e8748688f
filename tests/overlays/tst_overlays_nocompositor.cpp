// Real overlay windows on a private X display without a compositing manager:
// the scenes must look as they do with one, over a still picture of the
// screen or in shaped windows. A compositing manager started during the run
// brings the next scene back to translucency.
#include "FakeOverlay.h"
#include "X11TestDisplay.h"

#include "overlays/LaserView.h"
#include "overlays/MagnifierView.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/SpotlightView.h"
#include "overlays/VirtualScene.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11Stacking.h"
#include "platform/x11/X11WindowShaping.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Presenter;
using namespace X11TestDisplay;

namespace {

// main passes its address to runOnDisplay. The compositor test dereferences it unchecked, so it
// has to be set before the tests run.
DisplayStack *theStack = nullptr;

// A full-screen "presentation" of coloured blocks, so that every part of the
// screen is told apart; tint shifts all its colours.
class Slide : public QWidget
{
public:
    // Unmanaged, so that it stands below the overlays without waiting for
    // the window manager.
    Slide()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    { }
    // Changing it paints nothing by itself; a repaint has to follow, as in retint().
    int tint = 0;
    static constexpr int block = 40;
    // Static and free of any widget state, so a test can work out the expected colour of a point
    // without reading the screen. Point (100, 600) with tint 0 lies in block 2, 15 and gives (74,
    // 27, 71); green is 15 * 53 = 795, wrapped at 256.
    static QRgb colourAt(QPoint p, int tint)
    {
        const int bx = p.x() / block, by = p.y() / block;
        return qRgb((bx * 37 + tint) % 256, (by * 53 + tint) % 256, ((bx + by) * 29 + 90 + tint) % 256);
    }

protected:
    // Paints every block whatever region was asked for, using the same colourAt() as the
    // expectations, so the two cannot drift apart.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += block) {
            for (int x = 0; x < width(); x += block)
                p.fillRect(x, y, block, block, QColor(colourAt({x, y}, tint)));
        }
    }
};

// Points whose whole neighbourhood lies inside one block of the slide.
bool blockInterior(QPointF p, int margin = 6)
{
    // With margin 3 the position within a block must be 3 to 36 on both axes. A negative
    // coordinate leaves a remainder of zero or less and is therefore refused.
    const int x = int(p.x()) % Slide::block, y = int(p.y()) % Slide::block;
    return x >= margin && x < Slide::block - margin && y >= margin && y < Slide::block - margin;
}

// Compares channel by channel, to absorb the rounding of blending and scaling; alpha is left out.
bool near(QRgb a, QRgb b, int levels)
{
    return qAbs(qRed(a) - qRed(b)) <= levels && qAbs(qGreen(a) - qGreen(b)) <= levels
        && qAbs(qBlue(a) - qBlue(b)) <= levels;
}

// The colour expected under a black shade of the given alpha, with alpha first rounded to 8 bits.
// For 0.55 that is 140, so a channel of 90 becomes 90 * 115 / 255, rounded to 41.
QRgb darkened(QRgb c, qreal alpha)
{
    const int a = qRound(alpha * 255);
    auto d = [a](int v) { return qRound(v * (255 - a) / 255.0); };
    return qRgb(d(qRed(c)), d(qGreen(c)), d(qBlue(c)));
}

// Comparing these texts makes a failed QCOMPARE print readable channels instead of one packed
// number. Alpha is not part of the text.
QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

// The slide and the platform objects are made once in initTestCase and shared by all tests. Each
// scene test builds its own source and scene, then closes the scene, orders it out and waits until
// the bare slide is back, because the next test starts from that state.
class TestOverlaysNoCompositor : public QObject
{
    Q_OBJECT
private:
    // m_platform is given raw pointers to the three objects above it. Members are destroyed in
    // reverse order, so it goes before them; keep it declared after them.
    std::unique_ptr<X11Stacking> m_stacking;
    std::unique_ptr<X11WindowShaping> m_shaping;
    std::unique_ptr<X11ScreenCapture> m_capture;
    std::unique_ptr<QtOverlayPlatform> m_platform;
    std::unique_ptr<Slide> m_slide;
    QRect m_screen;

    // Window 0 stands for the whole screen, so the overlays are in the picture too. The tests
    // index it with screen coordinates, which holds only while one unit is one pixel and the
    // screen starts at 0, 0.
    QImage screenImage() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // Uses the tint of the moment: after retint() every expectation changes, even for an overlay
    // that still shows the old colours.
    QRgb slideAt(QPoint p) const { return Slide::colourAt(p, m_slide->tint); }
    // The slide as it stands on the screen, not hidden by anything.
    bool slideShown()
    {
        // One grab serves all three points, so they are judged at the same moment. The last point
        // needs a screen of at least 1261 x 701.
        const QImage image = screenImage();
        for (const QPoint p : {QPoint(20, 20), QPoint(100, 600), QPoint(1260, 700)}) {
            if (image.pixel(p) != slideAt(p))
                return false;
        }
        return true;
    }
    void retint(int tint)
    {
        m_slide->tint = tint;
        // repaint() paints at once, where update() would only queue it, so callers can grab the
        // screen right after this method.
        m_slide->repaint();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            PRESENTER_MISSING_TOOL(qPrintable(skipReason));
        // A failure in initTestCase keeps all the test functions from running, so none of them
        // meets the null pointers left behind.
        if (!startError.isEmpty())
            QFAIL(qPrintable(startError));
        m_stacking = X11Stacking::create();
        m_shaping = X11WindowShaping::create();
        m_capture = X11ScreenCapture::create();
        QVERIFY(m_stacking && m_shaping);
        QVERIFY(m_capture); // a local server shares memory
        // The tests below expect still pictures and shaped windows; with a compositing manager
        // already running, the scenes would turn translucent instead.
        QVERIFY(!m_shaping->compositorRunning());
        m_platform = std::make_unique<QtOverlayPlatform>(m_stacking.get(), m_shaping.get(), m_capture.get());
        m_screen = QGuiApplication::primaryScreen()->geometry();
        m_slide = std::make_unique<Slide>();
        m_slide->setGeometry(m_screen);
        m_slide->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_slide.get(), 20000));
        // Exposed does not yet mean painted. Each poll asks for a repaint first, and the comma
        // operator makes slideShown() alone decide.
        QTRY_VERIFY_WITH_TIMEOUT((m_slide->update(), slideShown()), 10000);
    }

    void captureShowsTheScreen()
    {
        const QImage picture = m_capture->capture(*QGuiApplication::primaryScreen());
        QCOMPARE(picture.size(), m_screen.size());
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        // The first and the last pixel of a 1280 x 720 screen, and one between, so a shifted or
        // cut picture is noticed.
        for (const QPoint p : {QPoint(0, 0), QPoint(333, 222), QPoint(1279, 719)})
            QCOMPARE(describe(picture.pixel(p)), describe(slideAt(p)));
    }

    // An idle segment is given back while the main thread goes on; the
    // next capture makes a new one and shows the screen as it is then.
    void captureAfterTheSegmentWasGivenBack()
    {
        QScreen &screen = *QGuiApplication::primaryScreen();
        QVERIFY(!m_capture->capture(screen).isNull());
        QVERIFY(m_capture->holdsSegment());
        // The wait keeps the event loop running, and its limit leaves 5 seconds beyond the keeping
        // time.
        QTRY_VERIFY_WITH_TIMEOUT(!m_capture->holdsSegment(), X11ScreenCapture::KeepSegmentMs + 5000);
        // Changed only once the segment is gone, so stale contents cannot pass. Blue at the point
        // goes from 211 to 301, wrapped to 45.
        retint(90);
        const QPoint p(333, 222);
        QTRY_VERIFY_WITH_TIMEOUT(
            describe(m_capture->capture(screen).pixel(p)) == describe(slideAt(p)), 10000);
        QVERIFY(m_capture->holdsSegment());
        retint(0);
    }

    void spotlightOverAStillPicture()
    {
        // The scene is built on this source, so the source is declared first and outlives it. The
        // same holds in the other scene tests.
        FakeSource source;
        source.gray = 50; // alpha 0.55
        source.spotScale = 20; // (0.05 + 0.19) * 720 = 172.8 across
        source.position = m_screen.center();
        VirtualScene scene(source, *m_platform);
        scene.makeKeyAndOrderFront();
        // Without a compositing manager the windows are not brought to the front until a scene
        // opens, which leaves time to take the picture of the bare screen.
        QVERIFY(scene.frontPending());
        // The first argument picks the scene: 1 for the spotlight here, 2 for the magnifier and 3
        // for the laser in the tests below.
        scene.sceneOpen(1, 0);
        QVERIFY(!scene.frontPending());
        SceneWindow *window = scene.sceneWindows()[0]->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *view = static_cast<SpotlightView *>(
            scene.sceneWindows()[0]->contentViewController()->views().spotlightView);
        QVERIFY(!view->composited());
        QVERIFY(!view->backdrop().isNull());
        // The picture was taken before the window mapped: it is the slide.
        QCOMPARE(describe(view->backdrop().pixel(m_screen.center())), describe(slideAt(m_screen.center())));

        const QPointF c = view->circle().center();
        const qreal r = view->circle().width() / 2;
        const QPoint corner(25, 25);
        // Waits until the shade is really on the screen; the grab after it is then checked point
        // by point without further waiting.
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(corner), darkened(slideAt(corner), 0.55), 2), 5000);
        const QImage image = screenImage();
        int checked = 0;
        // Steps of 23 and 31 share no factor with the block size of 40, so the points fall on
        // varying places within the blocks.
        for (int y = 5; y < m_screen.height(); y += 23) {
            for (int x = 5; x < m_screen.width(); x += 31) {
                const QPointF p(x, y);
                const qreal distance = std::hypot(p.x() - c.x(), p.y() - c.y());
                if (qAbs(distance - r) < 2)
                    continue; // the antialiased edge
                const QRgb want = distance < r ? slideAt(p.toPoint()) : darkened(slideAt(p.toPoint()), 0.55);
                QVERIFY2(near(image.pixel(p.toPoint()), want, 2),
                    qPrintable(QStringLiteral("at %1,%2: %3, want %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(describe(image.pixel(p.toPoint())), describe(want))));
                ++checked;
            }
        }
        // Guards against a loop that skips nearly everything and still passes. A 1280 x 720 screen
        // gives 32 * 42 = 1344 points, less those on the edge.
        QVERIFY(checked > 1000);

        // The picture stays still: a change of the slide below does not show.
        retint(60);
        // slideAt() already follows tint 60 and expects (27, 27, 68) here, while the still picture
        // keeps showing (0, 0, 41). The tint is then put back so that slideAt() matches the
        // picture again.
        QVERIFY(near(screenImage().pixel(corner), darkened(slideAt(corner), 0.55), 2) == false);
        retint(0);

        // The disc follows the pointer over the same picture.
        source.position = m_screen.center() + QPoint(300, 0);
        // Changing the source's position does nothing until the scene is told to refresh.
        scene.sceneRefresh();
        const QPoint moved = m_screen.center() + QPoint(300, 0);
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(moved), slideAt(moved), 1), 5000);
        const QPoint left = m_screen.center();
        // The disc moved 300, more than its 172.8 diameter, so its former centre must be dark
        // again.
        QVERIFY(near(screenImage().pixel(left), darkened(slideAt(left), 0.55), 2));
        scene.sceneClose();
        scene.orderOut();
        QTRY_VERIFY_WITH_TIMEOUT(slideShown(), 5000);
    }

    void magnifierEnlargesTheStillPicture()
    {
        FakeSource source;
        source.magnifierScale = 40;
        source.zoom = 2;
        source.position = m_screen.center();
        VirtualScene scene(source, *m_platform);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(2, 0);
        auto *view = static_cast<MagnifierView *>(
            scene.sceneWindows()[0]->contentViewController()->views().magnifierView);
        QCOMPARE(view->captureStatus(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(scene.sceneWindows()[0]->window()));
        const QPointF c = view->circle().center();
        const qreal r = view->circle().width() / 2 - 6; // inside the ring
        // Outside the circle the still picture, untouched.
        const QPoint corner(25, 25);
        // Compared exactly, since outside the circle the picture is shown without shade or
        // scaling.
        QTRY_VERIFY_WITH_TIMEOUT(screenImage().pixel(corner) == slideAt(corner), 5000);
        const QImage image = screenImage();
        int checked = 0;
        for (int dy = -int(r); dy <= int(r); dy += 7) {
            for (int dx = -int(r); dx <= int(r); dx += 7) {
                if (dx * dx + dy * dy > r * r)
                    continue;
                const QPointF shown = c + QPointF(dx, dy);
                // At factor 2 a point shows what lies half as far from the centre: an offset of
                // (70, -14) shows the picture at (35, -7).
                const QPointF source2 = c + QPointF(dx, dy) / 2;
                // Close to a block's edge, scaling may mix two colours, so only source points at
                // least 3 pixels inside a block are compared.
                if (!blockInterior(source2, 3))
                    continue;
                QVERIFY2(near(image.pixel(shown.toPoint()), slideAt(source2.toPoint()), 2),
                    qPrintable(QStringLiteral("at %1,%2: %3, want %4")
                                   .arg(shown.x())
                                   .arg(shown.y())
                                   .arg(describe(image.pixel(shown.toPoint())),
                                       describe(slideAt(source2.toPoint())))));
                ++checked;
            }
        }
        QVERIFY(checked > 50);
        // The black ring frames it.
        const QPoint ring = (c + QPointF(view->circle().width() / 2 - 2, 0)).toPoint();
        QCOMPARE(describe(image.pixel(ring)), describe(qRgb(0, 0, 0)));
        scene.sceneClose();
        scene.orderOut();
        QTRY_VERIFY_WITH_TIMEOUT(slideShown(), 5000);
    }

    void laserDotInAShapedWindow()
    {
        FakeSource source;
        source.laserScale = 20; // 86.4 across
        source.colorIndex = 100; // green
        source.position = m_screen.center();
        VirtualScene scene(source, *m_platform);
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(3, 0);
        QVERIFY(QTest::qWaitForWindowExposed(scene.sceneWindows()[0]->window()));
        auto *view
            = static_cast<LaserView *>(scene.sceneWindows()[0]->contentViewController()->views().laserView);
        const QPoint centre = view->dot().center().toPoint();
        QTRY_COMPARE_WITH_TIMEOUT(describe(screenImage().pixel(centre)), describe(qRgb(0, 255, 0)), 5000);

        // The live screen around the dot: a change of the slide shows at once.
        const qreal r = view->dot().width() / 2;
        // The opposite of the spotlight: no picture lies between, so the new tint must be visible
        // in the very next grab.
        retint(90);
        const QImage image = screenImage();
        // Goes round the dot in 16 steps of 22.5 degrees, testing 2 pixels on either side of the
        // edge. With a radius of 43.2, the points lie 45.2 and 41.2 from the centre, and both must
        // have pure colours with no blended fringe.
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8;
            const QPoint beyond
                = (view->dot().center() + QPointF(std::cos(a), std::sin(a)) * (r + 2)).toPoint();
            QVERIFY2(image.pixel(beyond) == slideAt(beyond),
                qPrintable(QStringLiteral("at %1,%2").arg(beyond.x()).arg(beyond.y())));
            const QPoint inside
                = (view->dot().center() + QPointF(std::cos(a), std::sin(a)) * (r - 2)).toPoint();
            QCOMPARE(describe(image.pixel(inside)), describe(qRgb(0, 255, 0)));
        }
        QVERIFY(slideShown());

        // It follows the pointer, leaving the slide behind it.
        source.position = m_screen.center() + QPoint(200, 100);
        scene.sceneRefresh();
        const QPoint moved = view->dot().center().toPoint();
        QTRY_COMPARE_WITH_TIMEOUT(describe(screenImage().pixel(moved)), describe(qRgb(0, 255, 0)), 5000);
        // The old centre is some 224 pixels away and uncovered now. The slide has to paint that
        // spot again, so each poll asks for an update.
        QTRY_VERIFY_WITH_TIMEOUT((m_slide->update(), screenImage().pixel(centre) == slideAt(centre)), 5000);
        scene.sceneClose();
        scene.orderOut();
        retint(0);
        QTRY_VERIFY_WITH_TIMEOUT(slideShown(), 5000);
    }

    void markupStrokeInAShapedWindow()
    {
        // Looked up before any overlay opens, so leaving here puts nothing on the screen.
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            PRESENTER_MISSING_TOOL("xdotool is not installed (Debian package xdotool)");
        FakeSource source;
        source.colorIndex = 0; // red
        VirtualScene scene(source, *m_platform);
        scene.makeKeyAndOrderFront();
        scene.selfMarkupOpen(1, 0);
        QVERIFY(QTest::qWaitForWindowExposed(scene.sceneWindows()[0]->window()));
        auto *view = static_cast<SelfMarkupView *>(
            scene.sceneWindows()[0]->contentViewController()->views().selfMarkupView);
        QVERIFY(view->catchesMouse());
        // Nothing drawn yet: the whole slide shows.
        QTRY_VERIFY_WITH_TIMEOUT((m_slide->update(), slideShown()), 5000);

        // A real drag, from the pointer, caught by the input-only window.
        QStringList drag = {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("300"),
            QStringLiteral("mousedown"), QStringLiteral("1")};
        // Twenty moves between press and release, so the stroke gets points along its way and not
        // just its two ends.
        for (int x = 220; x <= 600; x += 20)
            drag << QStringLiteral("mousemove") << QString::number(x) << QStringLiteral("300");
        drag << QStringLiteral("mouseup") << QStringLiteral("1");
        // Blocks until xdotool has ended. The view handles the pointer events only in the waits
        // below, when the event loop runs again.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), drag), 0);
        // One press, drag and release must make a single path, however many moves it had.
        QTRY_COMPARE_WITH_TIMEOUT(view->pathArray().size(), qsizetype(1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(describe(screenImage().pixel(400, 300)), describe(qRgb(255, 0, 0)), 5000);

        // Ink on the line, the live slide everywhere else.
        retint(120);
        const QImage image = screenImage();
        // Stays 10 pixels clear of the stroke's ends at 200 and 600. The points 4 above and below
        // must already be pure slide, so the window's shape has to hug the ink.
        for (int x = 210; x <= 590; x += 10) {
            QCOMPARE(describe(image.pixel(x, 300)), describe(qRgb(255, 0, 0)));
            for (const int dy : {-4, 4, -40, 40}) {
                const QPoint off(x, 300 + dy);
                QVERIFY2(image.pixel(off) == slideAt(off),
                    qPrintable(QStringLiteral("at %1,%2").arg(off.x()).arg(off.y())));
            }
        }
        QVERIFY(slideShown());

        // Clearing shows the whole slide again.
        scene.selfMarkupOpen(2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_slide->update(), screenImage().pixel(400, 300) == slideAt({400, 300})), 5000);
        scene.selfMarkupClose();
        // Once closed, the overlay must let the mouse through again, even before its window is
        // ordered out.
        QVERIFY(!view->catchesMouse());
        scene.orderOut();
        retint(0);
        QTRY_VERIFY_WITH_TIMEOUT(slideShown(), 5000);
    }

    // Runs last: starts the compositing manager and stops it again.
    void compositorStartedAndStoppedLaterIsFollowed()
    {
        // Set up before the start, so the very first change is counted. QTest runs the slots in
        // the order they are declared, so a new test belongs above this one.
        QSignalSpy changed(m_shaping.get(), &X11WindowShaping::compositorChanged);
        QVERIFY(theStack->startCompositor());
        // Told by the server, without asking it.
        QTRY_VERIFY_WITH_TIMEOUT(m_shaping->compositorFollowed(), 5000);
        // Exactly one signal per change, carrying the new state as its argument.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT((m_slide->update(), slideShown()), 10000);

        FakeSource source;
        source.gray = 50;
        source.spotScale = 20;
        source.position = m_screen.center();
        VirtualScene scene(source, *m_platform);
        scene.makeKeyAndOrderFront();
        // The shade can be translucent, so no picture is needed first and the windows come to the
        // front at once.
        QVERIFY(!scene.frontPending());
        scene.sceneOpen(1, 0);
        auto *view = static_cast<SpotlightView *>(
            scene.sceneWindows()[0]->contentViewController()->views().spotlightView);
        QVERIFY(view->composited());
        QVERIFY(view->backdrop().isNull());
        const QPoint corner(25, 25);
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(corner), darkened(slideAt(corner), 0.55), 3), 5000);
        // Translucent now: the live slide shows through the shade.
        retint(60);
        // The same change of tint that stayed hidden in the still-picture test must now reach the
        // screen, as (27, 27, 68) within 3 levels.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_slide->update(), near(screenImage().pixel(corner), darkened(slideAt(corner), 0.55), 3)), 5000);
        scene.sceneClose();
        scene.orderOut();
        retint(0);

        // It stops again: the next scene is drawn over a still picture.
        theStack->compositor.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_shaping->compositorFollowed(), 5000);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[1][0].toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT((m_slide->update(), slideShown()), 10000);
        // The same scene object and view are used again: the way of drawing is chosen anew for a
        // scene, not fixed when the object is made.
        scene.makeKeyAndOrderFront();
        QVERIFY(scene.frontPending());
        scene.sceneOpen(1, 0);
        QVERIFY(!view->composited());
        QVERIFY(!view->backdrop().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(near(screenImage().pixel(corner), darkened(slideAt(corner), 0.55), 2), 5000);
        scene.sceneClose();
        scene.orderOut();
    }

    // A QWidget has to be destroyed while the QApplication still exists; the test object itself
    // may live longer than that.
    void cleanupTestCase() { m_slide.reset(); }
};

int main(int argc, char **argv)
{
    PRESENTER_PRIVATE_HOME
    return runOnDisplay<TestOverlaysNoCompositor>(argc, argv, false, &theStack);
}

#include "tst_overlays_nocompositor.moc"
