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
        // Black of alpha a drawn over each pixel, in one pass and rounded as
        // the painter rounds, so that it matches the sprite's edge.
        const uint keep = 255 - uint(shade.alpha());
        const QImage &picture = backdrop();
        const QImage source = picture.format() == QImage::Format_RGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
        m_shaded = QImage(source.size(), QImage::Format_RGB32);
        m_shaded.setDevicePixelRatio(source.devicePixelRatio());
        for (int y = 0; y < source.height(); ++y) {
            const auto *from = reinterpret_cast<const quint32 *>(source.constScanLine(y));
            auto *to = reinterpret_cast<quint32 *>(m_shaded.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                const quint32 c = from[x];
                quint32 rb = (c & 0xff00ff) * keep;
                rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
                quint32 g = (c & 0xff00) * keep;
                g = ((g + ((g >> 8) & 0xff00) + 0x8000) >> 8) & 0xff00;
                to[x] = 0xff000000u | rb | g;
            }
        }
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
