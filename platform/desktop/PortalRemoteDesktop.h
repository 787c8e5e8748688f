#pragma once

#include "platform/desktop/RelativePointer.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace Presenter {

// A pointer-only session of the desktop portal's remote desktop interface
// (org.freedesktop.portal.RemoteDesktop): the compositor moves its pointer by
// the amounts we send. Some desktops start it at once, others ask the user
// (once per session), so it is started when nothing is on the screen.
class PortalRemoteDesktop : public QObject, public RelativePointer
{
    Q_OBJECT

public:
    enum class State { Idle, Starting, Running, Refused, Unavailable };

    explicit PortalRemoteDesktop(const QDBusConnection &bus = QDBusConnection::sessionBus(),
        int stepTimeoutMs = defaultStepTimeoutMs, QObject *parent = nullptr);
    ~PortalRemoteDesktop() override;

    // Creates the session, asks for the pointer and starts it; done gets
    // Running, Refused (the user said no) or Unavailable, never before
    // start() returns. Only the first call starts anything.
    void start(std::function<void(State)> done);
    State state() const { return m_state; }

    bool isReady() const override { return m_state == State::Running; }
    void moveBy(const QPointF &delta) override;

    // The steps that need no answer from the user; the start may wait for
    // one as long as it takes.
    static constexpr int defaultStepTimeoutMs = 10000;

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    using Then = std::function<void(uint, const QVariantMap &)>;
    // Calls method with args and the options (a handle token added) and
    // hands the request's answer to then.
    void request(const QString &method, QList<QVariant> args, QVariantMap options, int timeoutMs, Then then);
    void listen(const QString &path);
    void finish(State state);

    QDBusConnection m_bus;
    int m_stepTimeoutMs;
    QTimer m_timeout;
    State m_state = State::Idle;
    std::function<void(State)> m_done;
    QString m_requestPath;
    Then m_then;
    QDBusObjectPath m_session;
    unsigned m_tokens = 0;
};

} // namespace Presenter
