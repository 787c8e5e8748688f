/*
 * Lets the user draw freehand strokes over a display and take them back or restore them. A press
 * starts m_markupPath, drags extend it and the release moves it with its pen to m_pathArray; the
 * input comes from Qt's mouse events or from the catcher that open() sets up when not composited.
 * Composited, paint() draws whole polylines. Otherwise each segment is also kept as a region in
 * m_pieces, which both shapes the window and tells where to fill ink. Serials from one counter
 * shared by all views put strokes and undos in order across displays.
 */
#include "overlays/SelfMarkupView.h"

#include "overlays/OverlaySource.h"
#include "overlays/StaticMethods.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

namespace Presenter {

SelfMarkupView::SelfMarkupView(OverlaySource &source, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
{ }

quint64 SelfMarkupView::nextSerial()
{
    // One count for every display's view, all on the main thread.
    static quint64 last = 0;
    // The first serial is 1, which leaves 0 free to mean "none" in newestStroke() and
    // newestUndone().
    return ++last;
}

quint64 &SelfMarkupView::lastStrokeBegun()
{
    static quint64 begun = 0;
    // Answered by reference, so that mouseDown() of one view can set what newestUndone() of every
    // view compares with.
    return begun;
}

void SelfMarkupView::viewDidLoad()
{
    m_color = StaticMethods::laserNSColor(m_config.laserColor());
    m_pathArray.clear();
    m_undone.clear();
    fillPrimaryDisplay();
    // Remembered so that closeMarkup() can put it back.
    m_cursorDefault = cursor();
    m_cursorMarkup = QCursor(QPixmap(QStringLiteral(":/overlays/images/SelfMarkupCursor.png")), 0, 0);
    setFocusPolicy(Qt::NoFocus);
}

void SelfMarkupView::open(quint32 mode, quint32)
{
    // Mode 1 starts drawing and mode 2 wipes the strokes while drawing goes on; other modes do
    // nothing.
    switch (mode) {
    case 1:
        updateColor(StaticMethods::laserNSColor(m_config.laserColor()));
        if (!composited()) {
            // Only the strokes show; the whole display still takes the mouse.
            setWindowShape(QRegion());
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
            // A catcher left from an opaque opening would still take the mouse.
            m_catcher.reset();
        }
        update();
        QTimer::singleShot(cursorDelayMs, this, [this] { setCursor(m_cursorMarkup); });
        break;
    case 2:
        clearStrokes();
        if (!composited())
            reshape();
        update();
        break;
    default:
        break;
    }
}

void SelfMarkupView::closeMarkup()
{
    clearStrokes();
    m_pen.board = MarkupPen::Board::None;
    m_catcher.reset();
    setCursor(m_cursorDefault);
}

void SelfMarkupView::clearStrokes()
{
    // Callers must reshape an opaque window themselves. A stroke in progress is dropped as well,
    // and its further drags do nothing until the next press.
    m_pathArray.clear();
    m_undone.clear();
    m_markupPath.reset();
    m_pieces.clear();
}

QList<QPolygonF> SelfMarkupView::pathArray() const
{
    // Finished strokes only; the one being drawn is still in m_markupPath.
    QList<QPolygonF> paths;
    for (const Stroke &stroke : m_pathArray)
        paths << stroke.points;
    return paths;
}

QList<MarkupPen> SelfMarkupView::pathPens() const
{
    QList<MarkupPen> pens;
    for (const Stroke &stroke : m_pathArray)
        pens << stroke.pen;
    return pens;
}

QList<QRegion> SelfMarkupView::segmentShapes() const
{
    QList<QRegion> shapes;
    for (const Piece &piece : m_pieces)
        shapes << piece.shape;
    return shapes;
}

void SelfMarkupView::setPen(const MarkupPen &pen)
{
    // Compared before m_pen is overwritten. Finished strokes keep their own pens, so only a change
    // of board needs a repaint.
    const bool boardChanged = pen.board != m_pen.board;
    m_pen = pen;
    if (boardChanged) {
        // Without a catcher the shape is left alone, so a pen chosen while markup is closed does
        // not alter the window.
        if (!composited() && m_catcher)
            reshape();
        update();
    }
}

bool SelfMarkupView::undoStroke()
{
    if (m_pathArray.isEmpty())
        return false;
    Stroke stroke = m_pathArray.takeLast();
    stroke.undoneAt = nextSerial();
    const quint64 serial = stroke.serial;
    m_undone.append(stroke);
    if (!composited()) {
        // The pieces carry the serial of their stroke, which finds them without comparing shapes.
        m_pieces.removeIf([serial](const Piece &piece) { return piece.stroke == serial; });
        reshape();
    }
    update();
    return true;
}

bool SelfMarkupView::redoStroke()
{
    // A nonzero answer also means that m_undone is not empty, as takeLast() requires.
    if (newestUndone() == 0)
        return false;
    const Stroke stroke = m_undone.takeLast();
    m_pathArray.append(stroke);
    if (!composited()) {
        const QColor ink = stroke.pen.color;
        // Pieces are not kept for undone strokes, so they are made again from the points: four
        // points give three pieces, a single point none.
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            m_pieces.append(
                Piece{segmentShape(stroke.points[i - 1], stroke.points[i], stroke.pen.strokeWidth()), ink,
                    stroke.serial});
        reshape();
    }
    update();
    return true;
}

quint64 SelfMarkupView::newestStroke() const
{
    return m_pathArray.isEmpty() ? 0 : m_pathArray.last().serial;
}

quint64 SelfMarkupView::newestUndone() const
{
    // With strokes 1 and 2, an undo gets serial 3, which is above 2 and can be redone. A press on
    // another display then takes 4, and 3 < 4 ends the redo here although m_undone still holds the
    // stroke.
    if (m_undone.isEmpty() || m_undone.last().undoneAt < lastStrokeBegun())
        return 0;
    return m_undone.last().undoneAt;
}

void SelfMarkupView::reshape()
{
    // A board fills the view, so the window must be whole. Otherwise the shape is built anew from
    // all pieces, which is how ink that was taken away leaves it; addWindowShape() can only add.
    if (m_pen.board != MarkupPen::Board::None) {
        setWindowShape(std::nullopt);
        return;
    }
    QRegion ink;
    for (const Piece &piece : m_pieces)
        ink += piece.shape;
    setWindowShape(ink);
}

void SelfMarkupView::windowRaised()
{
    if (m_catcher)
        m_catcher->raise();
}

void SelfMarkupView::updateColor(const QColor &color)
{
    // Pieces without a valid ink look this up when painted, so strokes already drawn change with
    // it.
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
    // Taken at the press because the pieces need it during the drag, before there is a Stroke.
    m_markupSerial = nextSerial();
    // A new stroke, here or on another display, ends what could be brought back.
    lastStrokeBegun() = m_markupSerial;
    m_undone.clear();
}

void SelfMarkupView::mouseDragged(QPointF at)
{
    if (m_markupPath) {
        const QPointF from = m_markupPath->last();
        m_markupPath->append(at);
        if (!composited()) {
            // The window grows by the new piece alone.
            const QRegion piece = segmentShape(from, at, m_pen.strokeWidth());
            // Recorded on a board too: paint() needs it there, and reshape() does once the board
            // is gone.
            m_pieces.append(Piece{piece, m_pen.color, m_markupSerial});
            if (m_pen.board == MarkupPen::Board::None)
                addWindowShape(piece);
            update(piece.boundingRect());
            setCursor(m_cursorMarkup);
            return;
        }
        // Only the new segment changes, with room for the line's width and miter.
        const qreal pad = m_pen.strokeWidth() * 4;
        // Normalized first, since a drag to the left or up gives a negative size that the padding
        // would not widen correctly. With a width of 5 the pad is 20 on each side.
        update(QRectF(from, at).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
    }
    setCursor(m_cursorMarkup);
}

void SelfMarkupView::mouseUp()
{
    // A release without a press adds nothing. The stroke gets the pen as it is now, not as it was
    // at the press.
    if (m_markupPath) {
        m_pathArray.append(Stroke{*m_markupPath, m_pen, m_markupSerial});
        m_markupPath.reset();
    }
    update();
}

void SelfMarkupView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    // One step per event, however large the delta: 120 and 240 both ask once. A purely horizontal
    // turn has y = 0 and asks nothing.
    if (steps != 0 && m_toolRequest)
        m_toolRequest(steps > 0 ? MarkupTool::Thicker : MarkupTool::Thinner);
    event->accept();
}

void SelfMarkupView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(event->position());
}

void SelfMarkupView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(event->position());
}

void SelfMarkupView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp();
}

QPen SelfMarkupView::strokePen(const MarkupPen &pen) const
{
    // The laser colour's pen at the default width draws as it always has.
    const bool wide = pen.strokeWidth() > lineWidth;
    return QPen(pen.strokeColor(m_color), pen.strokeWidth(), Qt::SolidLine, wide ? Qt::RoundCap : Qt::FlatCap,
        wide ? Qt::RoundJoin : Qt::MiterJoin);
}

QRegion SelfMarkupView::segmentShape(QPointF from, QPointF to, qreal width)
{
    // Drawn without antialiasing, so that every pixel is either ink or
    // screen; round caps close the joints between pieces.
    const int pad = int(width) + 2;
    // For (10, 10) to (20, 10) at width 5 the pad is 7 and the box 24 by 14 from (3, 3). The pad
    // also keeps the mask from being empty when a line has no height.
    const QRect box = QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&mask);
        p.translate(-box.topLeft());
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, to);
    }
    // One rectangle per run of ink on each row, rows top to bottom: already
    // the banded order a region keeps.
    QList<QRect> runs;
    for (int y = 0; y < mask.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && qAlpha(row[x]) == 0)
                ++x;
            const int start = x;
            while (x < mask.width() && qAlpha(row[x]) != 0)
                ++x;
            // Alphas 0, 255, 255, 0 in a box at x = 3 give a run at x = 4, two wide. Blank pixels
            // at the end of a row leave x equal to start and add nothing.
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
    if (m_pen.board != MarkupPen::Board::None)
        painter.fillRect(rect(), m_pen.board == MarkupPen::Board::White ? Qt::white : Qt::black);
    if (!composited()) {
        // Ink exactly where the window shows, in the opaque colour: no
        // highlighter can let the screen through here.
        const QRect bounds = dirty.boundingRect();
        for (const Piece &piece : m_pieces) {
            // A cheap test on the bounds spares the region intersection for pieces far from the
            // dirty part.
            if (!piece.shape.boundingRect().intersects(bounds))
                continue;
            const QColor ink = piece.ink.isValid() ? piece.ink.rgb() : m_color.rgb();
            for (const QRect &r : piece.shape &dirty)
                painter.fillRect(r, ink);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Oldest first, so that newer strokes lie on top; the unfinished one comes last, with the
    // current pen.
    for (const Stroke &stroke : m_pathArray) {
        painter.setPen(strokePen(stroke.pen));
        painter.drawPolyline(stroke.points);
    }
    if (m_markupPath) {
        painter.setPen(strokePen(m_pen));
        painter.drawPolyline(*m_markupPath);
    }
}

} // namespace Presenter
