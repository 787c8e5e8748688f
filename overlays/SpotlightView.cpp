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

void SpotlightView::setBackdrop(const QImage &picture)
{
    m_shaded = QImage();
    OverlayView::setBackdrop(picture);
}

const QImage &SpotlightView::shadedBackdrop()
{
    if (m_shaded.isNull() || m_shadedGray != m_gray) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(float(OverlayGeometry::darknessAlpha(m_gray)));
        m_shaded = backdrop().copy();
        QPainter(&m_shaded).fillRect(QRect(QPoint(0, 0), m_shaded.deviceIndependentSize().toSize()), shade);
        m_shadedGray = m_gray;
    }
    return m_shaded;
}

void SpotlightView::paint(QPainter &painter, const QRegion &dirty)
{
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(OverlayGeometry::darknessAlpha(m_gray)));
    if (composited() || backdrop().isNull()) {
        m_sprite.paint(painter, dirty & rect(), m_circle, shade);
        return;
    }
    // Opaque, the shade darkens the still picture as the compositor would
    // darken the screen: away from the disc the picture darkened once, around
    // it the picture under the disc's sprite.
    const QRegion area = dirty & rect();
    const QRegion around = area & m_circle.toAlignedRect().adjusted(-1, -1, 1, 1);
    paintPicture(painter, area - around, shadedBackdrop());
    paintBackdrop(painter, around);
    m_sprite.paint(painter, around, m_circle, shade);
}

} // namespace Presenter
