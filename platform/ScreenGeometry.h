#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

class QScreen;

namespace Presenter {

// Qt places displays in a y-down virtual desktop. Pointer tracking and the
// overlays work in global coordinates with the origin at the bottom-left of
// the primary display and y growing upwards; this is the one place that
// converts. Frames in those coordinates are QRectF read as
// (x, bottom, width, height), see device/SpotTracker.h.
//
// The pure functions take the displays' Qt geometries with the primary
// display first; the others read QGuiApplication's screens.

// A Qt geometry (device-independent pixels) as a y-up frame.
QRectF designFrame(const QRect &qtGeometry, const QRect &primaryGeometry);
// Every display's y-up frame, in the given order (primary first).
QList<QRectF> designFrames(const QList<QRect> &qtGeometries);
// A Qt global point in y-up coordinates, and back.
QPointF designPoint(const QPointF &qtPoint, const QRect &primaryGeometry);
QPoint qtGlobalPoint(const QPointF &designPoint, const QRect &primaryGeometry);
// The smallest rectangle holding every frame; empty frames add nothing.
QRectF framesUnion(const QList<QRectF> &frames);
// Index of the first frame containing the point (left and bottom edges
// inclusive, right and top exclusive), else 0 for the main display; -1 when
// there are no frames.
qsizetype screenIndexAt(const QList<QRectF> &frames, const QPointF &point);

// The displays in platform order: the primary display first, then the others
// in Qt's order.
QList<QScreen *> displayScreens();
// Their y-up frames, in the same order.
QList<QRectF> displayFrames();
// The mouse location in y-up coordinates.
QPointF mouseLocation();
// Where the toolkit's idea of the pointer goes stale (XWayland while the
// pointer is over Wayland windows), the mouse location is the place last
// told here (Qt global coordinates), and with none the centre of the
// primary display: never the stale one.
void setPointerWithheld(bool withheld);
bool isPointerWithheld();
void setKnownPointer(const std::optional<QPoint> &qtGlobal);
// Whether any place was told since the pointer was withheld.
bool hasKnownPointer();
// Where QCursor::setPos must put the pointer for a y-up position.
QPoint cursorTarget(const QPointF &designPoint);

// What a scene start hands to the pointer tracking: the union of all display
// frames, the frames themselves and the mouse location.
struct SpotResetArguments
{
    QRectF rect;
    QList<QRectF> rects;
    QPointF point;
};
SpotResetArguments spotReset();

struct DisplayHit
{
    qsizetype index = -1; // into displayScreens(); -1 when there is no display
    QScreen *screen = nullptr;
    QRectF frame;
};
// The first display containing the y-up point, else the main display.
DisplayHit getScreen(const QPointF &point);

} // namespace Presenter
