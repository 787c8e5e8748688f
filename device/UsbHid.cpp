/*
 * Connects one receiver to the application: input reports become device messages, settings changes
 * and answers. The manager reports devices and input through the hid callbacks; input from the
 * attached device is unscrambled into the shared InputReport buffer and routed to a reply handler,
 * which updates the state flags and tells the sink. A status report is answered with a status
 * request built from those flags. A periodic tick notices a silent clicker and an expired
 * countdown. start() opens the manager and starts that tick; attach() reads the report lengths
 * without which no answer is built.
 */
#include "device/UsbHid.h"

#include "base/Clock.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace Presenter {

namespace {

// The receiver: a vendor-defined interface of this USB identity.
constexpr HidMatch ReceiverMatch{0x0C45, 0x8206, 0xFF00, 1};

// No HID report is longer than this (the kernel's own limit); a receiver
// claiming more must not make every status request allocate gigabytes.
constexpr qint64 MaxReportLength = 16384;

// The kind of device the low-battery window shows for a clicker.
constexpr quint32 DeviceTypePresenter = 2;

// Covers both the factory and the shared object. The lock is not recursive, and instance() holds
// it while calling the factory, so a factory must not call instance() itself.
std::mutex &instanceLock()
{
    static std::mutex lock;
    return lock;
}

UsbHid::ManagerFactory &defaultManagerFactory()
{
    static UsbHid::ManagerFactory factory;
    return factory;
}

// Scene numbers the rest of the application knows; none stored yet (0) or
// one outside them starts at the spotlight.
qint64 validScene(qint64 scene)
{
    return scene >= 1 && scene <= 3 ? scene : 1;
}

} // namespace

// Has an effect only before the first instance() call, which consults the factory once and keeps
// the resulting object for good.
void UsbHid::setDefaultManagerFactory(ManagerFactory factory)
{
    std::lock_guard guard(instanceLock());
    defaultManagerFactory() = std::move(factory);
}

UsbHid &UsbHid::instance()
{
    std::lock_guard guard(instanceLock());
    // Never destroyed: the receiver is closed at the application's end, and
    // late callers must still find the object.
    static UsbHid *shared = nullptr;
    // The constructor used here does not call start(), so no receiver is opened until open() is
    // called. Without a factory the manager stays null, which start() logs.
    if (!shared) {
        std::unique_ptr<HidManager> manager;
        if (defaultManagerFactory())
            manager = defaultManagerFactory()();
        // Taken before the call below: argument evaluation order is not fixed, so a get() written
        // beside the move could read an already emptied pointer.
        HidManager *raw = manager.get();
        shared = new UsbHid(raw, std::move(manager), LocalConfig::instance(), Clock::system());
    }
    return *shared;
}

// The manager is borrowed and must outlive this object. Receivers already present are attached
// before the constructor returns, since start() runs inside it.
UsbHid::UsbHid(HidManager &manager, LocalConfig &config, const Clock &clock)
    : UsbHid(&manager, nullptr, config, clock)
{
    start();
}

UsbHid::UsbHid(
    HidManager *manager, std::unique_ptr<HidManager> owned, LocalConfig &config, const Clock &clock)
    : m_ownedManager(std::move(owned))
    , m_config(config)
    , m_clock(clock)
    , m_managerRef(manager)
{
    curScene = validScene(m_config.lastScene());
    // Clamped before narrowing: a stored 300 becomes 100, where a plain cast to 8 bits would give
    // 44.
    curSpeed = quint8(std::clamp(m_config.speedLevel(), 0, 100));
    // The settings now hold a callback into this object; the destructor has to take it back.
    m_config.setSelfMarkupQuery([this] { return isSelfMarkupEnabled(); });
    spotInit();
}

void UsbHid::start()
{
    // Set before anything can fail, so a failed start is not tried again by a later open().
    m_started = true;
    if (!m_managerRef) {
        logWrite("创建IO管理器失败!");
        return;
    }
    // Receivers already plugged in are reported from inside this call, so attach() may run before
    // the timer below exists as a running tick.
    switch (m_managerRef->open(ReceiverMatch, this)) {
    case HidManager::OpenResult::Ok:
        break;
    case HidManager::OpenResult::CreateFailed:
        logWrite("创建IO管理器失败!");
        // Dropping the pointer makes the later null checks skip the manager. After OpenFailed it
        // is kept, and the destructor still closes it.
        m_managerRef = nullptr;
        return;
    case HidManager::OpenResult::OpenFailed:
        logWrite("打开设备失败!");
        return;
    }
    m_timer.setInterval(TickIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { onTimer(); });
    m_timer.start();
}

// The settings callback goes first so that it cannot reach a dying object; then the device is
// closed before its manager.
UsbHid::~UsbHid()
{
    m_timer.stop();
    m_config.setSelfMarkupQuery({});
    if (!m_managerRef)
        return;
    if (m_deviceRef && m_managerRef->closeDevice(m_deviceRef))
        m_deviceRef = 0;
    if (m_managerRef->close())
        m_managerRef = nullptr;
}

// Synchronous: the sink runs in the middle of the calling handler and sees whatever state has been
// set up to that point.
void UsbHid::notifyMessage(qint64 code, quint32 wParam, quint32 lParam)
{
    if (m_sink)
        m_sink->hidMessage(code, wParam, lParam);
}

// Starts the connection on the first call. With a receiver attached it also sends a status request
// at once instead of waiting for the next status report.
void UsbHid::open()
{
    if (!m_started)
        start();
    if (m_deviceRef)
        requestStatus(m_bNotGotID, m_bKeyDirty, m_bUnGetPresenterKeys);
}

void UsbHid::close()
{
    // The end of the application: no receiver comes back, no tick turns the
    // clicker off after the last line was logged.
    m_bClosed = true;
    m_timer.stop();
    // Clears the reference directly rather than through setDeviceRef(), so the sink gets no
    // power-off or receiver-removed message at shutdown.
    if (m_deviceRef && m_managerRef && m_managerRef->closeDevice(m_deviceRef))
        m_deviceRef = 0;
}

// A missing or negative property gives 0, and an output length below 8 stops answers from being
// sent. The caller checks that there is a manager.
quint32 UsbHid::deviceLength(HidDeviceId device, const char *property) const
{
    const std::optional<qint64> value = m_managerRef->deviceProperty(device, QString::fromLatin1(property));
    if (!value)
        return 0;
    return quint32(std::clamp<qint64>(*value, 0, MaxReportLength));
}

// Only the changes between none and some device run attach() or detach(); replacing one device by
// another just stores the new ID, without messages or resets.
void UsbHid::setDeviceRef(HidDeviceId device)
{
    if (device && !m_deviceRef)
        attach(device);
    else if (!device && m_deviceRef)
        detach();
    else
        m_deviceRef = device;
}

void UsbHid::attach(HidDeviceId device)
{
    logWrite("接收器插入");
    m_bDeviceInsert = true;
    m_maxInputLength = m_managerRef ? deviceLength(device, "MaxInputReportSize") : 0;
    m_maxOutputLength = m_managerRef ? deviceLength(device, "MaxOutputReportSize") : 0;
    m_bBlackScreen = false;
    m_bSceneOpen = false;
    m_bSceneOnlyLaser = false;
    m_bSelfMarkup = false;
    // Makes the next status request ask for the identity, and holds back the power-on message in
    // replyStatus() until replyIdInfo() has cleared it.
    m_bNotGotID = true;
    notifyMessage(4, 1, 0);
    // Stored after the message, so a sink that calls open() while handling it sends no request
    // yet.
    m_deviceRef = device;
}

void UsbHid::detach()
{
    // A clicker that was on is reported off first, so the sink hears power off before receiver
    // removed.
    if (m_bDeviceOpened) {
        m_bDeviceOpened = false;
        logWrite("设备电源关闭");
        notifyMessage(3, 0, 0);
    }
    m_bDeviceInsert = false;
    m_maxInputLength = 0;
    m_maxOutputLength = 0;
    m_bBlackScreen = false;
    m_bSceneOpen = false;
    m_bSelfMarkup = false;
    m_bNotGotID = true;
    logWrite("接收器拔出");
    notifyMessage(4, 0, 0);
    m_deviceRef = 0;
}

// The usable length is the smaller of the receiver's report size and the buffer: 64 gives 20, and
// no receiver gives 0.
quint8 *UsbHid::reportInputBuff(quint32 &length)
{
    length = std::min<quint32>(m_maxInputLength, InputReport.size());
    return InputReport.data();
}

// The first receiver wins. Others are not remembered, so after a removal a new match event is
// needed to attach one.
void UsbHid::hidDeviceMatched(HidDeviceId device)
{
    if (m_deviceRef || m_bClosed)
        return;
    setDeviceRef(device);
}

void UsbHid::hidDeviceRemoved(HidDeviceId device)
{
    if (device && device == m_deviceRef)
        setDeviceRef(0);
}

void UsbHid::hidInputReport(HidDeviceId device, const quint8 *data, std::size_t length)
{
    // Only the attached receiver is listened to; a second one stays unheard.
    if (device == m_deviceRef)
        reportInput(data, length);
}

void UsbHid::reportInput(const quint8 *data, std::size_t length)
{
    // While nothing is attached, a report carrying device 0 passes the comparison in
    // hidInputReport() and is stopped here.
    if (!m_deviceRef)
        return;
    inputReportReceive(InputReport, data, length, *this);
}

void UsbHid::outputReport(std::span<quint8> report)
{
    if (m_managerRef)
        outputReportSend(*m_managerRef, m_deviceRef, report, m_clock);
}

// The three arguments ask the receiver for something. The flags behind them stay set until the
// matching reply arrives, so the question is repeated with each request until then.
void UsbHid::requestStatus(bool notGotId, bool keyDirty, bool keyCustomer)
{
    if (m_maxOutputLength < OutputReportMinLength)
        return;
    // Minutes are rounded up, so 90 seconds left are sent as 2.
    alarmRestTime = isAlarmOpen ? alarmRestMinutes(m_clock.unixSeconds(), alarmStartTime, alarmInterval) : 0;

    StatusRequestFields fields;
    fields.alarmOpen = isAlarmOpen;
    fields.alarmOvertime = isAlarmOvertime;
    fields.keyDirty = keyDirty;
    fields.notGotId = notGotId;
    fields.unGetPresenterKeys = keyCustomer;
    fields.sceneOpen = m_bSceneOpen;
    fields.scene = curScene;
    fields.selfMarkup = m_bSelfMarkup;
    fields.restMinutes = alarmRestTime;
    fields.speed = curSpeed;
    std::vector<quint8> report = statusRequestBuild(fields, m_maxOutputLength);
    outputReport(report);
}

void UsbHid::onTimer()
{
    // Stops at the maximum, because wrapping to 0 would look like fresh input. Scene and status
    // reports reset the count.
    if (m_cntNoInput < std::numeric_limits<quint32>::max())
        ++m_cntNoInput;
    // Testing m_bDeviceOpened makes this happen once per silence. An open scene gets no closing
    // message of its own; the sink hears only the power-off.
    if (m_cntNoInput >= SilentTicksOff && m_bDeviceOpened) {
        m_bDeviceOpened = false;
        m_bBlackScreen = false;
        m_bSceneOpen = false;
        m_bSceneOnlyLaser = false;
        if (m_deviceRef) {
            logWrite("设备电源关闭");
            notifyMessage(3, 0, 0);
        }
    }

    if (isAlarmOpen && alarmInterval != 0
        && m_clock.unixSeconds() >= alarmStartTime + qint64(alarmInterval)) {
        // The sink runs while the countdown still counts as open; the fields are cleared
        // afterwards. isAlarmOvertime then stays set until a status report acknowledges it.
        notifyMessage(2, 0, 0);
        isAlarmOpen = false;
        isAlarmOvertime = true;
        alarmRestTime = 0;
        alarmInterval = 0;
        alarmStartTime = 0;
    } else if (!isAlarmOpen) {
        alarmRestTime = 0;
    }
}

void UsbHid::closeScene()
{
    m_bSceneOpen = false;
    logWrite("关闭场景%d", curScene);
    notifyMessage(1, 2, 1);
}

// Works out whether the laser counts as held, then closes, opens or moves the scene. The report
// that opens a scene does not move the pointer; motion counts from the next one.
void UsbHid::replyScene(InputReportView report)
{
    const SceneReport scene = sceneReportDecode(report);
    m_cntNoInput = 0;
    bool held = scene.held();

    // A double press steps 1, 2, 3 and back to 1, then counts as released, so an open scene closes
    // and the next press opens the new one. In laser-only mode the number stays put.
    if (scene.state == SceneReport::StateSwitchScene) {
        if (!m_bSceneOnlyLaser) {
            curScene = curScene == 1 ? 2 : curScene == 2 ? 3 : 1;
            logWrite("场景切换到%d", curScene);
        }
        held = false;
    }

    if (scene.aperture != SceneReport::Aperture::None) {
        const bool enlarge = scene.aperture == SceneReport::Aperture::Enlarge;
        if (enlarge)
            logWrite("光圈放大");
        else
            logWrite("光圈缩小");
        notifyMessage(6, enlarge ? 0 : 1, 0);
        // Resizing counts as holding the laser, even with the button released, so it keeps a scene
        // open or opens one.
        held = true;
    }

    if (!held) {
        if (m_bSceneOpen)
            closeScene();
        return;
    }

    // Black screen and markup both give way to the scene, and the sink is told so before it hears
    // of the scene.
    if (m_bBlackScreen) {
        m_bBlackScreen = false;
        logWrite("关闭黑屏模式");
        notifyMessage(7, 0, 0);
    }
    if (m_bSelfMarkup) {
        m_bSelfMarkup = false;
        logWrite("关闭全时标注模式");
        notifyMessage(10, 0, 0);
    }

    if (m_bSceneOpen) {
        // Reports count down as positive while the tracker counts up as positive: a dy of 5 is
        // passed as -5.
        spotUpdate(scene.dx, -qint32(scene.dy));
        notifyMessage(1, 0, 0);
    } else {
        m_bSceneOpen = true;
        logWrite("打开场景%d", curScene);
        notifyMessage(1, 1, quint32(curScene));
    }
}

void UsbHid::replyIdInfo(InputReportView report)
{
    const IdInfoReport info = idInfoReportDecode(report);
    firmwareVersion = info.firmwareVersion;
    deviceId = info.deviceId;
    m_bNotGotID = false;
    // The settings get the ID before initAlarm() reads the timer from them and before the sink is
    // told.
    m_config.setDeviceId(deviceIdText(deviceId));
    initAlarm();
    notifyMessage(8, 0, firmwareVersion);
}

void UsbHid::replyStatus(InputReportView report)
{
    const StatusReport status = statusReportDecode(report);
    isBatteryCharge = status.charging;
    isBatteryFull = status.full;
    batteryLevel = status.batteryLevel;

    // Acts on the change only, so repeated low reports notify once. A low battery first seen while
    // charging is recorded without a message.
    if (status.batteryLow && !isBatteryLow) {
        isBatteryLow = true;
        if (!isBatteryCharge) {
            logWrite("电池电量不足");
            notifyMessage(5, 1, DeviceTypePresenter);
        }
    } else if (!status.batteryLow && isBatteryLow) {
        isBatteryLow = false;
        logWrite("电池电量恢复正常");
    }

    if (status.overtimeAcknowledged) {
        isAlarmOvertime = false;
        logWrite("清除闹铃事件");
    }
    // Both directions are requested: the receiver is to query the desktop's bindings and to send
    // the clicker's own.
    if (status.resync) {
        m_bKeyDirty = true;
        m_bUnGetPresenterKeys = true;
    }

    // Sent after the acknowledgement and resync flags are updated, so this answer already carries
    // them.
    requestStatus(m_bNotGotID, m_bKeyDirty, m_bUnGetPresenterKeys);
    m_cntNoInput = 0;

    // Power-on waits for the identity. The first status after attaching merely asks for it; a
    // later one gets here. After a mere silence the identity is still known, so one status report
    // is enough.
    if (!m_bDeviceOpened && !m_bNotGotID) {
        m_bDeviceOpened = true;
        // A scene opened before the clicker counted as on would otherwise
        // stay on screen with nothing left to close it.
        if (m_bSceneOpen)
            closeScene();
        m_bBlackScreen = false;
        m_bSceneOnlyLaser = false;
        m_bSelfMarkup = false;
        logWrite("设备电源开启");
        notifyMessage(3, 1, 0);
    }
}

void UsbHid::replyBlack(InputReportView report)
{
    // The scene gives way, but stays marked open so that the laser key still
    // held does not reopen it; its release closes it once more.
    if (m_bSceneOpen) {
        logWrite("关闭场景%d", curScene);
        notifyMessage(1, 2, 1);
    }
    if (blackReportDecode(report).toggle) {
        if (m_bBlackScreen)
            logWrite("退出黑屏模式");
        else
            logWrite("开启黑屏模式");
        // The log line above is chosen from the old value; the message carries the new one, 1 for
        // entering the black screen.
        m_bBlackScreen = !m_bBlackScreen;
        notifyMessage(7, m_bBlackScreen ? 1 : 0, 0);
    }
}

// Answers the receiver's query with the desktop's bindings and takes over the laser-only mode from
// the same settings, so both sides agree.
void UsbHid::replyKeyValue(InputReportView)
{
    PackedKeySlots packed{};
    m_config.getHotkeyConfiguration(2, packed.data());
    const bool laserKeyFunc = m_config.digiLaserKeyFunc();
    const bool laserKeyDClickFunc = m_config.digiLaserKeyDClickFunc();
    m_bSceneOnlyLaser = laserKeyDClickFunc;
    std::vector<quint8> answer
        = keyConfigurationBuild(packed, laserKeyFunc, laserKeyDClickFunc, m_maxOutputLength);
    if (!answer.empty())
        outputReport(answer);
    m_bKeyDirty = false;
}

// The opposite direction to replyKeyValue(): the clicker's stored bindings replace the settings.
// The message follows the writes so that the sink reads the new values.
void UsbHid::replyCustomerKey(InputReportView report)
{
    const CustomerKeyReport keys = customerKeyReportDecode(report);
    m_config.setHotKeyConfiguration(keys.record.data());
    if (m_config.digiLaserKeyFunc() != keys.laserKeyFunc)
        m_config.setDigiLaserKeyFunc(keys.laserKeyFunc);
    if (m_config.digiLaserKeyDClickFunc() != keys.laserKeyDClickFunc)
        m_config.setDigiLaserKeyDClickFunc(keys.laserKeyDClickFunc);
    notifyMessage(9, 0, 0);
    m_bUnGetPresenterKeys = false;
}

void UsbHid::replySelfMarkup(InputReportView report)
{
    switch (selfMarkupReportDecode(report).value) {
    case SelfMarkupReport::Value::Off:
        logWrite("退出全时标注模式");
        m_bSelfMarkup = false;
        notifyMessage(10, 0, 0);
        break;
    case SelfMarkupReport::Value::On:
        logWrite("开启全时标注模式");
        m_bSelfMarkup = true;
        notifyMessage(10, 1, 0);
        break;
    case SelfMarkupReport::Value::Erase:
        // Erasing means something only while markup is on; otherwise the report is dropped without
        // a log line.
        if (m_bSelfMarkup) {
            logWrite("擦除全时标注");
            notifyMessage(10, 2, 0);
        }
        break;
    case SelfMarkupReport::Value::Ignored:
        break;
    }
}

QString UsbHid::getDeviceId() const
{
    return deviceIdText(deviceId);
}

// Status is 0 on battery, 1 charging, 2 full. The level is halved rounding up: 1 and 2 give 1, 3
// gives 2, 10 gives 5. Low is suppressed while charging.
int UsbHid::getBatteryStatus(int &status, bool &low) const
{
    status = !isBatteryCharge ? 0 : isBatteryFull ? 2 : 1;
    low = isBatteryLow && !isBatteryCharge;
    return (batteryLevel + 1) / 2;
}

// Values above 100 are ignored and the old speed stays; they are not clamped.
void UsbHid::setSpeed(quint8 speed)
{
    if (speed <= 100)
        curSpeed = speed;
}

// A start of 0 means now, and an interval of 0 leaves the countdown off even when enable is set.
bool UsbHid::setAlarm(bool enable, qint64 start, quint32 seconds)
{
    alarmStartTime = start != 0 ? start : m_clock.unixSeconds();
    alarmInterval = seconds;
    isAlarmOpen = enable && seconds != 0;
    return true;
}

quint32 UsbHid::getAlaramResTime() const
{
    if (!isAlarmOpen)
        return 0;
    // With start 1000 and 300 seconds, 1100 leaves 200. At 1400 the difference is -100, which the
    // clamp turns into 0 instead of a huge unsigned value.
    const qint64 left = alarmStartTime + qint64(alarmInterval) - m_clock.unixSeconds();
    return quint32(std::clamp<qint64>(left, 0, std::numeric_limits<quint32>::max()));
}

// Restores the countdown from the settings. A paused one stays stopped until resumeAlarm().
void UsbHid::initAlarm()
{
    if (isAlarmPaused()) {
        setAlarm(false, 0, 0);
        return;
    }
    const qint64 now = m_clock.unixSeconds();
    const qint64 start = m_config.timerStart();
    const int duration = m_config.timerDuration();
    // Keeps the stored start, so elapsed time still counts. With start 1000 and duration 300, 1299
    // continues the countdown and 1300 does not.
    if (m_config.timerEnable() && duration > 0 && now >= start && now < start + duration)
        setAlarm(true, start, quint32(duration));
    else
        setAlarm(false, 0, 0);
}

// The dirty flag makes the next status request ask for a binding query. With double-click on the
// laser key the scene is fixed at 3, as replyScene() then stops switching.
void UsbHid::setSelfDefinedKey()
{
    m_bKeyDirty = true;
    if (m_config.digiLaserKeyDClickFunc()) {
        m_bSceneOnlyLaser = true;
        curScene = 3;
    } else {
        m_bSceneOnlyLaser = false;
    }
}

bool UsbHid::restartAlarm()
{
    const int duration = m_config.timerDuration();
    if (duration <= 0)
        return false;
    const qint64 now = m_clock.unixSeconds();
    // A leftover pause value would make isAlarmPaused() true, and initAlarm() would stop the new
    // countdown at the next identity report.
    m_config.setTimerPausedRemaining(0);
    m_config.setTimerEnable(true);
    m_config.setTimerStart(now);
    setAlarm(true, now, quint32(duration));
    logWrite("倒计时重新开始: %d秒", duration);
    return true;
}

bool UsbHid::pauseAlarm()
{
    // Read before setAlarm() stops the countdown, since a stopped one has 0 left.
    const quint32 left = getAlaramResTime();
    if (isAlarmPaused() || left == 0)
        return false;
    m_config.setTimerPausedRemaining(int(left));
    setAlarm(false, 0, 0);
    logWrite("倒计时暂停: 剩余%d秒", int(left));
    return true;
}

bool UsbHid::resumeAlarm()
{
    if (!isAlarmPaused())
        return false;
    const qint64 duration = m_config.timerDuration();
    // A duration shortened while paused caps what is left.
    const qint64 left = std::min<qint64>(m_config.timerPausedRemaining(), duration);
    // The start is moved back by the time already used: duration 300 with 120 left at 1000 gives
    // 820, so the countdown ends at 1120.
    const qint64 start = m_clock.unixSeconds() - (duration - left);
    m_config.setTimerPausedRemaining(0);
    m_config.setTimerEnable(true);
    m_config.setTimerStart(start);
    setAlarm(true, start, quint32(duration));
    logWrite("倒计时继续: 剩余%d秒", int(left));
    return true;
}

// The pause is kept as a remaining time in the settings, not as a flag here; 0 means not paused.
bool UsbHid::isAlarmPaused() const
{
    return m_config.timerPausedRemaining() > 0;
}

quint32 UsbHid::alarmRemaining() const
{
    return isAlarmPaused() ? quint32(m_config.timerPausedRemaining()) : getAlaramResTime();
}

} // namespace Presenter
