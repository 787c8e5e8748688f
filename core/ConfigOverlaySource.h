/*
 * Declares the adapter through which overlays read settings and device state using only the
 * OverlaySource interface.
 */
#pragma once

#include "overlays/OverlaySource.h"

namespace Presenter {

// Only references are held, so these declarations spare includers both full headers.
class LocalConfig;
class UsbHid;

// The overlays' view of the settings store and the device link.
class ConfigOverlaySource : public OverlaySource
{
    Q_OBJECT

public:
    ConfigOverlaySource(LocalConfig &config, UsbHid &usbHid, QObject *parent = nullptr);

    qint64 scaleLevelSpotlight() override;
    qint64 scaleLevelMagnifier() override;
    qint64 scaleLevelLaser() override;
    qint64 grayLevelSpotlight() override;
    qint64 magnification() override;
    qint64 laserColor() override;
    bool cursorShow() override;
    qint64 timerDuration() override;
    QString qrUrl() override;
    qint64 qrMode() override;
    QString qrPassword() override;
    QImage qrLogoImage() override;
    QPointF spotPosition() override;
    quint32 getAlaramResTime() override;
    bool timerPaused() override;

private:
    // Neither object is owned; both must outlive this one, since every getter goes through them.
    LocalConfig &m_config;
    UsbHid &m_usbHid;
};

} // namespace Presenter
