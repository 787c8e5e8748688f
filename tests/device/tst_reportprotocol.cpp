/*
 * Checks the byte layouts exchanged with the clicker, in both directions and without a device.
 * Incoming data is copied into a buffer, unscrambled, checked against its sum and routed by byte 0
 * to one method of a handler. Outgoing requests are built plain, scrambled with a key taken from
 * the clock and handed to the HID manager. The stages are tested alone against bytes written out
 * by hand, while outputSend and receive run them together. RecordingHandler and FakeHidManager
 * stand at the two ends, and the logger is opened first because several tests compare the exact
 * lines logged.
 */
#include "device/HotKey.h"
#include "device/ReportProtocol.h"

#include "base/Clock.h"
#include "diagnostics/Logger.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <map>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

// QByteArray::fromHex() skips characters that are not hex digits, so the spaces between the bytes
// only help the reader.
QByteArray fromHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Gives spaced upper-case hex, so a failed comparison prints readable bytes. Expected values have
// to be written in exactly this form.
template <typename Bytes> QByteArray hexOf(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ')
        .toUpper();
}

// Shorter input is padded with zeros and longer input is cut at the report length, so a row may
// list just the bytes it cares about: "A1 03" stands for A1 03 and seven zeros.
std::array<quint8, InputReportLength> reportOf(const char *hex)
{
    const QByteArray raw = fromHex(hex);
    std::array<quint8, InputReportLength> report{};
    std::copy_n(raw.constData(), std::min<qsizetype>(raw.size(), qsizetype(report.size())), report.begin());
    return report;
}

// A plain report as the clicker sends it: checksum added, scrambled with key.
QByteArray wireReport(const char *plainHex, quint8 key)
{
    std::array<quint8, InputReportLength> report = reportOf(plainHex);
    // Encoding also writes the key into byte 3 and the sum into byte 8, so whatever plainHex holds
    // there is replaced.
    inputReportEncode(report, key);
    return QByteArray(reinterpret_cast<const char *>(report.data()), qsizetype(report.size()));
}

// Notes which handler got which report.
class RecordingHandler : public InputReportHandler
{
public:
    QStringList calls;
    QByteArray lastReport;

    void replyScene(InputReportView report) override { note("replyScene", report); }
    void replyIdInfo(InputReportView report) override { note("replyIdInfo", report); }
    void replyStatus(InputReportView report) override { note("replyStatus", report); }
    void replyBlack(InputReportView report) override { note("replyBlack", report); }
    void replyKeyValue(InputReportView report) override { note("replyKeyValue", report); }
    void replyCustomerKey(InputReportView report) override { note("replyCustomerKey", report); }
    void replySelfMarkup(InputReportView report) override { note("replySelfMarkup", report); }

private:
    // Keeps the bytes as text, because the view only refers to the caller's buffer and says
    // nothing about how long that lives.
    void note(const QString &name, InputReportView report)
    {
        calls << name;
        lastReport = hexOf(report);
    }
};

// Takes every output report; fails on request.
class FakeHidManager : public HidManager
{
public:
    std::vector<QByteArray> sent;
    bool failSend = false;

    OpenResult open(const HidMatch &, HidManagerListener *) override { return OpenResult::Ok; }
    bool close() override { return true; }
    std::optional<qint64> deviceProperty(HidDeviceId, const QString &) const override { return {}; }
    bool setReport(HidDeviceId, const quint8 *data, std::size_t length) override
    {
        // The attempt is recorded before the result is decided, so a failed send is counted too.
        // outputSendFailureIsLogged relies on this to see that there was no second try.
        sent.emplace_back(reinterpret_cast<const char *>(data), qsizetype(length));
        return !failSend;
    }
    bool closeDevice(HidDeviceId) override { return true; }
};

} // namespace

// Lets QTest carry StatusRequestFields as a data column, as statusRequest_data does. The macro
// belongs at global scope, outside the namespaces.
Q_DECLARE_METATYPE(Presenter::StatusRequestFields)

class TestReportProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputParse_data();
    void inputParse();
    void inputParseShortBuffer();
    void inputEncodeRoundTrip();
    void outputEncode_data();
    void outputEncode();
    void outputEncodeShortBuffer();
    void outputKeyFollowsClock_data();
    void outputKeyFollowsClock();
    void outputSend();
    void outputSendFailureIsLogged();
    void restTime_data();
    void restTime();
    void alarmRest_data();
    void alarmRest();
    void statusRequest_data();
    void statusRequest();
    void statusRequestSize_data();
    void statusRequestSize();
    void keyConfiguration();
    void sceneDecode_data();
    void sceneDecode();
    void idInfoDecode_data();
    void idInfoDecode();
    void statusDecode_data();
    void statusDecode();
    void blackAndMarkupDecode();
    void customerKeyDecode_data();
    void customerKeyDecode();
    void route_data();
    void route();
    void receive_data();
    void receive();
    void receiveNeverReadsStaleBytes();
    void receiveNeverWritesPastBuffer();
};

void TestReportProtocol::initTestCase()
{
    // Opens the day's file, so its creation line is not taken for a message.
    Logger::sharedManager();
    QVERIFY(!logLines().isEmpty());
}

void TestReportProtocol::inputParse_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("unscrambled");
    QTest::addColumn<bool>("valid");

    // Byte 3 carries the key, inverted and with its two hex digits swapped: 1D inverts to E2,
    // which swaps to 2E. The other bytes are XORed with it, so 8F becomes A1 and the sum FE
    // becomes D0. That matches A1 + 01 + 00 + 2E + 05 + FB + 00 + 00 = 1D0, of which the low byte
    // counts.
    QTest::newRow("scene report") << fromHex("8F 2F 2E 1D 2B D5 2E 2E FE")
                                  << QByteArray("A1 01 00 2E 05 FB 00 00 D0") << true;
    // FF inverts to key 00, and XOR with 00 changes nothing. The sum is taken with the recovered
    // key in byte 3, not with the FF received: A5 + 01 + 05 + 00 = AB.
    QTest::newRow("key byte FF means no scrambling")
        << fromHex("A5 01 05 FF 00 00 00 00 AB") << QByteArray("A5 01 05 00 00 00 00 00 AB") << true;
    QTest::newRow("key FF, only the sum decides")
        << fromHex("A5 01 05 FF 00 00 00 00 AC") << QByteArray("A5 01 05 00 00 00 00 00 AC") << false;
    // A report with a wrong sum is still unscrambled in place; only the return value tells that
    // its contents must not be used.
    QTest::newRow("bad checksum") << fromHex("8F 2F 2E 1D 2B D5 2E 2E FF")
                                  << QByteArray("A1 01 00 2E 05 FB 00 00 D1") << false;
    QTest::newRow("payload changed") << fromHex("8F 2F 2E 1D 2B D4 2E 2E FE")
                                     << QByteArray("A1 01 00 2E 05 FA 00 00 D0") << false;
    // Seven times FF with key 00 adds up to 6F9, and only F9 is kept.
    QTest::newRow("sum wraps") << fromHex("FF FF FF FF FF FF FF FF F9")
                               << QByteArray("FF FF FF 00 FF FF FF FF F9") << true;
}

void TestReportProtocol::inputParse()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, unscrambled);
    QFETCH(bool, valid);

    InputReportBuffer buffer{};
    std::copy(received.begin(), received.end(), buffer.begin());
    // A marker beyond the report, to show that neither the unscrambling nor the sum reaches into
    // the padding.
    buffer[12] = 0x77;
    QCOMPARE(inputReportParse(buffer), valid);
    QCOMPARE(hexOf(std::span(buffer).first(InputReportLength)), unscrambled);
    QCOMPARE(buffer[12], quint8(0x77)); // only the first nine bytes count
}

void TestReportProtocol::inputParseShortBuffer()
{
    std::array<quint8, 8> report = {0x8F, 0x2F, 0x2E, 0x1D, 0x2B, 0xD5, 0x2E, 0x2E};
    const auto before = report;
    QVERIFY(!inputReportParse(report));
    // A report without its checksum byte is refused before anything is unscrambled, so the caller
    // gets its bytes back as they were.
    QCOMPARE(report, before);
}

void TestReportProtocol::inputEncodeRoundTrip()
{
    // The key shares the report with the data and is stored in altered form, so all 256 values are
    // tried, including 00, which leaves the data as it is, and FF.
    for (int key = 0; key < 256; ++key) {
        const QByteArray wire = wireReport("A3 61 00 00 78 56 34 12", quint8(key));
        std::array<quint8, InputReportLength> report = reportOf(wire.toHex().constData());
        QVERIFY(inputReportParse(report));
        // Byte 3 was given as 00 and comes back as the key: parsing leaves the recovered key
        // there, and it does not return to the plain value.
        QCOMPARE(hexOf(std::span(report).first(8)),
            QByteArray("A3 61 00 ") + hexOf(std::array{quint8(key)}) + " 78 56 34 12");
    }
    // The worked example comes out of the same key.
    QCOMPARE(hexOf(wireReport("A1 01 00 00 05 FB 00 00", 0x2E)), QByteArray("8F 2F 2E 1D 2B D5 2E 2E FE"));
}

void TestReportProtocol::outputEncode_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("wire");

    // Bytes 0 to 5 are XORed with the key, so 5A becomes 21. Byte 6 carries the inverted key, 7B
    // as 84. Byte 7 is the sum of the six plain bytes, 5A + 01 + 32 + 01 = 8E, XORed with the key
    // to give F5. Unlike in an input report, the key is not part of the sum.
    QTest::newRow("status request, key 7B")
        << fromHex("5A 00 01 00 32 01 00 00") << 0x7B << QByteArray("21 7B 7A 7B 49 7A 84 F5");
    QTest::newRow("key 0 leaves the payload")
        << fromHex("5A 00 01 00 32 01 00 00") << 0x00 << QByteArray("5A 00 01 00 32 01 FF 8E");
    // Bytes 6 and 7 belong to the encoder, so what the caller left there must neither survive nor
    // enter the sum.
    QTest::newRow("stale key and sum replaced")
        << fromHex("5A 00 01 00 32 01 EE EE") << 0x00 << QByteArray("5A 00 01 00 32 01 FF 8E");
    // 7A and five times FF add up to 575, of which 75 is kept; XORed with FF it becomes 8A.
    QTest::newRow("sum wraps") << fromHex("7A FF FF FF FF FF 00 00") << 0xFF
                               << QByteArray("85 00 00 00 00 00 00 8A");
    // A receiver may take longer reports. The bytes after the eighth are neither scrambled nor
    // summed and stay 0.
    QTest::newRow("tail untouched") << fromHex("5A 00 01 00 32 01 00 00 00 00 00 00") << 0x7B
                                    << QByteArray("21 7B 7A 7B 49 7A 84 F5 00 00 00 00");
}

void TestReportProtocol::outputEncode()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, key);
    QFETCH(QByteArray, wire);

    std::vector<quint8> report(payload.begin(), payload.end());
    QVERIFY(outputReportEncode(report, quint8(key)));
    QCOMPARE(hexOf(report), wire);
}

void TestReportProtocol::outputEncodeShortBuffer()
{
    std::array<quint8, 7> report = {0x5A, 0, 1, 0, 0x32, 1, 0};
    const auto before = report;
    QVERIFY(!outputReportEncode(report, 0x7B));
    // Refusing must come before the first write, or the caller would be left with a half-scrambled
    // report.
    QCOMPARE(report, before);
}

void TestReportProtocol::outputKeyFollowsClock_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("key");
    QTest::newRow("low byte 7B") << qint64(0x6543217B) << 0x7B;
    QTest::newRow("low byte 00") << qint64(0x65432100) << 0x00;
    QTest::newRow("low byte FF") << qint64(0x654321FF) << 0xFF;
}

void TestReportProtocol::outputKeyFollowsClock()
{
    QFETCH(qint64, seconds);
    QFETCH(int, key);
    QCOMPARE(int(outputReportKey(seconds)), key);
}

void TestReportProtocol::outputSend()
{
    FakeHidManager manager;
    ManualClock clock;
    // The low byte of these seconds is 7B, the key of the worked example in outputEncode_data.
    clock.setUnixSeconds(0x6543217B);
    const StatusRequestFields fields{.sceneOpen = true, .scene = 1, .speed = 50};

    std::vector<quint8> report = statusRequestBuild(fields, 8);
    QVERIFY(outputReportSend(manager, 7, report, clock));
    clock.advanceMs(900); // the same second keeps the key
    // Encoding works in place, so each send starts from a freshly built report; a reused one would
    // be scrambled twice.
    report = statusRequestBuild(fields, 8);
    QVERIFY(outputReportSend(manager, 7, report, clock));
    clock.advanceMs(100); // the next one changes it
    report = statusRequestBuild(fields, 8);
    QVERIFY(outputReportSend(manager, 7, report, clock));

    QCOMPARE(manager.sent.size(), std::size_t(3));
    QCOMPARE(manager.sent[0].toHex(' ').toUpper(), QByteArray("21 7B 7A 7B 49 7A 84 F5"));
    QCOMPARE(manager.sent[1], manager.sent[0]);
    // The clock now reads ...7C, so the same payload goes out differently: 5A becomes 26, the
    // inverted key is 83 and the sum 8E becomes F2.
    QCOMPARE(manager.sent[2].toHex(' ').toUpper(), QByteArray("26 7C 7D 7C 4E 7D 83 F2"));

    // Nothing goes out without a receiver or with a too small report.
    report = statusRequestBuild(fields, 8);
    // Device id 0 stands for no receiver. Neither this call nor the next reaches the manager,
    // which is why the count stays at 3.
    QVERIFY(!outputReportSend(manager, 0, report, clock));
    std::array<quint8, 7> small{0x5A};
    QVERIFY(!outputReportSend(manager, 7, small, clock));
    QCOMPARE(manager.sent.size(), std::size_t(3));
}

void TestReportProtocol::outputSendFailureIsLogged()
{
    FakeHidManager manager;
    manager.failSend = true;
    ManualClock clock;
    std::vector<quint8> report = statusRequestBuild({}, 8);
    bool sent = true;
    const QStringList logged = messagesLoggedBy([&] { sent = outputReportSend(manager, 7, report, clock); });
    QVERIFY(!sent);
    QCOMPARE(manager.sent.size(), std::size_t(1)); // tried once, not repeated
    QCOMPARE(logged, QStringList{"发送数据失败!"});
}

void TestReportProtocol::restTime_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<int>("minutes");
    QTest::newRow("0") << 0u << 0;
    QTest::newRow("1") << 1u << 1;
    QTest::newRow("59") << 59u << 1;
    QTest::newRow("60") << 60u << 1;
    // Minutes are rounded up, so a started minute counts in full and 0 is shown only when nothing
    // is left.
    QTest::newRow("61") << 61u << 2;
    QTest::newRow("3600") << 3600u << 60;
}

void TestReportProtocol::restTime()
{
    QFETCH(quint32, seconds);
    QFETCH(int, minutes);
    QCOMPARE(int(reportRestTime(seconds)), minutes);
}

void TestReportProtocol::alarmRest_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<quint32>("interval");
    QTest::addColumn<int>("minutes");
    QTest::newRow("just started") << 0LL << 600u << 10;
    // 599 seconds remain, which rounds up to 10 minutes; the display drops to 9 only once 540 are
    // left.
    QTest::newRow("one second in") << 1LL << 600u << 10;
    QTest::newRow("last second") << 599LL << 600u << 1;
    QTest::newRow("run out") << 600LL << 600u << 0;
    // 600 - 5000 is negative and has to end at 0. In unsigned arithmetic it would wrap to a huge
    // rest time.
    QTest::newRow("long over") << 5000LL << 600u << 0;
    // With the start still ahead, the wait is added to the interval: 60 + 60 seconds make 2
    // minutes.
    QTest::newRow("starts in a minute") << -60LL << 60u << 2;
}

void TestReportProtocol::alarmRest()
{
    QFETCH(qint64, elapsed);
    QFETCH(quint32, interval);
    QFETCH(int, minutes);
    const qint64 start = 1'700'000'000;
    QCOMPARE(int(alarmRestMinutes(start + elapsed, start, interval)), minutes);
}

void TestReportProtocol::statusRequest_data()
{
    QTest::addColumn<StatusRequestFields>("fields");
    QTest::addColumn<QByteArray>("report");

    // Byte 2 holds the scene and byte 4 the speed, 50 being 32 in hex. Bytes 6 and 7 stay 0 here
    // because outputReportEncode() fills them.
    QTest::newRow("scene 1, speed 50") << StatusRequestFields{.sceneOpen = true, .scene = 1, .speed = 50}
                                       << QByteArray("5A 00 01 00 32 01 00 00");
    // Byte 2 combines scene 3 with the markup bit 08 to give 0B. The rest time has one byte, so
    // 300, which is 12C in hex, is sent as 2C.
    QTest::newRow("every flag") << StatusRequestFields{true, true, true, true, true, true, 3, true, 300, 100}
                                << QByteArray("5A 73 0B 2C 64 01 00 00");
    // A scene number counts only together with sceneOpen; otherwise byte 2 stays 0.
    QTest::newRow("scene number while closed")
        << StatusRequestFields{.sceneOpen = false, .scene = 2} << QByteArray("5A 00 00 00 00 01 00 00");
    // The markup bit does not depend on an open scene, unlike the scene number that shares its
    // byte.
    QTest::newRow("markup alone") << StatusRequestFields{.selfMarkup = true}
                                  << QByteArray("5A 00 08 00 00 01 00 00");
    // The overtime flag sets bit 02 of byte 1, but without alarmOpen the 5 minutes are dropped and
    // byte 3 stays 0.
    QTest::newRow("rest time only while running") << StatusRequestFields{
        .alarmOvertime = true, .restMinutes = 5} << QByteArray("5A 02 00 00 00 01 00 00");
    // The two requests use bits 20 and 40 of byte 1, together 60, and can go out in the same
    // report.
    QTest::newRow("asks for identity and bindings")
        << StatusRequestFields{.notGotId = true, .unGetPresenterKeys = true, .speed = 100}
        << QByteArray("5A 60 00 00 64 01 00 00");
    QTest::newRow("bindings changed")
        << StatusRequestFields{.alarmOpen = true, .keyDirty = true, .restMinutes = 1}
        << QByteArray("5A 11 00 01 00 01 00 00");
}

void TestReportProtocol::statusRequest()
{
    QFETCH(StatusRequestFields, fields);
    QFETCH(QByteArray, report);
    QCOMPARE(hexOf(statusRequestBuild(fields, 8)), report);
}

void TestReportProtocol::statusRequestSize_data()
{
    QTest::addColumn<int>("maxOutputLength");
    QTest::addColumn<int>("length");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("7") << 7 << 0;
    QTest::newRow("8") << 8 << 8;
    QTest::newRow("64") << 64 << 64;
}

void TestReportProtocol::statusRequestSize()
{
    QFETCH(int, maxOutputLength);
    QFETCH(int, length);
    const StatusRequestFields fields{.notGotId = true, .speed = 50};
    const PackedKeySlots packed = {0x05, 0x08, 0x06, 0xE9, 0x00};
    // Both builders share one rule: below 8 bytes they return an empty report, and from 8 on the
    // report is as long as the receiver accepts, filled up with zeros.
    for (const std::vector<quint8> &report : {statusRequestBuild(fields, std::size_t(maxOutputLength)),
             keyConfigurationBuild(packed, true, true, std::size_t(maxOutputLength))}) {
        QCOMPARE(int(report.size()), length);
        for (std::size_t i = 6; i < report.size(); ++i)
            QCOMPARE(report[i], quint8(0));
    }
}

void TestReportProtocol::keyConfiguration()
{
    // Slot 0 "Copy", slot 1 "VolumeUp", packed as the settings store does.
    PackedKeySlots packed{};
    const HotKey bindings[] = {HotKey::initWithCode("Copy", 8, 6, 255),
        HotKey::initWithCode("VolumeUp", HotKey::ConsumerModifiers, 233, 255)};
    for (int slot = 0; slot < 2; ++slot) {
        quint8 value[2];
        // The first packed byte holds the kinds, two bits for each slot, and the value bytes
        // follow in pairs. Kind 1 in slot 0 and kind 2 in slot 1 give 1 + (2 << 2) = 09.
        keySlotPack(packed.data(), slot, bindings[slot].getConfiguration(value), value);
    }
    // Packing must ignore a slot number past the last one. Otherwise kind 3 would turn 09 into 39,
    // or the two EE bytes would land outside the array.
    keySlotPack(packed.data(), 2, 3, std::array<quint8, 2>{0xEE, 0xEE}.data()); // no third slot

    QCOMPARE(hexOf(keyConfigurationBuild(packed, false, false, 8)), QByteArray("7A 09 08 06 E9 00 00 00"));
    // The flags share byte 1 with the kinds: the first adds 10 and the second 20, leaving the low
    // four bits alone.
    QCOMPARE(hexOf(keyConfigurationBuild(packed, true, false, 8)), QByteArray("7A 19 08 06 E9 00 00 00"));
    QCOMPARE(hexOf(keyConfigurationBuild(packed, false, true, 8)), QByteArray("7A 29 08 06 E9 00 00 00"));

    // The same bindings reported back by the clicker.
    const CustomerKeyReport stored = customerKeyReportDecode(reportOf("A8 09 00 00 08 06 E9 00"));
    // The report packs both kinds into byte 1, while the record puts each kind in front of its two
    // value bytes. Bytes 2 and 3 are skipped; byte 3 is where the key travels.
    QCOMPARE(hexOf(stored.record), QByteArray("01 08 06 02 E9 00"));
}

void TestReportProtocol::sceneDecode_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("aperture");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");

    using A = SceneReport::Aperture;
    // Movement is in bytes 4 and 5 as signed values, so FB reads as -5. The key 2E in byte 3 has
    // no effect on the result.
    QTest::newRow("worked example") << fromHex("A1 01 00 2E 05 FB 00 00") << 1 << true << int(A::None) << 5
                                    << -5;
    QTest::newRow("switch scene") << fromHex("A1 03") << 3 << false << int(A::None) << 0 << 0;
    QTest::newRow("released") << fromHex("A1 00") << 0 << false << int(A::None) << 0 << 0;
    // The low three bits are kept as the state, but held() is not true for every nonzero one: 3
    // and 5 count as released, 1 as held.
    QTest::newRow("state 5 is released") << fromHex("A1 05") << 5 << false << int(A::None) << 0 << 0;
    QTest::newRow("enlarge") << fromHex("A1 08") << 0 << false << int(A::Enlarge) << 0 << 0;
    QTest::newRow("shrink") << fromHex("A1 10") << 0 << false << int(A::Shrink) << 0 << 0;
    // Bits 08 and 10 ask for opposite changes; when both are set, enlarging wins. They do not leak
    // into the state, which stays 0.
    QTest::newRow("both: enlarge") << fromHex("A1 18") << 0 << false << int(A::Enlarge) << 0 << 0;
    QTest::newRow("held and shrink") << fromHex("A1 11") << 1 << true << int(A::Shrink) << 0 << 0;
    QTest::newRow("extremes") << fromHex("A1 01 00 00 80 7F") << 1 << true << int(A::None) << -128 << 127;
}

void TestReportProtocol::sceneDecode()
{
    QFETCH(QByteArray, report);
    QFETCH(int, state);
    QFETCH(bool, held);
    QFETCH(int, aperture);
    QFETCH(int, dx);
    QFETCH(int, dy);

    const SceneReport scene = sceneReportDecode(reportOf(report.toHex().constData()));
    QCOMPARE(int(scene.state), state);
    QCOMPARE(scene.held(), held);
    QCOMPARE(int(scene.aperture), aperture);
    QCOMPARE(int(scene.dx), dx);
    QCOMPARE(int(scene.dy), dy);
}

void TestReportProtocol::idInfoDecode_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<quint32>("deviceId");
    QTest::addColumn<QString>("text");

    // The number is kept unsigned, but its text is that of a signed 32-bit value, so FFFFFFFF is
    // written as -1. Printing the unsigned field directly would give a different text for ids with
    // the top bit set.
    QTest::newRow("all bits") << fromHex("A3 61 00 00 FF FF FF FF") << 0x61 << 0xFFFFFFFFu << "-1";
    // The id starts at byte 4 with its lowest byte: 78 56 34 12 is 12345678 in hex. Byte 1 is the
    // firmware version.
    QTest::newRow("little-endian") << fromHex("A3 60 00 00 78 56 34 12") << 0x60 << 0x12345678u
                                   << "305419896";
    QTest::newRow("top bit") << fromHex("A3 FF 00 00 00 00 00 80") << 0xFF << 0x80000000u << "-2147483648";
    QTest::newRow("zero") << fromHex("A3 00") << 0 << 0u << "0";
}

void TestReportProtocol::idInfoDecode()
{
    QFETCH(QByteArray, report);
    QFETCH(int, firmware);
    QFETCH(quint32, deviceId);
    QFETCH(QString, text);

    const IdInfoReport info = idInfoReportDecode(reportOf(report.toHex().constData()));
    QCOMPARE(int(info.firmwareVersion), firmware);
    QCOMPARE(info.deviceId, deviceId);
    QCOMPARE(deviceIdText(info.deviceId), text);
}

void TestReportProtocol::statusDecode_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("flags"); // low, charging, full, acknowledged as bits 0..3
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("resync");

    // The level is held between 1 and 10, so 0 is raised to 1, and 11 and 255 are lowered to 10.
    QTest::newRow("level 0 reads 1") << fromHex("A5 00 00") << 0 << 1 << false;
    QTest::newRow("level 1") << fromHex("A5 00 01") << 0 << 1 << false;
    QTest::newRow("level 10") << fromHex("A5 00 0A") << 0 << 10 << false;
    QTest::newRow("level 11 reads 10") << fromHex("A5 00 0B") << 0 << 10 << false;
    QTest::newRow("level 255 reads 10") << fromHex("A5 00 FF") << 0 << 10 << false;
    // Only the low four bits of byte 1 are flags; the upper four are set here and must change
    // nothing.
    QTest::newRow("every flag") << fromHex("A5 FF 05") << 0x0F << 5 << false;
    QTest::newRow("low battery") << fromHex("A5 01 02") << 0x01 << 2 << false;
    QTest::newRow("charging and full") << fromHex("A5 06 0A") << 0x06 << 10 << false;
    // Resync needs both bytes in this order, A5 in byte 4 and 5A in byte 5, and is independent of
    // the flags and the level.
    QTest::newRow("resync") << fromHex("A5 00 07 00 A5 5A") << 0 << 7 << true;
    QTest::newRow("resync bytes swapped") << fromHex("A5 00 07 00 5A A5") << 0 << 7 << false;
}

void TestReportProtocol::statusDecode()
{
    QFETCH(QByteArray, report);
    QFETCH(int, flags);
    QFETCH(int, level);
    QFETCH(bool, resync);

    const StatusReport status = statusReportDecode(reportOf(report.toHex().constData()));
    QCOMPARE(status.batteryLow, bool(flags & 1));
    QCOMPARE(status.charging, bool(flags & 2));
    QCOMPARE(status.full, bool(flags & 4));
    QCOMPARE(status.overtimeAcknowledged, bool(flags & 8));
    QCOMPARE(int(status.batteryLevel), level);
    QCOMPARE(status.resync, resync);
}

void TestReportProtocol::blackAndMarkupDecode()
{
    QVERIFY(blackReportDecode(reportOf("A6 01")).toggle);
    QVERIFY(!blackReportDecode(reportOf("A6 02")).toggle);
    // Bit 0 alone decides, which is why FF toggles and 02 does not.
    QVERIFY(blackReportDecode(reportOf("A6 FF")).toggle);

    using V = SelfMarkupReport::Value;
    const std::map<int, V> values = {
        {0x00, V::Off}, {0x01, V::On}, {0x02, V::Erase}, {0x03, V::Ignored}, {0x04, V::Off}, {0xFD, V::On}};
    for (const auto &[byte, value] : values) {
        std::array<quint8, InputReportLength> report = reportOf("AA");
        report[1] = quint8(byte);
        QCOMPARE(selfMarkupReportDecode(report).value, value);
    }
}

void TestReportProtocol::customerKeyDecode_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("laserKeyFunc");
    QTest::addColumn<bool>("laserKeyDClickFunc");

    QTest::newRow("Copy and VolumeUp")
        << fromHex("A8 09 00 00 08 06 E9 00") << QByteArray("01 08 06 02 E9 00") << false << false;
    // 33 splits into kind 3 for slot 0, kind 0 for slot 1 and the bits 10 and 20 for the two laser
    // settings.
    QTest::newRow("function and none, both laser bits")
        << fromHex("A8 33 00 00 07 00 00 00") << QByteArray("03 07 00 00 00 00") << true << true;
    // CE has its top two bits set, and they are dropped. The rest gives kind 2 for slot 0, kind 3
    // for slot 1 and both laser bits clear.
    QTest::newRow("upper bits ignored")
        << fromHex("A8 CE 00 00 01 02 03 04") << QByteArray("02 01 02 03 03 04") << false << false;
}

void TestReportProtocol::customerKeyDecode()
{
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, record);
    QFETCH(bool, laserKeyFunc);
    QFETCH(bool, laserKeyDClickFunc);

    const CustomerKeyReport keys = customerKeyReportDecode(reportOf(report.toHex().constData()));
    QCOMPARE(hexOf(keys.record), record);
    QCOMPARE(keys.laserKeyFunc, laserKeyFunc);
    QCOMPARE(keys.laserKeyDClickFunc, laserKeyDClickFunc);
}

void TestReportProtocol::route_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("logLine");

    // A null log line means that the report must be routed silently, as scene and status reports
    // are.
    QTest::newRow("A1") << 0xA1 << "replyScene" << QString();
    QTest::newRow("A3") << 0xA3 << "replyIdInfo"
                        << "USB设备ID接收成功";
    QTest::newRow("A5") << 0xA5 << "replyStatus" << QString();
    QTest::newRow("A6") << 0xA6 << "replyBlack"
                        << "黑屏命令";
    QTest::newRow("A7") << 0xA7 << "replyKeyValue"
                        << "USB查询键值信息";
    QTest::newRow("A8") << 0xA8 << "replyCustomerKey"
                        << "USB自定义按键接收成功";
    QTest::newRow("AA") << 0xAA << "replySelfMarkup"
                        << "全时标注命令";
    // A type without a handler leaves one log line naming it as two hex digits, so 00 appears as
    // 0x00. The list includes 5A, the type byte of the status request that goes the other way.
    for (int type : {0xA2, 0xA4, 0xA9, 0x00, 0x5A, 0xFF})
        QTest::addRow("%02X", type) << type << QString() << QString::asprintf("无法识别到命令：0x%02X", type);
}

void TestReportProtocol::route()
{
    QFETCH(int, type);
    QFETCH(QString, handler);
    QFETCH(QString, logLine);

    // Byte 8 is not the sum of the others, and the report is routed all the same: routing expects
    // a report that was parsed before and does not check it again.
    std::array<quint8, InputReportLength> report = reportOf("00 01 02 03 04 05 06 07 08");
    report[0] = quint8(type);
    RecordingHandler recorder;
    InputReportResult result{};
    const QStringList logged = messagesLoggedBy([&] { result = inputReportRoute(report, recorder); });

    QCOMPARE(logged, logLine.isNull() ? QStringList() : QStringList{logLine});
    QCOMPARE(recorder.calls, handler.isNull() ? QStringList() : QStringList{handler});
    QCOMPARE(result, handler.isNull() ? InputReportResult::Unknown : InputReportResult::Routed);
    if (!handler.isNull())
        QCOMPARE(recorder.lastReport, hexOf(report));
}

void TestReportProtocol::receive_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QStringList>("logged");

    const QByteArray scene = fromHex("8F 2F 2E 1D 2B D5 2E 2E FE");
    QTest::newRow("worked example") << scene << int(InputReportResult::Routed) << "replyScene"
                                    << QStringList();
    // Receivers may deliver more than nine bytes. The padding is neither summed nor shown to the
    // handler, so its value does not matter.
    QTest::newRow("padded to 20") << scene + QByteArray(11, '\x55') << int(InputReportResult::Routed)
                                  << "replyScene" << QStringList();
    QTest::newRow("64 bytes") << scene + QByteArray(55, '\xAA') << int(InputReportResult::Routed)
                              << "replyScene" << QStringList();
    // A bad sum is reported only through the result: no handler runs and nothing is logged.
    QTest::newRow("bad checksum") << fromHex("8F 2F 2E 1D 2B D5 2E 2E FF")
                                  << int(InputReportResult::BadChecksum) << QString() << QStringList();
    QTest::newRow("8 bytes") << scene.left(8) << int(InputReportResult::TooShort) << QString()
                             << QStringList();
    QTest::newRow("empty") << QByteArray() << int(InputReportResult::TooShort) << QString() << QStringList();
    QTest::newRow("identity") << wireReport("A3 61 00 00 FF FF FF FF", 0x5C) << int(InputReportResult::Routed)
                              << "replyIdInfo" << QStringList{"USB设备ID接收成功"};
    // The sum is right, so the report passes the parser and fails only at routing. This separates
    // Unknown from BadChecksum.
    QTest::newRow("unknown type") << wireReport("A9 01", 0x13) << int(InputReportResult::Unknown) << QString()
                                  << QStringList{"无法识别到命令：0xA9"};
}

void TestReportProtocol::receive()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, result);
    QFETCH(QString, handler);
    QFETCH(QStringList, logged);

    InputReportBuffer buffer;
    // Starts with leftovers rather than zeros, so a result that depended on bytes not received
    // would show.
    buffer.fill(0xEE);
    RecordingHandler recorder;
    InputReportResult got{};
    const QStringList lines = messagesLoggedBy([&] {
        // Runs the whole path of copying, parsing and routing; the log is captured around it
        // because routing writes its line during the call.
        got = inputReportReceive(
            buffer, reinterpret_cast<const quint8 *>(wire.constData()), std::size_t(wire.size()), recorder);
    });
    QCOMPARE(int(got), result);
    QCOMPARE(recorder.calls, handler.isNull() ? QStringList() : QStringList{handler});
    QCOMPARE(lines, logged);
}

void TestReportProtocol::receiveNeverReadsStaleBytes()
{
    // The buffer still holds a whole valid report as received; a shorter one
    // that agrees with its first eight bytes must not pass on its ninth.
    const QByteArray wire = fromHex("8F 2F 2E 1D 2B D5 2E 2E FE");
    InputReportBuffer buffer{};
    std::copy(wire.begin(), wire.end(), buffer.begin());
    RecordingHandler recorder;
    // The buffer is in its received state, so if the length were ignored, the old ninth byte FE
    // would complete the sum and the report would be routed.
    for (std::size_t length = 0; length < InputReportLength; ++length) {
        QCOMPARE(
            inputReportReceive(buffer, reinterpret_cast<const quint8 *>(wire.constData()), length, recorder),
            InputReportResult::TooShort);
    }
    // A null pointer is answered as TooShort whatever length is claimed, and must not be read.
    QCOMPARE(inputReportReceive(buffer, nullptr, 9, recorder), InputReportResult::TooShort);
    QVERIFY(recorder.calls.isEmpty());
}

void TestReportProtocol::receiveNeverWritesPastBuffer()
{
    // Members lie in memory in the order declared, so a write outside the buffer at either end
    // would land in one of the guards filled with C3.
    struct Guarded
    {
        std::array<quint8, 16> before;
        InputReportBuffer buffer;
        std::array<quint8, 64> after;
    } memory;
    memory.before.fill(0xC3);
    memory.after.fill(0xC3);
    memory.buffer.fill(0);

    QByteArray wire = fromHex("8F 2F 2E 1D 2B D5 2E 2E FE");
    wire += QByteArray(64 - wire.size(), '\x11');
    RecordingHandler recorder;
    QCOMPARE(inputReportReceive(memory.buffer, reinterpret_cast<const quint8 *>(wire.constData()),
                 std::size_t(wire.size()), recorder),
        InputReportResult::Routed);
    // The handler gets exactly the nine report bytes, although 64 were received.
    QCOMPARE(recorder.lastReport, QByteArray("A1 01 00 2E 05 FB 00 00 D0"));
    // The guards are checked after a full successful run, so copying, unscrambling and routing are
    // all covered.
    for (quint8 b : memory.before)
        QCOMPARE(b, quint8(0xC3));
    for (quint8 b : memory.after)
        QCOMPARE(b, quint8(0xC3));
    // The copied tail is the report's own, not left over from before.
    for (std::size_t i = InputReportLength; i < memory.buffer.size(); ++i)
        QCOMPARE(memory.buffer[i], quint8(0x11));
}

PRESENTER_TEST_GUILESS_MAIN(TestReportProtocol)
#include "tst_reportprotocol.moc"
