#pragma once

#include <QString>

namespace Presenter::RuntimeFolder {

// The user's private folder for the single-instance lock and socket and
// for the update's extraction: $XDG_RUNTIME_DIR when it is a folder of ours
// that only we may enter, else "$XDG_CACHE_HOME/presenter/run", else
// "/tmp/presenter-<uid>", each created with mode 0700 and taken only when it
// is a real folder (no link), owned by this user, with no access for group
// or others. Empty when none qualifies: then nothing is put anywhere shared.
QString path();

// The same choice over given places; an empty one is skipped.
QString choose(const QString &runtimeDir, const QString &cacheHome, const QString &tempDir);

// Whether path is a folder only this user may enter; why says what is wrong.
bool isPrivate(const QString &path, QString *why = nullptr);

} // namespace Presenter::RuntimeFolder
