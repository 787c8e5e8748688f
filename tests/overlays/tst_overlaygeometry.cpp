/*
 * Checks the pure geometry and text helpers of OverlayGeometry against results worked out by hand,
 * with no window or screen involved. Most tests come in pairs: QTest calls the _data slot first,
 * which fills a table of named rows, then runs the slot of the same name once per row, where
 * QFETCH picks up the columns. Rows share no state, so a row can be added or dropped alone. The
 * expected numbers pin down the formulas, their limits and how odd input is treated.
 */
#include "overlays/OverlayGeometry.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;
using namespace Presenter::OverlayGeometry;

// Q_OBJECT in a .cpp file needs the .moc include at the end, or the class has no meta-object to
// link with.
class TestOverlayGeometry : public QObject
{
    Q_OBJECT
private slots:
    void circle_data()
    {
        // The type streamed into a row must be exactly the column's type, hence the qint64(...)
        // casts: a bare 0 would be an int and stop the test.
        QTest::addColumn<qint64>("level");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("diameter");
        QTest::newRow("level 0 is 5 %") << qint64(0) << 1080.0 << 54.0;
        QTest::newRow("level 100 is the display height") << qint64(100) << 1080.0 << 1080.0;
        // The diameter grows evenly from 5 % to 100 % of the height, so level 50 gives 0.05 + 0.5
        // * 0.95 = 0.525 of it, here 1134.
        QTest::newRow("level 50") << qint64(50) << 2160.0 << 0.525 * 2160;
    }
    void circle()
    {
        QFETCH(qint64, level);
        QFETCH(qreal, height);
        QFETCH(qreal, diameter);
        const QRectF c = spotlightCircle(QPointF(300, 200), level, height);
        QCOMPARE(c.width(), diameter);
        QCOMPARE(c.height(), diameter);
        QCOMPARE(c.center(), QPointF(300, 200));
    }

    void darkness_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<qreal>("alpha");
        QTest::newRow("0") << qint64(0) << 0.1;
        QTest::newRow("100 opaque") << qint64(100) << 1.0;
        // Alpha runs evenly from 0.1 to 1: 0.1 + 0.75 * 0.9 = 0.775.
        QTest::newRow("75 default") << qint64(75) << 0.775;
    }
    void darkness()
    {
        QFETCH(qint64, level);
        QFETCH(qreal, alpha);
        QCOMPARE(darknessAlpha(level), alpha);
    }

    void laser_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("diameter");
        QTest::newRow("1080 high, level 0") << qint64(0) << 1080.0 << 27.0;
        // Level 0 is 2.5 % of the height, which here would be 7.5; the dot never gets smaller than
        // 10.
        QTest::newRow("300 high stays at the minimum") << qint64(0) << 300.0 << 10.0;
        QTest::newRow("380 high, 9.5 raised to the minimum") << qint64(0) << 380.0 << 10.0;
        QTest::newRow("400 high is the minimum itself") << qint64(0) << 400.0 << 10.0;
        QTest::newRow("420 high is above it") << qint64(0) << 420.0 << 10.5;
        QTest::newRow("level 100 is half the height") << qint64(100) << 1080.0 << 540.0;
    }
    void laser()
    {
        QFETCH(qint64, level);
        QFETCH(qreal, height);
        QFETCH(qreal, diameter);
        const QRectF dot = laserDot(QPointF(50, 60), level, height);
        QCOMPARE(dot.width(), diameter);
        QCOMPARE(dot.center(), QPointF(50, 60));
    }

    void magnifier_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<qint64>("zoom");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("destination");
        QTest::addColumn<QRectF>("source");
        const QSizeF frame(1920, 1080);
        // Level 100, factor 2: a display-high circle showing half the height.
        QTest::newRow("standard density") << QPointF(960, 540) << qint64(2) << frame
                                          << QRectF(420, 0, 1080, 1080) << QRectF(690, 270, 540, 540);
        // The centre follows the picture's density, the side does not.
        QTest::newRow("two pixels per point") << QPointF(960, 540) << qint64(2) << frame * 2
                                              << QRectF(420, 0, 1080, 1080) << QRectF(1650, 810, 540, 540);
        // The circle stays centred on the pointer even when three quarters of it lie off the
        // screen. The source side is 1080 / 4 = 270, so it starts at -135.
        QTest::newRow("edge: not moved inside")
            << QPointF(0, 0) << qint64(4) << frame << QRectF(-540, -540, 1080, 1080)
            << QRectF(-135, -135, 270, 270);
        // Factor 0 acts as 1, which avoids a division by zero and makes the source equal to the
        // destination.
        QTest::newRow("damaged factor 0 shows it unscaled")
            << QPointF(960, 540) << qint64(0) << frame << QRectF(420, 0, 1080, 1080)
            << QRectF(420, 0, 1080, 1080);
    }
    void magnifier()
    {
        QFETCH(QPointF, pointer);
        QFETCH(qint64, zoom);
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, destination);
        QFETCH(QRectF, source);
        const MagnifierGeometry g
            = OverlayGeometry::magnifier(pointer, 100, zoom, QSizeF(1920, 1080), picture);
        QCOMPARE(g.destination, destination);
        QCOMPARE(g.source, source);
    }

    void dirty_data()
    {
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QRect>("after");
        QTest::addColumn<QRect>("dirty");
        const QRect bounds(0, 0, 100, 100);
        // The result is the rectangle around both positions, cut to the bounds: 10 to 24 on each
        // axis, so 15 wide.
        QTest::newRow("inside") << QRect(10, 10, 10, 10) << QRect(15, 15, 10, 10) << QRect(10, 10, 15, 15);
        // The union spans x 95 to 114; only 95 to 99 lie within the bounds, which leaves a width
        // of 5.
        QTest::newRow("leaving") << QRect(95, 10, 10, 10) << QRect(105, 10, 10, 10) << QRect(95, 10, 5, 10);
        QTest::newRow("elsewhere") << QRect(200, 10, 10, 10) << QRect(210, 10, 10, 10) << QRect();
        // An empty former position adds nothing, so only the visible part of the new one is dirty.
        QTest::newRow("entering") << QRect() << QRect(-5, -5, 10, 10) << QRect(0, 0, 5, 5);
    }
    void dirty()
    {
        QFETCH(QRect, before);
        QFETCH(QRect, after);
        QFETCH(QRect, dirty);
        QCOMPARE(motionDirtyRect(before, after, QRect(0, 0, 100, 100)), dirty);
    }

    void countdown_data()
    {
        QTest::addColumn<quint32>("remaining");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 h 2 min 5 s") << quint32(3725) << QStringLiteral("01:02:05");
        QTest::newRow("2 min 5 s") << quint32(125) << QStringLiteral("02:05");
        // The hours field appears from 3600 seconds on; one second less still reads 59:59.
        QTest::newRow("exactly an hour") << quint32(3600) << QStringLiteral("01:00:00");
        QTest::newRow("just under") << quint32(3599) << QStringLiteral("59:59");
        QTest::newRow("over") << quint32(0) << QStringLiteral("00:00");
    }
    void countdown()
    {
        QFETCH(quint32, remaining);
        QFETCH(QString, text);
        QCOMPARE(countdownText(remaining), text);
    }

    // Takes seconds and shows minutes: 3600 / 60 = 60.
    void totalLine() { QCOMPARE(totalTimeText(3600), QStringLiteral("总时间（分钟）: 60")); }

    void elapsed_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<quint32>("remaining");
        QTest::addColumn<qreal>("percent");
        QTest::newRow("60 min, 15 left") << qint64(3600) << quint32(900) << 75.0;
        QTest::newRow("just started") << qint64(420) << quint32(420) << 0.0;
        QTest::newRow("over") << qint64(420) << quint32(0) << 100.0;
        // A zero duration counts as fully elapsed instead of being divided by.
        QTest::newRow("no duration") << qint64(0) << quint32(0) << 100.0;
        // 60 - 600 is negative, so the share is held at 0 rather than going below it.
        QTest::newRow("more left than the duration") << qint64(60) << quint32(600) << 0.0;
    }
    void elapsed()
    {
        QFETCH(qint64, duration);
        QFETCH(quint32, remaining);
        QFETCH(qreal, percent);
        QCOMPARE(elapsedPercent(duration, remaining), percent);
    }

    void timer()
    {
        // 1000 x 800, count-down 400 x 200, total line 30 high, 75 % elapsed.
        const TimerLayout t = timerLayout(QSizeF(1000, 800), QSizeF(400, 200), 30, 75);
        // Centred vertically, (800 - 200) / 2 = 300, but as wide as the whole area.
        QCOMPARE(t.countdown, QRectF(0, 300, 1000, 200));
        QCOMPARE(t.total, QRectF(0, 300 - 8 - 30, 1000, 30));
        // Bar 6 units under the count-down's rectangle, as wide as the text.
        QCOMPARE(t.elapsed, QRectF(300, 506, 300, 24));
        // The bar is 400 wide from x 300. At 75 % the elapsed part takes 300 of it, and the rest
        // begins where that ends, at 600.
        QCOMPARE(t.rest, QRectF(600, 506, 100, 24));
    }

    void qr()
    {
        const QrLayout plain = qrLayout(QSizeF(1920, 1080), false);
        QCOMPARE(plain.code, QRectF(600, 180, 720, 720));
        QVERIFY(plain.password.isEmpty());
        const QrLayout withCode = qrLayout(QSizeF(1920, 1080), true);
        // Room for the password line is made by raising the code 40 units, from 180 to 140; its
        // size stays. The line then starts at 140 + 720 + 10 = 870.
        QCOMPARE(withCode.code, QRectF(600, 140, 720, 720));
        // The line sits 10 units under the raised code.
        QCOMPARE(withCode.password, QRectF(600, 870, 720, 50));
    }

    void logo_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("border");
        QTest::addColumn<qreal>("side");
        QTest::addColumn<qreal>("expectedRadius");
        QTest::addColumn<qreal>("expectedBorder");
        // The ratio is capped at 0.2, so 0.25 of 500 still gives a side of 100.
        QTest::newRow("black screen's stamp") << 0.25 << 5.0 << 5.0 << 100.0 << 5.0 << 5.0;
        QTest::newRow("small ratio kept") << 0.1 << 20.0 << 30.0 << 50.0 << 10.0 << 10.0;
        // A negative value is replaced by the largest allowed one, not by zero: ratio 0.2, radius
        // 10 and border 10.
        QTest::newRow("negatives") << -1.0 << -1.0 << -1.0 << 100.0 << 10.0 << 10.0;
        QTest::newRow("at the largest") << 0.2 << 10.0 << 10.0 << 100.0 << 10.0 << 10.0;
        QTest::newRow("just past the largest") << 0.21 << 10.5 << 11.0 << 100.0 << 10.0 << 10.0;
    }
    void logo()
    {
        QFETCH(qreal, ratio);
        QFETCH(qreal, radius);
        QFETCH(qreal, border);
        QFETCH(qreal, side);
        QFETCH(qreal, expectedRadius);
        QFETCH(qreal, expectedBorder);
        const LogoStamp stamp = logoStamp(500, ratio, radius, border);
        // The stamp is centred in a square area of side 500; a side of 100 puts its corner at 200,
        // 200.
        QCOMPARE(stamp.square, QRectF((500 - side) / 2, (500 - side) / 2, side, side));
        QCOMPARE(stamp.radius, expectedRadius);
        QCOMPARE(stamp.border, expectedBorder);
    }
};

PRESENTER_TEST_APPLESS_MAIN(TestOverlayGeometry)
#include "tst_overlaygeometry.moc"
