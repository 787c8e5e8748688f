#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Presenter {

// Puts a new bundle in place without ever leaving the user without one: the
// new copy is made beside the install path under a temporary name, tried,
// swapped in by renames, and only then is the old copy removed or, for a
// relaunch still to prove itself, kept aside. Whatever fails, the old bundle
// stays where it was and no temporary copy is left behind.
namespace BundleInstaller {

// Room left on the install path's file system beyond the new bundle.
inline constexpr qint64 spaceMarginBytes = qint64(32) << 20;

struct Options
{
    // Tries the copy made beside the install path before it is swapped in;
    // false, with the reason, installs nothing.
    std::function<bool(const QString &bundle, QString *error)> trial;
    // Free bytes on the file system that holds a folder; the system's by
    // default.
    std::function<qint64(const QString &folder)> freeBytes;
    // The copy writes no more than this.
    qint64 maxBytes = qint64(1) << 30;
    // Keeps the old bundle aside, hidden, instead of removing it.
    bool keepOld = false;
    // Looked at between files: once set, the copy stops and nothing is
    // installed.
    const std::atomic_bool *cancel = nullptr;
};

// Copies `source` to `installPath`. `installPath` may be missing or a
// bundle; anything else there is left alone and the install fails. With
// `keepOld`, `aside` receives where the old bundle now is (empty when there
// was none).
bool install(const QString &source, const QString &installPath, QString *error, const Options &options,
    QString *aside = nullptr);
inline bool install(const QString &source, const QString &installPath, QString *error)
{
    return install(source, installPath, error, Options());
}

// Puts the bundle kept aside back at the install path and removes the one
// that replaced it; with no bundle aside, just removes the install path's.
bool restore(const QString &installPath, const QString &aside, QString *error);

// The bytes a copy of the folder writes: every regular file, each hard link
// at the full size of its file.
qint64 treeBytes(const QString &folder);

// "not enough disk space: N MiB needed, M MiB free", or empty when `free`
// covers `bundleBytes` and the margin.
QString spaceShortage(qint64 bundleBytes, qint64 free);

// Copies a folder with its links (as links) and permissions. `budget`, when
// given, is the number of bytes it may still write, and shrinks.
bool copyTree(const QString &source, const QString &destination, QString *error, qint64 *budget = nullptr,
    const std::atomic_bool *cancel = nullptr);

// Runs the bundle's program with "--version", in a clean environment with
// no display, for at most `timeoutMs`: it must end with status 0 and print
// `version`. Empty when it does, else why not. `cancel` ends the wait early.
QString tryVersion(
    const QString &bundle, const QString &version, int timeoutMs, const std::atomic_bool *cancel = nullptr);

// Removes a bundle that is not the install path, once the new one is in
// place. Folders without the marker are never removed.
bool removeBundle(const QString &bundle, QString *error);

// The hidden names beside an install path: "new" for a copy on its way in,
// "old" for a bundle kept aside.
QString besidePrefix(const QString &installPath, const char *role);

// Clears what ended processes left beside the install path: hidden new
// copies go; a bundle kept aside goes too, or comes back when the install
// path holds none. Returns what was removed or moved back.
QStringList removeLeftovers(const QString &installPath);

} // namespace BundleInstaller

} // namespace Presenter
