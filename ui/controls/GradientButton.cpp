/*
 * Draws a push button by itself: a rounded bezel with a horizontal gradient, then the caption on
 * top. Both constructors run setup, which fills the two stop lists that paintEvent chooses between
 * by enabled state.
 */
#include "ui/controls/GradientButton.h"

#include <QPainter>
#include <QPainterPath>

namespace Presenter {

GradientButton::GradientButton(QWidget *parent)
    : QPushButton(parent)
{
    setup();
}

GradientButton::GradientButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setup();
}

void GradientButton::setup()
{
    m_gradientEnable = {{0.0, QColor(0x4E, 0xF5, 0xF3)}, {1.0, QColor(0x3A, 0x94, 0xF6)}};
    m_gradientDisable = {{0.0, QColor(0xC0, 0xC0, 0xC0)}, {1.0, QColor(0x80, 0x80, 0x80)}};
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void GradientButton::setContent(const QString &content)
{
    setText(content);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    // The base paintEvent is not called, so an icon set on the button would not appear.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF frame = rect();
    QPainterPath bezel;
    bezel.addRoundedRect(frame, cornerRadius, cornerRadius);

    QLinearGradient gradient(frame.topLeft(), frame.topRight());
    gradient.setStops(isEnabled() ? m_gradientEnable : m_gradientDisable);
    painter.fillPath(bezel, gradient);
    // 0.2 * 255 gives an alpha of 51, a thin white layer that lightens the gradient while pressed.
    if (isEnabled() && isDown())
        painter.fillPath(bezel, QColor(255, 255, 255, qRound(0.2 * 255)));

    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace Presenter
