/*
 * Unpacks a tar archive into a folder of its own and removes that folder again. A caller takes a
 * name from freshMountPoint(), passes it to attach() and calls detach() when done; folders of
 * ended processes are recognised by the PID in their names. attach() handles one entry at a time:
 * it checks the name, type, link target and running totals, and only then lets libarchive write
 * it. No state outlives a call except the folder on disk.
 */
#include "platform/bundle/DiskImage.h"

#include "base/RuntimeFolder.h"
#include "platform/bundle/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <sys/stat.h>

namespace Presenter {

namespace {

// Lets unique_ptr free the reader on every early return from attach().
struct ReadCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

QString archiveError(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

// A name that is missing or cannot be converted gives an empty string, which isSafeEntryName()
// refuses.
QString entryName(archive_entry *entry)
{
    const char *name = archive_entry_pathname(entry);
    return name ? QString::fromLocal8Bit(name) : QString();
}

} // namespace

QString DiskImage::defaultMountParent()
{
    return RuntimeFolder::path();
}

QString DiskImage::freshMountPoint(const QString &parent)
{
    if (parent.isEmpty())
        return {};
    return Leftovers::ownedName(parent, QLatin1String(folderPrefix));
}

QStringList DiskImage::removeLeftovers(const QString &parent)
{
    QStringList removed;
    if (parent.isEmpty())
        return removed;
    for (const QString &folder : Leftovers::stale(parent, QLatin1String(folderPrefix))) {
        // Only folders that are really gone are reported; one that could not be removed is found
        // again by a later call.
        if (detach(folder))
            removed << folder;
    }
    return removed;
}

bool DiskImage::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/'))
        return false;
    // Turns true once a part names something: "." or "./" would mean the extraction folder itself
    // and is refused, while "./app" passes.
    bool any = false;
    for (const QStringView part : QStringView(name).split(u'/')) {
        // Refused wherever it stands, so "a/../b" fails although it would end up inside.
        if (part == u"..")
            return false;
        if (!part.isEmpty() && part != u".")
            any = true;
    }
    return any;
}

// For a link "app/lib/x" the walk starts at app/lib: "../bin/y" goes to app, then app/bin/y, and
// passes, while "../../../app/y" runs out of parts at the third ".." and is refused.
bool DiskImage::isSafeLinkTarget(const QString &name, const QString &target)
{
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    // Walk from the link's folder; stepping above the top at any point
    // leaves the folder, even when a later part comes back.
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (!parts.isEmpty())
        parts.removeLast();
    for (const QString &part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return true;
}

bool DiskImage::attach(const QString &image, const QString &mountPoint, QString *error, Limits limits)
{
    // Removes what was extracted so far, then reports the reason. The first two checks below
    // return without it, because the folder is not ours at that point.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        QDir(mountPoint).removeRecursively();
        return false;
    };
    if (mountPoint.isEmpty()) {
        // No private folder to extract into; a relative empty path would
        // name the working folder.
        if (error)
            *error = QStringLiteral("no private folder to extract into");
        return false;
    }
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    if (QFileInfo::exists(mountPoint) || QFileInfo(mountPoint).isSymLink()) {
        // Someone else's: left as it is.
        if (error)
            *error = QStringLiteral("%1 exists already").arg(mountPoint);
        return false;
    }
    // Only the parents come from mkpath(); the folder itself is made by mkdir() so that it is
    // closed to other users from the moment it exists.
    if (!QDir().mkpath(QFileInfo(mountPoint).absolutePath())
        || ::mkdir(QFile::encodeName(mountPoint), 0700) != 0)
        return fail(QStringLiteral("cannot create %1").arg(mountPoint));

    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    // Any compression libarchive knows is accepted, but tar is the only format.
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(image).constData(), 64 * 1024) != ARCHIVE_OK)
        return fail(archiveError(in.get()));

    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    // Our own checks come first; these keep libarchive from writing through a
    // link made earlier in the archive. Names are made absolute below the
    // folder's real path, which holds no link of its own.
    archive_write_disk_set_options(out.get(),
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS
            | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

    // canonicalFilePath() is empty for a missing path, so this has to come after mkdir().
    const QByteArray root = QFile::encodeName(QFileInfo(mountPoint).canonicalFilePath()) + '/';
    qint64 entries = 0, bytes = 0;
    // The size of every file so far, for the hard links to it.
    QHash<QString, qint64> sizes;
    // Brings spellings such as "./a/b" and "a//b" to one key, so a hard link finds its file
    // however the archive writes the name.
    auto key = [](const QString &name) { return QDir::cleanPath(name); };
    for (;;) {
        if (limits.cancel && limits.cancel->load())
            return fail(QStringLiteral("cancelled"));
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return fail(archiveError(in.get()));
        if (++entries > limits.maxEntries)
            return fail(QStringLiteral("more than %1 entries").arg(limits.maxEntries));

        const QString name = entryName(entry);
        if (!isSafeEntryName(name))
            return fail(QStringLiteral("refused entry name %1").arg(name));
        const mode_t type = archive_entry_filetype(entry);
        // Folders and symbolic links count as 0 bytes; they are held back by the entry limit
        // alone.
        qint64 occupies = type == AE_IFREG ? qMax<qint64>(0, archive_entry_size(entry)) : 0;
        if (const char *hardlink = archive_entry_hardlink(entry)) {
            const QString target = QString::fromLocal8Bit(hardlink);
            if (!isSafeEntryName(target))
                return fail(QStringLiteral("refused hard link %1 to %2").arg(name, target));
            // A hard link entry often declares size 0, so it takes the size recorded for its
            // target. With the default limit of 1024 MiB, a 600 MiB file and one hard link to it
            // count as 1200 MiB and fail.
            occupies = qMax(occupies, sizes.value(key(target)));
            // The target must get the same absolute root as the entry names, or it would be looked
            // up from the working folder.
            archive_entry_copy_hardlink(entry, (root + QFile::encodeName(target)).constData());
        } else if (type == AE_IFLNK) {
            const char *linkTarget = archive_entry_symlink(entry);
            const QString target = linkTarget ? QString::fromLocal8Bit(linkTarget) : QString();
            if (!isSafeLinkTarget(name, target))
                return fail(QStringLiteral("refused link %1 to %2").arg(name, target));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return fail(QStringLiteral("refused special file %1").arg(name));
        }
        if (type == AE_IFREG || archive_entry_hardlink(entry)) {
            // Recorded for hard links too, so a link to a link still carries the full size.
            sizes.insert(key(name), occupies);
            // Added before anything is written, so the entry that passes the limit never reaches
            // the disk.
            bytes += occupies;
            if (bytes > limits.maxBytes)
                return fail(QStringLiteral("more than %1 bytes").arg(limits.maxBytes));
        }
        // No set-id bits from a download; the owner can always read and write.
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0777) | (type == AE_IFDIR ? 0700 : 0600));
        // Made absolute only now: the checks and the size key above need the name as the archive
        // gives it.
        archive_entry_copy_pathname(entry, (root + QFile::encodeName(name)).constData());

        // ARCHIVE_WARN and better let the extraction go on; libarchive's codes for real failures
        // lie below it.
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            return fail(archiveError(out.get()));
        if (archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int read = archive_read_data_block(in.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read < ARCHIVE_WARN)
                    return fail(archiveError(in.get()));
                // The offset is passed along because blocks of a sparse file may leave gaps
                // between them.
                if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
                    return fail(archiveError(out.get()));
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            return fail(archiveError(out.get()));
    }
    // libarchive sets folder times and permissions only on closing, so success is not known before
    // this, and here even a warning fails the attach.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return fail(archiveError(out.get()));
    return true;
}

bool DiskImage::detach(const QString &mountPoint)
{
    // An empty QDir path means the working folder, which would otherwise be deleted with all its
    // contents.
    if (mountPoint.isEmpty())
        return false;
    return QDir(mountPoint).removeRecursively();
}

} // namespace Presenter
