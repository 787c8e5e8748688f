#include "settings/SettingsTable.h"

#include <array>

namespace Presenter {

namespace {

using enum SettingType;
constexpr SettingStore G = SettingStore::Global;
constexpr SettingStore D = SettingStore::Device;
const QVariant none;

const std::array<SettingEntry, settingCount> &table()
{
    // "QrLocalSource" is true: the share tab opens on uploading the
    // presentation file itself, the main use of sharing. The ranges are what
    // the application itself can store: levels 0-100, the four zoom factors
    // the General tab offers (any other reads as 2, the one the tab then
    // marks), colour indexes up to black (300). The scene and
    // the share mode are names, not amounts, and keep the whole int range:
    // an unknown scene opens the spotlight, any share mode but 2 shows the code.
    static const std::array<SettingEntry, settingCount> entries{{
        {Setting::AutoStart, "AutoStart", Bool, G, true},
        {Setting::LastDeviceId, "LastDeviceId", String, G, QStringLiteral("0")},
        {Setting::FirstLaunch, "FirstLaunch", Bool, D, 1},
        {Setting::LossPrevention, "LossPrevention", Bool, D, true},
        {Setting::TimerEnable, "TimerEnable", Bool, D, true},
        {Setting::TimerDuration, "TimerDuration", Int, D, 420, 0, longestTimerDuration},
        {Setting::TimerStart, "TimerStart", Int, D, 0, 0, latestStoredTime},
        {Setting::GrayLevelSpotlight, "GrayLevelSpotlight", Int, D, 75, 0, 100},
        {Setting::ScaleLevelSpotlight, "ScaleLevelSpotlight", Int, D, 50, 0, 100},
        {Setting::ScaleLevelMagnifier, "ScaleLevelMagnifier", Int, D, 50, 0, 100},
        {Setting::ScaleLevelLaser, "ScaleLevelLaser", Int, D, 25, 0, 100},
        {Setting::Maginification, "Maginification", Int, D, 2.0, 2, 5, true},
        {Setting::SpeedLevel, "SpeedLevel", Int, D, 50, 0, 100},
        {Setting::LastScene, "LastScene", Int, D, 0u},
        {Setting::LaserColor, "LaserColor", Int, D, none, 0, 300},
        {Setting::LastUpdateTime, "LastUpdateTime", Int, D, none, 0, latestStoredTime},
        {Setting::DigiLaserKeyFunc, "DigiLaserKeyFunc", Bool, D, none},
        {Setting::DigiLaserKeyDClickFunc, "DigiLaserKeyDClickFunc", Bool, D, none},
        {Setting::Shortcut0, "Shortcut0", String, D, QStringLiteral("None")},
        {Setting::Shortcut1, "Shortcut1", String, D, QStringLiteral("None")},
        {Setting::Customkey0, "Customkey0", String, D, QStringLiteral("None")},
        {Setting::Customkey1, "Customkey1", String, D, QStringLiteral("None")},
        {Setting::QrMode, "QrMode", Int, D, 0},
        {Setting::QrLocalSource, "QrLocalSource", Bool, D, true},
        {Setting::QrLocalPath, "QrLocalPath", String, D, QStringLiteral("")},
        {Setting::QrLocalUrl, "QrLocalUrl", String, D, none},
        {Setting::QrOnlineUrl, "QrOnlineUrl", String, D, none},
        {Setting::QrLocalPassword, "QrLocalPassword", String, D, QStringLiteral("")},
        {Setting::QrOnlinePassword, "QrOnlinePassword", String, D, QStringLiteral("")},
        {Setting::QrOnlinePasswordEnabled, "QrOnlinePasswordEnabled", Bool, D, none},
        {Setting::QrLogo, "QrLogo", String, D, none},
        {Setting::QrExpired, "QrExpired", Int, D, none, 0, latestStoredTime},
        // Seconds left on a paused count-down; 0 while it runs or is off.
        {Setting::TimerPausedRemaining, "TimerPausedRemaining", Int, D, 0, 0, longestTimerDuration},
        // The keyboard's markup pen: "" is the laser colour; widths 1-24 px.
        {Setting::MarkupPenColor, "MarkupPenColor", String, G, QStringLiteral("")},
        {Setting::MarkupPenWidth, "MarkupPenWidth", Int, G, 3, 1, 24},
    }};
    return entries;
}

} // namespace

std::span<const SettingEntry> settingsTable()
{
    return table();
}

const SettingEntry &settingEntry(Setting id)
{
    return table()[std::size_t(id)];
}

} // namespace Presenter
