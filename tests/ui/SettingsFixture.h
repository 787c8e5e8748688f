/*
 * Lets the settings pages run against fakes in memory and a store in a temporary folder. A test
 * sets the public fields to choose what the fakes answer, builds a page from context(), drives it,
 * and then reads the lists and counters its calls filled. The clock stands at a known second until
 * a test advances it, so start times can be compared exactly. Calls are recorded from the moment a
 * page is built, so a test that looks at a single action clears the list first.
 */
#pragma once

#include "base/Clock.h"
#include "settings/LocalConfig.h"
#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsDelegate.h"
#include "ui/settings/SettingsDeviceLink.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

// The device connection as the settings pages see it, recording every call.
class FakeDeviceLink : public Presenter::SettingsDeviceLink
{
public:
    struct Alarm
    {
        bool enable;
        qint64 start;
        quint32 seconds;
        // Compares all three fields, so that QCOMPARE can match whole lists of alarms; a start one
        // second off already makes two alarms differ.
        bool operator==(const Alarm &) const = default;
    };

    QString deviceId = QStringLiteral("0");
    int level = 5;
    int state = 0;
    bool low = false;
    QList<quint8> speeds;
    QList<Alarm> alarms;
    int selfDefinedKeyCalls = 0;
    quint32 remaining = 0;
    bool paused = false;

    QString getDeviceId() const override { return deviceId; }
    int getBatteryStatus(int &s, bool &l) const override
    {
        s = state;
        l = low;
        return level;
    }
    void setSpeed(quint8 speed) override { speeds << speed; }
    // Reports success whatever is passed, so a page under test never meets a refused alarm.
    bool setAlarm(bool enable, qint64 start, quint32 seconds) override
    {
        alarms << Alarm{enable, start, seconds};
        return true;
    }
    quint32 alarmRemaining() const override { return remaining; }
    bool isAlarmPaused() const override { return paused; }
    void setSelfDefinedKey() override { ++selfDefinedKeyCalls; }
};

// The application delegate's live pushes, recorded.
class FakeSettingsDelegate : public Presenter::SettingsDelegate
{
public:
    QList<qint64> scales, grays, magnifications;
    QList<QColor> colors;
    int screenTimers = 0;
    struct QrCall
    {
        std::optional<Presenter::QrCodeData> response;
        bool immediately;
    };
    QList<QrCall> qrCodes;
    int upgradeWindows = 0;
    QList<bool> launchAgents;

    void updateScale(qint64 level) override { scales << level; }
    QList<std::pair<qint64, int>> sceneSizes;
    void setSceneSize(qint64 scene, int level) override { sceneSizes << std::pair(scene, level); }
    void updateGray(qint64 level) override { grays << level; }
    void updateMagnification(qint64 factor) override { magnifications << factor; }
    void upgradeApplication() override { ++upgradeWindows; }
    bool setUserLaunchAgents(bool on) override
    {
        launchAgents << on;
        return true;
    }
    QString launchAgentsOff; // why this run cannot start at login
    QString launchAgentsUnavailable() const override { return launchAgentsOff; }
    void updateColor(const QColor &color) override { colors << color; }
    void openScreenTimer() override { ++screenTimers; }
    void setQrCode(const std::optional<Presenter::QrCodeData> &response, bool immediately) override
    {
        qrCodes << QrCall{response, immediately};
    }
};

// A fresh settings store in a folder of its own, a clock standing still,
// and the fakes above, wired into a context for the window and its pages.
struct SettingsFixture
{
    static constexpr qint64 now = 1'700'000'000;

    // Declared before config and so destroyed after it: the folder still exists while the store
    // shuts down. The clock, which the store is given as well, outlives it for the same reason.
    QTemporaryDir folder;
    Presenter::ManualClock clock{QDateTime::fromSecsSinceEpoch(now)};
    std::unique_ptr<Presenter::LocalConfig> config;
    FakeDeviceLink device;
    FakeSettingsDelegate delegate;

    SettingsFixture()
    {
        config = std::make_unique<Presenter::LocalConfig>(
            folder.filePath(QStringLiteral("config")), folder.filePath(QStringLiteral("cache")), clock);
    }

    // The delegate pointer leads into this fixture, which must therefore outlive the pages. Ask
    // for a new context after replacing config, since *config is then another object.
    Presenter::SettingsContext context() { return {*config, device, clock, &delegate, QUrl()}; }
};
