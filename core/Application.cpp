#include "core/Application.h"

#include "core/AppDelegate.h"
#include "core/Clock.h"
#include "core/CommandLine.h"
#include "core/ConfigOverlaySource.h"
#include "core/DemoWindow.h"
#include "core/Localized.h"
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
#include <QWindow>

#include <memory>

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

} // namespace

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

    const ServicesConfig services = ServicesConfig::load(
        commandLine.servicesFile.isEmpty() ? ServicesConfig::defaultPath() : commandLine.servicesFile);
    for (const QString &note : services.notes)
        logWrite("%@", note);

    std::unique_ptr<DesktopLayer> desktop = DesktopLayer::create();
    for (const QString &line : desktop->missing())
        logWrite("%@", line);

    // The demo's receiver lives in this process, with the virtual clicker
    // behind it.
    ClickerLink *demoLink = nullptr;
    UsbHid::setDefaultManagerFactory([&commandLine, &demoLink]() -> std::unique_ptr<HidManager> {
        if (commandLine.demo) {
            auto link = std::make_unique<ClickerLink>();
            demoLink = link.get();
            return link;
        }
        return createHidManager(commandLine);
    });
    LocalConfig &config = LocalConfig::instance();
    UsbHid &usbHid = UsbHid::instance();

    std::unique_ptr<X11Stacking> stacking = X11Stacking::create();
    if (stacking && !stacking->compositorRunning())
        logWrite("没有运行合成管理器，聚光灯会把整个屏幕变黑");
    QtOverlayPlatform overlayPlatform(stacking.get());
    ConfigOverlaySource overlaySource(config, usbHid);
    VirtualScene virtualScene(overlaySource, overlayPlatform);
    VirtualSceneOverlays overlays(virtualScene);

    UsbHidSettingsLink settingsLink(usbHid);
    SettingsContext settingsContext{config, settingsLink, Clock::system(), nullptr, services.help};
    QtAppShell shell(
        services, [&settingsContext] { return std::make_unique<SettingWindowController>(settingsContext); });

    AppDelegate delegate(
        {usbHid, config, overlays, shell, desktop->input(), desktop->pointer(), desktop->windows(),
            AutostartEntry::defaultPath(), QCoreApplication::applicationFilePath(), {}, {}, {}});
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

    delegate.applicationDidFinishLaunching();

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
