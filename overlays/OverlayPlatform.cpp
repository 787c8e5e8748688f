#include "overlays/OverlayPlatform.h"

#include "platform/ScreenCapture.h"

#include <QAudioDevice>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QPixmap>
#include <QScreen>
#include <QSoundEffect>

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
    if (m_capture) {
        QImage picture = m_capture->capture(*display.screen);
        if (!picture.isNull())
            return picture;
    }
    return display.screen->grabWindow(0).toImage();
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

int QtOverlayPlatform::windowsAbove(const QWidget &window)
{
    return m_stacking ? m_stacking->windowsAbove(window) : 0;
}

namespace {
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
