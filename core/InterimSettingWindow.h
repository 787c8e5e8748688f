#pragma once

#include "core/SettingWindowLink.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace Presenter {

class LocalConfig;
class UsbHid;

// Stands in for the settings window until that lands: a small window with
// the clicker's state, and the operations the delegate needs that change
// settings (the aperture keys' size steps).
class InterimSettingWindow : public QWidget, public SettingWindowLink
{
    Q_OBJECT

public:
    InterimSettingWindow(LocalConfig &config, UsbHid &usbHid, const QUrl &helpUrl,
        std::function<void(qint64)> updateScale, QWidget *parent = nullptr);

    void updateScale(bool increase, qint64 scene) override;
    void updateDevice(bool generalOnly) override;
    void setFirmwareVersion(quint32 version) override;
    void qrSync() override { }
    void reconfigureCustomKey() override { }
    void showIdInfo() override;
    void showHelp() override;

private:
    void refresh();

    LocalConfig &m_config;
    UsbHid &m_usbHid;
    QUrl m_helpUrl;
    std::function<void(qint64)> m_updateScale;
    QLabel *m_state = nullptr;
    QLabel *m_id = nullptr;
    quint32 m_firmware = 0;
};

} // namespace Presenter
