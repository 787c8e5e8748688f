// Any bytes as the global and the clicker's settings file, read through the
// settings store the way the application reads them, then written to.
#include "base/Clock.h"
#include "settings/LocalConfig.h"

#include "FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

// Creates or empties the file first, so no bytes of an earlier, longer content stay behind. The
// file is closed when it goes out of scope, before the settings store opens it.
void writeFile(const QString &path, const std::uint8_t *data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

// Calls abort() and not assert(), so that the check also holds in builds with NDEBUG, and a broken
// rule ends the run as a crash.
void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Presenter;
    // Each input gets a folder of its own, removed with its contents on return. The setters at the
    // end write files, and these must not reach the next input.
    QTemporaryDir dir(Fuzz::environment().filePath(QStringLiteral("settings-XXXXXX")));
    const QString configDir = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(configDir);
    // The same bytes go into both files, so one input tries the keys of either.
    writeFile(configDir + QStringLiteral("/presenter.conf"), data, size);
    writeFile(configDir + QStringLiteral("/0.conf"), data, size);

    // A fixed time keeps what is read from an input independent of when it runs, so a failing
    // input can be replayed.
    static const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    LocalConfig config(configDir, dir.filePath(QStringLiteral("cache")), clock);

    // Every number in its range, whatever the file said.
    const auto level = [](qint64 v) { return v >= 0 && v <= 100; };
    require(level(config.grayLevelSpotlight()) && level(config.scaleLevelSpotlight())
        && level(config.scaleLevelMagnifier()) && level(config.scaleLevelLaser())
        && level(config.speedLevel()));
    require(config.magnification() >= 2 && config.magnification() <= 5);
    require(config.laserColor() >= 0 && config.laserColor() <= 300);
    // The upper end is 999 minutes in seconds, 59940.
    require(config.timerDuration() >= 0 && config.timerDuration() <= 999 * 60);
    require(config.timerStart() >= 0 && config.lastUpdateTime() >= 0 && config.qrExpired() >= 0);
    // Start plus duration is what the timer computes with.
    require(config.timerStart() + config.timerDuration() > config.timerStart() - 1);

    (void)config.autoStart();
    (void)config.firstLaunch();
    (void)config.lossPrevention();
    (void)config.timerEnable();
    (void)config.lastScene();
    (void)config.qrMode();
    (void)config.digiLaserKeyFunc();
    (void)config.digiLaserKeyDClickFunc();
    (void)config.qrLocalPath();
    (void)config.qrOnlinePasswordEnabled();
    (void)config.qrUrl();
    (void)config.qrPassword();
    (void)config.getQrUrl(true);
    (void)config.getQrUrl(false);
    (void)config.qrLogo();
    for (int slot = 0; slot < 2; ++slot) {
        (void)config.getShortcut(slot);
        (void)config.getCustomKey(slot);
        (void)config.getHotKeys(slot);
    }
    quint8 out[5] = {};
    // The result has to be 0 or the full size of out; a number in between would mean a half-filled
    // configuration.
    const int written = config.getHotkeyConfiguration(2, out);
    require(written == 0 || written == 5);

    // Writing into what the file held.
    config.setScaleLevelSpotlight(config.scaleLevelSpotlight());
    // The setters come after all the reads above, which therefore saw the file as the input left
    // it.
    config.setLastScene(2);
    config.setShortcut(0, QStringLiteral("Copy"));
    const quint8 fromClicker[6] = {1, 8, 6, 3, 7, 0};
    config.setHotKeyConfiguration(fromClicker);
    config.setDeviceId(QStringLiteral("42"));
    return 0;
}
