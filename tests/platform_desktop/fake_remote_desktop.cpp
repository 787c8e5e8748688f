// A stand-in for the desktop portal's remote desktop interface on the
// session bus, for tests. "fake_remote_desktop allow" starts every session
// with the devices asked for; "refuse" answers the start as a user who
// cancelled the dialog; "fail" answers the session's creation with an
// error, as a portal without a working backend does. It prints "ready" once
// it owns the portal's name, then one line per call: "create", "select
// TYPES", "start", "motion DX DY"; it ends with its bus or after a minute.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include <cstdio>

namespace {

class RemoteDesktopPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")

public:
    explicit RemoteDesktopPortal(QString mode)
        : m_mode(std::move(mode))
    { }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        say("create");
        const QString session
            = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                  .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        if (m_mode == u"fail")
            return answer(message, options, 2, {});
        return answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }

    QDBusObjectPath SelectDevices(
        const QDBusObjectPath &, const QVariantMap &options, const QDBusMessage &message)
    {
        m_types = options.value(QStringLiteral("types")).toUInt();
        say(QStringLiteral("select %1").arg(m_types));
        return answer(message, options, 0, {});
    }

    QDBusObjectPath Start(
        const QDBusObjectPath &, const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        say("start");
        if (m_mode == u"refuse")
            return answer(message, options, 1, {});
        return answer(message, options, 0, {{QStringLiteral("devices"), m_types}});
    }

    void NotifyPointerMotion(const QDBusObjectPath &, const QVariantMap &, double dx, double dy)
    {
        say(QStringLiteral("motion %1 %2").arg(dx).arg(dy));
    }

private:
    static QString sender(const QDBusMessage &message)
    {
        QString name = message.service().mid(1);
        name.replace(u'.', u'_');
        return name;
    }

    static void say(const QString &line)
    {
        std::puts(qPrintable(line));
        std::fflush(stdout);
    }

    // The answer comes as a signal after the reply, as the portal's does.
    QDBusObjectPath answer(
        const QDBusMessage &message, const QVariantMap &options, uint response, const QVariantMap &results)
    {
        const QDBusObjectPath handle(
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender(message), options.value(QStringLiteral("handle_token")).toString()));
        QTimer::singleShot(20, this, [handle, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                handle.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection::sessionBus().send(signal);
        });
        return handle;
    }

    QString m_mode;
    uint m_types = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || !(args[1] == u"allow" || args[1] == u"refuse" || args[1] == u"fail")) {
        std::fputs("usage: fake_remote_desktop allow | refuse | fail\n", stderr);
        return 2;
    }
    RemoteDesktopPortal portal(args[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fputs("fake_remote_desktop: cannot take the portal's name\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "fake_remote_desktop.moc"
