/*
 * Paints the settings window's backdrop: a gradient title strip across the top, a navigation
 * column below it on the left and the work area filling the rest, all clipped to one rounded
 * outline.
 */
#include "ui/settings/SettingBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

namespace Presenter {

SettingBackgroundView::SettingBackgroundView(QWidget *parent)
    : BackgroundView(parent)
{
    setup();
}

void SettingBackgroundView::setup()
{
    m_titleGradient0 = QColor(0x47, 0x4E, 0x65);
    m_titleGradient1 = QColor(0x60, 0x69, 0x87);
    m_navigate = QColor(0x47, 0x4E, 0x65);
    m_workarea = QColor(0x3A, 0x41, 0x56);
}

void SettingBackgroundView::paintEvent(QPaintEvent *)
{
    // A single invalid colour resets all four to the defaults before painting.
    if (!m_titleGradient0.isValid() || !m_titleGradient1.isValid() || !m_navigate.isValid()
        || !m_workarea.isValid())
        setup();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), radius(), radius());
    // Without the clip, the square fills below would cover the rounded corners.
    painter.setClipPath(clip);

    const int w = width();
    const int h = height();
    // The strip's first colour at its bottom edge, the second at the top.
    QLinearGradient title(0, titleHeight, 0, 0);
    title.setColorAt(0, m_titleGradient0);
    title.setColorAt(1, m_titleGradient1);
    painter.fillRect(QRect(0, 0, w, titleHeight), title);
    painter.fillRect(QRect(0, titleHeight, navigateWidth, h - titleHeight), m_navigate);
    painter.fillRect(QRect(navigateWidth, titleHeight, w - navigateWidth, h - titleHeight), m_workarea);

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_workarea);
    // The disc sits 30 above the bottom edge: for h = 600 it spans y 490 to 570.
    painter.drawEllipse(QRectF(25, h - 30 - 80, 80, 80));
}

} // namespace Presenter
