/*
 * Checks the pixels that the spotlight, laser and magnifier views paint, with a fake source for
 * the settings and pointer and, where capture or server drawing matters, a fake platform. A
 * typical test sets the source, opens a scene through openOn, renders the view into an image and
 * compares single pixels with values worked out by hand. The motion tests go on to move the
 * source's position, call sceneRefresh, and compare an updated old frame with a fresh full render.
 * The source and platform must be set before the scene opens, except where a test changes them on
 * purpose to see the view react.
 */
#include "FakeOverlay.h"

#include "overlays/LaserView.h"
#include "overlays/MagnifierView.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/SpotlightView.h"
#include "overlays/StaticMethods.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

namespace {

// Its origin is (0, 0), so the source's global pointer positions are also view coordinates in the
// tests that use it.
const SceneDisplay display400x300{QRect(0, 0, 400, 300)};

// Loads view, puts it on display and opens scene in it.
void openOn(OverlayView &view, const SceneDisplay &display, qint64 scene)
{
    // The view gets its display before the scene opens, as the sizes of disc, dot and lens derive
    // from the display's height.
    view.viewDidLoad();
    view.updateScreen(display);
    view.sceneOpen(scene);
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Q_OBJECT in a source file needs the .moc include after the class.
class TestOverlayViews : public QObject
{
    Q_OBJECT
private slots:
    // The diameter goes from 5% of the display's height at level 0 (300 * 0.05 = 15) to the full
    // height at level 100.
    void spotlightDisc_data()
    {
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<qreal>("diameter");
        QTest::newRow("level 0") << qint64(0) << 15.0;
        QTest::newRow("level 100") << qint64(100) << 300.0;
    }
    void spotlightDisc()
    {
        QFETCH(qint64, scale);
        QFETCH(qreal, diameter);
        FakeSource source;
        source.spotScale = scale;
        // Full darkness makes the surround opaque, so alpha alone tells inside (0) from outside
        // (255).
        source.gray = 100;
        source.position = QPointF(200, 150);
        SpotlightView view(source);
        openOn(view, display400x300, 1);
        const QImage image = transparentRender(view);
        // Probes stay 2 pixels off the edge to avoid its antialiasing. For diameter 15, r is 7: x
        // = 205 must be clear and x = 209 dark. For 300, r is 150: 348 is clear and 352 dark.
        const int r = int(diameter / 2);
        // Clear inside the disc, just inside its edge too; dark just outside.
        QCOMPARE(qAlpha(image.pixel(200, 150)), 0);
        QCOMPARE(qAlpha(image.pixel(200 + r - 2, 150)), 0);
        QCOMPARE(qAlpha(image.pixel(200, 150 - r + 2)), 0);
        if (200 + r + 2 < 400)
            QCOMPARE(qAlpha(image.pixel(200 + r + 2, 150)), 255);
        // About 247 pixels from the centre, so beyond even the largest radius of 150.
        QCOMPARE(qAlpha(image.pixel(2, 2)), 255);
    }

    // Gray 0 still shades a little: 0.1 * 255 = 25.5, rounded to 26. The shade never vanishes at
    // the low end of the setting.
    void spotlightDarkness_data()
    {
        QTest::addColumn<qint64>("gray");
        QTest::addColumn<int>("alpha");
        QTest::newRow("gray 0 is alpha 0.1") << qint64(0) << 26;
        QTest::newRow("gray 100 is opaque") << qint64(100) << 255;
    }
    void spotlightDarkness()
    {
        QFETCH(qint64, gray);
        QFETCH(int, alpha);
        FakeSource source;
        source.gray = gray;
        source.position = QPointF(200, 150);
        SpotlightView view(source);
        openOn(view, display400x300, 1);
        const QImage image = transparentRender(view);
        // A pixel near the lower left corner, far from the disc at (200, 150).
        QCOMPARE(qAlpha(image.pixel(5, 290)), alpha);
        QCOMPARE(qRed(image.pixel(5, 290)), 0);
        // Over a white slide: the surround darkened, the disc untouched.
        const QImage over = renderView(view, Qt::white);
        QCOMPARE(over.pixel(200, 150), qRgb(255, 255, 255));
        // Black with alpha a over white leaves 255 - a, so gray 0 gives 229 and gray 100 gives 0.
        QCOMPARE(qRed(over.pixel(5, 290)), 255 - alpha);
    }

    // With the pointer on a neighbouring display this one is dark throughout, with no hole. The
    // probes include (399, 150), the pixel nearest the pointer, where a disc clamped to the edge
    // would show.
    void spotlightOnAnotherDisplay()
    {
        FakeSource source;
        source.gray = 100;
        source.position = QPointF(600, 150); // on the display right of this one
        SpotlightView view(source);
        openOn(view, display400x300, 1);
        const QImage image = transparentRender(view);
        for (const QPoint p : {QPoint(0, 0), QPoint(399, 150), QPoint(200, 150), QPoint(399, 299)})
            QCOMPARE(qAlpha(image.pixel(p)), 255);
    }

    // The view subtracts the display's origin from the global pointer: (-300, 250) - (-400, 100) =
    // (100, 150). Without that the disc would lie outside the view and (100, 150) would be dark.
    void displayOffsetPlacesTheDisc()
    {
        FakeSource source;
        source.gray = 100;
        source.spotScale = 0;
        source.position = QPointF(-300, 250); // a display left of the primary one
        SpotlightView view(source);
        openOn(view, SceneDisplay{QRect(-400, 100, 400, 300)}, 1);
        const QImage image = transparentRender(view);
        QCOMPARE(qAlpha(image.pixel(100, 150)), 0);
        QCOMPARE(qAlpha(image.pixel(200, 150)), 255);
    }

    // A motion step repaints only the old and new disc, and the result is the
    // frame a full repaint gives.
    void partialRepaintLooksTheSame_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("spotlight inside") << 1 << QPointF(100, 100) << QPointF(117.5, 93.25);
        QTest::newRow("spotlight, one pixel") << 1 << QPointF(200, 150) << QPointF(201, 150);
        QTest::newRow("spotlight, far") << 1 << QPointF(100, 100) << QPointF(300, 250);
        QTest::newRow("spotlight leaving") << 1 << QPointF(390, 100) << QPointF(430, 100);
        QTest::newRow("laser inside") << 3 << QPointF(100, 100) << QPointF(103.7, 161.2);
        QTest::newRow("laser, vertical") << 3 << QPointF(100, 100) << QPointF(100, 103);
        QTest::newRow("laser entering") << 3 << QPointF(-40, 10) << QPointF(3, 10);
    }
    void partialRepaintLooksTheSame()
    {
        QFETCH(int, scene);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        FakeSource source;
        source.position = from;
        std::unique_ptr<OverlayView> view;
        if (scene == 1)
            view = std::make_unique<SpotlightView>(source);
        else
            view = std::make_unique<LaserView>(source);
        view->viewDidLoad();
        view->updateScreen(display400x300);
        view->sceneOpen(scene);
        QImage frame = transparentRender(*view);
        // Reads the view's current shape, so its value changes with sceneRefresh. The casts rely
        // on scene having chosen the view's class above.
        auto shape = [&] {
            return scene == 1 ? static_cast<SpotlightView &>(*view).circle()
                              : static_cast<LaserView &>(*view).dot();
        };
        // Must be taken before the refresh; afterwards the view knows only the new place, and the
        // old disc could not be erased.
        const QRectF before = shape();
        source.position = to;
        view->sceneRefresh();
        const QRegion dirty = OverlayGeometry::discMotionRegion(before, shape(), view->rect());
        QVERIFY(!dirty.isEmpty());
        // Never more than the two boxes, usually much less.
        const QRect boxes = OverlayGeometry::motionDirtyRect(
            OverlayGeometry::paintedRect(before), OverlayGeometry::paintedRect(shape()), view->rect());
        QVERIFY(boxes.contains(dirty.boundingRect()));
        // Paints only the dirty region into the old frame. A changed pixel outside the region
        // would keep its old value and fail the comparison below.
        repaintDirty(*view, frame, dirty);
        QCOMPARE(frame, transparentRender(*view));
    }

    // Composited, where the window server can draw the frame, it draws
    // what the toolkit would have painted.
    void serverFrameLooksTheSame_data() { partialRepaintLooksTheSame_data(); }
    void serverFrameLooksTheSame()
    {
        QFETCH(int, scene);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        FakeSource source;
        source.position = from;
        FakePlatform platform;
        QImage frame;
        // The fake draws server frames into this image. It is still null here and gets its content
        // below, but the pointer stays good as the object is the same.
        platform.serverFrame = &frame;
        std::unique_ptr<OverlayView> view;
        if (scene == 1)
            view = std::make_unique<SpotlightView>(source);
        else
            view = std::make_unique<LaserView>(source);
        view->setWindowSystem(&platform);
        openOn(*view, display400x300, scene);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The server may move the disc only once the toolkit has painted the whole view, so this
        // paint is forced before the motion.
        view->repaint();
        // Gives the server image the frame with the disc at its old place; the server draw then
        // has to clear that disc as well as show the new one.
        frame = transparentRender(*view);
        source.position = to;
        view->sceneRefresh();
        QVERIFY(view->movedOnServer());
        // One motion step is one server draw, covering both the old and the new place.
        QCOMPARE(platform.serverDraws, 1);
        QCOMPARE(frame, transparentRender(*view));
    }

    // Until the toolkit painted the view whole since it showed or changed
    // more than the disc's place, and while a view above covers the motion,
    // the toolkit paints it.
    void serverFramesWaitForTheToolkit()
    {
        FakeSource source;
        source.spotScale = 0; // 15 high
        source.position = QPointF(100, 100);
        FakePlatform platform;
        // Its pixels are never set or compared: this test looks only at who draws each step.
        QImage frame(400, 300, QImage::Format_ARGB32_Premultiplied);
        platform.serverFrame = &frame;
        QWidget window;
        window.resize(400, 300);
        auto *view = new SpotlightView(source, &window);
        // Created after the view with the same parent, so it is stacked above it. The window owns
        // both.
        auto *above = new QWidget(&window);
        above->setGeometry(0, 0, 50, 50);
        above->hide();
        view->setWindowSystem(&platform);
        openOn(*view, display400x300, 1);
        view->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        // Makes one motion step and returns whether the server drew it.
        auto move = [&](QPointF to) {
            source.position = to;
            view->sceneRefresh();
            return view->movedOnServer();
        };
        QVERIFY(move(QPointF(110, 100)));
        // A new shade changes pixels all over the view, which moving a disc cannot do, so the
        // toolkit must paint the whole before the server may draw again.
        view->updateGray(30);
        QVERIFY(!move(QPointF(120, 100)));
        window.repaint();
        QVERIFY(move(QPointF(130, 100)));
        above->show();
        QVERIFY(move(QPointF(140, 100))); // not under it
        // The disc is 15 wide, so at (40, 40) it spans about 32 to 48 and lies under the 50 by 50
        // widget, where server drawing would overwrite the widget's pixels.
        QVERIFY(!move(QPointF(40, 40)));
        above->hide();
        // Unlike after the change of shade, no full repaint is needed in between: being covered
        // holds back the server only while it lasts.
        QVERIFY(move(QPointF(30, 40)));
        // The steps to x = 110, 130, 140 and 30; the two refused ones must not have reached the
        // platform.
        QCOMPARE(platform.serverDraws, 4);
    }

    // The dot is 2.5% of the display's height at scale 0: 1080 gives 27. For 300 that would be
    // 7.5, so the minimum of 10 applies.
    void laserDot_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("diameter");
        QTest::newRow("1080 high") << 1080 << 27;
        QTest::newRow("300 high: the minimum") << 300 << 10;
    }
    void laserDot()
    {
        QFETCH(int, height);
        QFETCH(int, diameter);
        FakeSource source;
        source.laserScale = 0;
        source.colorIndex = 100; // green
        source.position = QPointF(100, 100);
        LaserView view(source);
        openOn(view, SceneDisplay{QRect(0, 0, 1920, height)}, 3);
        QCOMPARE(view.dot().width(), qreal(diameter));
        const QImage image = transparentRender(view);
        const QRgb centre = image.pixel(100, 100);
        QCOMPARE(qAlpha(centre), 230); // 0.9
        // The image holds premultiplied colour, so full green at alpha 0.9 reads 255 * 0.9 =
        // 229.5, rounded to 230, the same as its alpha.
        QCOMPARE(qGreen(centre), 230);
        QCOMPARE(qRed(centre), 0);
        // Half of 27 is 13 and half of 10 is 5, so the probes are 11 and 15, or 3 and 7, pixels
        // from the centre, clear of the soft edge.
        const int r = diameter / 2;
        QCOMPARE(qAlpha(image.pixel(100 + r - 2, 100)), 230);
        QCOMPARE(qAlpha(image.pixel(100 + r + 2, 100)), 0);
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
    }

    void laserColourChangeRepaints()
    {
        FakeSource source;
        source.position = QPointF(50, 50);
        LaserView view(source);
        openOn(view, display400x300, 3);
        // The new colour must show in the next render without another sceneRefresh, and keep the
        // dot's alpha of 0.9, hence blue 230.
        view.updateColor(StaticMethods::laserNSColor(200));
        QCOMPARE(qBlue(transparentRender(view).pixel(50, 50)), 230);
    }

    void magnifier()
    {
        FakeSource source;
        source.magnifierScale = 100;
        source.zoom = 2;
        source.position = QPointF(200, 150);
        FakePlatform platform;
        // Each pixel tells its own position.
        platform.picture = QImage(400, 300, QImage::Format_RGB32);
        // Red holds x modulo 256 and green holds y; blue is 100 from x = 256 on, which tells
        // columns apart where red starts again at 0.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                platform.picture.setPixel(x, y, qRgb(x % 256, y % 256, x / 256 * 100));
        MagnifierView view(source, platform);
        openOn(view, display400x300, 2);
        // Nothing drawn until the capture about 40 ms later.
        QCOMPARE(view.captureStatus(), 1);
        QCOMPARE(qAlpha(transparentRender(view).pixel(200, 150)), 0);
        // The status goes from 1, waiting for the capture, to 2, picture at hand. The capture
        // comes from the event loop, so the test has to wait for it.
        QTRY_COMPARE(view.captureStatus(), 2);
        QCOMPARE(platform.captures, 1);
        QImage image = transparentRender(view);
        // Twice as large around the pointer: 60 units right shows 30 pixels right.
        const QRgb at = image.pixel(260, 170);
        // At factor 2 an offset from the pointer is halved: (260, 170) shows (200 + 60 / 2, 150 +
        // 20 / 2) = (230, 160), read back as red and green. The margin of 1 allows for resampling.
        QVERIFY2(
            qAbs(qRed(at) - 230) <= 1 && qAbs(qGreen(at) - 160) <= 1, qPrintable(QString::number(at, 16)));
        // The ring: 4 units of black inside the circle's edge (radius 150).
        QCOMPARE(image.pixel(200 + 148, 150), qRgb(0, 0, 0));
        // The ring covers distances 146 to 150, so 140 is picture again. It shows x = 270, which
        // reads as red 14, green 150 and blue 100, not black.
        QVERIFY(image.pixel(200 + 140, 150) != qRgb(0, 0, 0));
        // Outside the circle the live screen shows through.
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);

        // A new factor takes effect without a new picture.
        view.updateMagnification(4);
        image = transparentRender(view);
        const QRgb four = image.pixel(260, 170);
        // At factor 4 the same offsets are quartered: 200 + 60 / 4 = 215 and 150 + 20 / 4 = 155.
        QVERIFY2(qAbs(qRed(four) - 215) <= 1 && qAbs(qGreen(four) - 155) <= 1,
            qPrintable(QString::number(four, 16)));
        QCOMPARE(platform.captures, 1);
    }

    // A move repaints only bands along the lens, yet every pixel that
    // changes lies in them, and the repainted frame is the full one.
    void magnifierMoveRepaintsWhatChanges_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("scale");
        QTest::newRow("a step") << QPointF(200, 150) << QPointF(203.5, 148) << 40;
        QTest::newRow("far") << QPointF(100, 100) << QPointF(300, 200) << 20;
        QTest::newRow("off the edge") << QPointF(20, 150) << QPointF(-30, 160) << 40;
        QTest::newRow("the whole height") << QPointF(200, 150) << QPointF(207, 150) << 100;
    }
    // A moving lens changes inside too, not just at its rim: at factor 2 a step of 3.5 shifts the
    // part of the picture seen at a fixed pixel by 1.75. The region must therefore cover the lens
    // and still leave out corners of the boxes.
    void magnifierMoveRepaintsWhatChanges()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, scale);
        FakeSource source;
        source.magnifierScale = scale;
        source.zoom = 2;
        source.position = from;
        FakePlatform platform;
        platform.picture = QImage(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                platform.picture.setPixel(x, y, qRgb(x % 256, y % 256, 200));
        MagnifierView view(source, platform);
        openOn(view, display400x300, 2);
        QTRY_COMPARE(view.captureStatus(), 2);
        QImage frame = transparentRender(view);
        const QImage old = frame;
        const QRectF before = view.circle();
        source.position = to;
        view.sceneRefresh();
        const QRegion dirty = OverlayGeometry::circleMotionRegion(before, view.circle(), view.rect());
        const QRect boxes = OverlayGeometry::motionDirtyRect(
            OverlayGeometry::paintedRect(before), OverlayGeometry::paintedRect(view.circle()), view.rect());
        QVERIFY(boxes.contains(dirty.boundingRect()));
        // The rectangles of a QRegion do not overlap, so the sum of their areas is the area of the
        // region.
        qint64 area = 0;
        for (const QRect &r : dirty)
            area += qint64(r.width()) * r.height();
        // Strictly smaller, as a region equal to the enclosing box would pass the containment
        // checks while saving nothing.
        QVERIFY(area < qint64(boxes.width()) * boxes.height());
        const QImage full = transparentRender(view);
        // Names the first changed pixel that the region misses, which the comparison of whole
        // frames below could not tell.
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                if (full.pixel(x, y) != old.pixel(x, y))
                    QVERIFY2(
                        dirty.contains(QPoint(x, y)), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        repaintDirty(view, frame, dirty);
        QCOMPARE(frame, full);
    }

    void magnifierKeepsAnOldPictureWhenCaptureFails()
    {
        FakeSource source;
        source.position = QPointF(200, 150);
        FakePlatform platform;
        platform.picture = QImage(400, 300, QImage::Format_RGB32);
        platform.picture.fill(Qt::red);
        MagnifierView view(source, platform);
        openOn(view, display400x300, 2);
        QTRY_COMPARE(view.captureStatus(), 2);
        // A null picture is how the fake platform reports a failed capture.
        platform.picture = QImage();
        view.sceneClose();
        view.sceneOpen(2);
        // Opening the scene again asks for a new picture. The wait is on the number of captures,
        // since the picture itself is expected to stay as it was.
        QTRY_COMPARE(platform.captures, 2);
        QCOMPARE(view.screenView().pixel(0, 0), qRgb(255, 0, 0));
    }

    // The display's own picture is black and the one that comes later
    // fails: the lens says it cannot capture, or, when the user does not
    // allow it, how to allow it again, even over an older picture.
    void magnifierWithoutAPicture_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("oldPicture");
        QTest::newRow("cannot capture") << false << false;
        QTest::newRow("refused") << true << false;
        QTest::newRow("refused after a picture") << true << true;
    }

    void magnifierWithoutAPicture()
    {
        QFETCH(bool, refused);
        QFETCH(bool, oldPicture);
        FakeSource source;
        source.position = QPointF(200, 150);
        FakePlatform platform;
        platform.picture = QImage(400, 300, QImage::Format_RGB32);
        platform.picture.fill(Qt::black);
        platform.later = QImage(400, 300, QImage::Format_RGB32);
        platform.later->fill(Qt::red);
        MagnifierView view(source, platform);
        openOn(view, display400x300, 2);
        if (oldPicture) {
            // A picture must be held before the scene closes, or the refusal below would have
            // nothing to drop.
            QTRY_VERIFY(!view.screenView().isNull());
            view.sceneClose();
            view.sceneOpen(2);
        }
        // The capture starts from the event loop some 40 ms after the scene opens, and no events
        // ran since the last opening, so it sees the values set here.
        platform.later = QImage();
        platform.refused = refused;
        if (!oldPicture)
            view.sceneOpen(2);
        QTRY_VERIFY(view.cannotCapture() || view.captureRefused());
        QCOMPARE(view.captureRefused(), refused);
        // Holds in all the rows: a refusal also counts as being unable to capture, and
        // captureRefused tells the two apart.
        QVERIFY(view.cannotCapture());
        // A refusal drops even the older picture, whereas after the plain failure in the test
        // before, the view keeps it.
        QCOMPARE(view.screenView().isNull(), true);
        // A plate, light, where the lens would be.
        const QImage image = transparentRender(view);
        QVERIFY(qAlpha(image.pixel(200, 150)) > 200 && qRed(image.pixel(200, 150)) > 200);
        QVERIFY(MagnifierView::captureRefusedText().contains(QLatin1String("flatpak permission-remove")));
    }

    void magnifierAtTheEdgeLeavesTheOutsideClear()
    {
        FakeSource source;
        source.magnifierScale = 100;
        source.position = QPointF(0, 150);
        FakePlatform platform;
        platform.picture = QImage(400, 300, QImage::Format_RGB32);
        platform.picture.fill(Qt::red);
        MagnifierView view(source, platform);
        openOn(view, SceneDisplay{QRect(0, 0, 400, 300)}, 2);
        QTRY_COMPARE(view.captureStatus(), 2);
        const QImage image = transparentRender(view);
        // The lens is centred on the left edge with radius 150, so half of it is off the display.
        // A pixel 60 from the centre is inside it and short of the ring at 146; the picture is red
        // throughout, so the factor does not matter.
        QCOMPARE(image.pixel(60, 150), qRgb(255, 0, 0));
    }
};

PRESENTER_TEST_MAIN(TestOverlayViews)
#include "tst_overlayviews.moc"
