#pragma once

#include "device/HotKey.h"
#include "settings/SettingsTable.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <limits>
#include <memory>

class QSettings;

namespace Presenter {

class Clock;
class LogoFetcher;
class SettingsDomain;

// Every persistent setting of the application: one global store for the
// desktop user and one store per clicker, chosen by the clicker's device ID.
// Both stores are INI files in the configuration folder ("presenter.conf"
// and "<device id>.conf"); registered defaults live in memory only.
//
// Integer values, the share texts and the key-slot strings are kept in memory
// after the first read, because the black screen reads several of them on
// every redraw. All calls except instance() belong to the main thread.
class LocalConfig : public QObject
{
    Q_OBJECT

public:
    // configDir holds the INI files, cacheDir the logo cache file.
    LocalConfig(
        const QString &configDir, const QString &cacheDir, const Clock &clock, QObject *parent = nullptr);
    ~LocalConfig() override;

    // The process-wide store over the user's real folders, created on first
    // use; it lives until the process ends.
    static LocalConfig &instance();

    // Only the text of a signed 32-bit number, written the way "%d" writes
    // it, names a clicker's store: device IDs become file names.
    static bool isValidDeviceId(const QString &deviceId);

    QSettings &globalData();
    QSettings &deviceData();

    // Moves to the store of another clicker; the current ID or an ID that is
    // not a valid device ID (logged) changes nothing.
    void setDeviceId(const QString &deviceId);
    QString deviceId() const;
    // Drops every in-memory copy and registers the device store's defaults.
    void setDefault();

    // Global store.
    bool autoStart() const { return readBool(Setting::AutoStart); }
    void setAutoStart(bool on) { writeBool(Setting::AutoStart, on); }
    QString markupPenColor() const { return readString(Setting::MarkupPenColor); }
    void setMarkupPenColor(const QString &name) { writeString(Setting::MarkupPenColor, name); }
    int markupPenWidth() const { return narrow(readInt(Setting::MarkupPenWidth)); }
    void setMarkupPenWidth(int width) { writeInt(Setting::MarkupPenWidth, width); }

    // Device store.
    bool firstLaunch() const { return readBool(Setting::FirstLaunch); }
    void setFirstLaunch(bool on) { writeBool(Setting::FirstLaunch, on); }
    bool lossPrevention() const { return readBool(Setting::LossPrevention); }
    void setLossPrevention(bool on) { writeBool(Setting::LossPrevention, on); }
    bool timerEnable() const { return readBool(Setting::TimerEnable); }
    void setTimerEnable(bool on) { writeBool(Setting::TimerEnable, on); }
    // Times are Unix seconds, durations seconds. Setting the timer duration,
    // the timer start or the last update time to 0 writes nothing.
    int timerDuration() const { return narrow(readInt(Setting::TimerDuration)); }
    void setTimerDuration(int seconds) { writeInt(Setting::TimerDuration, seconds); }
    qint64 timerStart() const { return readInt(Setting::TimerStart); }
    void setTimerStart(qint64 unixSeconds) { writeInt(Setting::TimerStart, unixSeconds); }
    // Seconds a paused count-down still has; 0 when it is not paused.
    int timerPausedRemaining() const { return narrow(readInt(Setting::TimerPausedRemaining)); }
    void setTimerPausedRemaining(int seconds) { writeInt(Setting::TimerPausedRemaining, seconds); }
    int grayLevelSpotlight() const { return narrow(readInt(Setting::GrayLevelSpotlight)); }
    void setGrayLevelSpotlight(int level) { writeInt(Setting::GrayLevelSpotlight, level); }
    int scaleLevelSpotlight() const { return narrow(readInt(Setting::ScaleLevelSpotlight)); }
    void setScaleLevelSpotlight(int level) { writeInt(Setting::ScaleLevelSpotlight, level); }
    int scaleLevelMagnifier() const { return narrow(readInt(Setting::ScaleLevelMagnifier)); }
    void setScaleLevelMagnifier(int level) { writeInt(Setting::ScaleLevelMagnifier, level); }
    int scaleLevelLaser() const { return narrow(readInt(Setting::ScaleLevelLaser)); }
    void setScaleLevelLaser(int level) { writeInt(Setting::ScaleLevelLaser, level); }
    int magnification() const { return narrow(readInt(Setting::Maginification)); }
    void setMagnification(int factor) { writeInt(Setting::Maginification, factor); }
    int speedLevel() const { return narrow(readInt(Setting::SpeedLevel)); }
    void setSpeedLevel(int level) { writeInt(Setting::SpeedLevel, level); }
    int lastScene() const { return narrow(readInt(Setting::LastScene)); }
    void setLastScene(int scene) { writeInt(Setting::LastScene, scene); }
    int laserColor() const { return narrow(readInt(Setting::LaserColor)); }
    void setLaserColor(int color) { writeInt(Setting::LaserColor, color); }
    qint64 lastUpdateTime() const { return readInt(Setting::LastUpdateTime); }
    void setLastUpdateTime(qint64 unixSeconds) { writeInt(Setting::LastUpdateTime, unixSeconds); }
    bool digiLaserKeyFunc() const { return readBool(Setting::DigiLaserKeyFunc); }
    void setDigiLaserKeyFunc(bool on) { writeBool(Setting::DigiLaserKeyFunc, on); }
    bool digiLaserKeyDClickFunc() const { return readBool(Setting::DigiLaserKeyDClickFunc); }
    void setDigiLaserKeyDClickFunc(bool on) { writeBool(Setting::DigiLaserKeyDClickFunc, on); }
    // Never kept in memory: always read from the store.
    int qrMode() const { return narrow(readInt(Setting::QrMode)); }
    void setQrMode(int mode) { writeInt(Setting::QrMode, mode); }
    bool qrLocalSource() const { return readBool(Setting::QrLocalSource); }
    // Also drops the share copies, so the by-source reads follow the new source.
    void setQrLocalSource(bool local);
    QString qrLocalPath() const;
    void setQrLocalPath(const QString &path);
    bool qrOnlinePasswordEnabled() const { return readBool(Setting::QrOnlinePasswordEnabled); }
    void setQrOnlinePasswordEnabled(bool on) { writeBool(Setting::QrOnlinePasswordEnabled, on); }
    // 0 when no expiry is known.
    qint64 qrExpired() const { return readInt(Setting::QrExpired); }
    void setQrExpired(qint64 unixSeconds) { writeInt(Setting::QrExpired, unixSeconds); }

    // The pointer stays hidden in scenes.
    bool cursorShow() const { return false; }

    // Share link and security code, per source or for the selected source.
    // The local source's link and code read empty once expired.
    QString getQrUrl(bool local);
    void setQrUrl(bool local, const QString &url);
    QString qrUrl(); // null when nothing was ever stored
    void setQrUrl(const QString &url);
    QString getQrPassword(bool local);
    void setQrPassword(bool local, const QString &password);
    QString qrPassword();
    void setQrPassword(const QString &password);

    // The share logo. setQrLogo() stores the address and fetches the image in
    // the background (HTTPS, or HTTP to this machine only); qrLogoChanged()
    // tells when it arrived. qrLogoImage() answers the held or cached image,
    // or a null image while none is available.
    QString qrLogo();
    void setQrLogo(const QString &address);
    QImage qrLogoImage();
    QString logoCachePath() const;

    // Clears an expired local share (link, logo, code); true when it did.
    bool qrExpiredCheck();

    // Key slots 0 (long press of Up) and 1 (long press of Down).
    QString getShortcut(int slot);
    void setShortcut(int slot, const QString &name);
    QString getCustomKey(int slot);
    void setCustomKey(int slot, const QString &description);
    QList<HotKey> getPredefineHotKeys() const;
    // The predefined list, then "Customized", then "None"; empty for other slots.
    QList<HotKey> getHotKeys(int slot);
    // Writes 2n + 1 bytes (kinds in out[0], then A, B per slot); answers
    // that length, or 0 when a slot's binding cannot be encoded.
    int getHotkeyConfiguration(int n, quint8 *out);
    // Takes the clicker's 6-byte record (kind, A, B per slot).
    void setHotKeyConfiguration(const quint8 *in);

    // Whether the connected clicker offers "SelfMarkup"; none set answers false.
    void setSelfMarkupQuery(std::function<bool()> query);

    // Bounds on one logo download; tests shorten them.
    struct LogoFetchLimits
    {
        int timeoutMs = 15000;
        qint64 maxBytes = 2 * 1024 * 1024;
        int maxSide = 4096; // pixels, either direction
    };
    void setLogoFetchLimits(const LogoFetchLimits &limits);

signals:
    // The share logo changed: a fetched image arrived or the logo was cleared.
    void qrLogoChanged();

private:
    enum class LogoOrigin { Store, Read };

    // Stored integers are 64-bit; the int properties answer the nearest value.
    static int narrow(qint64 value)
    {
        return int(
            std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    bool readBool(Setting id) const;
    void writeBool(Setting id, bool value);
    qint64 readInt(Setting id) const;
    qint64 readStoredInt(Setting id) const;
    void reportDamage(Setting id) const;
    void writeInt(Setting id, qint64 value);
    QString readString(Setting id) const;
    void writeString(Setting id, const QString &value);
    SettingsDomain &domainOf(Setting id) const;
    QString readSlot(std::array<QString, 2> &copies, Setting slot0, int slot);
    void writeSlot(std::array<QString, 2> &copies, Setting slot0, int slot, const QString &text);

    void openDeviceStore(const QString &deviceId);
    bool localShareExpired() const;
    void dropShareCopies();
    void dropLogoImage();
    void startLogoFetch(const QString &address, LogoOrigin origin);
    void logoFetched(const QString &address, LogoOrigin origin, const QImage &image, const QString &error);
    QImage readLogoCache(QString *error) const;
    bool writeLogoCache(const QImage &image, QString *error) const;
    void logLogoFailure(LogoOrigin origin, const QString &reason) const;

    const Clock &m_clock;
    const QString m_configDir;
    const QString m_cacheDir;
    std::unique_ptr<SettingsDomain> m_global;
    std::unique_ptr<SettingsDomain> m_device;
    QString m_deviceId;

    // In-memory copies; see the class comment. A zero integer counts as unread.
    mutable std::array<qint64, settingCount> m_intCopies{};
    // Damaged stored values already logged since their store was opened.
    mutable std::bitset<settingCount> m_damageLogged;
    mutable QString m_qrLocalPath;
    QString m_qrUrl;
    QString m_qrPassword;
    QString m_qrLogo;
    QImage m_qrLogoImage;
    std::array<QString, 2> m_shortcuts;
    std::array<QString, 2> m_customKeys;

    bool m_logoReadTried = false; // qrLogoImage() fetches at most once per address
    LogoFetcher *m_fetcher = nullptr;
    LogoFetchLimits m_limits;
    std::function<bool()> m_selfMarkupQuery;
};

} // namespace Presenter
