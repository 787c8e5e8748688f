#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace Presenter {

// What the desktop portal's requests have in common: one service and object,
// and an answer that comes as the Response signal of the request's object.
namespace PortalRequest {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString interface = QStringLiteral("org.freedesktop.portal.Request");

// Moves receiver's slot onResponse(uint, QVariantMap) from the request at
// current to the one at next (none when empty), and remembers next.
inline void listen(QDBusConnection &bus, QString &current, const QString &next, QObject *receiver)
{
    if (!current.isEmpty())
        bus.disconnect(service, current, interface, QStringLiteral("Response"), receiver,
            SLOT(onResponse(uint, QVariantMap)));
    current = next;
    if (!next.isEmpty())
        bus.connect(service, next, interface, QStringLiteral("Response"), receiver,
            SLOT(onResponse(uint, QVariantMap)));
}

} // namespace PortalRequest

} // namespace Presenter
