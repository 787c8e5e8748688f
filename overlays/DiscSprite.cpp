/*
 * Keeps one antialiased picture of a disc, or of a coloured field with a disc cut out, and copies
 * parts of it into the regions to be painted. Both painting and handing out the picture go through
 * prepare, which redraws only when size, subpixel offset, colour or pixel ratio differ from the
 * last time. Moving the disc by whole pixels therefore reuses the picture.
 */
#include "overlays/DiscSprite.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace Presenter {

void DiscSprite::prepare(const QRectF &disc, const QColor &colour, qreal ratio)
{
    // Floor rather than truncation keeps the offset in 0 to 1 left of the origin too: x = -0.25
    // gives 0.75, counted from pixel -1.
    const QPointF offset(disc.x() - std::floor(disc.x()), disc.y() - std::floor(disc.y()));
    if (!m_image.isNull() && m_size == disc.size() && m_offset == offset && m_colour == colour
        && m_ratio == ratio)
        return;
    m_size = disc.size();
    m_offset = offset;
    m_colour = colour;
    m_ratio = ratio;
    // One pixel of room on each side for the antialiased edge.
    const QSize logical(
        int(std::ceil(offset.x() + disc.width())) + 2, int(std::ceil(offset.y() + disc.height())) + 2);
    m_image = QImage(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(m_kind == Kind::Hole ? colour : QColor(Qt::transparent));
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (m_kind == Kind::Hole) {
        // Clear erases by coverage, so the brush colour has no effect but the rim stays soft.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
    } else {
        p.setBrush(colour);
    }
    p.drawEllipse(QRectF(offset + QPointF(1, 1), disc.size()));
    p.end();
    m_surround = 0;
    if (m_kind == Kind::Hole) {
        // As paint() fills it, to the bit.
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        QPainter(&pixel).fillRect(pixel.rect(), colour);
        m_surround = reinterpret_cast<const QRgb *>(pixel.constScanLine(0))[0];
    }
}

const QImage &DiscSprite::picture(const QRectF &disc, const QColor &colour, qreal ratio, QRect *place)
{
    prepare(disc, colour, ratio);
    // Undoes the one-pixel margin: a disc at x = 10.25 is drawn at 1.25 inside the picture, which
    // is placed at 9, and 9 + 1.25 is 10.25 again.
    if (place)
        *place = QRect(QPoint(int(std::floor(disc.x())) - 1, int(std::floor(disc.y())) - 1),
            m_image.deviceIndependentSize().toSize());
    return m_image;
}

void DiscSprite::paint(QPainter &painter, const QRegion &region, const QRectF &disc, const QColor &colour)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QRect sprite;
    // An empty disc leaves the sprite rectangle empty, so a Hole fills the whole region and a Dot
    // paints nothing.
    if (!disc.isEmpty())
        picture(disc, colour, ratio, &sprite);
    for (const QRect &r : region) {
        const QRect inside = r & sprite;
        if (!inside.isEmpty()) {
            // The source rectangle is in image pixels: at ratio 2, a part starting 5 units into
            // the sprite is read from pixel 10.
            const QRectF source(
                QPointF(inside.topLeft() - sprite.topLeft()) * ratio, QSizeF(inside.size()) * ratio);
            painter.drawImage(QRectF(inside), m_image, source);
        }
        if (m_kind == Kind::Hole && inside != r) {
            // The sprite's own area is excluded because it already holds the colour; a translucent
            // one would be blended twice there.
            for (const QRect &outside : QRegion(r) - QRegion(sprite))
                painter.fillRect(outside, colour);
        }
    }
}

} // namespace Presenter
