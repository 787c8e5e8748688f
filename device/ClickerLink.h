#pragma once

#include "device/HidManager.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Presenter {

class VirtualClicker;

// A HID manager whose receivers live in this process. A receiver may carry a
// VirtualClicker: the clicker's reports reach the listener as input reports
// and the output reports sent to the receiver reach the clicker. Reports can
// also be fed by hand. Every output report is recorded. Events are delivered
// synchronously, unlike a real manager, so that tests see them at once; the
// receivers present at open() are announced from inside it.
class ClickerLink : public HidManager
{
public:
    struct Output
    {
        HidDeviceId device = 0;
        QByteArray bytes; // as sent, scrambled
    };

    ClickerLink() = default;
    ~ClickerLink() override;
    ClickerLink(const ClickerLink &) = delete;
    ClickerLink &operator=(const ClickerLink &) = delete;

    // What the next open() answers.
    void setOpenResult(OpenResult result) { m_openResult = result; }
    // Makes every setReport() fail (the receiver went away mid-write).
    void setSendFails(bool fails) { m_sendFails = fails; }
    // Called at the start of each setReport(), before anything is sent; it
    // may detach the receiver to make it vanish in the middle of a write.
    void setSendHook(std::function<void(HidDeviceId)> hook) { m_sendHook = std::move(hook); }

    // A receiver arrives with these maximum report sizes (nothing = the
    // property is missing). The clicker, when given, is wired to it until it
    // leaves and must outlive that.
    HidDeviceId attach(std::optional<qint64> maxInput = 20, std::optional<qint64> maxOutput = 8,
        VirtualClicker *clicker = nullptr);
    void detach(HidDeviceId device);
    bool isAttached(HidDeviceId device) const { return m_devices.count(device) != 0; }
    // One input report from the receiver, as on the wire.
    void deliver(HidDeviceId device, const quint8 *data, std::size_t length);
    void deliver(HidDeviceId device, const QByteArray &report);

    const std::vector<Output> &outputs() const { return m_outputs; }
    void clearOutputs() { m_outputs.clear(); }
    // Stop recording, for long runs that only count.
    void setRecording(bool on) { m_recording = on; }
    qint64 outputCount() const { return m_outputCount; }

    OpenResult open(const HidMatch &match, HidManagerListener *listener) override;
    bool close() override;
    std::optional<qint64> deviceProperty(HidDeviceId device, const QString &name) const override;
    bool setReport(HidDeviceId device, const quint8 *data, std::size_t length) override;
    bool closeDevice(HidDeviceId device) override;

private:
    struct Device
    {
        std::optional<qint64> maxInput;
        std::optional<qint64> maxOutput;
        VirtualClicker *clicker = nullptr;
    };

    HidManagerListener *m_listener = nullptr;
    OpenResult m_openResult = OpenResult::Ok;
    bool m_sendFails = false;
    std::function<void(HidDeviceId)> m_sendHook;
    bool m_recording = true;
    HidDeviceId m_nextId = 1;
    std::map<HidDeviceId, Device> m_devices;
    std::vector<Output> m_outputs;
    qint64 m_outputCount = 0;
};

} // namespace Presenter
