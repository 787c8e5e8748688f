#pragma once

#include "platform/HidrawDiscovery.h"
#include "platform/SocketNotifier.h"

#include <memory>

struct udev;
struct udev_monitor;

namespace Presenter {

// hidraw nodes from libudev: an enumeration for the present ones and a
// monitor on the "hidraw" subsystem, whose socket is watched on the event
// loop. Its events arrive after udev has applied its rules, so a node that
// appears is already accessible when the rules grant access; the enumeration
// also lists nodes udev has not reached yet.
class UdevHidrawDiscovery : public HidrawDiscovery
{
public:
    UdevHidrawDiscovery();
    ~UdevHidrawDiscovery() override;

    HidManager::OpenResult start(Listener *listener) override;
    QList<HidrawNode> present() override;
    void stop() override;

private:
    struct UdevDeleter
    {
        void operator()(udev *handle) const;
    };
    struct MonitorDeleter
    {
        void operator()(udev_monitor *monitor) const;
    };

    void receive();

    Listener *m_listener = nullptr;
    std::unique_ptr<udev, UdevDeleter> m_udev;
    std::unique_ptr<udev_monitor, MonitorDeleter> m_monitor;
    SocketNotifierPtr m_notifier;
};

} // namespace Presenter
