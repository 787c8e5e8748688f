#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <random>

namespace Presenter {

// The clicker as its firmware behaves on the far side of the receiver: it
// sends scrambled input reports, each with a fresh key, and acts on the
// desktop's output reports. It knows nothing of transports: reports leave
// through a sink as wire bytes and output reports come in as wire bytes, so
// it can sit behind an in-process HID manager or be rendered into a
// simulated receiver's script. Time moves only through advance().
class VirtualClicker
{
public:
    using ReportSink = std::function<void(const QByteArray &report)>;

    static constexpr qint64 StatusIntervalMs = 500;

    struct Battery
    {
        quint8 level = 10; // 1..10
        bool low = false;
        bool charging = false;
        bool full = true;
    };

    // The bindings kept in the clicker: byte 1 of the key reports (slot kinds
    // and laser-key bits) and each slot's bytes A and B.
    struct Bindings
    {
        quint8 flags = 0;
        std::array<quint8, 2> slot0{};
        std::array<quint8, 2> slot1{};

        bool operator==(const Bindings &) const = default;
    };

    // What the desktop's latest status request said.
    struct DesktopStatus
    {
        bool received = false;
        quint8 flags = 0; // byte 1
        quint8 scene = 0; // byte 2 without the markup bit
        bool markup = false;
        quint8 restMinutes = 0;
        quint8 speed = 0;
    };

    enum class Markup : quint8 { Off = 0, On = 1, Erase = 2 };

    explicit VirtualClicker(quint32 seed = 1);

    void setReportSink(ReportSink sink) { m_sink = std::move(sink); }
    // Bytes per report as the receiver delivers it (at least 9; zero padded).
    void setReportLength(int length);

    void setDeviceId(quint32 id) { m_deviceId = id; }
    quint32 deviceId() const { return m_deviceId; }
    void setFirmwareVersion(quint8 version) { m_firmwareVersion = version; }
    quint8 firmwareVersion() const { return m_firmwareVersion; }
    void setBattery(const Battery &battery) { m_battery = battery; }
    const Battery &battery() const { return m_battery; }
    void setBindings(const Bindings &bindings) { m_bindings = bindings; }
    const Bindings &bindings() const { return m_bindings; }
    // Told of every change of the bindings the desktop writes, so that they
    // can be kept as the real clicker keeps them in its memory.
    void setBindingsListener(std::function<void(const Bindings &)> listener)
    {
        m_bindingsListener = std::move(listener);
    }

    // Moves the clicker's time on: answers owed to the desktop go out first,
    // then a status report at every 0.5 s mark while it is on.
    void advance(qint64 ms);
    // Sends the answers owed to the desktop now.
    void flush();

    // Switched off or out of range: nothing more is sent until powerOn(),
    // which sends a status report at once.
    void powerOff();
    void powerOn();
    bool isOn() const { return m_on; }

    // Laser key. While the bindings give the laser key to the clicker's own
    // red laser, the desktop hears nothing of it.
    void pressLaser();
    // Motion while the laser key is held; large steps go as several reports.
    void move(int dx, int dy);
    void releaseLaser();
    void doublePressLaser();
    bool laserHeld() const { return m_laserHeld; }
    // One press of an aperture key: a report with its bit, then one without.
    void aperture(bool enlarge);
    void pressBlackScreen();
    void markup(Markup action);
    // The next status report asks to exchange the bindings both ways.
    void requestResync() { m_resyncPending = true; }

    // One output report from the desktop, as on the wire.
    void receiveOutput(const quint8 *data, std::size_t length);
    const DesktopStatus &desktopStatus() const { return m_desktop; }
    int rejectedOutputs() const { return m_rejectedOutputs; }
    int statusRequests() const { return m_statusRequests; }

    // Plain bytes 1, 2 and 4..7 of an input report, in that order.
    using Payload = std::array<quint8, 6>;
    // Sends one report of any type with a fresh key, as the firmware would.
    void sendReport(quint8 type, const Payload &payload);

    // The wire bytes of one input report scrambled with the key.
    static std::array<quint8, 9> encodeInput(quint8 type, const Payload &payload, quint8 key);
    // Unscrambles an output report's bytes 0..7 in place; true when its
    // checksum holds.
    static bool outputReportCheck(quint8 *report, std::size_t length);
    // One input line for the simulated receiver's script: "in 8F 2F ...".
    static QString scriptLine(const QByteArray &report);

private:
    void sendStatus();
    void sendScene(quint8 state, quint8 apertureBits, qint8 dx, qint8 dy);
    bool redLaser() const;

    ReportSink m_sink;
    std::function<void(const Bindings &)> m_bindingsListener;
    std::mt19937 m_random;
    quint8 m_lastKey = 0;
    int m_reportLength = 9;
    quint32 m_deviceId = 0x1234ABCD;
    quint8 m_firmwareVersion = 97;
    Battery m_battery;
    Bindings m_bindings;
    DesktopStatus m_desktop;
    std::deque<quint8> m_owed; // report types the desktop asked for
    qint64 m_nowMs = 0;
    qint64 m_nextStatusMs = 0;
    bool m_on = true;
    bool m_laserHeld = false;
    bool m_resyncPending = false;
    bool m_overtimeAckPending = false;
    int m_rejectedOutputs = 0;
    int m_statusRequests = 0;
};

// The virtual clicker's memory of its bindings in a file, so that a demo
// clicker keeps them across restarts.
namespace ClickerMemory {
// $XDG_STATE_HOME/presenter/demo-clicker (~/.local/state/...).
QString defaultPath();
// The stored bindings; the defaults when the file is missing or unreadable.
VirtualClicker::Bindings load(const QString &path);
// Replaces the file atomically; false when it could not be written.
bool save(const QString &path, const VirtualClicker::Bindings &bindings);
} // namespace ClickerMemory

} // namespace Presenter
