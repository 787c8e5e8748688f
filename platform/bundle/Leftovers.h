#pragma once

#include <QString>
#include <QStringList>

namespace Presenter {

// The hidden copies and extraction folders an update makes carry the PID of
// the process that made them in their names, "<prefix><pid>-<random>", so a
// later start can tell the ones whose owner has ended from those still in use.
namespace Leftovers {

// A fresh name "<prefix><our pid>-<random hex>" in `parent` that is not taken.
QString ownedName(const QString &parent, const QString &prefix);

// The owner's PID in such a name, 0 when the name is not of that form.
qint64 ownerOf(const QString &name, const QString &prefix);

// Whether the process is still running (PIDs that cannot be asked count as
// running: another user's process is never ours to clean up after).
bool isRunning(qint64 pid);

// The folders of that form in `parent` whose owner has ended. Only real
// folders of this user: links and files of the same name are left alone.
QStringList stale(const QString &parent, const QString &prefix);

} // namespace Leftovers

} // namespace Presenter
