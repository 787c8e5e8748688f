/*
 * Converts between Qt's y-down desktop and y-up coordinates based on the primary display, and
 * answers where the displays and the pointer are. The pure functions do the arithmetic; the others
 * feed them the live screens, with the primary first. Whether the pointer is withheld, and its
 * last told place, are state shared by the whole process, which mouseLocation() consults.
 */
#include "platform/ScreenGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace Presenter {

namespace {

// The y-up origin is the primary display's bottom-left corner; on X11 the
// primary display need not sit at the virtual desktop's origin.
double primaryBottom(const QRect &primary)
{
    // Not QRect::bottom(), which is y + height - 1 and would shift every result by one.
    return double(primary.y()) + primary.height();
}

QRect primaryGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

QList<QRect> geometries(const QList<QScreen *> &screens)
{
    QList<QRect> result;
    result.reserve(screens.size());
    for (const QScreen *screen : screens)
        result.append(screen->geometry());
    return result;
}

} // namespace

QRectF designFrame(const QRect &qtGeometry, const QRect &primaryGeometry)
{
    // The frame's y is its lower edge: with a primary of 1920x1080 at (0, 0), a 1280x1024 display
    // at (1920, 0) becomes (1920, 1080 - 1024 = 56, 1280, 1024).
    return QRectF(double(qtGeometry.x()) - primaryGeometry.x(),
        primaryBottom(primaryGeometry) - (double(qtGeometry.y()) + qtGeometry.height()), qtGeometry.width(),
        qtGeometry.height());
}

QList<QRectF> designFrames(const QList<QRect> &qtGeometries)
{
    QList<QRectF> frames;
    if (qtGeometries.isEmpty())
        return frames;
    frames.reserve(qtGeometries.size());
    for (const QRect &geometry : qtGeometries)
        frames.append(designFrame(geometry, qtGeometries.first()));
    return frames;
}

QPointF designPoint(const QPointF &qtPoint, const QRect &primaryGeometry)
{
    return QPointF(qtPoint.x() - primaryGeometry.x(), primaryBottom(primaryGeometry) - qtPoint.y());
}

QPoint qtGlobalPoint(const QPointF &designPoint, const QRect &primaryGeometry)
{
    return QPointF(designPoint.x() + primaryGeometry.x(), primaryBottom(primaryGeometry) - designPoint.y())
        .toPoint();
}

QRectF framesUnion(const QList<QRectF> &frames)
{
    QRectF bounds;
    for (const QRectF &frame : frames) {
        if (frame.isEmpty())
            continue;
        bounds = bounds.isEmpty() ? frame : bounds.united(frame);
    }
    return bounds;
}

qsizetype screenIndexAt(const QList<QRectF> &frames, const QPointF &point)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRectF &f = frames[i];
        // Half-open ranges give a shared edge to one display: between frames 0..1920 and
        // 1920..3200, x = 1920 belongs to the second.
        if (f.x() <= point.x() && point.x() < f.x() + f.width() && f.y() <= point.y()
            && point.y() < f.y() + f.height())
            return i;
    }
    return frames.isEmpty() ? -1 : 0;
}

QList<QScreen *> displayScreens()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    // designFrames() takes the first geometry as the origin, so the primary has to lead.
    if (primary && screens.removeOne(primary))
        screens.prepend(primary);
    return screens;
}

QList<QRectF> displayFrames()
{
    return designFrames(geometries(displayScreens()));
}

namespace {
bool pointerWithheld = false;
std::optional<QPoint> knownPointer;
} // namespace

void setPointerWithheld(bool withheld)
{
    pointerWithheld = withheld;
    // Each call forgets the told place, even when the flag stays the same.
    knownPointer.reset();
}

bool isPointerWithheld()
{
    return pointerWithheld;
}

// Stored whether or not the pointer is withheld, though mouseLocation() reads it only while it is;
// nullopt forgets it.
void setKnownPointer(const std::optional<QPoint> &qtGlobal)
{
    knownPointer = qtGlobal;
}

bool hasKnownPointer()
{
    return knownPointer.has_value();
}

QPointF mouseLocation()
{
    const QRect primary = primaryGeometry();
    if (!pointerWithheld)
        return designPoint(QCursor::pos(), primary);
    if (knownPointer)
        return designPoint(*knownPointer, primary);
    // QRectF keeps the half pixel that QRect::center() would round away.
    return designPoint(QRectF(primary).center(), primary);
}

QPoint cursorTarget(const QPointF &designPoint)
{
    return qtGlobalPoint(designPoint, primaryGeometry());
}

SpotResetArguments spotReset()
{
    SpotResetArguments arguments;
    arguments.point = mouseLocation();
    arguments.rects = displayFrames();
    arguments.rect = framesUnion(arguments.rects);
    return arguments;
}

DisplayHit getScreen(const QPointF &point)
{
    // One list serves both the frames and the lookup, so the index found in one fits the other.
    const QList<QScreen *> screens = displayScreens();
    const QList<QRectF> frames = designFrames(geometries(screens));

    DisplayHit hit;
    hit.index = screenIndexAt(frames, point);
    if (hit.index >= 0) {
        hit.screen = screens[hit.index];
        hit.frame = frames[hit.index];
    }
    return hit;
}

} // namespace Presenter
