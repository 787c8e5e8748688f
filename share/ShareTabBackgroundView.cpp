/*
 * Paints the flat background behind the share controls. The setters change a flag and request a
 * repaint; paintEvent then asks panels for the rectangles and fills them over the border colour.
 */
#include "share/ShareTabBackgroundView.h"

#include "overlays/StaticMethods.h"

#include <QPainter>

namespace Presenter {

ShareTabBackgroundView::ShareTabBackgroundView(QWidget *parent)
    : BackgroundView(parent)
    , m_colorContent(*StaticMethods::colorWithHexString(QStringLiteral("#464c60")))
    , m_colorBorder(*StaticMethods::colorWithHexString(QStringLiteral("#3A4156")))
{
    setRadius(0);
}

void ShareTabBackgroundView::setShowLocal(bool show)
{
    if (m_showLocal == show)
        return;
    m_showLocal = show;
    update();
}

void ShareTabBackgroundView::setShowOnline(bool show)
{
    if (m_showOnline == show)
        return;
    m_showOnline = show;
    update();
}

// With h = 400 the strip spans y 10 to 70. One source alone, whichever it is, spans 80 to 160;
// with both, the online panel moves down to 170 to 250.
QList<QRectF> ShareTabBackgroundView::panels(qreal w, qreal h, bool showLocal, bool showOnline)
{
    // Measured from the bottom edge (y grows upwards), turned top-down.
    const auto fromBottom = [h](qreal x, qreal y, qreal width, qreal height) {
        return QRectF(x, h - y - height, width, height);
    };
    const qreal a = showLocal ? 90 : 0;
    const qreal b = showOnline ? 90 : 0;
    QList<QRectF> result{fromBottom(10, h - 70, w - 20, 60)};
    // A hidden source's rectangle has the height -10: nothing to draw.
    if (a > 0)
        result << fromBottom(10, h - (70 + a), w - 20, a - 10);
    if (b > 0)
        result << fromBottom(10, h - (70 + a + b), w - 20, b - 10);
    return result;
}

void ShareTabBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole area is filled first, so the 10-pixel gaps between panels show the border colour.
    painter.fillRect(rect(), m_colorBorder);
    for (const QRectF &panel : panels(width(), height(), m_showLocal, m_showOnline))
        painter.fillRect(panel, m_colorContent);
}

} // namespace Presenter
