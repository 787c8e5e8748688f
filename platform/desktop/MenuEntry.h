#pragma once

#include <QString>

namespace Presenter {

// The user's own menu entry for the application,
// $XDG_DATA_HOME/applications/presenter.desktop. It shadows a system one of
// the same name, so after an update the menu starts the updated bundle.
class MenuEntry
{
public:
    static QString defaultPath();

    // The entry's text for an executable and its icon (a file, or a theme
    // name when empty).
    static QByteArray contents(const QString &executable, const QString &icon);
    // Replaces the entry atomically.
    static bool write(const QString &path, const QString &executable, const QString &icon);

    // The program an entry's Exec line starts; empty when there is none.
    static QString executableOf(const QString &path);
    // The first word of an Exec value, unquoted.
    static QString execProgram(const QString &execValue);
};

} // namespace Presenter
