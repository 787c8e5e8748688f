/*
 * Paints a rounded panel in two layers: a left-to-right gradient over the whole widget, then a
 * solid fill inset by 3 on each side, which leaves the gradient visible as a rim.
 */
#include "ui/settings/CustomBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

namespace Presenter {

CustomBackgroundView::CustomBackgroundView(QWidget *parent)
    : BackgroundView(parent)
{
    setup();
}

void CustomBackgroundView::setup()
{
    m_fill = QColor(0x3A, 0x41, 0x56);
    m_gradient = {{0.0, QColor(0x4E, 0xF5, 0xF3)}, {1.0, QColor(0x3A, 0x94, 0xF6)}};
    setRadius(6);
}

void CustomBackgroundView::paintEvent(QPaintEvent *)
{
    if (!m_fill.isValid() || m_gradient.isEmpty())
        setup();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(rect(), radius(), radius());
    // The gradient is drawn as a plain rectangle, so this clip is what rounds its corners.
    painter.setClipPath(outer);
    QLinearGradient rim(0, 0, width(), 0);
    rim.setStops(m_gradient);
    painter.fillRect(rect(), rim);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), radius(), radius());
    painter.fillPath(inner, m_fill);
}

} // namespace Presenter
