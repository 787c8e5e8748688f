/*
 * Paints a flat button by hand, picking background, icon and title colour from two states: the
 * selected flag and the widget's own enabled state. Setting the unselected picture also derives
 * the grey one for the disabled state, and a change of the enabled state swaps the tooltip and
 * repaints. Disabled wins over selected for icon and title, but the background follows the
 * selected flag alone.
 */
#include "ui/controls/TabButton.h"

#include "base/Localized.h"

#include <QEvent>
#include <QPainter>

namespace Presenter {

TabButton::TabButton(QWidget *parent)
    : QPushButton(parent)
    , m_unselBackgroundColor(0x47, 0x4E, 0x65)
    , m_selBackgroundColor(0x3A, 0x41, 0x56)
    , m_unselTextColor(Qt::white)
    , m_selTextColor(0x3A, 0x94, 0xF6)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QColor TabButton::systemGray()
{
    return {0x8E, 0x8E, 0x93};
}

QImage TabButton::convertToGray(const QImage &image)
{
    QImage gray = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&gray);
    // SourceAtop keeps the alpha already in the image, so the grey replaces the colours while
    // transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(gray.rect(), systemGray());
    return gray;
}

void TabButton::setUnselImage(const QImage &image)
{
    m_unselImage = image;
    m_imageDisable = convertToGray(image);
}

void TabButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        setToolTip(isEnabled()
                ? QString()
                : localized("ToolTipFuncDisabled", QStringLiteral("当前型号翻页笔不支持该项功能")));
        update();
    }
    QPushButton::changeEvent(event);
}

void TabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), m_selected ? m_selBackgroundColor : m_unselBackgroundColor);

    if (!isEnabled() && m_imageDisable.isNull() && !m_unselImage.isNull())
        m_imageDisable = convertToGray(m_unselImage);
    const QImage &icon = !isEnabled() ? m_imageDisable : (m_selected ? m_selImage : m_unselImage);
    if (!icon.isNull())
        painter.drawImage(iconRect, icon);

    painter.setFont(font());
    painter.setPen(!isEnabled() ? systemGray() : (m_selected ? m_selTextColor : m_unselTextColor));
    // Only the top-left corner moves: a button 200 wide leaves 200 - 44 = 156 for the title.
    const QRect title = rect().adjusted(titleX, titleY, 0, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

} // namespace Presenter
