#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace Presenter {

// Identifies one device for as long as the manager knows it; 0 is "none".
using HidDeviceId = quint64;

// All four values must match for a device to be reported.
struct HidMatch
{
    quint32 vendorId = 0;
    quint32 productId = 0;
    quint32 usagePage = 0;
    quint32 usage = 0;
};

// Receives the manager's events, always on the main thread's event loop.
class HidManagerListener
{
public:
    virtual ~HidManagerListener() = default;
    // A matching device arrived, or was already present when the manager
    // opened (reported from inside open(), so that its caller finds it).
    virtual void hidDeviceMatched(HidDeviceId device) = 0;
    // The device went away: unplugged, or a read failed.
    virtual void hidDeviceRemoved(HidDeviceId device) = 0;
    // One whole input report as the device delivered it, without any
    // report-number byte.
    virtual void hidInputReport(HidDeviceId device, const quint8 *data, std::size_t length) = 0;
};

// The service that finds, watches and talks to HID devices. The Linux
// implementation sits on libudev and hidraw; tests and the demo use the
// simulated receiver.
class HidManager
{
public:
    enum class OpenResult { Ok, CreateFailed, OpenFailed };

    virtual ~HidManager() = default;

    // Starts matching and watching; reports present matches before it
    // returns and future ones from the event loop, to the listener, which
    // must outlive the manager or close() it first.
    virtual OpenResult open(const HidMatch &match, HidManagerListener *listener) = 0;
    // Stops watching and closes every device; true on success.
    virtual bool close() = 0;

    // An integer property of a matched device, by its IOKit-style name:
    // "VendorID", "ProductID", "PrimaryUsagePage", "PrimaryUsage",
    // "MaxInputReportSize", "MaxOutputReportSize". Nothing when unknown.
    virtual std::optional<qint64> deviceProperty(HidDeviceId device, const QString &name) const = 0;

    // Sends one output report, report ID 0 (the device uses no numbered
    // reports, so data[0] is the report type). False when it failed.
    virtual bool setReport(HidDeviceId device, const quint8 *data, std::size_t length) = 0;

    // Closes one device; true on success.
    virtual bool closeDevice(HidDeviceId device) = 0;
};

} // namespace Presenter
