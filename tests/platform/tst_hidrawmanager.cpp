/*
 * Drives HidrawManager against a temporary sysfs tree, a fake discovery and socket pairs that
 * stand in for device nodes, so no hardware or udev is involved. addNode() writes the descriptor
 * and uevent of a node and keeps both ends of its socket: the manager gets one through the opener
 * that makeManager() passes in, the test reads and writes the other. Arrivals come from the
 * start-up scan inside open() or from FakeDiscovery::add(), and what the manager reports is
 * collected as text in m_listener. Nodes meant for the start-up scan must be added before open(),
 * because the scan lists the tree as it stands.
 */
#include "platform/HidrawManager.h"

#include "RecordingListener.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

using namespace Presenter;

namespace {

// Vendor, product, usage page and usage, in that order; a device has to agree in all four, as the
// rows of identity_data() show one by one.
const HidMatch receiver{0x0C45, 0x8206, 0xFF00, 1};

// The receiver's vendor interface: 20 bytes in, 8 out.
const QByteArray vendorDescriptor
    = QByteArray::fromHex("06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 14 09 01 81 02"
                          " 95 08 09 01 91 02 C0");
// A keyboard interface of the same receiver.
const QByteArray keyboardDescriptor = QByteArray::fromHex("05 01 09 06 A1 01 75 08 95 08 81 02 C0");

// Both numbers are padded to eight hex digits, so 0x0C45 becomes 00000C45. The upper-casing runs
// over the whole text and so changes the driver and device names too, not just the digits.
QByteArray ueventFor(quint32 vendor, quint32 product)
{
    return QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:%1:%2\nHID_NAME=USB Receiver\n")
        .arg(vendor, 8, 16, QLatin1Char('0'))
        .arg(product, 8, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// Creates missing parent directories and replaces an existing file. A failed QVERIFY here leaves
// only this helper: the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Lists <sysfs>/class/hidraw; arrivals and removals are announced by the test.
class FakeDiscovery : public HidrawDiscovery
{
public:
    explicit FakeDiscovery(const QString &sysfsRoot)
        : m_classDir(sysfsRoot + QStringLiteral("/class/hidraw"))
    { }
    // The listener is kept only on Ok. After any other result add() and remove() have nobody to
    // tell and do nothing.
    HidManager::OpenResult start(Listener *listener) override
    {
        if (startResult == HidManager::OpenResult::Ok)
            m_listener = listener;
        return startResult;
    }
    // QDir sorts by name unless told otherwise, so hidraw0 comes before hidraw1.
    // closeDuringTheScan() relies on that order.
    QStringList present() override
    {
        ++scans;
        return QDir(m_classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    void stop() override { m_listener = nullptr; }

    // Calls the listener directly, so whatever the manager reports in response without waiting is
    // already recorded when add() returns. It does not touch the tree: call addNode() first.
    void add(const QString &name)
    {
        if (m_listener)
            m_listener->hidrawAdded(name);
    }
    // Leaves the directory in the tree; only the announcement is simulated.
    void remove(const QString &name)
    {
        if (m_listener)
            m_listener->hidrawRemoved(name);
    }

    // Set it before the manager's open(), since start() reads it there.
    HidManager::OpenResult startResult = HidManager::OpenResult::Ok;
    int scans = 0; // listings of the devices present

private:
    QString m_classDir;
    // Borrowed, and null before a successful start() and after stop().
    Listener *m_listener = nullptr;
};

} // namespace

// QTest runs init() and cleanup() around each test method and each of its data rows, so device ids
// start at 1 again every time.
class TestHidrawManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void presentAtStart();
    void identity_data();
    void identity();
    void hotPlug();
    void endOfNode_data();
    void endOfNode();
    void openError_data();
    void openError();
    void writePrependsReportNumber();
    void closeDevice();
    void nothingReported_data();
    void nothingReported();
    void closeDuringTheScan();

private:
    // A hidraw node in the fake tree; answers the test's end of its socket.
    int addNode(const QString &name, const QByteArray &descriptor, const QByteArray &uevent);
    void makeManager();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_sysfs;
    QString m_dev;
    // Owned by m_manager, which received it in makeManager(); usable only as long as that manager
    // lives.
    FakeDiscovery *m_discovery = nullptr;
    std::unique_ptr<HidrawManager> m_manager;
    // Handed to the manager by address in open(), so it has to stay in place while a manager is
    // open.
    RecordingListener m_listener;
    // Per device path: the manager's end of the socket pair, or the error
    // that opening it gives.
    std::map<QString, FileDescriptor> m_nodes;
    // The opener looks here before m_nodes, so an entry wins over a node with the same path.
    std::map<QString, int> m_openErrors;
    // Owns the test's ends. addNode() hands out bare numbers, so an end stays open until its
    // element here is reset or cleared.
    std::vector<FileDescriptor> m_peers;
    // Every path the opener was asked for, including those it refused.
    QStringList m_openedPaths;
};

// The empty class/hidraw directory is made here so that a scan has something to list even when a
// test adds no node first.
void TestHidrawManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_sysfs = m_dir->filePath(QStringLiteral("sys"));
    m_dev = m_dir->filePath(QStringLiteral("dev"));
    QDir().mkpath(m_sysfs + QStringLiteral("/class/hidraw"));
    // A new listener drops the recorded events and also any onMatched callback that an earlier
    // test installed.
    m_listener = RecordingListener();
    makeManager();
}

void TestHidrawManager::cleanup()
{
    // The manager goes first: its opener refers to the containers cleared below, and destroying it
    // also ends its use of the descriptors and the listener.
    m_manager.reset();
    m_nodes.clear();
    m_openErrors.clear();
    m_peers.clear();
    m_openedPaths.clear();
}

void TestHidrawManager::makeManager()
{
    auto discovery = std::make_unique<FakeDiscovery>(m_sysfs);
    // Taken before the move below, after which the local pointer is null.
    m_discovery = discovery.get();
    m_manager = std::make_unique<HidrawManager>(
        std::move(discovery), m_sysfs, m_dev, [this](const QString &path, int &error) {
            // Recorded before the outcome is known, so that openError() can wait for an attempt
            // that fails.
            m_openedPaths << path;
            if (const auto it = m_openErrors.find(path); it != m_openErrors.end()) {
                error = it->second;
                return FileDescriptor();
            }
            const auto it = m_nodes.find(path);
            if (it == m_nodes.end()) {
                // A path that addNode() never registered behaves like a node that has already
                // vanished.
                error = ENOENT;
                return FileDescriptor();
            }
            error = 0;
            // Ownership passes to the manager and the map entry gives up its descriptor. To plug
            // in the same name again, a test has to call addNode() once more, as hotPlug() does.
            return std::move(it->second);
        });
}

// Returns the number of the test's end, or -1 if no socket pair could be made. Ownership stays in
// m_peers, so the caller must not close that number itself.
int TestHidrawManager::addNode(const QString &name, const QByteArray &descriptor, const QByteArray &uevent)
{
    const QString device = m_sysfs + QStringLiteral("/class/hidraw/") + name + QStringLiteral("/device");
    writeFile(device + QStringLiteral("/report_descriptor"), descriptor);
    writeFile(device + QStringLiteral("/uevent"), uevent);
    int pair[2];
    // SOCK_SEQPACKET keeps packet boundaries, so one write is one report, as with a hidraw node.
    // Both ends are non-blocking: a read of the peer with nothing waiting fails at once instead of
    // hanging the test.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    m_nodes[m_dev + u'/' + name] = FileDescriptor(pair[0]);
    m_peers.emplace_back(pair[1]);
    return pair[1];
}

void TestHidrawManager::presentAtStart()
{
    // Same vendor and product as the wanted interface, so only the usage from the descriptor can
    // tell the two apart.
    addNode(QStringLiteral("hidraw0"), keyboardDescriptor, ueventFor(0x0C45, 0x8206));
    const int peer = addNode(QStringLiteral("hidraw1"), vendorDescriptor, ueventFor(0x0C45, 0x8206));

    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // Announced before open() returns, so that its caller finds them.
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    // hidraw0 is listed first yet takes no id: the interface that matched is number 1.
    QVERIFY(m_openedPaths.contains(m_dev + QStringLiteral("/hidraw1")));
    QVERIFY(!m_openedPaths.contains(m_dev + QStringLiteral("/hidraw0")));

    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::optional<qint64>(0x0C45));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("ProductID")), std::optional<qint64>(0x8206));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsagePage")), std::optional<qint64>(0xFF00));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsage")), std::optional<qint64>(1));
    // The descriptor declares 0x14 = 20 input fields of 8 bits, which makes 20 bytes; the output
    // has 8 such fields.
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxInputReportSize")), std::optional<qint64>(20));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxOutputReportSize")), std::optional<qint64>(8));
    // A property the device lacks and a device id that was never given out both yield nullopt.
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("SerialNumber")), std::nullopt);
    QCOMPARE(m_manager->deviceProperty(2, QStringLiteral("VendorID")), std::nullopt);

    // One report per packet, delivered whole.
    const QByteArray first = QByteArray::fromHex("A1 01 00 5C 03 FD 00 00 11");
    const QByteArray second = QByteArray::fromHex("A5 00 0A");
    QCOMPARE(::write(peer, first.constData(), first.size()), ssize_t(first.size()));
    QCOMPARE(::write(peer, second.constData(), second.size()), ssize_t(second.size()));
    // Both packets are queued before the event loop runs. Two separate events after "matched 1"
    // show that they are not merged into one report.
    QTRY_COMPARE(m_listener.events.size(), 3);
    QCOMPARE(m_listener.events[1], QStringLiteral("report 1: A1 01 00 5C 03 FD 00 00 11"));
    QCOMPARE(m_listener.events[2], QStringLiteral("report 1: A5 00 0A"));
}

void TestHidrawManager::identity_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QByteArray>("uevent");
    QTest::addColumn<bool>("usbParent"); // identity only from the USB device above
    QTest::addColumn<bool>("matched");

    QTest::newRow("all four match") << vendorDescriptor << ueventFor(0x0C45, 0x8206) << false << true;
    QTest::newRow("other vendor") << vendorDescriptor << ueventFor(0x046D, 0x8206) << false << false;
    QTest::newRow("other product") << vendorDescriptor << ueventFor(0x0C45, 0x8207) << false << false;
    QTest::newRow("other usage page") << keyboardDescriptor << ueventFor(0x0C45, 0x8206) << false << false;
    // The same page 0xFF00 but usage 2, so a comparison of the page alone would wrongly accept it.
    QTest::newRow("other usage") << QByteArray::fromHex("06 00 FF 09 02 A1 01 75 08 95 14 81 02 C0")
                                 << ueventFor(0x0C45, 0x8206) << false << false;
    // This uevent has no HID_ID line, so the ids have to come from idVendor and idProduct further
    // up the tree. The next row has neither source and must not match.
    QTest::newRow("identity from the USB parent")
        << vendorDescriptor << QByteArray("DRIVER=hid-generic\n") << true << true;
    QTest::newRow("no identity at all")
        << vendorDescriptor << QByteArray("DRIVER=hid-generic\n") << false << false;
    // The item 06 announces two data bytes and only one follows. The ids are right, but a
    // descriptor that cannot be parsed rules the node out.
    QTest::newRow("malformed descriptor")
        << QByteArray::fromHex("06 00") << ueventFor(0x0C45, 0x8206) << false << false;
}

void TestHidrawManager::identity()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(QByteArray, uevent);
    QFETCH(bool, usbParent);
    QFETCH(bool, matched);

    if (usbParent) {
        // As in sysfs: class/hidraw/hidrawN/device links to the HID device,
        // which sits below the USB interface and the USB device.
        const QString usbDevice = m_sysfs + QStringLiteral("/devices/usb1/1-1");
        const QString hidDevice = usbDevice + QStringLiteral("/1-1:1.1/0003:0C45:8206.0002");
        // These files hold bare lower-case hex digits and a newline, unlike the padded upper-case
        // HID_ID.
        writeFile(usbDevice + QStringLiteral("/idVendor"), "0c45\n");
        writeFile(usbDevice + QStringLiteral("/idProduct"), "8206\n");
        writeFile(hidDevice + QStringLiteral("/report_descriptor"), descriptor);
        writeFile(hidDevice + QStringLiteral("/uevent"), uevent);
        QDir().mkpath(m_sysfs + QStringLiteral("/class/hidraw/hidraw4"));
        // It has to be a link: the parents that carry the ids belong to the real path below
        // devices/usb1, not to class/hidraw.
        QVERIFY(QFile::link(hidDevice, m_sysfs + QStringLiteral("/class/hidraw/hidraw4/device")));
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        m_nodes[m_dev + QStringLiteral("/hidraw4")] = FileDescriptor(pair[0]);
        m_peers.emplace_back(pair[1]);
    } else {
        addNode(QStringLiteral("hidraw4"), descriptor, uevent);
    }

    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_discovery->scans, 1); // the start-up scan, inside open()
    QCOMPARE(m_listener.events, matched ? QStringList{QStringLiteral("matched 1")} : QStringList{});
    // A node that does not match is never opened.
    QCOMPARE(m_openedPaths.isEmpty(), !matched);
}

void TestHidrawManager::hotPlug()
{
    // The tree is still empty, so the scan finds nothing and all that follows comes from
    // announcements.
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_discovery->scans, 1);
    QVERIFY(m_listener.events.isEmpty());

    const int peer = addNode(QStringLiteral("hidraw2"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    m_discovery->add(QStringLiteral("hidraw2"));
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    // Announced twice (monitor and start-up scan): reported once.
    m_discovery->add(QStringLiteral("hidraw2"));
    QCOMPARE(m_listener.events.size(), 1);

    const QByteArray report = QByteArray::fromHex("A6 01");
    QCOMPARE(::write(peer, report.constData(), report.size()), ssize_t(report.size()));
    QTRY_COMPARE(m_listener.events.size(), 2);
    QCOMPARE(m_listener.events[1], QStringLiteral("report 1: A6 01"));

    m_discovery->remove(QStringLiteral("hidraw2"));
    QCOMPARE(m_listener.events.last(), QStringLiteral("removed 1"));
    // Neither a second removal of the same node nor one for a name never seen adds an event: the
    // three are the match, the report and the first removal.
    m_discovery->remove(QStringLiteral("hidraw2"));
    m_discovery->remove(QStringLiteral("hidraw9"));
    QCOMPARE(m_listener.events.size(), 3);
    QVERIFY(!m_manager->setReport(1, reinterpret_cast<const quint8 *>("\x5A"), 1));

    // Plugged in again: a new device.
    addNode(QStringLiteral("hidraw2"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    m_discovery->add(QStringLiteral("hidraw2"));
    // Plugged in under its old name, the device still gets a new id; 1 is not used again.
    QCOMPARE(m_listener.events.last(), QStringLiteral("matched 2"));
}

void TestHidrawManager::endOfNode_data()
{
    QTest::addColumn<bool>("unreadData");
    // The peer's close reads as 0 bytes.
    QTest::newRow("node closed") << false;
    // Closing with reports it never read makes the next read fail
    // (ECONNRESET), standing in for the EIO of an unplugged receiver.
    QTest::newRow("read error") << true;
}

void TestHidrawManager::endOfNode()
{
    QFETCH(bool, unreadData);
    const int peer = addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});

    // The report stays unread in the peer's queue, which is what turns the close below into a read
    // error.
    if (unreadData) {
        const quint8 report[] = {0x5A, 0x20};
        QVERIFY(m_manager->setReport(1, report, sizeof report));
    }
    // Closes through the owning object. A plain close of the number would leave m_peers to close
    // it a second time.
    for (FileDescriptor &fd : m_peers) {
        if (fd.get() == peer)
            fd.reset();
    }
    // The manager notices the end only when the event loop tells it that the descriptor is
    // readable, hence the wait.
    QTRY_COMPARE(m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("removed 1")}));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::nullopt);
    // The udev removal that follows is no second detach.
    m_discovery->remove(QStringLiteral("hidraw0"));
    QCOMPARE(m_listener.events.size(), 2);
}

void TestHidrawManager::openError_data()
{
    // The second column says whether the warning should point to the udev rule file, which helps
    // with missing permissions but not with a busy device.
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("hint");
    QTest::newRow("permission denied") << int(EACCES) << true;
    QTest::newRow("operation not permitted") << int(EPERM) << true;
    QTest::newRow("busy") << int(EBUSY) << false;
}

void TestHidrawManager::openError()
{
    QFETCH(int, error);
    QFETCH(bool, hint);

    // Gives each row a path of its own: EACCES is 13 on Linux, so that row uses hidraw13.
    const QString name = QStringLiteral("hidraw%1").arg(error);
    const QString path = m_dev + u'/' + name;
    addNode(name, vendorDescriptor, ueventFor(0x0C45, 0x8206));
    m_openErrors[path] = error;

    // Expected messages have to be announced before the call that logs them. The paths are escaped
    // because they may hold characters with a meaning in a pattern.
    if (hint)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*")
                + QRegularExpression::escape(HidrawManager::udevRulePath())));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    const Testing::LogTail log;
    // A node that cannot be opened is logged and passed over; open() as a whole still succeeds.
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_VERIFY(m_openedPaths.contains(path));
    QVERIFY(m_listener.events.isEmpty());

    const QString logged = log.lines().join(u'\n');
    QVERIFY2(
        logged.contains(path + QStringLiteral(" 无法打开：") + QString::fromLocal8Bit(std::strerror(error))),
        qPrintable(logged));
    // The pattern for the busy row would also accept a warning that names the rule file, so this
    // line is what proves the hint absent there.
    QCOMPARE(logged.contains(HidrawManager::udevRulePath()), hint);
}

void TestHidrawManager::writePrependsReportNumber()
{
    const int peer = addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});

    const quint8 report[] = {0x5A, 0x21, 0x00, 0x64, 0x00, 0x00, 0x3C, 0x99};
    // Eight bytes go in and nine arrive: a leading 00, the number of a device without numbered
    // reports, then the report unchanged. The peer is read without running the event loop, so the
    // write must have happened inside setReport().
    QVERIFY(m_manager->setReport(1, report, sizeof report));
    char received[32];
    const ssize_t length = ::read(peer, received, sizeof received);
    QCOMPARE(QByteArray(received, int(length)).toHex(' '), QByteArray("00 5a 21 00 64 00 00 3c 99"));

    QVERIFY(!m_manager->setReport(7, report, sizeof report));
}

void TestHidrawManager::closeDevice()
{
    const int peer = addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});

    QVERIFY(m_manager->closeDevice(1));
    QVERIFY(!m_manager->closeDevice(1));
    // Our end is closed: the peer sees the node go.
    char byte;
    // Zero means end of file. Were the other end still open, this non-blocking read would return
    // -1 instead.
    QCOMPARE(::read(peer, &byte, 1), ssize_t(0));
    // A device closed by its user is forgotten silently: neither the close nor the later removal
    // gives a "removed" event.
    m_discovery->remove(QStringLiteral("hidraw0"));
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
}

// A present device is not reported when the discovery cannot start.
void TestHidrawManager::nothingReported_data()
{
    QTest::addColumn<int>("startResult");
    QTest::addColumn<int>("openResult");
    QTest::newRow("discovery cannot start")
        << int(HidManager::OpenResult::CreateFailed) << int(HidManager::OpenResult::CreateFailed);
    QTest::newRow("discovery fails to open")
        << int(HidManager::OpenResult::OpenFailed) << int(HidManager::OpenResult::OpenFailed);
}

void TestHidrawManager::nothingReported()
{
    QFETCH(int, startResult);
    QFETCH(int, openResult);
    addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    // Has to precede open(), which passes a failed start on as its own result without scanning.
    m_discovery->startResult = HidManager::OpenResult(startResult);
    QCOMPARE(int(m_manager->open(receiver, &m_listener)), openResult);
    // Timers due at once fire in the order started: once this one has, any
    // late scan would have run.
    bool eventLoopRan = false;
    QTimer::singleShot(0, this, [&] { eventLoopRan = true; });
    QTRY_VERIFY(eventLoopRan);
    QCOMPARE(m_discovery->scans, 0);
    QVERIFY(m_listener.events.isEmpty());
    QVERIFY(m_openedPaths.isEmpty());
}

void TestHidrawManager::closeDuringTheScan()
{
    addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    addNode(QStringLiteral("hidraw1"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    // The listener may close the manager while it announces what is there.
    m_listener.onMatched = [this](HidDeviceId) { m_manager->close(); };
    // Closing from inside the callback does not turn the result into a failure, but it ends the
    // scan: hidraw1 would match too and is not even opened.
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    QCOMPARE(m_openedPaths, QStringList{m_dev + QStringLiteral("/hidraw0")});
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::nullopt);
}

// Timers and the QTRY waits need an event loop, but nothing here needs a display.
PRESENTER_TEST_GUILESS_MAIN(TestHidrawManager)
#include "tst_hidrawmanager.moc"
