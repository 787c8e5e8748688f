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
    m_cursorDefault = cursor();
    m_cursorMarkup = QCursor(QPixmap(QStringLiteral(":/overlays/images/SelfMarkupCursor.png")), 0, 0);
    setFocusPolicy(Qt::NoFocus);
}

void SelfMarkupView::open(quint32 mode, quint32)
{
    switch (mode) {
    case 1:
        updateColor(StaticMethods::laserNSColor(m_config.laserColor()));
        update();
        QTimer::singleShot(cursorDelayMs, this, [this] { setCursor(m_cursorMarkup); });
        break;
    case 2:
        m_pathArray.clear();
        m_markupPath.reset();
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
    setCursor(m_cursorDefault);
}

void SelfMarkupView::updateColor(const QColor &color)
{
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
        const QPointF from = m_markupPath->last();
        m_markupPath->append(at);
        // Only the new segment changes, with room for the line's width and miter.
        const qreal pad = lineWidth * 4;
        update(QRectF(from, at).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
    }
    setCursor(m_cursorMarkup);
}

void SelfMarkupView::mouseUp()
{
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

void SelfMarkupView::paint(QPainter &painter, const QRegion &)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen());
    for (const QPolygonF &stroke : m_pathArray)
        painter.drawPolyline(stroke);
    if (m_markupPath)
        painter.drawPolyline(*m_markupPath);
}

} // namespace Presenter
