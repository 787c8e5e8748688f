#include "diagnostics/CrashHelper.h"

#include "diagnostics/CrashReport.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <memory>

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
    if (records.reports.isEmpty() || records.config.size() < 3)
        return 0;

    QCoreApplication app(argc, argv);
    LogCollect collect({false, {}});
    collect.setEndpoint(QUrl::fromEncoded(records.config[0]), records.config[1]);
    collect.setDeviceId(records.config[2].toLongLong());
    if (sender)
        collect.setSender(std::move(sender));

    QList<QStringList> reports;
    for (const QList<QByteArray> &fields : records.reports) {
        QStringList lines;
        for (const QByteArray &field : fields)
            lines << QString::fromUtf8(field);
        reports << lines;
    }

    // One report after the other, all of them within one time-out.
    QTimer::singleShot(CollectProtocol::RequestTimeoutMs, &app, &QCoreApplication::quit);
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [&collect, &reports, &app, next](qsizetype index) {
        if (index >= reports.size()) {
            QCoreApplication::quit();
            return;
        }
        collect.exceptionWriteArray(reports[index], [next, index, &app] {
            QMetaObject::invokeMethod(
                &app, [next, index] { (*next)(index + 1); }, Qt::QueuedConnection);
        });
    };
    QMetaObject::invokeMethod(
        &app, [next] { (*next)(0); }, Qt::QueuedConnection);
    QCoreApplication::exec();
    *next = nullptr;
    return 0;
}

} // namespace Presenter
