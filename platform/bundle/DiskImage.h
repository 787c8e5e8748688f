#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace Presenter {

// The installer image: a release archive (tar, compressed or not) that is
// "attached" by extracting it into a fresh private folder and "detached" by
// removing that folder again. Entries that could land outside the folder
// (absolute names, "..", links pointing out of it) or that are devices or
// pipes make the whole attach fail, as does passing the size limits, where
// a hard link costs the size of its file, as the copy into place will.
class DiskImage
{
public:
    struct Limits
    {
        qint64 maxBytes = qint64(1) << 30; // all regular files together
        qint64 maxEntries = 20000;
        // Looked at between entries: once set, the extraction stops.
        const std::atomic_bool *cancel = nullptr;
    };

    // The names of extraction folders: the prefix, the owner's PID, a
    // random part.
    static constexpr char folderPrefix[] = "presenter-image-";

    // A new folder name under `parent` that does not exist yet; empty for
    // an empty parent.
    static QString freshMountPoint(const QString &parent);
    // Removes the extraction folders under `parent` whose owner has ended.
    static QStringList removeLeftovers(const QString &parent);
    // The user's private runtime folder (RuntimeFolder::path()); empty when
    // there is none, and then nothing is extracted.
    static QString defaultMountParent();

    // Extracts `image` into `mountPoint`, which must not exist. On failure
    // nothing is left at `mountPoint` and `error` says why.
    static bool attach(const QString &image, const QString &mountPoint, QString *error, Limits limits);
    static bool attach(const QString &image, const QString &mountPoint, QString *error)
    {
        return attach(image, mountPoint, error, Limits());
    }

    // Removes the folder and everything in it.
    static bool detach(const QString &mountPoint);

    // Whether a name from the archive stays inside the folder it is
    // extracted to: relative, no "..", not empty.
    static bool isSafeEntryName(const QString &name);
    // Whether a symbolic link at `name` pointing to `target` stays inside.
    static bool isSafeLinkTarget(const QString &name, const QString &target);
};

} // namespace Presenter
