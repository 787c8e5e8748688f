#pragma once

// Starts a stand-in service (a fake portal, compositor or daemon) and waits
// until it says it is ready.

#include <QProcess>
#include <QStringList>

namespace Presenter::Testing {

// Starts program with arguments, its errors on ours, and waits until it
// prints "ready" on a line of its own; false when it never does.
inline bool startUntilReady(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return false;
    while (process.canReadLine() || process.waitForReadyRead(5000)) {
        if (process.readLine().trimmed() == "ready")
            return true;
    }
    return false;
}

} // namespace Presenter::Testing
