#pragma once

#include "device/HidManager.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// The receiver's wire format: scrambled, checksummed reports of a few bytes.
// Everything here is a pure function of its arguments; the device connection
// keeps the state and moves the bytes.
namespace Presenter {

class Clock;

// Report types (byte 0, after unscrambling).
enum ReportType : quint8 {
    ReportScene = 0xA1,
    ReportIdInfo = 0xA3,
    ReportStatus = 0xA5,
    ReportBlack = 0xA6,
    ReportKeyQuery = 0xA7,
    ReportCustomerKey = 0xA8,
    ReportSelfMarkup = 0xAA,
    ReportStatusRequest = 0x5A,
    ReportKeyConfiguration = 0x7A,
};

// An input report is judged on bytes 0..8; byte 3 is the key, byte 8 the sum.
inline constexpr std::size_t InputReportLength = 9;
// The receive buffer handed to the receiver.
inline constexpr std::size_t InputReportBufferSize = 20;
// Output reports: payload 0..5, key at 6, sum at 7, zeros beyond.
inline constexpr std::size_t OutputReportMinLength = 8;

using InputReportBuffer = std::array<quint8, InputReportBufferSize>;
// The evaluated part of an unscrambled, checked input report.
using InputReportView = std::span<const quint8, InputReportLength>;

// Unscrambles bytes 0..8 in place and answers whether the checksum holds.
// A buffer shorter than 9 bytes is left alone and answers false.
bool inputReportParse(std::span<quint8> report);

// The clicker's side of the same scrambling: fills the checksum into byte 8
// and scrambles bytes 0..8 with the key (byte 3's own value is replaced).
// For simulated clickers and tests; false when shorter than 9 bytes.
bool inputReportEncode(std::span<quint8> report, quint8 key);

// The scrambling key of an output report sent at this Unix time.
quint8 outputReportKey(qint64 unixSeconds);
// Writes the checksum into byte 7 and scrambles bytes 0..7 with the key.
// False, and nothing written, when the buffer is shorter than 8 bytes.
bool outputReportEncode(std::span<quint8> report, quint8 key);
// Encodes the report with the key of the clock's current second and sends it
// to the device. Nothing is sent for device 0 or a report shorter than 8
// bytes; a failed send is logged. True when the receiver took it.
bool outputReportSend(HidManager &manager, HidDeviceId device, std::span<quint8> report, const Clock &clock);

// Whole minutes left, rounded up.
quint16 reportRestTime(quint32 seconds);
// The minutes a status request reports for a timer started at start (Unix
// seconds) and running interval seconds: 0 once it has run out.
quint16 alarmRestMinutes(qint64 now, qint64 start, quint32 interval);

// What a 0x5A status request tells the receiver.
struct StatusRequestFields
{
    bool alarmOpen = false; // screen timer running
    bool alarmOvertime = false; // ran out, not yet acknowledged
    bool keyDirty = false; // ask the receiver to query the desktop's bindings
    bool notGotId = false; // ask for the identity report
    bool unGetPresenterKeys = false; // ask for the clicker's stored bindings
    bool sceneOpen = false;
    qint64 scene = 0; // 1..3, sent only while sceneOpen
    bool selfMarkup = false;
    quint16 restMinutes = 0; // sent only while alarmOpen; low 8 bits
    quint8 speed = 0; // 0..100
};

// An unencoded status request of maxOutputLength bytes; empty (send nothing)
// when that is below 8.
std::vector<quint8> statusRequestBuild(const StatusRequestFields &fields, std::size_t maxOutputLength);

// Byte 1 of the key reports (0x7A out, 0xA8 in): slot kinds in bits 0-1 and
// 2-3, then the laser key's mode and double-press function.
inline constexpr quint8 KeyLaserModeBit = 0x10; // the clicker's own red laser
inline constexpr quint8 KeyLaserDClickBit = 0x20; // double press = double-click

// The key bindings as the settings store packs them: byte 0 holds the slot
// kinds, slot n's bytes A and B sit at 1 + 2n and 2 + 2n.
using PackedKeySlots = std::array<quint8, 5>;
// ORs slot n's kind into packed[0] and stores its bytes A and B (n is 0 or 1).
void keySlotPack(quint8 *packed, int slot, int kind, const quint8 value[2]);

// An unencoded 0x7A answer of maxOutputLength bytes: the packed slots in
// bytes 1..5 plus the laser bits in byte 1; empty when below 8.
std::vector<quint8> keyConfigurationBuild(
    const PackedKeySlots &packed, bool laserKeyFunc, bool laserKeyDClickFunc, std::size_t maxOutputLength);

// Decoded input reports.

struct SceneReport
{
    enum class Aperture { None, Enlarge, Shrink };
    static constexpr quint8 StateHeld = 1;
    static constexpr quint8 StateSwitchScene = 3; // laser key double-pressed

    quint8 state = 0; // laser button, byte 1 bits 0-2; other values: released
    Aperture aperture = Aperture::None; // enlarge wins when both bits are set
    qint8 dx = 0; // positive moves right
    qint8 dy = 0; // positive moves down

    bool held() const { return state == StateHeld; }
};
SceneReport sceneReportDecode(InputReportView report);

struct IdInfoReport
{
    quint8 firmwareVersion = 0;
    quint32 deviceId = 0;
};
IdInfoReport idInfoReportDecode(InputReportView report);
// The device ID as it is shown and names the clicker's settings: signed decimal.
QString deviceIdText(quint32 deviceId);

struct StatusReport
{
    bool batteryLow = false;
    bool charging = false;
    bool full = false;
    bool overtimeAcknowledged = false;
    quint8 batteryLevel = 10; // 1..10
    bool resync = false; // the receiver asks to exchange bindings both ways
};
StatusReport statusReportDecode(InputReportView report);

struct BlackReport
{
    bool toggle = false;
};
BlackReport blackReportDecode(InputReportView report);

struct SelfMarkupReport
{
    enum class Value : quint8 { Off = 0, On = 1, Erase = 2, Ignored = 3 };
    Value value = Value::Off;
};
SelfMarkupReport selfMarkupReportDecode(InputReportView report);

// Both key slots, slot 0 first, each as kind, byte A, byte B.
using KeyConfigurationRecord = std::array<quint8, 6>;

struct CustomerKeyReport
{
    KeyConfigurationRecord record{};
    bool laserKeyFunc = false;
    bool laserKeyDClickFunc = false;
};
CustomerKeyReport customerKeyReportDecode(InputReportView report);

// Receives each unscrambled, checked input report by its type.
class InputReportHandler
{
public:
    virtual ~InputReportHandler() = default;
    virtual void replyScene(InputReportView report) = 0;
    virtual void replyIdInfo(InputReportView report) = 0;
    virtual void replyStatus(InputReportView report) = 0;
    virtual void replyBlack(InputReportView report) = 0;
    virtual void replyKeyValue(InputReportView report) = 0;
    virtual void replyCustomerKey(InputReportView report) = 0;
    virtual void replySelfMarkup(InputReportView report) = 0;
};

enum class InputReportResult {
    Routed, // handed to its handler
    Unknown, // an unlisted type, logged and dropped
    BadChecksum, // dropped silently
    TooShort, // under 9 bytes, dropped silently
};

// Writes the type's log line, then calls its handler.
InputReportResult inputReportRoute(InputReportView report, InputReportHandler &handler);

// The receive path for one report as delivered: copies at most the buffer's
// 20 bytes (zeroing the rest), rejects reports under 9 bytes before looking at
// anything, unscrambles, checks and routes.
InputReportResult inputReportReceive(
    InputReportBuffer &buffer, const quint8 *data, std::size_t length, InputReportHandler &handler);

} // namespace Presenter
