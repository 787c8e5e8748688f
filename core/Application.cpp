#include "core/Application.h"

#include "base/Clock.h"
#include "base/Localized.h"
#include "core/AppDelegate.h"
#include "core/CommandLine.h"
#include "core/ConfigOverlaySource.h"
#include "core/DemoWindow.h"
#include "core/QtAppShell.h"
#include "core/SceneOverlays.h"
#include "core/ServicesConfig.h"
#include "device/ClickerLink.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "diagnostics/Log.h"
#include "overlays/OverlayPlatform.h"
#include "overlays/VirtualScene.h"
#include "platform/ReceiverBackend.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/DesktopLayer.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/x11/X11Stacking.h"
#include "settings/LocalConfig.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsDeviceLink.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace Presenter {

namespace {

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

} // namespace

void chooseDisplayPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // The overlays need X11; a display that cannot be reached falls back.
    qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
}

int runApplication(const CommandLine &commandLine)
{
    // A second instance shows the alert, brings the first forward and ends
    // before anything else, the receiver above all, is opened.
    SingleInstance instance;
    if (!instance.claim()) {
        showMultiInstanceWarning();
        instance.activateFirst();
        return 0;
    }

    // The log starts with the start-up lines: what turns up before the
    // delegate starts waits for them.
    QStringList startupNotes;
    const ServicesConfig services = ServicesConfig::load(
        commandLine.servicesFile.isEmpty() ? ServicesConfig::defaultPath() : commandLine.servicesFile);
    startupNotes << services.notes;

    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        startupNotes << QStringLiteral("没有可用的图形显示，只运行设备连接");
    std::unique_ptr<DesktopLayer> desktop = DesktopLayer::create();
    startupNotes << desktop->missing();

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
    const bool withoutCompositor = stacking && !stacking->compositorRunning();
    QtOverlayPlatform overlayPlatform(stacking.get());
    ConfigOverlaySource overlaySource(config, usbHid);
    VirtualScene virtualScene(overlaySource, overlayPlatform);
    VirtualSceneOverlays overlays(virtualScene);

    UsbHidSettingsLink settingsLink(usbHid);
    SettingsContext settingsContext{config, settingsLink, Clock::system(), nullptr, services.help};
    QtAppShell shell(
        services, [&settingsContext] { return std::make_unique<SettingWindowController>(settingsContext); });

    AppDelegate delegate({usbHid, config, overlays, shell, desktop->input(), desktop->pointer(),
        desktop->windows(), AutostartEntry::defaultPath(), QCoreApplication::applicationFilePath(), {}, {},
        {}, startupNotes});
    settingsContext.delegate = &delegate;
    shell.setDelegate(&delegate);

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

    quitOnTerminationSignals(delegate);
    delegate.applicationDidFinishLaunching();
    if (withoutCompositor)
        shell.showNotice(localized("Info", QStringLiteral("提示")),
            localized("InfoNoCompositor",
                QStringLiteral("没有检测到合成管理器：聚光灯和放大镜以外的屏幕会全黑。"
                               "请启动一个合成管理器（例如 picom）。")));

    std::unique_ptr<VirtualClicker> clicker;
    std::unique_ptr<DemoWindow> demoWindow;
    if (commandLine.demo && demoLink) {
        clicker = std::make_unique<VirtualClicker>();
        demoWindow = std::make_unique<DemoWindow>(*demoLink, *clicker);
        demoWindow->show();
    }

    const int status = QApplication::exec();
    usbHid.setMessageSink(nullptr);
    return status;
}

} // namespace Presenter
