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
    // The buffer serves the next picture of the same size: a fresh one would
    // cost a page fault every few thousand pixels of the first paint.
    if (picture.isNull())
        m_shaded = QImage();
    m_shadedGray = -1;
    OverlayView::setBackdrop(picture);
}

const QImage &SpotlightView::shadedBackdrop()
{
    if (m_shaded.isNull() || m_shadedGray != m_gray) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(float(OverlayGeometry::darknessAlpha(m_gray)));
        // Black of alpha a drawn over each pixel, in one pass and rounded as
        // the painter rounds, so that it matches the sprite's edge. Byte by
        // byte, so that the compiler does many at once; the alpha byte keeps
        // 255.
        const quint16 keep = quint16(255 - shade.alpha());
        constexpr int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
        quint16 factor[4] = {keep, keep, keep, keep};
        factor[alphaByte] = 255;
        const QImage &picture = backdrop();
        const QImage source = picture.format() == QImage::Format_RGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
        if (m_shaded.size() != source.size())
            m_shaded = QImage(source.size(), QImage::Format_RGB32);
        m_shaded.setDevicePixelRatio(source.devicePixelRatio());
        const int bytes = source.width() * 4;
        for (int y = 0; y < source.height(); ++y) {
            const uchar *from = source.constScanLine(y);
            uchar *to = m_shaded.scanLine(y);
            for (int i = 0; i < bytes; i += 4) {
                for (int k = 0; k < 4; ++k) {
                    // At most 255 * 255 + 254 + 128: sixteen bits hold it.
                    const quint16 t = quint16(from[i + k] * factor[k]);
                    to[i + k] = uchar(quint16(t + (t >> 8) + 0x80) >> 8);
                }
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
