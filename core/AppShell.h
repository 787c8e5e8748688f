#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>

namespace Presenter {

class SettingsWindowInterface;

// The visible side of the application that the delegate acts on: its
// windows, the tray icon, sounds, the pointer and the process. The real one
// is made of widgets; tests use a recording stand-in.
class AppShell
{
public:
    virtual ~AppShell() = default;

    // The settings window, created hidden on first use.
    virtual SettingsWindowInterface &settingWindow() = 0;
    // Centre (when not already shown) and bring to the front.
    virtual void showSettingWindow() = 0;
    virtual void hideSettingWindow() = 0;
    virtual void showPromptWindow() = 0;
    virtual void hidePromptWindow() = 0;
    virtual bool hasVisibleWindow() const = 0;

    // Gives this application the focus, whatever else is in front.
    virtual void activateApplication() = 0;
    // The splash: done runs once when it closes.
    virtual void showLoadingWindow(std::function<void()> done) = 0;
    // The low-battery window at the top-right of that display (Qt geometry).
    virtual void popupFlyWindow(quint32 deviceType, const QRect &display) = 0;

    // Creates the tray icon with its menu, showing "no receiver".
    virtual void addStatusItem() = 0;
    // Tray icon: picture and tooltip for the clicker and receiver state.
    virtual void updateStatusItem(bool clickerOn, bool receiverAttached) = 0;

    // Moves the system pointer (Qt global coordinates).
    virtual void warpPointer(const QPoint &position) = 0;

    // The anti-loss alarm, played once; false when no sound device can play it.
    virtual bool playAntiLoss() = 0;
    virtual void stopAntiLoss() = 0;

    virtual void openUrl(const QUrl &url) = 0;
    // Ends the event loop.
    virtual void terminate() = 0;
    // Starts a new instance of this application.
    virtual void relaunch() = 0;
};

} // namespace Presenter
