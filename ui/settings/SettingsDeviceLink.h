#pragma once

#include <QString>
#include <QtGlobal>

namespace Presenter {

class UsbHid;

// The part of the device connection the settings pages use.
class SettingsDeviceLink
{
public:
    virtual ~SettingsDeviceLink() = default;

    // Signed decimal text, "0" before any identity.
    virtual QString getDeviceId() const = 0;
    // Battery bars; status 0 not charging, 1 charging, 2 charging and full.
    virtual int getBatteryStatus(int &status, bool &low) const = 0;
    virtual void setSpeed(quint8 speed) = 0;
    // Start 0 means now.
    virtual bool setAlarm(bool enable, qint64 start, quint32 seconds) = 0;
    // Seconds the count-down has left, a paused one's included.
    virtual quint32 alarmRemaining() const = 0;
    virtual bool isAlarmPaused() const = 0;
    // The desktop's key bindings changed.
    virtual void setSelfDefinedKey() = 0;
};

// The real connection behind the pages.
class UsbHidSettingsLink : public SettingsDeviceLink
{
public:
    explicit UsbHidSettingsLink(UsbHid &hid)
        : m_hid(hid)
    { }

    QString getDeviceId() const override;
    int getBatteryStatus(int &status, bool &low) const override;
    void setSpeed(quint8 speed) override;
    bool setAlarm(bool enable, qint64 start, quint32 seconds) override;
    quint32 alarmRemaining() const override;
    bool isAlarmPaused() const override;
    void setSelfDefinedKey() override;

private:
    UsbHid &m_hid;
};

} // namespace Presenter
