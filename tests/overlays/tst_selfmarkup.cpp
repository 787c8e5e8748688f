/*
 * Checks freehand drawing over the displays, from mouse input to painted pixels. One test sends
 * mouse events through a whole VirtualScene with two displays; the others call a single
 * SelfMarkupView directly. A view is loaded, given its display and opened before a press starts a
 * path, drags extend it and a release ends it. The results are read from the list of paths and
 * from a rendered image.
 */
#include "FakeOverlay.h"

#include "overlays/SceneViewController.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/StaticMethods.h"
#include "overlays/VirtualScene.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

namespace {

// Counts every pixel that is not fully transparent, so even a faint stroke edge is found, and 0
// means nothing was painted.
int paintedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

} // namespace

class TestSelfMarkup : public QObject
{
    Q_OBJECT
private slots:
    void strokesStayOnTheirDisplay()
    {
        FakeSource source;
        source.colorIndex = 200; // blue
        FakePlatform platform;
        platform.screens = {SceneDisplay{QRect(0, 0, 400, 300)}, SceneDisplay{QRect(400, 0, 400, 300)}};
        VirtualScene scene(source, platform);
        scene.makeKeyAndOrderFront();
        scene.selfMarkupOpen(1, 0);
        // No view factory is passed to this scene, so its views are the real ones and the cast
        // holds.
        auto markup = [&](int i) {
            return static_cast<SelfMarkupView *>(
                scene.sceneWindows()[size_t(i)]->contentViewController()->views().selfMarkupView);
        };
        QVERIFY(markup(0)->isVisible() && markup(1)->isVisible());
        // Markup takes the mouse.
        QVERIFY(!scene.sceneWindows()[0]->window()->ignoresMouseEvents());

        QTest::mousePress(markup(0), Qt::LeftButton, {}, QPoint(20, 20));
        // The division is in whole numbers: x = 100 gives y = 20 + 25 = 45, the point whose colour
        // is read below.
        for (int x = 30; x <= 200; x += 10)
            QTest::mouseMove(markup(0), QPoint(x, 20 + x / 4));
        QTest::mouseRelease(markup(0), Qt::LeftButton, {}, QPoint(200, 70));
        // The whole drag is one path, not one per move.
        QCOMPARE(markup(0)->pathArray().size(), 1);
        QCOMPARE(markup(1)->pathArray().size(), 0);

        const QImage first = transparentRender(*markup(0));
        const QRgb on = first.pixel(100, 45);
        QCOMPARE(qAlpha(on), 230);
        QCOMPARE(qBlue(on), 230);
        QCOMPARE(paintedPixels(transparentRender(*markup(1))), 0);

        // A new colour recolours old strokes too.
        scene.updateColor(StaticMethods::laserNSColor(0));
        // Rendered again, because the first image was taken before the colour changed.
        QCOMPARE(qRed(transparentRender(*markup(0)).pixel(100, 45)), 230);

        // Closing discards the strokes as well as hiding the view.
        scene.selfMarkupClose();
        QVERIFY(markup(0)->pathArray().isEmpty());
        QVERIFY(!markup(0)->isVisible());
    }

    // The press is kept as a path with a single point, which has no line to paint.
    void pressWithoutMovementDrawsNothing()
    {
        FakeSource source;
        SelfMarkupView view(source);
        view.viewDidLoad();
        view.updateScreen(SceneDisplay{QRect(0, 0, 200, 200)});
        view.open(1, 0);
        view.mouseDown(QPointF(50, 50));
        view.mouseUp();
        QCOMPARE(view.pathArray().size(), 1);
        QCOMPARE(view.pathArray().first().size(), 1);
        QCOMPARE(paintedPixels(transparentRender(view)), 0);
    }

    void clearDuringADrag()
    {
        FakeSource source;
        SelfMarkupView view(source);
        view.viewDidLoad();
        view.updateScreen(SceneDisplay{QRect(0, 0, 200, 200)});
        view.open(1, 0);
        view.mouseDown(QPointF(10, 10));
        view.mouseDragged(QPointF(100, 100));
        view.mouseUp();
        view.mouseDown(QPointF(10, 100));
        view.mouseDragged(QPointF(50, 100));
        // Mode 2 clears the finished stroke and also the one still being dragged.
        view.open(2, 0);
        QVERIFY(view.pathArray().isEmpty());
        QVERIFY(!view.markupPath().has_value());
        // Further drags add nothing until the next press.
        view.mouseDragged(QPointF(150, 100));
        view.mouseUp();
        QVERIFY(view.pathArray().isEmpty());
        QCOMPARE(paintedPixels(transparentRender(view)), 0);
        // Drawing must still work afterwards, which the next stroke shows.
        view.open(7, 0); // unknown modes change nothing
        view.mouseDown(QPointF(10, 10));
        view.mouseDragged(QPointF(100, 10));
        view.mouseUp();
        QCOMPARE(view.pathArray().size(), 1);
    }

    void drawingCursor()
    {
        FakeSource source;
        SelfMarkupView view(source);
        view.viewDidLoad();
        QVERIFY(!view.cursorMarkup().pixmap().isNull());
        QCOMPARE(view.cursorMarkup().hotSpot(), QPoint(0, 0));
        view.open(1, 0);
        // Polls for a while instead of comparing once, so the cursor may also change a little
        // after open() returns.
        QTRY_COMPARE(view.cursor().shape(), Qt::BitmapCursor);
        view.closeMarkup();
        QCOMPARE(view.cursor().shape(), view.cursorDefault().shape());
    }
};

PRESENTER_TEST_MAIN(TestSelfMarkup)
#include "tst_selfmarkup.moc"
