#pragma once

#include <QString>

namespace Presenter {

// The system's name and version for the start-up log line.
struct OsRelease
{
    QString name; // NAME, e.g. "Debian GNU/Linux"
    QString version; // VERSION_ID, e.g. "12"

    // /etc/os-release, else /usr/lib/os-release; empty fields when neither
    // can be read.
    static OsRelease current();
    static OsRelease read(const QString &path);
    static OsRelease parse(const QByteArray &text);
};

} // namespace Presenter
