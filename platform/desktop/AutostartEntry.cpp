/*
 * Builds the text of a desktop entry that starts the program at login and writes it to disk.
 * write() gets the text from contents(), which escapes the executable's path in two ways: plain
 * string escapes for TryExec, and quoting by quoteExecArgument() for Exec.
 */
#include "platform/desktop/AutostartEntry.h"

#include "base/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Presenter {

QString AutostartEntry::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + applicationId() + QStringLiteral(".desktop");
}

AutostartEntry::AutostartEntry(QString path, QString executable)
    : m_path(std::move(path))
    , m_executable(std::move(executable))
{ }

QString AutostartEntry::quoteExecArgument(const QString &argument)
{
    // Inside double quotes '"', '`', '$' and '\' take a backslash; the file
    // format then doubles every backslash, and '%' starts a field code.
    QString quoted;
    // For example, /opt/a$b 5% becomes "/opt/a\\$b 5%%", quotes included, and a single backslash
    // becomes four.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        if (c == u'\\') {
            quoted += QStringLiteral("\\\\\\\\");
            continue;
        }
        if (c == u'%') {
            quoted += QStringLiteral("%%");
            continue;
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QByteArray AutostartEntry::contents(bool on) const
{
    const QLatin1String yes("true"), no("false");
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Presenter\n");
    text += QStringLiteral("Comment=Spotlight, magnifier and laser dot for the presentation clicker\n");
    // Once the program is gone (a removed package, a deleted folder) the
    // desktop skips the entry instead of failing on it at every login.
    QString tryExec = m_executable;
    // Backslashes go first; the other way round, the one added for a newline would be doubled too.
    // TryExec holds a bare path, so it gets no quotes or doubled percent signs.
    tryExec.replace(u'\\', QLatin1String("\\\\")).replace(u'\n', QLatin1String("\\n"));
    text += QStringLiteral("TryExec=%1\n").arg(tryExec);
    text += QStringLiteral("Exec=%1 -runMode autoLaunched\n").arg(quoteExecArgument(m_executable));
    text += QStringLiteral("Terminal=false\n");
    // The two keys have opposite senses: on gives true here and Hidden=false, off gives false and
    // Hidden=true.
    text += QStringLiteral("X-GNOME-Autostart-enabled=%1\n").arg(on ? yes : no);
    text += QStringLiteral("Hidden=%1\n").arg(on ? no : yes);
    return text.toUtf8();
}

bool AutostartEntry::isBuildTree(const QString &executable)
{
    // For /home/u/build/bin/app this looks in bin, then build, and so on up; cdUp() fails at the
    // root and ends the loop.
    for (QDir dir = QFileInfo(executable).absoluteDir();;) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return true;
        if (!dir.cdUp())
            return false;
    }
}

bool AutostartEntry::write(bool on) const
{
    if (m_path.isEmpty())
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    // The autostart folder may not exist yet, and QSaveFile does not create it.
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check: QSaveFile remembers a failed write, and commit() then returns
    // false and leaves the previous entry untouched.
    file.write(contents(on));
    return file.commit();
}

} // namespace Presenter
