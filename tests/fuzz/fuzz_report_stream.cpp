// Any stream of receiver events through the device connection: receivers
// arriving and leaving with any report sizes, raw wire bytes, well-formed
// reports of every type with any payload, ticks, clock jumps, failing writes
// and calls from the application. The messages must stay those of the table.
#include "base/Clock.h"
#include "device/ClickerLink.h"
#include "device/DeviceMessageSink.h"
#include "device/ReportProtocol.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "settings/LocalConfig.h"

#include "FuzzSupport.h"

#include <array>
#include <cstdlib>
#include <memory>

using namespace Presenter;

namespace {

// Holds the table of allowed messages and aborts on the first one outside it. A code without a
// case leaves known false, so a new message needs an entry here before it may be sent.
class CheckingSink : public DeviceMessageSink
{
public:
    void hidMessage(qint64 code, quint32 w, quint32 l) override
    {
        bool known = false;
        switch (code) {
        case 1:
            // For example, w = 1 with l = 3 passes, while w = 1 with l = 4 or w = 2 with l = 0
            // aborts.
            known = (w == 1 && l >= 1 && l <= 3) || (w == 0 && l == 0) || (w == 2 && l == 1);
            break;
        case 2:
        case 9:
            known = w == 0 && l == 0;
            break;
        case 3:
        case 4:
        case 6:
        case 7:
            known = w <= 1 && l == 0;
            break;
        case 5:
            known = w == 1 && l == 2;
            break;
        case 8:
            known = w == 0 && l <= 255;
            break;
        case 10:
            known = w <= 2 && l == 0;
            break;
        default:
            break;
        }
        if (!known)
            std::abort();
    }
};

constexpr std::array<quint8, 8> reportTypes{ReportScene, ReportIdInfo, ReportStatus, ReportBlack,
    ReportKeyQuery, ReportCustomerKey, ReportSelfMarkup, 0xA2};

} // namespace

// Treats the input as a small program: one byte picks a step and the following bytes are its
// arguments. A step cut off by the end reads zeros and still completes. Folder, clock, link and
// receivers are new for each input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Fuzz::Bytes in(data, size);
    QTemporaryDir dir(Fuzz::environment().filePath(QStringLiteral("stream-XXXXXX")));
    // A fixed start, not the machine's time, so a finding can be replayed with the same times.
    ManualClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    LocalConfig config(dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("cache")), clock);
    ClickerLink link;
    link.setRecording(false);
    CheckingSink sink;
    // Kept in the order of arrival and in step with attach and detach; the front one receives the
    // reports.
    std::vector<HidDeviceId> receivers;
    {
        UsbHid hid(link, config, clock);
        hid.setMessageSink(&sink);
        // 0 stands for no receiver, so callers test the result before they deliver.
        const auto primary = [&]() -> HidDeviceId { return receivers.empty() ? 0 : receivers.front(); };
        // The cap bounds the time a very long input can take.
        for (int steps = 0; !in.empty() && steps < 4096; ++steps) {
            switch (in.byte() % 10) {
            case 0: {
                // The lowest two bits choose the first size and the next two the second: 6 is
                // binary 0110, giving 20 for the first and the tiny one for the second.
                const quint8 sizes = in.byte();
                // Missing, tiny, usual or huge report sizes.
                const std::array<std::optional<qint64>, 4> choices{
                    std::nullopt, qint64(in.byte() % 12), 20, 1 << 20};
                receivers.push_back(link.attach(choices[sizes & 3], choices[(sizes >> 2) & 3]));
                break;
            }
            case 1:
                if (!receivers.empty()) {
                    // This can hit the front receiver while others remain; the next in line then
                    // takes over.
                    const std::size_t which = in.byte() % receivers.size();
                    link.detach(receivers[which]);
                    receivers.erase(receivers.begin() + std::ptrdiff_t(which));
                }
                break;
            case 2:
                // The count runs down to 0 inclusive, so there are 1 to 40 ticks.
                for (int ticks = in.byte() % 40; ticks >= 0; --ticks)
                    hid.onTimer();
                break;
            case 3:
                // The signed byte lets time run backwards too. The large unit reaches far: 127 *
                // 100,000 seconds is about 147 days.
                clock.advance(qint64(qint8(in.byte())) * (in.byte() % 2 ? 1 : 100'000));
                break;
            case 4:
                // The length byte allows 0 to 69 bytes, so empty, short and overlong reports all
                // occur.
                if (primary())
                    link.deliver(primary(), in.take(in.byte() % 70));
                break;
            // Three of the ten choices lead here, because random bytes seldom form a valid report.
            case 5:
            case 6:
            case 7: {
                const quint8 type = reportTypes[in.byte() % reportTypes.size()];
                VirtualClicker::Payload payload{};
                for (quint8 &b : payload)
                    b = in.byte();
                const auto wire = VirtualClicker::encodeInput(type, payload, in.byte());
                QByteArray report(reinterpret_cast<const char *>(wire.data()), qsizetype(wire.size()));
                // Up to eleven zero bytes follow the encoded report, as when the receiver's
                // reports are longer than the message.
                report.append(QByteArray(in.byte() % 12, '\0'));
                if (primary())
                    link.deliver(primary(), report);
                break;
            }
            case 8:
                switch (in.byte() % 8) {
                case 0:
                    hid.setSpeed(in.byte());
                    break;
                case 1: {
                    const quint32 high = in.byte();
                    const quint32 low = in.byte();
                    // Two bytes cover the whole signed range coarsely: high = 0xFF and low = 0
                    // give 0xFF000000, which is -16777216 as a qint32.
                    hid.setAlarm(in.byte() & 1, qint64(qint32(high << 24 | low << 8)), in.byte() * 97u);
                    break;
                }
                case 2:
                    hid.setSelfDefinedKey();
                    break;
                case 3:
                    hid.quitBlackScreen();
                    hid.quitSelfMarkup();
                    break;
                case 4:
                    hid.initAlarm();
                    break;
                case 5:
                    hid.open();
                    break;
                case 6: {
                    int status = 0;
                    bool low = false;
                    const int bars = hid.getBatteryStatus(status, low);
                    // The result must be 1 to 5 bars at any moment, even with no receiver
                    // attached.
                    if (bars < 1 || bars > 5)
                        std::abort();
                    (void)hid.getAlaramResTime();
                    break;
                }
                default:
                    config.setDigiLaserKeyDClickFunc(in.byte() & 1);
                    break;
                }
                break;
            default:
                // The setting lasts until this step is chosen again, so a run of sends can fail,
                // not just one.
                link.setSendFails(in.byte() % 4 == 0);
                break;
            }
        }
        // Detached before hid is destroyed, so nothing sent during its destruction reaches the
        // sink.
        hid.setMessageSink(nullptr);
    }
    return 0;
}
