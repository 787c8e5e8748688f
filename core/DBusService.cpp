/*
 * Puts the running instance on the session bus. Calls come in through the exported slots and go on
 * to the delegate, the verbs by way of the common dispatcher. In the other direction, the
 * delegate's stateChanged leads to a comparison with the last published properties, and only the
 * differences are sent out. That stays silent until registerOn() has succeeded, because the
 * connection kept until then is not a connected one.
 */
#include "core/DBusService.h"

#include "core/AppDelegate.h"
#include "core/InstanceCommand.h"
#include "device/UsbHid.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace Presenter {

namespace {

// The index is the delegate's scene number, so the order must not change.
const char *const sceneNames[] = {"none", "spotlight", "magnifier", "laser"};

// The search starts at 1, so "none" gives 0 just like an unknown name, and SetSceneSize() refuses
// both.
int sceneNumber(const QString &name)
{
    for (int i = 1; i < 4; ++i) {
        if (name == QLatin1String(sceneNames[i]))
            return i;
    }
    return 0;
}

} // namespace

DBusService::DBusService(AppDelegate &delegate, UsbHid &usbHid, LocalConfig &config, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_usbHid(usbHid)
    , m_config(config)
{
    connect(&delegate, &AppDelegate::stateChanged, this, &DBusService::stateChanged);
}

bool DBusService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        logWrite("没有会话总线，D-Bus接口未开启");
        return false;
    }
    // The object goes out before the name, so a client that sees the name appear can call it at
    // once. If the name is refused, the object is withdrawn again.
    if (!connection.registerObject(objectPath, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties)) {
        logWrite("D-Bus对象注册失败: %@", objectPath);
        return false;
    }
    if (!connection.registerService(serviceName)) {
        logWrite("D-Bus名称已被占用: %@", serviceName);
        connection.unregisterObject(objectPath);
        return false;
    }
    m_connection = connection;
    // The starting point for stateChanged(): only what differs from this is announced.
    m_published = properties();
    logWrite("D-Bus接口已开启: %@", serviceName);
    return true;
}

bool DBusService::clickerConnected() const
{
    return m_usbHid.isDeviceOpen();
}

int DBusService::batteryLevel() const
{
    if (!m_usbHid.isDeviceOpen())
        return 0;
    int status = 0;
    bool low = false;
    // Only the returned level is used; the two output arguments are required by the call.
    return m_usbHid.getBatteryStatus(status, low);
}

QString DBusService::activeMode() const
{
    switch (m_delegate.activeOverlay()) {
    case AppDelegate::Overlay::Scene:
        return QStringLiteral("scene");
    case AppDelegate::Overlay::BlackScreen:
        return QStringLiteral("black-screen");
    case AppDelegate::Overlay::Markup:
        return QStringLiteral("markup");
    case AppDelegate::Overlay::None:
        break;
    }
    return QStringLiteral("none");
}

QString DBusService::scene() const
{
    const qint64 open = m_delegate.activeOverlay() == AppDelegate::Overlay::Scene ? m_delegate.scene() : 0;
    // A number outside 1 to 3 falls back to "none" instead of reading past the table.
    return QLatin1String(sceneNames[open >= 1 && open <= 3 ? open : 0]);
}

uint DBusService::timerRemaining() const
{
    return m_usbHid.alarmRemaining();
}

bool DBusService::timerPaused() const
{
    return m_usbHid.isAlarmPaused();
}

void DBusService::run(const char *verb)
{
    dispatchInstanceCommand(m_delegate, QString::fromLatin1(verb));
}

void DBusService::Settings()
{
    run("settings");
}
void DBusService::BlackScreen()
{
    run("black-screen");
}
void DBusService::ScreenTimer()
{
    run("screen-timer");
}
void DBusService::Markup()
{
    run("markup");
}
void DBusService::Quit()
{
    run("quit");
}
void DBusService::CheckUpdate()
{
    run("check-update");
}
void DBusService::TimerRestart()
{
    run("timer-restart");
}
void DBusService::TimerPause()
{
    run("timer-pause");
}
void DBusService::TimerResume()
{
    run("timer-resume");
}

bool DBusService::SetSceneSize(const QString &name, int level)
{
    // For example ("laser", 50) becomes setSceneSize(3, 50); 0 and 100 are both accepted.
    const int number = sceneNumber(name);
    if (number == 0 || level < 0 || level > 100)
        return false;
    m_delegate.setSceneSize(number, level);
    return true;
}

bool DBusService::SetPen(const QString &color, int width)
{
    const QColor pen = MarkupPen::colorFromName(color);
    // An empty name passes although it gives no colour of its own; any other name must give a
    // valid one.
    if ((!color.isEmpty() && !pen.isValid()) || width < MarkupPen::minWidth || width > MarkupPen::maxWidth)
        return false;
    m_delegate.setMarkupPen(pen, width);
    return true;
}

// The keys must equal the Q_PROPERTY names, since clients match the change signal against them.
QVariantMap DBusService::properties() const
{
    // The seconds left and the battery change without an event of ours:
    // scripts read them when they need them.
    return {
        {QStringLiteral("ClickerConnected"), clickerConnected()},
        {QStringLiteral("ActiveMode"), activeMode()},
        {QStringLiteral("Scene"), scene()},
        {QStringLiteral("TimerPaused"), timerPaused()},
    };
}

void DBusService::stateChanged()
{
    if (!m_connection.isConnected())
        return;
    const QVariantMap now = properties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (changed.isEmpty())
        return;
    m_published = now;
    // Qt does not send this standard signal for exported properties, so it is built by hand. Its
    // arguments are the interface, the changed values and the names of properties changed without
    // a value, here none.
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << interfaceName << changed << QStringList();
    m_connection.send(signal);
}

} // namespace Presenter
