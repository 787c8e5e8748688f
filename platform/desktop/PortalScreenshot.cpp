#include "platform/desktop/PortalScreenshot.h"

#include "platform/desktop/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QUrl>

namespace Presenter {

namespace {

const QString permissionStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

using Permissions = QMap<QString, QStringList>;

} // namespace

PortalScreenshot::PortalScreenshot(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish({}); });
}

PortalScreenshot::~PortalScreenshot() = default;

void PortalScreenshot::take(Done done)
{
    m_waiting.push_back(std::move(done));
    if (m_waiting.size() > 1)
        return;
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, this, [this] { finish({}); });
        return;
    }
    // The portal names the request object after our connection and a token
    // of ours; listening there before asking cannot miss a quick answer.
    const QString token = QStringLiteral("presenter%1").arg(++m_requests);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    listen(QStringLiteral("%1/request/%2/%3").arg(PortalRequest::path, sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::path,
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false},
        {QStringLiteral("modal"), false}};
    call << QString() << options;
    m_timeout.start();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeout.interval()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            finish({});
            return;
        }
        // Older portals choose the path themselves.
        if (reply.value().path() != m_requestPath)
            listen(reply.value().path());
    });
}

void PortalScreenshot::listen(const QString &path)
{
    PortalRequest::listen(m_bus, m_requestPath, path, this);
}

void PortalScreenshot::onResponse(uint response, const QVariantMap &results)
{
    if (m_waiting.empty())
        return;
    if (response != 0) {
        lookUpRefusal();
        return;
    }
    m_refused = false;
    QImage picture;
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (uri.isLocalFile()) {
        const QString file = uri.toLocalFile();
        picture.load(file);
        // Taken for the magnifier, not by the user: it does not stay in
        // their pictures.
        QFile::remove(file);
    }
    finish(picture);
}

void PortalScreenshot::lookUpRefusal()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Permissions>();
        return true;
    }();
    Q_UNUSED(registered);
    // Programs outside a sandbox are stored under the empty application id.
    QDBusMessage call = QDBusMessage::createMethodCall(permissionStore,
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), permissionStore,
        QStringLiteral("Lookup"));
    call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<Permissions, QDBusVariant> reply = *w;
        m_refused = !reply.isError() && reply.argumentAt<0>().value(QString()).contains(QStringLiteral("no"));
        finish({});
    });
}

void PortalScreenshot::finish(const QImage &picture)
{
    m_timeout.stop();
    PortalRequest::listen(m_bus, m_requestPath, {}, this);
    std::vector<Done> waiting;
    waiting.swap(m_waiting);
    for (const Done &done : waiting)
        done(picture);
}

} // namespace Presenter
