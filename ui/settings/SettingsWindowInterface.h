#pragma once

#include <QtGlobal>

namespace Presenter {

// What the application core asks of the settings window: the device notices
// of the dispatcher and showing or hiding the window.
class SettingsWindowInterface
{
public:
    virtual ~SettingsWindowInterface() = default;

    // An aperture key in a scene: steps that scene's size level by one.
    virtual void updateScale(bool increase, qint64 scene) = 0;
    // false: a clicker identified itself, every page reloads; true: only
    // the General page's timer values changed.
    virtual void updateDevice(bool timerOnly) = 0;
    virtual void qrSync() = 0;
    virtual void showHelp() = 0;
    virtual void setFirmwareVersion(quint32 version) = 0;
    virtual void reconfigureCustomKey() = 0;
    // The F2 key: shows or hides the clicker's ID.
    virtual void showIdInfo() = 0;

    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    virtual bool isWindowVisible() const = 0;
};

} // namespace Presenter
