#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Presenter {

// A share code as the share service handed it out.
struct QrCodeData
{
    QString downloadUrl;
    QString securityCode;
    QString logoUrl;
    qint64 expired = 0; // Unix seconds
};

// The live pushes of the settings pages, implemented by the application
// delegate, which forwards them to the overlays, and what the pages ask of
// the application.
class SettingsDelegate
{
public:
    virtual ~SettingsDelegate() = default;

    virtual void updateScale(qint64 level) = 0;
    // Stores a size level for scene 1-3; an open scene of that kind takes it.
    virtual void setSceneSize(qint64 scene, int level) = 0;
    virtual void updateGray(qint64 level) = 0;
    virtual void updateMagnification(qint64 factor) = 0;
    virtual void updateColor(const QColor &color) = 0;
    // The black screen with the screen timer.
    virtual void openScreenTimer() = 0;
    // Stores a new share code when given one and refreshes the code on the
    // black screen; immediately also opens the black screen with it.
    virtual void setQrCode(const std::optional<QrCodeData> &response, bool immediately) = 0;
    // Shows the upgrade window, which checks for a newer release.
    virtual void upgradeApplication() = 0;
    // Registers start at login, or not; false when that failed.
    virtual bool setUserLaunchAgents(bool on) = 0;
    // Why this run cannot start at login (a demo, a build tree), for the
    // user to read; empty when it can.
    virtual QString launchAgentsUnavailable() const { return {}; }
};

} // namespace Presenter
