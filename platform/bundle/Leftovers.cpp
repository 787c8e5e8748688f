/*
 * Names folders after the process that makes them and later finds those whose process has ended.
 * ownedName() writes the PID into the name, and stale() reads it back through ownerOf() and asks
 * isRunning() about it. Nothing is created or deleted here; callers do that with the paths they
 * get.
 */
#include "platform/bundle/Leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Presenter::Leftovers {

QString ownedName(const QString &parent, const QString &prefix)
{
    QString candidate;
    do {
        candidate = parent + u'/' + prefix
            + QStringLiteral("%1-%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
    return candidate;
}

// With prefix "tmp-", "tmp-4321-0a1b2c3d" gives 4321, while "tmp--ab" and "tmp-4321-" lack a PID
// or a random part and give 0.
qint64 ownerOf(const QString &name, const QString &prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    const QStringView rest = QStringView(name).mid(prefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash <= 0 || dash == rest.size() - 1)
        return 0;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests for the process; ESRCH alone means that it has
    // ended.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QStringList stale(const QString &parent, const QString &prefix)
{
    QStringList found;
    const QDir dir(parent);
    for (const QString &name :
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const qint64 owner = ownerOf(name, prefix);
        if (owner == 0 || isRunning(owner))
            continue;
        const QString path = dir.filePath(name);
        struct stat status;
        // lstat() looks at the entry itself, so a link to a folder does not pass as one.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
            || status.st_uid != ::getuid())
            continue;
        found << path;
    }
    return found;
}

} // namespace Presenter::Leftovers
