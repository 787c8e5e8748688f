#include "core/Application.h"

#include "base/Clock.h"
#include "base/InstallLayout.h"
#include "base/Localized.h"
#include "base/Version.h"
#include "core/AppDelegate.h"
#include "core/CommandLine.h"
#include "core/ConfigOverlaySource.h"
#include "core/DBusService.h"
#include "core/DemoWindow.h"
#include "core/InstanceCommand.h"
#include "core/QtAppShell.h"
#include "core/RelaunchTrial.h"
#include "core/SceneOverlays.h"
#include "core/ServicesConfig.h"
#include "core/UpgradeController.h"
#include "device/ClickerLink.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "diagnostics/Log.h"
#include "diagnostics/LogCollect.h"
#include "net/HttpClient.h"
#include "overlays/OverlayPlatform.h"
#include "overlays/VirtualScene.h"
#include "platform/PointerWatch.h"
#include "platform/ReceiverBackend.h"
#include "platform/ScreenGeometry.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/bundle/DiskImage.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/DesktopLayer.h"
#include "platform/desktop/MenuEntry.h"
#include "platform/desktop/OsRelease.h"
#include "platform/desktop/PortalRemoteDesktop.h"
#include "platform/desktop/PortalScreenshot.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/WaylandPointer.h"
#include "platform/desktop/WaylandSession.h"
#include "platform/desktop/WlrVirtualPointer.h"
#include "platform/desktop/X11Session.h"
#include "platform/x11/X11KeyGrab.h"
#include "platform/x11/X11PointerMotion.h"
#include "platform/x11/X11RefreshSignals.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11ServerSprites.h"
#include "platform/x11/X11Stacking.h"
#include "platform/x11/X11WindowShaping.h"
#include "settings/LocalConfig.h"
#include "share/ShareTabViewController.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsDeviceLink.h"
#include "ui/settings/SupportTabViewController.h"
#include "ui/windows/UpgradeWindowController.h"
#include "upgrade/Scheduler.h"
#include "upgrade/UpgradeDownload.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace Presenter {

namespace {

// How long a restarted release waits for the old one to end.
constexpr int awaitInstanceMs = 10000;
constexpr int pointerNudgeTries = 5;
constexpr int pointerNudgeIntervalMs = 150;

// The compositor tells a window that comes up under the pointer nothing
// until the pointer moves: a nudge makes it tell, tried again while the
// windows may still be mapping.
void nudgeUntilLearned(WaylandPointer &pointer, VirtualScene &scene, int tries)
{
    QTimer::singleShot(pointerNudgeIntervalMs, &scene, [&pointer, &scene, tries] {
        if (tries > 0 && scene.learnsPointer() && pointer.nudge())
            nudgeUntilLearned(pointer, scene, tries - 1);
    });
}

void showMultiInstanceWarning()
{
    QMessageBox box(QMessageBox::Warning, localized("Warning", QStringLiteral("警告")),
        localized("WarningMultiInstance", QStringLiteral("应用程序已经打开")));
    box.addButton(localized("PromptOk", QStringLiteral("好")), QMessageBox::AcceptRole);
    box.setObjectName(QStringLiteral("WarningMultiInstance"));
    box.exec();
}

// Every change of the displays comes as one of these signals.
void watchDisplays(AppDelegate &delegate)
{
    auto changed = [&delegate] { delegate.applicationDidChangeScreenParameters(); };
    auto watch = [&delegate, changed](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &delegate, changed);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, &delegate, [watch, changed](QScreen *screen) {
        watch(screen);
        changed();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &delegate, changed);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &delegate, changed);
}

// The end of the session (SIGTERM, SIGHUP) or Ctrl+C ends the application
// as its Quit item does. The handler only writes one byte; the event loop
// does the rest.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void quitOnTerminationSignals(AppDelegate &delegate)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        delegate.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

QtMessageHandler previousMessageHandler = nullptr;

// Qt Multimedia reports a machine without sound on the terminal at every
// start; it belongs in the log, once.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool audio = QByteArrayView(context.category ? context.category : "").startsWith("qt.multimedia")
        || message.startsWith(QLatin1String("PulseAudioService:"))
        || message == QLatin1String("No audio device detected") || message.startsWith(QLatin1String("ALSA"));
    if (!audio) {
        if (previousMessageHandler)
            previousMessageHandler(type, context, message);
        return;
    }
    static std::atomic_bool logged = false;
    if (logged.exchange(true))
        return;
    auto write = [message] { logWrite("没有可用的声音设备: %@", message); };
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        QMetaObject::invokeMethod(QCoreApplication::instance(), write, Qt::QueuedConnection);
    else
        write();
}

// The desktop's input with what belongs to the demo's clicker taken out.
class DemoKeyFilter : public InputMonitor
{
public:
    DemoKeyFilter(InputMonitor &monitor, std::function<bool(const KeyStroke &)> clickerKey,
        std::function<bool()> onClicker)
        : m_monitor(monitor)
        , m_clickerKey(std::move(clickerKey))
        , m_onClicker(std::move(onClicker))
    { }

    void setHandlers(KeyHandler keys, ButtonHandler buttons) override
    {
        m_monitor.setHandlers(
            [this, keys = std::move(keys)](const KeyStroke &key) {
                if (!m_clickerKey(key) && keys)
                    keys(key);
            },
            [this, buttons = std::move(buttons)](int button) {
                if (!m_onClicker() && buttons)
                    buttons(button);
            });
    }
    bool setListening(bool on) override { return m_monitor.setListening(on); }
    bool isListening() const override { return m_monitor.isListening(); }
    quint64 buttonTime() const override { return m_monitor.buttonTime(); }

private:
    InputMonitor &m_monitor;
    std::function<bool(const KeyStroke &)> m_clickerKey;
    std::function<bool()> m_onClicker;
};

// Runs ask once nothing of ours covers the screen: at once, or as soon as
// the scene, black screen or markup up now has ended.
void askWhenCalm(AppDelegate &delegate, std::function<void()> ask)
{
    if (delegate.activeOverlay() == AppDelegate::Overlay::None) {
        ask();
        return;
    }
    QTimer::singleShot(500, &delegate,
        [&delegate, ask = std::move(ask)]() mutable { askWhenCalm(delegate, std::move(ask)); });
}

} // namespace

void routeToolkitMessages()
{
    previousMessageHandler = qInstallMessageHandler(messageHandler);
}

bool isUsableDisplayPlatform(QStringView platform)
{
    const QStringView first = platform.split(u';').front().split(u':').front().trimmed();
    return first == u"xcb" || first == u"offscreen";
}

DisplayPlatformChoice chooseDisplayPlatform(const QString &platformOption)
{
    DisplayPlatformChoice choice;
    const QString environment = qEnvironmentVariable("QT_QPA_PLATFORM");
    // The command line's choice goes before the environment's.
    const QString chosen = !platformOption.isEmpty() ? platformOption : environment;
    if (!chosen.isEmpty() && isUsableDisplayPlatform(chosen)) {
        choice.ok = true;
        return choice;
    }
    // The overlays need X11; without it the application would run unseen.
    if (!X11Session::displayReachable())
        return choice;
    if (!chosen.isEmpty()) {
        choice.note = QStringLiteral("显示平台%1改为xcb：场景、黑屏和标注都需要X11").arg(chosen);
        choice.dropPlatformOption = !platformOption.isEmpty();
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    choice.ok = true;
    return choice;
}

std::vector<char *> withoutPlatformOption(const std::vector<char *> &arguments)
{
    std::vector<char *> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const QByteArrayView argument(arguments[i]);
        if (i > 0 && (argument == "-platform" || argument == "--platform")) {
            ++i; // and its value
            continue;
        }
        if (i > 0 && (argument.startsWith("-platform=") || argument.startsWith("--platform=")))
            continue;
        kept.push_back(arguments[i]);
    }
    return kept;
}

QUrl installedHelpDocument()
{
    // The guide in the language of the texts: the same choice of table.
    const bool chinese = localizableTable(QLocale().uiLanguages()).contains(QLatin1String("zh_CN"));
    QString path = InstallLayout::helpDocument(chinese ? QStringLiteral("zh_CN") : QStringLiteral("en"));
    if (path.isEmpty() && chinese)
        path = InstallLayout::helpDocument(QStringLiteral("en"));
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

int sendInstanceCommand(const QString &verb)
{
    SingleInstance instance;
    if (instance.claim()) {
        std::fprintf(stderr, "presenter: no running instance to take the command '%s'.\n", qPrintable(verb));
        return 1;
    }
    QString reason;
    switch (instance.sendCommand(verb, 3000, &reason)) {
    case SingleInstance::Reply::Taken:
        return 0;
    case SingleInstance::Reply::Refused:
        std::fprintf(stderr, "presenter: the running instance refused the command '%s': %s\n",
            qPrintable(verb), qPrintable(reason));
        return 2;
    case SingleInstance::Reply::NoAnswer:
        break;
    }
    std::fputs("presenter: the running instance did not answer.\n", stderr);
    return 1;
}

int runApplication(const CommandLine &commandLine, const QStringList &earlyNotes)
{
    // A second instance shows the alert, brings the first forward and ends
    // before anything else, the receiver above all, is opened.
    // After an update the new release waits here for the old one to end.
    SingleInstance instance;
    instance.setKnownVerbs(instanceVerbs());
    if (!instance.claim(commandLine.awaitInstance ? awaitInstanceMs : 0)) {
        if (commandLine.checkUpdate) {
            if (instance.sendCommand(verbOf(InstanceCommand::CheckUpdate)) == SingleInstance::Reply::Taken)
                return 0;
            std::fputs("presenter: the running instance did not answer.\n", stderr);
            return 1;
        }
        showMultiInstanceWarning();
        instance.activateFirst();
        return 0;
    }

    // The log starts with the start-up lines: what turns up before the
    // delegate starts waits for them.
    QStringList startupNotes = earlyNotes;
    ServicesConfig services = ServicesConfig::load(
        commandLine.servicesFile.isEmpty() ? ServicesConfig::defaultPath() : commandLine.servicesFile);
    startupNotes << services.notes;
    // Without a help address the first start, the settings window's "?" and
    // the prompt window's link open the installed guide.
    if (services.help.isEmpty())
        services.help = installedHelpDocument();

    // An update that ended with its process (a kill, a power cut) left its
    // copies behind; those of processes still running stay.
    const QString runningBundle = ApplicationBundle::runningBundle(QCoreApplication::applicationFilePath());
    for (const QString &left : UpgradeController::removeLeftovers(
             ApplicationBundle::installPath(runningBundle), DiskImage::defaultMountParent()))
        startupNotes << QStringLiteral("清除升级遗留的文件夹: %1").arg(left);

    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        startupNotes << QStringLiteral("没有可用的图形显示，只运行设备连接");
    std::unique_ptr<DesktopLayer> desktop = DesktopLayer::create();
    startupNotes << desktop->missing();
    const bool wayland = WaylandSession::current();
    setPointerWithheld(wayland);
    WaylandPointer waylandPointer(desktop->pointer(), [](const QPoint &at) { setKnownPointer(at); });
    PointerHider &pointer = wayland ? static_cast<PointerHider &>(waylandPointer) : desktop->pointer();

    // The demo's receiver lives in this process, with the virtual clicker
    // behind it.
    ClickerLink *demoLink = nullptr;
    UsbHid::setDefaultManagerFactory([&commandLine, &demoLink]() -> std::unique_ptr<HidManager> {
        if (commandLine.demo) {
            auto link = std::make_unique<ClickerLink>();
            demoLink = link.get();
            return link;
        }
        return createHidManager(
            {commandLine.simulatedReceiver, commandLine.simulatedInput, commandLine.simulatedOutput});
    });
    LocalConfig &config = LocalConfig::instance();
    UsbHid &usbHid = UsbHid::instance();

    std::unique_ptr<X11Stacking> stacking = X11Stacking::create();
    if (stacking)
        stacking->setAsideOffOutputs(WaylandSession::current());
    std::unique_ptr<X11WindowShaping> shaping = X11WindowShaping::create();
    std::unique_ptr<X11ScreenCapture> capture = X11ScreenCapture::create();
    QtOverlayPlatform overlayPlatform(stacking.get(), shaping.get(), capture.get());
    std::unique_ptr<X11RefreshSignals> refreshSignals = X11RefreshSignals::create();
    overlayPlatform.setRefreshSignals(refreshSignals.get());
    // Under XWayland the overlays learn where the pointer is from its motion.
    std::unique_ptr<X11PointerMotion> pointerMotion = wayland ? nullptr : X11PointerMotion::create();
    overlayPlatform.setPointerMotion(pointerMotion.get());
    // Proven on X11 sessions only; under XWayland the task-bar checks of
    // the real desktops failed more often with it, so the toolkit paints.
    std::unique_ptr<X11ServerSprites> serverSprites = wayland ? nullptr : X11ServerSprites::create();
    overlayPlatform.setServerSprites(serverSprites.get());
    // The X server of a Wayland session holds no picture of the screen.
    std::unique_ptr<PortalScreenshot> portal;
    if (WaylandSession::current()) {
        portal = std::make_unique<PortalScreenshot>();
        overlayPlatform.setDesktopCapture(portal.get());
    }
    ConfigOverlaySource overlaySource(config, usbHid);
    VirtualScene virtualScene(overlaySource, overlayPlatform);
    // Painting per report instead of per refresh, for the motion benchmark.
    virtualScene.setPaintEveryReport(qEnvironmentVariableIntValue("PRESENTER_PAINT_EVERY_REPORT") == 1);
    VirtualSceneOverlays overlays(virtualScene);

    UsbHidSettingsLink settingsLink(usbHid);
    SettingsContext settingsContext{config, settingsLink, Clock::system(), nullptr, services.help};
    const ShareServiceAddress shareService{services.share.url, services.share.key};
    const SupportTabViewController::Links supportLinks{
        services.update.isOn() ? UpgradeDownload::defaultImageUrl(services.update.url) : QUrl(),
        services.mail};
    QtAppShell shell(services, [&settingsContext, &shareService, &supportLinks] {
        auto window = std::make_unique<SettingWindowController>(settingsContext);
        window->contentViewController()->installPage(SettingViewController::Share,
            new ShareTabViewController(settingsContext, HttpClient::instance(), shareService));
        window->contentViewController()->installPage(
            SettingViewController::Support, new SupportTabViewController(settingsContext, supportLinks));
        return window;
    });

    auto logCollectStart = [&services] {
        LogCollect &collect = LogCollect::sharedManager();
        const OsRelease system = OsRelease::current();
        collect.setSystem(system.name, system.version);
        collect.setEndpoint(services.collect.url, services.collect.key);
        collect.start();
    };
    // Only an installed application starts at login: a demo or a build
    // tree's binary that wrote the entry would come back at every login.
    const QString executable = QCoreApplication::applicationFilePath();
    QString autostartPath = AutostartEntry::defaultPath();
    // Nor do they open the guide of a first start.
    QString guideMarker = AppDelegate::defaultGuideMarker();
    if (commandLine.demo || AutostartEntry::isBuildTree(executable)) {
        startupNotes << QStringLiteral("演示模式或从构建目录运行，不写开机启动项");
        autostartPath.clear();
        guideMarker.clear();
    }
    // The demo's clicker outlives its window, which outlives the delegate.
    std::unique_ptr<VirtualClicker> clicker;
    std::unique_ptr<DemoWindow> demoWindow;
    // In the demo the keys typed on its window and the presses on it are
    // the clicker's; the desktop must not take them for a key or a click
    // that ends the scene or the black screen.
    DemoKeyFilter demoKeys(
        desktop->input(),
        [&demoWindow, &clicker](const KeyStroke &key) {
            // The window above the overlays may not have the focus while
            // its pad is held.
            return demoWindow
                && DemoWindow::isClickerKey(
                    key.key, key.modifiers, demoWindow->isActiveWindow(), clicker && clicker->laserHeld());
        },
        [&demoWindow] {
            return demoWindow && demoWindow->isVisible()
                && demoWindow->frameGeometry().contains(QCursor::pos());
        });
    InputMonitor &input = commandLine.demo ? static_cast<InputMonitor &>(demoKeys) : desktop->input();
    // The markup pens' keys are taken only where an X server can grab them.
    std::unique_ptr<X11KeyGrab> keyGrab;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keyGrab = std::make_unique<X11KeyGrab>();
    AppDelegate::Parts delegateParts{usbHid, config, overlays, shell, input, pointer, desktop->windows(),
        autostartPath, executable, logCollectStart, services.help, {}, startupNotes};
    delegateParts.keyGrab = keyGrab.get();
    delegateParts.guideMarker = guideMarker;
    AppDelegate delegate(delegateParts);
    settingsContext.delegate = &delegate;
    shell.setDelegate(&delegate);

    // The upgrade: its window, created on first use, starts a check each
    // time it comes to the front.
    TimerScheduler upgradeScheduler;
    std::unique_ptr<UpgradeWindowController> upgradeWindow;
    UpgradeController *upgradeController = nullptr;
    std::optional<UpgradeController::Installed> relaunchTrial;
    auto theUpgradeWindow = [&]() -> UpgradeWindowController & {
        if (!upgradeWindow) {
            upgradeWindow = std::make_unique<UpgradeWindowController>();
            upgradeWindow->setRequest([&] { upgradeController->upgradeRequest(); });
        }
        return *upgradeWindow;
    };
    UpgradeController upgrade({config, Clock::system(), upgradeScheduler,
        httpClientFetch(HttpClient::instance()), services.update.url, runningVersion(), runningBundle,
        ApplicationBundle::installPath(runningBundle),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' + applicationId()
            + QStringLiteral("/presenter.tar.gz"),
        DiskImage::defaultMountParent(), MenuEntry::defaultPath(), autostartPath,
        [&](const QString &text) { theUpgradeWindow().updatePrompt(text); },
        [&](const UpgradeController::Installed &installed) {
            relaunchTrial = installed;
            shell.setRelaunchProgram(installed.executable);
            delegate.setAutoRelaunch(true);
            delegate.quit();
        },
        {}});
    upgradeController = &upgrade;
    delegate.setUpgradeWindow([&] { theUpgradeWindow().showWindow(); });
    QObject::connect(&instance, &SingleInstance::commandReceived, &delegate,
        [&](const QString &verb) { dispatchInstanceCommand(delegate, verb); });

    QObject::connect(&instance, &SingleInstance::activationRequested, &delegate, [&] {
        shell.activateApplication();
        delegate.applicationDidBecomeActive();
    });
    QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, &delegate, [&](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                // Only the main windows coming forward count;
                // the splash, the low-battery and demo windows
                // are no request for them.
                if (shell.isMainWindow(QApplication::activeWindow()))
                    delegate.applicationDidBecomeActive();
            } else if (state == Qt::ApplicationInactive) {
                delegate.applicationDidResignActive();
            }
        });
    watchDisplays(delegate);
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, &delegate, [&] { delegate.applicationWillTerminate(); });

    // The pointer follows the clicker through the compositor. The session
    // starts once a clicker tells who it is (it may do so as the receiver
    // opens, at the start), at a calm moment, as the desktop may ask the
    // user; the notice says what it is for.
    std::unique_ptr<PortalRemoteDesktop> remoteDesktop;
    std::unique_ptr<WlrVirtualPointer> virtualPointer;
    if (wayland) {
        delegate.setIdentityListener([&] {
            delegate.setIdentityListener({});
            askWhenCalm(delegate, [&] {
                remoteDesktop = std::make_unique<PortalRemoteDesktop>();
                remoteDesktop->start([&](PortalRemoteDesktop::State state) {
                    if (state == PortalRemoteDesktop::State::Running) {
                        waylandPointer.setMover(remoteDesktop.get());
                        logWrite("桌面的远程交互已开始：鼠标指针跟随翻页笔移动");
                        return;
                    }
                    if (state == PortalRemoteDesktop::State::Refused)
                        logWrite("桌面未允许远程交互");
                    virtualPointer = WlrVirtualPointer::open();
                    if (virtualPointer) {
                        waylandPointer.setMover(virtualPointer.get());
                        logWrite("通过合成器的虚拟指针移动鼠标指针");
                    } else {
                        logWrite("这个桌面不能让翻页笔移动鼠标指针，指针停在原处，场景和效果照常跟随翻页笔");
                    }
                });
            });
        });
    }

    quitOnTerminationSignals(delegate);
    delegate.applicationDidFinishLaunching();
    // Only a bus the session already has: asking for one where there is none
    // would start a bus daemon of its own.
    DBusService dbus(delegate, usbHid, config);
    const QString runtimeBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        || (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && QFileInfo(runtimeBus).exists()))
        dbus.registerOn(QDBusConnection::sessionBus());
    if (shaping) {
        // Said once, when the session first turns out to lack a compositing
        // manager: at start or when one stops later.
        auto told = std::make_shared<bool>(false);
        auto tell = [&shell, told](bool running) {
            if (running || *told)
                return;
            *told = true;
            // The daily log keeps its one language whatever the desktop's.
            const QString noCompositor
                = QStringLiteral("没有检测到合成管理器：聚光灯和放大镜显示场景打开时屏幕的静态画面，"
                                 "激光点和标注直接画在屏幕上。启动合成管理器（例如 picom）后，"
                                 "下一个场景会恢复透明效果。");
            shell.showNotice(localized("Info", QStringLiteral("提示")),
                localized("InfoNoCompositor", noCompositor), noCompositor);
        };
        QObject::connect(shaping.get(), &X11WindowShaping::compositorChanged, &delegate, tell);
        tell(shaping->compositorFollowed());
    }

    std::unique_ptr<PointerWatch> pointerWatch;
    if (wayland) {
        // The overlay learns where the pointer is as it comes up, and holds
        // the keyboard, which XWayland gets only for a window it activates.
        virtualScene.setTakesFocus(true);
        // Each opening starts where the pointer was last seen: the last
        // pointer event of ours tells, or the clicker's last move.
        pointerWatch = std::make_unique<PointerWatch>();
        virtualScene.setPointerLearning(
            [&desktop, &waylandPointer, &virtualScene, centred = false]() mutable {
                nudgeUntilLearned(waylandPointer, virtualScene, pointerNudgeTries);
                // The X server's place only while nothing better is known: it
                // goes stale as the pointer leaves X windows, and some
                // compositors keep an X window of their own under it.
                if (!hasKnownPointer())
                    setKnownPointer(desktop->pointerOverXWindow());
                if (!hasKnownPointer() && !centred) {
                    centred = true;
                    logWrite("还不知道鼠标指针的位置，场景在主显示器中央打开");
                }
                waylandPointer.followFrom(cursorTarget(mouseLocation()));
            },
            [&delegate, &usbHid, &virtualScene, &waylandPointer](QPoint at) {
                setKnownPointer(at);
                waylandPointer.followFrom(at);
                if (delegate.mode() != AppDelegate::ModeScene)
                    return;
                const SpotResetArguments tracking = spotReset();
                usbHid.spotReset(tracking.rect, tracking.rects, tracking.point, 1.0);
                virtualScene.sceneRefresh();
            });
        const QString waylandSession
            = QStringLiteral("这是Wayland会话，本程序通过XWayland运行。为了让鼠标指针跟随翻页笔，"
                             "本程序请求桌面的“远程交互”（只用鼠标指针），桌面可能询问您是否允许；"
                             "不允许时场景照常在指针所在处打开，只是指针不动。"
                             "放大镜通过桌面的截屏门户取画面，桌面也可能询问一次。"
                             "无法识别前台的演示程序，托盘图标只在桌面提供托盘时显示。"
                             "要使用全部功能，请登录X11会话。");
        shell.showNotice(localized("Info", QStringLiteral("提示")),
            localized("InfoWaylandSession", waylandSession), waylandSession, true,
            QStringLiteral("InfoWaylandSession"));
        // The desktop may ask the user once whether screenshots are allowed:
        // beside the notice, with nothing on the screen, never in a scene
        // where its dialog would hold the keys that end it.
        if (portal)
            askWhenCalm(delegate, [&portal] { portal->take([](const QImage &) {}); });
    }

    if (commandLine.demo && demoLink) {
        clicker = std::make_unique<VirtualClicker>();
        const QString memory = ClickerMemory::defaultPath();
        clicker->setBindings(ClickerMemory::load(memory));
        clicker->setBindingsListener([memory](const VirtualClicker::Bindings &bindings) {
            if (!ClickerMemory::save(memory, bindings))
                logWrite("无法保存演示翻页笔的按键设置: %@", memory);
        });
        X11Stacking *stackingOrder = stacking.get();
        // Covered by the overlays only while they show; the application's
        // own menus and pop-ups may lie over it.
        demoWindow = std::make_unique<DemoWindow>(
            *demoLink, *clicker, [stackingOrder, &delegate](const QWidget &window) {
                const bool overlaysShown = delegate.mode() == AppDelegate::ModeScene
                    || delegate.isBlackScreenEnabled() || delegate.isSelfMarkupEnabled();
                return overlaysShown && stackingOrder ? stackingOrder->windowsAbove(window) : 0;
            });
        // The demo is its window: closing it ends the application in order.
        QObject::connect(demoWindow.get(), &DemoWindow::closed, &delegate, &AppDelegate::quit);
        demoWindow->winId();
        demoWindow->windowHandle()->setProperty(AppDelegate::ClickerWindowProperty, true);
        demoWindow->show();
    }

    if (commandLine.checkUpdate)
        dispatchInstanceCommand(delegate, verbOf(InstanceCommand::CheckUpdate));

    const int status = QApplication::exec();
    usbHid.setMessageSink(nullptr);
    // A quit in the middle of an installation leaves the old bundle in place.
    if (!upgrade.stopInstall())
        logWrite("升级任务未能及时结束");
    if (relaunchTrial) {
        // Nothing of ours stays on the screen, unanswered, while the new
        // release starts.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        shell.hideStatusItem();
        QCoreApplication::processEvents();
        instance.release();
        RelaunchTrial::Hooks hooks;
        hooks.lockHolder = [&instance] { return instance.holder(); };
        const QString logFile = Logger::sharedManager().currentFilePath();
        const qint64 logStart = QFileInfo(logFile).size();
        hooks.startedLine = [logFile, logStart](const QString &version) {
            auto holds = [&version](const QString &path, qint64 from) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) && file.seek(from)
                    && RelaunchTrial::hasStartupLine(file.read(1 << 20), version);
            };
            // Past midnight the new release writes the next day's file.
            Logger &logger = Logger::sharedManager();
            logger.setDailyLogFile();
            const QString today = logger.currentFilePath();
            return holds(logFile, logStart) || (today != logFile && holds(today, 0));
        };
        hooks.start = [](const QString &program, const QStringList &arguments) {
            qint64 pid = 0;
            return QProcess::startDetached(program, arguments, {}, &pid) ? pid : qint64(0);
        };
        RelaunchTrial::run(*relaunchTrial, shell.relaunchedPid(), shell.relaunchArguments(),
            {MenuEntry::defaultPath(), config.autoStart() ? autostartPath : QString()}, hooks);
    }
    return status;
}

} // namespace Presenter
