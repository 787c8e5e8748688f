/*
 * Converts between the receiver's scrambled bytes and plain values. Incoming data passes through
 * inputReportReceive(), which copies, unscrambles and checks it, and inputReportRoute(), which
 * picks a handler by byte 0; the decode functions then turn a report view into fields. Outgoing
 * reports start as plain buffers from statusRequestBuild() or keyConfigurationBuild(), and
 * outputReportSend() adds the sum, scrambles and sends them. Scrambling works in place, so
 * encoding the same buffer twice garbles it.
 */
#include "device/ReportProtocol.h"

#include "base/Clock.h"
#include "diagnostics/Log.h"

#include <algorithm>
#include <limits>

namespace Presenter {

namespace {

constexpr std::size_t InputKeyByte = 3;
constexpr std::size_t InputSumByte = 8;
constexpr std::size_t OutputKeyByte = 6;
constexpr std::size_t OutputSumByte = 7;

// The sum is kept modulo 256: 0xF0 + 0x20 = 0x110 is stored as 0x10.
quint8 sumOf(std::span<const quint8> bytes)
{
    unsigned sum = 0;
    for (quint8 b : bytes)
        sum += b;
    return quint8(sum);
}

quint8 swapNibbles(quint8 b)
{
    // The shift is done in int, and the cast drops what moved past bit 7: 0x3C becomes 0xC3.
    return quint8((b << 4) | (b >> 4));
}

std::vector<quint8> outputReportBuffer(quint8 type, std::size_t maxOutputLength)
{
    // Builders pass the empty vector on as their sign to send nothing. Otherwise the length is at
    // least 8, which covers every index they write, and bytes they leave alone go out as zero.
    if (maxOutputLength < OutputReportMinLength)
        return {};
    std::vector<quint8> report(maxOutputLength, 0);
    report[0] = type;
    return report;
}

} // namespace

bool inputReportParse(std::span<quint8> report)
{
    if (report.size() < InputReportLength)
        return false;
    // The key travels complemented with its nibbles swapped.
    const quint8 key = swapNibbles(quint8(~report[InputKeyByte]));
    // The plain key is put back first because the checksum covers bytes 0..7, key included.
    report[InputKeyByte] = key;
    for (std::size_t i = 0; i < InputReportLength; ++i) {
        if (i != InputKeyByte)
            report[i] ^= key;
    }
    return sumOf(report.first(InputSumByte)) == report[InputSumByte];
}

bool inputReportEncode(std::span<quint8> report, quint8 key)
{
    if (report.size() < InputReportLength)
        return false;
    report[InputKeyByte] = key;
    // Summed between storing the plain key and scrambling, since the parser compares the sum over
    // unscrambled bytes.
    report[InputSumByte] = sumOf(report.first(InputSumByte));
    for (std::size_t i = 0; i < InputReportLength; ++i) {
        if (i != InputKeyByte)
            report[i] ^= key;
    }
    // Key 0x12 swaps to 0x21 and travels as 0xDE; the parser complements that to 0x21 and swaps it
    // back to 0x12.
    report[InputKeyByte] = quint8(~swapNibbles(key));
    return true;
}

quint8 outputReportKey(qint64 unixSeconds)
{
    // The key changes every second and repeats after 256 seconds.
    return quint8(unixSeconds & 0xFF);
}

bool outputReportEncode(std::span<quint8> report, quint8 key)
{
    if (report.size() < OutputReportMinLength)
        return false;
    report[OutputKeyByte] = 0;
    // Covers bytes 0..5 only; unlike in an input report, the key is not part of the sum.
    report[OutputSumByte] = sumOf(report.first(OutputKeyByte));
    // Complemented without a nibble swap, again unlike the input side. The loop leaves this byte
    // alone, and bytes from 8 on are sent unscrambled.
    report[OutputKeyByte] = quint8(~key);
    for (std::size_t i = 0; i < OutputReportMinLength; ++i) {
        if (i != OutputKeyByte)
            report[i] ^= key;
    }
    return true;
}

bool outputReportSend(HidManager &manager, HidDeviceId device, std::span<quint8> report, const Clock &clock)
{
    // Device 0 is tested first, so its buffer stays untouched. Once encoded, the report remains
    // scrambled even if the send fails; a retry needs a freshly built one.
    if (device == 0 || !outputReportEncode(report, outputReportKey(clock.unixSeconds())))
        return false;
    if (!manager.setReport(device, report.data(), report.size())) {
        logWrite("发送数据失败!");
        return false;
    }
    return true;
}

quint16 reportRestTime(quint32 seconds)
{
    // 60 seconds give 1 minute and 61 give 2. Adding 59 before dividing could overflow near the
    // top of quint32.
    return quint16(seconds / 60 + (seconds % 60 != 0 ? 1 : 0));
}

quint16 alarmRestMinutes(qint64 now, qint64 start, quint32 interval)
{
    // Signed 64-bit, as it goes negative when the start lies ahead of now. With start 100, now 550
    // and interval 600, 450 seconds have passed and the remaining 150 are reported as 3 minutes.
    const qint64 elapsed = now - start;
    if (elapsed >= qint64(interval))
        return 0;
    // A start in the future leaves more than the interval; keep it in range.
    const qint64 remaining = qint64(interval) - elapsed;
    return reportRestTime(quint32(std::min<qint64>(remaining, std::numeric_limits<quint32>::max())));
}

std::vector<quint8> statusRequestBuild(const StatusRequestFields &fields, std::size_t maxOutputLength)
{
    std::vector<quint8> report = outputReportBuffer(ReportStatusRequest, maxOutputLength);
    if (report.empty())
        return report;
    quint8 flags = 0;
    if (fields.alarmOpen)
        flags |= 0x01;
    if (fields.alarmOvertime)
        flags |= 0x02;
    if (fields.keyDirty)
        flags |= 0x10;
    if (fields.notGotId)
        flags |= 0x20;
    if (fields.unGetPresenterKeys)
        flags |= 0x40;
    report[1] = flags;
    // The scene shares its byte with the markup flag in bit 3: scene 2 with markup on gives 0x0A.
    // The scene is not masked, so it must stay below 8.
    report[2] = quint8((fields.sceneOpen ? quint8(fields.scene) : 0) | (fields.selfMarkup ? 0x08 : 0));
    // Only the low byte fits: 300 minutes would go out as 44.
    report[3] = fields.alarmOpen ? quint8(fields.restMinutes & 0xFF) : 0;
    report[4] = fields.speed;
    report[5] = 1;
    return report;
}

void keySlotPack(quint8 *packed, int slot, int kind, const quint8 value[2])
{
    if (slot < 0 || slot > 1)
        return;
    // The kind is merged by OR, so the array must start zeroed and each slot be packed once. Slot
    // 1 with kind 2 sets 0x08 here and fills bytes 3 and 4.
    packed[0] |= quint8((kind & 0x03) << (2 * slot));
    packed[1 + 2 * slot] = value[0];
    packed[2 + 2 * slot] = value[1];
}

std::vector<quint8> keyConfigurationBuild(
    const PackedKeySlots &packed, bool laserKeyFunc, bool laserKeyDClickFunc, std::size_t maxOutputLength)
{
    std::vector<quint8> report = outputReportBuffer(ReportKeyConfiguration, maxOutputLength);
    if (report.empty())
        return report;
    // Shifts everything up by one to make room for the type, so packed[0] lands in byte 1, where
    // the laser bits sit above the two slot kinds.
    std::copy(packed.begin(), packed.end(), report.begin() + 1);
    if (laserKeyFunc)
        report[1] |= KeyLaserModeBit;
    if (laserKeyDClickFunc)
        report[1] |= KeyLaserDClickBit;
    return report;
}

SceneReport sceneReportDecode(InputReportView report)
{
    SceneReport scene;
    scene.state = report[1] & 0x07;
    if (report[1] & 0x08)
        scene.aperture = SceneReport::Aperture::Enlarge;
    else if (report[1] & 0x10)
        scene.aperture = SceneReport::Aperture::Shrink;
    // Read as two's complement: 0xFE is a move of -2.
    scene.dx = qint8(report[4]);
    scene.dy = qint8(report[5]);
    return scene;
}

IdInfoReport idInfoReportDecode(InputReportView report)
{
    IdInfoReport info;
    info.firmwareVersion = report[1];
    // Least significant byte first: 01 02 00 00 is 513. Each byte is widened before shifting,
    // because a plain quint8 promotes to int and a top byte of 0x80 or more would reach its sign
    // bit.
    info.deviceId
        = quint32(report[4]) | quint32(report[5]) << 8 | quint32(report[6]) << 16 | quint32(report[7]) << 24;
    return info;
}

QString deviceIdText(quint32 deviceId)
{
    // IDs from 0x80000000 up come out negative: 0xFFFFFFFF is "-1".
    return QString::number(qint32(deviceId));
}

StatusReport statusReportDecode(InputReportView report)
{
    StatusReport status;
    status.batteryLow = report[1] & 0x01;
    status.charging = report[1] & 0x02;
    status.full = report[1] & 0x04;
    status.overtimeAcknowledged = report[1] & 0x08;
    // Out-of-range levels are pulled in: 0 becomes 1 and 200 becomes 10.
    status.batteryLevel = std::clamp<quint8>(report[2], 1, 10);
    // Both marker bytes must match; one alone is ignored.
    status.resync = report[4] == 0xA5 && report[5] == 0x5A;
    return status;
}

BlackReport blackReportDecode(InputReportView report)
{
    return {bool(report[1] & 0x01)};
}

SelfMarkupReport selfMarkupReportDecode(InputReportView report)
{
    // The mask limits the value to 0..3, each of which has an enumerator.
    return {SelfMarkupReport::Value(report[1] & 0x03)};
}

CustomerKeyReport customerKeyReportDecode(InputReportView report)
{
    CustomerKeyReport keys;
    // Slot bytes start at 4 here, not at 2 as in the outgoing report, because byte 3 holds the
    // key. A byte 1 of 0x09 means kind 1 for slot 0 and kind 2 for slot 1.
    keys.record = {quint8(report[1] & 0x03), report[4], report[5], quint8((report[1] >> 2) & 0x03), report[6],
        report[7]};
    keys.laserKeyFunc = report[1] & KeyLaserModeBit;
    keys.laserKeyDClickFunc = report[1] & KeyLaserDClickBit;
    return keys;
}

InputReportResult inputReportRoute(InputReportView report, InputReportHandler &handler)
{
    switch (report[0]) {
    case ReportScene:
        handler.replyScene(report);
        break;
    case ReportIdInfo:
        logWrite("USB设备ID接收成功");
        handler.replyIdInfo(report);
        break;
    case ReportStatus:
        handler.replyStatus(report);
        break;
    case ReportBlack:
        logWrite("黑屏命令");
        handler.replyBlack(report);
        break;
    case ReportKeyQuery:
        logWrite("USB查询键值信息");
        handler.replyKeyValue(report);
        break;
    case ReportCustomerKey:
        logWrite("USB自定义按键接收成功");
        handler.replyCustomerKey(report);
        break;
    case ReportSelfMarkup:
        logWrite("全时标注命令");
        handler.replySelfMarkup(report);
        break;
    default:
        // The outgoing types 0x5A and 0x7A end up here too if they ever arrive as input.
        logWrite("无法识别到命令：0x%02X", unsigned(report[0]));
        return InputReportResult::Unknown;
    }
    return InputReportResult::Routed;
}

InputReportResult inputReportReceive(
    InputReportBuffer &buffer, const quint8 *data, std::size_t length, InputReportHandler &handler)
{
    // A short report would be judged partly on an earlier report's bytes.
    if (data == nullptr || length < InputReportLength)
        return InputReportResult::TooShort;
    // A receiver may deliver more than the buffer holds; only the head counts.
    const std::size_t copied = std::min(length, buffer.size());
    std::copy_n(data, copied, buffer.begin());
    std::fill(buffer.begin() + copied, buffer.end(), quint8(0));
    if (!inputReportParse(buffer))
        return InputReportResult::BadChecksum;
    // The view points into the caller's buffer, so a handler must decode what it needs before the
    // next receive overwrites those bytes.
    return inputReportRoute(InputReportView(buffer.data(), InputReportLength), handler);
}

} // namespace Presenter
