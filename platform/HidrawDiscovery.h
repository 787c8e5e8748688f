#pragma once

#include "device/HidManager.h"

#include <QString>
#include <QStringList>

namespace Presenter {

// Tells which hidraw nodes exist and when they come and go, by kernel name
// ("hidraw3"). The system's comes from libudev; tests list a fake sysfs tree
// and announce changes themselves.
class HidrawDiscovery
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void hidrawAdded(const QString &name) = 0;
        virtual void hidrawRemoved(const QString &name) = 0;
    };

    virtual ~HidrawDiscovery() = default;

    // Starts watching for changes, reported from the event loop.
    virtual HidManager::OpenResult start(Listener *listener) = 0;
    // The nodes present now.
    virtual QStringList present() = 0;
    virtual void stop() = 0;
};

} // namespace Presenter
