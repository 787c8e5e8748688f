/*
 * Passes each request of the settings pages unchanged to the USB connection, which it holds by
 * reference and must not outlive.
 */
#include "ui/settings/SettingsDeviceLink.h"

#include "device/UsbHid.h"

namespace Presenter {

QString UsbHidSettingsLink::getDeviceId() const
{
    return m_hid.getDeviceId();
}

int UsbHidSettingsLink::getBatteryStatus(int &status, bool &low) const
{
    // Both arguments are references, so the connection is handed the caller's own variables.
    return m_hid.getBatteryStatus(status, low);
}

void UsbHidSettingsLink::setSpeed(quint8 speed)
{
    m_hid.setSpeed(speed);
}

bool UsbHidSettingsLink::setAlarm(bool enable, qint64 start, quint32 seconds)
{
    return m_hid.setAlarm(enable, start, seconds);
}

quint32 UsbHidSettingsLink::alarmRemaining() const
{
    return m_hid.alarmRemaining();
}

bool UsbHidSettingsLink::isAlarmPaused() const
{
    return m_hid.isAlarmPaused();
}

void UsbHidSettingsLink::setSelfDefinedKey()
{
    m_hid.setSelfDefinedKey();
}

} // namespace Presenter
