#pragma once

#include <QVariant>

#include <cstddef>
#include <limits>
#include <span>

namespace Presenter {

// Every persistent setting, in the order of the table in SettingsTable.cpp.
enum class Setting : int {
    AutoStart,
    LastDeviceId,
    FirstLaunch,
    LossPrevention,
    TimerEnable,
    TimerDuration,
    TimerStart,
    GrayLevelSpotlight,
    ScaleLevelSpotlight,
    ScaleLevelMagnifier,
    ScaleLevelLaser,
    Maginification,
    SpeedLevel,
    LastScene,
    LaserColor,
    LastUpdateTime,
    DigiLaserKeyFunc,
    DigiLaserKeyDClickFunc,
    Shortcut0,
    Shortcut1,
    Customkey0,
    Customkey1,
    QrMode,
    QrLocalSource,
    QrLocalPath,
    QrLocalUrl,
    QrOnlineUrl,
    QrLocalPassword,
    QrOnlinePassword,
    QrOnlinePasswordEnabled,
    QrLogo,
    QrExpired,
    TimerPausedRemaining,
    MarkupPenColor,
    MarkupPenWidth,
};
inline constexpr std::size_t settingCount = std::size_t(Setting::MarkupPenWidth) + 1;

// How a value is read back; the registered default may be of another type
// (an integer 1 for a flag, a real 2.0 for an integer), as in older stores.
enum class SettingType { Bool, Int, String };

// Global settings belong to the desktop user, device settings to one clicker.
enum class SettingStore { Global, Device };

struct SettingEntry
{
    Setting id;
    const char *key;
    SettingType type;
    SettingStore store;
    // Registered when the store opens; an invalid QVariant registers nothing
    // and the key then reads false, 0 or a null string.
    QVariant defaultValue;
    // Integers only: a stored value outside [minimum, maximum] reads as the
    // nearest bound, or as the default when outsideReadsDefault, so a
    // hand-edited or damaged file cannot push arithmetic elsewhere past its
    // limits.
    qint64 minimum = std::numeric_limits<int>::min();
    qint64 maximum = std::numeric_limits<int>::max();
    bool outsideReadsDefault = false;

    qint64 bounded(qint64 value) const
    {
        if (value >= minimum && value <= maximum)
            return value;
        if (outsideReadsDefault)
            return defaultValue.toLongLong();
        return value < minimum ? minimum : maximum;
    }
};

// The latest time a stored Unix time may name: the end of the year 9999,
// as far as dates are written with four digits.
inline constexpr qint64 latestStoredTime = 253'402'300'799;
// The longest screen timer the General tab offers: 999 minutes.
inline constexpr qint64 longestTimerDuration = 999 * 60;

std::span<const SettingEntry> settingsTable();
const SettingEntry &settingEntry(Setting id);

} // namespace Presenter
