// The tests' share service as a program, for trying the application by hand:
//   local_share_service [PORT [SECONDS [hold:DEVICE:FILENAME:LINK]]]
// prints its address, answers on 127.0.0.1 with the test key, writes one
// line per request (kind and a few token fields, never
// the token) to standard output and ends by itself after SECONDS
// (default 600). With hold, it already holds a share of FILENAME at LINK for
// the clicker DEVICE, as its status query reports.

#include "tests/support/LocalShareService.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace Presenter::Testing;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 port = quint16(args.value(1).toUInt());
    const int seconds = args.size() > 2 ? args.value(2).toInt() : 600;
    LocalShareService service(port);
    if (!service.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    const QString hold = args.value(3);
    if (hold.startsWith(QLatin1String("hold:"))) {
        const QStringList parts = hold.split(u':');
        if (parts.size() < 4) {
            std::fprintf(stderr, "hold:DEVICE:FILENAME:LINK expected\n");
            return 2;
        }
        // The link itself may hold colons.
        service.holdShare(parts[1], {parts.mid(3).join(u':'), QString(), parts[2], 0});
    }
    std::printf("%s\n", qPrintable(service.url()));
    std::fflush(stdout);
    QTimer report;
    qsizetype reported = 0;
    QObject::connect(&report, &QTimer::timeout, [&] {
        for (; reported < service.seen.size(); ++reported) {
            const LocalShareService::Seen &seen = service.seen.at(reported);
            static const char *const kinds[] = {"invalid", "status", "cache-check", "upload"};
            std::printf("%s d=%s n=%s s=%s c=%s: %s\n", kinds[int(seen.kind)],
                seen.fields.value("d").constData(), seen.fields.value("n").constData(),
                seen.fields.value("s").constData(), seen.fields.value("c").constData(),
                seen.problem.isEmpty() ? "ok" : qPrintable(seen.problem));
        }
        std::fflush(stdout);
    });
    report.start(100);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
