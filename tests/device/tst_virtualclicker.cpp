/*
 * Checks the virtual clicker against the desktop's own report builders, parser and decoders, so
 * both ends have to agree on the wire format. Most cases attach a Capture, drive the clicker
 * through key presses, output reports or its own clock, and compare what it sent. Answers to a
 * query are held back until flush(), so a case has to call it before looking at them. The bindings
 * cases also go through ClickerMemory, whose file carries the bindings from one clicker to the
 * next.
 */
#include "device/ReportProtocol.h"
#include "device/VirtualClicker.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

namespace {

// Collects the clicker's reports, unscrambled with the desktop's own check.
struct Capture
{
    // The sink keeps a pointer to this object, so a Capture must stay where it is, uncopied, for
    // as long as the clicker may send.
    explicit Capture(VirtualClicker &clicker)
    {
        clicker.setReportSink([this](const QByteArray &report) { wire << report; });
    }
    QList<InputReportBuffer> plain() const
    {
        QList<InputReportBuffer> result;
        for (const QByteArray &report : wire) {
            InputReportBuffer buffer{};
            // Longer reports are cut to the buffer and shorter ones leave zeros at its end.
            std::copy_n(
                report.constData(), std::min<qsizetype>(report.size(), buffer.size()), buffer.begin());
            // A report that fails the check stays in the list with type 0, so positions still
            // match wire and a comparison with a real type fails.
            if (!inputReportParse(buffer))
                buffer[0] = 0;
            result << buffer;
        }
        return result;
    }
    QList<QByteArray> wire;
};

// A status request as the desktop would send it at some second.
std::vector<quint8> request(quint8 flags, quint8 key)
{
    StatusRequestFields fields;
    // Takes four bits and drops the others: 0x70 sets keyDirty, notGotId and unGetPresenterKeys.
    fields.alarmOvertime = flags & 0x02;
    fields.keyDirty = flags & 0x10;
    fields.notGotId = flags & 0x20;
    fields.unGetPresenterKeys = flags & 0x40;
    fields.speed = 50;
    std::vector<quint8> report = statusRequestBuild(fields, 8);
    // Encoding comes last, because a byte changed afterwards no longer fits the checksum;
    // refusesBadOutput() relies on that.
    outputReportEncode(report, key);
    return report;
}

} // namespace

class TestVirtualClicker : public QObject
{
    Q_OBJECT

private slots:
    void wireFormat();
    void statusCadence();
    void answers_data();
    void answers();
    void refusesBadOutput();
    void storesKeyAnswer();
    void bindingsSurviveRestart();
    void memoryFile_data();
    void memoryFile();
    void redLaserIsSilent();
    void overtimeAcknowledged();
};

void TestVirtualClicker::wireFormat()
{
    // Laser held, 5 right and 5 up, scrambled with key 0x2E.
    const auto wire = VirtualClicker::encodeInput(ReportScene, {0x01, 0x00, 0x05, 0xFB, 0x00, 0x00}, 0x2E);
    const QByteArray bytes(reinterpret_cast<const char *>(wire.data()), qsizetype(wire.size()));
    // Type and payload are XORed with the key: A1 gives 8F, 01 gives 2F, 05 gives 2B, and FB,
    // which is -5, gives D5. The payload fills bytes 1, 2 and 4 to 7; the encoder supplies bytes 3
    // and 8.
    QCOMPARE(VirtualClicker::scriptLine(bytes), QStringLiteral("in 8F 2F 2E 1D 2B D5 2E 2E FE"));

    // Every report gets a key of its own and the receiver's length.
    VirtualClicker clicker(11);
    clicker.setReportLength(20);
    Capture capture(clicker);
    for (int i = 0; i < 50; ++i)
        clicker.pressBlackScreen();
    // The button press is the same each time, so neighbours can differ on the wire only through
    // the key.
    for (qsizetype i = 1; i < capture.wire.size(); ++i)
        QVERIFY(capture.wire[i] != capture.wire[i - 1]);
    for (const InputReportBuffer &plain : capture.plain()) {
        QCOMPARE(plain[0], quint8(ReportBlack));
        QCOMPARE(plain[1], quint8(0x01));
    }
    QCOMPARE(capture.wire.first().size(), 20);
    // The nine report bytes are followed by 11 plain zeros up to the length of 20; the filler is
    // not scrambled.
    QCOMPARE(capture.wire.first().mid(9), QByteArray(11, '\0'));
}

void TestVirtualClicker::statusCadence()
{
    VirtualClicker clicker;
    clicker.setBattery({7, true, true, false});
    Capture capture(clicker);
    clicker.advance(1200);
    QCOMPARE(capture.wire.size(), 3); // at 0, 500 and 1000 ms
    const InputReportBuffer status = capture.plain().first();
    QCOMPARE(status[0], quint8(ReportStatus));
    // The first two flags of the battery setting show up as the two low bits, the 7 as byte 2.
    QCOMPARE(status[1], quint8(0x03));
    QCOMPARE(status[2], quint8(7));

    clicker.powerOff();
    clicker.advance(5000);
    clicker.pressLaser();
    // While the clicker is off, neither 5000 ms nor a key press adds a report.
    QCOMPARE(capture.wire.size(), 3);
    clicker.powerOn();
    // Switching on sends a status at once and starts the 500 ms anew. On the old rhythm the next
    // would have come after 300 ms, within the 499 that must stay silent.
    QCOMPARE(capture.wire.size(), 4);
    clicker.advance(499);
    QCOMPARE(capture.wire.size(), 4);
    clicker.advance(1);
    QCOMPARE(capture.wire.size(), 5);
}

void TestVirtualClicker::answers_data()
{
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<QByteArray>("types");

    QTest::newRow("nothing asked") << quint8(0x00) << QByteArray();
    QTest::newRow("identity") << quint8(0x20) << QByteArray("\xA3");
    QTest::newRow("identity and bindings") << quint8(0x60) << QByteArray("\xA3\xA8");
    // Bit 0x20 brings A3, 0x40 brings A8 and 0x10 brings A7. The order of the answers is fixed and
    // is not that of the bits.
    QTest::newRow("everything") << quint8(0x70) << QByteArray("\xA3\xA8\xA7");
}

void TestVirtualClicker::answers()
{
    QFETCH(quint8, flags);
    QFETCH(QByteArray, types);

    VirtualClicker clicker;
    clicker.setDeviceId(0xA1B2C3D4);
    clicker.setFirmwareVersion(96);
    clicker.setBindings({0x09, {0x08, 0x06}, {0xE9, 0x00}});
    Capture capture(clicker);
    // Asked twice before it answers: each answer goes once.
    for (int i = 0; i < 2; ++i) {
        const auto report = request(flags, 0x40);
        clicker.receiveOutput(report.data(), report.size());
    }
    QCOMPARE(clicker.statusRequests(), 2);
    // receiveOutput() only notes what was asked; nothing goes out from inside the call.
    QVERIFY(capture.wire.isEmpty());
    clicker.flush();

    QByteArray got;
    for (const InputReportBuffer &plain : capture.plain()) {
        got.append(char(plain[0]));
        if (plain[0] == ReportIdInfo) {
            const IdInfoReport info = idInfoReportDecode(InputReportView(plain.data(), InputReportLength));
            QCOMPARE(info.deviceId, 0xA1B2C3D4u);
            QCOMPARE(info.firmwareVersion, quint8(96));
        }
        if (plain[0] == ReportCustomerKey) {
            const CustomerKeyReport keys
                = customerKeyReportDecode(InputReportView(plain.data(), InputReportLength));
            // The first byte, 0x09, comes back as the two numbers 1 and 2, each in front of its
            // own pair of bytes.
            QCOMPARE(keys.record, (KeyConfigurationRecord{1, 0x08, 0x06, 2, 0xE9, 0x00}));
        }
    }
    // Compares order and number as well: a repeated answer would make the string longer.
    QCOMPARE(got, types);
}

void TestVirtualClicker::refusesBadOutput()
{
    VirtualClicker clicker;
    Capture capture(clicker);
    auto report = request(0x20, 0x12);
    // Damages the report after encoding, so the checksum fails; the next call offers one byte less
    // than the eight needed. Both must count as rejected, not as requests.
    report[7] ^= 0x80;
    clicker.receiveOutput(report.data(), report.size());
    clicker.receiveOutput(report.data(), 7);
    QCOMPARE(clicker.rejectedOutputs(), 2);
    QCOMPARE(clicker.statusRequests(), 0);
    // The damaged report asked for the identity, so an answer wrongly queued would come out here.
    clicker.flush();
    QVERIFY(capture.wire.isEmpty());
}

void TestVirtualClicker::storesKeyAnswer()
{
    VirtualClicker clicker;
    std::vector<quint8> answer = keyConfigurationBuild({0x0B, 0x06, 0x00, 0xEA, 0x00}, true, false, 8);
    outputReportEncode(answer, 0x99);
    clicker.receiveOutput(answer.data(), answer.size());
    // The stored first byte is 0x0B with 0x10 added, which stands for the true passed to
    // keyConfigurationBuild().
    QVERIFY(clicker.bindings() == (VirtualClicker::Bindings{0x1B, {0x06, 0x00}, {0xEA, 0x00}}));
}

// A demo clicker keeps what the desktop wrote, as the real one does in its
// memory: a new clicker on the same file answers the stored-keys query
// with it.
void TestVirtualClicker::bindingsSurviveRestart()
{
    QTemporaryDir dir;
    // The folders state/presenter do not exist yet, so save() has to create them.
    const QString path = dir.filePath(QStringLiteral("state/presenter/demo-clicker"));
    const VirtualClicker::Bindings written{0x1B, {0x06, 0x00}, {0xEA, 0x00}};
    {
        // The block ends this clicker's life before the next one starts, so the bindings can come
        // from the file alone.
        VirtualClicker clicker;
        clicker.setBindings(ClickerMemory::load(path));
        // Loading a file that does not exist gives the default bindings.
        QVERIFY(clicker.bindings() == VirtualClicker::Bindings{});
        int saves = 0;
        clicker.setBindingsListener([&](const VirtualClicker::Bindings &bindings) {
            ++saves;
            // A failed QVERIFY here leaves only the lambda, though the test still counts as
            // failed.
            QVERIFY(ClickerMemory::save(path, bindings));
        });
        std::vector<quint8> answer = keyConfigurationBuild({0x0B, 0x06, 0x00, 0xEA, 0x00}, true, false, 8);
        outputReportEncode(answer, 0x99);
        clicker.receiveOutput(answer.data(), answer.size());
        // The same bindings again change nothing.
        clicker.receiveOutput(answer.data(), answer.size());
        QCOMPARE(saves, 1);
    }
    VirtualClicker restarted;
    restarted.setBindings(ClickerMemory::load(path));
    QVERIFY(restarted.bindings() == written);
    Capture capture(restarted);
    const auto report = request(0x40, 0x21);
    restarted.receiveOutput(report.data(), report.size());
    restarted.flush();
    QCOMPARE(capture.plain().size(), 1);
    const InputReportBuffer keys = capture.plain().first();
    QCOMPARE(keys[0], quint8(ReportCustomerKey));
    QCOMPARE(keys[1], quint8(0x1B));
    QCOMPARE(keys[4], quint8(0x06));
    QCOMPARE(keys[6], quint8(0xEA));
}

void TestVirtualClicker::memoryFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("read");
    QTest::newRow("five bytes") << QByteArray("1B 06 00 EA 00\n") << true;
    QTest::newRow("four bytes") << QByteArray("1B 06 00 EA\n") << false;
    QTest::newRow("not hexadecimal") << QByteArray("1B 06 00 EA ZZ\n") << false;
    // 100 is valid hexadecimal, but 256 does not fit a byte, and one bad value makes load() refuse
    // the whole file.
    QTest::newRow("too large") << QByteArray("1B 06 00 EA 100\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// A damaged file gives the clicker's factory bindings, never garbage.
void TestVirtualClicker::memoryFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo-clicker"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // Closing writes out the buffered bytes, so load() sees the complete contents.
    file.close();
    const VirtualClicker::Bindings expected
        = read ? VirtualClicker::Bindings{0x1B, {0x06, 0x00}, {0xEA, 0x00}} : VirtualClicker::Bindings{};
    QVERIFY(ClickerMemory::load(path) == expected);
}

void TestVirtualClicker::redLaserIsSilent()
{
    VirtualClicker clicker;
    clicker.setBindings({KeyLaserModeBit, {}, {}});
    Capture capture(clicker);
    clicker.pressLaser();
    clicker.move(10, 10);
    clicker.doublePressLaser();
    clicker.releaseLaser();
    QVERIFY(capture.wire.isEmpty());
    // The aperture keys still belong to the desktop.
    clicker.aperture(true);
    // Nothing was captured before, so the first report is the one from the aperture key.
    QCOMPARE(capture.plain().first()[1], quint8(0x08));
}

void TestVirtualClicker::overtimeAcknowledged()
{
    VirtualClicker clicker;
    Capture capture(clicker);
    const auto report = request(0x02, 0x01);
    clicker.receiveOutput(report.data(), report.size());
    clicker.advance(1000);
    const QList<InputReportBuffer> plain = capture.plain();
    QCOMPARE(plain.size(), 3);
    QCOMPARE(plain[0][1] & 0x08, 0x08);
    // The acknowledgement goes out once: the report at 0 ms carries the bit, the one at 500 ms no
    // longer does.
    QCOMPARE(plain[1][1] & 0x08, 0);
}

PRESENTER_TEST_GUILESS_MAIN(TestVirtualClicker)
#include "tst_virtualclicker.moc"
