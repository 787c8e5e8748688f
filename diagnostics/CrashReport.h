#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Presenter {

// The crash handlers. What they need is prepared here in ordinary context:
// the report's header lines, the log folder and the helper's socket as open
// descriptors, a scratch file for the symbolised frames and an alternate
// signal stack. The handlers themselves then only format into static
// buffers and write to those descriptors, so a fault inside the allocator,
// the logger or a lock holder still ends with a report and exit status 255.
// Compressing, signing and posting happen in the helper process.
namespace CrashReport {

// Reports at most this many signals; later ones only end the process.
inline constexpr int UncaughtExceptionMaximum = 10;
// Frames skipped at the top of a backtrace and the most reported.
inline constexpr int SkipAddressCount = 1;
inline constexpr int ReportAddressCount = 64;
// A handler that has not finished by then ends the process anyway.
inline constexpr unsigned WatchdogSeconds = 2;

struct Setup
{
    QString logDirectory; // the daily log's folder
    QString appLine; // "应用程序: %@ 版本: %@"
    QString osLine; // "操作系统: %@ 版本: %@"
    // The day's file stops there, as the log writer's does; 0: no limit.
    qint64 dayFileBytes = 0;
};

// Installs std::set_terminate and the handlers of SIGABRT, SIGILL, SIGSEGV,
// SIGFPE, SIGBUS and SIGPIPE, in that order, on an alternate stack. Called
// again, it only takes the new setup.
void install(const Setup &setup);
bool isInstalled();
// Where the finished report goes after the log: a stream socket the helper
// reads; -1 for none. The descriptor stays owned by the caller.
void setHelperSocket(int fd);
// Takes the local time offset again, for the time stamps written in a
// handler (which cannot consult the time zone database).
void refreshClock();

// "yyyy-MM-dd hh:mm:ss " of a Unix time with the given offset from UTC,
// hour on the 12-hour clock; what the handlers write.
QByteArray stampOf(qint64 unixSeconds, long utcOffsetSeconds);
// The short lower-case name of a signal without "SIG" ("segv").
QByteArray signalName(int signal);

// The stream between the application and its helper: tagged records of
// NUL-terminated fields. One Config record comes first (address, key,
// device id, request time-out in ms), then one Report record per crash report (its lines).
enum class RecordType : quint32 { Config = 0x47464350, Report = 0x50455250 };
QByteArray encodeRecord(RecordType type, const QList<QByteArray> &fields);
struct Records
{
    QList<QByteArray> config;
    QList<QList<QByteArray>> reports;
};
// Stops at the first malformed or cut record.
Records decodeRecords(const QByteArray &stream);

} // namespace CrashReport

} // namespace Presenter
