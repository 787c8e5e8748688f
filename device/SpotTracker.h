#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

namespace Presenter {

// The pointer position driven by the clicker's motion data while a scene is
// open, kept on the displays even where displays of different sizes leave
// gaps inside their bounding box.
//
// Coordinates are global desktop coordinates with the origin at the
// bottom-left corner of the primary display and y growing upwards. A QRectF
// here means (x, bottom, width, height) in that space: y() is the bottom edge
// and y() + height() the top edge. Qt's top()/bottom() names read the other
// way round and are not used with these rectangles.
class SpotTracker
{
public:
    SpotTracker();

    // Position (0, 0), factor 1.0, zero bounding rectangle, no displays.
    void spotInit();
    // Stores the bounding rectangle, the display frames, the start point
    // (truncated towards zero) and the factor applied to each delta.
    void spotReset(const QRectF &rect, const QList<QRectF> &rects, const QPointF &point, double factor);
    // Moves the position by one motion report (positive dy moves up).
    // Always answers false.
    bool spotUpdate(qint32 dx, qint32 dy);
    // Moves p to the nearest point of rect and answers the distance, or
    // +infinity when it exceeds max (p is moved all the same).
    static double pointRestrain(QPointF &p, const QRectF &rect, double max);
    // The position; writes the factor to *factor when given.
    QPointF spotPosition(double *factor = nullptr) const;

    qint32 spotPositionX = 0;
    qint32 spotPositionY = 0;
    QList<QRectF> spotScreenRects;
    QRectF spotScreenRect;
    double spotFactor = 1.0;
};

} // namespace Presenter
