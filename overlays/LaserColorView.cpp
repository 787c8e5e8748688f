/*
 * Fills the whole widget with one rounded shape in the current colour, which is set either
 * directly or from a settings index, and repaints on each change.
 */
#include "overlays/LaserColorView.h"

#include "overlays/StaticMethods.h"

#include <QPainter>

namespace Presenter {

LaserColorView::LaserColorView(QWidget *parent)
    : QWidget(parent)
{ }

void LaserColorView::viewDidLoad(qint64 laserColor)
{
    updateColor(StaticMethods::laserNSColor(laserColor));
}

void LaserColorView::updateColor(const QColor &color)
{
    m_color = color;
    update();
}

void LaserColorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Half the height makes the ends full semicircles: 20 for a height of 40.
    const qreal radius = float(height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace Presenter
