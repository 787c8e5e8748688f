/*
 * Paints a rounded panel from an image or a fill colour and turns mouse presses into a callback.
 * The setters for its looks store a value and schedule a repaint; paintEvent then works from the
 * stored members.
 */
#include "ui/controls/BackgroundView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Presenter {

BackgroundView::BackgroundView(QWidget *parent)
    : QWidget(parent)
{ }

BackgroundView::BackgroundView(const QPixmap &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{ }

void BackgroundView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void BackgroundView::setFill(const std::optional<QColor> &fill)
{
    m_fill = fill;
    update();
}

void BackgroundView::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void BackgroundView::setClickAction(const ClickAction &action, QObject *target)
{
    m_action = action;
    m_target = target;
}

void BackgroundView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect(), m_radius, m_radius);
    painter.setClipPath(clip);
    // Source mode writes the transparent pixels as they are; blended with SourceOver they would
    // change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The image wins over the fill and is stretched to the whole widget, whatever its proportions.
    if (!m_image.isNull())
        painter.drawPixmap(rect(), m_image);
    else if (m_fill)
        painter.fillRect(event->rect(), *m_fill);
}

void BackgroundView::mousePressEvent(QMouseEvent *event)
{
    // The QPointer turns null once the target is destroyed, so a stale action is not called.
    if (m_action && m_target) {
        m_action(this);
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace Presenter
