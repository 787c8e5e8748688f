#pragma once

#include <QString>

namespace Presenter {

// Puts a new bundle in place without ever leaving the user without one: the
// new copy is made beside the install path under a temporary name, swapped
// in by renames, and only then is the old copy removed. Whatever fails, the
// old bundle stays where it was and no temporary copy is left behind.
namespace BundleInstaller {

// Copies `source` to `installPath`. `installPath` may be missing or a
// bundle; anything else there is left alone and the install fails.
bool install(const QString &source, const QString &installPath, QString *error);

// Copies a folder with its links (as links) and permissions.
bool copyTree(const QString &source, const QString &destination, QString *error);

// Removes a bundle that is not the install path, once the new one is in
// place. Folders without the marker are never removed.
bool removeBundle(const QString &bundle, QString *error);

} // namespace BundleInstaller

} // namespace Presenter
