/*
 * Paints the clicker picture with dots and lines pointing at its keys. The three static geometry
 * functions take the page height and return top-down coordinates, so paintEvent only draws what
 * they compute, and a taller page moves the whole group down with its bottom edge.
 */
#include "ui/settings/KeyTabBackgroundView.h"

#include "ui/controls/UiImages.h"

#include <QPaintEvent>
#include <QPainter>

namespace Presenter {

static const QColor border(0x3A, 0x41, 0x56);
static const QColor calloutGray(0x80, 0x80, 0x80);

KeyTabBackgroundView::KeyTabBackgroundView(QWidget *parent)
    : BackgroundView(parent)
    , m_clicker(uiPixmap(QStringLiteral("Presenter")))
{
    setRadius(0);
}

// The callouts are laid out from the page's bottom edge, y growing upwards.
QRectF KeyTabBackgroundView::clickerRect(qreal h)
{
    // For h = 500 the top is 500 - 59 - 339.6 = 101.4, which keeps the picture 59 above the bottom
    // edge.
    return {197, h - 59 - 339.6, 77.2, 339.6};
}

QList<QRectF> KeyTabBackgroundView::calloutDots(qreal h)
{
    QList<QRectF> dots;
    // Each point is a dot's lower left corner, hence the extra 10 for its height. With h = 500 the
    // first dot spans y 138 to 148, so its centre, 143, meets the line drawn at 500 - 357. Dots
    // and lines must be moved together.
    for (const QPointF &p :
        {QPointF(27, 352), QPointF(27, 287), QPointF(27, 202), QPointF(487, 345), QPointF(487, 269)})
        dots << QRectF(p.x(), h - p.y() - 10, 10, 10);
    return dots;
}

QList<QPolygonF> KeyTabBackgroundView::calloutLines(qreal h)
{
    auto line = [h](std::initializer_list<QPointF> points) {
        QPolygonF flipped;
        for (const QPointF &p : points)
            flipped << QPointF(p.x(), h - p.y());
        return flipped;
    };
    return {line({{37, 357}, {220, 357}}), line({{37, 292}, {167, 292}, {167, 322}, {217, 322}}),
        line({{37, 207}, {177, 207}, {177, 287}, {220, 287}}), line({{277, 350}, {487, 350}}),
        line({{277, 334}, {307, 334}, {307, 274}, {487, 274}})};
}

void KeyTabBackgroundView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(event->rect(), border);
    const qreal h = height();
    painter.drawPixmap(clickerRect(h), m_clicker, m_clicker.rect());

    painter.setPen(QPen(calloutGray, 1));
    painter.setBrush(calloutGray);
    for (const QRectF &dot : calloutDots(h))
        painter.drawEllipse(dot);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF &line : calloutLines(h))
        painter.drawPolyline(line);
}

} // namespace Presenter
