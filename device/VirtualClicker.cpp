/*
 * Simulates the clicker's side of the wire exchange. Key actions, timed status reports and owed
 * answers go out through sendReport(), which scrambles them with a new key and passes them to the
 * sink. receiveOutput() takes the desktop's reports the other way: it only stores what they say
 * and queues answers, which leave at the next flush() or advance(). The power state gates both
 * directions, and the stored bindings decide whether the laser key is reported. ClickerMemory
 * keeps those bindings in a one-line text file.
 */
#include "device/VirtualClicker.h"

#include "device/ReportProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace Presenter {

namespace {

// Bits of byte 1 of the desktop's status request.
constexpr quint8 RequestOvertime = 0x02;
constexpr quint8 RequestKeyQuery = 0x10;
constexpr quint8 RequestIdInfo = 0x20;
constexpr quint8 RequestStoredKeys = 0x40;
constexpr quint8 RequestMarkupBit = 0x08; // in byte 2

// Both aperture bits share a byte with the scene state, so sendScene() ORs them together.
constexpr quint8 ApertureEnlargeBit = 0x08;
constexpr quint8 ApertureShrinkBit = 0x10;

} // namespace

VirtualClicker::VirtualClicker(quint32 seed)
    : m_random(seed)
{ }

void VirtualClicker::setReportLength(int length)
{
    // sendReport() copies the whole encoded report into a buffer of this length, so a smaller
    // value is raised rather than accepted.
    m_reportLength = std::max(length, int(InputReportLength));
}

std::array<quint8, 9> VirtualClicker::encodeInput(quint8 type, const Payload &payload, quint8 key)
{
    // Bytes 3 and 8 do not come from the payload and start as zero.
    std::array<quint8, 9> report{
        type, payload[0], payload[1], 0, payload[2], payload[3], payload[4], payload[5], 0};
    inputReportEncode(report, key);
    return report;
}

bool VirtualClicker::outputReportCheck(quint8 *report, std::size_t length)
{
    if (length < OutputReportMinLength)
        return false;
    // The key travels complemented in byte 6: a wire value of 0xC3 means key 0x3C. The sum of
    // plain bytes 0 to 5 wraps at 256, so 0xF0 + 0x20 must match a plain byte 7 of 0x10. The
    // buffer stays unscrambled even when the check fails.
    const quint8 key = quint8(~report[6]);
    quint8 sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        report[i] ^= key;
        sum = quint8(sum + report[i]);
    }
    report[7] ^= key;
    return sum == report[7];
}

QString VirtualClicker::scriptLine(const QByteArray &report)
{
    return QStringLiteral("in ") + QString::fromLatin1(report.toHex(' ').toUpper());
}

void VirtualClicker::sendReport(quint8 type, const Payload &payload)
{
    quint8 key = 0;
    // Drawing again on a repeat keeps two successive reports from sharing a key. m_lastKey starts
    // at 0, so the first key is never 0.
    do {
        key = quint8(m_random());
    } while (key == m_lastKey);
    m_lastKey = key;

    const auto wire = encodeInput(type, payload, key);
    QByteArray report(m_reportLength, '\0');
    std::copy(wire.begin(), wire.end(), report.begin());
    if (m_sink)
        m_sink(report);
}

void VirtualClicker::advance(qint64 ms)
{
    // Negative time counts as zero. The first mark is at 0, so a new clicker given advance(1000)
    // sends status reports at 0, 500 and 1000.
    flush();
    const qint64 target = m_nowMs + std::max<qint64>(ms, 0);
    while (m_on && m_nextStatusMs <= target) {
        m_nowMs = m_nextStatusMs;
        m_nextStatusMs += StatusIntervalMs;
        sendStatus();
        // A sink may pass a desktop report back in while the status is being sent; its answers go
        // out here, before the next mark.
        flush();
    }
    m_nowMs = target;
}

void VirtualClicker::flush()
{
    while (m_on && !m_owed.empty()) {
        const quint8 type = m_owed.front();
        // The type leaves the queue before its report is sent, so a request arriving from within
        // the sink can queue it again and this loop still answers it.
        m_owed.pop_front();
        switch (type) {
        case ReportIdInfo:
            // The device id goes low byte first: 0x1234ABCD is sent as CD AB 34 12.
            sendReport(ReportIdInfo,
                {m_firmwareVersion, 0, quint8(m_deviceId), quint8(m_deviceId >> 8), quint8(m_deviceId >> 16),
                    quint8(m_deviceId >> 24)});
            break;
        case ReportCustomerKey:
            sendReport(ReportCustomerKey,
                {m_bindings.flags, 0, m_bindings.slot0[0], m_bindings.slot0[1], m_bindings.slot1[0],
                    m_bindings.slot1[1]});
            break;
        case ReportKeyQuery:
            sendReport(ReportKeyQuery, {});
            break;
        }
    }
}

void VirtualClicker::powerOff()
{
    // Owed answers are dropped, but a pending resync or overtime acknowledgement survives and goes
    // out with the status report from powerOn().
    m_on = false;
    m_laserHeld = false;
    m_owed.clear();
}

void VirtualClicker::powerOn()
{
    if (m_on)
        return;
    m_on = true;
    // Time also passes while the clicker is off. Counting the next mark from now prevents a burst
    // of reports for the marks missed meanwhile.
    m_nextStatusMs = m_nowMs + StatusIntervalMs;
    sendStatus();
    flush();
}

void VirtualClicker::sendStatus()
{
    const quint8 flags = quint8((m_battery.low ? 0x01 : 0) | (m_battery.charging ? 0x02 : 0)
        | (m_battery.full ? 0x04 : 0) | (m_overtimeAckPending ? 0x08 : 0));
    const quint8 resyncA = m_resyncPending ? 0xA5 : 0;
    const quint8 resyncB = m_resyncPending ? 0x5A : 0;
    // Both requests are one-shot. They are cleared before sending, so one raised from within the
    // sink is kept for the next status report.
    m_overtimeAckPending = false;
    m_resyncPending = false;
    sendReport(ReportStatus, {flags, m_battery.level, resyncA, resyncB, 0, 0});
}

bool VirtualClicker::redLaser() const
{
    return m_bindings.flags & KeyLaserModeBit;
}

void VirtualClicker::sendScene(quint8 state, quint8 apertureBits, qint8 dx, qint8 dy)
{
    // Negative motion is sent as two's complement, so a dx of -1 becomes 0xFF.
    sendReport(ReportScene, {quint8(state | apertureBits), 0, quint8(dx), quint8(dy), 0, 0});
}

void VirtualClicker::pressLaser()
{
    if (!m_on || redLaser())
        return;
    m_laserHeld = true;
    sendScene(SceneReport::StateHeld, 0, 0, 0);
}

void VirtualClicker::move(int dx, int dy)
{
    if (!m_on || !m_laserHeld)
        return;
    // Each report carries at most 127 units per axis: move(300, -10) sends (127, -10), (127, 0)
    // and (46, 0). A move of (0, 0) sends nothing.
    while (dx != 0 || dy != 0) {
        const int stepX = std::clamp(dx, -127, 127);
        const int stepY = std::clamp(dy, -127, 127);
        sendScene(SceneReport::StateHeld, 0, qint8(stepX), qint8(stepY));
        dx -= stepX;
        dy -= stepY;
    }
}

void VirtualClicker::releaseLaser()
{
    // Only the held state counts here, not redLaser(), so a scene opened before the bindings
    // changed still gets its closing report.
    if (!m_laserHeld)
        return;
    m_laserHeld = false;
    if (m_on)
        sendScene(0, 0, 0, 0);
}

void VirtualClicker::doublePressLaser()
{
    if (!m_on || redLaser())
        return;
    // With the held state cleared, later move() and releaseLaser() calls send nothing until the
    // next pressLaser().
    m_laserHeld = false;
    sendScene(SceneReport::StateSwitchScene, 0, 0, 0);
}

void VirtualClicker::aperture(bool enlarge)
{
    if (!m_on)
        return;
    // Pressed, then released: the bit goes, the laser key stays as it was,
    // so a press alone opens no scene that stays open.
    const quint8 state = m_laserHeld ? SceneReport::StateHeld : 0;
    sendScene(state, enlarge ? ApertureEnlargeBit : ApertureShrinkBit, 0, 0);
    sendScene(state, 0, 0, 0);
}

void VirtualClicker::pressBlackScreen()
{
    if (m_on)
        sendReport(ReportBlack, {0x01, 0, 0, 0, 0, 0});
}

void VirtualClicker::markup(Markup action)
{
    if (m_on)
        sendReport(ReportSelfMarkup, {quint8(action), 0, 0, 0, 0, 0});
}

void VirtualClicker::receiveOutput(const quint8 *data, std::size_t length)
{
    if (!m_on)
        return;
    // The check unscrambles in place, so it works on a copy; bytes beyond the minimum length are
    // ignored.
    std::array<quint8, OutputReportMinLength> report{};
    if (!data || length < report.size()) {
        ++m_rejectedOutputs;
        return;
    }
    std::copy(data, data + report.size(), report.begin());
    if (!outputReportCheck(report.data(), report.size())) {
        ++m_rejectedOutputs;
        return;
    }

    // Each type waits in the queue at most once, so repeated requests before a flush get a single
    // answer.
    const auto owe = [this](quint8 type) {
        if (std::find(m_owed.begin(), m_owed.end(), type) == m_owed.end())
            m_owed.push_back(type);
    };
    switch (report[0]) {
    case ReportStatusRequest:
        ++m_statusRequests;
        m_desktop.received = true;
        m_desktop.flags = report[1];
        m_desktop.scene = report[2] & quint8(~RequestMarkupBit);
        m_desktop.markup = report[2] & RequestMarkupBit;
        m_desktop.restMinutes = report[3];
        m_desktop.speed = report[4];
        if (report[1] & RequestIdInfo)
            owe(ReportIdInfo);
        if (report[1] & RequestStoredKeys)
            owe(ReportCustomerKey);
        if (report[1] & RequestKeyQuery)
            owe(ReportKeyQuery);
        if (report[1] & RequestOvertime)
            m_overtimeAckPending = true;
        break;
    case ReportKeyConfiguration: {
        const Bindings written{report[1], {report[2], report[3]}, {report[4], report[5]}};
        const bool changed = !(written == m_bindings);
        // Stored before the listener runs, so a listener that calls bindings() sees the new
        // values. Rewriting equal bindings does not call it.
        m_bindings = written;
        if (changed && m_bindingsListener)
            m_bindingsListener(m_bindings);
        break;
    }
    default:
        ++m_rejectedOutputs;
        break;
    }
}

namespace ClickerMemory {

QString defaultPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/presenter/demo-clicker");
}

// One line of five hexadecimal bytes: the flags, slot 0's A and B, slot
// 1's A and B.
VirtualClicker::Bindings load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // simplified() drops the line end and collapses runs of spaces, so the split gives exactly one
    // field per byte.
    const QList<QByteArray> fields = file.readLine(64).simplified().split(' ');
    if (fields.size() != 5)
        return {};
    std::array<quint8, 5> bytes{};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        const uint value = fields[i].toUInt(&ok, 16);
        // One bad field discards the whole line, so bindings are never partly loaded.
        if (!ok || value > 0xFF)
            return {};
        bytes[std::size_t(i)] = quint8(value);
    }
    return {bytes[0], {bytes[1], bytes[2]}, {bytes[3], bytes[4]}};
}

bool save(const QString &path, const VirtualClicker::Bindings &bindings)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray line;
    for (const quint8 byte :
        {bindings.flags, bindings.slot0[0], bindings.slot0[1], bindings.slot1[0], bindings.slot1[1]})
        line += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper() + ' ';
    // Every byte adds two digits and a space; the last space becomes the line end.
    line.back() = '\n';
    file.write(line);
    // commit() also reports an earlier failed write, in which case the old file stays.
    return file.commit();
}

} // namespace ClickerMemory

} // namespace Presenter
