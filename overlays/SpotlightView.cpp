#include "overlays/SpotlightView.h"

#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"

#include <QPainter>

namespace Presenter {

SpotlightView::SpotlightView(OverlaySource &source, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
{ }

void SpotlightView::viewDidLoad()
{
    m_scale = m_config.scaleLevelSpotlight();
    m_gray = m_config.grayLevelSpotlight();
    m_cursorShow = false;
    fillPrimaryDisplay();
    m_cursorBank = blankCursor();
}

void SpotlightView::updateScreen(const SceneDisplay &display)
{
    OverlayView::updateScreen(display);
    placeCircle();
}

void SpotlightView::sceneOpen(qint64)
{
    m_scale = m_config.scaleLevelSpotlight();
    m_gray = m_config.grayLevelSpotlight();
    m_cursorShow = m_config.cursorShow();
    updateCursor(m_cursorShow);
    placeCircle();
    if (m_cursorShow)
        unsetCursor();
    else
        setCursor(m_cursorBank);
    update();
}

void SpotlightView::sceneRefresh()
{
    const QRectF before = m_circle;
    placeCircle();
    repaintDiscMoved(before, m_circle);
}

void SpotlightView::updateScale(qint64 level)
{
    m_scale = level;
    placeCircle();
    update();
}

void SpotlightView::updateGray(qint64 level)
{
    m_gray = level;
    update();
}

void SpotlightView::placeCircle()
{
    m_circle = OverlayGeometry::spotlightCircle(pointerInView(m_config), m_scale, height());
}

void SpotlightView::paint(QPainter &painter, const QRegion &dirty)
{
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(OverlayGeometry::darknessAlpha(m_gray)));
    // Opaque, the shade darkens the still picture as the compositor would
    // darken the screen.
    if (!composited())
        paintBackdrop(painter, dirty & rect());
    m_sprite.paint(painter, dirty & rect(), m_circle, shade);
}

} // namespace Presenter
