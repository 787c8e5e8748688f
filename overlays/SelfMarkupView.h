#pragma once

#include "overlays/MarkupTools.h"
#include "overlays/OverlayView.h"

#include <QList>
#include <QPolygonF>

#include <functional>
#include <memory>
#include <optional>

namespace Presenter {

class OverlaySource;

// Free-hand strokes drawn with the mouse over this display only.
class SelfMarkupView : public OverlayView
{
    Q_OBJECT
public:
    explicit SelfMarkupView(OverlaySource &source, QWidget *parent = nullptr);

    void viewDidLoad() override;
    void open(quint32 mode, quint32 lParam) override;
    void closeMarkup() override;
    void updateColor(const QColor &color) override;
    void sceneRefresh() override;
    void paint(QPainter &painter, const QRegion &dirty) override;

    static constexpr int cursorDelayMs = 50;
    static constexpr qreal lineWidth = 3;
    static constexpr qreal strokeAlpha = MarkupPen::inkAlpha;

    QColor color() const { return m_color; }
    // The finished strokes, oldest first, and their pens.
    QList<QPolygonF> pathArray() const;
    QList<MarkupPen> pathPens() const;
    const std::optional<QPolygonF> &markupPath() const { return m_markupPath; }

    // The pen of the strokes drawn from now on; a board shows at once.
    void setPen(const MarkupPen &pen);
    const MarkupPen &pen() const { return m_pen; }
    // Undo takes the newest stroke away, redo brings the last one undone
    // back; each false when there is none. The order numbers run across all
    // displays (0: none), so the newest of all can be found.
    bool undoStroke();
    bool redoStroke();
    quint64 newestStroke() const;
    quint64 newestUndone() const;
    // The wheel over the view asks for a thinner or thicker pen.
    void setToolRequest(std::function<void(MarkupTool)> request) { m_toolRequest = std::move(request); }
    QCursor cursorDefault() const { return m_cursorDefault; }
    void setCursorDefault(const QCursor &cursor) { m_cursorDefault = cursor; }
    QCursor cursorMarkup() const { return m_cursorMarkup; }
    void setCursorMarkup(const QCursor &cursor) { m_cursorMarkup = cursor; }

    void mouseDown(QPointF at);
    void mouseDragged(QPointF at);
    void mouseUp();

    // In an opaque window: the pixels of one straight piece of a stroke,
    // which the window shows and the view paints.
    static QRegion segmentShape(QPointF from, QPointF to, qreal width = lineWidth);
    // Every piece drawn since the last clear, in order.
    QList<QRegion> segmentShapes() const;
    bool catchesMouse() const { return m_catcher != nullptr; }
    void windowRaised() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Stroke
    {
        QPolygonF points;
        MarkupPen pen;
        quint64 serial = 0;
        quint64 undoneAt = 0;
    };
    // In an opaque window: one straight piece of ink.
    struct Piece
    {
        QRegion shape;
        QColor ink; // invalid: the laser colour
        quint64 stroke = 0;
    };
    QPen strokePen(const MarkupPen &pen) const;
    void clearStrokes();
    // The window shows the board, or exactly the ink left.
    void reshape();
    static quint64 nextSerial();
    // The order number of the newest stroke begun on any display: what was
    // undone before it cannot come back.
    static quint64 &lastStrokeBegun();

    OverlaySource &m_config;
    QColor m_color;
    MarkupPen m_pen;
    QList<Stroke> m_pathArray;
    QList<Stroke> m_undone; // newest undone last
    std::optional<QPolygonF> m_markupPath;
    quint64 m_markupSerial = 0;
    QCursor m_cursorMarkup;
    QCursor m_cursorDefault;
    QList<Piece> m_pieces;
    std::unique_ptr<MouseCatcher> m_catcher;
    std::function<void(MarkupTool)> m_toolRequest;
};

} // namespace Presenter
