/*
 * Checks the parser that reduces a HID report descriptor to its primary usage, its longest input
 * and output reports in bytes and whether reports are numbered. parse() compares complete
 * descriptors with hand-computed summaries, and truncated() requires that input ending inside an
 * item gives no result at all. The descriptors are hex text, decoded by hex().
 */
#include "platform/HidReportDescriptor.h"
#include "tests/support/TestMain.h"

#include <QTest>

using Presenter::HidDescriptorSummary;
using Presenter::parseHidReportDescriptor;

Q_DECLARE_METATYPE(HidDescriptorSummary)

namespace {

// Spaces in the text are skipped by fromHex(), so the items can be written apart.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Takes sizes in whole bytes, with the report number counted in when there is one.
HidDescriptorSummary summary(quint32 page, quint32 usage, quint32 in, quint32 out, bool numbered)
{
    HidDescriptorSummary s;
    s.usagePage = page;
    s.usage = usage;
    s.maxInputReportSize = in;
    s.maxOutputReportSize = out;
    s.numberedReports = numbered;
    return s;
}

// A receiver's vendor interface: 20 bytes in, 8 bytes out, no report numbers.
const char *const vendorInterface = "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 14 09 01 81 02"
                                    " 95 08 09 01 91 02 C0";

// A keyboard (report 1: modifiers, reserved byte, six keys in; five LEDs and
// padding out) and a consumer control (report 2: one 16-bit usage in).
const char *const keyboardAndConsumer
    = "05 01 09 06 A1 01 85 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01"
      " 95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 26 FF 00 05 07"
      " 19 00 2A FF 00 81 00 C0"
      " 05 0C 09 01 A1 01 85 02 15 00 26 FF 03 19 00 2A FF 03 75 10 95 01 81 00 C0";

} // namespace

class TestHidReportDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void truncated_data();
    void truncated();
};

void TestHidReportDescriptor::parse_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<HidDescriptorSummary>("expected");

    QTest::newRow("vendor interface") << hex(vendorInterface) << summary(0xFF00, 1, 20, 8, false);
    // Report 1 takes in 8 + 8 + 48 bits = 8 bytes, plus the number byte 9; out, 5 + 3 bits = 1
    // byte, plus one 2. Report 2 has only 2 + 1 = 3 bytes in, so it does not set the maximum.
    QTest::newRow("numbered reports: longest plus the number byte")
        << hex(keyboardAndConsumer) << summary(0x01, 0x06, 9, 2, true);
    // Read as little-endian, the data is 0xFF000001: the upper half is page 0xFF00, the lower
    // usage 1. It overrides the page 01 set just before.
    QTest::newRow("four-byte usage names its own page")
        << hex("05 01 0B 01 00 00 FF A1 01 75 08 95 04 81 02 C0") << summary(0xFF00, 1, 4, 0, false);
    // A1 00 opens a physical collection, A1 01 an application collection; the first of the latter
    // at top level decides.
    QTest::newRow("top-level physical collection is not the primary usage") << hex(
        "05 01 09 01 A1 00 C0 06 00 FF 09 02 A1 01 75 08 95 02 91 02 C0") << summary(0xFF00, 2, 0, 2, false);
    QTest::newRow("nested application collection does not count")
        << hex("05 0C 09 01 A1 01 05 01 09 02 A1 01 C0 75 01 95 03 81 02 C0")
        << summary(0x0C, 1, 1, 0, false);
    // 16 bits are counted after the push. The pop brings back 8-bit fields, so two of them add 16
    // more: 32 bits, 4 bytes. Without the pop it would be 48 bits.
    QTest::newRow("push and pop restore the report size")
        << hex("06 00 FF 09 01 A1 01 75 08 A4 75 10 95 01 81 02 B4 95 02 81 02 C0")
        << summary(0xFF00, 1, 4, 0, false);
    // FE starts a long item with 2 data bytes and tag 10; AA BB must not be read as items.
    QTest::newRow("long item skipped")
        << hex("FE 02 10 AA BB 06 00 FF 09 01 A1 01 75 08 95 03 81 02 C0") << summary(0xFF00, 1, 3, 0, false);
    // Nine fields of one bit need 2 bytes.
    QTest::newRow("bits rounded up to whole bytes")
        << hex("06 00 FF 09 01 A1 01 75 01 95 09 81 02 C0") << summary(0xFF00, 1, 2, 0, false);
    // No items is valid input with an all-zero summary, not a failure.
    QTest::newRow("empty") << QByteArray() << summary(0, 0, 0, 0, false);
}

void TestHidReportDescriptor::parse()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(HidDescriptorSummary, expected);

    const auto result = parseHidReportDescriptor(
        std::span(reinterpret_cast<const quint8 *>(descriptor.constData()), std::size_t(descriptor.size())));
    // An empty result must stop the test here, before the fields are read.
    QVERIFY(result);
    QCOMPARE(result->usagePage, expected.usagePage);
    QCOMPARE(result->usage, expected.usage);
    QCOMPARE(result->maxInputReportSize, expected.maxInputReportSize);
    QCOMPARE(result->maxOutputReportSize, expected.maxOutputReportSize);
    QCOMPARE(result->numberedReports, expected.numberedReports);
}

void TestHidReportDescriptor::truncated_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    // The application collection before the cut is complete, yet the whole descriptor is refused
    // rather than summarised in part.
    QTest::newRow("two-byte item cut after one byte") << hex("06 00 FF 09 01 A1 01 26 FF");
    QTest::newRow("four-byte item cut") << hex("06 00 FF 0B 01 00");
    // The size byte is there, the tag byte is not.
    QTest::newRow("long item header cut") << hex("FE 05");
    // Announces 5 data bytes and has 2.
    QTest::newRow("long item data cut") << hex("FE 05 10 01 02");
}

void TestHidReportDescriptor::truncated()
{
    QFETCH(QByteArray, descriptor);
    QVERIFY(!parseHidReportDescriptor(
        std::span(reinterpret_cast<const quint8 *>(descriptor.constData()), std::size_t(descriptor.size()))));
}

PRESENTER_TEST_APPLESS_MAIN(TestHidReportDescriptor)
#include "tst_hidreportdescriptor.moc"
