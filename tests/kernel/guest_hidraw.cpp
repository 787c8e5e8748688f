// The hidraw manager against a real kernel and a real udev: runs only inside
// the test machine that tests/kernel/run.sh boots, where it is started as
// root and at once becomes the seat's user (uid 1000, no groups). What it
// opens, it opens as that user, with the access udev's rules gave; root is
// kept only to make devices through /dev/uhid and to hold and resume udev.

#include "platform/HidrawManager.h"

#include "UhidReceiver.h"
#include "tests/platform/RecordingListener.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace Presenter;
using Presenter::Testing::UhidReceiver;

namespace {

constexpr uid_t seatUser = 1000;
// Opened while still root: one per device a test holds at once.
std::array<int, 3> uhidFds{-1, -1, -1};

const HidMatch receiver{0x0C45, 0x8206, 0xFF00, 1};
// udev under software emulation takes its time.
constexpr int udevTimeout = 30000;

void becomeSeatUser()
{
    for (int &fd : uhidFds)
        fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // The saved ids stay root's, for the few commands that need root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(seatUser, seatUser, 0) != 0
        || ::setresuid(seatUser, seatUser, 0) != 0) {
        std::perror("cannot become the seat's user");
        std::exit(1);
    }
}

bool runAsRoot(const QStringList &command)
{
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] {
        if (::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
            ::_exit(126);
    });
    process.start();
    return process.waitForFinished(udevTimeout) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool settleUdev()
{
    return runAsRoot({QStringLiteral("udevadm"), QStringLiteral("settle"), QStringLiteral("--timeout=30")});
}

// Holds udev's event queue: new nodes stay as the kernel made them (root's
// alone) and no event reaches a monitor until resumed.
bool holdUdev(bool hold)
{
    return runAsRoot({QStringLiteral("udevadm"), QStringLiteral("control"),
        hold ? QStringLiteral("--stop-exec-queue") : QStringLiteral("--start-exec-queue")});
}

// The hidraw node of the HID device 0c45:PRODUCT now present, by its uevent.
QString nodeOf(quint32 product)
{
    const QString wanted
        = QStringLiteral("HID_ID=0003:00000C45:%1").arg(product, 8, 16, QLatin1Char('0')).toUpper();
    const QDir classDir(QStringLiteral("/sys/class/hidraw"));
    for (const QString &name : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile uevent(classDir.filePath(name) + QStringLiteral("/device/uevent"));
        if (uevent.open(QIODevice::ReadOnly)
            && QString::fromLatin1(uevent.readAll()).split(u'\n').contains(wanted, Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class TestGuestHidraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void matchesByRealProperties();
    void inputReportLengths_data();
    void inputReportLengths();
    void outputReportHasReportNumber();
    void hotPlugBothWays();
    void lateRemovalWithUdevHeld();
    void startWhileUdevHeld_data();
    void startWhileUdevHeld();

private:
    // A receiver through uhid, the manager open on it, the match seen.
    void openOnReceiver();
    // A report through the device reaches the listener as this device's.
    void reportPasses(UhidReceiver &device, HidDeviceId id);
    QString lastEvent() const { return m_listener.events.isEmpty() ? QString() : m_listener.events.last(); }

    std::unique_ptr<UhidReceiver> m_a;
    std::unique_ptr<UhidReceiver> m_b;
    std::unique_ptr<UhidReceiver> m_c;
    std::unique_ptr<HidrawManager> m_manager;
    RecordingListener m_listener;
};

void TestGuestHidraw::initTestCase()
{
    QCOMPARE(::geteuid(), seatUser);
    for (int fd : uhidFds)
        QVERIFY2(fd >= 0, "no /dev/uhid: run inside the test machine, as root");
    QVERIFY2(settleUdev(), "udevd does not answer");
    QVERIFY2(!QFileInfo::exists(QStringLiteral("/dev/hidraw0")), "a hidraw node is there before the tests");
}

void TestGuestHidraw::cleanup()
{
    m_manager.reset();
    holdUdev(false);
    m_a.reset();
    m_b.reset();
    m_c.reset();
    settleUdev();
    m_listener = RecordingListener();
}

void TestGuestHidraw::openOnReceiver()
{
    m_a = std::make_unique<UhidReceiver>(uhidFds[0]);
    QVERIFY(m_a->plug());
    QVERIFY(settleUdev());
    m_manager = std::make_unique<HidrawManager>();
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
}

void TestGuestHidraw::reportPasses(UhidReceiver &device, HidDeviceId id)
{
    const QByteArray report = QByteArray::fromHex("A5 00 08 00 00 00 00 00 AD");
    QVERIFY(device.input(report));
    QTRY_COMPARE_WITH_TIMEOUT(
        lastEvent(), QStringLiteral("report %1: %2").arg(id).arg(hex(report)), udevTimeout);
}

void TestGuestHidraw::matchesByRealProperties()
{
    // Beside it: the same ids with a keyboard's usage page, and another product.
    m_b = std::make_unique<UhidReceiver>(uhidFds[1]);
    m_c = std::make_unique<UhidReceiver>(uhidFds[2]);
    QVERIFY(m_b->plug(0x8206, Testing::keyboardDescriptor));
    QVERIFY(m_c->plug(0x8207));
    openOnReceiver();
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::optional<qint64>(0x0C45));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("ProductID")), std::optional<qint64>(0x8206));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsagePage")), std::optional<qint64>(0xFF00));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsage")), std::optional<qint64>(1));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxInputReportSize")), std::optional<qint64>(9));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxOutputReportSize")), std::optional<qint64>(8));
    reportPasses(*m_a, 1);
    // Neither of the others was taken, so only the receiver's unplug is told.
    QVERIFY(m_b->unplug());
    QVERIFY(m_c->unplug());
    QVERIFY(m_a->unplug());
    QTRY_COMPARE_WITH_TIMEOUT(lastEvent(), QStringLiteral("removed 1"), udevTimeout);
    QCOMPARE(m_listener.events.size(), 3);
}

void TestGuestHidraw::inputReportLengths_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("9 bytes, the descriptor's size")
        << QByteArray::fromHex("A1 01 00 5C 03 FD 00 00 11") << true;
    QTest::newRow("8 bytes, one short") << QByteArray::fromHex("A1 01 00 5C 03 FD 00 00") << false;
    QTest::newRow("5 bytes") << QByteArray::fromHex("01 02 03 04 05") << false;
    QTest::newRow("10 bytes, one long") << QByteArray::fromHex("A1 01 00 5C 03 FD 00 00 11 22") << true;
    QTest::newRow("20 bytes") << QByteArray::fromHex("0102030405060708090A0B0C0D0E0F1011121314") << true;
}

void TestGuestHidraw::inputReportLengths()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, delivered);
    openOnReceiver();
    // A report of the right size follows; once it is in, the one before
    // has either been delivered or dropped.
    const QByteArray next = QByteArray::fromHex("A6 01 02 03 04 05 06 07 08");
    QVERIFY(m_a->input(report));
    QVERIFY(m_a->input(next));
    QTRY_COMPARE_WITH_TIMEOUT(lastEvent(), QStringLiteral("report 1: %1").arg(hex(next)), udevTimeout);
    QStringList expected{QStringLiteral("matched 1")};
    if (delivered)
        expected << QStringLiteral("report 1: %1").arg(hex(report)); // whole, as sent
    expected << QStringLiteral("report 1: %1").arg(hex(next));
    QCOMPARE(m_listener.events, expected);
}

void TestGuestHidraw::outputReportHasReportNumber()
{
    openOnReceiver();
    const quint8 report[] = {0x5A, 0x21, 0x00, 0x64, 0x00, 0x00, 0x3C, 0x99};
    QVERIFY(m_manager->setReport(1, report, sizeof report));
    int type = -1;
    const std::optional<QByteArray> got = m_a->output(udevTimeout, &type);
    QVERIFY(got);
    // The report number 0 of a device without numbered reports comes along.
    QCOMPARE(hex(*got), QStringLiteral("00 5A 21 00 64 00 00 3C 99"));
    QCOMPARE(type, int(UHID_OUTPUT_REPORT));
    QVERIFY(!m_manager->setReport(2, report, sizeof report));
}

void TestGuestHidraw::hotPlugBothWays()
{
    m_manager = std::make_unique<HidrawManager>();
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QVERIFY(m_listener.events.isEmpty());
    m_a = std::make_unique<UhidReceiver>(uhidFds[0]);
    for (HidDeviceId id : {1, 2}) {
        QVERIFY(m_a->plug());
        QTRY_COMPARE_WITH_TIMEOUT(lastEvent(), QStringLiteral("matched %1").arg(id), udevTimeout);
        reportPasses(*m_a, id);
        QVERIFY(m_a->unplug());
        QTRY_COMPARE_WITH_TIMEOUT(lastEvent(), QStringLiteral("removed %1").arg(id), udevTimeout);
    }
    QCOMPARE(m_listener.events.size(), 6);
}

void TestGuestHidraw::lateRemovalWithUdevHeld()
{
    const Testing::LogTail log;
    openOnReceiver();
    const QString name = nodeOf(0x8206);
    QVERIFY(holdUdev(true));
    // The read error tells of the unplug before udev does.
    QVERIFY(m_a->unplug());
    QTRY_COMPARE_WITH_TIMEOUT(lastEvent(), QStringLiteral("removed 1"), udevTimeout);
    // A once more, then B: each takes the name A had.
    QVERIFY(m_a->plug());
    QTRY_COMPARE_WITH_TIMEOUT(nodeOf(0x8206), name, udevTimeout);
    QVERIFY(m_a->unplug());
    m_b = std::make_unique<UhidReceiver>(uhidFds[1]);
    QVERIFY(m_b->plug());
    QTRY_COMPARE_WITH_TIMEOUT(nodeOf(0x8206), name, udevTimeout);
    // Resumed and let run through before the manager reads any event: by
    // then B's node is open to the user, whichever event names it.
    QVERIFY(holdUdev(false));
    QVERIFY(settleUdev());
    // B's own "add" comes last of the held events: once it is in, the late
    // ones for A have been read.
    QTRY_COMPARE_WITH_TIMEOUT(m_listener.events.size(), 3, udevTimeout);
    QCOMPARE(m_listener.events,
        (QStringList{QStringLiteral("matched 1"), QStringLiteral("removed 1"), QStringLiteral("matched 2")}));
    reportPasses(*m_b, 2);
    const QStringList logged = log.lines();
    QVERIFY2(logged.filter(QStringLiteral("无法打开")).isEmpty(), qPrintable(logged.join(u'\n')));
}

void TestGuestHidraw::startWhileUdevHeld_data()
{
    QTest::addColumn<bool>("swapped"); // A replaced by B before udev resumes
    QTest::newRow("same receiver") << false;
    QTest::newRow("swapped for another") << true;
}

void TestGuestHidraw::startWhileUdevHeld()
{
    QFETCH(bool, swapped);
    const Testing::LogTail log;
    QVERIFY(holdUdev(true));
    m_a = std::make_unique<UhidReceiver>(uhidFds[0]);
    QVERIFY(m_a->plug());
    QTRY_VERIFY_WITH_TIMEOUT(!nodeOf(0x8206).isEmpty(), udevTimeout);
    const QString node = QStringLiteral("/dev/") + nodeOf(0x8206);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(node), udevTimeout);
    // As the kernel made it: root's alone, the rules not yet applied.
    QVERIFY(::access(QFile::encodeName(node).constData(), R_OK | W_OK) != 0);

    m_manager = std::make_unique<HidrawManager>();
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QVERIFY(m_listener.events.isEmpty());
    UhidReceiver *present = m_a.get();
    if (swapped) {
        QVERIFY(m_a->unplug());
        m_b = std::make_unique<UhidReceiver>(uhidFds[1]);
        QVERIFY(m_b->plug());
        QTRY_VERIFY_WITH_TIMEOUT(!nodeOf(0x8206).isEmpty(), udevTimeout);
        present = m_b.get();
    }
    QVERIFY(holdUdev(false));
    QTRY_COMPARE_WITH_TIMEOUT(m_listener.events, QStringList{QStringLiteral("matched 1")}, udevTimeout);
    reportPasses(*present, 1);
    // Not readable at first, but nothing wrong with the rules: no hint.
    const QStringList logged = log.lines();
    QVERIFY2(logged.filter(QStringLiteral("无法打开")).isEmpty(), qPrintable(logged.join(u'\n')));
}

int main(int argc, char **argv)
{
    becomeSeatUser();
    PRESENTER_PRIVATE_HOME
    QCoreApplication app(argc, argv);
    TestGuestHidraw test;
    return QTest::qExec(&test, argc, argv);
}

#include "guest_hidraw.moc"
