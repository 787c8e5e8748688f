#pragma once

// Reading back what the process wrote to its daily log, for tests that check
// a log line. Each test runs with its own cache folder, so the files seen here
// belong to the test alone.

#include "diagnostics/Logger.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace Presenter::Testing {

// A log line starts with "yyyy-MM-dd hh:mm:ss ".
inline constexpr qsizetype logStampLength = 20;

// The daily log file written last: the one of the latest day, whichever
// day the machine's clock says it is. Empty when there is none yet.
inline QString latestLogPath()
{
    const QDir dir(Logger::defaultDirectory());
    const QStringList names = dir.entryList({QStringLiteral("Presenter-*.log")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : dir.filePath(names.last());
}

// Every line of the daily log files written so far, oldest first.
inline QStringList logLines()
{
    QStringList lines;
    const QDir dir(Logger::defaultDirectory());
    for (const QString &name : dir.entryList({QStringLiteral("Presenter-*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    return lines;
}

// The messages (without their time stamps) logged while action runs.
template <typename Action> QStringList messagesLoggedBy(Action action)
{
    Logger::sharedManager(); // the day's first line belongs to no action
    const qsizetype before = logLines().size();
    action();
    QStringList messages = logLines().mid(before);
    for (QString &line : messages)
        line = line.mid(logStampLength);
    return messages;
}

// The messages (without their time stamps) added to the latest file since the
// tail was made or last taken. A file of a new day is read from its start.
class LogTail
{
public:
    LogTail()
        : m_path(latestLogPath())
        , m_offset(QFile(m_path).size())
    { }

    QStringList lines() const { return messagesIn(unread(latestLogPath())); }

    // Like lines(), and moves the mark past what it returns.
    QStringList take()
    {
        const QString path = latestLogPath();
        const QByteArray fresh = unread(path);
        if (path != m_path) {
            m_path = path;
            m_offset = 0;
        }
        m_offset += fresh.size();
        return messagesIn(fresh);
    }

private:
    QByteArray unread(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        if (path == m_path)
            file.seek(m_offset);
        return file.readAll();
    }

    static QStringList messagesIn(const QByteArray &text)
    {
        QStringList result;
        for (const QByteArray &line : text.split('\n')) {
            if (line.size() > logStampLength)
                result << QString::fromUtf8(line.mid(logStampLength));
        }
        return result;
    }

    QString m_path;
    qint64 m_offset = 0;
};

} // namespace Presenter::Testing
