#pragma once

#include "device/DeviceMessageSink.h"
#include "device/HidManager.h"
#include "device/ReportProtocol.h"
#include "device/SpotTracker.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <span>

namespace Presenter {

class Clock;
class LocalConfig;

// The one owner of the USB receiver: finds it, notices it coming and going,
// answers its reports and keeps the clicker's state (power, battery, scene,
// black screen, markup, screen timer, identity and key bindings). Every change
// the application must act on leaves as a device message to the sink:
//
//   code  wParam                         lParam
//   1     1 scene opened                 scene number
//   1     0 pointer moved                0
//   1     2 scene closed                 1
//   2     0 screen timer ran out         0
//   3     1 clicker on / 0 off           0
//   4     1 receiver attached / 0 gone   0
//   5     1 battery low                  2 (the presenter kind)
//   6     0 enlarge / 1 shrink           0
//   7     black screen 1 on / 0 off      0
//   8     0 identity arrived             firmware version
//   9     0 stored bindings arrived      0
//   10    0 markup off / 1 on / 2 erase  0
//
// Everything runs on the main thread: the manager's callbacks, the 0.1 s tick
// and the calls from the application.
class UsbHid : public HidManagerListener, public InputReportHandler
{
public:
    // Makes the HID manager of the process-wide connection; installed by
    // main before the first instance() call.
    using ManagerFactory = std::function<std::unique_ptr<HidManager>()>;
    static void setDefaultManagerFactory(ManagerFactory factory);
    // The process-wide connection over LocalConfig::instance() and the
    // system clock, created on first use; it lives until the process ends.
    // Its manager opens (matching, callbacks, the tick, and their failures
    // logged) at the first open(), where start-up puts the device
    // connection. Without a factory, or when it makes nothing, it runs
    // without a receiver.
    static UsbHid &instance();

    // Opens the manager and starts the tick; the manager, the settings and the
    // clock must outlive the connection.
    UsbHid(HidManager &manager, LocalConfig &config, const Clock &clock);
    ~UsbHid() override;
    UsbHid(const UsbHid &) = delete;
    UsbHid &operator=(const UsbHid &) = delete;

    void setMessageSink(DeviceMessageSink *sink) { m_sink = sink; }
    void notifyMessage(qint64 code, quint32 wParam, quint32 lParam);

    // Opens the manager when that has not happened yet, which announces the
    // receivers present; with one attached, asks it for the state it owes us.
    void open();
    // Closes the attached receiver (the handle is kept when that fails) for
    // good: at the end of the application. No receiver is attached after it
    // and the tick stops.
    void close();

    HidDeviceId getDeviceRef() const { return m_deviceRef; }
    // Attaching and detaching happen here; any other call only stores it.
    void setDeviceRef(HidDeviceId device);
    HidManager *getManageRef() const { return m_managerRef; }
    void setManageRef(HidManager *manager) { m_managerRef = manager; }
    // The receive buffer; length is the receiver's maximum input size,
    // limited to what the buffer holds.
    quint8 *reportInputBuff(quint32 &length);

    // The receiver's callbacks.
    void hidDeviceMatched(HidDeviceId device) override;
    void hidDeviceRemoved(HidDeviceId device) override;
    void hidInputReport(HidDeviceId device, const quint8 *data, std::size_t length) override;

    // One input report as received; dropped while no receiver is attached.
    void reportInput(const quint8 *data, std::size_t length);
    // Encodes and sends an output report (payload in bytes 0..5).
    void outputReport(std::span<quint8> report);
    void requestStatus(bool notGotId, bool keyDirty, bool keyCustomer);

    // Report handlers, given the unscrambled, checked report.
    void replyScene(InputReportView report) override;
    void replyIdInfo(InputReportView report) override;
    void replyStatus(InputReportView report) override;
    void replyBlack(InputReportView report) override;
    void replyKeyValue(InputReportView report) override;
    void replyCustomerKey(InputReportView report) override;
    void replySelfMarkup(InputReportView report) override;

    // The 0.1 s tick: power-off after 3 s of silence, screen-timer expiry.
    void onTimer();
    bool isTickRunning() const { return m_timer.isActive(); }

    bool isDeviceInsert() const { return m_bDeviceInsert; }
    bool isDeviceOpen() const { return m_bDeviceOpened; }
    // The clicker's ID as signed decimal, "0" before any identity.
    QString getDeviceId() const;
    // Battery bars 1..5; status 0 not charging, 1 charging, 2 charging and
    // full; low only while not charging.
    int getBatteryStatus(int &status, bool &low) const;
    // Firmware above 96 knows full-time markup.
    bool isSelfMarkupEnabled() const { return firmwareVersion > 0x60; }

    // Values above 100 are ignored.
    void setSpeed(quint8 speed);
    // The application left the mode on its own.
    void quitBlackScreen() { m_bBlackScreen = false; }
    // The application blacked the screen itself: the clicker's next press
    // ends it, and says so.
    void enterBlackScreen() { m_bBlackScreen = true; }
    void quitSelfMarkup() { m_bSelfMarkup = false; }
    // Screen timer: start 0 means now. Always true.
    bool setAlarm(bool enable, qint64 start, quint32 seconds);
    bool isAlarmEnable() const { return true; }
    // Seconds left; 0 when not running or run out.
    quint32 getAlaramResTime() const;
    // Restores a running screen timer from the settings.
    void initAlarm();
    // The presenter's own controls over the count-down, kept in the settings
    // beside its start and duration. A fresh count-down of the set duration
    // from now; false when no duration is set.
    bool restartAlarm();
    // Holds the seconds left; false when nothing runs or it is held already.
    bool pauseAlarm();
    // Runs on from the seconds held; false when it was not paused.
    bool resumeAlarm();
    bool isAlarmPaused() const;
    // Seconds left, held ones included.
    quint32 alarmRemaining() const;
    // The desktop's key bindings changed.
    void setSelfDefinedKey();

    // Pointer tracking (y-up global coordinates).
    void spotInit() { m_spot.spotInit(); }
    void spotReset(const QRectF &rect, const QList<QRectF> &rects, const QPointF &point, double factor)
    {
        m_spot.spotReset(rect, rects, point, factor);
    }
    bool spotUpdate(qint32 dx, qint32 dy) { return m_spot.spotUpdate(dx, dy); }
    static double pointRestrain(QPointF &p, const QRectF &rect, double max)
    {
        return SpotTracker::pointRestrain(p, rect, max);
    }
    QPointF spotPosition(double *factor = nullptr) const { return m_spot.spotPosition(factor); }

    // Read-only views of the state, for the settings window and tests.
    bool isBlackScreen() const { return m_bBlackScreen; }
    bool isSceneOpen() const { return m_bSceneOpen; }
    bool isNotGotID() const { return m_bNotGotID; }
    bool isKeyDirty() const { return m_bKeyDirty; }
    bool isSceneOnlyLaser() const { return m_bSceneOnlyLaser; }
    bool isUnGetPresenterKeys() const { return m_bUnGetPresenterKeys; }
    bool isSelfMarkup() const { return m_bSelfMarkup; }
    qint64 currentScene() const { return curScene; }
    quint8 currentSpeed() const { return curSpeed; }
    quint8 currentFirmwareVersion() const { return firmwareVersion; }
    bool isAlarmRunning() const { return isAlarmOpen; }
    bool isAlarmOverdue() const { return isAlarmOvertime; }
    quint16 alarmRestMinutesSent() const { return alarmRestTime; }
    quint32 maxInputLength() const { return m_maxInputLength; }
    quint32 maxOutputLength() const { return m_maxOutputLength; }

    // Ticks without a scene or status report before the clicker counts as off.
    static constexpr quint32 SilentTicksOff = 30;
    static constexpr int TickIntervalMs = 100;

private:
    UsbHid(HidManager *manager, std::unique_ptr<HidManager> owned, LocalConfig &config, const Clock &clock);
    void start();
    void attach(HidDeviceId device);
    void detach();
    void closeScene();
    quint32 deviceLength(HidDeviceId device, const char *property) const;

    std::unique_ptr<HidManager> m_ownedManager; // only for instance()
    LocalConfig &m_config;
    const Clock &m_clock;
    DeviceMessageSink *m_sink = nullptr;

    HidManager *m_managerRef = nullptr;
    bool m_started = false;
    HidDeviceId m_deviceRef = 0;
    QTimer m_timer;
    bool m_bDeviceInsert = false;
    bool m_bDeviceOpened = false;
    bool m_bBlackScreen = false;
    bool m_bSceneOpen = false;
    bool m_bNotGotID = true;
    bool m_bKeyDirty = false;
    bool m_bSceneOnlyLaser = false;
    bool m_bUnGetPresenterKeys = true;
    bool m_bSelfMarkup = false;
    bool m_bClosed = false; // close() was called: the application ends
    qint64 curScene = 1;
    quint8 curSpeed = 50;
    quint8 firmwareVersion = 0;
    quint32 deviceId = 0;
    bool isAlarmOpen = false;
    bool isAlarmOvertime = false;
    quint16 alarmRestTime = 0;
    quint32 alarmInterval = 0;
    qint64 alarmStartTime = 0;
    quint8 batteryLevel = 10;
    bool isBatteryLow = false;
    bool isBatteryCharge = false;
    bool isBatteryFull = true;
    SpotTracker m_spot;
    quint32 m_maxInputLength = 0;
    quint32 m_maxOutputLength = 0;
    InputReportBuffer InputReport{};
    quint32 m_cntNoInput = 0;
};

} // namespace Presenter
