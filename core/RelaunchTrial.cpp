/*
 * Watches a newly started release until it proves itself, then removes the old bundles, or puts
 * the old one back and starts it. Proof takes two things at once: the new process holds the
 * instance lock, and its startup line is reported as present. run() returns true only when the new
 * release stays.
 */
#include "core/RelaunchTrial.h"

#include "diagnostics/Log.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/bundle/BundleInstaller.h"
#include "platform/bundle/Leftovers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <csignal>

namespace Presenter {

bool RelaunchTrial::hasStartupLine(QByteArrayView log, const QString &version)
{
    const QByteArray start = QByteArrayLiteral("启动应用程序: ");
    const QByteArray tail = QByteArrayLiteral(" 版本: ") + version.toUtf8();
    qsizetype from = 0;
    while (from < log.size()) {
        qsizetype end = log.indexOf('\n', from);
        if (end < 0)
            end = log.size();
        const QByteArrayView line = log.sliced(from, end - from);
        // The tail includes the label before the version, so for 1.2 neither 1.2.1 nor 11.2
        // matches.
        if (line.contains(start) && line.endsWith(tail))
            return true;
        from = end + 1;
    }
    return false;
}

bool RelaunchTrial::run(const UpgradeController::Installed &installed, qint64 pid,
    const QStringList &arguments, const Entries &entries, const Hooks &hooks)
{
    QString failure;
    // Such an id must not reach kill(), where zero or a negative number addresses a group of
    // processes.
    if (pid <= 0) {
        failure = QStringLiteral("the new release could not be started");
    } else {
        const QDeadlineTimer deadline(hooks.timeoutMs);
        for (;;) {
            // Tested before the deadline, so a release that is ready at the last poll still
            // counts.
            if (hooks.lockHolder() == pid && hooks.startedLine(installed.version))
                break;
            if (!Leftovers::isRunning(pid)) {
                failure = QStringLiteral("the new release ended at start");
                break;
            }
            if (deadline.hasExpired()) {
                failure = QStringLiteral("the new release did not start within %1 ms").arg(hooks.timeoutMs);
                ::kill(pid_t(pid), SIGKILL);
                break;
            }
            QThread::msleep(hooks.pollMs);
        }
    }
    QString error;
    if (failure.isEmpty()) {
        // An empty path must be skipped, since QDir takes it as the working directory. A failed
        // removal is only logged.
        if (!installed.aside.isEmpty() && !QDir(installed.aside).removeRecursively())
            logWrite("%@",
                QStringLiteral("the old bundle at %1 could not be removed completely").arg(installed.aside));
        if (!installed.runningBundle.isEmpty()
            && !BundleInstaller::removeBundle(installed.runningBundle, &error))
            logWrite("%@", error);
        return true;
    }

    if (!BundleInstaller::restore(installed.installPath, installed.aside, &error)) {
        logWrite("新版本未能正常启动（%@），无法恢复原来的版本: %@", failure, error);
        return false;
    }
    // What ran before runs again: the old bundle at the install path, or the
    // one run from elsewhere.
    const QString bundle
        = installed.runningBundle.isEmpty() ? installed.installPath : installed.runningBundle;
    if (!bundle.isEmpty()) {
        // The entries are set before the old release starts.
        pointEntriesAt(bundle, entries.menuEntryPath, entries.autostartPath);
        hooks.start(ApplicationBundle::executableOf(bundle), arguments);
    }
    logWrite("新版本未能正常启动（%@），已恢复原来的版本", failure);
    return false;
}

} // namespace Presenter
