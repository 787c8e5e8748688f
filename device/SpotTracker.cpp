/*
 * Turns relative motion reports into an absolute whole-number position that stays on the displays.
 * spotReset supplies the bounding rectangle, display frames, start point and factor; spotUpdate
 * then scales a delta, clamps the sum to the rectangle and, with two or more displays, uses
 * pointRestrain to choose the nearest frame. spotPosition reads the result back. After spotInit
 * the rectangle is empty at the origin, so updates hold the position at (0, 0) until spotReset is
 * called.
 */
#include "device/SpotTracker.h"

#include <cmath>
#include <limits>

namespace Presenter {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Truncates towards zero; values outside the 32-bit range saturate and NaN
// reads 0, so a bad frame or factor can never make the conversion undefined.
qint32 wholePoints(double value)
{
    // NaN fails both range comparisons below and would reach the cast, so it has to be caught
    // first.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(value);
}

} // namespace

SpotTracker::SpotTracker()
{
    spotInit();
}

void SpotTracker::spotInit()
{
    spotPositionX = 0;
    spotPositionY = 0;
    spotFactor = 1.0;
    spotScreenRect = QRectF();
    spotScreenRects.clear();
}

void SpotTracker::spotReset(
    const QRectF &rect, const QList<QRectF> &rects, const QPointF &point, double factor)
{
    spotScreenRect = rect;
    spotScreenRects = rects;
    spotPositionX = wholePoints(point.x());
    spotPositionY = wholePoints(point.y());
    spotFactor = factor;
}

bool SpotTracker::spotUpdate(qint32 dx, qint32 dy)
{
    // The sum is formed in double so that it cannot overflow 32 bits. The scaled delta is cut
    // towards zero and its fraction is not carried over: with factor 0.5, a dx of 3 moves 1 and a
    // dx of -3 moves -1.
    double x = double(spotPositionX) + std::trunc(double(dx) * spotFactor);
    double y = double(spotPositionY) + std::trunc(double(dy) * spotFactor);

    const double left = spotScreenRect.x();
    const double right = spotScreenRect.x() + spotScreenRect.width();
    const double bottom = spotScreenRect.y();
    const double top = spotScreenRect.y() + spotScreenRect.height();
    if (x < left)
        x = left;
    else if (x > right)
        x = right;
    if (y < bottom)
        y = bottom;
    else if (y > top)
        y = top;
    spotPositionX = wholePoints(x);
    spotPositionY = wholePoints(y);

    if (spotScreenRects.size() < 2)
        return false;

    // The bounding box may have gaps: pull the position onto the nearest
    // display this step could have reached, or leave it where it is.
    const double reach = std::sqrt(double(dx) * dx + double(dy) * dy) * spotFactor;
    const QPointF clamped(spotPositionX, spotPositionY);
    double bestDistance = infinity;
    QPointF bestPoint = clamped;
    // With frames (0, 0, 100, 100) and (100, 0, 100, 50), a step of dy 15 from (150, 45) at factor
    // 1 lands at (150, 60), in the gap. The first frame is 50 away and out of reach, the second 10
    // away, so the position becomes (150, 50).
    for (const QRectF &frame : spotScreenRects) {
        QPointF candidate = clamped;
        const double distance = pointRestrain(candidate, frame, reach);
        // Distance 0 means the position already lies on a display, its edges included, so the
        // stored position stands.
        if (distance == 0)
            return false;
        if (std::isfinite(distance) && distance < bestDistance) {
            bestDistance = distance;
            bestPoint = candidate;
        }
    }
    spotPositionX = wholePoints(bestPoint.x());
    spotPositionY = wholePoints(bestPoint.y());
    return false;
}

double SpotTracker::pointRestrain(QPointF &p, const QRectF &rect, double max)
{
    const double left = rect.x();
    const double right = rect.x() + rect.width();
    const double bottom = rect.y();
    const double top = rect.y() + rect.height();
    const double x = p.x();
    const double y = p.y();

    const bool withinX = left <= x && x < right;
    const bool withinY = bottom <= y && y < top;
    if (withinX && withinY)
        return 0;

    double distance = 0;
    if (withinX) {
        if (y < bottom) {
            distance = bottom - y;
            p.setY(bottom);
        } else if (y > top) {
            distance = y - top;
            p.setY(top);
        }
    } else if (withinY) {
        if (x < left) {
            distance = left - x;
            p.setX(left);
        } else if (x > right) {
            distance = x - right;
            p.setX(right);
        }
    } else {
        // Outside both spans the nearest point of the rectangle is one of its corners.
        const QPointF corner(x < left ? left : right, y < bottom ? bottom : top);
        distance = std::hypot(x - corner.x(), y - corner.y());
        p = corner;
    }
    return distance <= max ? distance : infinity;
}

QPointF SpotTracker::spotPosition(double *factor) const
{
    if (factor)
        *factor = spotFactor;
    return QPointF(spotPositionX, spotPositionY);
}

} // namespace Presenter
