#include "overlays/SpotlightView.h"

#include "overlays/MappedImage.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"

#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace Presenter {

SpotlightView::SpotlightView(OverlaySource &source, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
{
    connect(&m_shadingWatcher, &QFutureWatcher<QImage>::finished, this, [this] {
        const QFuture<QImage> future = m_shadingWatcher.future();
        // A newer picture or level makes the result useless.
        if (future.resultCount() == 0 || m_shading.generation != m_backdropGeneration)
            return;
        m_shaded = future.result();
        m_shadedGray = m_shading.gray;
    });
}

void SpotlightView::viewDidLoad()
{
    m_scale = m_config.scaleLevelSpotlight();
    m_gray = m_config.grayLevelSpotlight();
    m_cursorShow = false;
    fillPrimaryDisplay();
    m_cursorBank = blankCursor();
}

void SpotlightView::updateScreen(const SceneDisplay &display)
{
    OverlayView::updateScreen(display);
    placeCircle();
}

void SpotlightView::sceneOpen(qint64)
{
    m_scale = m_config.scaleLevelSpotlight();
    m_gray = m_config.grayLevelSpotlight();
    m_cursorShow = m_config.cursorShow();
    updateCursor(m_cursorShow);
    placeCircle();
    if (m_cursorShow)
        unsetCursor();
    else
        setCursor(m_cursorBank);
    repaintAll();
}

void SpotlightView::sceneRefresh()
{
    const QRectF before = m_circle;
    placeCircle();
    moveDisc(m_sprite, before, m_circle, shade());
}

void SpotlightView::updateScale(qint64 level)
{
    m_scale = level;
    placeCircle();
    repaintAll();
}

void SpotlightView::updateGray(qint64 level)
{
    m_gray = level;
    repaintAll();
}

QColor SpotlightView::shade() const
{
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(OverlayGeometry::darknessAlpha(m_gray)));
    return shade;
}

void SpotlightView::placeCircle()
{
    m_circle = OverlayGeometry::spotlightCircle(pointerInView(m_config), m_scale, height());
}

void SpotlightView::setBackdrop(const QImage &picture)
{
    m_shaded = QImage();
    m_shadedGray = -1;
    ++m_backdropGeneration;
    // A finished future keeps its result, a whole darkened display, for as
    // long as the watcher holds it: it goes with the picture.
    m_shadingWatcher.setFuture(QFuture<QImage>());
    OverlayView::setBackdrop(picture);
}

bool SpotlightView::shadedReady() const
{
    return !m_shaded.isNull() && m_shadedGray == m_gray;
}

QImage SpotlightView::shaded(const QImage &picture, qint64 level)
{
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(OverlayGeometry::darknessAlpha(level)));
    // Black of alpha a drawn over each pixel, rounded as the painter rounds,
    // so that it matches what a paint darkens itself. Byte by byte in
    // sixteen bits, so that the compiler does many at once; the alpha byte
    // keeps 255.
    const quint16 keep = quint16(255 - shade.alpha());
    constexpr int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
    quint16 factor[4] = {keep, keep, keep, keep};
    factor[alphaByte] = 255;
    const QImage source
        = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    // Made on a worker thread: mapped, so freeing it returns it.
    QImage out = mappedImage(source.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(source.devicePixelRatio());
    const int bytes = source.width() * 4;
    for (int y = 0; y < source.height(); ++y) {
        const uchar *from = source.constScanLine(y);
        uchar *to = out.scanLine(y);
        for (int i = 0; i < bytes; i += 4) {
            for (int k = 0; k < 4; ++k) {
                // At most 255 * 255 + 254 + 128: sixteen bits hold it.
                const quint16 t = quint16(from[i + k] * factor[k]);
                to[i + k] = uchar(quint16(t + (t >> 8) + 0x80) >> 8);
            }
        }
    }
    return out;
}

void SpotlightView::prepareShaded()
{
    if (composited() || backdrop().isNull() || shadedReady())
        return;
    if (m_shadingWatcher.isRunning() && m_shading.generation == m_backdropGeneration
        && m_shading.gray == m_gray)
        return;
    // The opening's first frame darkens as it paints; the motion that
    // follows copies the picture darkened once.
    m_shading = {m_backdropGeneration, m_gray};
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, picture = backdrop(), level = m_gray] {
        promise->addResult(shaded(picture, level));
        promise->finish();
    });
    m_shadingWatcher.setFuture(future);
}

void SpotlightView::paint(QPainter &painter, const QRegion &dirty)
{
    const QColor shade = this->shade();
    if (composited() || backdrop().isNull()) {
        m_sprite.paint(painter, dirty & rect(), m_circle, shade);
        return;
    }
    // Opaque, the shade darkens the still picture as the compositor would
    // darken the screen: away from the disc the picture darkened once (or,
    // until that is ready, darkened here), around it the picture under the
    // disc's sprite.
    const QRegion area = dirty & rect();
    const QRegion around = area & m_circle.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (shadedReady()) {
        paintPicture(painter, area - around, m_shaded);
        paintBackdrop(painter, around);
    } else {
        paintBackdrop(painter, area);
        for (const QRect &r : area - around)
            painter.fillRect(r, shade);
        // Once this frame is on its way, not competing with it.
        QTimer::singleShot(0, this, [this] { prepareShaded(); });
    }
    m_sprite.paint(painter, around, m_circle, shade);
}

} // namespace Presenter
