// Writes the simulated-receiver lines of one laser press that moves the spot
// round a circle: "attach", a status report, the clicker's answer to the
// desktop's first request (its identity and bindings), another status
// report, the press, one line per motion
// report, the release. Sections start with "# press", "# motion" and
// "# release" so the driver can wait for the handshake and pace the motion
// lines itself.
// Usage: bench_motion_stream RADIUS REPORTS_PER_TURN TURNS
#include "device/ReportProtocol.h"
#include "device/VirtualClicker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace Presenter;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_motion_stream RADIUS REPORTS_PER_TURN TURNS\n");
        return 2;
    }
    const double radius = args[1].toDouble();
    const int perTurn = args[2].toInt();
    const int turns = args[3].toInt();
    if (radius <= 0 || perTurn <= 0 || turns <= 0) {
        std::fprintf(stderr, "bench_motion_stream: arguments must be positive\n");
        return 2;
    }

    VirtualClicker clicker(11);
    clicker.setReportSink([](const QByteArray &report) {
        std::printf("%s\n", qPrintable(VirtualClicker::scriptLine(report)));
    });
    std::printf("attach\n");
    clicker.advance(VirtualClicker::StatusIntervalMs);
    // What the desktop asks of a clicker it does not know yet; the script
    // cannot wait for the request, so the answer follows the status report.
    std::vector<quint8> request = statusRequestBuild({.notGotId = true, .unGetPresenterKeys = true}, 8);
    outputReportEncode(request, 0x5A);
    clicker.receiveOutput(request.data(), request.size());
    clicker.flush();
    clicker.advance(VirtualClicker::StatusIntervalMs);
    std::printf("# press\n");
    clicker.pressLaser();
    std::printf("# motion\n");
    // Whole steps between rounded points of the circle, so whole turns end
    // exactly where they began.
    long lastX = 0;
    long lastY = 0;
    for (int i = 1; i <= perTurn * turns; ++i) {
        const double angle = 2 * std::numbers::pi * i / perTurn;
        const long x = std::lround(radius * std::sin(angle));
        const long y = std::lround(radius * (1 - std::cos(angle)));
        clicker.move(int(x - lastX), int(y - lastY));
        lastX = x;
        lastY = y;
    }
    std::printf("# release\n");
    clicker.releaseLaser();
    std::fflush(stdout);
    return 0;
}
