/*
 * Answers the overlays' questions by forwarding each call to the settings or the device link.
 * Nothing is cached here, so an overlay gets the value of the moment it asks. Look and QR values
 * come from the settings; the time left, the pause and the spot position come from the device
 * link.
 */
#include "core/ConfigOverlaySource.h"

#include "device/UsbHid.h"
#include "platform/ScreenGeometry.h"
#include "settings/LocalConfig.h"

namespace Presenter {

ConfigOverlaySource::ConfigOverlaySource(LocalConfig &config, UsbHid &usbHid, QObject *parent)
    : OverlaySource(parent)
    , m_config(config)
    , m_usbHid(usbHid)
{
    // Signal to signal: a logo change reaches the overlays without a slot here.
    connect(&m_config, &LocalConfig::qrLogoChanged, this, &OverlaySource::qrLogoChanged);
}

qint64 ConfigOverlaySource::scaleLevelSpotlight()
{
    return m_config.scaleLevelSpotlight();
}
qint64 ConfigOverlaySource::scaleLevelMagnifier()
{
    return m_config.scaleLevelMagnifier();
}
qint64 ConfigOverlaySource::scaleLevelLaser()
{
    return m_config.scaleLevelLaser();
}
qint64 ConfigOverlaySource::grayLevelSpotlight()
{
    return m_config.grayLevelSpotlight();
}
qint64 ConfigOverlaySource::magnification()
{
    return m_config.magnification();
}
qint64 ConfigOverlaySource::laserColor()
{
    return m_config.laserColor();
}
bool ConfigOverlaySource::cursorShow()
{
    return m_config.cursorShow();
}
qint64 ConfigOverlaySource::timerDuration()
{
    return m_config.timerDuration();
}
QString ConfigOverlaySource::qrUrl()
{
    return m_config.qrUrl();
}
qint64 ConfigOverlaySource::qrMode()
{
    return m_config.qrMode();
}
QString ConfigOverlaySource::qrPassword()
{
    return m_config.qrPassword();
}
QImage ConfigOverlaySource::qrLogoImage()
{
    return m_config.qrLogoImage();
}
quint32 ConfigOverlaySource::getAlaramResTime()
{
    return m_usbHid.alarmRemaining();
}

bool ConfigOverlaySource::timerPaused()
{
    return m_usbHid.isAlarmPaused();
}

QPointF ConfigOverlaySource::spotPosition()
{
    // The device link's position passes through cursorTarget() before the overlays see it, then
    // becomes a floating-point point.
    return QPointF(cursorTarget(m_usbHid.spotPosition()));
}

} // namespace Presenter
