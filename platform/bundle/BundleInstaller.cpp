#include "platform/bundle/BundleInstaller.h"

#include "platform/bundle/ApplicationBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Presenter::BundleInstaller {

namespace {

QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A free name beside `path`, hidden, on the same file system.
QString besideName(const QString &path, const char *role)
{
    const QFileInfo info(path);
    QString candidate;
    do {
        candidate = info.absolutePath()
            + QStringLiteral("/.%1.%2-%3")
                  .arg(info.fileName(), QLatin1String(role))
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
    return candidate;
}

// Exchanges two paths in one step where the kernel can.
bool exchange(const QString &a, const QString &b)
{
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
    return ::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
               QFile::encodeName(b).constData(), RENAME_EXCHANGE)
        == 0;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    errno = ENOSYS;
    return false;
#endif
}

bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool copyTree(const QString &source, const QString &destination, QString *error)
{
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(destination);
    struct stat status;
    if (::lstat(from.constData(), &status) != 0) {
        *error = systemError(source);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), target.size());
        if (length < 0 || ::symlink(target.left(length).constData(), to.constData()) != 0) {
            *error = systemError(destination);
            return false;
        }
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0) {
            *error = systemError(destination);
            return false;
        }
        const QDir dir(source);
        for (const QString &name :
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!copyTree(source + u'/' + name, destination + u'/' + name, error))
                return false;
        }
        if (::chmod(to.constData(), status.st_mode & 0777) != 0) {
            *error = systemError(destination);
            return false;
        }
        return true;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = QStringLiteral("%1 is not a file or folder").arg(source);
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = destination + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size()) {
            *error = destination + QStringLiteral(": ") + out.errorString();
            return false;
        }
    }
    if (in.error() != QFile::NoError || !out.flush() || ::fsync(out.handle()) != 0) {
        *error = systemError(destination);
        return false;
    }
    out.close();
    if (::chmod(to.constData(), status.st_mode & 0777) != 0) {
        *error = systemError(destination);
        return false;
    }
    return true;
}

bool install(const QString &source, const QString &installPath, QString *error)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    const QFileInfo target(installPath);
    const bool replacing = target.exists() || target.isSymLink();
    if (replacing && (target.isSymLink() || !ApplicationBundle::isBundle(installPath))) {
        why = QStringLiteral("%1 is not a bundle of this application; left alone").arg(installPath);
        return false;
    }
    if (!QDir().mkpath(target.absolutePath())) {
        why = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }

    const QString fresh = besideName(installPath, "new");
    if (!copyTree(source, fresh, &why) || !ApplicationBundle::isBundle(fresh)) {
        if (why.isEmpty())
            why = QStringLiteral("the copy at %1 is not a complete bundle").arg(fresh);
        QDir(fresh).removeRecursively();
        return false;
    }

    if (!replacing) {
        if (!renamePath(fresh, installPath)) {
            why = systemError(installPath);
            QDir(fresh).removeRecursively();
            return false;
        }
        return true;
    }

    // After the swap `fresh` holds the old bundle.
    QString old = fresh;
    if (!exchange(fresh, installPath)) {
        old = besideName(installPath, "old");
        if (!renamePath(installPath, old)) {
            why = systemError(installPath);
            QDir(fresh).removeRecursively();
            return false;
        }
        if (!renamePath(fresh, installPath)) {
            why = systemError(installPath);
            renamePath(old, installPath);
            QDir(fresh).removeRecursively();
            return false;
        }
    }
    if (!QDir(old).removeRecursively())
        why = QStringLiteral("the old bundle at %1 could not be removed completely").arg(old);
    return true;
}

bool removeBundle(const QString &bundle, QString *error)
{
    if (!ApplicationBundle::isBundle(bundle)) {
        if (error)
            *error = QStringLiteral("%1 is not a bundle; left alone").arg(bundle);
        return false;
    }
    return QDir(bundle).removeRecursively();
}

} // namespace Presenter::BundleInstaller
