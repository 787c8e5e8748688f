#include "overlays/MagnifierView.h"

#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Presenter {

MagnifierView::MagnifierView(OverlaySource &source, OverlayPlatform &platform, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
    , m_platform(platform)
{ }

void MagnifierView::viewDidLoad()
{
    m_scale = m_config.scaleLevelMagnifier();
    m_gray = m_config.grayLevelSpotlight();
    m_magnification = m_config.magnification();
    m_cursorShow = false;
    m_captureStatus = 0;
    fillPrimaryDisplay();
    m_cursorBank = blankCursor();
}

void MagnifierView::updateScreen(const SceneDisplay &display)
{
    OverlayView::updateScreen(display);
    placeCircle();
}

void MagnifierView::sceneOpen(qint64)
{
    ++m_opening;
    m_cannotCapture = false;
    m_captureRefused = false;
    m_captureStatus = 1;
    m_scale = m_config.scaleLevelMagnifier();
    m_gray = m_config.grayLevelSpotlight();
    m_magnification = m_config.magnification();
    m_cursorShow = false;
    updateCursor(false);
    setCursor(m_cursorBank);
    placeCircle();
    update();
    if (!composited()) {
        // Opaque, the window hides the screen: the still picture taken before
        // it was shown serves both as the backdrop and as what is enlarged.
        if (!backdrop().isNull())
            m_screenView = backdrop();
        m_captureStatus = 2;
        return;
    }
    // The picture is taken once the window is in front but still draws
    // nothing, so it shows the display as the audience sees it.
    QTimer::singleShot(captureStepMs, this, [this] {
        QTimer::singleShot(captureStepMs, this, [this] {
            m_captureStatus = 2;
            screenCapture();
            update();
        });
    });
}

void MagnifierView::releaseCaches()
{
    // A whole display of pixels; while a capture is due it is still wanted.
    if (m_captureStatus != 1) {
        m_screenView = QImage();
        m_lens.clear();
    }
}

void MagnifierView::sceneRefresh()
{
    const QRectF before = m_circle;
    placeCircle();
    if (m_cannotCapture) {
        update();
        return;
    }
    // Opaque, the picture under the circle that moved away must come back.
    if (m_captureStatus == 2 && (!m_screenView.isNull() || !composited())) {
        // The lens's whole content moves with it; only the corners of its
        // box stay clear.
        const QRegion dirty = OverlayGeometry::circleMotionRegion(before, m_circle, rect());
        if (!dirty.isEmpty())
            update(dirty);
    }
}

void MagnifierView::updateScale(qint64 level)
{
    m_scale = level;
    placeCircle();
    update();
}

void MagnifierView::updateGray(qint64 level)
{
    m_gray = level;
    update();
}

void MagnifierView::updateMagnification(qint64 factor)
{
    m_magnification = factor;
    update();
}

namespace {

// A picture with nothing but black at every sampled point: what the X
// server of a Wayland session hands out instead of the screen.
bool allBlack(const QImage &picture)
{
    if (picture.isNull())
        return true;
    const int stepsX = std::min(picture.width(), 64), stepsY = std::min(picture.height(), 64);
    for (int j = 0; j < stepsY; ++j) {
        for (int i = 0; i < stepsX; ++i) {
            const QRgb pixel = picture.pixel(i * picture.width() / stepsX, j * picture.height() / stepsY);
            if ((pixel & 0xffffff) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

QString MagnifierView::cannotCaptureText()
{
    return localized("InfoMagnifierNoCapture", QStringLiteral("这里无法截取屏幕，放大镜没有画面可以放大"));
}

QString MagnifierView::captureRefusedText()
{
    return localized("InfoMagnifierRefused",
        QStringLiteral(
            "桌面不允许本程序截屏，放大镜没有画面可以放大。要重新允许：在“设置 → 应用程序”中允许截屏，"
            "或在终端中运行 flatpak permission-remove screenshot screenshot"));
}

void MagnifierView::screenCapture()
{
    QImage picture = m_platform.captureDisplay(display());
    if (allBlack(picture)) {
        // Where another way exists, a black picture means the display's own
        // capture was withheld; without one it may be the screen as it is.
        const unsigned opening = m_opening;
        const bool later = m_platform.captureDisplayLater(
            display(), [this, opening, guard = QPointer<MagnifierView>(this)](const QImage &arrived) {
                if (!guard || opening != m_opening)
                    return;
                if (allBlack(arrived)) {
                    // A refusal lasts until the user allows it again: no old
                    // picture stands in, the lens says how.
                    m_captureRefused = m_platform.captureRefused();
                    if (m_captureRefused) {
                        m_screenView = QImage();
                        m_lens.clear();
                        static bool logged = false;
                        if (!logged) {
                            logged = true;
                            logWrite("桌面不允许截屏，放大镜没有画面");
                        }
                    }
                    if (m_screenView.isNull()) {
                        m_cannotCapture = true;
                        static bool logged = false;
                        if (!logged) {
                            logged = true;
                            logWrite("放大镜无法截取屏幕画面");
                        }
                    }
                } else {
                    takePicture(arrived);
                }
                update();
            });
        if (later || picture.isNull())
            return; // keep the previous picture, if any
    }
    takePicture(std::move(picture));
}

void MagnifierView::takePicture(QImage picture)
{
    // Source squares are in picture pixels.
    picture.setDevicePixelRatio(1);
    // Enlarging reads 32-bit pixels; converting once here, not per step.
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    m_screenView = std::move(picture);
    m_cannotCapture = false;
    m_captureRefused = false;
}

void MagnifierView::placeCircle()
{
    m_circle = OverlayGeometry::spotlightCircle(pointerInView(m_config), m_scale, height());
}

void MagnifierView::paintCannotCapture(QPainter &painter)
{
    // A line or a few on a light plate where the lens would be.
    const QString text = m_captureRefused ? captureRefusedText() : cannotCaptureText();
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal widest = std::max<qreal>(200, std::min<qreal>(width() - 48, 560));
    const QRectF lines
        = metrics.boundingRect(QRectF(0, 0, widest, 10000), Qt::AlignCenter | Qt::TextWordWrap, text);
    QRectF plate(QPointF(), lines.size() + QSizeF(24, 12));
    plate.moveCenter(m_circle.center());
    const qreal radius = std::min<qreal>(plate.height() / 2, 16);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(plate, radius, radius);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(plate, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void MagnifierView::paint(QPainter &painter, const QRegion &dirty)
{
    if (!composited())
        paintBackdrop(painter, dirty & rect());
    if (m_cannotCapture && m_captureStatus == 2) {
        paintCannotCapture(painter);
        return;
    }
    if (m_screenView.isNull() || m_captureStatus != 2 || !m_circle.intersects(dirty.boundingRect()))
        return;
    const OverlayGeometry::MagnifierGeometry g = OverlayGeometry::magnifier(
        m_circle.center(), m_scale, m_magnification, size(), m_screenView.size());

    // A picture taken at the display's own resolution is enlarged by whole
    // blocks of pixels: exact, and a few times cheaper than smooth scaling.
    const qreal dpr = painter.device()->devicePixelRatioF();
    if (m_screenView.size() == size() * dpr) {
        const QPointF centre = g.destination.center() * dpr;
        const qreal diameter = g.destination.width() * dpr;
        const int factor = int(std::max<qint64>(1, m_magnification));
        const qreal ring = OverlayGeometry::magnifierRingWidth * dpr;
        // Over a transparent window the box can be written straight into the
        // backing store: it replaces what is there.
        const QTransform toDevice = painter.deviceTransform();
        QImage *target = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
            ? dynamic_cast<QImage *>(painter.paintEngine()->paintDevice())
            : nullptr;
        if (composited() && target && target->format() == QImage::Format_ARGB32_Premultiplied
            && toDevice.type() <= QTransform::TxScale && qFuzzyCompare(toDevice.m11(), dpr)
            && qFuzzyCompare(toDevice.m22(), dpr)) {
            const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
            const QRect clip = painter.hasClipping()
                ? toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect()
                : QRect(offset, size() * dpr);
            m_lens.renderInto(*target, offset, clip, m_screenView, centre, diameter, factor, ring);
            return;
        }
        m_lens.render(m_screenView, centre, diameter, factor, ring);
        QImage lens = m_lens.image();
        lens.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF(m_lens.topLeft()) / dpr, lens);
        return;
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(g.destination);
    painter.setClipPath(circle, Qt::IntersectClip);

    // Only the part of the source square inside the picture is drawn; the
    // rest of the circle stays clear, as the square is never moved inside.
    const QRectF inside = g.source & QRectF(QPointF(0, 0), m_screenView.size());
    if (!inside.isEmpty()) {
        const qreal k = g.destination.width() / g.source.width();
        const QRectF target(
            g.destination.topLeft() + (inside.topLeft() - g.source.topLeft()) * k, inside.size() * k);
        painter.drawImage(target, m_screenView, inside);
    }
    painter.setPen(QPen(Qt::black, OverlayGeometry::magnifierRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.destination);
}

} // namespace Presenter
