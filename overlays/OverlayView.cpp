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

void OverlayView::setBackdrop(const QImage &picture)
{
    m_backdrop = picture;
    update();
}

void OverlayView::paintBackdrop(QPainter &painter, const QRegion &dirty) const
{
    paintPicture(painter, dirty, m_backdrop);
}

void OverlayView::paintPicture(QPainter &painter, const QRegion &dirty, const QImage &picture)
{
    if (picture.isNull())
        return;
    // The picture is opaque: drawn over, it replaces what was there, and
    // without scaling that is a plain copy of its rows.
    const qreal ratio = picture.devicePixelRatio();
    for (const QRect &r : dirty) {
        const QRectF source(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio);
        painter.drawImage(QRectF(r), picture, source);
    }
}

void OverlayView::setWindowShape(const std::optional<QRegion> &shape)
{
    if (m_windowSystem)
        m_windowSystem->setWindowShape(*window(), shape);
}

void OverlayView::addWindowShape(const QRegion &more)
{
    if (m_windowSystem)
        m_windowSystem->addWindowShape(*window(), more);
}

std::unique_ptr<MouseCatcher> OverlayView::catchMouse(const QCursor &cursor, MouseHandler handler)
{
    return m_windowSystem ? m_windowSystem->catchMouse(*window(), cursor, std::move(handler)) : nullptr;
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

void OverlayView::repaintDiscMoved(const QRectF &before, const QRectF &after)
{
    const QRegion dirty = OverlayGeometry::discMotionRegion(before, after, rect());
    if (!dirty.isEmpty())
        update(dirty);
}

} // namespace Presenter
