/*
 * Installs, replaces, restores and removes bundle folders. install() makes a full copy beside the
 * target, has it checked there, and only then swaps it in by renaming, so a failure before the
 * swap leaves the installed bundle as it was. The old bundle is deleted or kept aside, and
 * restore() takes that kept path to undo the change. The hidden folders beside the target carry
 * the role "new" or "old" in their names, by which removeLeftovers() decides what to do with those
 * an interrupted run left behind. tryVersion() runs a bundle's program to see that it starts and
 * names the expected version.
 */
#include "platform/bundle/BundleInstaller.h"

#include "platform/bundle/ApplicationBundle.h"
#include "platform/bundle/Leftovers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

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

// Exchanges two paths in one step where the kernel can.
bool exchange(const QString &a, const QString &b)
{
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
    // Both paths must exist on one file system. Neither name is missing at any moment, unlike with
    // two separate renames. Some file systems refuse the flag; callers then fall back to two
    // renames.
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

// Works within one file system only, which is why the working copies are placed in the target's
// own parent folder.
bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Copies one entry and calls itself for the contents of a folder. The destination must not exist
// yet, and error must not be null. The budget, when given, is shared by the whole tree and counts
// down as bytes are read. After a failure the part already copied stays for the caller to remove.
bool copyTree(const QString &source, const QString &destination, QString *error, qint64 *budget,
    const std::atomic_bool *cancel)
{
    // Looked at once per entry, so a cancel takes effect after the file being copied.
    if (cancel && cancel->load()) {
        *error = QStringLiteral("cancelled");
        return false;
    }
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(destination);
    struct stat status;
    // lstat() looks at a link itself, so links are copied as links and not followed out of the
    // tree.
    if (::lstat(from.constData(), &status) != 0) {
        *error = systemError(source);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), target.size());
        // readlink() writes no terminating zero; left() cuts the buffer to the length and supplies
        // one.
        if (length < 0 || ::symlink(target.left(length).constData(), to.constData()) != 0) {
            *error = systemError(destination);
            return false;
        }
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        // Writable for the owner while it is filled, even if the source folder is read-only. The
        // real mode follows once the contents are in place.
        if (::mkdir(to.constData(), 0700) != 0) {
            *error = systemError(destination);
            return false;
        }
        const QDir dir(source);
        for (const QString &name :
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!copyTree(source + u'/' + name, destination + u'/' + name, error, budget, cancel))
                return false;
        }
        // The mask keeps the plain permission bits and drops setuid, setgid and sticky.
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
    if (budget) {
        // A hard link is copied as a file of its own: it costs its size.
        if (status.st_size > *budget) {
            *error = QStringLiteral("%1: the copy would pass its limit").arg(destination);
            return false;
        }
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    QFile out(destination);
    // NewOnly fails if something already has this name, rather than writing into it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = destination + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray block;
    // An empty block means the end or a read error; the check of in.error() after the loop tells
    // them apart.
    while (!(block = in.read(1 << 20)).isEmpty()) {
        // A file that grows while being read still stays within the limit.
        if (budget && (*budget -= block.size()) < 0) {
            *error = QStringLiteral("%1: the copy would pass its limit").arg(destination);
            return false;
        }
        if (out.write(block) != block.size()) {
            *error = destination + QStringLiteral(": ") + out.errorString();
            return false;
        }
    }
    // flush() hands the buffered bytes to the kernel and fsync() brings them to the disk, so the
    // bundle is not swapped in while its files exist only in memory.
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

// For /home/u/Applications/Presenter and "new" this is ".Presenter.new-"; the leading dot hides
// the folder from ordinary listings.
QString besidePrefix(const QString &installPath, const char *role)
{
    return QStringLiteral(".%1.%2-").arg(QFileInfo(installPath).fileName(), QLatin1String(role));
}

// Adds up file sizes without following links. A hard-linked file counts under each of its names,
// as copyTree() writes it each time. Links, special files and entries that cannot be examined
// count as 0.
qint64 treeBytes(const QString &folder)
{
    struct stat status;
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return 0;
    if (S_ISREG(status.st_mode))
        return status.st_size;
    if (!S_ISDIR(status.st_mode))
        return 0;
    qint64 total = 0;
    for (const QString &name :
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        total += treeBytes(folder + u'/' + name);
    return total;
}

QString spaceShortage(qint64 bundleBytes, qint64 free)
{
    const qint64 needed = bundleBytes + spaceMarginBytes;
    if (free >= needed)
        return {};
    constexpr qint64 mib = qint64(1) << 20;
    // The need is rounded up and the free space down, so the message cannot show two equal
    // numbers: 100.5 MiB needed and 100.4 free read as 101 and 100. A negative free value, given
    // for an unknown volume, is shown as 0.
    return QStringLiteral("not enough disk space: %1 MiB needed, %2 MiB free")
        .arg((needed + mib - 1) / mib)
        .arg(qMax<qint64>(0, free) / mib);
}

// Returns true once the new bundle is in place. The error text may be filled even then, when the
// old bundle could not be removed completely.
bool install(
    const QString &source, const QString &installPath, QString *error, const Options &options, QString *aside)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    if (aside)
        aside->clear();
    const QFileInfo target(installPath);
    // exists() follows links and is false for a dangling one, so links are asked about separately.
    // A target that is a link or not a bundle is refused, so that foreign data is not replaced.
    const bool replacing = target.exists() || target.isSymLink();
    if (replacing && (target.isSymLink() || !ApplicationBundle::isBundle(installPath))) {
        why = QStringLiteral("%1 is not a bundle of this application; left alone").arg(installPath);
        return false;
    }
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent)) {
        why = QStringLiteral("cannot create %1").arg(parent);
        return false;
    }

    // Refused before a byte is written rather than filling the disk.
    const qint64 bytes = treeBytes(source);
    if (bytes > options.maxBytes) {
        why = QStringLiteral("the new bundle holds %1 bytes, more than %2").arg(bytes).arg(options.maxBytes);
        return false;
    }
    // Asked only after mkpath(), since the volume is found through the parent folder.
    const qint64 free = options.freeBytes ? options.freeBytes(parent) : QStorageInfo(parent).bytesAvailable();
    if (const QString shortage = spaceShortage(bytes, free); !shortage.isEmpty()) {
        why = shortage;
        return false;
    }

    const QString fresh = Leftovers::ownedName(parent, besidePrefix(installPath, "new"));
    // Returns false so that each failure below can clean up and leave in one statement.
    auto dropFresh = [&] {
        QDir(fresh).removeRecursively();
        return false;
    };
    // A second bound after treeBytes(), for a source that changes between the measuring and the
    // copying.
    qint64 budget = options.maxBytes;
    if (!copyTree(source, fresh, &why, &budget, options.cancel) || !ApplicationBundle::isBundle(fresh)) {
        if (why.isEmpty())
            why = QStringLiteral("the copy at %1 is not a complete bundle").arg(fresh);
        return dropFresh();
    }
    // The trial runs on the copy, with the installed bundle still untouched.
    if (options.trial && !options.trial(fresh, &why))
        return dropFresh();
    // The last point at which a cancel counts; from here on the swap is carried through.
    if (options.cancel && options.cancel->load()) {
        why = QStringLiteral("cancelled");
        return dropFresh();
    }

    if (!replacing) {
        if (!renamePath(fresh, installPath)) {
            why = systemError(installPath);
            return dropFresh();
        }
        return true;
    }

    // After the swap `fresh` holds the old bundle.
    QString old = fresh;
    // Without an exchange the old bundle steps aside first and the new one takes its name. In
    // between nothing is at the install path; if the run ends there, removeLeftovers() brings the
    // "old" folder back.
    if (!exchange(fresh, installPath)) {
        old = Leftovers::ownedName(parent, besidePrefix(installPath, "old"));
        if (!renamePath(installPath, old)) {
            why = systemError(installPath);
            return dropFresh();
        }
        if (!renamePath(fresh, installPath)) {
            why = systemError(installPath);
            // Puts the old bundle back, so that a failed second rename does not leave the
            // application missing.
            renamePath(old, installPath);
            return dropFresh();
        }
    }
    if (options.keepOld) {
        // Named as kept aside, so a later start knows what it is.
        if (old == fresh) {
            // After an exchange the old bundle sits under a "new" name, which removeLeftovers()
            // would delete without looking at it. If this rename fails, the caller still gets the
            // path it really has.
            const QString kept = Leftovers::ownedName(parent, besidePrefix(installPath, "old"));
            if (renamePath(fresh, kept))
                old = kept;
        }
        if (aside)
            *aside = old;
        return true;
    }
    if (!QDir(old).removeRecursively())
        why = QStringLiteral("the old bundle at %1 could not be removed completely").arg(old);
    return true;
}

// Undoes an install(): aside is the path that one reported, or empty if there was no bundle
// before.
bool restore(const QString &installPath, const QString &aside, QString *error)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    if (aside.isEmpty()) {
        // There was none before: the new one just goes.
        return !ApplicationBundle::isBundle(installPath) || removeBundle(installPath, &why);
    }
    if (!ApplicationBundle::isBundle(aside)) {
        why = QStringLiteral("%1 is not a bundle; left alone").arg(aside);
        return false;
    }
    if (!QFileInfo::exists(installPath)) {
        if (!renamePath(aside, installPath)) {
            why = systemError(installPath);
            return false;
        }
        return true;
    }
    if (!exchange(aside, installPath)) {
        // The failed release is moved to a "new" name, so that removeLeftovers() can clear it
        // later if the removal here is cut short.
        const QString failed
            = Leftovers::ownedName(QFileInfo(installPath).absolutePath(), besidePrefix(installPath, "new"));
        if (!renamePath(installPath, failed)) {
            why = systemError(installPath);
            return false;
        }
        if (!renamePath(aside, installPath)) {
            why = systemError(installPath);
            renamePath(failed, installPath);
            return false;
        }
        QDir(failed).removeRecursively();
        return true;
    }
    // `aside` now holds the release that failed.
    QDir(aside).removeRecursively();
    return true;
}

// Returns the paths that are gone from beside the target, whether deleted or moved back into
// place.
QStringList removeLeftovers(const QString &installPath)
{
    QStringList cleared;
    const QString parent = QFileInfo(installPath).absolutePath();
    for (const QString &copy : Leftovers::stale(parent, besidePrefix(installPath, "new"))) {
        if (QDir(copy).removeRecursively())
            cleared << copy;
    }
    for (const QString &old : Leftovers::stale(parent, besidePrefix(installPath, "old"))) {
        // Ended between the two renames of a swap: the old one comes back.
        const QFileInfo target(installPath);
        // The first usable old bundle fills an empty install path. Any further one then finds the
        // target present and is deleted.
        if (!target.exists() && !target.isSymLink() && ApplicationBundle::isBundle(old)
            && renamePath(old, installPath)) {
            cleared << old;
            continue;
        }
        if (QDir(old).removeRecursively())
            cleared << old;
    }
    return cleared;
}

// Returns an empty string if the program answers with exactly the expected version, otherwise the
// reason it was refused. Blocks the calling thread for up to about timeoutMs.
QString tryVersion(
    const QString &bundle, const QString &version, int timeoutMs, const std::atomic_bool *cancel)
{
    QProcess process;
    QProcessEnvironment environment;
    // The program gets these three variables and nothing of this process's environment. The
    // offscreen platform lets it start without a display.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(bundle);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(ApplicationBundle::executableOf(bundle), {QStringLiteral("--version")});
    // One deadline covers the start and the answer: of 5000 ms, a start that takes 1200 leaves
    // 3800.
    const QDeadlineTimer deadline(timeoutMs);
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime()))))
        return QStringLiteral("the new release's program does not start: %1").arg(process.errorString());
    // Only the first line matters; a flood is read and dropped.
    QByteArray output;
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (cancel && cancel->load()) {
            // Killed and waited for, so that no process is left running when the QProcess object
            // is destroyed.
            process.kill();
            process.waitForFinished(1000);
            return QStringLiteral("cancelled");
        }
        // Waits in slices of at most 100 ms, so a cancel is noticed soon even if the program
        // prints nothing.
        process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        const QByteArray chunk = process.readAllStandardOutput();
        // Reading goes on past the limit, since a full pipe would block the program before it
        // could end. With 4000 bytes held, a chunk of 500 adds its first 96.
        if (output.size() < 4096)
            output += chunk.left(4096 - output.size());
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return QStringLiteral("the new release's program did not answer --version within %1 ms")
            .arg(timeoutMs);
    }
    // Picks up what arrived between the last read and the end of the process.
    output += process.readAllStandardOutput().left(qMax<qsizetype>(0, 4096 - output.size()));
    // Asked before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the new release's program crashed at --version");
    if (process.exitCode() != 0)
        return QStringLiteral("the new release's program ended with status %1 at --version")
            .arg(process.exitCode());
    const QString printed = QString::fromUtf8(output).trimmed();
    if (printed != version)
        return QStringLiteral("the new release's program says it is version \"%1\", not %2")
            .arg(printed.left(80), version);
    return {};
}

bool removeBundle(const QString &bundle, QString *error)
{
    // A folder without the marker and the executable is not deleted, whatever path the caller
    // passes.
    if (!ApplicationBundle::isBundle(bundle)) {
        if (error)
            *error = QStringLiteral("%1 is not a bundle; left alone").arg(bundle);
        return false;
    }
    return QDir(bundle).removeRecursively();
}

} // namespace Presenter::BundleInstaller
