// Random and mutated report streams through the whole connection: valid
// reports of every type with random payloads, flipped bits, truncations,
// garbage of any length, floods, receivers coming and going (also in the
// middle of a write), ticks, clock jumps and calls from the application.
// After every step the connection's state must be consistent, and every
// message must be one of the table's, in an order the application can follow.

#include "UsbHidRig.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <map>
#include <random>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

// validReport() draws from these in seven of eight cases; in the eighth it takes a random type
// byte, so unknown types reach the connection too.
constexpr std::array<quint8, 8> reportTypes{0xA1, 0xA3, 0xA5, 0xA6, 0xA7, 0xA8, 0xAA, 0xA2};

// Judges the three numbers alone: 1/1/3 passes, 1/1/4 and 1/0/1 do not. Whether a message suits
// the moment is for CheckingSink to decide.
bool inTable(qint64 code, quint32 w, quint32 l)
{
    switch (code) {
    case 1:
        return (w == 1 && l >= 1 && l <= 3) || (w == 0 && l == 0) || (w == 2 && l == 1);
    case 2:
    case 9:
        return w == 0 && l == 0;
    case 3:
    case 4:
    case 6:
    case 7:
        return w <= 1 && l == 0;
    case 5:
        return w == 1 && l == 2;
    case 8:
        return w == 0 && l <= 255;
    case 10:
        return w <= 2 && l == 0;
    default:
        return false;
    }
}

// Checks each message as it arrives and follows what the application would
// show: a scene opened by (1,1) is ended by (1,2), or by the clicker going off
// (3,0) or the receiver going (4,0).
class CheckingSink : public DeviceMessageSink
{
public:
    // The checks read the connection's state while the message arrives, so the connection must
    // have updated its own state before it sends: a scene has to be marked open by the time 1/1
    // comes.
    void hidMessage(qint64 code, quint32 w, quint32 l) override
    {
        ++count;
        const QString text = QStringLiteral("%1/%2/%3").arg(code).arg(w).arg(l);
        // An unknown message is noted but still runs through the branches below, so the followed
        // state keeps up with what was sent.
        if (!inTable(code, w, l))
            fail(QStringLiteral("message not in the table: ") + text);
        if (code == 1 && w == 1) {
            if (sceneShown)
                fail(QStringLiteral("scene opened twice"));
            if (!hid->isSceneOpen())
                fail(QStringLiteral("scene opened but not marked open"));
            if (qint64(l) != hid->currentScene())
                fail(QStringLiteral("opened another scene than the current one"));
            sceneShown = true;
            ++scenesOpened;
        } else if (code == 1 && w == 0) {
            if (!hid->isSceneOpen())
                fail(QStringLiteral("motion outside a scene"));
        } else if (code == 1 && w == 2) {
            sceneShown = false;
        } else if (code == 2) {
            if (!hid->isAlarmRunning())
                fail(QStringLiteral("timer ran out while not running"));
        } else if (code == 3) {
            // Compared before it is stored. As on starts out false, the first power message has to
            // be 3/1; a leading 3/0 counts as a repeat.
            if (bool(w) == on)
                fail(QStringLiteral("power message repeats the state: ") + text);
            on = w;
            if (!on)
                sceneShown = false;
            if (!attached)
                fail(QStringLiteral("power message without a receiver"));
        } else if (code == 4) {
            if (bool(w) == attached)
                fail(QStringLiteral("receiver message repeats the state: ") + text);
            // Together with the attached test above, this fixes the order: 4/1 before 3/1 when a
            // clicker comes, and 3/0 before 4/0 when its receiver goes.
            if (!w && on)
                fail(QStringLiteral("receiver gone while the clicker still counts as on"));
            attached = w;
            sceneShown = false;
        } else if (code == 8) {
            if (l != hid->currentFirmwareVersion())
                fail(QStringLiteral("identity message with another firmware version"));
        }
    }

    void fail(const QString &why)
    {
        // One broken rule can fail on every report of a flood, so the list stops at 20 entries.
        if (errors.size() < 20)
            errors << why;
    }

    // Not owned. It must be set before the first message, because hidMessage() uses it without a
    // null test.
    UsbHid *hid = nullptr;
    bool attached = false;
    bool on = false;
    bool sceneShown = false;
    qint64 count = 0;
    qint64 scenesOpened = 0;
    QStringList errors;
};

class Fuzzer
{
public:
    // Both random sources come from the one seed, so the seed's number is enough to ask for the
    // same run again.
    explicit Fuzzer(quint32 seed)
        : m_random(seed)
        , m_rig(seed ^ 0x5EED)
    {
        hid = &m_rig.start();
        // The sink needs its pointer before the connection gets the sink, since a message may
        // follow at once.
        sink.hid = hid;
        hid->setMessageSink(&sink);
        link.setSendHook([this](HidDeviceId device) {
            if (m_vanishOnSend && link.isAttached(device)) {
                // Disarmed before the detach, so that a further write during the detach cannot
                // take away a second receiver.
                m_vanishOnSend = false;
                forget(device);
                link.detach(device);
            }
        });
        resetDisplays();
    }

    // Takes one of sixteen equally likely actions and then checks everything. Intact reports and
    // clicker actions own two cases each, so they come twice as often as the others.
    void step()
    {
        switch (pick(16)) {
        case 0:
            attach();
            break;
        case 1:
            if (!m_receivers.empty()) {
                auto it = m_receivers.begin();
                std::advance(it, pick(int(m_receivers.size())));
                // Copied out first: forget() erases the map entry that the iterator points to.
                const HidDeviceId device = it->first;
                forget(device);
                link.detach(device);
            }
            break;
        case 2:
            // Between 1 and 40 ticks with the manual clock standing still. Time moves in a case of
            // its own, so ticks and clock drift apart.
            for (int i = pick(40) + 1; i > 0; --i)
                hid->onTimer();
            break;
        case 3:
            clock.advance(pick(200));
            break;
        case 4:
        case 5:
            // A length of 9 to 64 bytes: the whole report, with random bytes behind it.
            deliver(validReport(), pick(56) + 9);
            break;
        case 6: {
            auto report = validReport();
            // Flips one to three bits anywhere in the nine bytes, after encoding. Two flips may
            // hit the same bit and cancel out, so some of these reports stay intact.
            for (int i = pick(3) + 1; i > 0; --i)
                report[pick(9)] ^= quint8(1u << pick(8));
            deliver(report, pick(56) + 9);
            break;
        }
        case 7:
            // At most 8 bytes, so at least the last byte of the report is missing.
            deliver(validReport(), pick(9));
            break;
        case 8: {
            QByteArray garbage(pick(65), '\0');
            for (char &c : garbage)
                c = char(pick(256));
            link.deliver(primary(), garbage);
            break;
        }
        case 9:
            // Between 20 and 99 scene reports in one step, with no tick from the fuzzer in
            // between. The lowest bit of the first payload byte changes at random within the
            // flood.
            for (int i = pick(80) + 20; i > 0; --i) {
                const auto report = VirtualClicker::encodeInput(
                    ReportScene, {quint8(pick(2)), 0, byte(), byte(), 0, 0}, byte());
                link.deliver(primary(), report.data(), report.size());
            }
            break;
        case 10:
        case 11:
            clickerAction();
            break;
        case 12:
            applicationCall();
            break;
        case 13:
            // Both settings outlast this step. An armed vanishing waits for the next write or for
            // the next draw of this case, which sets both anew.
            m_vanishOnSend = pick(4) == 0;
            link.setSendFails(pick(8) == 0);
            break;
        case 14:
            // A second receiver talks; it must stay unheard.
            for (const auto &[device, maxOutput] : m_receivers) {
                if (device != hid->getDeviceRef())
                    deliver(validReport(), 9, device);
            }
            break;
        case 15:
            // One step in 16 times 8, or 128, changes the displays: about 23 times in a run of
            // 3000 steps.
            if (pick(8) == 0)
                resetDisplays();
            break;
        }
        check();
    }

    // Compares three views after a step: the connection's own state, what the sink followed from
    // the messages, and the outputs the link recorded. The outputs are cleared at the end, so the
    // next call sees new ones only.
    void check()
    {
        const bool attached = hid->getDeviceRef() != 0;
        expect(hid->isDeviceInsert() == attached, "attached flag and handle disagree");
        expect(sink.attached == attached, "receiver messages and state disagree");
        expect(sink.on == hid->isDeviceOpen(), "power messages and state disagree");
        if (!attached) {
            expect(!hid->isDeviceOpen(), "on without a receiver");
            expect(!hid->isSceneOpen(), "scene without a receiver");
            expect(!hid->isBlackScreen(), "black screen without a receiver");
            expect(!hid->isSelfMarkup(), "markup without a receiver");
            expect(hid->isNotGotID(), "identity kept without a receiver");
            expect(hid->maxOutputLength() == 0 && hid->maxInputLength() == 0, "lengths kept");
        }
        if (hid->isDeviceOpen())
            expect(!hid->isNotGotID(), "on without identity");
        // Holds in one direction only: the connection may have a scene open that the sink does not
        // show, but not the reverse.
        expect(!sink.sceneShown || hid->isSceneOpen(), "a scene on screen that the connection forgot");
        expect(hid->currentScene() >= 1 && hid->currentScene() <= 3, "scene number out of range");
        expect(hid->currentSpeed() <= 100, "speed out of range");
        // Starts outside the allowed 0 to 2, so a call that leaves it unset fails the range test
        // below.
        int status = -1;
        bool low = false;
        const int bars = hid->getBatteryStatus(status, low);
        expect(bars >= 1 && bars <= 5 && status >= 0 && status <= 2, "battery out of range");
        expect(!(low && status != 0), "low battery while charging");

        const QPointF at = hid->spotPosition();
        // The edges count as inside, and the test is against the rectangle around all displays, so
        // a pointer in a gap between two displays passes.
        expect(at.x() >= m_bounds.x() && at.x() <= m_bounds.x() + m_bounds.width() && at.y() >= m_bounds.y()
                && at.y() <= m_bounds.y() + m_bounds.height(),
            "pointer left the displays' bounds");

        for (const ClickerLink::Output &out : link.outputs())
            checkOutput(out);
        link.clearOutputs();
    }

    // Takes away the remaining receivers and checks once at the end. By then the connection must
    // be back at rest and the sink must have been told that the scene is over.
    void finish()
    {
        for (auto it = m_receivers.begin(); it != m_receivers.end();) {
            const HidDeviceId device = it->first;
            it = m_receivers.erase(it);
            link.detach(device);
        }
        check();
        expect(!sink.sceneShown, "scene still on screen after the receiver left");
    }

    QStringList errors() const { return sink.errors + m_errors; }
    qint64 messages() const { return sink.count; }
    qint64 scenes() const { return sink.scenesOpened; }

private:
    // Gives 0 to n - 1. n must be above zero, which is why step() tests for an empty map before it
    // picks a receiver.
    int pick(int n) { return int(m_random() % quint32(n)); }
    quint8 byte() { return quint8(m_random()); }

    HidDeviceId primary() const { return hid->getDeviceRef(); }

    // Has its own limit of 20, apart from the sink's, so errors() holds 40 entries at most.
    void expect(bool ok, const char *what)
    {
        if (!ok && m_errors.size() < 20)
            m_errors << QString::fromLatin1(what);
    }

    void attach()
    {
        // The sizes lie around the limits checkOutput() knows; -1 stands for a receiver that
        // reports no size. With -1, 0 or 7 the connection may not write at all, because an output
        // under 8 bytes is an error.
        static constexpr std::array<qint64, 8> outputSizes{-1, 0, 7, 8, 9, 20, 64, 1 << 20};
        const qint64 maxOutput = outputSizes[pick(int(outputSizes.size()))];
        const qint64 maxInput = pick(5) == 0 ? -1 : pick(80);
        const auto optional = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        // There is one virtual clicker, so it sits behind one receiver at a time. The others are
        // attached without one and are heard through deliver() alone.
        const bool withClicker = !m_clickerDevice && pick(2) == 0;
        const HidDeviceId device
            = link.attach(optional(maxInput), optional(maxOutput), withClicker ? &clicker : nullptr);
        if (withClicker)
            m_clickerDevice = device;
        // The output size to expect later: -1 becomes 0, 20 stays 20, and 1 << 20 is cut to 16384.
        m_receivers[device] = std::clamp<qint64>(maxOutput, 0, 16384);
    }

    // Updates the fuzzer's own books and leaves the link alone; callers detach afterwards.
    // Clearing m_clickerDevice lets a later attach() use the clicker again.
    void forget(HidDeviceId device)
    {
        m_receivers.erase(device);
        if (device == m_clickerDevice)
            m_clickerDevice = 0;
    }

    // Correctly encoded with a random key, but the payload is arbitrary, so it can hold values and
    // combinations the virtual clicker would not send.
    std::array<quint8, 9> validReport()
    {
        const quint8 type = pick(8) == 0 ? byte() : reportTypes[pick(int(reportTypes.size()))];
        VirtualClicker::Payload payload{};
        for (quint8 &b : payload)
            b = byte();
        // Give the rarer branches a fair chance.
        if (type == ReportStatus && pick(4) == 0) {
            // Random bytes would give this pair once in 65536 status reports; here a quarter of
            // them carry it.
            payload[2] = 0xA5;
            payload[3] = 0x5A;
        }
        // The mask keeps bits 0, 1, 3 and 4 and clears the rest: 0xFF becomes 0x1B, 0xE4 becomes
        // 0.
        if (type == ReportScene && pick(2) == 0)
            payload[0] &= 0x1B;
        return VirtualClicker::encodeInput(type, payload, byte());
    }

    // The length decides what arrives: 5 cuts the report after five bytes, 12 appends three random
    // ones. Device 0 means the receiver the connection uses now.
    void deliver(const std::array<quint8, 9> &report, int length, HidDeviceId device = 0)
    {
        QByteArray bytes(length, '\0');
        for (int i = 0; i < length; ++i)
            bytes[i] = char(i < 9 ? report[i] : byte());
        link.deliver(device ? device : primary(), bytes);
    }

    // Does nothing while the clicker has no receiver. That receiver need not be the one the
    // connection listens to.
    void clickerAction()
    {
        if (!m_clickerDevice)
            return;
        switch (pick(12)) {
        case 0:
            clicker.pressLaser();
            break;
        case 1:
            clicker.move(pick(601) - 300, pick(601) - 300);
            break;
        case 2:
            clicker.releaseLaser();
            break;
        case 3:
            clicker.doublePressLaser();
            break;
        case 4:
            clicker.aperture(pick(2));
            break;
        case 5:
            clicker.pressBlackScreen();
            break;
        case 6:
            clicker.markup(VirtualClicker::Markup(pick(3)));
            break;
        case 7:
            clicker.advance(pick(2000));
            break;
        case 8:
            if (clicker.isOn())
                clicker.powerOff();
            else
                clicker.powerOn();
            break;
        case 9:
            clicker.requestResync();
            break;
        case 10:
            clicker.setBattery({quint8(pick(12)), bool(pick(2)), bool(pick(2)), bool(pick(2))});
            break;
        case 11:
            clicker.setBindings({byte(), {byte(), byte()}, {byte(), byte()}});
            break;
        }
    }

    void applicationCall()
    {
        switch (pick(8)) {
        case 0:
            hid->setSpeed(byte());
            break;
        case 1:
            // A third of the calls pass 0 as the start; the others start between 300 s before now
            // and 299 s after. The last argument runs from 0 to 899.
            hid->setAlarm(
                pick(2), pick(3) == 0 ? 0 : clock.unixSeconds() + pick(600) - 300, quint32(pick(900)));
            break;
        case 2:
            config->setDigiLaserKeyDClickFunc(pick(2));
            hid->setSelfDefinedKey();
            break;
        case 3:
            hid->quitBlackScreen();
            break;
        case 4:
            hid->quitSelfMarkup();
            break;
        case 5:
            config->setTimerEnable(pick(2));
            // The start lies between 499 s in the past and 100 s in the future.
            config->setTimerStart(clock.unixSeconds() - pick(600) + 100);
            hid->initAlarm();
            break;
        case 6:
            hid->open();
            break;
        case 7:
            // The setAlarm() case gives at most 899 s, starting at most 299 s ahead; their sum of
            // 1198 s stays within this bound.
            expect(hid->getAlaramResTime() <= 900 + 300, "time left beyond the timer");
            break;
        }
    }

    void resetDisplays()
    {
        // One, two or three displays of different sizes with gaps between.
        static const QList<QRectF> all{
            QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024), QRectF(-1280, 200, 1280, 720)};
        const QList<QRectF> displays = all.mid(0, pick(3) + 1);
        QRectF bounds;
        // With all three displays the bounds run from -1280 to 3200 across and from 0 to 1080
        // down.
        for (const QRectF &r : displays)
            bounds = bounds.isEmpty() ? r : bounds.united(r);
        m_bounds = bounds;
        // The point always lies on the first display, which is part of every choice.
        hid->spotReset(bounds, displays, QPointF(pick(1920), pick(1080)), 1.0);
    }

    void checkOutput(const ClickerLink::Output &out)
    {
        const auto it = m_receivers.find(out.device);
        expect(
            it != m_receivers.end() && out.device == hid->getDeviceRef(), "sent to a receiver not attached");
        if (it != m_receivers.end())
            expect(out.bytes.size() == it->second, "output not of the receiver's size");
        expect(out.bytes.size() >= 8, "output shorter than 8 bytes");
        if (out.bytes.size() < 8)
            return;
        // Works on a copy of the first 8 bytes. The tests below read the fields as
        // outputReportCheck() leaves them, so that call has to come first.
        PlainOutput plain{};
        std::copy_n(out.bytes.constData(), 8, plain.begin());
        expect(VirtualClicker::outputReportCheck(plain.data(), plain.size()), "output with a bad checksum");
        expect(
            plain[0] == ReportStatusRequest || plain[0] == ReportKeyConfiguration, "output of another type");
        if (plain[0] == ReportStatusRequest) {
            // Allows bits 0, 1, 4, 5 and 6 in any combination.
            expect((plain[1] & ~0x73) == 0, "status request with unknown flags");
            // The low three bits hold a scene from 0 to 3, bit 3 is free and the upper four must
            // be zero: 0x0B passes, 0x04 and 0x10 do not.
            expect((plain[2] & 0x07) <= 3 && (plain[2] & ~0x0F) == 0, "status request with a bad scene");
            expect(plain[4] <= 100 && plain[5] == 1, "status request with a bad speed or tail");
        }
        // A 20 byte output must end in 12 zeros; at exactly 8 bytes both sides are empty and
        // equal.
        expect(out.bytes.mid(8) == QByteArray(out.bytes.size() - 8, '\0'), "output tail not zero");
    }

    std::mt19937 m_random;
    Rig m_rig;
    // These references and config reach into m_rig. Members are initialised in the order they are
    // declared, so m_rig has to stay above them.
    VirtualClicker &clicker = m_rig.clicker;
    ClickerLink &link = m_rig.link;
    ManualClock &clock = m_rig.clock;
    LocalConfig *config = m_rig.config.get();
    CheckingSink sink;
    UsbHid *hid = nullptr;

    std::map<HidDeviceId, qint64> m_receivers; // attached, with the output size expected
    HidDeviceId m_clickerDevice = 0;
    bool m_vanishOnSend = false;
    QRectF m_bounds;
    QStringList m_errors;
};

} // namespace

class TestUsbHidFuzz : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
};

// Longer runs need no change here: PRESENTER_FUZZ_SEEDS takes a list of
// seeds and ranges ("1-800" or "7,9,100-120"), PRESENTER_FUZZ_STEPS the steps
// per seed.
QList<quint32> fuzzSeeds()
{
    const QString text = qEnvironmentVariable("PRESENTER_FUZZ_SEEDS");
    if (text.isEmpty())
        return {1u, 2u, 3u, 20261218u, 0xC0FFEEu};
    QList<quint32> seeds;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        bool firstOk = false, lastOk = false;
        const quint32 first = ends.first().toUInt(&firstOk);
        const quint32 last = ends.size() == 2 ? ends.last().toUInt(&lastOk) : first;
        // A single seed leaves lastOk false, so lastOk counts only when there are two ends. A bad
        // part is skipped with a warning and the rest of the list still runs.
        if (!firstOk || (ends.size() == 2 && !lastOk) || ends.size() > 2 || last < first) {
            qWarning("PRESENTER_FUZZ_SEEDS: '%s' is neither a seed nor a range", qPrintable(part));
            continue;
        }
        // The counter is wider than the seeds: with last at 4294967295 a 32-bit one would wrap to
        // 0 and the loop would not end.
        for (quint64 seed = first; seed <= last; ++seed)
            seeds << quint32(seed);
    }
    return seeds;
}

int fuzzSteps()
{
    // Unset, not a number, zero or negative all lead to the default of 3000 steps.
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("PRESENTER_FUZZ_STEPS", &ok);
    return ok && steps > 0 ? steps : 3000;
}

void TestUsbHidFuzz::streams_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");

    const int steps = fuzzSteps();
    for (quint32 seed : fuzzSeeds())
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << steps;
}

void TestUsbHidFuzz::streams()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);

    Fuzzer fuzzer(seed);
    // Stops after the first step with an error, so the list shows that step's faults and not their
    // consequences. finish() still runs and may add its own.
    for (int i = 0; i < steps && fuzzer.errors().isEmpty(); ++i)
        fuzzer.step();
    fuzzer.finish();

    QVERIFY2(fuzzer.errors().isEmpty(), qPrintable(fuzzer.errors().join(u'\n')));
    // The streams must reach the state machine, not only its guards (short
    // runs asked for by hand may not get that far).
    if (steps >= 3000) {
        QVERIFY(fuzzer.messages() > 100);
        QVERIFY(fuzzer.scenes() > 0);
    }
}

PRESENTER_TEST_GUILESS_MAIN(TestUsbHidFuzz)
#include "tst_usbhid_fuzz.moc"
