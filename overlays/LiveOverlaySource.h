#pragma once

#include "overlays/OverlaySource.h"

namespace Presenter {

class LocalConfig;
class UsbHid;

// The overlays' view of the running application: the settings store and the
// device connection, the pointer turned into Qt's coordinates.
class LiveOverlaySource : public OverlaySource
{
    Q_OBJECT
public:
    LiveOverlaySource(LocalConfig &config, UsbHid &device, QObject *parent = nullptr);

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

private:
    LocalConfig &m_config;
    UsbHid &m_device;
};

} // namespace Presenter
