#pragma once

#include <QColor>
#include <QtGlobal>

namespace Presenter {

// The live pushes of the settings pages, implemented by the application
// delegate, which forwards them to the overlays, and what the pages ask of
// the application.
class SettingsDelegate
{
public:
    virtual ~SettingsDelegate() = default;

    virtual void updateScale(qint64 level) = 0;
    virtual void updateGray(qint64 level) = 0;
    virtual void updateMagnification(qint64 factor) = 0;
    virtual void updateColor(const QColor &color) = 0;
    // The black screen with the screen timer.
    virtual void openScreenTimer() = 0;
    // Shows the upgrade window, which checks for a newer release.
    virtual void upgradeApplication() = 0;
    // Registers start at login, or not; false when that failed.
    virtual bool setUserLaunchAgents(bool on) = 0;
};

} // namespace Presenter
