#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace Presenter {

class AppDelegate;
class LocalConfig;
class UsbHid;

// The running instance on the session bus, for scripts: every instance verb
// as a method, the state a script needs as read-only properties, and the
// scene sizes. The command socket stays the way of `presenter --command`.
class DBusService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.presenter.Presenter")
    Q_PROPERTY(bool ClickerConnected READ clickerConnected)
    Q_PROPERTY(int BatteryLevel READ batteryLevel)
    Q_PROPERTY(QString ActiveMode READ activeMode)
    Q_PROPERTY(QString Scene READ scene)
    Q_PROPERTY(uint TimerRemaining READ timerRemaining)
    Q_PROPERTY(bool TimerPaused READ timerPaused)

public:
    static inline const QString serviceName = QStringLiteral("io.github.presenter.Presenter");
    static inline const QString interfaceName = serviceName;
    static inline const QString objectPath = QStringLiteral("/io/github/presenter/Presenter");

    DBusService(AppDelegate &delegate, UsbHid &usbHid, LocalConfig &config, QObject *parent = nullptr);

    // Takes the well-known name and exports the object; false (logged) when
    // the bus is not there or another process holds the name.
    bool registerOn(QDBusConnection connection);

    bool clickerConnected() const;
    // Battery bars 0-5; 0 while the clicker is off.
    int batteryLevel() const;
    // "none", "scene", "black-screen" or "markup".
    QString activeMode() const;
    // The open scene: "spotlight", "magnifier", "laser", or "none".
    QString scene() const;
    uint timerRemaining() const;
    bool timerPaused() const;

public slots:
    Q_SCRIPTABLE void Settings();
    Q_SCRIPTABLE void BlackScreen();
    Q_SCRIPTABLE void ScreenTimer();
    Q_SCRIPTABLE void Markup();
    Q_SCRIPTABLE void Quit();
    Q_SCRIPTABLE void CheckUpdate();
    Q_SCRIPTABLE void TimerRestart();
    Q_SCRIPTABLE void TimerPause();
    Q_SCRIPTABLE void TimerResume();
    // Level 0-100 for "spotlight", "magnifier" or "laser", as the clicker's
    // aperture keys store it; an open scene of that kind follows at once.
    // False for another scene name or a level out of range.
    Q_SCRIPTABLE bool SetSceneSize(const QString &scene, int level);
    // The markup pen, now and for the next markup: "" for the laser colour
    // or "#rrggbb", and a width of 1-24 px. False for anything else.
    Q_SCRIPTABLE bool SetPen(const QString &color, int width);

private:
    void run(const char *verb);
    void stateChanged();
    QVariantMap properties() const;

    AppDelegate &m_delegate;
    UsbHid &m_usbHid;
    LocalConfig &m_config;
    QDBusConnection m_connection{QString()};
    QVariantMap m_published;
};

} // namespace Presenter
