#include "core/QtAppShell.h"

#include "base/Localized.h"
#include "core/AppDelegate.h"
#include "diagnostics/Log.h"
#include "platform/desktop/NotificationService.h"
#include "platform/desktop/WaylandSession.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/windows/FlyWindowController.h"
#include "ui/windows/LoadingWindowController.h"
#include "ui/windows/PromptWindowController.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace Presenter {

namespace {

// On the display the user is looking at: the one under the pointer.
void centre(QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Moves the frame by its centre, then places the window by the frame's corner. With 1920x1040
    // available from 0,0 and a 400x300 frame, the centre is 959,519 and the window goes to
    // 760,370.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// Shows first, since a hidden window cannot take the focus.
void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

QIcon trayIcon(const QString &name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/app/images/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/app/images/%1@2x.png").arg(name));
    return icon;
}

} // namespace

// Stands in for the settings window until it is made: a firmware version and
// the reloads of the pages, which only show what the settings hold, are kept
// and given to the window as it is made; the rest makes the window.
class QtAppShell::DeferredSettingWindow : public SettingsWindowInterface
{
public:
    explicit DeferredSettingWindow(QtAppShell &shell)
        : m_shell(shell)
    { }

    void updateScale(bool increase, qint64 scene) override { made().updateScale(increase, scene); }
    // Before the window exists, a timer-only update is dropped and a full one leaves a single
    // flag, however often it is asked for.
    void updateDevice(bool timerOnly) override
    {
        if (m_shell.m_settingWindow)
            m_shell.m_settingWindow->updateDevice(timerOnly);
        else if (!timerOnly) // the pages read the timer as they are made
            m_deviceOwed = true;
    }
    void qrSync() override
    {
        // Without a share service the status query sends nothing.
        if (m_shell.m_settingWindow || m_shell.m_services.share.isOn())
            made().qrSync();
    }
    void showHelp() override { made().showHelp(); }
    void setFirmwareVersion(quint32 version) override
    {
        // Without a window only the latest version is kept; an earlier one is overwritten.
        if (m_shell.m_settingWindow)
            m_shell.m_settingWindow->setFirmwareVersion(version);
        else
            m_firmwareVersion = version;
    }
    void reconfigureCustomKey() override
    {
        if (m_shell.m_settingWindow)
            m_shell.m_settingWindow->reconfigureCustomKey();
        else
            m_keysOwed = true;
    }
    void showIdInfo() override { made().showIdInfo(); }
    void showWindow() override { made().showWindow(); }
    // Hiding never makes the window: where there is none, nothing needs hiding.
    void hideWindow() override
    {
        if (m_shell.m_settingWindow)
            m_shell.m_settingWindow->hideWindow();
    }
    bool isWindowVisible() const override
    {
        return m_shell.m_settingWindow && m_shell.m_settingWindow->isWindowVisible();
    }

    // The window has just been made.
    void handOver(SettingsWindowInterface &window)
    {
        if (m_firmwareVersion)
            window.setFirmwareVersion(*m_firmwareVersion);
        if (m_deviceOwed)
            window.updateDevice(false);
        if (m_keysOwed)
            window.reconfigureCustomKey();
        m_firmwareVersion.reset();
        m_deviceOwed = m_keysOwed = false;
    }

private:
    SettingsWindowInterface &made();

    QtAppShell &m_shell;
    // Optional, so that a reported version of 0 is still told apart from none reported.
    std::optional<quint32> m_firmwareVersion;
    bool m_deviceOwed = false;
    bool m_keysOwed = false;
};

QtAppShell::QtAppShell(
    const ServicesConfig &services, SettingWindowFactory settingWindowFactory, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_settingWindowFactory(std::move(settingWindowFactory))
    , m_deferredSettingWindow(std::make_unique<DeferredSettingWindow>(*this))
{ }

// Makes the window if there is none, which also delivers what was kept, so the caller's own
// request arrives after the earlier ones.
SettingsWindowInterface &QtAppShell::DeferredSettingWindow::made()
{
    m_shell.ensureSettingWindow();
    return *m_shell.m_settingWindow;
}

QtAppShell::~QtAppShell()
{
    // The tray icon does not own its context menu. Deleting it here, before m_menu is destroyed
    // with the other members, keeps it from outliving the menu it points to.
    delete m_statusItem;
}

void QtAppShell::ensureSettingWindow()
{
    if (m_settingWindow)
        return;
    m_settingWindow = m_settingWindowFactory();
    if (m_settingWindow)
        m_deferredSettingWindow->handOver(*m_settingWindow);
}

SettingsWindowInterface &QtAppShell::settingWindow()
{
    return *m_deferredSettingWindow;
}

bool QtAppShell::isMainWindow(const QWidget *window) const
{
    // Null is refused first: the pointer of a window not yet made is null too and would compare
    // equal.
    return window && (window == m_settingWindow.get() || window == m_promptWindow.get());
}

void QtAppShell::showSettingWindow()
{
    ensureSettingWindow();
    // Once shown it stays where the user put it.
    if (!m_settingWindow->isVisible())
        centre(m_settingWindow.get());
    m_settingWindow->showWindow();
}

void QtAppShell::hideSettingWindow()
{
    if (m_settingWindow)
        m_settingWindow->hideWindow();
}

QWidget *QtAppShell::promptWindow()
{
    // Made at the first request and then reused; hidePromptWindow() only hides it.
    if (!m_promptWindow)
        m_promptWindow = std::make_unique<PromptWindowController>(m_services.help);
    return m_promptWindow.get();
}

void QtAppShell::showPromptWindow()
{
    QWidget *window = promptWindow();
    if (!window->isVisible())
        centre(window);
    bringToFront(window);
}

void QtAppShell::hidePromptWindow()
{
    if (m_promptWindow)
        m_promptWindow->hide();
}

bool QtAppShell::hasVisibleWindow() const
{
    // A loading window or a notice box does not count here, as no pointer to either is kept.
    return (m_settingWindow && m_settingWindow->isVisible())
        || (m_promptWindow && m_promptWindow->isVisible()) || (m_flyWindow && m_flyWindow->isVisible());
}

void QtAppShell::activateApplication()
{
    // The overlays never take the focus; a shown window of ours does.
    for (QWidget *window : {static_cast<QWidget *>(m_settingWindow.get()),
             static_cast<QWidget *>(m_promptWindow.get()), static_cast<QWidget *>(m_flyWindow.get())}) {
        // Only the first visible window is activated, in the order settings, prompt, fly. With the
        // prompt and the fly window both open, the prompt gets the focus.
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

void QtAppShell::showLoadingWindow(std::function<void()> done)
{
    auto *loading = new LoadingWindowController(std::move(done));
    // It has no parent and no member holds it, so closing it is what frees it.
    loading->setAttribute(Qt::WA_DeleteOnClose);
    centre(loading);
    bringToFront(loading);
}

FlyWindowController *QtAppShell::flyWindow()
{
    if (!m_flyWindow) {
        m_flyWindow = std::make_unique<FlyWindowController>();
        // Centred only as it is made; a later popup does not come back through here.
        centre(m_flyWindow.get());
    }
    return m_flyWindow.get();
}

void QtAppShell::popupFlyWindow(quint32 deviceType, const QRect &display)
{
    FlyWindowController *window = flyWindow();
    bringToFront(window);
    window->popup(deviceType, display);
}

void QtAppShell::addStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        logWrite("没有系统托盘，托盘图标在托盘出现后显示");
    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(localized("DezIzade", QStringLiteral("DezIzade")));
    // Tray menus take no shortcuts on Linux; a key letter beside an item
    // would promise one.
    QAction *settings = m_menu->addAction(localized("Start PPT display", QStringLiteral("翻页笔配置")));
    connect(settings, &QAction::triggered, this, [this] {
        // The delegate is read at the click, not captured when the menu is built; without one, the
        // item does nothing.
        if (m_delegate)
            m_delegate->displayMainUI();
    });

    QMenu *stores = m_menu->addMenu(localized("VisitStore", QStringLiteral("访问官方旗舰店")));
    QAction *taobao = stores->addAction(localized("Taobao", QStringLiteral("天猫旗舰店")));
    // A shop without an address stays listed but cannot be chosen. With both addresses empty, the
    // whole submenu is disabled below.
    taobao->setEnabled(!m_services.taobao.isEmpty());
    connect(taobao, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->storeTaobao(m_services.taobao);
    });
    QAction *jd = stores->addAction(localized("JD", QStringLiteral("京东旗舰店")));
    jd->setEnabled(!m_services.jd.isEmpty());
    connect(jd, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->storeJd(m_services.jd);
    });
    stores->setEnabled(taobao->isEnabled() || jd->isEnabled());

    QAction *restart = m_menu->addAction(localized("MenuTimerRestart", QStringLiteral("重新开始倒计时")));
    connect(restart, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->restartCountdown();
    });

    QAction *quit = m_menu->addAction(localized("Quit", QStringLiteral("退出")));
    connect(quit, &QAction::triggered, this, [this] {
        // Quitting must work without a delegate too, so it then falls back to ending the event
        // loop directly.
        if (m_delegate)
            m_delegate->quit();
        else
            terminate();
    });

    // Starts with the unplugged picture; updateStatusItem() changes it once the state is known.
    m_statusItem = new QSystemTrayIcon(trayIcon(QStringLiteral("TrayUnPlug")));
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the same menu, as a status item does.
    connect(
        m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click is handled here, since setContextMenu() already serves the
            // context click.
            if (reason == QSystemTrayIcon::Trigger)
                m_menu->popup(QCursor::pos());
        });
    m_statusItem->show();
}

void QtAppShell::updateStatusItem(bool clickerOn, bool receiverAttached)
{
    if (!m_statusItem)
        return;
    // A clicker that is on decides alone, whatever receiverAttached says. The empty tool tip
    // clears the hint left from an earlier state, and the two hints below tell a clicker that is
    // off from a missing receiver.
    if (clickerOn) {
        m_statusItem->setIcon(trayIcon(QStringLiteral("TrayPlugIn")));
        m_statusItem->setToolTip(QString());
        return;
    }
    m_statusItem->setIcon(trayIcon(QStringLiteral("TrayUnPlug")));
    m_statusItem->setToolTip(receiverAttached ? localized("HidNoConnect", QStringLiteral("电源未打开提示"))
                                              : localized("HidNoDongle", QStringLiteral("接收器未插入提示")));
}

void QtAppShell::warpPointer(const QPoint &position)
{
    QCursor::setPos(position);
}

bool QtAppShell::playAntiLoss()
{
    // Without an output the sound effect fails quietly and may claim to
    // play for ever.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        logWrite("没有声音输出设备，无法播放防丢提示音");
        return false;
    }
    // Kept after the first alarm, so later ones reuse the loaded sound. Each play() runs it once.
    if (!m_antiLossSound) {
        m_antiLossSound = std::make_unique<QSoundEffect>();
        m_antiLossSound->setSource(QUrl(QStringLiteral("qrc:/app/sounds/AntiLoss.wav")));
        m_antiLossSound->setLoopCount(1);
    }
    m_antiLossSound->play();
    // True means that playing was asked for, not that it has finished.
    return true;
}

void QtAppShell::stopAntiLoss()
{
    if (m_antiLossSound)
        m_antiLossSound->stop();
}

void QtAppShell::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void QtAppShell::terminate()
{
    // Posted to the event loop, so the handler that called this finishes first. It also works
    // before the loop runs, when a direct quit() would have no effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

QtAppShell::NoticeWay QtAppShell::noticeWay(
    bool trayIcon, bool trayMessages, bool notificationService, bool windowWithoutTray)
{
    // The tray hands its messages to the notification service; with nobody
    // there they vanish unseen.
    if (trayIcon && trayMessages && notificationService)
        return NoticeWay::TrayMessage;
    // If any of the three tray conditions fails, windowWithoutTray decides. An icon with message
    // support but no notification service gives Window when it is true and LogOnly when it is
    // false.
    return windowWithoutTray ? NoticeWay::Window : NoticeWay::LogOnly;
}

QString QtAppShell::noticeWindowText(const QString &text, bool trayAvailable)
{
    // A tray without a notification service also leads to a notice window, but there the menu
    // reaches the settings and the hint is left out.
    if (trayAvailable)
        return text;
    return text + QStringLiteral("\n\n")
        + localized("InfoNoTraySettings",
            QStringLiteral("这个桌面没有托盘：要打开设置，请从应用程序菜单再次启动Presenter，"
                           "或在终端中运行 presenter --command settings。"));
}

void QtAppShell::showNotice(const QString &title, const QString &text, const QString &logged,
    bool windowWithoutTray, const QString &name)
{
    logWrite("%@", logged);
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // The item alone proves nothing, because addStatusItem() makes it even on a desktop without a
    // tray. Testing it here also guarantees that it is not null in the TrayMessage case.
    switch (noticeWay(m_statusItem && trayAvailable, QSystemTrayIcon::supportsMessages(),
        hasNotificationService(), windowWithoutTray)) {
    case NoticeWay::TrayMessage:
        m_statusItem->showMessage(title, text, QSystemTrayIcon::Warning);
        return;
    case NoticeWay::LogOnly:
        return;
    case NoticeWay::Window:
        break;
    }
    // Not modal: start-up goes on, and the user closes it when read.
    auto *box = new QMessageBox(QMessageBox::Information, title, noticeWindowText(text, trayAvailable));
    box->addButton(localized("PromptOk", QStringLiteral("好")), QMessageBox::AcceptRole);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // sway shows no managed window over a full-screen one, as the slides
    // are; a window it does not manage it shows above everything, and the
    // button still closes it.
    if (WaylandSession::sway())
        box->setWindowFlags(box->windowFlags() | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    // Shown last, because changing the window flags of a visible widget hides it again.
    box->show();
}

void QtAppShell::relaunch()
{
    const QString program
        = m_relaunchProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_relaunchProgram;
    // The same options again, but no second check.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Removing the option before adding it keeps it single over repeated relaunches: "--demo
    // --check-update --await-instance" becomes "--demo --await-instance".
    arguments.removeAll(QStringLiteral("--check-update"));
    arguments.removeAll(QStringLiteral("--await-instance"));
    arguments << QStringLiteral("--await-instance");
    m_relaunchArguments = arguments;
    qint64 pid = 0;
    // The arguments are recorded whether or not the start succeeds; the process id is stored only
    // when it does.
    if (QProcess::startDetached(program, arguments, {}, &pid))
        m_relaunchedPid = pid;
}

void QtAppShell::hideStatusItem()
{
    // The item and its menu stay alive, so a later updateStatusItem() still finds them.
    if (m_statusItem)
        m_statusItem->hide();
}

} // namespace Presenter
