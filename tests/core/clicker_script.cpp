// Writes simulated-receiver input lines for a virtual clicker, so that shell
// tests can drive the real application through --receiver sim:IN. Each
// argument is one step:
//   attach | detach | wait:MS     passed through
//   status                        one status report
//   identity[:FIRMWARE]           the identity report (firmware 97 unless given)
//   press | release               laser key
//   move:DX:DY                    motion with the laser key held
//   switch                        the laser key pressed twice: next scene
//   black                         black-screen key
//   markup:on | markup:off        markup key
// Each run is a fresh clicker, so move and release hold the key first.
#include "device/VirtualClicker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using Presenter::VirtualClicker;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    VirtualClicker clicker(7);
    clicker.setReportSink([](const QByteArray &report) {
        std::printf("%s\n", qPrintable(VirtualClicker::scriptLine(report)));
    });
    const QStringList steps = app.arguments().mid(1);
    for (const QString &step : steps) {
        const QStringList parts = step.split(u':');
        const QString &name = parts[0];
        if (name == QLatin1String("attach") || name == QLatin1String("detach")) {
            std::printf("%s\n", qPrintable(name));
        } else if (name == QLatin1String("wait") && parts.size() == 2) {
            std::printf("wait %s\n", qPrintable(parts[1]));
        } else if (name == QLatin1String("status")) {
            clicker.advance(VirtualClicker::StatusIntervalMs);
        } else if (name == QLatin1String("identity")) {
            if (parts.size() == 2)
                clicker.setFirmwareVersion(quint8(parts[1].toUInt()));
            const quint32 id = clicker.deviceId();
            clicker.sendReport(0xA3,
                {clicker.firmwareVersion(), 0, quint8(id), quint8(id >> 8), quint8(id >> 16),
                    quint8(id >> 24)});
        } else if (name == QLatin1String("press")) {
            clicker.pressLaser();
        } else if (name == QLatin1String("release")) {
            // Each run starts a fresh clicker: hold the key again first.
            clicker.pressLaser();
            clicker.releaseLaser();
        } else if (name == QLatin1String("black")) {
            clicker.pressBlackScreen();
        } else if (name == QLatin1String("markup") && parts.size() == 2
            && (parts[1] == QLatin1String("on") || parts[1] == QLatin1String("off"))) {
            clicker.markup(
                parts[1] == QLatin1String("on") ? VirtualClicker::Markup::On : VirtualClicker::Markup::Off);
        } else if (name == QLatin1String("move") && parts.size() == 3) {
            clicker.pressLaser();
            clicker.move(parts[1].toInt(), parts[2].toInt());
        } else if (name == QLatin1String("switch")) {
            clicker.doublePressLaser();
        } else {
            std::fprintf(stderr, "clicker_script: unknown step %s\n", qPrintable(step));
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}
