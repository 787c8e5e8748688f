/*
 * Drives the pointer arithmetic of a spotlight: a start point is set, motion steps are added, and
 * the resulting whole-number position is compared. Coordinates grow upwards, so the top edge of a
 * display is its bottom plus its height and a positive dy raises the pointer. The rows expect a
 * position to stay inside the bounding box of the displays and, where it falls between them, to be
 * pulled onto a display that is near enough. The data slots supply the numbers, and each row gets
 * a fresh tracker, so no state passes from one row to the next.
 */
#include "device/SpotTracker.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>

using Presenter::SpotTracker;

namespace {

// Display frames in y-up coordinates: (x, bottom, width, height).
using Frames = QList<QRectF>;

// The first frame replaces the null box and later ones extend it, so wideAndShort gives (0, 0,
// 180, 60). An empty list gives a null rectangle.
QRectF boundingBox(const Frames &frames)
{
    QRectF box;
    for (const QRectF &frame : frames)
        box = box.isEmpty() ? frame : box.united(frame);
    return box;
}

// The tops differ, 60 against 50, which leaves a strip at x 100 to 180 and y 50 to 60 that is
// inside the bounding box but on neither display.
const Frames wideAndShort{QRectF(0, 0, 100, 60), QRectF(100, 0, 80, 50)};

} // namespace

class TestSpotTracker : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void resetTruncatesTowardsZero_data();
    void resetTruncatesTowardsZero();
    void motion_data();
    void motion();
    void factorTruncatesEachDelta_data();
    void factorTruncatesEachDelta();
    void pointRestrain_data();
    void pointRestrain();
    void spotPosition();
};

void TestSpotTracker::initialState()
{
    SpotTracker tracker;
    // Gives each field checked below a value other than its cleared one, so that a field
    // spotInit() left alone would show.
    tracker.spotReset(QRectF(0, 0, 10, 10), {QRectF(0, 0, 10, 10)}, QPointF(5, 5), 2.0);
    tracker.spotInit();
    QCOMPARE(tracker.spotPositionX, 0);
    QCOMPARE(tracker.spotPositionY, 0);
    QCOMPARE(tracker.spotFactor, 1.0);
    QCOMPARE(tracker.spotScreenRect, QRectF());
    QVERIFY(tracker.spotScreenRects.isEmpty());
}

void TestSpotTracker::resetTruncatesTowardsZero_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("positive fractions") << QPointF(10.9, 20.5) << QPoint(10, 20);
    // Rounding down would give -4 and -1; dropping the fraction gives -3 and 0.
    QTest::newRow("negative fractions") << QPointF(-3.7, -0.2) << QPoint(-3, 0);
    QTest::newRow("whole") << QPointF(-1920, 1080) << QPoint(-1920, 1080);
}

void TestSpotTracker::resetTruncatesTowardsZero()
{
    QFETCH(QPointF, point);
    QFETCH(QPoint, expected);
    SpotTracker tracker;
    tracker.spotReset(QRectF(-2000, -2000, 4000, 4000), {}, point, 1.0);
    QCOMPARE(QPoint(tracker.spotPositionX, tracker.spotPositionY), expected);
}

void TestSpotTracker::motion_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QPoint>("expected");

    const Frames one{QRectF(0, 0, 100, 60)};
    QTest::newRow("one display: right edge is reachable")
        << one << QPointF(50, 30) << 500 << 0 << QPoint(100, 30);
    QTest::newRow("one display: top edge is reachable")
        << one << QPointF(50, 30) << 0 << 500 << QPoint(50, 60);
    QTest::newRow("one display: bottom-left clamp") << one << QPointF(50, 30) << -500 << -500 << QPoint(0, 0);
    QTest::newRow("one display: plain step") << one << QPointF(50, 30) << 7 << -4 << QPoint(57, 26);

    const Frames sideBySide{QRectF(0, 0, 100, 60), QRectF(100, 0, 100, 60)};
    QTest::newRow("side by side: crossing") << sideBySide << QPointF(90, 30) << 50 << 0 << QPoint(140, 30);
    QTest::newRow("side by side: clamped to the top edge")
        << sideBySide << QPointF(150, 50) << 0 << 30 << QPoint(150, 60);
    QTest::newRow("side by side: far right edge")
        << sideBySide << QPointF(150, 50) << 90 << 0 << QPoint(200, 50);

    // The step leads to (110, 55). The second display's top is 5 below, the first display's right
    // edge 10 to the left, so y falls to 50.
    QTest::newRow("gap above the smaller display: onto its top edge")
        << wideAndShort << QPointF(110, 45) << 0 << 10 << QPoint(110, 50);
    QTest::newRow("gap: the clamped point lies on the first display")
        << wideAndShort << QPointF(110, 45) << -30 << 10 << QPoint(80, 55);
    // (105, 55) is 5 from either display. A comparison that let the later one win a tie would give
    // (105, 50).
    QTest::newRow("gap: equal distances keep the earlier display")
        << wideAndShort << QPointF(104, 50) << 1 << 5 << QPoint(100, 55);
    // (171, 50) is 30 above the second display and 71 right of the first. A pointer that ends up
    // here stays put instead of jumping that far.
    QTest::newRow("gap: no display within reach leaves the point in the gap") << Frames{QRectF(0, 0, 100, 60),
        QRectF(100, 0, 80, 20)} << QPointF(170, 50) << 1 << 0 << QPoint(171, 50);

    // B's top-left corner (120, -10) is not a corner of the bounding box.
    QTest::newRow("beyond the top-left corner of a display not at the origin")
        << Frames{QRectF(0, 0, 100, 60), QRectF(120, -40, 50, 30)} << QPointF(120, -15) << -5 << 10
        << QPoint(120, -10);

    // (60, 80) is 20 above the first display and 60 right of the second, so the shorter way is
    // down to y 60.
    QTest::newRow("display left of and above the primary: onto the nearer display")
        << Frames{QRectF(0, 0, 100, 60), QRectF(-80, 60, 80, 40)} << QPointF(-40, 80) << 100 << 0
        << QPoint(60, 60);
}

void TestSpotTracker::motion()
{
    QFETCH(Frames, frames);
    QFETCH(QPointF, start);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QPoint, expected);

    SpotTracker tracker;
    // Factor 1.0 keeps the deltas as given, so the rows test geometry alone.
    tracker.spotReset(boundingBox(frames), frames, start, 1.0);
    QCOMPARE(tracker.spotUpdate(dx, dy), false);
    QCOMPARE(QPoint(tracker.spotPositionX, tracker.spotPositionY), expected);
}

void TestSpotTracker::factorTruncatesEachDelta_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QPoint>("expected");

    const QRectF bounds(0, 0, 100, 100);
    QTest::newRow("half of 3 is 1") << bounds << 0.5 << 3 << 3 << QPoint(51, 51);
    // -1.5 is cut to -1 before it is added, giving 49. Adding first and cutting 48.5 afterwards
    // would give 48.
    QTest::newRow("half of -3 is -1, not -2") << bounds << 0.5 << -3 << -3 << QPoint(49, 49);
    // The right edge 100.4 counts as 100 and the bottom edge 0.5 as 0.
    QTest::newRow("fractional edges are truncated")
        << QRectF(0.5, 0.5, 99.9, 99.9) << 1.0 << 1000 << -1000 << QPoint(100, 0);
}

void TestSpotTracker::factorTruncatesEachDelta()
{
    QFETCH(QRectF, bounds);
    QFETCH(double, factor);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QPoint, expected);

    SpotTracker tracker;
    tracker.spotReset(bounds, {bounds}, QPointF(50, 50), factor);
    tracker.spotUpdate(dx, dy);
    QCOMPARE(QPoint(tracker.spotPositionX, tracker.spotPositionY), expected);
}

void TestSpotTracker::pointRestrain_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("moved");

    // The rectangle: left 10, right 40, bottom 20, top 60.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("inside") << QPointF(15, 25) << 100.0 << 0.0 << QPointF(15, 25);
    QTest::newRow("bottom-left corner is inside") << QPointF(10, 20) << 100.0 << 0.0 << QPointF(10, 20);
    QTest::newRow("on the top edge") << QPointF(20, 60) << 100.0 << 0.0 << QPointF(20, 60);
    QTest::newRow("on the right edge") << QPointF(40, 30) << 100.0 << 0.0 << QPointF(40, 30);
    QTest::newRow("on the top-right corner") << QPointF(40, 60) << 100.0 << 0.0 << QPointF(40, 60);
    QTest::newRow("below") << QPointF(20, 5) << 100.0 << 15.0 << QPointF(20, 20);
    QTest::newRow("above") << QPointF(20, 70) << 100.0 << 10.0 << QPointF(20, 60);
    QTest::newRow("left") << QPointF(4, 30) << 100.0 << 6.0 << QPointF(10, 30);
    QTest::newRow("right") << QPointF(47, 30) << 100.0 << 7.0 << QPointF(40, 30);
    // The distance to a corner is the straight line: 3 across and 4 up make 5.
    QTest::newRow("left and below") << QPointF(7, 16) << 100.0 << 5.0 << QPointF(10, 20);
    QTest::newRow("left and above") << QPointF(7, 64) << 100.0 << 5.0 << QPointF(10, 60);
    QTest::newRow("left, level with the top") << QPointF(7, 60) << 100.0 << 3.0 << QPointF(10, 60);
    QTest::newRow("right and below") << QPointF(43, 16) << 100.0 << 5.0 << QPointF(40, 20);
    QTest::newRow("right and above") << QPointF(43, 64) << 100.0 << 5.0 << QPointF(40, 60);
    QTest::newRow("above the right edge") << QPointF(40, 64) << 100.0 << 4.0 << QPointF(40, 60);
    QTest::newRow("exactly max away") << QPointF(20, 70) << 10.0 << 10.0 << QPointF(20, 60);
    // The point is moved even when it is out of reach, so a caller has to go by the returned
    // distance and not by the point.
    QTest::newRow("beyond max: infinite, moved anyway") << QPointF(20, 70) << 9.9 << inf << QPointF(20, 60);
}

void TestSpotTracker::pointRestrain()
{
    QFETCH(QPointF, point);
    QFETCH(double, max);
    QFETCH(double, distance);
    QFETCH(QPointF, moved);

    // The point is changed in place, hence the copy.
    QPointF p = point;
    QCOMPARE(SpotTracker::pointRestrain(p, QRectF(10, 20, 30, 40), max), distance);
    QCOMPARE(p, moved);
}

void TestSpotTracker::spotPosition()
{
    SpotTracker tracker;
    tracker.spotReset(QRectF(0, 0, 100, 100), {}, QPointF(12.5, 34.5), 1.0);
    QCOMPARE(tracker.spotPosition(), QPointF(12, 34));

    // Starts at a value the tracker does not hold, so the 1.0 below proves that the optional
    // argument was written.
    double factor = 0;
    QCOMPARE(tracker.spotPosition(&factor), QPointF(12, 34));
    QCOMPARE(factor, 1.0);
}

PRESENTER_TEST_APPLESS_MAIN(TestSpotTracker)
#include "tst_spottracker.moc"
