#pragma once

#include "device/HidManager.h"

#include <QList>
#include <QString>

namespace Presenter {

// One hidraw node as udev tells of it. The kernel name ("hidraw3") is reused
// as soon as a device goes, so a device is known by its sysfs path, which
// holds the HID device's own sequence number
// ("/devices/.../0003:0C45:8206.0007/hidraw/hidraw3", below the sysfs root).
struct HidrawNode
{
    QString name;
    QString sysPath;
    // udev has run its rules over the node, so the access they grant is
    // there; until then a node is root's alone.
    bool initialized = true;
};

// Tells which hidraw nodes exist and when they come and go. The system's
// comes from libudev; tests list a fake sysfs tree and announce changes
// themselves.
class HidrawDiscovery
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A node appeared, or udev went over it again ("change").
        virtual void hidrawAdded(const HidrawNode &node) = 0;
        virtual void hidrawRemoved(const HidrawNode &node) = 0;
    };

    virtual ~HidrawDiscovery() = default;

    // Starts watching for changes, reported from the event loop.
    virtual HidManager::OpenResult start(Listener *listener) = 0;
    // The nodes present now.
    virtual QList<HidrawNode> present() = 0;
    virtual void stop() = 0;
};

} // namespace Presenter
