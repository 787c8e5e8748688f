#include "diagnostics/CrashReport.h"

#include "diagnostics/Logger.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Presenter::CrashReport {

namespace {

// ---- State prepared in ordinary context ---------------------------------------------

// Header lines are replaced by a fresh, never freed copy, so a handler
// reading the old pointer on another thread still reads valid text.
std::atomic<const char *> g_appLine{""};
std::atomic<const char *> g_osLine{""};
std::atomic<int> g_logDir{-1};
std::atomic<int> g_helper{-1};
std::atomic<int> g_scratch{-1};
std::atomic<long> g_utcOffset{0};
std::atomic<long long> g_dayFileBytes{0};
std::atomic<bool> g_installed{false};

// The thread writing a report; 0 while none is.
std::atomic<pid_t> g_reporter{0};
std::atomic<int> g_signalCount{0};
std::atomic<bool> g_inTerminate{false};

alignas(16) char g_altStack[128 * 1024];

const char *keep(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char *copy = new char[utf8.size() + 1];
    std::memcpy(copy, utf8.constData(), size_t(utf8.size()) + 1);
    return copy;
}

// ---- Signal-safe building blocks ----------------------------------------------------

// A report: lines kept NUL-terminated one after the other in static
// storage, exactly the layout of a Report record's payload.
struct Report
{
    static constexpr size_t Capacity = 48 * 1024;
    static constexpr size_t LineMax = 2048;
    char text[Capacity];
    size_t size = 0;
    bool open = false; // a line is being built

    void begin()
    {
        size = 0;
        open = false;
    }
    void append(const char *data, size_t length)
    {
        if (!open) {
            open = true;
            lineStart = size;
        }
        // One byte kept for the terminator; a too long line is cut.
        const size_t room = size + 1 < Capacity ? Capacity - 1 - size : 0;
        const size_t lineRoom = LineMax - (size - lineStart);
        size_t n = length < room ? length : room;
        n = n < lineRoom ? n : lineRoom;
        std::memcpy(text + size, data, n);
        size += n;
    }
    void append(const char *zero) { append(zero, std::strlen(zero)); }
    void endLine()
    {
        if (!open)
            append("", 0);
        if (size < Capacity)
            text[size++] = '\0';
        open = false;
    }
    void line(const char *zero)
    {
        append(zero);
        endLine();
    }

    size_t lineStart = 0;
};

Report g_report;
char g_lineBuffer[Report::LineMax + 64];
char g_frameText[32 * 1024];

void formatTwo(char *out, int value)
{
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

// "yyyy-MM-dd hh:mm:ss " into out (21 bytes with the terminator); the date
// part "yyyyMMdd" into day (9 bytes) when given.
void formatStamp(long long unixSeconds, long offset, char *out, char *day)
{
    const long long local = unixSeconds + offset;
    long long days = local / 86400;
    long long rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year = 0, month = 0, dayOfMonth = 0;
    civilFromDays(days, year, month, dayOfMonth);
    int hour = int(rest / 3600) % 12;
    if (hour == 0)
        hour = 12;
    const int minute = int(rest / 60 % 60);
    const int second = int(rest % 60);
    formatTwo(out, year / 100);
    formatTwo(out + 2, year % 100);
    out[4] = '-';
    formatTwo(out + 5, month);
    out[7] = '-';
    formatTwo(out + 8, dayOfMonth);
    out[10] = ' ';
    formatTwo(out + 11, hour);
    out[13] = ':';
    formatTwo(out + 14, minute);
    out[16] = ':';
    formatTwo(out + 17, second);
    out[19] = ' ';
    out[20] = '\0';
    if (day) {
        std::memcpy(day, out, 4);
        std::memcpy(day + 4, out + 5, 2);
        std::memcpy(day + 6, out + 8, 2);
        day[8] = '\0';
    }
}

long long nowSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

const char *signalNameOf(int signal)
{
    switch (signal) {
    case SIGABRT:
        return "abrt";
    case SIGILL:
        return "ill";
    case SIGSEGV:
        return "segv";
    case SIGFPE:
        return "fpe";
    case SIGBUS:
        return "bus";
    case SIGPIPE:
        return "pipe";
    default:
        return nullptr;
    }
}

// Return addresses of the caller's stack; the first one is this function's
// own frame, which the report skips.
[[gnu::noinline]] int captureFrames(void **frames, int max)
{
    return ::backtrace(frames, max);
}

// Frames 2 to at most 65, one line each, as glibc's symboliser prints them
// (it writes to a descriptor without allocating, so it goes through the
// scratch file and is read back).
void appendBacktrace(Report &report)
{
    void *frames[128];
    const int total = captureFrames(frames, 128);
    int count = total - SkipAddressCount;
    if (count > ReportAddressCount)
        count = ReportAddressCount;
    if (count <= 0)
        return;
    const int scratch = g_scratch.load();
    ssize_t got = -1;
    if (scratch >= 0 && ::ftruncate(scratch, 0) == 0 && ::lseek(scratch, 0, SEEK_SET) == 0) {
        ::backtrace_symbols_fd(frames + SkipAddressCount, count, scratch);
        if (::lseek(scratch, 0, SEEK_SET) == 0)
            got = ::read(scratch, g_frameText, sizeof g_frameText);
    }
    if (got <= 0) {
        // Without the scratch file: bare addresses.
        for (int i = 0; i < count; ++i) {
            char hex[2 + 16 + 1];
            auto value = reinterpret_cast<uintptr_t>(frames[SkipAddressCount + i]);
            int at = 18;
            hex[at] = '\0';
            do {
                hex[--at] = "0123456789abcdef"[value & 15];
                value >>= 4;
            } while (value && at > 2);
            hex[--at] = 'x';
            hex[--at] = '0';
            report.line(hex + at);
        }
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < size_t(got); ++i) {
        if (g_frameText[i] == '\n') {
            report.append(g_frameText + start, i - start);
            report.endLine();
            start = i + 1;
        }
    }
    if (start < size_t(got)) {
        report.append(g_frameText + start, size_t(got) - start);
        report.endLine();
    }
}

void beginReport(Report &report, const char *kind)
{
    char stamp[24];
    formatStamp(nowSeconds(), g_utcOffset.load(), stamp, nullptr);
    report.begin();
    report.append(stamp);
    report.append(kind);
    report.endLine();
    report.line(g_appLine.load());
    report.line(g_osLine.load());
}

// Today's log file, created with its creation line when this is the day's
// first line; -1 when the folder is not there.
int openLog(const char *stamp, const char *day)
{
    const int dir = g_logDir.load();
    if (dir < 0)
        return -1;
    char name[64] = "Presenter-";
    std::memcpy(name + 10, day, 8);
    std::memcpy(name + 18, ".log", 5);
    int fd = ::openat(dir, name, O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = ::openat(dir, name, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return ::openat(dir, name, O_RDWR | O_APPEND | O_CLOEXEC);
    char creation[64];
    const size_t length = std::strlen(stamp);
    std::memcpy(creation, stamp, length);
    std::memcpy(creation + length, "创建日志文件\n", sizeof "创建日志文件\n");
    writeAll(fd, creation, std::strlen(creation));
    return fd;
}

// Whether the day's file already ends with the closing line.
bool dayClosed(int log, long long size)
{
    constexpr size_t length = sizeof logDayFullText; // the text and its line break
    char tail[length];
    if (size < (long long)length
        || ::pread(log, tail, length, off_t(size - (long long)length)) != ssize_t(length))
        return false;
    return std::memcmp(tail, logDayFullText, length - 1) == 0 && tail[length - 1] == '\n';
}

// Each line to the daily log in the log writer's own format, then the
// whole report to the helper.
void deliver(const Report &report)
{
    char stamp[24];
    char day[12];
    formatStamp(nowSeconds(), g_utcOffset.load(), stamp, day);
    const int log = openLog(stamp, day);
    if (log >= 0) {
        const size_t stampLength = std::strlen(stamp);
        // The report counts toward the day's limit as the log writer's lines
        // do: the room left is what the file holds now, and the last line
        // that fits is followed by the writer's closing line.
        const long long cap = g_dayFileBytes.load();
        const size_t closingLength = stampLength + sizeof logDayFullText; // with its line break
        long long size = 0;
        bool closed = false;
        struct stat info;
        if (cap > 0 && ::fstat(log, &info) == 0) {
            size = info.st_size;
            closed = dayClosed(log, size);
        }
        for (size_t at = 0; at < report.size && !closed;) {
            const size_t length = std::strlen(report.text + at);
            std::memcpy(g_lineBuffer, stamp, stampLength);
            size_t lineLength = stampLength + length + 1;
            if (cap > 0 && size + (long long)(lineLength + closingLength) > cap) {
                std::memcpy(g_lineBuffer + stampLength, logDayFullText, sizeof logDayFullText - 1);
                lineLength = closingLength;
                closed = true;
            } else {
                std::memcpy(g_lineBuffer + stampLength, report.text + at, length);
            }
            g_lineBuffer[lineLength - 1] = '\n';
            // One write per line, so a line never interleaves with another
            // writer's.
            writeAll(log, g_lineBuffer, lineLength);
            size += (long long)lineLength;
            at += length + 1;
        }
        ::fsync(log);
        ::close(log);
    }

    const int helper = g_helper.load();
    if (helper < 0)
        return;
    const quint32 type = quint32(RecordType::Report);
    const quint32 length = quint32(report.size);
    char header[8];
    std::memcpy(header, &type, 4);
    std::memcpy(header + 4, &length, 4);
    const char *parts[2] = {header, report.text};
    const size_t sizes[2] = {sizeof header, report.size};
    for (int part = 0; part < 2; ++part) {
        const char *data = parts[part];
        size_t left = sizes[part];
        while (left > 0) {
            const ssize_t n = ::send(helper, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                data += n;
                left -= size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd wait = {helper, POLLOUT, 0};
                if (::poll(&wait, 1, 500) <= 0)
                    return;
            } else {
                return;
            }
        }
    }
}

void onWatchdog(int)
{
    ::_exit(255);
}

// Bounds whatever a handler still does; it ends the process with 255 even
// when a lock or the disk never answers.
void armWatchdog()
{
    struct sigaction action = {};
    action.sa_handler = onWatchdog;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    ::alarm(WatchdogSeconds);
}

void onSignal(int signal)
{
    const pid_t self = ::gettid();
    pid_t none = 0;
    if (!g_reporter.compare_exchange_strong(none, self)) {
        // A fault inside this thread's own report ends at once; another
        // thread's report finishes and then ends the process.
        if (none == self)
            ::_exit(255);
        for (;;)
            ::pause();
    }
    armWatchdog();
    if (g_signalCount.fetch_add(1) + 1 <= UncaughtExceptionMaximum) {
        Report &report = g_report;
        beginReport(report, "应用程序异常(Signal)");
        report.append("异常信号: ");
        const char *name = signalNameOf(signal);
        report.append(name ? name : "?");
        report.endLine();
        appendBacktrace(report);
        deliver(report);
    }
    ::_exit(255);
}

void onTerminate()
{
    if (g_inTerminate.exchange(true))
        std::abort();
    const pid_t self = ::gettid();
    pid_t none = 0;
    if (g_reporter.compare_exchange_strong(none, self)) {
        armWatchdog();
        Report &report = g_report;
        beginReport(report, "应用程序异常(Exception)");
        const char *reason = "terminate called without an active exception";
        const char *name = "std::terminate";
        char *demangled = nullptr;
        if (const std::exception_ptr current = std::current_exception()) {
            reason = "unknown exception";
            if (const std::type_info *type = abi::__cxa_current_exception_type()) {
                int status = 0;
                demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
                name = demangled ? demangled : type->name();
            }
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                reason = e.what();
            } catch (...) { }
        }
        report.line(reason ? reason : "");
        report.line(name);
        appendBacktrace(report);
        deliver(report);
        // The abort that follows adds the signal report.
        g_reporter.store(0);
    }
    std::abort();
}

void installSignal(int signal)
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: a fault inside the handler reaches it again and ends with
    // 255 instead of the kernel killing the process by the signal.
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void install(const Setup &setup)
{
    g_appLine.store(keep(setup.appLine));
    g_osLine.store(keep(setup.osLine));
    g_dayFileBytes.store(setup.dayFileBytes);
    if (!setup.logDirectory.isEmpty()) {
        QDir().mkpath(setup.logDirectory);
        const int dir
            = ::open(QFile::encodeName(setup.logDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int old = g_logDir.exchange(dir);
        if (old >= 0)
            ::close(old);
    }
    refreshClock();
    if (g_installed.exchange(true))
        return;

    g_scratch.store(::memfd_create("presenter-crash-frames", MFD_CLOEXEC));
    // The first backtrace loads the unwinder, which allocates; do it now.
    void *frames[4];
    captureFrames(frames, 4);

    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);

    std::set_terminate(onTerminate);
    for (const int signal : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE})
        installSignal(signal);
}

bool isInstalled()
{
    return g_installed.load();
}

void setHelperSocket(int fd)
{
    g_helper.store(fd);
}

void refreshClock()
{
    const time_t now = ::time(nullptr);
    tm local = {};
    if (::localtime_r(&now, &local))
        g_utcOffset.store(local.tm_gmtoff);
}

QByteArray stampOf(qint64 unixSeconds, long utcOffsetSeconds)
{
    char stamp[24];
    formatStamp(unixSeconds, utcOffsetSeconds, stamp, nullptr);
    return QByteArray(stamp);
}

QByteArray signalName(int signal)
{
    return QByteArray(signalNameOf(signal));
}

QByteArray encodeRecord(RecordType type, const QList<QByteArray> &fields)
{
    QByteArray payload;
    for (const QByteArray &field : fields) {
        payload += field;
        payload += '\0';
    }
    const quint32 tag = quint32(type);
    const quint32 length = quint32(payload.size());
    QByteArray record(8, Qt::Uninitialized);
    std::memcpy(record.data(), &tag, 4);
    std::memcpy(record.data() + 4, &length, 4);
    return record + payload;
}

Records decodeRecords(const QByteArray &stream)
{
    Records records;
    qsizetype at = 0;
    while (stream.size() - at >= 8) {
        quint32 tag = 0;
        quint32 length = 0;
        std::memcpy(&tag, stream.constData() + at, 4);
        std::memcpy(&length, stream.constData() + at + 4, 4);
        if (qsizetype(length) > stream.size() - at - 8)
            break;
        const QByteArray payload = stream.mid(at + 8, length);
        at += 8 + length;
        QList<QByteArray> fields = payload.split('\0');
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        if (tag == quint32(RecordType::Config))
            records.config = fields;
        else if (tag == quint32(RecordType::Report))
            records.reports.append(fields);
        else
            break;
    }
    return records;
}

} // namespace Presenter::CrashReport
