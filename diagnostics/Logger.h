#pragma once

#include "base/Clock.h"

#include <QByteArrayView>
#include <QString>

#include <mutex>

namespace Presenter {

// The daily log file: one plain-text file per local calendar day, every line
// forced to disk before the call returns so the last lines before a crash
// survive. Nothing here throws or reports a failure to the caller.
class Logger
{
public:
    // The process-wide writer, created on first use and never destroyed, so
    // that late exit paths and crash reports can still write.
    static Logger &sharedManager();

    // The caches directory joined with the application id; empty when the
    // platform names no caches directory.
    static QString defaultDirectory();

    // Writes into directory (created on demand); tests pass their own
    // directory and clock. Opens the current day's file at once.
    Logger(const QString &directory, const Clock &clock);
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // Appends "yyyy-MM-dd hh:mm:ss " + text + "\n" to the current day's file.
    void logWrite(const QString &text) noexcept;
    // The same for a message already encoded as UTF-8.
    void logWriteUtf8(QByteArrayView text) noexcept;

    // Makes sure the file of the current day is open.
    void setDailyLogFile() noexcept;

    const QString &directory() const { return m_directory; }

private:
    // Owns a file descriptor and closes it when replaced or destroyed.
    class FileHandle
    {
    public:
        FileHandle() = default;
        explicit FileHandle(int fd)
            : m_fd(fd)
        { }
        FileHandle(const FileHandle &) = delete;
        FileHandle &operator=(FileHandle &&other) noexcept;
        ~FileHandle();
        int fd() const { return m_fd; }
        explicit operator bool() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    void setDailyLogFileLocked(const QDateTime &now);

    const QString m_directory;
    const Clock &m_clock;
    // Recursive: a crash handler running on the thread that holds it (a fault
    // in the middle of a line) must still be able to write its report.
    std::recursive_mutex m_lock;

    QString logDate; // "yyyyMMdd" of the open day; empty before the first
    FileHandle logFile; // the day's file; none when opening it failed
};

} // namespace Presenter
