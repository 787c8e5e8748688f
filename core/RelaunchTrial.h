#pragma once

#include "core/UpgradeController.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Presenter {

// After an update the new release has to show that it starts: within a
// bounded time it must hold the single-instance lock and have written its
// start-up line. Until then the old bundle waits aside; if the new release
// ends or stays silent, the old one goes back to the install path, the
// menu and start-at-login entries point at it again and it is started.
// Runs in the old process once its application has ended, blocking.
class RelaunchTrial
{
public:
    struct Hooks
    {
        // PID holding the single-instance lock, 0 for none.
        std::function<qint64()> lockHolder;
        // Whether the log holds the start-up line of this version, written
        // since the trial began.
        std::function<bool(const QString &version)> startedLine;
        // Starts a program detached: its PID, 0 when it could not start.
        std::function<qint64(const QString &program, const QStringList &arguments)> start;
        int timeoutMs = 20000;
        int pollMs = 100;
    };

    struct Entries
    {
        QString menuEntryPath;
        QString autostartPath; // empty when start at login is off
    };

    // `pid` is the new release's, started already (0 when it could not be).
    // True when it took over; false after the rollback.
    static bool run(const UpgradeController::Installed &installed, qint64 pid, const QStringList &arguments,
        const Entries &entries, const Hooks &hooks);

    // Whether the log text holds a start-up line of that version.
    static bool hasStartupLine(QByteArrayView log, const QString &version);
};

} // namespace Presenter
