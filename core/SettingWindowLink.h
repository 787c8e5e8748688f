#pragma once

#include <QtGlobal>

namespace Presenter {

// What the application delegate tells the settings window about the
// clicker. The settings window implements it; until it exists the shell
// answers with a stand-in that does nothing.
class SettingWindowLink
{
public:
    virtual ~SettingWindowLink() = default;
    // Steps the open scene's size level (increase false: down) and passes the
    // new level back through the delegate's updateScale().
    virtual void updateScale(bool increase, qint64 scene) = 0;
    virtual void updateDevice(bool generalOnly) = 0;
    virtual void setFirmwareVersion(quint32 version) = 0;
    virtual void qrSync() = 0;
    virtual void reconfigureCustomKey() = 0;
    virtual void showIdInfo() = 0;
    virtual void showHelp() = 0;
};

} // namespace Presenter
