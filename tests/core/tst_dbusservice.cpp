// The scripting interface on a bus of the test's own: a dbus-daemon from the
// suite's sealed config (tests/support/session-bus.conf), which names no
// service folder, so nothing of the machine's starts.

#include "AppDelegateFixture.h"

#include "core/DBusService.h"
#include "core/InstanceCommand.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

// Runs a dbus-daemon as a child process for as long as the object lives and hands out connections
// to it. The constructor cannot return a failure, so it leaves address empty instead; callers
// check that before they connect.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString config = m_dir.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The suite's sealed session bus, listening in the test's folder.
        file.write(QStringLiteral("<busconfig><include>%1/tests/support/session-bus.conf</include>"
                                  "<listen>unix:dir=%2</listen></busconfig>")
                       .arg(QStringLiteral(PRESENTER_SOURCE_DIR), m_dir.path())
                       .toUtf8());
        // Closing writes out what QFile still buffers. The daemon reads the file as it starts and
        // would otherwise find it incomplete.
        file.close();
        // Without --nofork the daemon could detach and no longer be the process that the
        // destructor ends. The config gives only a folder for the socket, so the full address is
        // known once the daemon prints it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return;
        // Polls in steps of 100 ms, for ten seconds at most, until a complete line has arrived;
        // one read could return before the daemon has printed its address.
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a table for the whole process and returns the existing one
        // when a name is used again. Every Rig uses the names service and client, so without this
        // the next one would get connections to a daemon that is gone.
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        // Waits for the exit, so that the daemon is normally gone before the folder with its
        // socket and config is removed.
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString &name)
    {
        // Remembered for the destructor. The names must differ within one bus, or two callers
        // would share a connection.
        m_names << name;
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    // Declared before the process and so destroyed after it: the folder outlasts the daemon that
    // uses it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QStringList m_names;
};

// "method Name(in types)->(out types)" and "property Name type access" of
// one interface in an introspection document.
QSet<QString> members(const QString &xml, const QString &interface)
{
    // A set, so two documents that list the same members in a different order compare equal.
    QSet<QString> found;
    QXmlStreamReader reader(xml);
    // True while the reader is within the wanted interface. The document of a running object also
    // describes standard interfaces, whose members must not be mixed in.
    bool inside = false;
    QString method, in, out;
    // A syntax error also counts as the end, so a broken document gives the members found up to
    // that point.
    while (!reader.atEnd()) {
        reader.readNext();
        const QString tag = reader.name().toString();
        if (reader.isStartElement()) {
            const auto attributes = reader.attributes();
            if (tag == "interface")
                inside = attributes.value("name") == interface;
            else if (inside && tag == "method") {
                // The types of the arguments follow in child elements, so the entry can be written
                // only at the closing tag.
                method = attributes.value("name").toString();
                in.clear();
                out.clear();
            } else if (inside && tag == "arg" && !method.isEmpty())
                (attributes.value("direction") == QLatin1String("out") ? out : in)
                    += attributes.value("type").toString();
            else if (inside && tag == "property")
                found << QStringLiteral("property %1 %2 %3")
                             .arg(attributes.value("name"), attributes.value("type"),
                                 attributes.value("access"));
        } else if (reader.isEndElement()) {
            if (tag == "interface")
                inside = false;
            else if (tag == "method" && inside) {
                // The types are joined without separators: a method Foo with a string and an int
                // going in and a bool coming out gives "method Foo(si)->(b)".
                found << QStringLiteral("method %1(%2)->(%3)").arg(method, in, out);
                // An empty name means no method is open, so the arguments of a signal that follows
                // are passed over.
                method.clear();
            }
        }
    }
    return found;
}

// A remote call from the test's client, answered by the service on the same
// event loop.
QDBusMessage send(
    QDBusConnection &client, const QString &interface, const QString &method, const QVariantList &args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        DBusService::serviceName, DBusService::objectPath, interface, method);
    message.setArguments(args);
    // The call must not block: the service answers from this same thread, and a blocking call
    // would stop the event loop that has to deliver the answer.
    QDBusPendingCall pending = client.asyncCall(message);
    QDeadlineTimer deadline(5000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // When the five seconds run out this is not a ReplyMessage, so a caller that checks the type
    // sees the failure.
    return pending.reply();
}

// For methods of the service's own interface; send itself also reaches the standard interfaces of
// the object.
QDBusMessage callAndWait(QDBusConnection &client, const QString &method, const QVariantList &args = {})
{
    return send(client, DBusService::interfaceName, method, args);
}

// Asks over the bus on each call, so the value is the service's present one and not what a signal
// last reported.
QVariant readProperty(QDBusConnection &client, const QString &name)
{
    const QDBusMessage reply = send(client, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {DBusService::interfaceName, name});
    // A failed read gives an invalid QVariant, which does not equal the valid values the tests
    // expect.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get returns its value wrapped in a D-Bus variant, hence the second unwrapping.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The service over a delegate of recording stand-ins, on a bus of its own,
// and a client of the test's.
struct Rig
{
    // The order of these members matters. The service is built from parts of the fixture, which
    // must exist first, and the bus, declared first, is destroyed last, after the service and the
    // client.
    PrivateBus bus;
    Fixture f;
    DBusService service{f.delegate, f.usbHid, f.config};
    // Only a placeholder without a connection until up() assigns the real one.
    QDBusConnection client{QString()};
    // Must succeed before a test uses client. It fails when the daemon gave no address, when the
    // service cannot register, or when the client cannot connect. Service and client get separate
    // connections, so calls and signals really cross the bus.
    bool up()
    {
        if (bus.address.isEmpty() || !service.registerOn(bus.connect("service")))
            return false;
        client = bus.connect("client");
        return client.isConnected();
    }
};

// Keeps the property changes signalled by the service in order of arrival, one map for each
// signal, so tests can ask for a property's last value or count the signals.
class ChangeRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> changes;
    QVariant latest(const QString &name) const
    {
        // Searches from the newest back, because a signal need not carry every property: the last
        // value of one may be in an older map.
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->contains(name))
                return it->value(name);
        }
        // Invalid as long as the property was never signalled, so a QTRY_COMPARE on it goes on
        // waiting.
        return {};
    }
public slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // The standard signal serves all interfaces of the object; the argument tells which one
        // changed.
        if (interface == DBusService::interfaceName)
            changes << changed;
    }
};

} // namespace

class TestDBusService : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a missing daemon is reported as such and not as
    // a bus that failed to start.
    void init()
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            PRESENTER_MISSING_TOOL("dbus-daemon is not installed (Debian package dbus-daemon)");
    }

    // What the package installs for scripts to read is what the running
    // object offers, method by method and property by property.
    void installedDescriptionMatches()
    {
        Rig rig;
        QVERIFY(rig.up());
        const QDBusMessage reply = send(
            rig.client, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QFile installed(
            QStringLiteral(PRESENTER_SOURCE_DIR "/resources/dbus/io.github.presenter.Presenter.xml"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        const QSet<QString> live = members(reply.arguments().first().toString(), DBusService::interfaceName);
        const QSet<QString> shipped
            = members(QString::fromUtf8(installed.readAll()), DBusService::interfaceName);
        // Two empty sets would compare equal, for instance after a wrong interface name.
        QVERIFY(!live.isEmpty());
        QCOMPARE(live, shipped);
        // Every verb of the command socket is a method.
        for (const QString &verb : instanceVerbs()) {
            // Builds the method name from the verb: black-screen splits into black and screen,
            // each gets a capital, and BlackScreen is looked for as a method without arguments or
            // result.
            QString method;
            for (const QString &word : verb.split(u'-'))
                method += word.left(1).toUpper() + word.mid(1);
            QVERIFY2(live.contains(QStringLiteral("method %1()->()").arg(method)), qPrintable(verb));
        }
    }

    // A second instance never takes the name from the first.
    void nameIsTakenOnce()
    {
        PrivateBus bus;
        QVERIFY(!bus.address.isEmpty());
        Fixture f;
        DBusService first(f.delegate, f.usbHid, f.config);
        DBusService second(f.delegate, f.usbHid, f.config);
        // Two connections to one daemon stand in for two running instances. Both services live
        // until the end, so the first still holds the name when the second asks for it.
        QVERIFY(first.registerOn(bus.connect("first")));
        QVERIFY(!second.registerOn(bus.connect("second")));
    }

    // The clicker and the methods drive the modes; each change of a
    // watched property is signalled, and reads answer the same.
    void statePublished()
    {
        Rig rig;
        QVERIFY(rig.up());
        Fixture &f = rig.f;
        QDBusConnection &client = rig.client;
        ChangeRecorder recorder;
        // Subscribed before anything changes, so that no signal is missed. The slot is matched by
        // its text, which must agree with the recorder's declaration.
        QVERIFY(client.connect(DBusService::serviceName, DBusService::objectPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), &recorder,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));

        QCOMPARE(readProperty(client, "ActiveMode"), QVariant("none"));
        QCOMPARE(readProperty(client, "ClickerConnected"), QVariant(false));

        f.usbHid.setMessageSink(&f.delegate);
        f.receiver = f.link.attach(20, 8, &f.clicker);
        f.clicker.powerOn();
        // The device opens after some exchange with the virtual clicker, so its time is moved on
        // by one status interval at a time, ten at most.
        for (int i = 0; i < 10 && !f.usbHid.isDeviceOpen(); ++i)
            f.clicker.advance(VirtualClicker::StatusIntervalMs);
        QVERIFY(f.usbHid.isDeviceOpen());
        QCOMPARE(readProperty(client, "ClickerConnected"), QVariant(true));
        // The signal arrives through the event loop and may come later than the read above, hence
        // the waiting comparison.
        QTRY_COMPARE(recorder.latest("ClickerConnected"), QVariant(true));
        int status = 0;
        bool low = false;
        // Compared with what the device layer reports, so the test does not depend on the virtual
        // clicker's charge.
        QCOMPARE(readProperty(client, "BatteryLevel").toInt(), f.usbHid.getBatteryStatus(status, low));

        f.clicker.pressLaser();
        QTRY_COMPARE(recorder.latest("ActiveMode"), QVariant("scene"));
        // Not waited for: the scene has to be signalled no later than the mode it belongs to.
        QCOMPARE(recorder.latest("Scene"), QVariant("spotlight"));
        f.clicker.releaseLaser();
        QTRY_COMPARE(recorder.latest("ActiveMode"), QVariant("none"));
        QCOMPARE(recorder.latest("Scene"), QVariant("none"));

        QCOMPARE(callAndWait(client, "BlackScreen").type(), QDBusMessage::ReplyMessage);
        QVERIFY(f.delegate.isBlackScreenEnabled());
        QTRY_COMPARE(recorder.latest("ActiveMode"), QVariant("black-screen"));
        // The same method switches the black screen off again.
        callAndWait(client, "BlackScreen");
        QTRY_COMPARE(recorder.latest("ActiveMode"), QVariant("none"));

        f.config.setTimerDuration(600);
        callAndWait(client, "TimerRestart");
        QCOMPARE(readProperty(client, "TimerRemaining").toUInt(), 600u);
        // The fixture's clock is moved by hand, so no real time passes: 600 less 60 leaves the 540
        // expected after the pause.
        f.clock.advance(60);
        callAndWait(client, "TimerPause");
        QTRY_COMPARE(recorder.latest("TimerPaused"), QVariant(true));
        QCOMPARE(readProperty(client, "TimerRemaining").toUInt(), 540u);

        // Nothing changed, nothing sent.
        const qsizetype before = recorder.changes.size();
        // The timer is already paused, so this call changes no property.
        callAndWait(client, "TimerPause");
        // Gives an unwanted signal time to arrive; counting at once could miss it.
        QTest::qWait(50);
        QCOMPARE(recorder.changes.size(), before);
    }

    // Sizes as the aperture keys store them: 0-100 for the three scenes.
    void setSceneSize_data()
    {
        // The rows lie on both sides of the limits: 100 is taken and 101 refused, 0 is taken and
        // -1 refused.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("taken");
        QTest::newRow("spotlight at the top") << "spotlight" << 100 << true;
        QTest::newRow("spotlight past the top") << "spotlight" << 101 << false;
        QTest::newRow("magnifier at the bottom") << "magnifier" << 0 << true;
        QTest::newRow("magnifier below the bottom") << "magnifier" << -1 << false;
        QTest::newRow("laser") << "laser" << 37 << true;
        QTest::newRow("unknown scene") << "disco" << 50 << false;
    }

    void setSceneSize()
    {
        QFETCH(QString, scene);
        QFETCH(int, level);
        QFETCH(bool, taken);
        Rig rig;
        QVERIFY(rig.up());
        Fixture &f = rig.f;
        QDBusConnection &client = rig.client;
        // The sizes before the call, against which a refused call and the two scenes not addressed
        // are checked.
        const int spotlight = f.config.scaleLevelSpotlight();
        const int magnifier = f.config.scaleLevelMagnifier();
        const int laser = f.config.scaleLevelLaser();
        const QDBusMessage reply = callAndWait(client, "SetSceneSize", {scene, level});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // A refusal is an ordinary reply holding false, not a D-Bus error.
        QCOMPARE(reply.arguments().value(0).toBool(), taken);
        // With spotlight and 100 the first comparison expects 100 and the other two the old sizes;
        // with spotlight and 101 all three expect the old ones.
        QCOMPARE(f.config.scaleLevelSpotlight(), taken && scene == "spotlight" ? level : spotlight);
        QCOMPARE(f.config.scaleLevelMagnifier(), taken && scene == "magnifier" ? level : magnifier);
        QCOMPARE(f.config.scaleLevelLaser(), taken && scene == "laser" ? level : laser);
    }

    // The pen as the keyboard's pens store it: a colour of theirs or the
    // laser's, 1-24 px.
    void setPen_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("taken");
        QTest::newRow("green, widest") << "#43a047" << 24 << true;
        QTest::newRow("past the widest") << "#43a047" << 25 << false;
        QTest::newRow("laser colour, thinnest") << "" << 1 << true;
        QTest::newRow("below the thinnest") << "" << 0 << false;
        // The width 3 is within the range, so the colour alone causes the refusal.
        QTest::newRow("a colour name") << "green" << 3 << false;
    }

    void setPen()
    {
        QFETCH(QString, color);
        QFETCH(int, width);
        QFETCH(bool, taken);
        Rig rig;
        QVERIFY(rig.up());
        Fixture &f = rig.f;
        QDBusConnection &client = rig.client;
        // No row uses this colour or this width, so a call that was taken can be told from one
        // that changed nothing.
        f.config.setMarkupPenColor("#e53935");
        f.config.setMarkupPenWidth(5);
        const QDBusMessage reply = callAndWait(client, "SetPen", {color, width});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().value(0).toBool(), taken);
        // A refusal leaves both values alone: green with width 25 must not store the green.
        QCOMPARE(f.config.markupPenColor(), taken ? color : QStringLiteral("#e53935"));
        QCOMPARE(f.config.markupPenWidth(), taken ? width : 5);
        // Markup started afterwards draws with it.
        f.delegate.selfMarkup(1, 0);
        QCOMPARE(f.delegate.markupPen().width, taken ? width : 5);
    }

    // An open scene of that kind takes the new size at once; another
    // scene's size waits for its next opening.
    void openSceneResizes()
    {
        // Works on the delegate directly, without a bus, since the recorded overlay calls are what
        // counts.
        Fixture f;
        f.delegate.sceneOpen(AppDelegate::SceneLaser);
        // Empties the record, so the calls made by opening the scene do not appear in the next
        // comparison.
        f.overlays.calls.take();
        f.delegate.setSceneSize(AppDelegate::SceneLaser, 80);
        QCOMPARE(f.overlays.calls.take(), QStringLiteral("updateScale(80)"));
        f.delegate.setSceneSize(AppDelegate::SceneSpotlight, 20);
        // The laser is the open scene, so the spotlight's size is stored but must cause no overlay
        // call.
        QCOMPARE(f.overlays.calls.take(), QString());
        QCOMPARE(f.config.scaleLevelSpotlight(), 20);
    }
};

PRESENTER_TEST_MAIN(TestDBusService)
#include "tst_dbusservice.moc"
