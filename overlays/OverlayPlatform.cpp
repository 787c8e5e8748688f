/*
 * Answers the overlays' questions about the desktop: Qt supplies displays, stills and sound,
 * optional window-system helpers the rest. Where a helper is a null pointer, its forwarding method
 * does nothing or returns a neutral answer that leaves the caller to Qt's own way. Later captures
 * take another path: requests queue in m_later, a single picture of the whole desktop answers them
 * all, and m_desktop holds it briefly for displays that ask soon after.
 */
#include "overlays/OverlayPlatform.h"

#include "platform/ScreenCapture.h"

#include <QAudioDevice>
#include <QDateTime>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QPixmap>
#include <QScreen>
#include <QSoundEffect>
#include <QTimer>

namespace Presenter {

QList<SceneDisplay> QtOverlayPlatform::displays()
{
    QList<SceneDisplay> list;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        list.append({primary->geometry(), primary, primary->devicePixelRatio()});
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            list.append({screen->geometry(), screen, screen->devicePixelRatio()});
    }
    return list;
}

QImage QtOverlayPlatform::captureDisplay(const SceneDisplay &display)
{
    if (!display.screen)
        return {};
    // A null picture from the capture layer falls through to Qt's own grab, where window 0 means
    // the whole screen.
    if (m_capture) {
        QImage picture = m_capture->capture(*display.screen);
        if (!picture.isNull())
            return picture;
    }
    return display.screen->grabWindow(0).toImage();
}

namespace {

// The part of a whole-desktop picture that shows display.
QImage displayPart(const QImage &desktop, const SceneDisplay &display)
{
    if (desktop.isNull())
        return {};
    QRect virtualDesktop;
    for (const QScreen *screen : QGuiApplication::screens())
        virtualDesktop |= screen->geometry();
    // With no screens the union is empty; the picture then counts as showing this one display,
    // whose width the scale is taken from.
    if (virtualDesktop.isEmpty())
        virtualDesktop = display.geometry;
    // One factor for both axes: 7680 pixels over two 1920-wide displays give 2, so the right one
    // starts at pixel 3840. The translation matters where a display lies left of or above the
    // primary, at negative coordinates.
    const qreal scale = qreal(desktop.width()) / virtualDesktop.width();
    const QRectF part = QRectF(display.geometry.translated(-virtualDesktop.topLeft()));
    const QRect pixels(qRound(part.x() * scale), qRound(part.y() * scale), qRound(part.width() * scale),
        qRound(part.height() * scale));
    QImage picture = desktop.copy(pixels).convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(display.devicePixelRatio);
    return picture;
}

// Displays asking within this time belong to one opening.
constexpr qint64 sharedPictureMs = 1500;

} // namespace

bool QtOverlayPlatform::captureDisplayLater(
    const SceneDisplay &display, std::function<void(const QImage &)> done)
{
    if (!m_desktopCapture)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A picture taken at 10000 ms still serves a request at 11499, but not at 11500. A failed
    // capture is stamped as well, so its null is shared too.
    if (m_desktopTakenMs >= 0 && now - m_desktopTakenMs < sharedPictureMs && m_later.empty()) {
        // Cut out now but delivered from the event loop, so done does not run inside this call.
        QTimer::singleShot(
            0, [picture = displayPart(m_desktop, display), done = std::move(done)] { done(picture); });
        return true;
    }
    m_later.push_back({display, std::move(done)});
    // A queue already holding a request means a capture is under way; only the first one starts
    // it.
    if (m_later.size() > 1)
        return true;
    m_desktopCapture->takeDesktop([this](const QImage &desktop) {
        m_desktop = desktop;
        m_desktopTakenMs = QDateTime::currentMSecsSinceEpoch();
        m_forgetDesktop.setSingleShot(true);
        m_forgetDesktop.callOnTimeout([this] {
            m_desktop = QImage();
            m_desktopTakenMs = -1;
        });
        m_forgetDesktop.start(int(sharedPictureMs));
        // Emptied before any done runs: one that asks again then finds the fresh picture instead
        // of growing the list being walked.
        std::vector<LaterRequest> waiting;
        waiting.swap(m_later);
        for (const LaterRequest &request : waiting)
            request.done(displayPart(desktop, request.display));
    });
    return true;
}

bool QtOverlayPlatform::compositorRunning()
{
    return !m_shaping || m_shaping->compositorRunning();
}

void QtOverlayPlatform::setWindowShape(QWidget &window, const std::optional<QRegion> &shape)
{
    if (m_shaping)
        m_shaping->setWindowShape(window, shape);
}

void QtOverlayPlatform::addWindowShape(QWidget &window, const QRegion &more)
{
    if (m_shaping)
        m_shaping->addWindowShape(window, more);
}

std::unique_ptr<MouseCatcher> QtOverlayPlatform::catchMouse(
    QWidget &window, const QCursor &cursor, MouseHandler handler)
{
    return m_shaping ? m_shaping->catchMouse(window, cursor, std::move(handler)) : nullptr;
}

bool QtOverlayPlatform::captureRefused()
{
    return m_desktopCapture && m_desktopCapture->refused();
}

std::unique_ptr<RefreshSignal> QtOverlayPlatform::refreshSignal(
    QWidget &window, std::function<void()> refreshed)
{
    return m_refreshSignals ? m_refreshSignals->refreshSignal(window, std::move(refreshed)) : nullptr;
}

void QtOverlayPlatform::setHearsPointerMotion(QWidget &window, bool hears)
{
    if (m_pointerMotion)
        m_pointerMotion->setHearsPointerMotion(window, hears);
}

std::unique_ptr<ServerSprite> QtOverlayPlatform::serverSprite(QWidget &window)
{
    return m_serverSprites ? m_serverSprites->serverSprite(window) : nullptr;
}

// Without a stacking helper the order is unknown and counts as uncovered.
int QtOverlayPlatform::windowsAbove(const QWidget &window)
{
    return m_stacking ? m_stacking->windowsAbove(window) : 0;
}

void QtOverlayPlatform::keepAside(QWidget &window)
{
    if (m_stacking)
        m_stacking->keepAside(window);
}

namespace {
// Loops from construction to destruction, so its owner ends the sound by dropping the pointer.
class SoundEffect : public PlayingSound
{
public:
    explicit SoundEffect(const QUrl &url)
    {
        m_effect.setSource(url);
        m_effect.setLoopCount(QSoundEffect::Infinite);
        m_effect.play();
    }
    ~SoundEffect() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};
} // namespace

std::unique_ptr<PlayingSound> QtOverlayPlatform::playLooping(const QUrl &sound)
{
    // Without an output device the effect may claim to play forever.
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    return std::make_unique<SoundEffect>(sound);
}

} // namespace Presenter
