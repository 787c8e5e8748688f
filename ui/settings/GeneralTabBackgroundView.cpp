/*
 * Paints the General page's backdrop: the border colour over the whole widget, then the
 * content-coloured panels and the spotlight picture on top. The rectangles come from static
 * functions of the page height, so no layout is stored between paints.
 */
#include "ui/settings/GeneralTabBackgroundView.h"

#include "ui/controls/UiImages.h"

#include <QPainter>
#include <QPainterPath>

namespace Presenter {

GeneralTabBackgroundView::GeneralTabBackgroundView(QWidget *parent)
    : BackgroundView(parent)
    , m_colorContent(0x46, 0x4C, 0x60)
    , m_colorBorder(0x3A, 0x41, 0x56)
    , m_spotlight(uiPixmap(QStringLiteral("SpotLight")))
{
    setRadius(0);
}

// Measured from the bottom edge of a page of height h (y grows upwards),
// turned into top-down rectangles.
static QRectF fromBottom(qreal h, qreal x, qreal y, qreal w, qreal height)
{
    // The page height cancels out where y is given as h minus something: (10, h - 276, 292, 266)
    // gives the top h - (h - 276) - 266 = 10.
    return {x, h - y - height, w, height};
}

QList<QRectF> GeneralTabBackgroundView::panels(qreal h)
{
    return {fromBottom(h, 10, h - 276, 292, 266), fromBottom(h, 10, h - 358, 292, 72),
        fromBottom(h, 10, h - 400, 292, 32), fromBottom(h, 312, h - 90, 224, 80),
        fromBottom(h, 312, h - 194, 224, 94), fromBottom(h, 312, h - 320, 224, 112)};
}

QRectF GeneralTabBackgroundView::spotlightRect(qreal h)
{
    return fromBottom(h, 20, h - 190, 272, 146);
}

void GeneralTabBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), m_colorBorder);
    const qreal h = height();
    const QList<QRectF> areas = panels(h);
    // The picture lies inside the first panel, so that panel has to be filled before it; the loop
    // below therefore starts at 1.
    painter.fillRect(areas.first(), m_colorContent);
    painter.drawPixmap(spotlightRect(h), m_spotlight, m_spotlight.rect());
    for (qsizetype i = 1; i < areas.size(); ++i)
        painter.fillRect(areas[i], m_colorContent);
}

} // namespace Presenter
