/*
 * Reads the system's name and version out of key=value lines, trying a second file when the first
 * yields no name. Other keys are ignored, and whatever is missing stays empty.
 */
#include "platform/desktop/OsRelease.h"

#include <QFile>

namespace Presenter {

namespace {

// Values are shell-style: bare, or in single or double quotes, where a
// backslash escapes the next character inside double quotes.
QString unquote(const QString &raw)
{
    // The size check keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (raw.size() >= 2 && raw.startsWith(u'\'') && raw.endsWith(u'\''))
        return raw.mid(1, raw.size() - 2);
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"')) {
        QString value;
        const QString inner = raw.mid(1, raw.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // So "a\"b" gives a"b. A backslash with nothing after it is kept.
            if (inner[i] == u'\\' && i + 1 < inner.size())
                ++i;
            value += inner[i];
        }
        return value;
    }
    return raw;
}

} // namespace

OsRelease OsRelease::parse(const QByteArray &text)
{
    OsRelease release;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" as well as those with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        if (key == QLatin1String("NAME"))
            release.name = unquote(line.mid(eq + 1));
        else if (key == QLatin1String("VERSION_ID"))
            release.version = unquote(line.mid(eq + 1));
    }
    return release;
}

OsRelease OsRelease::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB, however large the file is.
    return parse(file.read(64 * 1024));
}

OsRelease OsRelease::current()
{
    OsRelease release = read(QStringLiteral("/etc/os-release"));
    // Decided by the name alone: a readable file without NAME is given up too, and its version is
    // replaced along with it.
    if (release.name.isEmpty())
        release = read(QStringLiteral("/usr/lib/os-release"));
    return release;
}

} // namespace Presenter
