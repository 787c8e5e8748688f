// The scenes without a compositing manager, on a fake window system: when
// the still picture is taken, what the opaque views paint, and which part of
// their windows they show.
#include "FakeOverlay.h"

#include "overlays/LaserView.h"
#include "overlays/MagnifierView.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/SceneViewController.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/SpotlightView.h"
#include "overlays/VirtualScene.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QTest>

using namespace Presenter;

namespace {

// Every pixel different, so that a picture shifted or scaled shows.
QImage pattern(QSize size)
{
    // The modulo keeps each channel within a byte. Pixel (10, 20) gets red 10, green 20 and blue
    // 70 + 60 = 130.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    }
    return image;
}

// Lays black of the given opacity over an opaque colour. The opacity is rounded to a byte first:
// 0.19 becomes 48, and a channel of 100 becomes 100 * 207 / 255, rounded to 81.
QRgb darkened(QRgb c, qreal alpha)
{
    const int a = qRound(alpha * 255);
    auto d = [a](int v) { return qRound(v * (255 - a) / 255.0); };
    return qRgb(d(qRed(c)), d(qGreen(c)), d(qBlue(c)));
}

// Compares the three colour channels within a tolerance and ignores alpha, so a caller that cares
// about opacity has to check it separately.
bool near(QRgb a, QRgb b, int levels)
{
    return qAbs(qRed(a) - qRed(b)) <= levels && qAbs(qGreen(a) - qGreen(b)) <= levels
        && qAbs(qBlue(a) - qBlue(b)) <= levels;
}

// One 400 by 300 screen with the pointer in its middle. The source and the platform are declared
// before the scene because the scene is built on them: members are destroyed in reverse order, so
// the scene goes first.
struct Rig
{
    FakeSource source;
    FakePlatform platform;
    std::unique_ptr<VirtualScene> scene;
    explicit Rig(bool compositor)
    {
        // The fakes are filled in before the scene exists, so that whatever its constructor reads
        // is already in place.
        platform.compositor = compositor;
        platform.screens = {SceneDisplay{QRect(0, 0, 400, 300)}};
        platform.picture = pattern({400, 300});
        source.position = QPointF(200, 150);
        scene = std::make_unique<VirtualScene>(source, platform);
    }
    // Both accessors take the first scene window, which belongs to the single screen set up above.
    SceneWindow *window() { return scene->sceneWindows()[0]->window(); }
    SceneViewController *content() { return scene->sceneWindows()[0]->contentViewController(); }
};

} // namespace

class TestStillScenes : public QObject
{
    Q_OBJECT
private slots:
    void openingTakesThePictureBeforeTheWindowShows_data()
    {
        QTest::addColumn<qint64>("scene");
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<int>("captures");
        // Without a compositor each opening costs exactly one capture; with one there is none.
        QTest::newRow("spotlight, opaque") << qint64(1) << false << 1;
        QTest::newRow("magnifier, opaque") << qint64(2) << false << 1;
        QTest::newRow("laser, opaque") << qint64(3) << false << 1;
        QTest::newRow("spotlight, composited") << qint64(1) << true << 0;
        QTest::newRow("laser, composited") << qint64(3) << true << 0;
    }
    void openingTakesThePictureBeforeTheWindowShows()
    {
        QFETCH(qint64, scene);
        QFETCH(bool, compositor);
        QFETCH(int, captures);
        Rig rig(compositor);
        QList<bool> shownAtCapture;
        // Notes the window's visibility at the moment of each capture. A picture taken after the
        // window shows would contain the overlay itself.
        rig.platform.onCapture = [&] { shownAtCapture << rig.window()->isVisible(); };
        rig.scene->makeKeyAndOrderFront();
        // With a compositor the window appears as soon as it is ordered front. Without one it is
        // held back until a scene has its picture.
        QCOMPARE(rig.window()->isVisible(), compositor);
        rig.scene->sceneOpen(scene, 0);
        QVERIFY(rig.window()->isVisible());
        QCOMPARE(rig.platform.captures, captures);
        // The list is empty in the composited rows, so there this holds by itself and the capture
        // count above does the checking.
        QVERIFY(!shownAtCapture.contains(true));
        QCOMPARE(rig.content()->composited(), compositor);
        // The picture is null exactly when the view is composited.
        QCOMPARE(rig.content()->stillPicture().isNull(), compositor);
    }

    void aSwitchWhileShownKeepsThePicture()
    {
        Rig rig(false);
        rig.scene->makeKeyAndOrderFront();
        // Laser, spotlight and magnifier in turn, with no hiding between them. They must share the
        // first picture, since the window now covers the screen and a second capture would take it
        // too.
        rig.scene->sceneOpen(3, 0);
        rig.scene->sceneOpen(1, 0);
        rig.scene->sceneOpen(2, 0);
        QCOMPARE(rig.platform.captures, 1);
        // Hidden and opened again: a new picture.
        rig.scene->sceneClose();
        rig.scene->orderOut();
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(1, 0);
        QCOMPARE(rig.platform.captures, 2);
    }

    // The compositor appears while the window is hidden. The next ordering front has to notice it,
    // show the window at once and make the old picture obsolete.
    void compositorStartingBetweenOpeningsDropsThePicture()
    {
        Rig rig(false);
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(1, 0);
        QVERIFY(!rig.content()->stillPicture().isNull());
        rig.scene->sceneClose();
        rig.scene->orderOut();
        rig.platform.compositor = true;
        rig.scene->makeKeyAndOrderFront();
        QVERIFY(rig.window()->isVisible());
        rig.scene->sceneOpen(1, 0);
        QVERIFY(rig.content()->composited());
        QVERIFY(rig.content()->stillPicture().isNull());
        // Still the one capture of the first opening; the second opening added none.
        QCOMPARE(rig.platform.captures, 1);
    }

    void frontAloneShowsAtTheEndOfTheTurn()
    {
        Rig rig(false);
        rig.scene->makeKeyAndOrderFront();
        // With no scene opened yet, showing the window is put off rather than dropped, which
        // leaves time for a scene opened in the same turn to take its picture first.
        QVERIFY(rig.scene->frontPending());
        // QTRY_VERIFY runs the event loop until the condition holds, which lets the postponed
        // showing happen.
        QTRY_VERIFY(rig.window()->isVisible());
        QCOMPARE(rig.platform.captures, 0);
        // Hidden again before the turn ends: it stays hidden.
        rig.scene->orderOut();
        rig.scene->makeKeyAndOrderFront();
        // Ordering out has to cancel the postponed showing, or the window would come up after it
        // was told to hide.
        rig.scene->orderOut();
        QTest::qWait(20); // two turns of the loop; nothing may show
        QVERIFY(!rig.window()->isVisible());
    }

    void blackScreenAndMarkupShowWithoutAPicture()
    {
        Rig rig(false);
        rig.scene->makeKeyAndOrderFront();
        rig.scene->blackScreen(true, false, false);
        // Checked without running the event loop, so the window has to be shown inside the call
        // and not at the end of the turn.
        QVERIFY(rig.window()->isVisible());
        rig.scene->blackScreen(false, false, false);
        rig.scene->orderOut();
        rig.scene->makeKeyAndOrderFront();
        rig.scene->selfMarkupOpen(1, 0);
        QVERIFY(rig.window()->isVisible());
        QCOMPARE(rig.platform.captures, 0);
    }

    void spotlightDarkensThePicture_data()
    {
        QTest::addColumn<qint64>("gray");
        QTest::newRow("lightest") << qint64(0);
        QTest::newRow("middle") << qint64(50);
        QTest::newRow("black") << qint64(100);
    }
    // Samples a coarse grid over the whole view. Inside the circle the picture must come through
    // unchanged, and outside it must be darkened by the opacity that belongs to the gray level.
    void spotlightDarkensThePicture()
    {
        QFETCH(qint64, gray);
        Rig rig(false);
        rig.source.gray = gray;
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(1, 0);
        auto *view = static_cast<SpotlightView *>(rig.content()->views().spotlightView);
        const QImage image = transparentRender(*view);
        const QPointF c = view->circle().center();
        const qreal r = view->circle().width() / 2;
        const qreal alpha = OverlayGeometry::darknessAlpha(gray);
        for (int y = 0; y < 300; y += 7) {
            for (int x = 0; x < 400; x += 9) {
                // Half a pixel is added to measure from the centre of the pixel rather than from
                // its corner.
                const qreal d = std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y());
                // Pixels within 1.5 of the edge may be a blend of both sides, so neither expected
                // value applies to them.
                if (qAbs(d - r) < 1.5)
                    continue;
                const QRgb picture = rig.platform.picture.pixel(x, y);
                const QRgb want = d < r ? picture : darkened(picture, alpha);
                QVERIFY2(
                    near(image.pixel(x, y), want, 1), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
                // Alpha has its own check because near() leaves it out. The opaque window has
                // nothing behind it to show through, so the view must fill every sampled pixel.
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
            }
        }
    }

    void spotlightRepaintOfAMoveLooksLikeAFullPaint()
    {
        Rig rig(false);
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(1, 0);
        auto *view = static_cast<SpotlightView *>(rig.content()->views().spotlightView);
        // The first frame darkens as it paints; the moves copy the picture
        // darkened meanwhile. Both must give the same pixels.
        const bool readyAtOnce = view->shadedReady();
        // Readiness was read just before this paint and must have been false, which makes this
        // frame start without a darkened copy. Asking after the wait would always say ready.
        QImage frame = transparentRender(*view);
        QTRY_VERIFY(view->shadedReady());
        QVERIFY(!readyAtOnce);
        for (const QPointF to :
            {QPointF(230, 160), QPointF(231.5, 140), QPointF(380, 20), QPointF(100, 250)}) {
            // The old circle has to be read before sceneRefresh() moves it, because the region to
            // repaint is worked out from both positions.
            const QRectF before = view->circle();
            rig.source.position = to;
            view->sceneRefresh();
            // Paints only the changed region into the same frame, as a real window keeps its old
            // pixels elsewhere. If the region were too small, a trace of the former circle would
            // stay and the comparison below would fail.
            repaintDirty(
                *view, frame, OverlayGeometry::discMotionRegion(before, view->circle(), view->rect()));
        }
        QCOMPARE(frame, transparentRender(*view));
        // A new darkness level repaints over the same picture, at once and
        // once darkened again.
        view->updateGray(10);
        // The copy darkened for the old level may not be used any more, so the view must report
        // not ready until the new one is done.
        QVERIFY(!view->shadedReady());
        // Level 10 is expected to give an opacity of 0.19. Pixel (2, 2) holds red 2, green 2 and
        // blue 20, and lies outside the circle; darkened it is 2, 2 and 16. Both ways of painting
        // must round to exactly this.
        const QRgb want = darkened(rig.platform.picture.pixel(2, 2), 0.19);
        QCOMPARE(transparentRender(*view).pixel(2, 2), want);
        QTRY_VERIFY(view->shadedReady());
        QCOMPARE(transparentRender(*view).pixel(2, 2), want);
    }

    void magnifierShowsThePictureAroundItsCircle()
    {
        Rig rig(false);
        rig.source.magnifierScale = 40;
        rig.source.zoom = 2;
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(2, 0);
        auto *view = static_cast<MagnifierView *>(rig.content()->views().magnifierView);
        // No delayed capture: that would take the opaque window itself.
        QCOMPARE(view->captureStatus(), 2);
        // Gives a delayed capture time to happen, so that the unchanged count below means
        // something.
        QTest::qWait(60);
        QCOMPARE(rig.platform.captures, 1);
        const QImage image = transparentRender(*view);
        // Two opposite corners, both outside the circle, show the picture unscaled and in place.
        QCOMPARE(image.pixel(5, 5), rig.platform.picture.pixel(5, 5));
        QCOMPARE(image.pixel(395, 295), rig.platform.picture.pixel(395, 295));
        // Inside, the picture twice as large around the pointer.
        const QPointF c = view->circle().center();
        for (const QPointF d : {QPointF(0, 0), QPointF(20, 0), QPointF(-30, 16), QPointF(10, -40)}) {
            // At zoom 2 a point at offset d from the centre shows the picture at d / 2. With the
            // centre at (200, 150), the pixel at (220, 150) shows the picture's (210, 150).
            const QPointF shown = c + d, from = c + d / 2;
            const QRgb want = rig.platform.picture.pixel(from.toPoint());
            // The tolerance of 4 allows for blending between neighbouring pixels, which differ by
            // up to 7 in blue.
            QVERIFY2(near(image.pixel(shown.toPoint()), want, 4),
                qPrintable(QStringLiteral("at %1,%2").arg(shown.x()).arg(shown.y())));
        }
    }

    void laserShowsOnlyItsDot()
    {
        Rig rig(false);
        rig.source.laserScale = 30;
        rig.source.colorIndex = 200; // blue
        rig.scene->makeKeyAndOrderFront();
        rig.scene->sceneOpen(3, 0);
        auto *view = static_cast<LaserView *>(rig.content()->views().laserView);
        // An unset value means the whole window shows, so it has to be checked before it is
        // dereferenced.
        QVERIFY(rig.platform.shownPart);
        QCOMPARE(*rig.platform.shownPart, view->dotShape());
        QVERIFY(view->dotShape().boundingRect().contains(QPoint(200, 150)));
        // Every shown pixel is the opaque colour; nothing else is painted.
        const QImage image = transparentRender(*view);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                const bool shown = rig.platform.shownPart->contains(QPoint(x, y));
                // The comparison is exact, so a half-transparent pixel at the dot's edge would
                // fail: the shape cuts whole pixels, and the painting must fill the same ones.
                QCOMPARE(image.pixel(x, y), shown ? qRgb(0, 0, 255) : qRgba(0, 0, 0, 0));
            }
        }
        // The shape moves with the pointer and follows a new size.
        rig.source.position = QPointF(50, 60);
        rig.scene->sceneRefresh();
        // Equality alone would also hold if neither shape had moved, hence the check of the new
        // pointer position after it.
        QCOMPARE(*rig.platform.shownPart, view->dotShape());
        QVERIFY(view->dotShape().boundingRect().contains(QPoint(50, 60)));
        // Read before the scale changes, since dotShape() follows the current size.
        const int before = int(view->dotShape().boundingRect().width());
        rig.scene->updateScale(60);
        QVERIFY(rig.platform.shownPart->boundingRect().width() > before);
        // Closed, the window shows whole again for what comes next.
        rig.scene->sceneClose();
        QVERIFY(!rig.platform.shownPart);
    }

    void markupGrowsItsShapeByEachPiece()
    {
        Rig rig(false);
        rig.source.colorIndex = 0; // red
        rig.scene->makeKeyAndOrderFront();
        rig.scene->selfMarkupOpen(1, 0);
        auto *view = static_cast<SelfMarkupView *>(rig.content()->views().selfMarkupView);
        // Opening markup without a compositor creates one mouse catcher, and closing must release
        // it.
        QCOMPARE(rig.platform.catchersAlive, 1);
        // Set but empty: the window shows nothing until something is drawn. That differs from an
        // unset shape, which shows the whole window.
        QVERIFY(rig.platform.shownPart && rig.platform.shownPart->isEmpty());

        // The catcher's events draw.
        rig.platform.caughtMouse({CaughtMouse::Kind::Press, QPointF(20, 20)});
        rig.platform.caughtMouse({CaughtMouse::Kind::Drag, QPointF(120, 40)});
        rig.platform.caughtMouse({CaughtMouse::Kind::Drag, QPointF(130, 140)});
        rig.platform.caughtMouse({CaughtMouse::Kind::Release, QPointF(130, 140)});
        QCOMPARE(view->pathArray().size(), qsizetype(1));
        // Only the two drags add a piece. The press merely starts the path, and the release is at
        // the point already reached.
        QCOMPARE(rig.platform.shapeAdditions.size(), qsizetype(2));
        QCOMPARE(rig.platform.shapeAdditions[0], SelfMarkupView::segmentShape({20, 20}, {120, 40}));

        // Ink exactly where the window shows; the pieces join.
        const QRegion shown = *rig.platform.shownPart;
        // The middle of the first segment, the corner where the two meet, and the middle of the
        // second. The point tested after them lies ten pixels below the first line and must stay
        // clear.
        QVERIFY(shown.contains(QPoint(70, 30)) && shown.contains(QPoint(120, 40))
            && shown.contains(QPoint(125, 90)));
        QVERIFY(!shown.contains(QPoint(70, 40)));
        const QImage image = transparentRender(*view);
        // Painted pixels and window shape must agree one by one: ink outside the shape would be
        // cut off, and shape without ink would show as an unpainted patch.
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x)
                QCOMPARE(
                    image.pixel(x, y), shown.contains(QPoint(x, y)) ? qRgb(255, 0, 0) : qRgba(0, 0, 0, 0));
        }

        // A new colour recolours it all; a clear empties the shape.
        rig.scene->updateColor(QColor(0, 255, 0));
        QCOMPARE(transparentRender(*view).pixel(70, 30), qRgb(0, 255, 0));
        // The first argument is 2 here instead of 1, and this clears the drawing while markup
        // stays open: the shape is empty but still set.
        rig.scene->selfMarkupOpen(2, 0);
        QVERIFY(rig.platform.shownPart && rig.platform.shownPart->isEmpty());
        QCOMPARE(transparentRender(*view).pixel(70, 30), qRgba(0, 0, 0, 0));
        // Closed: the mouse is given back, the window whole again.
        rig.scene->selfMarkupClose();
        QCOMPARE(rig.platform.catchersAlive, 0);
        QVERIFY(!rig.platform.shownPart);
    }

    // With a compositor the window can be transparent by itself, so neither a shape nor a mouse
    // catcher may be used.
    void composedMarkupTakesNoShapeNorCatcher()
    {
        Rig rig(true);
        rig.scene->makeKeyAndOrderFront();
        rig.scene->selfMarkupOpen(1, 0);
        auto *view = static_cast<SelfMarkupView *>(rig.content()->views().selfMarkupView);
        // No catcher exists to deliver events, so the strokes go straight to the view.
        view->mouseDown({20, 20});
        view->mouseDragged({120, 40});
        QCOMPARE(rig.platform.catchersAlive, 0);
        QVERIFY(rig.platform.shapeAdditions.isEmpty());
        QVERIFY(!rig.platform.shownPart);
    }
};

PRESENTER_TEST_MAIN(TestStillScenes)
#include "tst_stillscenes.moc"
