#pragma once

#include "base/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace Presenter {

// The daily log file: one plain-text file per local calendar day, every line
// forced to disk before the call returns so the last lines before a crash
// survive. Nothing here throws or reports a failure to the caller.
//
// The log stays bounded whatever its callers do:
// - a message written more than Limits::repeatsPerSecond times within one
//   second of the clock is not written again in that second; the first line
//   written after that second adds "… repeated N times: " + the message,
//   N being the lines left out;
// - a day's file stops growing at Limits::dayFileBytes, with one closing
//   line "日志文件已达到今天的上限，今天的其余日志不再写入";
// - daily files older than Limits::keepDays days are removed when the
//   writer starts and at each change of day: regular files named exactly
//   "Presenter-yyyyMMdd.log", nothing else;
// - a line that cannot be written whole (a full disk) is cut off the file
//   again, so every line in it stays whole.
// When the log cannot be opened or written, standard error says so once.
// The closing line of a day's file that reached its limit.
inline constexpr char logDayFullText[] = "日志文件已达到今天的上限，今天的其余日志不再写入";

class Logger
{
public:
    struct Limits
    {
        int repeatsPerSecond = 20;
        qint64 dayFileBytes = 16 * 1024 * 1024;
        int keepDays = 14;
    };
    // The system call every line goes through; tests put a failing one in.
    using WriteFunction = ssize_t (*)(int fd, const void *data, size_t size);

    // The process-wide writer, created on first use and never destroyed, so
    // that late exit paths and crash reports can still write.
    static Logger &sharedManager();
    // The limits the process-wide writer is created with; only a call before
    // its first use counts. Test binaries turn the grouping of repeats off:
    // one message from many test rows within a second is not a flood, and
    // each row must find its own line.
    static void setSharedLimits(const Limits &limits);

    // The caches directory joined with the application id; empty when the
    // platform names no caches directory.
    static QString defaultDirectory();

    // Writes into directory (created on demand); tests pass their own
    // directory and clock. Opens the current day's file at once.
    Logger(const QString &directory, const Clock &clock, const Limits &limits);
    Logger(const QString &directory, const Clock &clock)
        : Logger(directory, clock, Limits())
    { }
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
    const Limits &limits() const { return m_limits; }
    // The day's file being written, empty before one was opened.
    QString currentFilePath() const;

    // The day of a daily file's name, "Presenter-yyyyMMdd.log" exactly;
    // none for any other name.
    static std::optional<QDate> dayOfLogName(const QString &name);

    void setWriteFunction(WriteFunction write);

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

    // A message seen within the current second.
    struct Repeat
    {
        QByteArray text;
        int count = 0;
        qint64 leftOut = 0;
    };

    void setDailyLogFileLocked(const QDateTime &now);
    void removeOldFiles(const QDate &today);
    // False when the message is one too many for this second.
    bool admit(QByteArrayView text, const QDateTime &now);
    void writeLine(const QDateTime &now, QByteArrayView text);
    bool append(const QByteArray &line);
    void complain(const QString &what, const QString &reason);

    const QString m_directory;
    const Clock &m_clock;
    const Limits m_limits;
    WriteFunction m_write;
    // Recursive: a crash handler running on the thread that holds it (a fault
    // in the middle of a line) must still be able to write its report.
    std::recursive_mutex m_lock;

    QString logDate; // "yyyyMMdd" of the open day; empty before the first
    FileHandle logFile; // the day's file; none when opening it failed
    qint64 m_fileSize = 0; // bytes in the day's file
    bool m_dayFull = false; // the day's file reached its limit
    bool m_lineOpen = false; // the file does not end with a line break
    bool m_complained = false; // standard error was told

    qint64 m_second = 0; // the second m_repeats counts
    std::vector<Repeat> m_repeats;
};

} // namespace Presenter
