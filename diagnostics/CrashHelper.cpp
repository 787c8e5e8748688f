#include "diagnostics/CrashHelper.h"

#include "base/RuntimeFolder.h"
#include "diagnostics/CrashReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Presenter {

namespace {

// More than any stream of reports; beyond it the rest is not read.
constexpr qsizetype StreamMaximum = 4 << 20;

QByteArray readUntilEnd(int fd)
{
    QByteArray stream;
    char chunk[16384];
    while (stream.size() < StreamMaximum) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        stream.append(chunk, n);
    }
    return stream;
}

// Reports of helpers that found another still sending wait here for it.
// A crash loop adds one file per start; past this many, a report stays in
// the daily log only.
constexpr int SpoolMaximum = 16;

QString spoolFolder(const QString &runtime)
{
    return runtime + QStringLiteral("/presenter-crash-reports");
}

// Hands the stream to whichever helper sends: a file in the spool, written
// whole before it gets its name.
bool spool(const QString &runtime, const QByteArray &stream)
{
    const QString folder = spoolFolder(runtime);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (QDir(folder).entryList({QStringLiteral("*.report")}, QDir::Files).size() >= SpoolMaximum)
        return false;
    const QString name
        = QStringLiteral("%1/%2-%3").arg(folder).arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    QFile file(name + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size() || !file.flush()) {
        file.remove();
        return false;
    }
    file.close();
    return QFile::rename(name + QStringLiteral(".part"), name + QStringLiteral(".report"));
}

// Takes every spooled stream out of the spool.
QList<CrashReport::Records> takeSpool(const QString &runtime)
{
    QList<CrashReport::Records> taken;
    const QDir folder(spoolFolder(runtime));
    for (const QString &name : folder.entryList({QStringLiteral("*.report")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const CrashReport::Records records = CrashReport::decodeRecords(file.read(StreamMaximum));
            if (!records.reports.isEmpty() && records.config.size() >= 4)
                taken << records;
        }
        file.remove();
    }
    return taken;
}

bool spoolEmpty(const QString &runtime)
{
    return QDir(spoolFolder(runtime)).entryList({QStringLiteral("*.report")}, QDir::Files).isEmpty();
}

// Posts the reports of all streams at once, each to its own collector, so a
// collector that never answers the first cannot hold back the next; all of
// them within the longest of their time-outs.
void send(const QList<CrashReport::Records> &streams, const LogCollect::Sender &sender)
{
    int eventLoopMs = 0;
    std::vector<std::unique_ptr<LogCollect>> collectors;
    auto pending = std::make_shared<qsizetype>(0);
    QEventLoop loop;
    for (const CrashReport::Records &records : streams) {
        auto collect = std::make_unique<LogCollect>(LogCollect::Options{false, {}});
        collect->setEndpoint(QUrl::fromEncoded(records.config[0]), records.config[1]);
        collect->setDeviceId(records.config[2].toLongLong());
        const int timeoutMs = records.config[3].toInt();
        if (timeoutMs > 0)
            collect->setRequestTimeoutMs(timeoutMs);
        if (sender)
            collect->setSender(sender);
        eventLoopMs = std::max(eventLoopMs, collect->requestTimeoutMs());
        for (const QList<QByteArray> &fields : records.reports) {
            QStringList lines;
            for (const QByteArray &field : fields)
                lines << QString::fromUtf8(field);
            ++*pending;
            collect->exceptionWriteArray(lines, [pending, &loop] {
                if (--*pending == 0)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        }
        collectors.push_back(std::move(collect));
    }
    if (*pending == 0)
        return;
    QTimer::singleShot(eventLoopMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int runCrashHelper(int argc, char **argv, LogCollect::Sender sender)
{
    const CrashReport::Records records = CrashReport::decodeRecords(readUntilEnd(STDIN_FILENO));
    // The application ended normally, or never said where to send.
    if (records.reports.isEmpty() || records.config.size() < 4)
        return 0;

    QCoreApplication app(argc, argv);
    const QString runtime = RuntimeFolder::path();
    QByteArray stream = CrashReport::encodeRecord(CrashReport::RecordType::Config, records.config);
    for (const QList<QByteArray> &fields : records.reports)
        stream += CrashReport::encodeRecord(CrashReport::RecordType::Report, fields);
    // One sender per user: an application that crashes at every start
    // must not leave a waiting helper behind each time. A helper that finds
    // another sending leaves its reports in the spool and ends; the sender
    // takes them before it ends.
    if (runtime.isEmpty() || !spool(runtime, stream)) {
        send({records}, sender);
        return 0;
    }
    const int lock
        = ::open(QFile::encodeName(runtime + QStringLiteral("/presenter-crash-helper.lock")).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        send(takeSpool(runtime), sender);
        return 0;
    }
    while (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        send(takeSpool(runtime), sender);
        ::flock(lock, LOCK_UN);
        // A report spooled after the last look, while its helper found the
        // lock still held, is taken now, unless that helper took over.
        if (spoolEmpty(runtime))
            break;
    }
    ::close(lock);
    return 0;
}

} // namespace Presenter
