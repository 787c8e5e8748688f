#include "overlays/MagnifierLens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Presenter {

void MagnifierLens::clear()
{
    m_image = QImage();
    m_ring = QImage();
    m_rows.clear();
    m_diameter = -1;
}

void MagnifierLens::layOut(int diameter, qreal ringWidth)
{
    m_diameter = diameter;
    m_ringWidth = ringWidth;
    // Only the ring's inner half shows: it is cut at the circle.
    m_margin = 1;
    const int side = diameter + 2 * m_margin;
    m_ring = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_ring.fill(Qt::transparent);
    {
        QPainter painter(&m_ring);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(m_margin, m_margin, diameter, diameter);
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        painter.setPen(QPen(Qt::black, ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    m_image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);

    // The content is cut hard halfway under the ring, where the ring is
    // opaque, so the ring's own edges give the only soft pixels.
    const qreal r = diameter / 2.0;
    const qreal cut = std::max<qreal>(0, r - ringWidth / 4);
    const qreal c = m_margin + r;
    m_rows.assign(size_t(side), Row{});
    for (int y = 0; y < side; ++y) {
        Row &row = m_rows[size_t(y)];
        const qreal dy = y + 0.5 - c;
        if (std::abs(dy) < cut) {
            const qreal half = std::sqrt(cut * cut - dy * dy);
            row.contentBegin = std::clamp(int(std::ceil(c - half - 0.5)), 0, side);
            row.contentEnd = std::clamp(int(std::floor(c + half - 0.5)) + 1, row.contentBegin, side);
        }
        const auto *line = reinterpret_cast<const QRgb *>(m_ring.constScanLine(y));
        for (int x = 0; x < side;) {
            if (!line[x]) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < side && line[x])
                ++x;
            row.ring.push_back({begin, x});
        }
    }
}

// Device pixel x shows picture pixel floor(c + (x + 0.5 - c) / k): the
// enlargement about the centre c, sampled at pixel centres. For a whole k
// that is blocks of exactly k pixels.
int MagnifierLens::sourceOf(int x, qreal c, int k)
{
    return int(std::floor(c + (x + 0.5 - c) / k));
}

void MagnifierLens::expandRow(const QRgb *in, int width, int boxLeft, qreal c, int k, int from, int to)
{
    QRgb *out = m_expanded.data();
    int sx = sourceOf(boxLeft + from, c, k);
    // The first column that shows the next picture pixel.
    int blockEnd = int(std::ceil((sx + 1 - c) * k + c - 0.5)) - boxLeft;
    while (blockEnd > from && sourceOf(boxLeft + blockEnd - 1, c, k) > sx)
        --blockEnd;
    while (sourceOf(boxLeft + blockEnd, c, k) == sx)
        ++blockEnd;
    int x = from;
    while (x < to) {
        const int stop = std::min(to, blockEnd);
        const QRgb value = sx >= 0 && sx < width ? (in[sx] | 0xff000000u) : 0u;
        for (; x < stop; ++x)
            out[x] = value;
        ++sx;
        blockEnd += k;
    }
}

void MagnifierLens::render(const QImage &picture, QPointF centre, qreal diameter, int factor, qreal ringWidth)
{
    place(centre, diameter, ringWidth);
    draw(picture, factor, m_image, m_topLeft, m_image.rect());
}

void MagnifierLens::renderInto(QImage &target, QPoint viewOffset, const QRect &clip, const QImage &picture,
    QPointF centre, qreal diameter, int factor, qreal ringWidth)
{
    place(centre, diameter, ringWidth);
    draw(picture, factor, target, -viewOffset, clip & target.rect());
}

void MagnifierLens::place(QPointF centre, qreal diameter, qreal ringWidth)
{
    const int d = std::max(1, int(std::lround(diameter)));
    if (d != m_diameter || ringWidth != m_ringWidth)
        layOut(d, ringWidth);
    m_centre = centre;
    // The circle's box, whole pixels, centred on the pointer.
    const int circleLeft = int(std::lround(centre.x() - d / 2.0));
    const int circleTop = int(std::lround(centre.y() - d / 2.0));
    m_topLeft = QPoint(circleLeft - m_margin, circleTop - m_margin);
}

void MagnifierLens::draw(const QImage &picture, int factor, QImage &target, QPoint origin, const QRect &clip)
{
    const QPointF centre = m_centre;
    const int k = std::max(1, factor);
    const int side = m_image.width();
    // The box's rows and columns that land inside the clip, in box terms.
    const QPoint at = m_topLeft - origin;
    const QRect visible = QRect(at, QSize(side, side)) & clip;
    if (visible.isEmpty())
        return;
    const int firstRow = visible.top() - at.y();
    const int lastRow = visible.bottom() - at.y() + 1;
    const int firstColumn = visible.left() - at.x();
    const int lastColumn = visible.right() - at.x() + 1;

    // Captures are opaque; any other format costs a conversion per step.
    const QImage::Format format = picture.format();
    const QImage source = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    const int pw = source.width();
    const int ph = source.height();
    const auto *ringBits = reinterpret_cast<const QRgb *>(m_ring.constBits());
    const qsizetype ringStride = m_ring.bytesPerLine() / 4;

    // One enlarged picture row serves the factor's k output rows.
    m_expanded.resize(size_t(side));
    int expandedRow = std::numeric_limits<int>::min();
    int expandedFrom = 0, expandedTo = 0;
    for (int y = firstRow; y < lastRow; ++y) {
        // Indexed by box column, though only [firstColumn, lastColumn) is
        // the target's.
        QRgb *line = reinterpret_cast<QRgb *>(target.scanLine(at.y() + y));
        const auto out = [line, shift = at.x()](int x) { return line + (shift + x); };
        const Row &row = m_rows[size_t(y)];
        const int sy = sourceOf(m_topLeft.y() + y, centre.y(), k);
        int begin = std::max(row.contentBegin, firstColumn);
        int end = std::min(row.contentEnd, lastColumn);
        if (sy < 0 || sy >= ph || begin >= end)
            begin = end = firstColumn;
        if (begin < end && (sy != expandedRow || begin < expandedFrom || end > expandedTo)) {
            // Only the columns the rows of this picture row show, all of
            // them at once: the circle widens or narrows from row to row.
            expandedFrom = begin;
            expandedTo = end;
            for (int next = y + 1; next < lastRow && sourceOf(m_topLeft.y() + next, centre.y(), k) == sy;
                 ++next) {
                const Row &more = m_rows[size_t(next)];
                if (more.contentBegin < more.contentEnd) {
                    expandedFrom = std::min(expandedFrom, std::max(more.contentBegin, firstColumn));
                    expandedTo = std::max(expandedTo, std::min(more.contentEnd, lastColumn));
                }
            }
            expandRow(reinterpret_cast<const QRgb *>(source.constScanLine(sy)), pw, m_topLeft.x(), centre.x(),
                k, expandedFrom, expandedTo);
            expandedRow = sy;
        }
        std::fill(out(firstColumn), out(begin), 0u);
        std::copy(m_expanded.data() + begin, m_expanded.data() + end, out(begin));
        std::fill(out(end), out(lastColumn), 0u);
        const QRgb *ring = ringBits + y * ringStride;
        for (const Run &run : row.ring) {
            for (int x = std::max(run.begin, firstColumn); x < std::min(run.end, lastColumn); ++x) {
                const QRgb top = ring[x];
                const uint alpha = qAlpha(top);
                if (alpha == 255) {
                    *out(x) = top;
                    continue;
                }
                // Premultiplied source over: the ring's soft edge over content.
                const QRgb under = *out(x);
                const uint keep = 255 - alpha;
                auto mix = [&](int shift) {
                    return ((((under >> shift) & 0xff) * keep + 127) / 255 + ((top >> shift) & 0xff))
                        << shift;
                };
                *out(x) = mix(24) | mix(16) | mix(8) | mix(0);
            }
        }
    }
}

} // namespace Presenter
