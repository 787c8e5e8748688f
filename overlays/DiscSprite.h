#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>

class QPainter;

namespace Presenter {

// A disc drawn once with antialiasing and then copied wherever it goes, for
// views whose disc looks the same at every position: filling an antialiased
// ellipse costs far more than copying its pixels.
class DiscSprite
{
public:
    enum class Kind { Hole, Dot };
    explicit DiscSprite(Kind kind)
        : m_kind(kind)
    { }

    // Paints region: a Hole is colour everywhere except a clear disc, a Dot
    // the disc in colour with nothing around it.
    void paint(QPainter &painter, const QRegion &region, const QRectF &disc, const QColor &colour);
    // Forgets the picture; the next paint draws it again.
    void clear()
    {
        m_image = QImage();
        m_size = QSizeF();
    }

    // The picture of disc in colour at ratio, drawn when it changed, and
    // where it lies: the logical rectangle its pixels cover.
    const QImage &picture(const QRectF &disc, const QColor &colour, qreal ratio, QRect *place);
    // The premultiplied pixel a paint leaves around the disc: the colour
    // for a Hole, nothing for a Dot.
    QRgb surround() const { return m_surround; }

private:
    void prepare(const QRectF &disc, const QColor &colour, qreal ratio);

    Kind m_kind;
    QImage m_image;
    // What m_image shows: the disc's size, its offset within the first pixel,
    // its colour and the pixel ratio.
    QSizeF m_size;
    QPointF m_offset;
    QColor m_colour;
    qreal m_ratio = 0;
    QRgb m_surround = 0;
};

} // namespace Presenter
