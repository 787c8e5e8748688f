/*
 * Paints a miniature slide with one circle over it, sized and styled for the chosen scene. The
 * setters store their value and ask for a repaint, and paintEvent draws slide, circle and frame in
 * that order from what is stored. Sizes follow the widget's own height and width, so the picture
 * scales with it.
 */
#include "ui/settings/ScenePreview.h"

#include "ui/settings/MaskView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Presenter {

ScenePreview::ScenePreview(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScenePreview::setScene(qint64 scene, qint64 level)
{
    m_scene = scene;
    m_level = level;
    update();
}

void ScenePreview::setGray(qint64 level)
{
    m_gray = level;
    update();
}

void ScenePreview::setLaserColor(const QColor &color)
{
    m_laser = color;
    update();
}

qreal ScenePreview::diameter(qreal height, qint64 level)
{
    // The clamped level maps to 5 to 100 percent of the height: level 50 at height 100 gives (0.05
    // + 0.475) * 100 = 52.5.
    return (0.05 + 0.95 * std::clamp<qint64>(level, 0, 100) / 100.0) * height;
}

void ScenePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF screen = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A slide: light page, a title band and two lines.
    painter.fillRect(screen, QColor(0xF4, 0xF6, 0xFA));
    painter.fillRect(QRectF(screen.left(), screen.top(), screen.width(), screen.height() * 0.22),
        QColor(0x3A, 0x94, 0xF6));
    painter.fillRect(
        QRectF(screen.left() + 4, screen.top() + screen.height() * 0.45, screen.width() * 0.6, 2),
        QColor(0x8A, 0x93, 0xAD));
    painter.fillRect(
        QRectF(screen.left() + 4, screen.top() + screen.height() * 0.7, screen.width() * 0.45, 2),
        QColor(0x8A, 0x93, 0xAD));

    const qreal d = diameter(screen.height(), m_level);
    const QRectF circle(screen.center().x() - d / 2, screen.center().y() - d / 2, d, d);
    switch (m_scene) {
    case 2:
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(255, 255, 255, 60));
        painter.drawEllipse(circle);
        break;
    case 3:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_laser);
        painter.drawEllipse(circle);
        break;
    // Every scene but 2 and 3 lands here. Where rectangle and circle overlap, the odd-even rule
    // leaves the slide unshaded.
    default: {
        QColor shade(Qt::black);
        shade.setAlphaF(qBound(0.0, MaskView::maskAlpha(m_gray), 1.0));
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(screen);
        path.addEllipse(circle);
        painter.fillPath(path, shade);
        break;
    }
    }
    // Drawn last, so the shade doesn't dim the frame.
    painter.setPen(QPen(QColor(0x8A, 0x93, 0xAD), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(screen);
}

} // namespace Presenter
