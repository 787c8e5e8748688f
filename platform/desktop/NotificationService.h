#pragma once

#include <QDBusConnection>

namespace Presenter {

// Whether anyone owns the desktop's notification service
// (org.freedesktop.Notifications) on the bus: the tray's messages go there,
// and without an owner they are never seen.
bool hasNotificationService(const QDBusConnection &bus = QDBusConnection::sessionBus());

} // namespace Presenter
