#include "overlays/MagnifierLens.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

namespace {

// Each pixel tells its own position.
QImage positions(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

QPoint pictureAt(QRgb pixel)
{
    return QPoint(qRed(pixel) + (qBlue(pixel) / 16) * 256, qGreen(pixel) + (qBlue(pixel) % 16) * 256);
}

} // namespace

class TestMagnifierLens : public QObject
{
    Q_OBJECT
private slots:
    // Every picture pixel becomes a whole block, and the one under the
    // centre stays there.
    void blocksOfWholePixels_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("2x") << 2 << QPointF(300, 200);
        QTest::newRow("3x") << 3 << QPointF(301, 199);
        QTest::newRow("4x") << 4 << QPointF(300, 200);
        QTest::newRow("5x") << 5 << QPointF(123, 321);
    }
    void blocksOfWholePixels()
    {
        QFETCH(int, factor);
        QFETCH(QPointF, centre);
        const QImage picture = positions(640, 480);
        MagnifierLens lens;
        lens.render(picture, centre, 200, factor, 8);
        const QImage &image = lens.image();
        const QPoint origin = lens.topLeft();
        const QPoint middle = centre.toPoint() - origin;
        QCOMPARE(pictureAt(image.pixel(middle)), centre.toPoint());
        // Across the inside: whole steps of one picture pixel per factor.
        for (int dx = -80; dx <= 80; ++dx) {
            const QPoint here = pictureAt(image.pixel(middle + QPoint(dx, 0)));
            const QPoint next = pictureAt(image.pixel(middle + QPoint(dx + factor, 0)));
            QCOMPARE(next.x() - here.x(), 1);
            QCOMPARE(next.y(), here.y());
            QCOMPARE(qAlpha(image.pixel(middle + QPoint(dx, 0))), 255);
        }
        // Blocks are factor wide: one change of source column every factor pixels.
        int changes = 0;
        for (int dx = -60; dx < -60 + 10 * factor; ++dx)
            changes += pictureAt(image.pixel(middle + QPoint(dx, 0))).x()
                != pictureAt(image.pixel(middle + QPoint(dx + 1, 0))).x();
        QCOMPARE(changes, 10);
    }

    // The ring's inner half is black inside the circle's edge; beyond the
    // circle the box is clear.
    void ringAndCorners()
    {
        const QImage picture = positions(640, 480);
        MagnifierLens lens;
        lens.render(picture, QPointF(320, 240), 200, 2, 8);
        const QImage &image = lens.image();
        const QPoint c = QPoint(320, 240) - lens.topLeft();
        QCOMPARE(image.pixel(c + QPoint(98, 0)), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(c + QPoint(-99, 0)), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(c + QPoint(0, 97)), qRgb(0, 0, 0));
        QVERIFY(image.pixel(c + QPoint(90, 0)) != qRgb(0, 0, 0));
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 2, image.height() - 2)), 0);
    }

    // Off the picture's edge the circle stays clear.
    void beyondThePicture()
    {
        const QImage picture = positions(400, 300);
        MagnifierLens lens;
        lens.render(picture, QPointF(0, 150), 200, 2, 8);
        const QImage &image = lens.image();
        const QPoint c = QPoint(0, 150) - lens.topLeft();
        QCOMPARE(qAlpha(image.pixel(c + QPoint(-30, 0))), 0);
        QCOMPARE(pictureAt(image.pixel(c + QPoint(30, 0))), QPoint(15, 150));
    }

    // Straight into a target: the same pixels where the clip allows, the
    // rest of the target untouched.
    void intoTargetWithinClip()
    {
        const QImage picture = positions(640, 480);
        MagnifierLens alone;
        alone.render(picture, QPointF(320, 240), 200, 3, 8);
        QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
        target.fill(qRgb(1, 2, 3));
        const QRect clip(250, 0, 200, 480);
        MagnifierLens lens;
        // The view sits 7 pixels right and 5 down in the target.
        const QPoint offset(7, 5);
        lens.renderInto(target, offset, clip, picture, QPointF(320, 240), 200, 3, 8);
        const QRect box(alone.topLeft() + offset, alone.image().size());
        for (int y = box.top(); y <= box.bottom(); y += 3) {
            for (int x = 200; x < 470; ++x) {
                const QRgb expected = clip.contains(x, y) && box.contains(x, y)
                    ? alone.image().pixel(QPoint(x, y) - box.topLeft())
                    : qRgb(1, 2, 3);
                QCOMPARE(target.pixel(x, y), expected);
            }
        }
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestMagnifierLens)
#include "tst_magnifierlens.moc"
