#include "diagnostics/CrashHelper.h"

#include "diagnostics/CrashReport.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <utility>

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

} // namespace

int runCrashHelper(int argc, char **argv, LogCollect::Sender sender)
{
    const CrashReport::Records records = CrashReport::decodeRecords(readUntilEnd(STDIN_FILENO));
    // The application ended normally, or never said where to send.
    if (records.reports.isEmpty() || records.config.size() < 4)
        return 0;

    QCoreApplication app(argc, argv);
    LogCollect collect({false, {}});
    collect.setEndpoint(QUrl::fromEncoded(records.config[0]), records.config[1]);
    collect.setDeviceId(records.config[2].toLongLong());
    const int timeoutMs = records.config[3].toInt();
    if (timeoutMs > 0)
        collect.setRequestTimeoutMs(timeoutMs);
    if (sender)
        collect.setSender(std::move(sender));

    QList<QStringList> reports;
    for (const QList<QByteArray> &fields : records.reports) {
        QStringList lines;
        for (const QByteArray &field : fields)
            lines << QString::fromUtf8(field);
        reports << lines;
    }

    // All at once, so a collector that never answers the first report
    // cannot hold back the next; all of them within one time-out.
    QTimer::singleShot(collect.requestTimeoutMs(), &app, &QCoreApplication::quit);
    auto pending = std::make_shared<qsizetype>(reports.size());
    for (const QStringList &lines : std::as_const(reports)) {
        collect.exceptionWriteArray(lines, [pending] {
            if (--*pending == 0)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
    }
    if (*pending > 0)
        QCoreApplication::exec();
    return 0;
}

} // namespace Presenter
