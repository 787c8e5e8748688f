#pragma once

#include <QString>
#include <QStringList>

namespace Presenter {

// A user install of the application is a relocatable folder, an install
// prefix of its own (bin/presenter, share/...), known by a marker file that
// only the release archive carries. A system install has no marker and so
// no bundle: it is never replaced or removed.
namespace ApplicationBundle {

inline constexpr char markerName[] = "presenter.bundle";
inline constexpr char executableName[] = "bin/presenter";
inline constexpr char defaultFolderName[] = "Presenter";

// Whether the folder holds the marker and an executable.
bool isBundle(const QString &folder);
QString executableOf(const QString &bundle);
// The bundle the executable runs from, empty for a system install.
QString runningBundle(const QString &executable);
// ~/Applications
QString applicationsFolder();
// Where an update goes: the running bundle's name in the applications
// folder, "Presenter" there for a system install.
QString installPath(const QString &runningBundle);
// The bundles at the top of an extracted release archive.
QStringList bundlesIn(const QString &folder);

} // namespace ApplicationBundle

} // namespace Presenter
