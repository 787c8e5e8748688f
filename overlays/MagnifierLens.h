#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

namespace Presenter {

// The magnifier's circle for a whole-number factor, in device pixels: every
// picture pixel becomes a factor × factor block, the content cut at the
// circle, the black ring drawn over its edge. Built row by row into one
// image, so a motion step costs one pass over the circle's box.
class MagnifierLens
{
public:
    // centre and diameter in device pixels; factor at least 1. Picture
    // pixels beyond the picture's edge stay clear.
    void render(const QImage &picture, QPointF centre, qreal diameter, int factor, qreal ringWidth);
    // The same straight into an ARGB32 premultiplied target, where the view's
    // pixel (0, 0) is at viewOffset, replacing what is there inside clip (in
    // target pixels); saves a copy of the box.
    void renderInto(QImage &target, QPoint viewOffset, const QRect &clip, const QImage &picture,
        QPointF centre, qreal diameter, int factor, qreal ringWidth);

    const QImage &image() const { return m_image; }
    // Where image() goes, in device pixels.
    QPoint topLeft() const { return m_topLeft; }

    void clear();

private:
    struct Run
    {
        int begin, end; // columns of the ring's box
    };
    struct Row
    {
        int contentBegin = 0, contentEnd = 0; // columns where the picture shows
        std::vector<Run> ring; // columns the ring touches
    };
    void layOut(int diameter, qreal ringWidth);
    void place(QPointF centre, qreal diameter, qreal ringWidth);
    void draw(const QImage &picture, int factor, QImage &target, QPoint origin, const QRect &clip);
    static int sourceOf(int x, qreal c, int k);
    // Enlarges one picture row into box columns [from, to) of m_expanded.
    void expandRow(const QRgb *in, int width, int boxLeft, qreal c, int k, int from, int to);

    int m_diameter = -1;
    qreal m_ringWidth = -1;
    int m_margin = 0; // between the box's edge and the circle's
    QImage m_ring; // premultiplied, the box's size
    std::vector<Row> m_rows;
    QImage m_image;
    QPoint m_topLeft;
    QPointF m_centre;
    std::vector<QRgb> m_expanded; // one enlarged picture row
};

} // namespace Presenter
