/*
 * Answers the overlays' questions by forwarding them to two objects: settings and share data come
 * from LocalConfig, the remaining time and the pointer from UsbHid. Nothing is cached here, so
 * each call asks the underlying object again. The pointer alone is converted on the way, from the
 * device's position to a point on the primary screen.
 */
#include "overlays/LiveOverlaySource.h"

#include "device/UsbHid.h"
#include "platform/ScreenGeometry.h"
#include "settings/LocalConfig.h"

#include <QGuiApplication>
#include <QScreen>

namespace Presenter {

LiveOverlaySource::LiveOverlaySource(LocalConfig &config, UsbHid &device, QObject *parent)
    : OverlaySource(parent)
    , m_config(config)
    , m_device(device)
{
    // Signal chained to signal: views listen to this source and need not know the settings store.
    connect(&config, &LocalConfig::qrLogoChanged, this, &OverlaySource::qrLogoChanged);
}

qint64 LiveOverlaySource::scaleLevelSpotlight()
{
    return m_config.scaleLevelSpotlight();
}
qint64 LiveOverlaySource::scaleLevelMagnifier()
{
    return m_config.scaleLevelMagnifier();
}
qint64 LiveOverlaySource::scaleLevelLaser()
{
    return m_config.scaleLevelLaser();
}
qint64 LiveOverlaySource::grayLevelSpotlight()
{
    return m_config.grayLevelSpotlight();
}
qint64 LiveOverlaySource::magnification()
{
    return m_config.magnification();
}
qint64 LiveOverlaySource::laserColor()
{
    return m_config.laserColor();
}
bool LiveOverlaySource::cursorShow()
{
    return m_config.cursorShow();
}
qint64 LiveOverlaySource::timerDuration()
{
    return m_config.timerDuration();
}
QString LiveOverlaySource::qrUrl()
{
    return m_config.qrUrl();
}
qint64 LiveOverlaySource::qrMode()
{
    return m_config.qrMode();
}
QString LiveOverlaySource::qrPassword()
{
    return m_config.qrPassword();
}
QImage LiveOverlaySource::qrLogoImage()
{
    return m_config.qrLogoImage();
}
// The remaining time is the device's, whereas timerDuration() comes from the settings.
quint32 LiveOverlaySource::getAlaramResTime()
{
    return m_device.getAlaramResTime();
}

QPointF LiveOverlaySource::spotPosition()
{
    // Looked up on each call, so a changed primary screen or geometry takes effect at the next
    // read.
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a display there is nowhere to draw; the views use (0, 0).
    if (!primary)
        return {};
    return qtGlobalPoint(m_device.spotPosition(), primary->geometry());
}

} // namespace Presenter
