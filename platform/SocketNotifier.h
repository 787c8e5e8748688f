#pragma once

#include <QSocketNotifier>

#include <memory>

namespace Presenter {

// Stops watching at once but deletes the notifier from the event loop, so it
// may be dropped from inside its own activated() signal, as happens when a
// listener closes a device while a report is being delivered.
struct SocketNotifierDeleter
{
    void operator()(QSocketNotifier *notifier) const
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
};
using SocketNotifierPtr = std::unique_ptr<QSocketNotifier, SocketNotifierDeleter>;

inline SocketNotifierPtr makeSocketNotifier(int fd, QSocketNotifier::Type type)
{
    return SocketNotifierPtr(new QSocketNotifier(fd, type));
}

} // namespace Presenter
