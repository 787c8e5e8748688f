#pragma once

#include "overlays/OverlayView.h"

#include <QList>
#include <QPolygonF>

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
    static constexpr qreal strokeAlpha = 0.9;

    QColor color() const { return m_color; }
    const QList<QPolygonF> &pathArray() const { return m_pathArray; }
    const std::optional<QPolygonF> &markupPath() const { return m_markupPath; }
    QCursor cursorDefault() const { return m_cursorDefault; }
    void setCursorDefault(const QCursor &cursor) { m_cursorDefault = cursor; }
    QCursor cursorMarkup() const { return m_cursorMarkup; }
    void setCursorMarkup(const QCursor &cursor) { m_cursorMarkup = cursor; }

    void mouseDown(QPointF at);
    void mouseDragged(QPointF at);
    void mouseUp();

    // In an opaque window: the pixels of one straight piece of a stroke,
    // which the window shows and the view paints.
    static QRegion segmentShape(QPointF from, QPointF to);
    // Every piece drawn since the last clear, in order.
    const QList<QRegion> &segmentShapes() const { return m_segmentShapes; }
    bool catchesMouse() const { return m_catcher != nullptr; }
    void windowRaised() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPen strokePen() const;

    OverlaySource &m_config;
    QColor m_color;
    QList<QPolygonF> m_pathArray;
    std::optional<QPolygonF> m_markupPath;
    QCursor m_cursorMarkup;
    QCursor m_cursorDefault;
    QList<QRegion> m_segmentShapes;
    std::unique_ptr<MouseCatcher> m_catcher;
};

} // namespace Presenter
