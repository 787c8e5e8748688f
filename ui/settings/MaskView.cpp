/*
 * Shades the preview in black except for a centred disc; the update functions store a level and
 * schedule the repaint that turns it into a disc size or an opacity.
 */
#include "ui/settings/MaskView.h"

#include <QPainter>

namespace Presenter {

MaskView::MaskView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaskView::updateScale(qint64 level)
{
    m_scale = level;
    update();
}

void MaskView::updateGray(qint64 level)
{
    m_gray = level;
    update();
}

QPainterPath MaskView::maskPath(const QSizeF &area, qint64 scale)
{
    const qreal h = area.height();
    // The diameter runs from 5% of the height at level 0 to all of it at 100; height 200 at level
    // 50 gives 105.
    const qreal d = (0.05 + 0.95 * scale / 100.0) * h;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), area));
    path.addEllipse(QRectF((area.width() - d) / 2, (h - d) / 2, d, d));
    return path;
}

qreal MaskView::maskAlpha(qint64 gray)
{
    return 0.1 + 0.9 * gray / 100.0;
}

void MaskView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor shade(Qt::black);
    // Level 50 gives 0.55. Levels outside 0 to 100 can leave the range setAlphaF accepts, hence
    // the clamp.
    shade.setAlphaF(qBound(0.0, maskAlpha(m_gray), 1.0));
    painter.fillPath(maskPath(size(), m_scale), shade);
}

} // namespace Presenter
