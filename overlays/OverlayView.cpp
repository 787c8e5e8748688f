#include "overlays/OverlayView.h"

#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace Presenter {

OverlayView::OverlayView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OverlayView::updateScreen(const SceneDisplay &display)
{
    m_display = display;
    m_hasDisplay = true;
    setGeometry(0, 0, display.geometry.width(), display.geometry.height());
}

QCursor OverlayView::blankCursor()
{
    return QCursor(QPixmap(QStringLiteral(":/overlays/images/NullCursor.png")), 0, 0);
}

void OverlayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paint(painter, event->region());
}

QPointF OverlayView::pointerInView(OverlaySource &source) const
{
    if (!m_hasDisplay)
        return {};
    return source.spotPosition() - QPointF(m_display.geometry.topLeft());
}

void OverlayView::fillPrimaryDisplay()
{
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        setGeometry(QRect(QPoint(0, 0), primary->geometry().size()));
}

void OverlayView::repaintMoved(const QRectF &before, const QRectF &after)
{
    const QRect dirty = OverlayGeometry::motionDirtyRect(
        OverlayGeometry::paintedRect(before), OverlayGeometry::paintedRect(after), rect());
    if (!dirty.isEmpty())
        update(dirty);
}

void OverlayView::repaintDiscMoved(const QRectF &before, const QRectF &after)
{
    const QRegion dirty = OverlayGeometry::discMotionRegion(before, after, rect());
    if (!dirty.isEmpty())
        update(dirty);
}

} // namespace Presenter
