#include "platform/desktop/PortalRemoteDesktop.h"

#include "platform/desktop/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace Presenter {

namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

constexpr uint pointerDevice = 2;
// The answers of a request: 1 when the user cancelled the dialog.
constexpr uint userCancelled = 1;

} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(const QDBusConnection &bus, int stepTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_stepTimeoutMs(stepTimeoutMs)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(State::Unavailable); });
}

PortalRemoteDesktop::~PortalRemoteDesktop() = default;

void PortalRemoteDesktop::start(std::function<void(State)> done)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Starting;
    m_done = std::move(done);
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, this, [this] { finish(State::Unavailable); });
        return;
    }
    const QString sessionToken = QStringLiteral("presenter_session%1").arg(++m_tokens);
    request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), sessionToken}},
        m_stepTimeoutMs, [this](uint response, const QVariantMap &results) {
            const QString session = results.value(QStringLiteral("session_handle")).toString();
            if (response != 0 || session.isEmpty()) {
                finish(State::Unavailable);
                return;
            }
            m_session = QDBusObjectPath(session);
            request(QStringLiteral("SelectDevices"), {QVariant::fromValue(m_session)},
                {{QStringLiteral("types"), pointerDevice}}, m_stepTimeoutMs,
                [this](uint response, const QVariantMap &) {
                    if (response != 0) {
                        finish(State::Unavailable);
                        return;
                    }
                    // The desktop may ask the user here, for as long as it takes.
                    request(QStringLiteral("Start"), {QVariant::fromValue(m_session), QString()}, {}, -1,
                        [this](uint response, const QVariantMap &results) {
                            const uint devices = results.value(QStringLiteral("devices")).toUInt();
                            if (response == 0 && (devices & pointerDevice))
                                finish(State::Running);
                            else
                                finish(response == userCancelled || response == 0 ? State::Refused
                                                                                  : State::Unavailable);
                        });
                });
        });
}

void PortalRemoteDesktop::request(
    const QString &method, QList<QVariant> args, QVariantMap options, int timeoutMs, Then then)
{
    // The portal names the request object after our connection and a token
    // of ours; listening there before asking cannot miss a quick answer.
    const QString token = QStringLiteral("presenter%1").arg(++m_tokens);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    m_then = std::move(then);
    listen(QStringLiteral("%1/request/%2/%3").arg(PortalRequest::path, sender, token));
    options.insert(QStringLiteral("handle_token"), token);

    QDBusMessage call
        = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::path, remoteDesktop, method);
    args << options;
    call.setArguments(args);
    if (timeoutMs > 0)
        m_timeout.start(timeoutMs);
    else
        m_timeout.stop();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_stepTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (m_state != State::Starting)
            return;
        if (reply.isError()) {
            finish(State::Unavailable);
            return;
        }
        // Older portals choose the path themselves.
        if (reply.value().path() != m_requestPath)
            listen(reply.value().path());
    });
}

void PortalRemoteDesktop::listen(const QString &path)
{
    PortalRequest::listen(m_bus, m_requestPath, path, this);
}

void PortalRemoteDesktop::onResponse(uint response, const QVariantMap &results)
{
    if (m_state != State::Starting || !m_then)
        return;
    m_timeout.stop();
    const Then then = std::move(m_then);
    m_then = nullptr;
    listen({});
    then(response, results);
}

void PortalRemoteDesktop::finish(State state)
{
    if (m_state != State::Starting)
        return;
    m_timeout.stop();
    m_then = nullptr;
    listen({});
    m_state = state;
    if (m_done)
        m_done(state);
}

void PortalRemoteDesktop::moveBy(const QPointF &delta)
{
    if (m_state != State::Running || delta.isNull())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalRequest::service, PortalRequest::path, remoteDesktop, QStringLiteral("NotifyPointerMotion"));
    call << QVariant::fromValue(m_session) << QVariantMap() << delta.x() << delta.y();
    // Fire and forget: the pointer follows at the rate of the reports.
    call.setAutoStartService(false);
    m_bus.send(call);
}

} // namespace Presenter
