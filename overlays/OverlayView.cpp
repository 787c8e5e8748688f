/*
 * Paints the overlay views and moves a disc across them in one of two ways. moveDisc() works out
 * what a step changes and first offers it to the window server, which draws straight into the
 * window; when that fails, the region goes through update() and paint(). Two flags keep the ways
 * apart: m_paintedWhole tells that a full Qt paint has taken place since the last show, screen
 * change or reset, and m_serverAhead that the window holds frames Qt's own copy lacks, so the next
 * expose must repaint everything.
 */
#include "overlays/OverlayView.h"

#include "overlays/DiscSprite.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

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
    m_paintedWhole = false;
    setGeometry(0, 0, display.geometry.width(), display.geometry.height());
}

void OverlayView::setWindowSystem(OverlayPlatform *platform)
{
    m_windowSystem = platform;
    releaseServerSprite();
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
        // Dirty rectangles are logical, the source is in picture pixels: at ratio 2 a 30x40
        // rectangle at (10, 20) reads 60x80 pixels from (20, 40).
        const QRectF source(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio);
        painter.drawImage(QRectF(r), picture, source);
    }
}

// The shape goes to the top-level window unmapped, which fits a view lying at that window's
// origin.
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
    // Only a paint of the entire view changes the flags. After a partial one, Qt's copy may still
    // show an old disc elsewhere, so m_serverAhead has to stay set.
    if (event->region().boundingRect().contains(rect()) && (QRegion(rect()) - event->region()).isEmpty()) {
        m_paintedWhole = true;
        m_serverAhead = false;
    }
}

void OverlayView::showEvent(QShowEvent *event)
{
    m_paintedWhole = false;
    QWidget::showEvent(event);
}

// Clearing the flag also keeps discs off the server until the full paint has run.
void OverlayView::repaintAll()
{
    m_paintedWhole = false;
    update();
}

bool OverlayView::eventFilter(QObject *watched, QEvent *event)
{
    // Before the toolkit shows its copy again: painted anew, all of it.
    if (watched == m_exposures && event->type() == QEvent::Expose && m_serverAhead) {
        m_serverAhead = false;
        repaintAll();
    }
    return QWidget::eventFilter(watched, event);
}

// A display at (1920, 0) turns a global pointer of (2000, 300) into (80, 300).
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

void OverlayView::moveDisc(
    DiscSprite &sprite, const QRectF &before, const QRectF &after, const QColor &colour)
{
    const QRegion dirty = OverlayGeometry::discMotionRegion(before, after, rect());
    if (dirty.isEmpty())
        return;
    // A failed draw has changed nothing in the window, so the same region can go to Qt.
    m_movedOnServer = drawDiscOnServer(sprite, dirty, after, colour);
    if (!m_movedOnServer)
        update(dirty);
}

// Children later in the list are stacked higher. The server's drawing would land on top of them,
// so overlap with a visible one rules it out.
bool OverlayView::coveredAbove(const QRect &area) const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return false;
    const QObjectList &siblings = parent->children();
    for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
        const auto *above = qobject_cast<const QWidget *>(siblings[i]);
        if (above && above->isVisible() && above->geometry().intersects(area.translated(pos())))
            return true;
    }
    return false;
}

bool OverlayView::drawDiscOnServer(
    DiscSprite &sprite, const QRegion &region, const QRectF &after, const QColor &colour)
{
    // Uncomposited, a view paints over still pictures or shapes its window:
    // the toolkit's way.
    if (!composited() || !m_windowSystem || !m_paintedWhole || !isVisible() || after.isEmpty())
        return false;
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    // In whole device pixels only; a fractional ratio blends the edges as
    // only the toolkit's painter does.
    const qreal ratio = devicePixelRatioF();
    // A ratio of 2.0 passes; 1.5 truncates to 1, differs and is left to Qt.
    const int k = int(ratio);
    if (k < 1 || k != ratio)
        return false;
    // A null answer is remembered too, not sought again at every motion step.
    if (!m_serverSpriteAsked) {
        m_serverSpriteAsked = true;
        m_serverSprite = m_windowSystem->serverSprite(*top);
    }
    if (!m_serverSprite || coveredAbove(region.boundingRect()))
        return false;
    QRect place;
    const QImage &picture = sprite.picture(after, colour, ratio, &place);
    const QPoint offset = mapTo(top, QPoint(0, 0));
    QRegion device;
    if (k == 1) {
        device = region.translated(offset);
    } else {
        QList<QRect> rects;
        for (const QRect &r : region)
            rects << QRect((r.topLeft() + offset) * k, r.size() * k);
        // setRects() needs its rectangles in y-x order without overlap; scaling by a whole factor
        // keeps the order the region gave them.
        device.setRects(rects.constData(), int(rects.size()));
    }
    if (!m_serverSprite->draw(device, sprite.surround(), picture, (place.topLeft() + offset) * k))
        return false;
    m_serverAhead = true;
    // The filter follows the native window, which can be replaced while the widget lives on.
    if (m_exposures != handle) {
        m_exposures = handle;
        handle->installEventFilter(this);
    }
    return true;
}

} // namespace Presenter
