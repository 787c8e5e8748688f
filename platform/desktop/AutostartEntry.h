#pragma once

#include <QString>

namespace Presenter {

// Start at login through an XDG autostart entry. The entry is written for on
// and for off alike and never deleted; its two enabling keys carry the
// choice, so desktops that honour either one agree.
class AutostartEntry
{
public:
    // $XDG_CONFIG_HOME/autostart/<application id>.desktop
    static QString defaultPath();

    // An empty path writes nothing.
    AutostartEntry(QString path, QString executable);

    // Whether the executable lies in a CMake build tree: started from there it
    // is tried, not installed, and its path would not last.
    static bool isBuildTree(const QString &executable);

    // Replaces the entry atomically; false when it could not be written.
    bool write(bool on) const;

    // The file's text for that choice.
    QByteArray contents(bool on) const;

    // One argument quoted for an Exec line.
    static QString quoteExecArgument(const QString &argument);

private:
    QString m_path;
    QString m_executable;
};

} // namespace Presenter
