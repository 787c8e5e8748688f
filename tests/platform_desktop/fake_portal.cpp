// A stand-in for the desktop portal's screenshot interface on the session
// bus, for tests. "fake_portal picture FILE" answers every request with a
// copy of FILE (the copy is handed over, as the real portal hands over its
// picture); "fake_portal error" refuses every request; "fake_portal denied"
// refuses too and keeps the user's "no" in a stand-in permission store, as
// a desktop does after its dialog was denied; "fake_portal silent" takes
// every request and never answers. It prints "ready"
// once it owns the portal's name and "request" for every request taken, and
// ends with its bus, after a minute or at SIGTERM, SIGINT or SIGHUP, each
// time removing the folder of its copies.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// The signal handler only writes a byte; the event loop then ends in order,
// so the temporary folder goes with its owner.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

class ScreenshotPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    ScreenshotPortal(QString picture, QString folder, bool silent)
        : m_picture(std::move(picture))
        , m_folder(std::move(folder))
        , m_silent(silent)
    { }

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        std::puts("request");
        std::fflush(stdout);
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QDBusObjectPath handle(
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString()));
        // The answer comes as a signal after the reply, as the portal's does.
        if (!m_silent)
            QTimer::singleShot(20, this, [this, handle] { respond(handle); });
        return handle;
    }

private:
    void respond(const QDBusObjectPath &handle)
    {
        uint response = 2;
        QVariantMap results;
        if (!m_picture.isEmpty()) {
            const QString copy = QStringLiteral("%1/shot%2.png").arg(m_folder).arg(++m_count);
            if (QFile::copy(m_picture, copy)) {
                response = 0;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(copy).toString());
            }
        }
        QDBusMessage signal = QDBusMessage::createSignal(
            handle.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        QDBusConnection::sessionBus().send(signal);
    }

    QString m_picture;
    QString m_folder;
    int m_count = 0;
    bool m_silent = false;
};

// The desktop's permission store, holding a "no" for screenshots.
class PermissionStore : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")

public slots:
    QMap<QString, QStringList> Lookup(const QString &table, const QString &id, QDBusVariant &data)
    {
        data = QDBusVariant(QVariant(0));
        if (table == u"screenshot" && id == u"screenshot")
            return {{QString(), {QStringLiteral("no")}}};
        return {};
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || (args[1] == u"picture" && args.size() < 3)) {
        std::fputs("usage: fake_portal picture FILE | error | denied | silent\n", stderr);
        return 2;
    }
    if (::pipe(signalPipe) != 0) {
        std::perror("fake_portal: pipe");
        return 1;
    }
    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    QTemporaryDir folder;
    ScreenshotPortal portal(args[1] == u"picture" ? args[2] : QString(), folder.path(), args[1] == u"silent");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fputs("fake_portal: cannot take the portal's name\n", stderr);
        return 1;
    }
    PermissionStore store;
    if (args[1] == u"denied") {
        qDBusRegisterMetaType<QMap<QString, QStringList>>();
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), &store,
                QDBusConnection::ExportAllSlots)
            || !bus.registerService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"))) {
            std::fputs("fake_portal: cannot take the permission store's name\n", stderr);
            return 1;
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "fake_portal.moc"
