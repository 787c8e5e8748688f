/*
 * Settles on a per-user folder by testing candidates in order and taking the first that passes.
 * path() collects the candidates from the environment and Qt, choose() creates the fallbacks where
 * missing, and isPrivate() alone decides whether one is used. Nothing is remembered, so each call
 * checks the disk again.
 */
#include "base/RuntimeFolder.h"

#include "base/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Presenter::RuntimeFolder {

namespace {

// Creates the last element with 0700 when missing (its parents as usual);
// an existing one is left as it is, for the check to judge.
void makeFolder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
}

} // namespace

bool isPrivate(const QString &path, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return refuse(QStringLiteral("not an absolute path"));
    struct stat info;
    // lstat() does not follow a link in the last element, so a link to a folder fails the S_ISDIR
    // test below.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("owned by user %1").arg(info.st_uid));
    // Mode 0750 leaves 050 under this mask and is refused as "mode 750"; 0700 leaves 0.
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("mode %1 instead of 700").arg(info.st_mode & 07777, 0, 8));
    return true;
}

QString choose(const QString &runtimeDir, const QString &cacheHome, const QString &tempDir)
{
    // This one is only checked, never created.
    if (!runtimeDir.isEmpty() && isPrivate(runtimeDir))
        return runtimeDir;
    if (!cacheHome.isEmpty() && QDir::isAbsolutePath(cacheHome)) {
        const QString own = cacheHome + u'/' + applicationId() + QStringLiteral("/run");
        // makeFolder() reports no failure; a folder it could not create fails the check that
        // follows.
        makeFolder(own);
        if (isPrivate(own))
            return own;
    }
    if (!tempDir.isEmpty()) {
        // The user id keeps accounts sharing one temporary folder apart.
        const QString shared
            = tempDir + QStringLiteral("/") + applicationId() + u'-' + QString::number(::geteuid());
        makeFolder(shared);
        if (isPrivate(shared))
            return shared;
    }
    return {};
}

QString path()
{
    return choose(qEnvironmentVariable("XDG_RUNTIME_DIR"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), QDir::tempPath());
}

} // namespace Presenter::RuntimeFolder
