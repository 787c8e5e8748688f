/*
 * Keeps simulated receivers in an ordered map and carries reports both ways by direct calls. Input
 * runs from a clicker's sink, or from a caller, through deliver() to the listener; output runs
 * from setReport() to the recording and on to the clicker. Without a listener, input is dropped,
 * while attach() and detach() still update the map. Ids count up from 1 and are not reused, so a
 * stale id simply fails its lookup.
 */
#include "device/ClickerLink.h"

#include "device/VirtualClicker.h"

namespace Presenter {

ClickerLink::~ClickerLink()
{
    // The sinks capture this and the clickers are not owned here, so one that outlives the link
    // would otherwise call into a destroyed object.
    for (auto &[id, device] : m_devices) {
        if (device.clicker)
            device.clicker->setReportSink({});
    }
}

HidDeviceId ClickerLink::attach(
    std::optional<qint64> maxInput, std::optional<qint64> maxOutput, VirtualClicker *clicker)
{
    const HidDeviceId id = m_nextId++;
    m_devices[id] = Device{maxInput, maxOutput, clicker};
    if (clicker) {
        clicker->setReportSink([this, id](const QByteArray &report) { deliver(id, report); });
    }
    // Announced last, so a listener can already query or write to the device from inside the
    // callback.
    if (m_listener)
        m_listener->hidDeviceMatched(id);
    return id;
}

void ClickerLink::detach(HidDeviceId device)
{
    const auto it = m_devices.find(device);
    if (it == m_devices.end())
        return;
    if (it->second.clicker)
        it->second.clicker->setReportSink({});
    // Erased before the announcement, so the device already counts as unknown during the callback.
    m_devices.erase(it);
    if (m_listener)
        m_listener->hidDeviceRemoved(device);
}

void ClickerLink::deliver(HidDeviceId device, const quint8 *data, std::size_t length)
{
    if (m_listener && isAttached(device))
        m_listener->hidInputReport(device, data, length);
}

void ClickerLink::deliver(HidDeviceId device, const QByteArray &report)
{
    deliver(device, reinterpret_cast<const quint8 *>(report.constData()), std::size_t(report.size()));
}

HidManager::OpenResult ClickerLink::open(const HidMatch &, HidManagerListener *listener)
{
    // A refused open leaves m_listener as it was.
    if (m_openResult != OpenResult::Ok)
        return m_openResult;
    m_listener = listener;
    // The ids are copied because a callback that detaches a receiver would erase the map entry a
    // direct loop is standing on.
    std::vector<HidDeviceId> present;
    for (const auto &entry : m_devices)
        present.push_back(entry.first);
    for (HidDeviceId id : present)
        m_listener->hidDeviceMatched(id);
    return m_openResult;
}

bool ClickerLink::close()
{
    m_listener = nullptr;
    return true;
}

std::optional<qint64> ClickerLink::deviceProperty(HidDeviceId device, const QString &name) const
{
    const auto it = m_devices.find(device);
    if (it == m_devices.end())
        return std::nullopt;
    if (name == QLatin1String("MaxInputReportSize"))
        return it->second.maxInput;
    if (name == QLatin1String("MaxOutputReportSize"))
        return it->second.maxOutput;
    return std::nullopt;
}

bool ClickerLink::setReport(HidDeviceId device, const quint8 *data, std::size_t length)
{
    if (m_sendHook)
        m_sendHook(device);
    // Looked up only after the hook, which may have erased the entry.
    const auto it = m_devices.find(device);
    if (it == m_devices.end() || m_sendFails)
        return false;
    ++m_outputCount;
    if (m_recording)
        m_outputs.push_back({device, QByteArray(reinterpret_cast<const char *>(data), qsizetype(length))});
    // A clicker that answers at once re-enters the listener before setReport() returns.
    if (it->second.clicker)
        it->second.clicker->receiveOutput(data, length);
    return true;
}

bool ClickerLink::closeDevice(HidDeviceId device)
{
    return isAttached(device);
}

} // namespace Presenter
