#include "diagnostics/Logger.h"

#include "base/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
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

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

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

Logger &Logger::sharedManager()
{
    static Logger *const shared = new Logger(defaultDirectory(), Clock::system());
    return *shared;
}

QString Logger::defaultDirectory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return {};
    return caches + u'/' + applicationId();
}

Logger::Logger(const QString &directory, const Clock &clock)
    : m_directory(directory)
    , m_clock(clock)
{
    setDailyLogFile();
}

Logger::~Logger() = default;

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
    if (m_directory.isEmpty())
        return;

    QDir().mkpath(m_directory);
    const QString path = m_directory + QStringLiteral("/Presenter-") + logDate + QStringLiteral(".log");
    if (!QFileInfo::exists(path)) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(stampOf(now) + "创建日志文件\n");
            file.commit();
        }
    }
    // O_APPEND keeps every line at the end even if someone else appended.
    // No O_CREAT: the file exists only once its creation line is in place.
    logFile = FileHandle(::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC));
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
        QByteArray line = stampOf(m_clock.now());
        line.reserve(line.size() + text.size() + 1);
        line.append(text);
        line.append('\n');
        // A failed write or sync (disk full, file removed) drops the line.
        if (writeAll(logFile.fd(), line.constData(), line.size()))
            ::fsync(logFile.fd());
    } catch (...) { }
}

} // namespace Presenter
