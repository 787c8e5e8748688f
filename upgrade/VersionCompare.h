#pragma once

#include <QStringView>

namespace Presenter {

// Compares two version texts from the left: a run of digits in both compares
// by its value, any other character by its code; the first difference
// decides, and a text that runs out first is the smaller. Answers <0, 0, >0.
int compareVersions(QStringView a, QStringView b);

// Only a release that compares greater than the running version is newer.
inline bool isNewerVersion(QStringView release, QStringView running)
{
    return compareVersions(release, running) > 0;
}

} // namespace Presenter
