#pragma once

#include "base/ClockTimer.h"
#include "device/DeviceMessageSink.h"
#include "overlays/MarkupTools.h"
#include "platform/desktop/ActiveWindows.h"
#include "platform/desktop/InputMonitor.h"
#include "ui/settings/SettingsDelegate.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace Presenter {

class AppShell;
class KeyGrab;
class LocalConfig;
class PointerHider;
class SceneOverlays;
class UsbHid;

// Where the application meets the clicker and the user: device messages
// become scenes, the black screen, markup, window changes and alarms; key
// presses and clicks end what is shown; start-up and the orderly end.
// Everything runs on the main thread.
class AppDelegate : public QObject, public DeviceMessageSink, public SettingsDelegate
{
    Q_OBJECT

public:
    struct Parts
    {
        UsbHid &usbHid;
        LocalConfig &config;
        SceneOverlays &virtualScene;
        AppShell &shell;
        InputMonitor &input;
        PointerHider &pointer;
        ActiveWindows &windows;
        QString autostartPath;
        QString executable;
        // Starts the collection of crash reports; must return at once.
        std::function<void()> logCollectStart;
        // The help document opened on the first start; empty for none.
        QUrl helpDocument;
        // The front-application code of a program; the window-class table
        // when not given.
        std::function<quint32(const ActiveApplication &)> frontAppCodeOf;
        // What start-up found missing or odd before the delegate existed;
        // logged right after the start-up lines.
        QStringList startupNotes;
        // Times the anti-loss alarm and the start-up guard.
        const Clock *clock = &Clock::system();
        // Takes the markup pens' keys while markup is on; none in tests.
        KeyGrab *keyGrab = nullptr;
        // A file of ours that says the guide was opened once: without it the
        // start opens the guide and writes it. Empty: never (a demo, a build
        // tree). The stored first-launch flag reads true from the start.
        QString guideMarker = {};
    };

    explicit AppDelegate(const Parts &parts, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Scene numbers.
    enum : qint64 { SceneNone = 0, SceneSpotlight = 1, SceneMagnifier = 2, SceneLaser = 3 };
    // Display modes.
    enum : qint64 { ModeNone = 0, ModePrompt = 1, ModeSettings = 2, ModeScene = 3 };

    // What covers the screen; at most one at a time.
    enum class Overlay { None, Scene, BlackScreen, Markup };

    // Device messages.
    void hidMessage(qint64 code, quint32 wParam, quint32 lParam) override;

    qint64 sceneOpen(qint64 scene);
    void sceneClose();
    void sceneFrontmostCheck();
    quint32 getFrontMostApp();
    quint32 saveFrontMostApp();
    void restoreFrontMostApp();
    void blackScreen(bool on, bool screenTimer, bool immediately);
    void openScreenTimer() override;
    // The presenter's count-down controls (tray, instance verbs); each says
    // whether it changed anything.
    bool restartCountdown();
    bool pauseCountdown();
    bool resumeCountdown();
    void selfMarkup(quint32 action, quint32 lParam);
    // A key while markup is on: true when it was one of the pens' keys,
    // which it then carries out.
    bool markupKey(const KeyStroke &key);
    void markupTool(MarkupTool tool);
    // The pen for markup, now and next time: an invalid colour is the laser
    // colour; the width is kept within the pens' range.
    void setMarkupPen(const QColor &color, int width);
    const MarkupPen &markupPen() const { return m_markupPen; }
    void setQrCode(const std::optional<QrCodeData> &response, bool immediately) override;
    void antiLossEnable(bool on);
    void antiLossPlay();
    void updateScale(qint64 level) override;
    // Stores a size level (0-100) for scene 1-3, as the aperture keys do; an
    // open scene of that kind takes it at once.
    void setSceneSize(qint64 scene, int level) override;
    void updateGray(qint64 level) override;
    void updateMagnification(qint64 factor) override;
    void updateColor(const QColor &color) override;
    void updateCursor(bool show);
    void idInfoHook();

    // Life cycle.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    void applicationDidChangeScreenParameters();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void displayMainUI();
    void displayMain();
    void hideMain();
    void updateStatusItem(bool clickerOn, bool receiverAttached);
    void storeTaobao(const QUrl &page);
    void storeJd(const QUrl &page);
    void quit();

    // Input and pointer.
    void eventMonitor(bool on);
    void keyDown(const KeyStroke &key);
    // A left-button press that reached one of the application's windows.
    void mouseMoved();
    void warpPointerSoon();
    void warpPendingPointer();
    void warpPointer(const QPoint &target);
    void hideMouseCursor();
    void showMouseCursor();
    bool setUserLaunchAgents(bool on) override;
    QString launchAgentsUnavailable() const override;

    // $XDG_DATA_HOME/presenter/guide-opened: where an installed application
    // keeps its mark that the guide was opened once.
    static QString defaultGuideMarker();
    // Centres the upgrade window and brings it to the front.
    void upgradeApplication() override;
    // Told each time a clicker tells who it is.
    void setIdentityListener(std::function<void()> listener) { m_identityListener = std::move(listener); }
    void setUpgradeWindow(std::function<void()> showUpgradeWindow)
    {
        m_showUpgradeWindow = std::move(showUpgradeWindow);
    }

    bool autoRelaunch() const { return m_autoRelaunch; }
    void setAutoRelaunch(bool on) { m_autoRelaunch = on; }
    bool sceneKeepLock() const { return m_sceneKeepLock; }
    void setSceneKeepLock(bool on) { m_sceneKeepLock = on; }
    bool enableBecomeActive() const { return m_enableBecomeActive; }
    void setEnableBecomeActive(bool on) { m_enableBecomeActive = on; }

    // State, for the shell and for tests.
    Overlay activeOverlay() const;
    qint64 scene() const { return m_scene; }
    qint64 mode() const { return m_mode; }
    bool cursorShow() const { return m_cursorShow; }
    bool isBlackScreenEnabled() const { return m_blackScreenEnabled; }
    bool isSelfMarkupEnabled() const { return m_selfMarkupEnabled; }
    quint32 sceneAppType() const { return m_sceneAppType; }
    quint32 hideCount() const { return m_hideCount; }
    bool isEventMonitorOn() const { return m_eventMonitors; }
    bool isAntiLossPending() const { return m_timerAntiLoss.isActive(); }
    int antiLossRemainingMs() const { return m_timerAntiLoss.remainingTime(); }
    bool isSoundPlaying() const { return m_antiLossSound; }
    const ActiveApplication &frontmostApp() const { return m_frontmostApp; }
    QTimer &timerScene() { return m_timerScene; }

    // Set true on the QWindow of a window that stands for the clicker: its
    // presses end no scene and no black screen.
    static constexpr const char *ClickerWindowProperty = "presenterClickerWindow";

    static constexpr int AntiLossDelayMs = 20000;
    static constexpr int SceneCheckIntervalMs = 100;
    static constexpr int BecomeActiveGuardMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // What a script may watch (mode, scene, clicker, count-down) may have
    // changed; sent after each change, more than once at times.
    void stateChanged();

private:
    // Opens the guide at the first start of this installation, once.
    void openGuideOnce();
    // Writes the mark; false when it was there already or cannot be written.
    bool markGuideOpened();
    // Tells the settings window and the scripts when a count-down control
    // changed something; answers changed.
    bool countdownChanged(bool changed);
    // How an overlay ends: in full, or handing over to the next one, which
    // keeps the overlay windows up and the program to give the focus back to.
    enum class Exit { Full, Handover };

    quint32 codeOf(const ActiveApplication &application) const;
    // Entering one of scene, black screen and markup ends whichever other is
    // on through its own exit.
    void endOtherOverlay(Overlay entering, Exit exit);
    void closeScene(Exit exit);
    void closeBlackScreen(Exit exit);
    void endSelfMarkup(Exit exit);
    // The clicker went silent or its receiver away.
    void clickerGone(bool receiverAttached, bool alarm);
    void takeFocusUnlessPresenting();
    // Whether a click lands on the overlays instead of passing through.
    bool overlaysTakeMouse() const;
    void globalKey(const KeyStroke &key);
    void globalButton(int button);

    UsbHid &m_usbHid;
    LocalConfig &m_config;
    SceneOverlays &m_virtualScene;
    AppShell &m_shell;
    InputMonitor &m_input;
    PointerHider &m_pointer;
    ActiveWindows &m_windows;
    QString m_autostartPath;
    QString m_executable;
    std::function<void()> m_logCollectStart;
    QUrl m_helpDocument;
    QString m_guideMarker;
    std::function<quint32(const ActiveApplication &)> m_frontAppCodeOf;
    QStringList m_startupNotes;

    qint64 m_scene = SceneNone;
    qint64 m_mode = ModeNone;
    bool m_cursorShow = false;
    bool m_blackScreenEnabled = false;
    bool m_selfMarkupEnabled = false;
    bool m_firstLaunch = false;
    quint32 m_sceneAppType = 0;
    quint32 m_hideCount = 0;
    QTimer m_timerScene;
    ClockTimer m_timerAntiLoss;
    ClockTimer m_becomeActiveGuard;
    bool m_antiLossSound = false;
    bool m_eventMonitors = false;
    bool m_warpPending = false;
    bool m_localFilterInstalled = false;
    // The X time of the last left press that reached one of our windows.
    quint64 m_lastOwnPress = 0;
    KeyGrab *m_keyGrab = nullptr;
    MarkupPen m_markupPen;
    ActiveApplication m_frontmostApp;
    bool m_autoRelaunch = false;
    bool m_sceneKeepLock = false;
    bool m_enableBecomeActive = false;
    std::function<void()> m_showUpgradeWindow;
    std::function<void()> m_identityListener;
};

} // namespace Presenter
