// Cost of one log line: formatting alone, and the whole write with its
// synchronisation to disk, in a scratch folder beside the build.
#include "diagnostics/Log.h"

#include "bench/support/BenchStats.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Presenter;
using namespace Presenter::Bench;

namespace {

// The first and last entries are printed as min and max, so ns must be in ascending order and not
// empty. A median of 2000 ns prints as 500000 lines/s.
void print(const char *what, const std::vector<double> &ns)
{
    std::printf("%-34s median %10.0f ns/line  (min %.0f, max %.0f)  %8.0f lines/s\n", what, median(ns),
        ns.front(), ns.back(), 1e9 / median(ns));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A first argument picks another folder, because the cost of a synchronised write depends on
    // the file system below it.
    const QString scratch
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    QTemporaryDir dir(scratch + QStringLiteral("/bench-logger-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder under %s\n", qPrintable(scratch));
        return 1;
    }
    const QString id = QStringLiteral("1234567890");

    print("format \"当前配置文件：%@\"", measure(9, 20000, [&](int) {
        const QString text = formatMessage("当前配置文件：%@", id);
        (void)text;
    }));
    // The mask keeps the number to the two hex digits of the format: i = 300 is formatted as 2C.
    print("format \"无法识别到命令：0x%02X\"", measure(9, 20000, [&](int i) {
        const QString text = formatMessage("无法识别到命令：0x%02X", i & 0xFF);
        (void)text;
    }));

    Logger logger(dir.path(), Clock::system());
    const QString message = QStringLiteral("当前配置文件：1234567890");
    // Only 50 here against 20000 above, since each write waits for the disk.
    print("write and fsync, one line", measure(9, 50, [&](int) { logger.logWrite(message); }));
    return 0;
}
