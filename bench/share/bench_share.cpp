// Cost of sharing the largest file the Share tab accepts: hashing it from
// disk and in memory, building the upload body, and the whole share (cache
// check missed, upload, answer) against the tests' local share service.
// The file lives in a scratch folder that is removed afterwards.
#include "base/Clock.h"
#include "net/HttpClient.h"
#include "share/ShareClient.h"
#include "share/ShareProtocol.h"

#include "bench/support/BenchStats.h"
#include "tests/support/LocalShareService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Presenter;
using namespace Presenter::Bench;

namespace {

void print(const char *what, const std::vector<double> &ns, qint64 bytes)
{
    const double ms = median(ns) / 1e6;
    std::printf("%-36s median %8.2f ms  (min %.2f, max %.2f)  %7.0f MiB/s\n", what, ms, ns.front() / 1e6,
        ns.back() / 1e6, bytes / 1048576.0 / (ms / 1e3));
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());

    const qint64 size = ShareClient::maxFileBytes - 1;
    QByteArray content(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        content[i] = char((i * 2654435761u) >> 24);
    const QString path = scratch.filePath(QStringLiteral("talk.pptx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
        return 1;
    file.close();

    quint64 sink = 0;
    print("hash from disk (16 KiB reads)",
        measure(5, 1, [&](int) { sink += ShareProtocol::getHash(path, QStringLiteral("-12345")); }), size);
    print("hash in memory",
        measure(5, 1, [&](int) { sink += ShareProtocol::hashOf(content, QStringLiteral("1")); }), size);
    print("upload body",
        measure(5, 1,
            [&](int) {
                sink += ShareProtocol::uploadBody(1'700'000'000, QStringLiteral("talk.pptx"),
                    QStringLiteral("application/octet-stream"), content)
                            .body.size();
            }),
        size);

    Testing::LocalShareService service;
    HttpClient http;
    int device = 0;
    const auto share = [&](int) {
        ShareClient client({http, Clock::system(), [&] { return QString::number(device); },
                               [] { return QStringList{QStringLiteral("en-US")}; }},
            {QUrl(service.url()), Testing::LocalShareService::testKey});
        ++device; // a clicker the service has not seen: no cache hit
        QEventLoop loop;
        QObject::connect(&client, &ShareClient::shared, &loop, [&] { loop.quit(); });
        QObject::connect(&client, &ShareClient::shareFailed, &loop, [&] {
            std::fprintf(stderr, "share failed\n");
            loop.quit();
        });
        client.shareLocal(path, false);
        loop.exec();
        // The service keeps what it saw; only the client's share counts here.
        service.seen.clear();
        service.http().requests.clear();
    };
    print("whole share to 127.0.0.1", measure(5, 1, share), size);
    std::printf(
        "peak memory %ld KiB (client and service in one process, one file held by the bench)\n", peakKiB());
    return sink == 42 ? 2 : 0;
}
