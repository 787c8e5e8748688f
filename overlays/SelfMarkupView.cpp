/*
 * Collects free-hand strokes from the mouse and paints them in one of two ways. Composited, each
 * stroke is a polyline drawn with a slightly transparent pen, and the view's own mouse events feed
 * it. Otherwise the window is cut to the shape of the ink, so a separate catcher supplies the
 * mouse, and each drag step adds a region of pixels that is both shown and painted. Both inputs
 * end in mouseDown(), mouseDragged() and mouseUp(), and both ways share the point lists. Strokes
 * last until open() is called with mode 2 or closeMarkup() runs.
 */
#include "overlays/SelfMarkupView.h"

#include "overlays/OverlaySource.h"
#include "overlays/StaticMethods.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace Presenter {

SelfMarkupView::SelfMarkupView(OverlaySource &source, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
{ }

void SelfMarkupView::viewDidLoad()
{
    m_color = StaticMethods::laserNSColor(m_config.laserColor());
    m_pathArray.clear();
    fillPrimaryDisplay();
    // Read before the markup cursor is ever set, so that closeMarkup() has the original to put
    // back.
    m_cursorDefault = cursor();
    m_cursorMarkup = QCursor(QPixmap(QStringLiteral(":/overlays/images/SelfMarkupCursor.png")), 0, 0);
    setFocusPolicy(Qt::NoFocus);
}

void SelfMarkupView::open(quint32 mode, quint32)
{
    switch (mode) {
    case 1:
        updateColor(StaticMethods::laserNSColor(m_config.laserColor()));
        if (!composited()) {
            // Only the strokes show; the whole display still takes the mouse.
            setWindowShape(QRegion());
            // The handler may hold this because the view owns the catcher.
            m_catcher = catchMouse(m_cursorMarkup, [this](const CaughtMouse &event) {
                switch (event.kind) {
                case CaughtMouse::Kind::Press:
                    mouseDown(event.position);
                    break;
                case CaughtMouse::Kind::Drag:
                    mouseDragged(event.position);
                    break;
                case CaughtMouse::Kind::Release:
                    mouseUp();
                    break;
                }
            });
        } else {
            m_catcher.reset();
        }
        update();
        // With the view as context, the delayed call is dropped if the view is destroyed first.
        QTimer::singleShot(cursorDelayMs, this, [this] { setCursor(m_cursorMarkup); });
        break;
    case 2:
        // The stroke in progress goes too. If the button is still held, further drags add nothing
        // until the next press, because mouseDragged() needs a path to extend.
        m_pathArray.clear();
        m_markupPath.reset();
        if (!m_segmentShapes.isEmpty()) {
            m_segmentShapes.clear();
            if (!composited())
                setWindowShape(QRegion());
        }
        update();
        break;
    default:
        break;
    }
}

void SelfMarkupView::closeMarkup()
{
    m_pathArray.clear();
    m_markupPath.reset();
    m_segmentShapes.clear();
    m_catcher.reset();
    setCursor(m_cursorDefault);
}

void SelfMarkupView::windowRaised()
{
    // The catcher has to be above the raised window again to go on receiving the mouse.
    if (m_catcher)
        m_catcher->raise();
}

void SelfMarkupView::updateColor(const QColor &color)
{
    // Strokes store points or pixels but no colour, so those already drawn change colour as well.
    m_color = color;
    update();
}

void SelfMarkupView::sceneRefresh()
{
    setCursor(m_cursorMarkup);
    update();
}

void SelfMarkupView::mouseDown(QPointF at)
{
    m_markupPath = QPolygonF{at};
}

void SelfMarkupView::mouseDragged(QPointF at)
{
    if (m_markupPath) {
        // The previous end must be read before the new point is appended, or the segment would run
        // from the new point to itself.
        const QPointF from = m_markupPath->last();
        m_markupPath->append(at);
        if (!composited()) {
            // The window grows by the new piece alone.
            const QRegion piece = segmentShape(from, at);
            m_segmentShapes.append(piece);
            addWindowShape(piece);
            update(piece.boundingRect());
            setCursor(m_cursorMarkup);
            return;
        }
        // Only the new segment changes, with room for the line's width and miter.
        const qreal pad = lineWidth * 4;
        // The pad is 3 * 4 = 12, so a segment from (10, 10) to (20, 10) repaints x from -2 to 32
        // and y from -2 to 22. Normalizing keeps the rectangle valid for drags to the left or
        // upwards.
        update(QRectF(from, at).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
    }
    setCursor(m_cursorMarkup);
}

void SelfMarkupView::mouseUp()
{
    // A release without a press, or after a clear, has no path to store.
    if (m_markupPath) {
        m_pathArray.append(*m_markupPath);
        m_markupPath.reset();
    }
    update();
}

void SelfMarkupView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(event->position());
}

void SelfMarkupView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no button of its own, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(event->position());
}

void SelfMarkupView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp();
}

QPen SelfMarkupView::strokePen() const
{
    QColor stroke = m_color;
    stroke.setAlphaF(float(strokeAlpha));
    return QPen(stroke, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

QRegion SelfMarkupView::segmentShape(QPointF from, QPointF to)
{
    // Drawn without antialiasing, so that every pixel is either ink or
    // screen; round caps close the joints between pieces.
    const int pad = int(lineWidth) + 2;
    // The pad is 3 + 2 = 5, so a line from (10, 10) to (20, 10) gets a 20 by 10 image with its
    // corner at (5, 5). The pad also keeps the image from being empty when both ends are equal.
    const QRect box = QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&mask);
        p.translate(-box.topLeft());
        p.setPen(QPen(Qt::black, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, to);
    }
    // One rectangle per run of ink on each row, rows top to bottom: already
    // the banded order a region keeps.
    QList<QRect> runs;
    for (int y = 0; y < mask.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width()) {
            // Skip blank pixels, then measure the ink. With the box at (5, 5), ink in columns 3 to
            // 6 of row 2 becomes a rectangle at (8, 7), 4 wide. A row that ends blank leaves x
            // equal to start and adds nothing.
            while (x < mask.width() && qAlpha(row[x]) == 0)
                ++x;
            const int start = x;
            while (x < mask.width() && qAlpha(row[x]) != 0)
                ++x;
            if (x > start)
                runs.append(QRect(box.x() + start, box.y() + y, x - start, 1));
        }
    }
    QRegion shape;
    shape.setRects(runs.constData(), int(runs.size()));
    return shape;
}

void SelfMarkupView::paint(QPainter &painter, const QRegion &dirty)
{
    if (!composited()) {
        // Ink exactly where the window shows, in the opaque colour.
        const QRect bounds = dirty.boundingRect();
        const QColor ink = m_color.rgb();
        for (const QRegion &piece : m_segmentShapes) {
            if (!piece.boundingRect().intersects(bounds))
                continue;
            // Neighbouring pieces overlap at their joints; painting those pixels twice does not
            // show because the colour is opaque.
            for (const QRect &r : piece &dirty)
                painter.fillRect(r, ink);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen());
    for (const QPolygonF &stroke : m_pathArray)
        painter.drawPolyline(stroke);
    if (m_markupPath)
        painter.drawPolyline(*m_markupPath);
}

} // namespace Presenter
