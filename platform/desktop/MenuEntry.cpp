/*
 * Writes the menu entry for an executable and can read back which program an existing entry
 * starts. Reading undoes the quoting that AutostartEntry applies when the Exec line is written, so
 * the two must be changed together.
 */
#include "platform/desktop/MenuEntry.h"

#include "platform/desktop/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Presenter {

QString MenuEntry::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/presenter.desktop");
}

QByteArray MenuEntry::contents(const QString &executable, const QString &icon)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Presenter\n");
    text += QStringLiteral("GenericName=Presentation clicker companion\n");
    text += QStringLiteral(
        "Comment=Spotlight, magnifier, laser dot, black screen and markup driven by a wireless "
        "presentation clicker\n");
    text += QStringLiteral("Exec=%1\n").arg(AutostartEntry::quoteExecArgument(executable));
    text += QStringLiteral("Icon=%1\n").arg(icon.isEmpty() ? QStringLiteral("presenter") : icon);
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Office;Presentation;Utility;\n");
    text += QStringLiteral("StartupNotify=false\n");
    return text.toUtf8();
}

bool MenuEntry::write(const QString &path, const QString &executable, const QString &icon)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The old entry stays in place until commit() succeeds; an early return leaves it untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents(executable, icon));
    return file.commit();
}

QString MenuEntry::execProgram(const QString &execValue)
{
    // The value is first unescaped as a string of the file format, then
    // split into words by the Exec rules (double quotes, backslash inside).
    QString value;
    // Two passes are needed because writing escapes twice. The path a$b is stored as "a\\$b"; this
    // pass turns the double backslash into one, and the quoted-word loop below drops that one,
    // giving a$b again.
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == execValue.size()) {
            value += c;
            continue;
        }
        const QChar next = execValue[++i];
        switch (next.unicode()) {
        case u's':
            value += u' ';
            break;
        case u'n':
            value += u'\n';
            break;
        case u't':
            value += u'\t';
            break;
        case u'r':
            value += u'\r';
            break;
        default:
            value += next;
        }
    }
    QString word;
    qsizetype i = 0;
    while (i < value.size() && value[i] == u' ')
        ++i;
    // A quoted word may contain spaces and runs to the next unescaped quote, or to the end of the
    // value when none follows. An unquoted one stops at the first space, so later arguments are
    // left out either way.
    if (i < value.size() && value[i] == u'"') {
        for (++i; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\' && i + 1 < value.size())
                ++i;
            word += value[i];
        }
    } else {
        for (; i < value.size() && value[i] != u' '; ++i)
            word += value[i];
    }
    // Undoes the doubling of percent signs done by quoteExecArgument.
    return word.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString MenuEntry::executableOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Exec lines count only inside the main group, because other groups, such as those for extra
    // menu actions, can have their own.
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inMain = line == u"[Desktop Entry]";
        else if (inMain && line.startsWith(QLatin1String("Exec=")))
            return execProgram(line.mid(5));
    }
    // A file that cannot be opened and one without an Exec line both give an empty string.
    return {};
}

} // namespace Presenter
