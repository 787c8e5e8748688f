#pragma once

// A connection under test: a fresh settings store in a temporary folder, a
// manual clock, an in-process receiver (optionally with a virtual clicker
// behind it) and a sink recording every device message.

#include "base/Clock.h"
#include "device/ClickerLink.h"
#include "device/DeviceMessageSink.h"
#include "device/ReportProtocol.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "settings/LocalConfig.h"
#include "tests/support/LogFile.h"

#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace Presenter::Testing {

struct Message
{
    qint64 code = 0;
    quint32 wParam = 0;
    quint32 lParam = 0;
    bool operator==(const Message &) const = default;
};

// "4/1/0 8/0/97": short enough to compare whole exchanges in one line.
inline QString describe(const QList<Message> &messages)
{
    QStringList parts;
    for (const Message &m : messages)
        parts << QStringLiteral("%1/%2/%3").arg(m.code).arg(m.wParam).arg(m.lParam);
    return parts.join(u' ');
}

class RecordingSink : public DeviceMessageSink
{
public:
    void hidMessage(qint64 code, quint32 wParam, quint32 lParam) override
    {
        messages.append({code, wParam, lParam});
    }
    // The messages since the last call, as describe() writes them.
    QString take()
    {
        const QString text = describe(messages);
        messages.clear();
        return text;
    }
    QList<Message> messages;
};

// An output report as the clicker reads it: bytes 0..7 unscrambled.
using PlainOutput = std::array<quint8, 8>;

struct Rig
{
    explicit Rig(quint32 clickerSeed = 1)
        : config(std::make_unique<LocalConfig>(
            dir.path() + QStringLiteral("/config"), dir.path() + QStringLiteral("/cache"), clock))
        , clicker(clickerSeed)
    { }

    UsbHid &start()
    {
        hid = std::make_unique<UsbHid>(link, *config, clock);
        hid->setMessageSink(&sink);
        return *hid;
    }

    HidDeviceId plugClicker(std::optional<qint64> maxInput = 20, std::optional<qint64> maxOutput = 8)
    {
        device = link.attach(maxInput, maxOutput, &clicker);
        return device;
    }

    // Plugs the receiver and lets the clicker run until it counts as on.
    void bringUp()
    {
        plugClicker();
        clicker.advance(0);
        clicker.advance(VirtualClicker::StatusIntervalMs);
    }

    // A hand-made report with a key of its own, on the attached receiver.
    void send(quint8 type, const VirtualClicker::Payload &payload, quint8 key = 0x5C)
    {
        const auto wire = VirtualClicker::encodeInput(type, payload, key);
        link.deliver(device, wire.data(), wire.size());
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            hid->onTimer();
    }

    // Every output report sent so far, unscrambled; fails on a bad checksum.
    QList<PlainOutput> sent() const
    {
        QList<PlainOutput> result;
        for (const ClickerLink::Output &out : link.outputs()) {
            PlainOutput plain{};
            std::copy_n(out.bytes.constData(), std::min<qsizetype>(out.bytes.size(), 8), plain.begin());
            if (!VirtualClicker::outputReportCheck(plain.data(), plain.size()))
                plain[0] = 0; // marks a report the clicker would refuse
            result << plain;
        }
        return result;
    }

    QTemporaryDir dir;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000)};
    std::unique_ptr<LocalConfig> config;
    VirtualClicker clicker;
    ClickerLink link;
    RecordingSink sink;
    HidDeviceId device = 0;
    std::unique_ptr<UsbHid> hid; // last: gone before what it uses
};

} // namespace Presenter::Testing
