#include "platform/HidrawManager.h"

#include "base/InstallLayout.h"

#include "diagnostics/Log.h"
#include "platform/HidReportDescriptor.h"
#include "platform/UdevHidrawDiscovery.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace Presenter {

namespace {

// readReports() reads until the node has nothing left, so without O_NONBLOCK its last read would
// block the event loop. O_CLOEXEC keeps the node out of programs this process starts.
FileDescriptor openNode(const QString &path, int &error)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    error = fd ? 0 : errno;
    return fd;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Trimming matters because sysfs ends its values with a newline: "12ab" plus newline gives 0x12AB.
// Text that is not hexadecimal or does not fit gives nothing.
std::optional<quint32> parseHex(QByteArrayView text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

// HID_ID=<bus>:<vendor>:<product> of the HID device, all in hexadecimal.
bool readHidId(const QByteArray &uevent, quint32 &vendor, quint32 &product)
{
    for (const QByteArray &line : uevent.split('\n')) {
        if (!line.startsWith("HID_ID="))
            continue;
        // HID_ID=0003:00001234:0000ABCD splits into three parts, giving vendor 0x1234 and product
        // 0xABCD. The outputs are written only once both have parsed.
        const QList<QByteArray> parts = line.mid(7).split(':');
        if (parts.size() != 3)
            return false;
        const auto v = parseHex(parts[1]);
        const auto p = parseHex(parts[2]);
        if (!v || !p)
            return false;
        vendor = *v;
        product = *p;
        return true;
    }
    return false;
}

// The USB device above the HID device carries idVendor and idProduct.
bool readUsbParentId(const QString &deviceDir, const QString &sysfsRoot, quint32 &vendor, quint32 &product)
{
    // The class entry is a symbolic link, so the path is resolved first; otherwise the parents
    // would be those of the class directory. The trailing slash makes the climb stop at the sysfs
    // root itself, and after six directories at the latest.
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath() + u'/';
    QString dir = QFileInfo(deviceDir).canonicalFilePath();
    for (int level = 0; level < 6 && dir.startsWith(root); ++level) {
        const auto v = readFile(dir + QStringLiteral("/idVendor"));
        const auto p = readFile(dir + QStringLiteral("/idProduct"));
        if (v && p) {
            const auto vendorId = parseHex(*v);
            const auto productId = parseHex(*p);
            if (vendorId && productId) {
                vendor = *vendorId;
                product = *productId;
                return true;
            }
        }
        dir = QFileInfo(dir).path();
    }
    return false;
}

} // namespace

HidrawManager::HidrawManager()
    : HidrawManager(std::make_unique<UdevHidrawDiscovery>(), QStringLiteral("/sys"), QStringLiteral("/dev"))
{ }

HidrawManager::HidrawManager(std::unique_ptr<HidrawDiscovery> discovery, const QString &sysfsRoot,
    const QString &devRoot, NodeOpener opener)
    : m_discovery(std::move(discovery))
    , m_sysfsRoot(sysfsRoot)
    , m_devRoot(devRoot)
    , m_opener(opener ? std::move(opener) : NodeOpener(openNode))
{ }

HidrawManager::~HidrawManager()
{
    close();
}

QString HidrawManager::udevRulePath()
{
    return InstallLayout::udevRule();
}

HidManager::OpenResult HidrawManager::open(const HidMatch &match, HidManagerListener *listener)
{
    close();
    const OpenResult result = m_discovery->start(this);
    if (result != OpenResult::Ok)
        return result;
    m_match = match;
    m_listener = listener;
    m_open = true;
    // Devices already present are announced now, so that the caller finds
    // them attached when open() returns; one the monitor announces again is
    // not reported twice. The listener may close the manager meanwhile.
    for (const HidrawNode &node : m_discovery->present()) {
        if (!m_open)
            break;
        hidrawAdded(node);
    }
    return OpenResult::Ok;
}

bool HidrawManager::close()
{
    if (m_open)
        m_discovery->stop();
    m_open = false;
    while (!m_devices.empty())
        drop(m_devices.begin()->first, false);
    m_listener = nullptr;
    return true;
}

std::optional<qint64> HidrawManager::deviceProperty(HidDeviceId device, const QString &name) const
{
    const auto it = m_devices.find(device);
    return it == m_devices.end() ? std::nullopt : it->second.identity.value(name);
}

bool HidrawManager::setReport(HidDeviceId device, const quint8 *data, std::size_t length)
{
    const auto it = m_devices.find(device);
    if (it == m_devices.end() || (!data && length))
        return false;
    // hidraw takes the report number first; 0 for a device without numbered reports.
    std::vector<quint8> buffer(length + 1, 0);
    if (length)
        std::memcpy(buffer.data() + 1, data, length);
    // A write interrupted by a signal is repeated. For 8 bytes of data, success means all 9 went
    // out, the report number included.
    ssize_t written;
    do {
        written = ::write(it->second.fd.get(), buffer.data(), buffer.size());
    } while (written < 0 && errno == EINTR);
    return written == ssize_t(buffer.size());
}

bool HidrawManager::closeDevice(HidDeviceId device)
{
    if (m_devices.find(device) == m_devices.end())
        return false;
    drop(device, false);
    return true;
}

void HidrawManager::hidrawAdded(const HidrawNode &node)
{
    if (!m_open)
        return;
    for (const auto &[id, device] : m_devices) {
        if (device.sysPath == node.sysPath)
            return;
    }
    // Read from the announced device itself, not from the name, which a
    // newer device may hold by now; a device already gone reads nothing.
    const QString deviceDir = m_sysfsRoot + node.sysPath;
    const std::optional<HidDeviceProperties> identity = readIdentity(deviceDir);
    if (!identity || !matches(*identity))
        return;

    const QString path = m_devRoot + u'/' + node.name;
    int error = 0;
    FileDescriptor fd = m_opener(path, error);
    // What opened is this device's node only if the device is still there
    // afterwards: it holds its node number until it goes, and a newer one
    // that took the number announces itself later.
    if (!QFileInfo::exists(deviceDir))
        return;
    if (!fd) {
        // Until udev has run its rules the node is root's alone; its own
        // "add" follows and is tried again then.
        if (!node.initialized)
            return;
        const char *reason = std::strerror(error);
        logWrite("接收器 %@ 无法打开：%s", path, reason);
        if (error == EACCES || error == EPERM) {
            // A rule udev does not read (an unpacked archive, the sources)
            // has to be copied where it does.
            const QString rule = udevRulePath();
            const QString hint = InstallLayout::udevReadsRulesAt(rule)
                ? QStringLiteral("No permission to open the receiver %1. The udev rule %2 is installed: run "
                                 "'udevadm control --reload' as root and plug the receiver in again.")
                      .arg(path, rule)
                : QStringLiteral("No permission to open the receiver %1. As root, copy the udev rule %2 "
                                 "into /etc/udev/rules.d, run 'udevadm control --reload' and plug the "
                                 "receiver in again.")
                      .arg(path, rule);
            logWrite("%@", hint);
            qWarning().noquote() << hint;
        } else {
            qWarning().noquote() << QStringLiteral("Cannot open the receiver %1: %2")
                                        .arg(path, QString::fromLocal8Bit(reason));
        }
        return;
    }

    const HidDeviceId id = ++m_lastId;
    Device &device = m_devices[id];
    device.sysPath = node.sysPath;
    device.identity = *identity;
    device.notifier = makeSocketNotifier(fd.get(), QSocketNotifier::Read);
    device.fd = std::move(fd);
    connect(device.notifier.get(), &QSocketNotifier::activated, this, [this, id] { readReports(id); });
    if (m_listener)
        m_listener->hidDeviceMatched(id);
}

void HidrawManager::hidrawRemoved(const HidrawNode &node)
{
    // A late removal of a device that went before names a node a newer one
    // may hold: only the device's own path is its removal.
    for (const auto &[id, device] : m_devices) {
        if (device.sysPath == node.sysPath) {
            drop(id, true);
            return;
        }
    }
}

std::optional<HidDeviceProperties> HidrawManager::readIdentity(const QString &nodeDir) const
{
    const QString deviceDir = nodeDir + QStringLiteral("/device");
    const std::optional<QByteArray> descriptor = readFile(deviceDir + QStringLiteral("/report_descriptor"));
    if (!descriptor)
        return std::nullopt;
    const auto summary = parseHidReportDescriptor(std::span(
        reinterpret_cast<const quint8 *>(descriptor->constData()), std::size_t(descriptor->size())));
    if (!summary)
        return std::nullopt;

    HidDeviceProperties identity;
    const std::optional<QByteArray> uevent = readFile(deviceDir + QStringLiteral("/uevent"));
    if (!(uevent && readHidId(*uevent, identity.vendorId, identity.productId))
        && !readUsbParentId(deviceDir, m_sysfsRoot, identity.vendorId, identity.productId))
        return std::nullopt;
    identity.usagePage = summary->usagePage;
    identity.usage = summary->usage;
    identity.maxInputReportSize = summary->maxInputReportSize;
    identity.maxOutputReportSize = summary->maxOutputReportSize;
    return identity;
}

bool HidrawManager::matches(const HidDeviceProperties &identity) const
{
    // All four must be equal; a 0 in the match is no wildcard.
    return identity.vendorId == m_match.vendorId && identity.productId == m_match.productId
        && identity.usagePage == m_match.usagePage && identity.usage == m_match.usage;
}

void HidrawManager::readReports(HidDeviceId id)
{
    // A bounded batch per wake-up keeps a flooding receiver from starving
    // the event loop; the notifier fires again for the rest.
    for (int batch = 0; batch < 64; ++batch) {
        // Looked up anew on each pass, because the listener may have closed the device during the
        // previous report.
        const auto it = m_devices.find(id);
        if (it == m_devices.end())
            return;
        const ssize_t length = ::read(it->second.fd.get(), m_buffer.data(), m_buffer.size());
        if (length > 0) {
            if (m_listener)
                m_listener->hidInputReport(id, m_buffer.data(), std::size_t(length));
            continue;
        }
        if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (length < 0 && errno == EINTR)
            continue;
        // EIO or ENODEV once unplugged, 0 when the node was closed under us:
        // either way the device is gone.
        drop(id, true);
        return;
    }
}

void HidrawManager::drop(HidDeviceId id, bool notify)
{
    const auto it = m_devices.find(id);
    if (it == m_devices.end())
        return;
    // The notifier goes before the erase closes the node, so that it never watches a closed
    // descriptor, whose number the system may hand out again.
    it->second.notifier.reset();
    m_devices.erase(it);
    // Told after the erase: by then the id is unknown to deviceProperty() and setReport().
    if (notify && m_listener)
        m_listener->hidDeviceRemoved(id);
}

} // namespace Presenter
