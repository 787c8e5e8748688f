#pragma once

#include "device/HotKey.h"
#include "settings/SettingsTable.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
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
    bool autoStart() const;
    void setAutoStart(bool on);

    // Device store.
    bool firstLaunch() const;
    void setFirstLaunch(bool on);
    bool lossPrevention() const;
    void setLossPrevention(bool on);
    bool timerEnable() const;
    void setTimerEnable(bool on);
    int timerDuration() const; // seconds
    void setTimerDuration(int seconds); // 0 writes nothing
    qint64 timerStart() const; // Unix seconds
    void setTimerStart(qint64 unixSeconds); // 0 writes nothing
    int grayLevelSpotlight() const;
    void setGrayLevelSpotlight(int level);
    int scaleLevelSpotlight() const;
    void setScaleLevelSpotlight(int level);
    int scaleLevelMagnifier() const;
    void setScaleLevelMagnifier(int level);
    int scaleLevelLaser() const;
    void setScaleLevelLaser(int level);
    int magnification() const;
    void setMagnification(int factor);
    int speedLevel() const;
    void setSpeedLevel(int level);
    int lastScene() const;
    void setLastScene(int scene);
    int laserColor() const;
    void setLaserColor(int color);
    qint64 lastUpdateTime() const; // Unix seconds
    void setLastUpdateTime(qint64 unixSeconds); // 0 writes nothing
    bool digiLaserKeyFunc() const;
    void setDigiLaserKeyFunc(bool on);
    bool digiLaserKeyDClickFunc() const;
    void setDigiLaserKeyDClickFunc(bool on);
    int qrMode() const; // always read from the store
    void setQrMode(int mode);
    bool qrLocalSource() const;
    // Also drops the share copies, so the by-source reads follow the new source.
    void setQrLocalSource(bool local);
    QString qrLocalPath() const;
    void setQrLocalPath(const QString &path);
    bool qrOnlinePasswordEnabled() const;
    void setQrOnlinePasswordEnabled(bool on);
    qint64 qrExpired() const; // Unix seconds, 0 = no expiry known
    void setQrExpired(qint64 unixSeconds);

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

    bool readBool(Setting id) const;
    void writeBool(Setting id, bool value);
    qint64 readInt(Setting id) const;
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
