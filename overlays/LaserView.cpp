/*
 * Shows a coloured dot that follows the pointer, in one of two ways. In a composited window the
 * dot is a translucent sprite; otherwise the window itself is cut to the dot's shape and filled
 * with solid colour. Both start from m_dot, which placeDot computes from the pointer, the scale
 * level and the view height, so it must run before the shape is set or anything is painted.
 */
#include "overlays/LaserView.h"

#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"
#include "overlays/StaticMethods.h"

#include <QPainter>

namespace Presenter {

LaserView::LaserView(OverlaySource &source, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
{ }

void LaserView::viewDidLoad()
{
    m_scale = m_config.scaleLevelLaser();
    m_gray = m_config.grayLevelSpotlight();
    m_color = StaticMethods::laserNSColor(m_config.laserColor());
    m_cursorShow = false;
    fillPrimaryDisplay();
    m_cursorBank = blankCursor();
}

void LaserView::updateScreen(const SceneDisplay &display)
{
    // The base class goes first, since placeDot reads the view's height and the pointer's place in
    // the view.
    OverlayView::updateScreen(display);
    placeDot();
}

void LaserView::sceneOpen(qint64)
{
    m_scale = m_config.scaleLevelLaser();
    m_gray = m_config.grayLevelSpotlight();
    m_cursorShow = false;
    updateCursor(false);
    updateColor(StaticMethods::laserNSColor(m_config.laserColor()));
    placeDot();
    if (!composited())
        setWindowShape(dotShape());
    setCursor(m_cursorBank);
    repaintAll();
}

void LaserView::sceneRefresh()
{
    // The old place is kept because moveDisc needs both ends of the move.
    const QRectF before = m_dot;
    placeDot();
    if (composited()) {
        moveDisc(m_sprite, before, m_dot, fill());
        return;
    }
    if (before == m_dot)
        return;
    // The window moves its one visible spot; the live screen shows around it.
    setWindowShape(dotShape());
    update(dotShape().boundingRect());
}

void LaserView::updateScale(qint64 level)
{
    m_scale = level;
    placeDot();
    // A new size changes the outline too, so an opaque window needs its shape cut again, after
    // placeDot.
    if (!composited())
        setWindowShape(dotShape());
    repaintAll();
}

void LaserView::updateGray(qint64 level)
{
    m_gray = level;
    repaintAll();
}

void LaserView::updateColor(const QColor &color)
{
    m_color = color;
    repaintAll();
}

QColor LaserView::fill() const
{
    QColor fill = m_color;
    // Replaces whatever alpha the colour came with, so the dot is equally translucent for each
    // colour.
    fill.setAlphaF(float(OverlayGeometry::laserAlpha));
    return fill;
}

void LaserView::placeDot()
{
    m_dot = OverlayGeometry::laserDot(pointerInView(m_config), m_scale, height());
}

QRegion LaserView::dotShape() const
{
    // Position and size are rounded separately to whole pixels: x = 10.4 with width 20.6 becomes
    // 10 and 21.
    const QRect r(qRound(m_dot.x()), qRound(m_dot.y()), qRound(m_dot.width()), qRound(m_dot.height()));
    return r.isEmpty() ? QRegion() : QRegion(r, QRegion::Ellipse);
}

void LaserView::paint(QPainter &painter, const QRegion &dirty)
{
    if (!composited()) {
        // Nothing to blend with: the dot's own pixels in its colour, exactly
        // where the window shows.
        const QRegion shape = dotShape() & dirty;
        // rgb() drops the alpha, which makes the fill opaque.
        for (const QRect &r : shape)
            painter.fillRect(r, m_color.rgb());
        return;
    }
    // The extra pixel matches the sprite's margin: for x = 10.25 and width 20 the aligned span 10
    // to 31 grows to 9 to 32, the 23 pixels the sprite covers at ratio 1.
    m_sprite.paint(painter, dirty & m_dot.toAlignedRect().adjusted(-1, -1, 1, 1), m_dot, fill());
}

} // namespace Presenter
