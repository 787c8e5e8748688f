/*
 * Runs HidrawManager against an imitation of the system: a sysfs tree of files and links in a
 * temporary folder, socket pairs in place of device nodes, and a discovery whose events the test
 * sends by hand. init() makes a new tree and manager for each test and data row. addNode() lays
 * out a receiver and stores the manager's socket end in m_nodes, where the opener given to the
 * manager fetches it; the other end plays the receiver. A test changes the tree first, then
 * announces the change through m_discovery, and reads the outcome from m_listener.events.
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

// Vendor, product, usage page and usage, in that order; presentAtStart() reads the same four back
// as properties.
const HidMatch receiver{0x0C45, 0x8206, 0xFF00, 1};

// The receiver's vendor interface: 20 bytes in, 8 out.
const QByteArray vendorDescriptor
    = QByteArray::fromHex("06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 14 09 01 81 02"
                          " 95 08 09 01 91 02 C0");
// A keyboard interface of the same receiver.
const QByteArray keyboardDescriptor = QByteArray::fromHex("05 01 09 06 A1 01 75 08 95 08 81 02 C0");

// Vendor and product are padded to eight hex digits, so the receiver's line reads
// HID_ID=0003:00000C45:00008206. toUpper() acts on the whole text, not just on the digits.
QByteArray ueventFor(quint32 vendor, quint32 product)
{
    return QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:%1:%2\nHID_NAME=USB Receiver\n")
        .arg(vendor, 8, 16, QLatin1Char('0'))
        .arg(product, 8, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// A QVERIFY that fails here marks the test as failed but returns only from this helper; the caller
// goes on.
void writeFile(const QString &path, const QByteArray &contents)
{
    // QFile does not create missing folders, and the sysfs paths are several levels deep.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Lists <sysfs>/class/hidraw as udev would, each node by the path its class
// link leads to; arrivals and removals are announced by the test.
class FakeDiscovery : public HidrawDiscovery
{
public:
    // present() cuts this root off canonical paths by its length, so it has to be canonical
    // itself. The folder must exist by now, since canonicalFilePath() is empty for one that does
    // not.
    explicit FakeDiscovery(const QString &sysfsRoot)
        : m_root(QFileInfo(sysfsRoot).canonicalFilePath())
    { }
    // Keeps the listener only on success, so after a failed start add() and remove() reach nobody.
    HidManager::OpenResult start(Listener *listener) override
    {
        if (startResult == HidManager::OpenResult::Ok)
            m_listener = listener;
        return startResult;
    }
    QList<HidrawNode> present() override
    {
        ++scans;
        QList<HidrawNode> nodes;
        const QDir classDir(m_root + QStringLiteral("/class/hidraw"));
        // entryList() sorts by name, so hidraw0 comes before hidraw1; closeDuringTheScan() relies
        // on that. Following the class link and cutting the root gives the same path that
        // addNode() keeps in m_plugged.
        for (const QString &name : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            nodes.append(
                HidrawNode{name, QFileInfo(classDir.filePath(name)).canonicalFilePath().mid(m_root.size()),
                    !uninitialized.contains(name)});
        return nodes;
    }
    void stop() override { m_listener = nullptr; }

    // Calls the listener directly, without the event loop, so a test can compare the events on its
    // next line.
    void add(const HidrawNode &node)
    {
        if (m_listener)
            m_listener->hidrawAdded(node);
    }
    void remove(const HidrawNode &node)
    {
        if (m_listener)
            m_listener->hidrawRemoved(node);
    }

    // What start() will answer; a test has to set it before it opens the manager.
    HidManager::OpenResult startResult = HidManager::OpenResult::Ok;
    int scans = 0; // listings of the devices present
    QStringList uninitialized; // nodes udev has not reached yet

private:
    QString m_root;
    // Not owned; null before a successful start and again after stop().
    Listener *m_listener = nullptr;
};

} // namespace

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
    void lateRemoval_data();
    void lateRemoval();
    void replacedWhileOpening();
    void uninitializedNode_data();
    void uninitializedNode();

private:
    // A receiver plugged in as hidraw node NAME, laid out as sysfs has it:
    // the HID device (a new sequence number each time) with the node below
    // it, and the class link to the node. Answers the test's end of the
    // node's socket.
    int addNode(const QString &name, const QByteArray &descriptor = vendorDescriptor,
        const QByteArray &uevent = ueventFor(0x0C45, 0x8206));
    // The next open of NAME's node gives a fresh socket; answers its peer.
    int makeNodeSocket(const QString &name);
    // Takes the device that holds NAME out of the tree; answers it as it was.
    HidrawNode unplug(const QString &name);
    // The device that holds NAME now, as udev announces it.
    HidrawNode node(const QString &name) const { return m_plugged.at(name); }
    void closePeer(int peer);
    void makeManager();

    // Held by pointer so that init() can replace the folder, which deletes the old one with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_sysfs;
    QString m_dev;
    // Owned by m_manager and valid only as long as it; makeManager() sets it anew.
    FakeDiscovery *m_discovery = nullptr;
    std::unique_ptr<HidrawManager> m_manager;
    RecordingListener m_listener;
    // Per device path: the manager's end of the socket pair, or the error
    // that opening it gives.
    std::map<QString, FileDescriptor> m_nodes;
    // An entry stays in force for every open of its path until it is erased, while a socket in
    // m_nodes serves one open.
    std::map<QString, int> m_openErrors;
    // Owns the test's ends, the newest last; lateRemoval() takes B's end from the back.
    std::vector<FileDescriptor> m_peers;
    // Every path the manager tried, in order, whether or not the open succeeded.
    QStringList m_openedPaths;
    std::map<QString, HidrawNode> m_plugged;
    // Never set back, so no two devices made by addNode() share a sysfs path, even under the same
    // node name.
    int m_sequence = 0;
    // Runs inside the opener, before it answers.
    std::function<void(const QString &path)> m_whileOpening;
};

void TestHidrawManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_sysfs = m_dir->filePath(QStringLiteral("sys"));
    // Only a prefix for lookups in m_nodes and m_openErrors; no file is ever made there.
    m_dev = m_dir->filePath(QStringLiteral("dev"));
    // Has to exist before the next line, as canonicalFilePath() answers an empty string for a
    // missing path.
    QDir().mkpath(m_sysfs + QStringLiteral("/class/hidraw"));
    m_sysfs = QFileInfo(m_sysfs).canonicalFilePath();
    // Starts over, so neither events nor an onMatched callback from the test before carry on.
    m_listener = RecordingListener();
    makeManager();
}

void TestHidrawManager::cleanup()
{
    // The manager goes first, while the listener and the maps its opener uses are still intact.
    m_manager.reset();
    m_nodes.clear();
    m_openErrors.clear();
    m_peers.clear();
    m_openedPaths.clear();
    m_plugged.clear();
    m_whileOpening = nullptr;
}

void TestHidrawManager::makeManager()
{
    auto discovery = std::make_unique<FakeDiscovery>(m_sysfs);
    // The pointer is taken before the move below hands the discovery to the manager.
    m_discovery = discovery.get();
    m_manager = std::make_unique<HidrawManager>(
        std::move(discovery), m_sysfs, m_dev, [this](const QString &path, int &error) {
            // Noted before anything can fail, so refused opens are on record too.
            m_openedPaths << path;
            if (m_whileOpening)
                m_whileOpening(path);
            // An error set for the path wins over a socket that is also there. addNode() always
            // supplies one, so erasing the error is enough to let the next open succeed.
            if (const auto it = m_openErrors.find(path); it != m_openErrors.end()) {
                error = it->second;
                return FileDescriptor();
            }
            const auto it = m_nodes.find(path);
            if (it == m_nodes.end()) {
                // What opening a node that is gone gives on a real system.
                error = ENOENT;
                return FileDescriptor();
            }
            error = 0;
            // Moves the socket to the manager, which owns it from here on. Another open of the
            // same path needs a new one from makeNodeSocket().
            return std::move(it->second);
        });
}

int TestHidrawManager::addNode(const QString &name, const QByteArray &descriptor, const QByteArray &uevent)
{
    // The sequence number is padded to four hex digits, so the first device ends in
    // 0003:0C45:8206.0001. toUpper() covers the whole path, folders included; the paths below are
    // all built from this one string. The name stays that of the receiver even when the uevent
    // passed in says otherwise.
    const QString hidDevice = QStringLiteral("/devices/virtual/misc/uhid/0003:0C45:8206.%1")
                                  .arg(++m_sequence, 4, 16, QLatin1Char('0'))
                                  .toUpper();
    const QString sysPath = hidDevice + QStringLiteral("/hidraw/") + name;
    writeFile(m_sysfs + hidDevice + QStringLiteral("/report_descriptor"), descriptor);
    writeFile(m_sysfs + hidDevice + QStringLiteral("/uevent"), uevent);
    QDir().mkpath(m_sysfs + sysPath);
    // The relative link resolves from the node's own folder: from <device>/hidraw/hidraw0 two
    // steps up lead to the HID device. Linking fails when the name is still taken, so a node has
    // to be unplugged before its name is used again; the answer is then -1.
    if (!QFile::link(QStringLiteral("../.."), m_sysfs + sysPath + QStringLiteral("/device"))
        || !QFile::link(m_sysfs + sysPath, m_sysfs + QStringLiteral("/class/hidraw/") + name))
        return -1;
    // Always marked as initialized, the way udev announces a node once its rules have run.
    // FakeDiscovery::present() decides on its own from its uninitialized list.
    m_plugged[name] = HidrawNode{name, sysPath, true};
    return makeNodeSocket(name);
}

int TestHidrawManager::makeNodeSocket(const QString &name)
{
    int pair[2];
    // SOCK_SEQPACKET keeps each write a packet of its own, as hidraw gives one report per read.
    // Non-blocking ends let a test read at once without hanging when nothing has come.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // Replaces a socket for this path that is still in the map, so the next open gets the newest.
    m_nodes[m_dev + u'/' + name] = FileDescriptor(pair[0]);
    m_peers.emplace_back(pair[1]);
    // Only the number is handed out; m_peers keeps ownership, and closePeer() is the way to close
    // it early.
    return pair[1];
}

HidrawNode TestHidrawManager::unplug(const QString &name)
{
    // at() throws when the name is not plugged in, so a test cannot unplug the same node twice
    // unnoticed.
    const HidrawNode gone = m_plugged.at(name);
    QFile::remove(m_sysfs + QStringLiteral("/class/hidraw/") + name);
    QDir(QFileInfo(m_sysfs + gone.sysPath).path()).removeRecursively(); // the node's hidraw/
    // Drops the last two parts of the path: <device>/hidraw/hidraw0 becomes <device>.
    QDir(m_sysfs + gone.sysPath.section(u'/', 0, -3)).removeRecursively(); // the HID device
    m_plugged.erase(name);
    // Discards only a socket that was never opened. One the manager already took stays open, so it
    // learns of the loss from closePeer() or from a removal sent through the discovery.
    m_nodes.erase(m_dev + u'/' + name);
    return gone;
}

void TestHidrawManager::closePeer(int peer)
{
    // Resets the entry in place, so the other ends keep their positions in m_peers.
    for (FileDescriptor &fd : m_peers) {
        if (fd.get() == peer)
            fd.reset();
    }
}

void TestHidrawManager::presentAtStart()
{
    // Vendor and product equal the receiver's; only the descriptor tells the two interfaces apart.
    addNode(QStringLiteral("hidraw0"), keyboardDescriptor, ueventFor(0x0C45, 0x8206));
    const int peer = addNode(QStringLiteral("hidraw1"), vendorDescriptor, ueventFor(0x0C45, 0x8206));

    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // Announced before open() returns, so that its caller finds them.
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    QVERIFY(m_openedPaths.contains(m_dev + QStringLiteral("/hidraw1")));
    QVERIFY(!m_openedPaths.contains(m_dev + QStringLiteral("/hidraw0")));

    // The keyboard node took no number: ids count matched devices, starting at 1.
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::optional<qint64>(0x0C45));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("ProductID")), std::optional<qint64>(0x8206));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsagePage")), std::optional<qint64>(0xFF00));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("PrimaryUsage")), std::optional<qint64>(1));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxInputReportSize")), std::optional<qint64>(20));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("MaxOutputReportSize")), std::optional<qint64>(8));
    // The tree addNode() builds holds no serial number, and an absent property is nullopt, not 0.
    // The next line expects the same for an id that was never given out.
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("SerialNumber")), std::nullopt);
    QCOMPARE(m_manager->deviceProperty(2, QStringLiteral("VendorID")), std::nullopt);

    // One report per packet, delivered whole.
    const QByteArray first = QByteArray::fromHex("A1 01 00 5C 03 FD 00 00 11");
    const QByteArray second = QByteArray::fromHex("A5 00 0A");
    // Both packets are waiting before the event loop runs, so the manager has to read them one by
    // one without joining them.
    QCOMPARE(::write(peer, first.constData(), first.size()), ssize_t(first.size()));
    QCOMPARE(::write(peer, second.constData(), second.size()), ssize_t(second.size()));
    // Reports come in through the event loop, which QTRY_COMPARE keeps running; three events are
    // the match and two reports.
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
    QTest::newRow("other usage") << QByteArray::fromHex("06 00 FF 09 02 A1 01 75 08 95 14 81 02 C0")
                                 << ueventFor(0x0C45, 0x8206) << false << false;
    // The uevent has no HID_ID line, so vendor and product can only come from the files of the USB
    // device. The row after it lacks those too and must not match.
    QTest::newRow("identity from the USB parent")
        << vendorDescriptor << QByteArray("DRIVER=hid-generic\n") << true << true;
    QTest::newRow("no identity at all")
        << vendorDescriptor << QByteArray("DRIVER=hid-generic\n") << false << false;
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
        // The identity lies two levels above the HID device, past the interface folder 1-1:1.1.
        const QString hidDevice = usbDevice + QStringLiteral("/1-1:1.1/0003:0C45:8206.0002");
        // In the form sysfs has: lower-case hex without a prefix, ended by a line break.
        writeFile(usbDevice + QStringLiteral("/idVendor"), "0c45\n");
        writeFile(usbDevice + QStringLiteral("/idProduct"), "8206\n");
        writeFile(hidDevice + QStringLiteral("/report_descriptor"), descriptor);
        writeFile(hidDevice + QStringLiteral("/uevent"), uevent);
        QDir().mkpath(m_sysfs + QStringLiteral("/class/hidraw/hidraw4"));
        QVERIFY(QFile::link(hidDevice, m_sysfs + QStringLiteral("/class/hidraw/hidraw4/device")));
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        m_nodes[m_dev + QStringLiteral("/hidraw4")] = FileDescriptor(pair[0]);
        // Keeps the far end open; once closed, it would read as the end of the node.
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
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_discovery->scans, 1);
    QVERIFY(m_listener.events.isEmpty());

    const int peer = addNode(QStringLiteral("hidraw2"));
    m_discovery->add(node(QStringLiteral("hidraw2")));
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    // Announced twice (monitor and start-up scan, or a "change"): reported once.
    m_discovery->add(node(QStringLiteral("hidraw2")));
    QCOMPARE(m_listener.events.size(), 1);

    const QByteArray report = QByteArray::fromHex("A6 01");
    QCOMPARE(::write(peer, report.constData(), report.size()), ssize_t(report.size()));
    QTRY_COMPARE(m_listener.events.size(), 2);
    QCOMPARE(m_listener.events[1], QStringLiteral("report 1: A6 01"));

    // The sysfs entries are gone before the removal is announced, so the manager has to know the
    // device from the event alone.
    const HidrawNode gone = unplug(QStringLiteral("hidraw2"));
    m_discovery->remove(gone);
    QCOMPARE(m_listener.events.last(), QStringLiteral("removed 1"));
    // Neither a repeated removal nor one for a node never seen may add an event; the count below
    // stays at match, report and removal.
    m_discovery->remove(gone);
    m_discovery->remove(
        HidrawNode{QStringLiteral("hidraw9"), QStringLiteral("/devices/usb9/hidraw/hidraw9")});
    QCOMPARE(m_listener.events.size(), 3);
    // The id ended with the device, so writing to it is refused.
    QVERIFY(!m_manager->setReport(1, reinterpret_cast<const quint8 *>("\x5A"), 1));

    // Plugged in again: a new device.
    addNode(QStringLiteral("hidraw2"));
    m_discovery->add(node(QStringLiteral("hidraw2")));
    // Same node name, but the id is 2: a number is not given out again.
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
    closePeer(peer);
    // No discovery event was sent so far: the removal comes from reading the socket alone.
    QTRY_COMPARE(m_listener.events, (QStringList{QStringLiteral("matched 1"), QStringLiteral("removed 1")}));
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::nullopt);
    // The udev removal that follows is no second detach.
    m_discovery->remove(unplug(QStringLiteral("hidraw0")));
    QCOMPARE(m_listener.events.size(), 2);
}

void TestHidrawManager::openError_data()
{
    QTest::addColumn<int>("error");
    // Whether the log should point to the udev rule. It does for the two errors about permission,
    // which a rule can cure, and not for a node that is busy.
    QTest::addColumn<bool>("hint");
    QTest::newRow("permission denied") << int(EACCES) << true;
    QTest::newRow("operation not permitted") << int(EPERM) << true;
    QTest::newRow("busy") << int(EBUSY) << false;
}

void TestHidrawManager::openError()
{
    QFETCH(int, error);
    QFETCH(bool, hint);

    // Gives each row a path of its own, for example hidraw13 for EACCES, which is 13 on Linux.
    const QString name = QStringLiteral("hidraw%1").arg(error);
    const QString path = m_dev + u'/' + name;
    addNode(name, vendorDescriptor, ueventFor(0x0C45, 0x8206));
    m_openErrors[path] = error;

    if (hint)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*")
                + QRegularExpression::escape(HidrawManager::udevRulePath())));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    // Created ahead of open() so that the lines logged by it are caught.
    const Testing::LogTail log;
    // A receiver that cannot be opened is no failure of the manager: it answers Ok and stays ready
    // for later arrivals.
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_VERIFY(m_openedPaths.contains(path));
    QVERIFY(m_listener.events.isEmpty());

    const QString logged = log.lines().join(u'\n');
    QVERIFY2(
        logged.contains(path + QStringLiteral(" 无法打开：") + QString::fromLocal8Bit(std::strerror(error))),
        qPrintable(logged));
    // Compared both ways, so a hint shown for the busy node fails as well.
    QCOMPARE(logged.contains(HidrawManager::udevRulePath()), hint);
}

void TestHidrawManager::writePrependsReportNumber()
{
    const int peer = addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QTRY_COMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});

    const quint8 report[] = {0x5A, 0x21, 0x00, 0x64, 0x00, 0x00, 0x3C, 0x99};
    QVERIFY(m_manager->setReport(1, report, sizeof report));
    char received[32];
    // Read straight away without the event loop, so setReport() must have written before it
    // returned.
    const ssize_t length = ::read(peer, received, sizeof received);
    // Eight bytes went in and nine come out: hidraw takes the report number as the first byte, 0
    // for a device without numbered reports.
    QCOMPARE(QByteArray(received, int(length)).toHex(' '), QByteArray("00 5a 21 00 64 00 00 3c 99"));

    // No device ever had the id 7.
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
    // 0 means the far end is closed; were it still open, this non-blocking read would give -1
    // instead.
    QCOMPARE(::read(peer, &byte, 1), ssize_t(0));
    m_discovery->remove(node(QStringLiteral("hidraw0")));
    // Closing at the caller's wish is not reported as a removal, neither at once nor when udev
    // announces it later.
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
    // A matching receiver is there, so a scan that ran in spite of the failure would show up in
    // the events.
    addNode(QStringLiteral("hidraw0"), vendorDescriptor, ueventFor(0x0C45, 0x8206));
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
    // The close() inside the callback does not turn the result into an error.
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
    // hidraw1 is not even opened: the scan has to notice after each announcement that the manager
    // was closed.
    QCOMPARE(m_openedPaths, QStringList{m_dev + QStringLiteral("/hidraw0")});
    // The device just announced went with the manager, so its id answers nothing any more.
    QCOMPARE(m_manager->deviceProperty(1, QStringLiteral("VendorID")), std::nullopt);
}

void TestHidrawManager::lateRemoval_data()
{
    // Where the manager stands when udev's late events for the receiver A
    // arrive, after B took A's node name hidraw0 (udev was held meanwhile).
    QTest::addColumn<QString>("start");
    QTest::newRow("A open, its unplug read as an error") << QStringLiteral("A open");
    QTest::newRow("A listed before udev reached it") << QStringLiteral("A listed");
    QTest::newRow("B found at start") << QStringLiteral("B listed");
}

void TestHidrawManager::lateRemoval()
{
    QFETCH(QString, start);
    const QString name = QStringLiteral("hidraw0");
    const QString path = m_dev + u'/' + name;
    QStringList expected;

    if (start == QStringLiteral("B listed")) {
        addNode(name);
        // A is gone before the manager opens, so the scan finds only B under the shared name.
        const HidrawNode a = unplug(name);
        addNode(name);
        QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
        QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
        // This removal names hidraw0 but carries A's sysfs path, so B must stay. B's own late
        // arrival on the next line must not be reported a second time.
        m_discovery->remove(a);
        m_discovery->add(node(name));
        expected << QStringLiteral("matched 1");
    } else {
        const int peerA = addNode(name);
        // A is refused at the start and udev has not reached it, so it gets no id and B will be
        // the first match.
        if (start == QStringLiteral("A listed")) {
            m_discovery->uninitialized << name;
            m_openErrors[path] = EACCES;
        }
        QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
        const HidrawNode a = node(name);
        if (start == QStringLiteral("A open")) {
            QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
            // The end of the socket takes A away before udev says anything, so its late removal
            // must change nothing.
            closePeer(peerA);
            QTRY_COMPARE(m_listener.events.size(), 2);
            expected << QStringLiteral("matched 1") << QStringLiteral("removed 1");
        }
        unplug(name);
        // A once more, then B, all while udev holds its events.
        addNode(name);
        // A's second stay has a sysfs path of its own, different from both the first A and B.
        const HidrawNode again = unplug(name);
        addNode(name);
        // From here on the node can be opened, as after udev's rules ran for B.
        m_openErrors.erase(path);
        m_discovery->remove(a);
        // Announces a device that is already gone while its name leads to B. Taking B's node for
        // it would give a match too many or one that the next removal ends.
        m_discovery->add(again);
        m_discovery->remove(again);
        m_discovery->add(node(name));
        // B gets 2 where A was matched before it, and 1 where A never was.
        expected << QStringLiteral("matched %1").arg(start == QStringLiteral("A open") ? 2 : 1);
    }
    QCOMPARE(m_listener.events, expected);
    const HidDeviceId b = m_listener.lastMatched;
    QCOMPARE(m_manager->deviceProperty(b, QStringLiteral("VendorID")), std::optional<qint64>(0x0C45));
    // B's node answers: the one the manager holds is B's.
    const quint8 report[] = {0x5A, 0x20};
    QVERIFY(m_manager->setReport(b, report, sizeof report));
    char received[8];
    // The back of m_peers is B's end, the last one made. Three bytes are the report number and the
    // two of the report.
    QCOMPARE(::read(m_peers.back().get(), received, sizeof received), ssize_t(3));

    // B's own removal still has to be recognised after all the late events for its predecessors.
    m_discovery->remove(unplug(name));
    QCOMPARE(m_listener.events.last(), QStringLiteral("removed %1").arg(b));
}

void TestHidrawManager::replacedWhileOpening()
{
    const QString name = QStringLiteral("hidraw0");
    addNode(name);
    // Copied now, as the swap below replaces the entry in m_plugged.
    const HidrawNode a = node(name);
    int peerB = -1;
    // A goes and B comes between reading A's identity and opening the node:
    // what opens is B's.
    m_whileOpening = [&](const QString &) {
        // The hook runs at every open; only the first one swaps the devices, or B would be
        // replaced in turn.
        if (peerB >= 0)
            return;
        unplug(name);
        peerB = addNode(name);
    };
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // The manager must not announce A's identity for a node that belongs to B.
    QVERIFY(m_listener.events.isEmpty());
    char byte;
    QCOMPARE(::read(peerB, &byte, 1), ssize_t(0)); // not kept under A's name
    // A was never matched, so its removal adds no event.
    m_discovery->remove(a);

    // The attempt above used up B's first socket, so the next open needs another.
    makeNodeSocket(name);
    m_discovery->add(node(name));
    // The dropped attempt took no id: B is number 1.
    QCOMPARE(m_listener.events, QStringList{QStringLiteral("matched 1")});
}

void TestHidrawManager::uninitializedNode_data()
{
    QTest::addColumn<bool>("granted"); // the rules let the user open the node
    QTest::newRow("rule grants access") << true;
    QTest::newRow("no rule grants access") << false;
}

void TestHidrawManager::uninitializedNode()
{
    QFETCH(bool, granted);
    const QString name = QStringLiteral("hidraw3");
    const QString path = m_dev + u'/' + name;
    addNode(name);
    // present() now lists the node as not initialized, which is how the manager can tell this
    // refusal from a final one.
    m_discovery->uninitialized << name;
    m_openErrors[path] = EACCES;

    const Testing::LogTail log;
    QCOMPARE(m_manager->open(receiver, &m_listener), HidManager::OpenResult::Ok);
    // The node is tried once at the start all the same, as access may already be granted.
    QCOMPARE(m_openedPaths, QStringList{path});
    // Root's alone until udev is through with it: no failure to tell yet.
    QVERIFY(m_listener.events.isEmpty());
    QCOMPARE(log.lines(), QStringList());

    // udev's own "add", once its rules ran.
    if (granted)
        m_openErrors.erase(path);
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    m_discovery->uninitialized.clear();
    // node() describes the device as initialized, so a refusal now counts and has to be logged.
    m_discovery->add(node(name));
    QCOMPARE(m_listener.events, granted ? QStringList{QStringLiteral("matched 1")} : QStringList{});
    const QStringList logged = log.lines();
    // Granted access leaves the log empty; a refusal gives two lines, and the path of the udev
    // rule has to be among them.
    QCOMPARE(logged.size(), granted ? 0 : 2);
    QCOMPARE(logged.join(u'\n').contains(HidrawManager::udevRulePath()), !granted);
}

PRESENTER_TEST_GUILESS_MAIN(TestHidrawManager)
#include "tst_hidrawmanager.moc"
