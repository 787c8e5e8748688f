/*
 * Drives a simulated HID receiver by script: a test writes command lines to an input file or FIFO,
 * opens the receiver on it and compares what the listener recorded, as strings, with what the
 * script should cause. Apart from an attach at the head, which is reported before open() returns,
 * events arrive through the event loop, so the tests wait with QTRY_COMPARE. Reports sent the
 * other way are read back from an output file as lines of hex. Each test has its own directory and
 * a fresh listener, and a warning it did not announce makes it fail.
 */
#include "platform/SimulatedReceiver.h"

#include "RecordingListener.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Presenter;

namespace {

// Vendor, product, usage page and usage, in that order; maxSizes() reads the same four values back
// as device properties.
const HidMatch receiver{0x0C45, 0x8206, 0xFF00, 1};

// Adds to the end and creates the file if needed, so it serves both to write a script and to
// extend one that is being read. The file is closed, and so flushed, on return. A failed check
// leaves only this helper: the test is marked as failed but runs on.
void append(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(text), text.size());
}

// A file that cannot be opened also gives an empty array, so an empty result does not prove that
// the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// fromHex() skips the spaces and takes either case.
QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(hexText);
}

// Returns what setReport() returns: false for a device that is unknown or closed, or a report over
// the maximum size.
bool send(SimulatedReceiver &sim, HidDeviceId device, const QByteArray &report)
{
    return sim.setReport(
        device, reinterpret_cast<const quint8 *>(report.constData()), std::size_t(report.size()));
}

} // namespace

// The listener is a member, so it outlives the receiver that each test creates on its stack and
// that reports to it.
class TestSimulatedReceiver : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void script();
    void waitHoldsBackTheRest();
    void malformedLines_data();
    void malformedLines();
    void commentsAndBlanks();
    void outputLines();
    void maxSizes();
    void appendedLines();
    void unfinishedLastLine();
    void longestLine_data();
    void longestLine();
    void fifo();
    void secondReceiver();
    void closedDevice();
    void missingInput();

private:
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingListener m_listener;
};

// Qt Test calls this before every test and every data row. The warning filter has to be set here
// because Qt Test clears it after each test function; messages announced with ignoreMessage() are
// exempt.
void TestSimulatedReceiver::init()
{
    // Only the complaints a test expects may reach standard error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Replacing the pointer deletes the previous test's directory with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Also drops an onMatched hook, which may refer to local variables of the test before.
    m_listener = RecordingListener();
}

void TestSimulatedReceiver::script()
{
    // Hex may be in either case and a byte may have one digit: "fd" is recorded as FD and "5 0" as
    // 05 00.
    append(path("in"), "attach\nin A1 01 00 5C 03 fd 00 00 11\nwait 10\nin 5 0\ndetach\n");
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // The receiver attached at the head is there when open() returns; the
    // reports come from the event loop.
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    QTRY_COMPARE(m_listener.events,
        (QStringList{QStringLiteral("matched 1"), QStringLiteral("report 1: A1 01 00 5C 03 FD 00 00 11"),
            QStringLiteral("report 1: 05 00"), QStringLiteral("removed 1")}));
}

void TestSimulatedReceiver::waitHoldsBackTheRest()
{
    QElapsedTimer elapsed;
    QList<qint64> times;
    append(path("in"), "attach\nwait 300\nin A5 00\n");
    SimulatedReceiver sim(path("in"));
    // The clock starts when the attach is reported, just before the wait begins, so the time at
    // the second event covers the whole 300 ms.
    m_listener.onMatched = [&](HidDeviceId) { elapsed.start(); };
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events.size(), 1);
    QTRY_COMPARE(m_listener.events.size(), 2);
    QVERIFY2(elapsed.elapsed() >= 300, qPrintable(QString::number(elapsed.elapsed())));
}

// Each row is a line that must be refused. Commands are case-sensitive, and "in" and "detach" are
// refused here for lack of an attached device, not for their form.
void TestSimulatedReceiver::malformedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("unknown command") << QByteArray("jump 3");
    QTest::newRow("upper-case command") << QByteArray("ATTACH");
    QTest::newRow("attach with a word") << QByteArray("attach big");
    QTest::newRow("attach with three sizes") << QByteArray("attach 20 8 4");
    QTest::newRow("negative size") << QByteArray("attach -1");
    QTest::newRow("in without bytes") << QByteArray("in");
    QTest::newRow("in with a non-hex byte") << QByteArray("in A1 ZZ");
    QTest::newRow("in with three digits") << QByteArray("in A10");
    QTest::newRow("in before attach") << QByteArray("in A1 00");
    QTest::newRow("detach before attach") << QByteArray("detach");
    QTest::newRow("detach with an argument") << QByteArray("detach now");
    QTest::newRow("wait without a time") << QByteArray("wait");
    QTest::newRow("wait with a fraction") << QByteArray("wait 1.5");
}

void TestSimulatedReceiver::malformedLines()
{
    QFETCH(QByteArray, line);
    append(path("in"), line + "\nattach\nin 01\n");
    // The line is escaped because it may hold pattern characters, such as the dot in "wait 1.5",
    // and the $ requires the message to end with it. The test fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral(":1: .*skipped: ")
            + QRegularExpression::escape(QString::fromLatin1(line)) + u'$'));
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // Skipped, and the lines after it still run.
    QTRY_COMPARE(
        m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("report 1: 01")}));
}

void TestSimulatedReceiver::commentsAndBlanks()
{
    // Spaces, tabs and a carriage return around a command are dropped, and runs of them separate
    // words. None of these lines may warn, and the commented-out report must not appear.
    append(path("in"), "# a receiver\n\n   \t\n  attach   \r\n# in 01\nin\t02  03\n");
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(
        m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("report 1: 02 03")}));
}

void TestSimulatedReceiver::outputLines()
{
    append(path("in"), "attach\n");
    SimulatedReceiver sim(path("in"), path("out"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.lastMatched, HidDeviceId(1));

    QVERIFY(send(sim, 1, bytes("5A 21 00 64 00 00 3C 99")));
    // Written through at once, without waiting for close.
    QCOMPARE(contents(path("out")), QByteArray("5A 21 00 64 00 00 3C 99\n"));
    QVERIFY(send(sim, 1, bytes("7a 0f")));
    QCOMPARE(contents(path("out")), QByteArray("5A 21 00 64 00 00 3C 99\n7A 0F\n"));

    // No device 2 was attached, so the report is refused and leaves no line in the output.
    QVERIFY(!send(sim, 2, bytes("5A")));
    QCOMPARE(contents(path("out")).count('\n'), 2);
}

// The sizes after "attach" are the input maximum and then the output maximum; without them they
// are 20 and 8. An unknown property or an unknown device gives no value.
void TestSimulatedReceiver::maxSizes()
{
    append(path("in"), "attach\nattach 30 12\n");
    SimulatedReceiver sim(path("in"), path("out"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events.size(), 2);

    QCOMPARE(sim.deviceProperty(1, QStringLiteral("MaxInputReportSize")), std::optional<qint64>(20));
    QCOMPARE(sim.deviceProperty(1, QStringLiteral("MaxOutputReportSize")), std::optional<qint64>(8));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("MaxInputReportSize")), std::optional<qint64>(30));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("MaxOutputReportSize")), std::optional<qint64>(12));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("VendorID")), std::optional<qint64>(0x0C45));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("ProductID")), std::optional<qint64>(0x8206));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("PrimaryUsagePage")), std::optional<qint64>(0xFF00));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("PrimaryUsage")), std::optional<qint64>(1));
    QCOMPARE(sim.deviceProperty(2, QStringLiteral("LocationID")), std::nullopt);
    QCOMPARE(sim.deviceProperty(3, QStringLiteral("VendorID")), std::nullopt);

    // Up to the maximum in each direction, and not a byte more.
    QVERIFY(send(sim, 2, QByteArray(12, '\x01')));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("13 bytes refused, the maximum is 12")));
    QVERIFY(!send(sim, 2, QByteArray(13, '\x01')));
    // Only the report of 12 bytes was written; the refused one left no partial line.
    QCOMPARE(contents(path("out")).count('\n'), 1);

    const QByteArray thirty = QByteArray(30, '\x11').toHex(' ');
    const QByteArray thirtyOne = QByteArray(31, '\x11').toHex(' ');
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(":4: 31 bytes exceed .* size 30")));
    append(path("in"), "in " + thirty + "\nin " + thirtyOne + "\n");
    QTRY_COMPARE(m_listener.events.size(), 3);
    // Gives a wrongly accepted second report time to show up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(m_listener.events.size(), 3);
    QCOMPARE(m_listener.events[2], QStringLiteral("report 2: ") + QString::fromLatin1(thirty.toUpper()));
}

void TestSimulatedReceiver::appendedLines()
{
    append(path("in"), "attach\n");
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events.size(), 1);

    append(path("in"), "in A1 01\n");
    QTRY_COMPARE(m_listener.events.size(), 2);
    // A line arriving in two writes is one line.
    append(path("in"), "in A1");
    // Long enough for the receiver to come across the half line. If it ran "in A1" at this point,
    // there would be a report of A1 alone and the last event would not be A1 02.
    QTest::qWait(60);
    append(path("in"), " 02\n");
    QTRY_COMPARE(m_listener.events.size(), 3);
    QCOMPARE(m_listener.events.last(), QStringLiteral("report 1: A1 02"));
}

// A last line that has no newline when the receiver opens the file is still run.
void TestSimulatedReceiver::unfinishedLastLine()
{
    append(path("in"), "attach\nin A1 03");
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(
        m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("report 1: A1 03")}));
}

// A line still without its newline may grow to 1048576 bytes; one byte more
// and it is not a script, skipped with a warning, and the next line runs.
void TestSimulatedReceiver::longestLine_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1048576 bytes") << 1048576 << true;
    QTest::newRow("1048577 bytes") << 1048577 << false;
}

void TestSimulatedReceiver::longestLine()
{
    QFETCH(int, length);
    QFETCH(bool, kept);
    // "in 01" takes 5 bytes and spaces fill the rest, 1048571 of them for the longest line kept.
    // They are dropped when the line is read, so the report is the single byte 01.
    append(path("in"), "attach\nin 01" + QByteArray(length - 5, ' '));
    if (!kept)
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("a line of more than 1048576 bytes .* skipped")));
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QStringList expected{QStringLiteral("matched 1")};
    if (kept) {
        expected << QStringLiteral("report 1: 01");
        QTRY_COMPARE(m_listener.events, expected);
    } else {
        QTRY_COMPARE(m_listener.events, expected);
    }
    // The leading newline only ends the long line: a kept line must not run a second time, and a
    // skipped one must leave no remainder behind.
    append(path("in"), "\nin 02\n");
    expected << QStringLiteral("report 1: 02");
    QTRY_COMPARE(m_listener.events, expected);
}

void TestSimulatedReceiver::fifo()
{
    const QByteArray in = QFile::encodeName(path("in.fifo"));
    const QByteArray out = QFile::encodeName(path("out.fifo"));
    QCOMPARE(::mkfifo(in.constData(), 0600), 0);
    QCOMPARE(::mkfifo(out.constData(), 0600), 0);
    SimulatedReceiver sim(path("in.fifo"), path("out.fifo"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);

    // Writers come and go; the receiver keeps reading.
    for (const char *line : {"attach\n", "in 0A 0B\n"}) {
        // Opening a FIFO for writing without blocking fails when nobody has it open for reading.
        // Success on the second pass therefore shows that the receiver kept its end open after the
        // first writer left.
        const int writer = ::open(in.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(writer >= 0);
        QCOMPARE(::write(writer, line, strlen(line)), ssize_t(strlen(line)));
        ::close(writer);
        // Lets the receiver read the line and meet the end of input before the next writer comes.
        QTest::qWait(20);
    }
    QTRY_COMPARE(
        m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("report 1: 0A 0B")}));

    // Sent while nobody reads the output FIFO; a reader arriving later gets it.
    QVERIFY(send(sim, 1, bytes("5A 20")));
    // Without blocking, so that a missing report makes the comparison fail instead of hanging the
    // test.
    const int reader = ::open(out.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    char buffer[64];
    const ssize_t length = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A failed read returns -1, and QByteArray would take a negative size to mean a
    // zero-terminated string; the max() turns it into an empty array.
    QCOMPARE(QByteArray(buffer, int(std::max<ssize_t>(length, 0))), QByteArray("5A 20\n"));
}

// Reports and detach go to the receiver attached last among those still there, so once 2 is
// removed, "in 02" reaches 1.
void TestSimulatedReceiver::secondReceiver()
{
    append(path("in"), "attach\nattach\nin 01\ndetach\nin 02\ndetach\n");
    SimulatedReceiver sim(path("in"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events,
        (QStringList{QStringLiteral("matched 1"), QStringLiteral("matched 2"), QStringLiteral("report 2: 01"),
            QStringLiteral("removed 2"), QStringLiteral("report 1: 02"), QStringLiteral("removed 1")}));
}

void TestSimulatedReceiver::closedDevice()
{
    append(path("in"), "attach\n");
    SimulatedReceiver sim(path("in"), path("out"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events.size(), 1);

    QVERIFY(sim.closeDevice(1));
    // A device can be closed once; after that its id is no longer accepted, for sending either.
    QVERIFY(!sim.closeDevice(1));
    QVERIFY(!send(sim, 1, bytes("5A")));
    // For a closed device "in" and "detach" pass without an event and without a warning, unlike
    // before any attach. The next receiver gets id 2: the number of a closed one is not used
    // again.
    append(path("in"), "in 01\ndetach\nattach\n");
    QTRY_COMPARE(m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("matched 2")}));
    QVERIFY(contents(path("out")).isEmpty());
}

void TestSimulatedReceiver::missingInput()
{
    // Announced before the receiver exists, so the warning is expected whenever it comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot read .*/absent")));
    SimulatedReceiver sim(path("absent"));
    QCOMPARE(sim.open(receiver, &m_listener), HidManager::OpenResult::OpenFailed);

    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("neither a FIFO nor a regular file")));
    // A directory exists but is no source of lines, so it is refused with a message of its own and
    // the same result.
    SimulatedReceiver directory(m_dir->path());
    QCOMPARE(directory.open(receiver, &m_listener), HidManager::OpenResult::OpenFailed);
}

PRESENTER_TEST_GUILESS_MAIN(TestSimulatedReceiver)
#include "tst_simulatedreceiver.moc"
