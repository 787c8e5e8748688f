#pragma once

#include <QString>

namespace Presenter {

// Where `cmake --install` (or the package) put the files the application
// reads at run time. Each is looked up beside the running executable first,
// so a package or an unpacked archive under another prefix finds its own
// files, then where the configured prefix puts it.
namespace InstallLayout {

// The udev rule that lets the seat's user open the receiver; the configured
// location when no installed copy is found.
QString udevRule();

// Whether udev reads rules from the folder that holds path.
bool udevReadsRulesAt(const QString &path);

// The user guide for a language ("en", "zh_CN"); empty when none is found.
QString helpDocument(const QString &language);

} // namespace InstallLayout

} // namespace Presenter
