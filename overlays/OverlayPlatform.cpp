#include "overlays/OverlayPlatform.h"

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
    return display.screen->grabWindow(0).toImage();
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
