#pragma once

#include <QtGlobal>

namespace Presenter {

// The codes of the device messages; what WParam and LParam carry with each
// is tabled at UsbHid.
enum class DeviceMessage : qint64 {
    Scene = 1, // WParam 1 opened, 0 pointer moved, 2 closed
    ScreenTimerOut = 2,
    Power = 3, // WParam 1 clicker on, 0 off
    Receiver = 4, // WParam 1 attached, 0 removed
    BatteryLow = 5,
    Aperture = 6, // WParam 0 enlarge, 1 shrink
    BlackScreen = 7,
    Identity = 8,
    BindingsStored = 9,
    Markup = 10, // WParam 0 off, 1 on, 2 erase
};

// Receives every device message of the connection, synchronously and in the
// order raised: a code with two parameters.
class DeviceMessageSink
{
public:
    virtual ~DeviceMessageSink() = default;
    virtual void hidMessage(qint64 code, quint32 wParam, quint32 lParam) = 0;
};

} // namespace Presenter
