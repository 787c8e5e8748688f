#pragma once

#include <QUrl>

namespace Presenter {

class Clock;
class LocalConfig;
class SettingsDelegate;
class SettingsDeviceLink;

// What the settings window and its pages work with. All of it must outlive
// the window; the delegate may be absent until the application core is up.
struct SettingsContext
{
    LocalConfig &config;
    SettingsDeviceLink &device;
    const Clock &clock;
    SettingsDelegate *delegate = nullptr;
    QUrl helpUrl; // "HelpUrl"; no address, no help page
};

} // namespace Presenter
