#pragma once

#include "device/HidManager.h"
#include "platform/FileDescriptor.h"
#include "platform/HidDeviceProperties.h"
#include "platform/HidrawDiscovery.h"
#include "platform/SocketNotifier.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace Presenter {

// The receiver as Linux shows it: a hidraw node. Identity comes from sysfs
// (the parent HID device's uevent and the report descriptor), reports from
// the node, read without blocking on the event loop.
class HidrawManager : public QObject, public HidManager, private HidrawDiscovery::Listener
{
    Q_OBJECT

public:
    // Opens a node for reading and writing without blocking; on failure
    // answers an invalid descriptor and sets error to the errno value.
    using NodeOpener = std::function<FileDescriptor(const QString &path, int &error)>;

    // The system's devices: libudev, /sys and /dev.
    HidrawManager();
    // Any discovery over any tree; an empty opener opens the path itself.
    HidrawManager(std::unique_ptr<HidrawDiscovery> discovery, const QString &sysfsRoot,
        const QString &devRoot, NodeOpener opener = {});
    ~HidrawManager() override;

    OpenResult open(const HidMatch &match, HidManagerListener *listener) override;
    bool close() override;
    std::optional<qint64> deviceProperty(HidDeviceId device, const QString &name) const override;
    bool setReport(HidDeviceId device, const quint8 *data, std::size_t length) override;
    bool closeDevice(HidDeviceId device) override;

    // Where the installed udev rule that grants access to the receiver lives.
    static QString udevRulePath();

private:
    struct Device
    {
        // Below the sysfs root, as the discovery names it.
        QString sysPath;
        HidDeviceProperties identity;
        FileDescriptor fd;
        SocketNotifierPtr notifier;
    };

    void hidrawAdded(const HidrawNode &node) override;
    void hidrawRemoved(const HidrawNode &node) override;

    // From the node's folder in sysfs (<root>/devices/.../hidraw/hidrawN).
    std::optional<HidDeviceProperties> readIdentity(const QString &nodeDir) const;
    bool matches(const HidDeviceProperties &identity) const;
    void readReports(HidDeviceId id);
    // Forgets the device and closes its node; tells the listener when asked.
    void drop(HidDeviceId id, bool notify);

    std::unique_ptr<HidrawDiscovery> m_discovery;
    const QString m_sysfsRoot;
    const QString m_devRoot;
    NodeOpener m_opener;

    HidMatch m_match;
    HidManagerListener *m_listener = nullptr;
    bool m_open = false;
    HidDeviceId m_lastId = 0;
    std::map<HidDeviceId, Device> m_devices;
    // One report per read(); hidraw's own limit on a report.
    std::array<quint8, 16384> m_buffer{};
};

} // namespace Presenter
