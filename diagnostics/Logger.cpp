#include "diagnostics/Logger.h"

#include "base/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Presenter {

namespace {

// "yyyy-MM-dd hh:mm:ss " in local time with the hour on the 12-hour clock
// (01-12) and no AM/PM marker. Written by hand: QDateTime's "hh" is the
// 24-hour clock unless an AM/PM field is present.
QByteArray stampOf(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", date.year(),
        date.month(), date.day(), hour, time.minute(), time.second());
    return QByteArray(text, qBound(0, n, int(sizeof text) - 1));
}

QString dayOf(const QDateTime &when)
{
    const QDate date = when.toLocalTime().date();
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d%02d%02d", date.year(), date.month(), date.day());
    return QString::fromLatin1(text, qBound(0, n, int(sizeof text) - 1));
}

// Distinct messages counted within one second; more pass uncounted.
constexpr std::size_t repeatSlots = 32;

const char (&dayFullText)[sizeof logDayFullText] = logDayFullText;

ssize_t systemWrite(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}

// Writes all of data; written tells how much went out before a failure.
bool writeAll(Logger::WriteFunction write, int fd, const char *data, qsizetype size, qsizetype *written)
{
    *written = 0;
    while (size > 0) {
        const ssize_t n = write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        *written += n;
    }
    return true;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString logPath(const QString &directory, const QString &day)
{
    return directory + QStringLiteral("/Presenter-") + day + QStringLiteral(".log");
}

} // namespace

QString Logger::currentFilePath() const
{
    return logDate.isEmpty() ? QString() : logPath(m_directory, logDate);
}

Logger::FileHandle &Logger::FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

Logger::FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

Logger::Limits &sharedLimits()
{
    static Logger::Limits limits;
    return limits;
}

} // namespace

void Logger::setSharedLimits(const Limits &limits)
{
    sharedLimits() = limits;
}

Logger &Logger::sharedManager()
{
    static Logger *const shared = new Logger(defaultDirectory(), Clock::system(), sharedLimits());
    return *shared;
}

QString Logger::defaultDirectory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return {};
    return caches + u'/' + applicationId();
}

Logger::Logger(const QString &directory, const Clock &clock, const Limits &limits)
    : m_directory(directory)
    , m_clock(clock)
    , m_limits(limits)
    , m_write(&systemWrite)
{
    setDailyLogFile();
}

Logger::~Logger() = default;

void Logger::setWriteFunction(WriteFunction write)
{
    try {
        std::lock_guard guard(m_lock);
        m_write = write ? write : &systemWrite;
    } catch (...) { }
}

void Logger::setDailyLogFile() noexcept
{
    try {
        std::lock_guard guard(m_lock);
        setDailyLogFileLocked(m_clock.now());
    } catch (...) { }
}

void Logger::setDailyLogFileLocked(const QDateTime &now)
{
    const QString day = dayOf(now);
    if (day == logDate)
        return;
    // Stored first: a day whose file cannot be opened is not retried until
    // the date changes again.
    logDate = day;
    logFile = FileHandle();
    m_fileSize = 0;
    m_dayFull = false;
    m_lineOpen = false;
    if (m_directory.isEmpty())
        return;

    QDir().mkpath(m_directory);
    removeOldFiles(now.toLocalTime().date());
    const QString path = logPath(m_directory, logDate);
    QString creationError;
    if (!QFileInfo::exists(path)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(stampOf(now) + "创建日志文件\n") < 0
            || !file.commit())
            creationError = file.errorString();
    }
    // O_APPEND keeps every line at the end even if someone else appended.
    // No O_CREAT: the file exists only once its creation line is in place.
    logFile = FileHandle(::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!logFile) {
        const int error = errno;
        complain(path, creationError.isEmpty() ? errorText(error) : creationError);
        return;
    }
    // An earlier run may have ended in the middle of a line, or closed the
    // day already: a restart the same day writes no second closing line.
    const QByteArray closingEnd = QByteArray(dayFullText) + '\n';
    QByteArray tail(closingEnd.size(), '\0');
    struct stat info;
    if (::fstat(logFile.fd(), &info) == 0 && S_ISREG(info.st_mode)) {
        m_fileSize = info.st_size;
        const qint64 from = std::max<qint64>(0, m_fileSize - tail.size());
        const ssize_t got = ::pread(logFile.fd(), tail.data(), size_t(m_fileSize - from), off_t(from));
        tail.truncate(std::max<ssize_t>(got, 0));
        m_lineOpen = !tail.isEmpty() && !tail.endsWith('\n');
    }
    const qint64 closing = stampOf(now).size() + closingEnd.size();
    m_dayFull = tail == closingEnd || m_fileSize + closing > m_limits.dayFileBytes;
}

void Logger::removeOldFiles(const QDate &today)
{
    if (m_limits.keepDays < 0 || !today.isValid())
        return;
    const QDir dir(m_directory);
    const QStringList names = dir.entryList(
        {QStringLiteral("Presenter-*.log")}, QDir::Files | QDir::NoSymLinks | QDir::CaseSensitive);
    for (const QString &name : names) {
        const std::optional<QDate> date = dayOfLogName(name);
        if (!date || date->daysTo(today) <= m_limits.keepDays)
            continue;
        // Judged again right before: only a regular file, never a link or
        // whatever took its place.
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
    }
}

std::optional<QDate> Logger::dayOfLogName(const QString &name)
{
    // Exactly "Presenter-" + eight ASCII digits + ".log", case included.
    if (name.size() != 22 || !name.startsWith(QLatin1String("Presenter-"))
        || !name.endsWith(QLatin1String(".log")))
        return std::nullopt;
    for (qsizetype i = 10; i < 18; ++i) {
        if (name.at(i) < u'0' || name.at(i) > u'9')
            return std::nullopt;
    }
    const QDate date = QDate::fromString(name.mid(10, 8), QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void Logger::complain(const QString &what, const QString &reason)
{
    if (m_complained)
        return;
    m_complained = true;
    std::fprintf(stderr, "%s: cannot write the log file %s: %s\n", qPrintable(applicationId()),
        qPrintable(what), qPrintable(reason));
    std::fflush(stderr);
}

void Logger::logWrite(const QString &text) noexcept
{
    try {
        logWriteUtf8(text.toUtf8());
    } catch (...) { }
}

void Logger::logWriteUtf8(QByteArrayView text) noexcept
{
    try {
        std::lock_guard guard(m_lock);
        setDailyLogFileLocked(m_clock.now());
        if (!logFile)
            return;
        const QDateTime now = m_clock.now();
        if (admit(text, now))
            writeLine(now, text);
    } catch (...) { }
}

bool Logger::admit(QByteArrayView text, const QDateTime &now)
{
    if (m_limits.repeatsPerSecond <= 0)
        return true;
    const qint64 second = now.toSecsSinceEpoch();
    if (second != m_second) {
        // The summaries of the second that ended come before the new line.
        std::vector<Repeat> ended;
        ended.swap(m_repeats);
        m_second = second;
        for (const Repeat &repeat : ended) {
            if (repeat.leftOut > 0)
                writeLine(now, "… repeated " + QByteArray::number(repeat.leftOut) + " times: " + repeat.text);
        }
    }
    for (Repeat &repeat : m_repeats) {
        if (repeat.text == text) {
            if (++repeat.count <= m_limits.repeatsPerSecond)
                return true;
            ++repeat.leftOut;
            return false;
        }
    }
    if (m_repeats.size() < repeatSlots)
        m_repeats.push_back({text.toByteArray(), 1, 0});
    return true;
}

void Logger::writeLine(const QDateTime &now, QByteArrayView text)
{
    if (m_dayFull || !logFile)
        return;
    const QByteArray stamp = stampOf(now);
    QByteArray line;
    line.reserve(1 + stamp.size() + text.size() + 1);
    // After a torn line, this one starts on a line of its own.
    if (m_lineOpen)
        line.append('\n');
    line.append(stamp);
    const qint64 closing = stamp.size() + qint64(sizeof dayFullText) - 1 + 1;
    if (m_fileSize + line.size() + text.size() + 1 + closing > m_limits.dayFileBytes) {
        line.append(dayFullText);
        m_dayFull = true;
    } else {
        line.append(text);
    }
    line.append('\n');
    append(line);
}

bool Logger::append(const QByteArray &line)
{
    struct stat info;
    const qint64 before = ::fstat(logFile.fd(), &info) == 0 ? qint64(info.st_size) : m_fileSize;
    qsizetype written = 0;
    if (writeAll(m_write, logFile.fd(), line.constData(), line.size(), &written)) {
        ::fsync(logFile.fd());
        m_fileSize = before + line.size();
        m_lineOpen = false;
        return true;
    }
    // A line that did not go out whole (disk full, file too large) is cut
    // off again, so the next line does not run on from a fragment.
    const int error = errno;
    if (written > 0 && ::ftruncate(logFile.fd(), off_t(before)) != 0)
        m_lineOpen = true;
    m_fileSize = before;
    complain(logPath(m_directory, logDate), errorText(error));
    return false;
}

} // namespace Presenter
