/*
 * Lists hidraw nodes through libudev and reports their coming and going to a listener. start()
 * creates the udev context, subscribes a monitor to the subsystem and watches its socket, whose
 * events receive() turns into listener calls. present() needs the context that start() made and
 * returns an empty list before that. A node that appears between the two calls may both be listed
 * and reported, so a listener has to bear seeing it twice.
 */
#include "platform/UdevHidrawDiscovery.h"

#include <libudev.h>

#include <cstring>

namespace Presenter {

namespace {

constexpr const char *Subsystem = "hidraw";

struct EnumerateDeleter
{
    // Each libudev object is reference counted in C; the deleters give back the one reference held
    // here on every return path.
    void operator()(udev_enumerate *enumerate) const { udev_enumerate_unref(enumerate); }
};
struct DeviceDeleter
{
    void operator()(udev_device *device) const { udev_device_unref(device); }
};

HidrawNode nodeOf(udev_device *device, bool initialized)
{
    return HidrawNode{QString::fromUtf8(udev_device_get_sysname(device)),
        QString::fromUtf8(udev_device_get_devpath(device)), initialized};
}

} // namespace

void UdevHidrawDiscovery::UdevDeleter::operator()(udev *handle) const
{
    udev_unref(handle);
}

void UdevHidrawDiscovery::MonitorDeleter::operator()(udev_monitor *monitor) const
{
    udev_monitor_unref(monitor);
}

UdevHidrawDiscovery::UdevHidrawDiscovery() = default;

UdevHidrawDiscovery::~UdevHidrawDiscovery()
{
    stop();
}

HidManager::OpenResult UdevHidrawDiscovery::start(Listener *listener)
{
    stop();
    m_udev.reset(udev_new());
    if (!m_udev)
        return HidManager::OpenResult::CreateFailed;

    // The "udev" source sends events once the rules ran, not the raw kernel ones.
    m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
    // The filter is set before receiving begins, so that no events of other subsystems get queued.
    // On failure only the monitor is dropped; the context stays and present() can still enumerate.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), Subsystem, nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor.get()) < 0) {
        m_monitor.reset();
        return HidManager::OpenResult::OpenFailed;
    }
    const int fd = udev_monitor_get_fd(m_monitor.get());
    if (fd < 0) {
        m_monitor.reset();
        return HidManager::OpenResult::OpenFailed;
    }
    m_listener = listener;
    m_notifier = makeSocketNotifier(fd, QSocketNotifier::Read);
    // The notifier is also the connection's context, so the lambda and its captured this go away
    // with it.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { receive(); });
    return HidManager::OpenResult::Ok;
}

// A failed enumeration gives an empty list, the same as no nodes at all.
QList<HidrawNode> UdevHidrawDiscovery::present()
{
    QList<HidrawNode> nodes;
    if (!m_udev)
        return nodes;
    std::unique_ptr<udev_enumerate, EnumerateDeleter> enumerate(udev_enumerate_new(m_udev.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), Subsystem) < 0
        || udev_enumerate_scan_devices(enumerate.get()) < 0)
        return nodes;
    udev_list_entry *entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        std::unique_ptr<udev_device, DeviceDeleter> device(
            udev_device_new_from_syspath(m_udev.get(), udev_list_entry_get_name(entry)));
        // A node may vanish between the scan and this lookup, which then yields null. A negative
        // answer about initialization, an error, counts as not initialized.
        if (device && udev_device_get_sysname(device.get()) && udev_device_get_devpath(device.get()))
            nodes.append(nodeOf(device.get(), udev_device_get_is_initialized(device.get()) > 0));
    }
    return nodes;
}

// The notifier goes first because it watches the monitor's socket. Safe to repeat, and the
// listener may call it from a callback: receive() checks m_monitor before taking the next event.
void UdevHidrawDiscovery::stop()
{
    m_notifier.reset();
    m_monitor.reset();
    m_udev.reset();
    m_listener = nullptr;
}

void UdevHidrawDiscovery::receive()
{
    // The monitor socket is non-blocking: drain what is queued.
    while (m_monitor) {
        // Null means that nothing more can be read now, and the notifier fires again with the next
        // event.
        std::unique_ptr<udev_device, DeviceDeleter> device(udev_monitor_receive_device(m_monitor.get()));
        if (!device)
            return;
        const char *action = udev_device_get_action(device.get());
        if (!action || !udev_device_get_sysname(device.get()) || !udev_device_get_devpath(device.get())
            || !m_listener)
            continue;
        // This source speaks only once the rules ran: every node it names
        // is initialized. A "change" (udevadm trigger after a new rule) may
        // make a node readable that was not.
        const HidrawNode node = nodeOf(device.get(), true);
        // Other actions, such as "bind", are passed over.
        if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0)
            m_listener->hidrawAdded(node);
        else if (std::strcmp(action, "remove") == 0)
            m_listener->hidrawRemoved(node);
    }
}

} // namespace Presenter
