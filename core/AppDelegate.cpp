#include "core/AppDelegate.h"

#include "base/Localized.h"
#include "base/Version.h"
#include "core/AppShell.h"
#include "core/SceneOverlays.h"
#include "device/UsbHid.h"
#include "diagnostics/Log.h"
#include "platform/ScreenGeometry.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/KeyGrab.h"
#include "platform/desktop/OsRelease.h"
#include "platform/desktop/PointerHider.h"
#include "platform/desktop/PresentationPrograms.h"
#include "settings/LocalConfig.h"
#include "ui/settings/KeyNames.h"
#include "ui/settings/SettingsWindowInterface.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace Presenter {

namespace {

// Modifier keys alone are no key press: they only change the next one. Here
// NumLock and the group switch count as such too; the key capture can take
// NumLock as a key of its own.
bool isModifierKey(int key)
{
    return KeyNames::isModifierKey(key) || key == Qt::Key_NumLock || key == Qt::Key_Mode_switch;
}

} // namespace

AppDelegate::AppDelegate(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_usbHid(parts.usbHid)
    , m_config(parts.config)
    , m_virtualScene(parts.virtualScene)
    , m_shell(parts.shell)
    , m_input(parts.input)
    , m_pointer(parts.pointer)
    , m_windows(parts.windows)
    , m_autostartPath(parts.autostartPath)
    , m_executable(parts.executable)
    , m_logCollectStart(parts.logCollectStart)
    , m_helpDocument(parts.helpDocument)
    , m_guideMarker(parts.guideMarker)
    , m_frontAppCodeOf(parts.frontAppCodeOf)
    , m_startupNotes(parts.startupNotes)
    , m_timerAntiLoss(*parts.clock, [this] { antiLossPlay(); })
    , m_becomeActiveGuard(*parts.clock, [this] { m_enableBecomeActive = true; })
    , m_keyGrab(parts.keyGrab)
{
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
        &AppDelegate::warpPendingPointer);
    m_timerScene.setInterval(SceneCheckIntervalMs);
    connect(&m_timerScene, &QTimer::timeout, this, &AppDelegate::sceneFrontmostCheck);
    m_virtualScene.setMarkupToolRequest([this](MarkupTool tool) {
        if (m_selfMarkupEnabled)
            markupTool(tool);
    });
}

AppDelegate::~AppDelegate()
{
    m_input.setHandlers({}, {});
    if (m_localFilterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

// ---- Device messages -------------------------------------------------------

void AppDelegate::hidMessage(qint64 code, quint32 wParam, quint32 lParam)
{
    switch (DeviceMessage(code)) {
    case DeviceMessage::Scene:
        if (wParam == 0) {
            if (m_mode != ModeScene)
                return;
            m_virtualScene.sceneRefresh();
            warpPointerSoon();
        } else if (wParam == 1) {
            sceneOpen(qint64(lParam));
        } else if (wParam == 2) {
            sceneClose();
        }
        return;
    case DeviceMessage::ScreenTimerOut:
        m_config.setTimerEnable(false);
        m_config.setTimerStart(0);
        m_shell.settingWindow().updateDevice(true);
        return;
    case DeviceMessage::Power:
        if (wParam == 1) {
            if (m_mode == ModePrompt)
                displayMain();
            updateStatusItem(true, true);
            antiLossEnable(false);
        } else if (wParam == 0) {
            // Silent with the receiver still in: the clicker may be lost.
            clickerGone(true, true);
        }
        return;
    case DeviceMessage::Receiver:
        if (wParam != 0)
            updateStatusItem(false, true);
        else
            clickerGone(false, false);
        return;
    case DeviceMessage::BatteryLow:
        if (wParam == 1) {
            m_shell.activateApplication();
            const DisplayHit hit = getScreen(mouseLocation());
            m_shell.popupFlyWindow(lParam, hit.screen ? hit.screen->geometry() : QRect());
        }
        return;
    case DeviceMessage::Aperture:
        // WParam 0 is the enlarge key, 1 the shrink key.
        if (m_mode == ModeScene)
            m_shell.settingWindow().updateScale(wParam == 0, m_scene);
        return;
    case DeviceMessage::BlackScreen:
        // The application's own flag decides: it may have ended the black
        // screen on its own since the clicker last toggled it.
        blackScreen(!m_blackScreenEnabled, false, false);
        return;
    case DeviceMessage::Identity: {
        SettingsWindowInterface &window = m_shell.settingWindow();
        window.setFirmwareVersion(lParam);
        window.updateDevice(false);
        window.qrSync();
        if (m_identityListener) {
            // It may replace itself.
            const std::function<void()> listener = m_identityListener;
            listener();
        }
        return;
    }
    case DeviceMessage::BindingsStored:
        m_shell.settingWindow().reconfigureCustomKey();
        return;
    case DeviceMessage::Markup:
        selfMarkup(wParam, lParam);
        return;
    default:
        return;
    }
}

// ---- One overlay at a time ------------------------------------------------------

AppDelegate::Overlay AppDelegate::activeOverlay() const
{
    if (m_mode == ModeScene)
        return Overlay::Scene;
    if (m_blackScreenEnabled)
        return Overlay::BlackScreen;
    if (m_selfMarkupEnabled)
        return Overlay::Markup;
    return Overlay::None;
}

void AppDelegate::endOtherOverlay(Overlay entering, Exit exit)
{
    // Whoever started it, the clicker or the application itself: the one on
    // goes through its own exit, so that none of its monitors, hides, timers
    // or sounds outlive it.
    const Overlay active = activeOverlay();
    if (active == entering)
        return;
    switch (active) {
    case Overlay::Scene:
        closeScene(exit);
        return;
    case Overlay::BlackScreen:
        logWrite("显示退出黑屏窗口");
        closeBlackScreen(exit);
        return;
    case Overlay::Markup:
        logWrite("显示设置改变退出全时标注模式");
        endSelfMarkup(exit);
        return;
    case Overlay::None:
        return;
    }
}

// ---- Scenes ------------------------------------------------------------------

qint64 AppDelegate::sceneOpen(qint64 scene)
{
    endOtherOverlay(Overlay::Scene, Exit::Handover);
    m_sceneAppType = getFrontMostApp();
    if (!(m_cursorShow && m_scene != SceneMagnifier && m_scene != SceneLaser))
        takeFocusUnlessPresenting();
    if (m_mode == ModeScene && m_scene == scene)
        return scene;

    eventMonitor(true);
    hideMain();
    m_virtualScene.makeKeyAndOrderFront();

    m_mode = ModeScene;
    m_scene = scene;
    m_config.setLastScene(int(scene));

    hideMouseCursor();
    const SpotResetArguments tracking = spotReset();
    m_usbHid.spotReset(tracking.rect, tracking.rects, tracking.point, 1.0);
    m_virtualScene.sceneOpen(scene, m_sceneAppType);
    emit stateChanged();
    return m_scene;
}

void AppDelegate::sceneClose()
{
    if (m_mode == ModeScene)
        closeScene(Exit::Full);
}

void AppDelegate::closeScene(Exit exit)
{
    // Motion read in the turn that ends the scene still moves the pointer.
    warpPendingPointer();
    eventMonitor(false);
    m_virtualScene.sceneClose();
    if (exit == Exit::Full)
        m_virtualScene.orderOut();
    m_mode = ModeNone;
    m_sceneAppType = 0;
    showMouseCursor();
    if (exit == Exit::Full)
        restoreFrontMostApp();
    emit stateChanged();
}

void AppDelegate::sceneFrontmostCheck()
{
    // Some compositors restack X windows above the overlays when one is
    // activated; whatever covers the screen goes back on top.
    if (activeOverlay() != Overlay::None)
        m_virtualScene.topmostCheck();
}

quint32 AppDelegate::codeOf(const ActiveApplication &application) const
{
    // Our own windows are no presentation program.
    if (application.isNull() || application.pid == qint64(::getpid()))
        return FrontAppOther;
    if (m_frontAppCodeOf)
        return m_frontAppCodeOf(application);
    return frontAppCode(application.instanceName, application.className);
}

quint32 AppDelegate::getFrontMostApp()
{
    return codeOf(m_windows.activeApplication());
}

quint32 AppDelegate::saveFrontMostApp()
{
    // Our own windows are nothing to give the focus back to. In front while
    // one overlay hands over to the next, they leave the program remembered
    // by the first in place.
    const ActiveApplication front = m_windows.activeApplication();
    if (front.pid != qint64(::getpid()))
        m_frontmostApp = front;
    const quint32 code = codeOf(front);
    switch (code) {
    case FrontAppPowerPoint:
        logWrite("当前应用为PowerPoint");
        break;
    case FrontAppKeynote:
        logWrite("当前应用为KeyTone");
        break;
    case FrontAppWps:
        logWrite("当前应用为WPS");
        break;
    case FrontAppImpress:
        logWrite("当前应用为Impress");
        break;
    default:
        break;
    }
    return code;
}

void AppDelegate::restoreFrontMostApp()
{
    // A window the X server cannot see had the focus: our windows going
    // away (the overlays' order out closes the focus window) gives it back,
    // and activating anything would take it.
    if (!m_frontmostApp.isNull() && !m_frontmostApp.foreign)
        m_windows.activate(m_frontmostApp);
    m_frontmostApp = {};
}

void AppDelegate::takeFocusUnlessPresenting()
{
    // Over a known presentation program the focus stays with it.
    if (saveFrontMostApp() == FrontAppOther)
        m_shell.activateApplication();
}

// ---- Black screen and markup -------------------------------------------------

void AppDelegate::blackScreen(bool on, bool screenTimer, bool immediately)
{
    if (!on) {
        if (m_blackScreenEnabled)
            closeBlackScreen(Exit::Full);
        return;
    }
    endOtherOverlay(Overlay::BlackScreen, Exit::Handover);
    m_blackScreenEnabled = true;
    m_usbHid.enterBlackScreen();
    eventMonitor(true);
    takeFocusUnlessPresenting();
    hideMain();
    m_virtualScene.makeKeyAndOrderFront();
    m_virtualScene.blackScreen(true, screenTimer, immediately);
    hideMouseCursor();
    emit stateChanged();
}

void AppDelegate::closeBlackScreen(Exit exit)
{
    m_blackScreenEnabled = false;
    m_usbHid.quitBlackScreen();
    eventMonitor(false);
    if (exit == Exit::Full)
        restoreFrontMostApp();
    // Also stops the screen timer and its alarm.
    m_virtualScene.blackScreen(false, false, false);
    if (exit == Exit::Full)
        m_virtualScene.orderOut();
    showMouseCursor();
    emit stateChanged();
}

void AppDelegate::openScreenTimer()
{
    // A count-down that is off or over would show a frozen 00:00: asking for
    // the screen timer then starts a fresh one.
    if (m_usbHid.alarmRemaining() == 0)
        restartCountdown();
    blackScreen(true, true, false);
}

bool AppDelegate::restartCountdown()
{
    return countdownChanged(m_usbHid.restartAlarm());
}

bool AppDelegate::pauseCountdown()
{
    return countdownChanged(m_usbHid.pauseAlarm());
}

bool AppDelegate::resumeCountdown()
{
    return countdownChanged(m_usbHid.resumeAlarm());
}

bool AppDelegate::countdownChanged(bool changed)
{
    if (changed) {
        m_shell.settingWindow().updateDevice(true);
        emit stateChanged();
    }
    return changed;
}

void AppDelegate::selfMarkup(quint32 action, quint32 lParam)
{
    // Every markup report takes the screen from a scene or the black screen;
    // only a start puts something in their place at once.
    endOtherOverlay(Overlay::Markup, action == 1 ? Exit::Handover : Exit::Full);
    switch (action) {
    case 2:
        m_virtualScene.selfMarkupOpen(2, lParam);
        return;
    case 1:
        // No input monitors and the pointer stays: the user draws with the
        // mouse, and keys go to the program below.
        m_selfMarkupEnabled = true;
        takeFocusUnlessPresenting();
        hideMain();
        // The pen chosen last time; highlighter and boards start off.
        m_markupPen = MarkupPen{};
        m_markupPen.color = MarkupPen::colorFromName(m_config.markupPenColor());
        m_markupPen.width = m_config.markupPenWidth();
        m_virtualScene.setMarkupPen(m_markupPen);
        if (m_keyGrab) {
            QList<KeyStroke> keys;
            for (const MarkupKey &each : markupToolKeys())
                keys << KeyStroke{each.key, each.modifiers};
            m_keyGrab->grab(keys, [this](const KeyStroke &key) { markupKey(key); });
        }
        m_virtualScene.makeKeyAndOrderFront();
        m_virtualScene.selfMarkupOpen(1, lParam);
        emit stateChanged();
        return;
    case 0:
        if (m_selfMarkupEnabled)
            endSelfMarkup(Exit::Full);
        return;
    default:
        return;
    }
}

void AppDelegate::clickerGone(bool receiverAttached, bool alarm)
{
    if (m_mode == ModeSettings)
        displayMain();
    // Without the clicker nothing could end a scene or markup any more:
    // give the screen, pointer and focus back. The black screen (a break
    // screen, perhaps with its count-down) stays: any key or click, the
    // clicker's key once it is back or the timer's end still lift it.
    switch (activeOverlay()) {
    case Overlay::Scene:
        closeScene(Exit::Full);
        break;
    case Overlay::Markup:
        endSelfMarkup(Exit::Full);
        break;
    case Overlay::BlackScreen:
    case Overlay::None:
        break;
    }
    updateStatusItem(false, receiverAttached);
    antiLossEnable(alarm);
}

bool AppDelegate::markupKey(const KeyStroke &key)
{
    if (!m_selfMarkupEnabled)
        return false;
    const std::optional<MarkupTool> tool = markupToolForKey(key.key, key.modifiers);
    if (!tool)
        return false;
    markupTool(*tool);
    return true;
}

void AppDelegate::markupTool(MarkupTool tool)
{
    switch (tool) {
    case MarkupTool::Undo:
    case MarkupTool::Redo:
    case MarkupTool::Clear:
        m_virtualScene.markupEdit(tool);
        return;
    default:
        break;
    }
    const MarkupPen pen = m_markupPen.with(tool);
    if (pen == m_markupPen)
        return;
    m_markupPen = pen;
    m_config.setMarkupPenColor(pen.colorName());
    m_config.setMarkupPenWidth(pen.width);
    m_virtualScene.setMarkupPen(pen);
}

void AppDelegate::setMarkupPen(const QColor &color, int width)
{
    MarkupPen pen = m_markupPen;
    pen.color = color.isValid() ? QColor(color.rgb()) : QColor();
    pen.width = std::clamp(width, MarkupPen::minWidth, MarkupPen::maxWidth);
    m_config.setMarkupPenColor(pen.colorName());
    m_config.setMarkupPenWidth(pen.width);
    m_markupPen = pen;
    if (m_selfMarkupEnabled)
        m_virtualScene.setMarkupPen(pen);
}

void AppDelegate::endSelfMarkup(Exit exit)
{
    m_selfMarkupEnabled = false;
    if (m_keyGrab)
        m_keyGrab->release();
    m_usbHid.quitSelfMarkup();
    eventMonitor(false);
    m_virtualScene.selfMarkupClose();
    showMouseCursor();
    if (exit == Exit::Full) {
        restoreFrontMostApp();
        m_virtualScene.orderOut();
    }
    emit stateChanged();
}

void AppDelegate::setQrCode(const std::optional<QrCodeData> &response, bool immediately)
{
    if (response) {
        m_config.setQrUrl(true, response->downloadUrl);
        m_config.setQrPassword(true, response->securityCode);
        m_config.setQrLogo(response->logoUrl);
        m_config.setQrExpired(response->expired);
    }
    if (immediately)
        blackScreen(true, false, true);
    else
        m_virtualScene.updateQrCode(false);
}

// ---- Anti-loss alarm -----------------------------------------------------------

void AppDelegate::antiLossEnable(bool on)
{
    m_timerAntiLoss.stop();
    if (m_antiLossSound) {
        m_shell.stopAntiLoss();
        m_antiLossSound = false;
    }
    if (on && m_config.lossPrevention())
        m_timerAntiLoss.start(AntiLossDelayMs);
}

void AppDelegate::antiLossPlay()
{
    m_timerAntiLoss.stop();
    if (!m_config.lossPrevention())
        return;
    logWrite("防丢语音播报");
    m_antiLossSound = m_shell.playAntiLoss();
}

// ---- Live settings ----------------------------------------------------------------

void AppDelegate::updateScale(qint64 level)
{
    m_virtualScene.updateScale(level);
}
void AppDelegate::setSceneSize(qint64 scene, int level)
{
    level = std::clamp(level, 0, 100);
    switch (scene) {
    case SceneSpotlight:
        m_config.setScaleLevelSpotlight(level);
        break;
    case SceneMagnifier:
        m_config.setScaleLevelMagnifier(level);
        break;
    case SceneLaser:
        m_config.setScaleLevelLaser(level);
        break;
    default:
        return;
    }
    if (m_mode == ModeScene && m_scene == scene)
        updateScale(level);
}

void AppDelegate::updateGray(qint64 level)
{
    m_virtualScene.updateGray(level);
}
void AppDelegate::updateMagnification(qint64 factor)
{
    m_virtualScene.updateMagnification(factor);
}
void AppDelegate::updateColor(const QColor &color)
{
    m_virtualScene.updateColor(color);
}

void AppDelegate::updateCursor(bool show)
{
    m_cursorShow = show;
    m_virtualScene.updateCursor(show);
}

// ---- Input -------------------------------------------------------------------------

void AppDelegate::idInfoHook()
{
    m_input.setHandlers(
        [this](const KeyStroke &key) { globalKey(key); }, [this](int button) { globalButton(button); });
    m_input.setListening(true);
    if (!m_localFilterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_localFilterInstalled = true;
    }
}

void AppDelegate::globalKey(const KeyStroke &key)
{
    if (key.key == Qt::Key_F2)
        m_shell.settingWindow().showIdInfo();
    if (m_eventMonitors)
        keyDown(key);
}

void AppDelegate::globalButton(int button)
{
    // A click counts only where it lands on our overlays; where they let it
    // through it belongs to the presentation program below.
    if (button != 1)
        return;
    // The press already reached one of our windows: whatever it did there,
    // the button that started the black screen above all, is all it does,
    // however late the desktop reports it.
    if (m_input.buttonTime() != 0 && m_input.buttonTime() == m_lastOwnPress)
        return;
    if (m_eventMonitors && overlaysTakeMouse())
        mouseMoved();
}

bool AppDelegate::overlaysTakeMouse() const
{
    if (m_blackScreenEnabled)
        return true;
    if (m_mode != ModeScene)
        return false;
    if (m_sceneAppType != 0)
        return false;
    if (m_scene == SceneMagnifier || m_scene == SceneLaser)
        return true;
    return !m_cursorShow;
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Each event reaches its window first and then its widgets: look at it
    // once, at the window.
    if (!qobject_cast<QWindow *>(watched))
        return false;
    if (event->type() == QEvent::KeyPress) {
        // With the global monitor every key already arrives from there.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Where one of our windows has the keyboard during markup, the pens'
        // keys arrive here instead of through the grab.
        if (markupKey(KeyStroke{key->key(), key->modifiers() & ~Qt::KeypadModifier}))
            return true;
        if (!m_input.isListening() && !key->isAutoRepeat())
            globalKey(KeyStroke{key->key(), key->modifiers()});
        return false;
    }
    // A press on a window that stands for the clicker itself (the demo's)
    // is the clicker's, not a click on the desktop.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_lastOwnPress = static_cast<QMouseEvent *>(event)->timestamp();
        if (m_eventMonitors && !watched->property(ClickerWindowProperty).toBool()) {
            mouseMoved();
            return true;
        }
    }
    return false;
}

void AppDelegate::eventMonitor(bool on)
{
    m_eventMonitors = on;
}

void AppDelegate::keyDown(const KeyStroke &key)
{
    if (isModifierKey(key.key))
        return;
    if (m_mode == ModeScene) {
        // The presentation programs' own keys keep the scene open. The
        // desktop's shortcut modifier stands where the other platform has
        // its command key.
        const bool command = key.modifiers & (Qt::ControlModifier | Qt::MetaModifier);
        if (m_sceneAppType == FrontAppPowerPoint && command
            && (key.key == Qt::Key_A || key.key == Qt::Key_U || key.key == Qt::Key_I || key.key == Qt::Key_P))
            return;
        if (m_sceneAppType == FrontAppKeynote && key.key == Qt::Key_C)
            return;
        logWrite("任意键键退出场景");
        sceneClose();
    } else if (m_blackScreenEnabled) {
        logWrite("任意键键退出黑屏");
        blackScreen(false, false, false);
    } else if (m_selfMarkupEnabled) {
        logWrite("任意键键退出全时标注模式");
        endSelfMarkup(Exit::Full);
    }
}

void AppDelegate::mouseMoved()
{
    if (m_mode == ModeScene) {
        logWrite("鼠标点击退出场景");
        sceneClose();
    } else if (m_blackScreenEnabled) {
        logWrite("鼠标点击退出黑屏");
        blackScreen(false, false, false);
    }
}

// ---- Pointer -------------------------------------------------------------------------

void AppDelegate::warpPointerSoon()
{
    // Reports read together move the pointer once, to where the last one
    // left the spot: when the event loop has handled all that came and is
    // about to wait for more. A posted call would cost a turn of its own.
    m_warpPending = true;
}

void AppDelegate::warpPendingPointer()
{
    if (!std::exchange(m_warpPending, false) || m_mode != ModeScene)
        return;
    // A missing main display counts as height 0 in the conversion.
    warpPointer(cursorTarget(m_usbHid.spotPosition()));
}

void AppDelegate::warpPointer(const QPoint &target)
{
    if (!m_pointer.warpPointer(target))
        m_shell.warpPointer(target);
}

void AppDelegate::hideMouseCursor()
{
    const bool sceneHides = m_mode == ModeScene && (m_scene == SceneMagnifier || m_scene == SceneLaser);
    if (!(sceneHides || !m_cursorShow || m_blackScreenEnabled))
        return;
    if (m_pointer.hidePointer())
        ++m_hideCount;
}

void AppDelegate::showMouseCursor()
{
    while (m_hideCount > 0) {
        m_pointer.showPointer();
        --m_hideCount;
    }
}

// ---- Life cycle ------------------------------------------------------------------------

bool AppDelegate::setUserLaunchAgents(bool on)
{
    return AutostartEntry(m_autostartPath, m_executable).write(on);
}

QString AppDelegate::defaultGuideMarker()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/presenter/guide-opened");
}

bool AppDelegate::markGuideOpened()
{
    if (m_guideMarker.isEmpty() || QFileInfo::exists(m_guideMarker))
        return false;
    QDir().mkpath(QFileInfo(m_guideMarker).absolutePath());
    QFile marker(m_guideMarker);
    return marker.open(QIODevice::WriteOnly) && marker.write("1\n") == 2;
}

void AppDelegate::openGuideOnce()
{
    // Only once the mark is written: a guide that came at every start
    // would be worse than none.
    if (!markGuideOpened())
        return;
    logWrite("首次启动，打开帮助文件");
    if (!m_helpDocument.isEmpty())
        m_shell.openUrl(m_helpDocument);
}

QString AppDelegate::launchAgentsUnavailable() const
{
    // Start-up leaves the path empty for runs that must not come back at
    // every login.
    return m_autostartPath.isEmpty()
        ? localized("PromptAutoStartUnavailable", QStringLiteral("演示模式或从构建目录运行时不可用"))
        : QString();
}

void AppDelegate::upgradeApplication()
{
    if (m_showUpgradeWindow)
        m_showUpgradeWindow();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_logCollectStart)
        m_logCollectStart();
    logWrite(
        "启动应用程序: %@ 版本: %@", localized("AppName", QStringLiteral("Presenter")), runningVersion());
    const OsRelease system = OsRelease::current();
    logWrite("操作系统: %@ 版本: %@", system.name, system.version);
    // Global input and pointer hiding need no permission on X11; what the
    // desktop lacks instead was noted before.
    for (const QString &note : m_startupNotes)
        logWrite("%@", note);

    m_autoRelaunch = m_sceneKeepLock = m_enableBecomeActive = m_cursorShow = false;
    m_blackScreenEnabled = m_selfMarkupEnabled = false;
    m_scene = m_mode = 0;

    m_usbHid.setMessageSink(this);
    m_usbHid.open();
    idInfoHook();
    setUserLaunchAgents(m_config.autoStart());
    m_cursorShow = m_config.cursorShow();

    m_firstLaunch = m_config.firstLaunch();
    if (!m_firstLaunch) {
        m_firstLaunch = true;
        m_config.setFirstLaunch(true);
        logWrite("首次启动，打开帮助文件");
        if (!m_helpDocument.isEmpty())
            m_shell.openUrl(m_helpDocument);
        markGuideOpened();
    } else {
        openGuideOnce();
    }

    // A scene the clicker opened during the splash stays: the splash's end
    // would otherwise close it under the held key and bring a window up.
    m_shell.showLoadingWindow([this] {
        if (m_mode != ModeScene)
            displayMain();
    });
    m_shell.addStatusItem();
    // A receiver present at start announced itself before the icon existed.
    updateStatusItem(m_usbHid.isDeviceOpen(), m_usbHid.isDeviceInsert());
    m_timerScene.start();
    m_becomeActiveGuard.start(BecomeActiveGuardMs);
    setUserLaunchAgents(m_config.autoStart());
    m_hideCount = 0;
}

void AppDelegate::applicationWillTerminate()
{
    m_usbHid.close();
    m_timerScene.stop();
    // Whatever was showing ends with us: give the pointer back.
    showMouseCursor();
    if (m_autoRelaunch) {
        logWrite("应用程序自动重启: %@", applicationId());
        m_shell.relaunch();
    }
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_enableBecomeActive && m_mode != ModeScene && !m_blackScreenEnabled)
        displayMainUI();
}

void AppDelegate::applicationDidResignActive()
{
    const bool sceneHoldsKeys = m_mode == ModeScene && (!m_cursorShow || m_scene == SceneMagnifier);
    if ((sceneHoldsKeys || m_blackScreenEnabled) && m_sceneAppType == 0)
        m_shell.activateApplication();
    else if (m_mode == ModePrompt || m_mode == ModeSettings)
        m_mode = ModeNone;
}

void AppDelegate::applicationDidChangeScreenParameters()
{
    logWrite("屏幕参数调整");
    m_virtualScene.updateScreen();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return false;
    m_shell.activateApplication();
    m_shell.showSettingWindow();
    return true;
}

void AppDelegate::displayMainUI()
{
    m_mode = ModeSettings;
    displayMain();
}

void AppDelegate::displayMain()
{
    if (m_blackScreenEnabled || m_selfMarkupEnabled)
        return;
    const qint64 remembered = m_mode;
    sceneClose();
    updateStatusItem(m_usbHid.isDeviceOpen(), m_usbHid.isDeviceInsert());
    if (remembered == ModeNone) {
        m_shell.hidePromptWindow();
        m_shell.hideSettingWindow();
        return;
    }
    m_shell.activateApplication();
    if (!m_usbHid.isDeviceOpen()) {
        m_shell.hideSettingWindow();
        m_shell.showPromptWindow();
        m_mode = ModePrompt;
    } else {
        m_shell.hidePromptWindow();
        m_shell.showSettingWindow();
        m_mode = ModeSettings;
    }
}

void AppDelegate::hideMain()
{
    m_shell.hideSettingWindow();
    m_shell.hidePromptWindow();
    m_mode = ModeNone;
}

void AppDelegate::updateStatusItem(bool clickerOn, bool receiverAttached)
{
    m_shell.updateStatusItem(clickerOn, receiverAttached);
    emit stateChanged();
}

void AppDelegate::storeTaobao(const QUrl &page)
{
    if (!page.isEmpty())
        m_shell.openUrl(page);
}

void AppDelegate::storeJd(const QUrl &page)
{
    if (!page.isEmpty())
        m_shell.openUrl(page);
}

void AppDelegate::quit()
{
    logWrite("应用程序退出");
    // Nothing the receiver still has queued is acted on after that line.
    m_usbHid.close();
    antiLossEnable(false);
    m_shell.terminate();
}

} // namespace Presenter
