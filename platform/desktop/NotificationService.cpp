#include "platform/desktop/NotificationService.h"

#include <QDBusConnectionInterface>

namespace Presenter {

bool hasNotificationService(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
}

} // namespace Presenter
