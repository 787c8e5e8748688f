/*
 * Fills the widget with the border colour and paints three panels over it, computing their
 * rectangles from the current width at each paint.
 */
#include "ui/settings/SupportTabBackgroundView.h"

#include "overlays/StaticMethods.h"

#include <QPainter>

namespace Presenter {

SupportTabBackgroundView::SupportTabBackgroundView(QWidget *parent)
    : QWidget(parent)
    , m_colorBorder(StaticMethods::colorWithHexString(QStringLiteral("#3A4156")).value_or(QColor()))
    , m_colorContent(StaticMethods::colorWithHexString(QStringLiteral("#464c60")).value_or(QColor()))
{ }

// For w = 400 each panel is 380 wide; they span 10 to 70, 80 to 160 and 170 to 270 downwards.
QList<QRectF> SupportTabBackgroundView::panels(qreal w)
{
    // Measured down from the top edge, 10 points in from either side.
    return {{10, 10, w - 20, 60}, {10, 80, w - 20, 80}, {10, 170, w - 20, 100}};
}

void SupportTabBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colorBorder);
    for (const QRectF &panel : panels(width()))
        painter.fillRect(panel, m_colorContent);
}

} // namespace Presenter
