#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>

// Geometry of the overlay views as pure functions of pointer, frame and levels.
// Everything here is in a view's own coordinates, y downwards, as QPainter
// draws; the y-up layouts of the black screen are flipped once, here.
namespace Presenter::OverlayGeometry {

// Circle diameter of a size level 0-100: 5 % of the display height at 0, all of it at 100.
qreal circleDiameter(qint64 level, qreal frameHeight);
// Darkness of a level 0-100: alpha 0.1 at 0, opaque at 100.
qreal darknessAlpha(qint64 level);

// The clear disc of the spotlight around the pointer.
QRectF spotlightCircle(QPointF pointer, qint64 scaleLevel, qreal frameHeight);
// The laser dot: half the spotlight circle of the same level, never below 10 units.
QRectF laserDot(QPointF pointer, qint64 scaleLevel, qreal frameHeight);
inline constexpr qreal laserDotMinimum = 10;
inline constexpr qreal laserAlpha = 0.9;

struct MagnifierGeometry
{
    QRectF destination; // on screen, the circle's bounding square
    QRectF source; // in picture pixels; may reach outside the picture
};
inline constexpr qreal magnifierRingWidth = 8; // half of it shows, inside the circle

// pictureSize is in pixels; on a dense display it is a multiple of frameSize.
// The source square's side is not scaled by that density, so the visible
// enlargement there is density x magnification.
MagnifierGeometry magnifier(
    QPointF pointer, qint64 scaleLevel, qint64 magnification, QSizeF frameSize, QSizeF pictureSize);

// Whole pixels touched when painting a circle or dot with antialiasing.
QRect paintedRect(const QRectF &shape);
// What a motion step must repaint: both painted rectangles, within the view;
// empty when the shape neither leaves nor enters the view.
QRect motionDirtyRect(const QRect &before, const QRect &after, const QRect &bounds);
// The same for a disc that looks alike wherever it lies (the spotlight's
// hole, the laser dot), cut down to what can change: in bands of rows, the
// stretch between the two discs' edges. Where both discs cover a band fully,
// or neither touches it, nothing changes. Always within motionDirtyRect().
QRegion discMotionRegion(const QRectF &before, const QRectF &after, const QRect &bounds);
inline constexpr int discMotionBand = 16;
// The same for a circle whose content changes all over (the magnifier's
// lens): in bands of rows, the stretch either circle touches, so the
// corners of the circles' boxes are left alone. Always within
// motionDirtyRect().
QRegion circleMotionRegion(const QRectF &before, const QRectF &after, const QRect &bounds);
inline constexpr int circleMotionBand = 32;

// Screen timer texts.
QString countdownText(quint32 remaining);
QString totalTimeText(qint64 durationSeconds);
// Elapsed share in percent, 0-100. A duration of 0 counts as elapsed; a
// remaining time beyond the duration as nothing elapsed.
qreal elapsedPercent(qint64 durationSeconds, quint32 remaining);

// How the count-down looks at one tick: white while time is left, red in
// the last minute, and once it ran out with no sound to say so, flashing
// with a note, as it does while paused.
struct TimerFace
{
    QColor color;
    bool countdownShown = true;
    QString note; // under the bar; empty for none
};
inline constexpr quint32 timerLastMinute = 60;
// Ticks of the 0.2 s refresh per half period of the flashing.
inline constexpr int timerFlashTicks = 3;
TimerFace timerFace(quint32 remaining, bool paused, bool silentTimeUp, int tick);

struct TimerLayout
{
    QRectF countdown; // the count-down text, centred in it
    QRectF total; // the total-time line, 8 units above the count-down
    QRectF elapsed; // grey part of the bar, left
    QRectF rest; // green part of the bar, right
    QRectF note; // a line 24 units under the bar
};
inline constexpr qreal timerBarHeight = 24;

// countdownSize is the measured size of the count-down text, totalHeight the
// height of the total line.
TimerLayout timerLayout(QSizeF frame, QSizeF countdownSize, qreal totalHeight, qreal percent);

struct QrLayout
{
    QRectF code; // the square the code is scaled into
    QRectF password; // the security code line; empty without one
};
// Side of the code on a frame: two thirds of its shorter side.
qreal qrSide(QSizeF frame);
QrLayout qrLayout(QSizeF frame, bool withPassword);

struct LogoStamp
{
    QRectF square; // centred in the code image
    qreal radius;
    qreal border;
};
inline constexpr qreal logoMaxRatio = 0.2;
inline constexpr qreal logoMaxRadius = 10;
inline constexpr qreal logoMaxBorder = 10;
LogoStamp logoStamp(qreal codeSide, qreal ratio, qreal radius, qreal border);

} // namespace Presenter::OverlayGeometry
