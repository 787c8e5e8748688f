// Cost of the device connection per report, from the bytes the receiver
// delivers to the device message: a motion report (unscramble, check, scene
// state, pointer step over two or three displays) and a status report with
// the status request it is answered by. Settings and the log live in a
// scratch folder.
#include "base/Clock.h"
#include "device/ClickerLink.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "settings/LocalConfig.h"

#include "bench/support/BenchStats.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

using namespace Presenter;
using namespace Presenter::Bench;

namespace {

class CountingSink : public DeviceMessageSink
{
public:
    void hidMessage(qint64 code, quint32, quint32) override { sum += code; }
    qint64 sum = 0;
};

using Wire = std::array<quint8, 9>;

void print(const char *what, const std::vector<double> &ns)
{
    std::printf("%-44s median %7.1f ns/report  (min %.1f, max %.1f)  %10.0f reports/s\n", what, median(ns),
        ns.front(), ns.back(), 1e9 / median(ns));
}

// Motion reports as a clicker would send them, each with its own key: a
// random walk that wanders over the displays and into the gaps between them.
std::vector<Wire> motionReports(int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-60, 60);
    std::vector<Wire> reports;
    for (int i = 0; i < count; ++i) {
        const quint8 dx = quint8(qint8(step(random)));
        const quint8 dy = quint8(qint8(step(random)));
        reports.push_back(
            VirtualClicker::encodeInput(ReportScene, {0x01, 0x00, dx, dy, 0, 0}, quint8(i * 37)));
    }
    return reports;
}

struct Connection
{
    explicit Connection(const QString &folder)
        : config(folder + QStringLiteral("/config"), folder + QStringLiteral("/cache"), clock)
        , hid(link, config, clock)
    {
        hid.setMessageSink(&sink);
        link.setRecording(false);
        device = link.attach(20, 8);
    }

    void deliver(const Wire &report) { link.deliver(device, report.data(), report.size()); }

    const Clock &clock = Clock::system();
    LocalConfig config;
    ClickerLink link;
    CountingSink sink;
    UsbHid hid;
    HidDeviceId device = 0;
};

void benchMotion(const QString &folder, const char *what, const QList<QRectF> &displays)
{
    Connection c(folder);
    QRectF bounds;
    for (const QRectF &r : displays)
        bounds = bounds.isEmpty() ? r : bounds.united(r);
    c.hid.spotReset(bounds, displays, displays.first().center(), 1.0);
    const std::vector<Wire> reports = motionReports(4096);
    c.deliver(reports.front()); // opens the scene; every later report moves
    print(what, measure(9, 200000, [&](int i) { c.deliver(reports[std::size_t(i) & 4095]); }));
}

} // namespace

int main(int argc, char **argv)
{
    // The log writer must not reach the user's own cache folder.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 1;
    }

    const QRectF primary(0, 0, 1920, 1080);
    benchMotion(home.path(), "motion, one display", {primary});
    benchMotion(home.path(), "motion, two displays side by side", {primary, QRectF(1920, 0, 1920, 1080)});
    benchMotion(home.path(), "motion, three displays with gaps",
        {primary, QRectF(1920, 0, 1280, 1024), QRectF(-1280, 200, 1280, 720)});

    {
        Connection c(home.path());
        std::vector<Wire> reports;
        for (int i = 0; i < 4096; ++i)
            reports.push_back(
                VirtualClicker::encodeInput(ReportStatus, {0x04, 10, 0, 0, 0, 0}, quint8(i * 53)));
        print("status report and its status request",
            measure(9, 200000, [&](int i) { c.deliver(reports[std::size_t(i) & 4095]); }));
        if (c.link.outputCount() < 9 * 200000)
            std::fprintf(stderr, "status requests went missing\n");
    }

    // Each status request reads the clock once for its scrambling key.
    qint64 sink = 0;
    print("of which one read of the system clock",
        measure(9, 200000, [&](int) { sink += Clock::system().unixSeconds(); }));
    return sink == 0 ? 1 : 0;
}
