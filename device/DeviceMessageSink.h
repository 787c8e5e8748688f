#pragma once

#include <QtGlobal>

namespace Presenter {

// Receives every device message of the connection, synchronously and in the
// order raised: a code with two parameters (see UsbHid for the codes).
class DeviceMessageSink
{
public:
    virtual ~DeviceMessageSink() = default;
    virtual void hidMessage(qint64 code, quint32 wParam, quint32 lParam) = 0;
};

} // namespace Presenter
