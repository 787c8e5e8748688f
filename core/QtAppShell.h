#pragma once

#include "core/AppShell.h"
#include "core/ServicesConfig.h"

#include <QObject>
#include <QPointer>

class QSoundEffect;

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace Presenter {

class AppDelegate;
class SettingWindowController;
class FlyWindowController;
class PromptWindowController;

// The application's real windows, tray icon and sounds.
class QtAppShell : public QObject, public AppShell
{
    Q_OBJECT

public:
    // The settings window, made on first use.
    using SettingWindowFactory = std::function<std::unique_ptr<SettingWindowController>()>;

    QtAppShell(
        const ServicesConfig &services, SettingWindowFactory settingWindowFactory, QObject *parent = nullptr);
    ~QtAppShell() override;

    // Tray actions go to the delegate.
    void setDelegate(AppDelegate *delegate) { m_delegate = delegate; }
    // The windows that belong to the application proper (not the splash).
    bool isMainWindow(const QWidget *window) const;

    // Until something needs the window itself, what a clicker's identity
    // tells it waits here: the window and its pages cost several MiB.
    SettingsWindowInterface &settingWindow() override;
    bool settingWindowMade() const { return bool(m_settingWindow); }
    void showSettingWindow() override;
    void hideSettingWindow() override;
    void showPromptWindow() override;
    void hidePromptWindow() override;
    bool hasVisibleWindow() const override;
    void activateApplication() override;
    void showLoadingWindow(std::function<void()> done) override;
    void popupFlyWindow(quint32 deviceType, const QRect &display) override;
    void addStatusItem() override;
    void updateStatusItem(bool clickerOn, bool receiverAttached) override;
    void warpPointer(const QPoint &position) override;
    bool playAntiLoss() override;
    void stopAntiLoss() override;
    void openUrl(const QUrl &url) override;
    void terminate() override;
    // Starts the program set here, else this executable, so that it waits
    // for this instance to end.
    void relaunch() override;
    void setRelaunchProgram(const QString &program) { m_relaunchProgram = program; }
    // The process relaunch() started, 0 before or when it could not, and
    // the options it was given.
    qint64 relaunchedPid() const { return m_relaunchedPid; }
    QStringList relaunchArguments() const { return m_relaunchArguments; }
    void hideStatusItem();

    QMenu *statusMenu() const { return m_menu.get(); }

    // A one-off notice, logged and shown as a tray message where the tray
    // and a notification service show it; with windowWithoutTray, in a small
    // window of its own otherwise, which on a desktop without a tray also
    // tells how to reach the settings. name names that window.
    // logged is the line for the daily log, in its own language.
    void showNotice(const QString &title, const QString &text, const QString &logged,
        bool windowWithoutTray = false, const QString &name = {});

    enum class NoticeWay { TrayMessage, Window, LogOnly };
    // How a notice reaches the user on this desktop.
    static NoticeWay noticeWay(
        bool trayIcon, bool trayMessages, bool notificationService, bool windowWithoutTray);
    // The text of a notice window: without a tray, the way to the settings
    // follows.
    static QString noticeWindowText(const QString &text, bool trayAvailable);

private:
    QWidget *promptWindow();
    FlyWindowController *flyWindow();
    void ensureSettingWindow();

    ServicesConfig m_services;
    SettingWindowFactory m_settingWindowFactory;
    std::unique_ptr<SettingWindowController> m_settingWindow;
    class DeferredSettingWindow;
    std::unique_ptr<DeferredSettingWindow> m_deferredSettingWindow;
    AppDelegate *m_delegate = nullptr;
    std::unique_ptr<PromptWindowController> m_promptWindow;
    std::unique_ptr<FlyWindowController> m_flyWindow;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_statusItem = nullptr;
    // Made at the first alarm: the sound system costs memory and a
    // connection for every run that never needs it.
    std::unique_ptr<QSoundEffect> m_antiLossSound;
    QString m_relaunchProgram;
    QStringList m_relaunchArguments;
    qint64 m_relaunchedPid = 0;
};

} // namespace Presenter
