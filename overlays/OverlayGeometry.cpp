/*
 * Works out where the overlays' shapes and texts go and which pixels need repainting when a shape
 * moves. The functions keep no state between calls. One level-to-diameter rule sizes the
 * spotlight, the laser dot and the magnifier alike. For motion, the old and new discs are compared
 * in horizontal bands of rows, giving a region tighter than their bounding box. The timer and QR
 * layouts are computed with y pointing up and flipped to Qt's downward y as each rectangle is
 * stored.
 */
#include "overlays/OverlayGeometry.h"

#include "base/Localized.h"

#include <algorithm>
#include <cmath>

namespace Presenter::OverlayGeometry {

// Runs from 5% of the frame height at level 0 to the full height at level 100; level 50 on a
// height of 1080 gives 0.525 × 1080 = 567. The level is not clamped here.
qreal circleDiameter(qint64 level, qreal frameHeight)
{
    return (0.05 + 0.95 * qreal(level) / 100.0) * frameHeight;
}

qreal darknessAlpha(qint64 level)
{
    return 0.1 + 0.9 * qreal(level) / 100.0;
}

static QRectF centredSquare(QPointF centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

QRectF spotlightCircle(QPointF pointer, qint64 scaleLevel, qreal frameHeight)
{
    return centredSquare(pointer, circleDiameter(scaleLevel, frameHeight));
}

// Half the spotlight's diameter for the same level, but no smaller than laserDotMinimum, so low
// levels or small frames still show a dot.
QRectF laserDot(QPointF pointer, qint64 scaleLevel, qreal frameHeight)
{
    return centredSquare(pointer, std::max(laserDotMinimum, 0.5 * circleDiameter(scaleLevel, frameHeight)));
}

MagnifierGeometry magnifier(
    QPointF pointer, qint64 scaleLevel, qint64 magnification, QSizeF frameSize, QSizeF pictureSize)
{
    const qreal d = circleDiameter(scaleLevel, frameSize.height());
    // A factor below 1 (a damaged setting) would make the source square
    // larger than the circle or divide by zero; show the picture unscaled.
    const qreal factor = std::max<qint64>(1, magnification);
    const qreal side = d / factor;
    // The pointer is carried over in proportion: (960, 540) in a 1920 × 1080 frame is (1920, 1080)
    // in a 3840 × 2160 picture. For an empty frame the centre stays at (0, 0), avoiding a division
    // by zero.
    QPointF centre;
    if (frameSize.width() > 0 && frameSize.height() > 0)
        centre = QPointF(pictureSize.width() * pointer.x() / frameSize.width(),
            pictureSize.height() * pointer.y() / frameSize.height());
    return {centredSquare(pointer, d), centredSquare(centre, side)};
}

QRect paintedRect(const QRectF &shape)
{
    if (shape.isEmpty())
        return {};
    // One pixel more on each side for the antialiased edge.
    return shape.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Both rectangles are cut to bounds before joining, so a part outside the view cannot stretch the
// result.
QRect motionDirtyRect(const QRect &before, const QRect &after, const QRect &bounds)
{
    return (before & bounds) | (after & bounds);
}

namespace {
// Columns of one row band that a disc covers fully (inner) and touches at all
// (outer), as [left, right) in whole pixels; empty when it misses the band.
struct BandCover
{
    int outerLeft = 0, outerRight = 0, innerLeft = 0, innerRight = 0;
    bool touches() const { return outerLeft < outerRight; }
};

// The disc is widest at the band's row nearest its centre and narrowest at one of the band's two
// edges. With radius 50, centre (100, 100) and rows 100 to 108, the half-widths are 50 and about
// 49.4, giving outer [49, 151) and inner [52, 148). A band reaching past the disc has narrowest 0,
// which leaves inner empty.
BandCover bandCover(const QRectF &disc, int top, int bottom)
{
    BandCover cover;
    const qreal r = disc.width() / 2;
    if (r <= 0)
        return cover;
    const qreal cx = disc.center().x(), cy = disc.center().y();
    // Half-width of the disc at height y; 0 outside it.
    auto halfWidth = [&](qreal y) {
        const qreal dy = y - cy;
        return dy * dy < r * r ? std::sqrt(r * r - dy * dy) : 0.0;
    };
    const qreal nearest = std::clamp(cy, qreal(top), qreal(bottom));
    const qreal widest = halfWidth(nearest);
    if (widest <= 0)
        return cover;
    const qreal narrowest = std::min(halfWidth(top), halfWidth(bottom));
    // One pixel more outside and less inside for the antialiased edge.
    cover.outerLeft = int(std::floor(cx - widest)) - 1;
    cover.outerRight = int(std::ceil(cx + widest)) + 1;
    cover.innerLeft = int(std::ceil(cx - narrowest)) + 1;
    cover.innerRight = int(std::floor(cx + narrowest)) - 1;
    return cover;
}

// Walks the bands of rows of limit that either disc touches; add puts into
// the region what one band must repaint, given both covers and the columns
// [left, right) that either touches.
template <typename Add>
QRegion motionBands(const QRectF &before, const QRectF &after, const QRect &limit, int band, Add add)
{
    QRegion region;
    for (int top = limit.top(); top <= limit.bottom(); top += band) {
        // Exclusive, whereas QRect::bottom() is the last row inside; the final band may be
        // shorter.
        const int bottom = std::min(top + band, limit.bottom() + 1);
        const BandCover a = bandCover(before, top, bottom);
        const BandCover b = bandCover(after, top, bottom);
        if (!a.touches() && !b.touches())
            continue;
        // A cover that misses the band holds zeros, so taking the minimum regardless would stretch
        // the span to column 0.
        const int left = !a.touches() ? b.outerLeft
            : !b.touches()            ? a.outerLeft
                                      : std::min(a.outerLeft, b.outerLeft);
        const int right = !a.touches() ? b.outerRight
            : !b.touches()             ? a.outerRight
                                       : std::max(a.outerRight, b.outerRight);
        add(region, a, b, top, bottom, left, right);
    }
    return region & limit;
}
} // namespace

QRegion discMotionRegion(const QRectF &before, const QRectF &after, const QRect &bounds)
{
    const QRect limit = motionDirtyRect(paintedRect(before), paintedRect(after), bounds);
    if (limit.isEmpty())
        return {};
    return motionBands(before, after, limit, discMotionBand,
        [](QRegion &region, const BandCover &a, const BandCover &b, int top, int bottom, int left,
            int right) {
            // Columns well inside both discs look the same before and after, so they are skipped;
            // this holds only while the disc's interior is painted uniformly. Inner spans [52,
            // 148) and [62, 158) keep [62, 148), leaving a strip on either side to repaint.
            // Without such an overlap the whole span is repainted.
            const int keepLeft = std::max(a.innerLeft, b.innerLeft);
            const int keepRight = std::min(a.innerRight, b.innerRight);
            if (a.touches() && b.touches() && keepLeft < keepRight) {
                region += QRect(QPoint(left, top), QPoint(keepLeft - 1, bottom - 1));
                region += QRect(QPoint(keepRight, top), QPoint(right - 1, bottom - 1));
            } else {
                region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            }
        });
}

// No interior is skipped here, unlike in discMotionRegion. The limit comes from the circles before
// widening, so the extra pixel fills out the curved sides without growing the overall box.
QRegion circleMotionRegion(const QRectF &before, const QRectF &after, const QRect &bounds)
{
    const QRect limit = motionDirtyRect(paintedRect(before), paintedRect(after), bounds);
    if (limit.isEmpty())
        return {};
    // A pixel more all round for whole-pixel placement of what is drawn.
    return motionBands(before.adjusted(-1, -1, 1, 1), after.adjusted(-1, -1, 1, 1), limit, circleMotionBand,
        [](QRegion &region, const BandCover &, const BandCover &, int top, int bottom, int left, int right) {
            region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        });
}

// Hours appear from 3600 seconds on: 3599 gives 59:59 and 3600 gives 01:00:00.
QString countdownText(quint32 remaining)
{
    const quint32 h = remaining / 3600;
    const quint32 rest = remaining % 3600;
    const quint32 m = rest / 60;
    const quint32 s = rest % 60;
    if (remaining >= 3600)
        return QString::asprintf("%02u:%02u:%02u", h, m, s);
    return QString::asprintf("%02u:%02u", m, s);
}

// Minutes are rounded down, so 90 seconds reads as 1; a negative duration reads as 0.
QString totalTimeText(qint64 durationSeconds)
{
    return QStringLiteral("%1: %2")
        .arg(localized("LabelTotalTime", QStringLiteral("总时间（分钟）")))
        .arg(std::max<qint64>(0, durationSeconds) / 60);
}

// With 75 of 300 seconds remaining the result is 75. More time remaining than the duration would
// give a negative value, hence the clamp.
qreal elapsedPercent(qint64 durationSeconds, quint32 remaining)
{
    if (durationSeconds <= 0)
        return 100;
    const qreal p = qreal(durationSeconds - qint64(remaining)) * 100.0 / qreal(durationSeconds);
    return std::clamp<qreal>(p, 0, 100);
}

// The order of the checks decides: a pause wins even at zero, giving white digits and the paused
// note. At zero, red, flashing and the time-up note come only with silentTimeUp.
TimerFace timerFace(quint32 remaining, bool paused, bool silentTimeUp, int tick)
{
    TimerFace face;
    face.color = Qt::white;
    if (paused) {
        face.note = localized("LabelTimerPaused", QStringLiteral("已暂停"));
        return face;
    }
    if (remaining > 0) {
        if (remaining <= timerLastMinute)
            face.color = Qt::red;
        return face;
    }
    if (silentTimeUp) {
        face.color = Qt::red;
        // Shown for timerFlashTicks ticks, then hidden for as many.
        face.countdownShown = (tick / timerFlashTicks) % 2 == 0;
        face.note = localized("LabelTimeUp", QStringLiteral("时间到"));
    }
    return face;
}

// For a height of 1000 and a countdown 200 high, the countdown spans 400 to 600, the total ends at
// 392, the bar ends at 630 and the note starts at 654. The elapsed and rest bars together are as
// wide as the countdown, provided percent is within 0 to 100.
TimerLayout timerLayout(QSizeF frame, QSizeF countdownSize, qreal totalHeight, qreal percent)
{
    const qreal w = frame.width(), h = frame.height();
    const qreal tw = countdownSize.width(), th = countdownSize.height();
    // Laid out with y upwards from the bottom edge, then flipped: top = h - (y + height).
    const qreal countdownY = (h - th) / 2;
    const qreal totalY = countdownY + th + 8;
    const qreal barY = countdownY - 30;
    const qreal barX = (w - tw) / 2;
    const qreal grey = tw * percent / 100;
    TimerLayout layout;
    layout.countdown = QRectF(0, h - (countdownY + th), w, th);
    layout.total = QRectF(0, h - (totalY + totalHeight), w, totalHeight);
    layout.elapsed = QRectF(barX, h - (barY + timerBarHeight), grey, timerBarHeight);
    layout.rest
        = QRectF(barX + grey, h - (barY + timerBarHeight), tw * (100 - percent) / 100, timerBarHeight);
    layout.note = QRectF(0, h - barY + 24, w, totalHeight * 2);
    return layout;
}

qreal qrSide(QSizeF frame)
{
    return 2.0 / 3.0 * std::min(frame.width(), frame.height());
}

QrLayout qrLayout(QSizeF frame, bool withPassword)
{
    const qreal side = qrSide(frame);
    const qreal h = frame.height();
    const qreal x = (frame.width() - side) / 2;
    qreal y = (h - side) / 2; // y upwards
    QrLayout layout;
    if (withPassword) {
        // Placed from y before the shift below. In a 1600 × 900 frame the code is 600 wide: the
        // password takes rows 720 to 770 and the code moves from 150 up to 110, ending 10 above
        // it.
        layout.password = QRectF(x, h - (y - 20 + 50), side, 50);
        y += 40; // the code moves up to make room for the line
    }
    layout.code = QRectF(x, h - (y + side), side, side);
    return layout;
}

// An out-of-range ratio becomes the maximum, even when negative. For radius and border, too, a
// negative value selects the maximum rather than zero.
LogoStamp logoStamp(qreal codeSide, qreal ratio, qreal radius, qreal border)
{
    const qreal r = (ratio < 0 || ratio > logoMaxRatio) ? logoMaxRatio : ratio;
    const qreal side = r * codeSide;
    LogoStamp stamp;
    stamp.square = QRectF((codeSide - side) / 2, (codeSide - side) / 2, side, side);
    stamp.radius = radius < 0 ? logoMaxRadius : std::min(radius, logoMaxRadius);
    stamp.border = border < 0 ? logoMaxBorder : std::min(border, logoMaxBorder);
    return stamp;
}

} // namespace Presenter::OverlayGeometry
