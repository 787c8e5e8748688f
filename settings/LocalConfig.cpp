/*
 * Holds the application's settings in two stores, a global one and one for the current device, and
 * builds the share link, its logo and the two hot-key slots on top of them. Typed reads and writes
 * find the store through the settings table, bring numbers into range and keep copies in memory; a
 * null string or a zero marks a copy as not read yet. Changing the device replaces the device
 * store and forgets these copies. The logo comes from memory, then from a cache file, then from a
 * download, and qrLogoChanged tells listeners when to look again.
 */
#include "settings/LocalConfig.h"

#include "base/Clock.h"
#include "base/Version.h"
#include "diagnostics/Log.h"
#include "settings/LogoFetcher.h"
#include "settings/SettingsDomain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace Presenter {

namespace {

const QString None = QStringLiteral("None");
const QString Customized = QStringLiteral("Customized");

QString keyOf(Setting id)
{
    return QString::fromLatin1(settingEntry(id).key);
}

// Collects the defaults of one store. Entries without a valid default are left out, so nothing is
// registered for them.
QVariantMap defaultsOf(SettingStore store)
{
    QVariantMap defaults;
    for (const SettingEntry &entry : settingsTable()) {
        if (entry.store == store && entry.defaultValue.isValid())
            defaults.insert(QString::fromLatin1(entry.key), entry.defaultValue);
    }
    return defaults;
}

// Turns null into an empty string. The cached strings use null for "not read yet", so storing a
// null there would send the next read back to the file.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

Setting urlKey(bool local)
{
    return local ? Setting::QrLocalUrl : Setting::QrOnlineUrl;
}

Setting passwordKey(bool local)
{
    return local ? Setting::QrLocalPassword : Setting::QrOnlinePassword;
}

struct Predefined
{
    const char *name;
    qint64 modifiers;
    qint64 keyCode;
};

// The names are what the shortcut settings store, so renaming one makes saved shortcuts fail the
// lookup in getHotkeyConfiguration(). Keyboard entries carry modifier bits as
// setHotKeyConfiguration() reads them: 1 is ⌃, 2 is ⇧, 4 is ⌥ and 8 is ⌘, so the 12 of ZoomIn
// means ⌥⌘. The function and consumer constants mark other kinds of key instead.
constexpr Predefined predefinedHotKeys[] = {
    {"Copy", 8, 6},
    {"Paste", 8, 25},
    {"Search", 8, 44},
    {"ZoomIn", 12, 46},
    {"ZoomOut", 12, 45},
    {"HideShowDesktop", 0, 68},
    {"Lock", 9, 20},
    {"VolumeUp", HotKey::ConsumerModifiers, 233},
    {"VolumeDown", HotKey::ConsumerModifiers, 234},
    {"VolumeMute", HotKey::ConsumerModifiers, 226},
    {"Markup", HotKey::FunctionModifiers, 1},
    {"SelfMarkup", HotKey::FunctionModifiers, 7},
    {"MouseLeft", HotKey::FunctionModifiers, 2},
    {"MouseRight", HotKey::FunctionModifiers, 3},
    {"Scrolldown", HotKey::FunctionModifiers, 5},
    {"Scrollup", HotKey::FunctionModifiers, 4},
    {"Laser", HotKey::FunctionModifiers, 6},
};

constexpr qint64 osValue = 255;

// A refused device ID comes from a damaged file or a faulty caller: log it on
// one line, visibly, whatever it holds.
QString printable(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(40)) {
        if (c.isPrint())
            shown += c;
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    if (text.size() > 40)
        shown += QStringLiteral("...");
    return u'"' + shown + u'"';
}

} // namespace

LocalConfig::LocalConfig(
    const QString &configDir, const QString &cacheDir, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_configDir(configDir)
    , m_cacheDir(cacheDir)
    , m_global(std::make_unique<SettingsDomain>(configDir + u'/' + applicationId() + QStringLiteral(".conf")))
{
    // The global store has to be ready first, because it names the device whose store is opened
    // next.
    m_global->registerDefaults(defaultsOf(SettingStore::Global));
    QString id = m_global->readString(keyOf(Setting::LastDeviceId));
    if (!isValidDeviceId(id)) {
        logWrite("上次的设备ID无效，改用配置文件0：%@", printable(id));
        // The replacement is not written back; the stored ID changes with the next valid
        // setDeviceId().
        id = QStringLiteral("0");
    }
    openDeviceStore(id);
}

LocalConfig::~LocalConfig() = default;

LocalConfig &LocalConfig::instance()
{
    static std::mutex lock;
    // Never destroyed: the store outlives every other object of the process,
    // and every write is already on disk.
    static LocalConfig *shared = nullptr;
    // The lock covers the creation alone; the methods of the shared object do not take it.
    const std::lock_guard guard(lock);
    if (!shared) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
            + applicationId();
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        shared = new LocalConfig(config, cache, Clock::system());
        // Its downloads and signals belong to the main loop, whoever asked first.
        if (QCoreApplication *app = QCoreApplication::instance())
            shared->moveToThread(app->thread());
    }
    return *shared;
}

bool LocalConfig::isValidDeviceId(const QString &deviceId)
{
    bool ok = false;
    const int number = deviceId.toInt(&ok);
    // Comparing with the printed number accepts one spelling per device: "7" and "-1" pass, "007"
    // and "+7" do not. The ID becomes a file name, so this also keeps separators and dots out of
    // the path.
    return ok && deviceId == QString::number(number);
}

QSettings &LocalConfig::globalData()
{
    return m_global->settings();
}

QSettings &LocalConfig::deviceData()
{
    // Fetch this again after a change of device, since openDeviceStore() replaces the store behind
    // it.
    return m_device->settings();
}

void LocalConfig::openDeviceStore(const QString &deviceId)
{
    // A new device file may be damaged in its own way, so its settings may be logged again. The
    // flags of global settings stay, as that store remains open.
    for (const SettingEntry &entry : settingsTable()) {
        if (entry.store == SettingStore::Device)
            m_damageLogged.reset(std::size_t(entry.id));
    }
    m_deviceId = deviceId;
    m_device = std::make_unique<SettingsDomain>(m_configDir + u'/' + deviceId + QStringLiteral(".conf"));
    setDefault();
}

void LocalConfig::setDeviceId(const QString &deviceId)
{
    if (deviceId == m_deviceId)
        return;
    if (!isValidDeviceId(deviceId)) {
        logWrite("设备ID无效，仍使用配置文件%@：%@", m_deviceId, printable(deviceId));
        return;
    }
    // Remembered in the global store, from which the constructor picks the device at the next
    // start.
    m_global->write(keyOf(Setting::LastDeviceId), deviceId);
    logWrite("当前配置文件：%@", deviceId);
    openDeviceStore(deviceId);
}

QString LocalConfig::deviceId() const
{
    return m_deviceId;
}

void LocalConfig::setDefault()
{
    // A download still running belongs to the logo address of the earlier store.
    if (m_fetcher)
        m_fetcher->cancel();
    // Defaults first: dropping the logo is announced, and whoever hears it
    // reads this store at once.
    m_device->registerDefaults(defaultsOf(SettingStore::Device));
    // Clears the copies of global numbers too, which are simply read again. This and the strings
    // below must be reset before dropShareCopies(), whose signal may bring listeners back in to
    // read them.
    m_intCopies.fill(0);
    m_qrLocalPath = QString();
    m_qrLogo = QString();
    for (QString &copy : m_shortcuts)
        copy = QString();
    for (QString &copy : m_customKeys)
        copy = QString();
    dropShareCopies();
}

SettingsDomain &LocalConfig::domainOf(Setting id) const
{
    return settingEntry(id).store == SettingStore::Global ? *m_global : *m_device;
}

// A value the store holds but cannot use is logged once per opening of its
// store: flags are read on every call, the share mode on every redraw.
void LocalConfig::reportDamage(Setting id) const
{
    if (m_damageLogged.test(std::size_t(id)))
        return;
    m_damageLogged.set(std::size_t(id));
    logWrite("配置%@的值无效，改用默认值：%@", keyOf(id), printable(domainOf(id).storedText(keyOf(id))));
}

bool LocalConfig::readBool(Setting id) const
{
    bool unusable = false;
    const bool value = domainOf(id).readBool(keyOf(id), &unusable);
    if (unusable)
        reportDamage(id);
    return value;
}

void LocalConfig::writeBool(Setting id, bool value)
{
    domainOf(id).write(keyOf(id), value);
}

qint64 LocalConfig::readInt(Setting id) const
{
    // Kept after the first read: the black screen reads several of these on
    // every redraw. The share mode alone is read afresh each time.
    if (id == Setting::QrMode)
        return readStoredInt(id);
    // Zero means not read yet, so a setting that really is zero is read from its store on each
    // call. After writeInt() skips a zero for one of the timer settings, a zero copy therefore
    // leads back to the last value stored.
    qint64 &copy = m_intCopies[std::size_t(id)];
    if (copy == 0)
        copy = readStoredInt(id);
    return copy;
}

// The one place where stored numbers come into their range: whatever a file
// holds, every reader gets a value it can compute with.
qint64 LocalConfig::readStoredInt(Setting id) const
{
    const SettingEntry &entry = settingEntry(id);
    bool unusable = false;
    const qint64 stored = domainOf(id).readInt(keyOf(id), &unusable);
    if (unusable)
        reportDamage(id);
    const qint64 value = entry.bounded(stored);
    // The flag is shared with reportDamage(), so an unusable value that is also out of range gives
    // one log line, not two.
    if (value != stored && !m_damageLogged.test(std::size_t(id))) {
        m_damageLogged.set(std::size_t(id));
        logWrite("配置%@的值%lld超出范围，改用%lld", keyOf(id), stored, value);
    }
    return value;
}

void LocalConfig::writeInt(Setting id, qint64 value)
{
    // The copy is what reads answer: in range, like a value read back.
    if (id != Setting::QrMode)
        m_intCopies[std::size_t(id)] = settingEntry(id).bounded(value);
    // A zero here means "not running" or "unknown": keep the last real value.
    if (value == 0
        && (id == Setting::TimerDuration || id == Setting::TimerStart || id == Setting::LastUpdateTime))
        return;
    // The file receives the value as given, not the bounded copy; readStoredInt() brings it into
    // range when it is read back.
    domainOf(id).write(keyOf(id), value);
}

QString LocalConfig::readString(Setting id) const
{
    bool unusable = false;
    QString value = domainOf(id).readString(keyOf(id), &unusable);
    if (unusable)
        reportDamage(id);
    return value;
}

void LocalConfig::writeString(Setting id, const QString &value)
{
    domainOf(id).write(keyOf(id), orEmpty(value));
}

void LocalConfig::setQrLocalSource(bool local)
{
    writeBool(Setting::QrLocalSource, local);
    // Link and password have separate keys for the local and the online source, so copies taken
    // from the other source must not survive the switch. The logo address goes before the call
    // below, which may announce the change.
    m_qrLogo = QString();
    dropShareCopies();
}

QString LocalConfig::qrLocalPath() const
{
    // An empty path is a valid answer and is kept; a null one leads to the store.
    if (m_qrLocalPath.isNull())
        m_qrLocalPath = readString(Setting::QrLocalPath);
    return m_qrLocalPath;
}

void LocalConfig::setQrLocalPath(const QString &path)
{
    m_qrLocalPath = orEmpty(path);
    writeString(Setting::QrLocalPath, m_qrLocalPath);
}

// Share link, security code and expiry.

void LocalConfig::dropShareCopies()
{
    m_qrUrl = QString();
    m_qrPassword = QString();
    // Last, because it may emit qrLogoChanged and a listener may read the link or password at
    // once.
    dropLogoImage();
}

bool LocalConfig::localShareExpired() const
{
    const qint64 expires = qrExpired();
    // Zero or less means no expiry. The second named still counts as valid: with an expiry of
    // 1000, the share is expired from 1001 on.
    return expires > 0 && expires < m_clock.unixSeconds();
}

bool LocalConfig::qrExpiredCheck()
{
    // Online shares do not expire here. For an expired local share, the link, logo and password
    // are emptied in the store as well, while the expiry time stays, so later calls return true
    // until a new one is set. A listener may call back into this during the logo signal; that ends
    // by itself, because the image is already gone and no second signal follows.
    if (!qrLocalSource() || !localShareExpired())
        return false;
    setQrUrl(QStringLiteral(""));
    setQrLogo(QStringLiteral(""));
    setQrPassword(QStringLiteral(""));
    dropLogoImage();
    return true;
}

QString LocalConfig::getQrUrl(bool local)
{
    // Hides an expired link without clearing it, unlike qrExpiredCheck(), so asking about one
    // source leaves the stored data alone.
    if (local && localShareExpired())
        return QStringLiteral("");
    return orEmpty(readString(urlKey(local)));
}

void LocalConfig::setQrUrl(bool local, const QString &url)
{
    writeString(urlKey(local), url);
}

QString LocalConfig::qrUrl()
{
    const QString stored = readString(urlKey(qrLocalSource()));
    // The store wins over the copy; the copy answers when the store has no string for the key.
    if (!stored.isNull())
        m_qrUrl = stored;
    return m_qrUrl;
}

void LocalConfig::setQrUrl(const QString &url)
{
    m_qrUrl = orEmpty(url);
    writeString(urlKey(qrLocalSource()), m_qrUrl);
}

QString LocalConfig::getQrPassword(bool local)
{
    if (local && localShareExpired())
        return QStringLiteral("");
    return orEmpty(readString(passwordKey(local)));
}

void LocalConfig::setQrPassword(bool local, const QString &password)
{
    writeString(passwordKey(local), password);
}

QString LocalConfig::qrPassword()
{
    // Must come before the read, so that an expired local password is already emptied. An online
    // password is given out only while it is enabled, a local one without that condition.
    qrExpiredCheck();
    const bool local = qrLocalSource();
    if (!local && !qrOnlinePasswordEnabled())
        return QStringLiteral("");
    const QString stored = readString(passwordKey(local));
    if (!stored.isNull())
        m_qrPassword = stored;
    return orEmpty(m_qrPassword);
}

void LocalConfig::setQrPassword(const QString &password)
{
    m_qrPassword = orEmpty(password);
    writeString(passwordKey(qrLocalSource()), m_qrPassword);
}

// Share logo.

QString LocalConfig::logoCachePath() const
{
    return m_cacheDir + QStringLiteral("/qrLogo.tiff");
}

QString LocalConfig::qrLogo()
{
    qrExpiredCheck();
    if (m_qrLogo.isNull())
        m_qrLogo = readString(Setting::QrLogo);
    return m_qrLogo;
}

void LocalConfig::setQrLogo(const QString &address)
{
    // The new address is stored before the old download is cancelled, so a completion already
    // queued for the old one fails the comparison in logoFetched().
    m_qrLogo = orEmpty(address);
    writeString(Setting::QrLogo, m_qrLogo);
    if (m_fetcher)
        m_fetcher->cancel();
    if (!m_qrLogo.isEmpty()) {
        // Announce the dropped logo only once the download runs: a reader woken
        // by the announcement would otherwise take the old cache file.
        startLogoFetch(m_qrLogo, LogoOrigin::Store);
        dropLogoImage();
        return;
    }
    dropLogoImage();
    QFile cache(logoCachePath());
    // A file that does not exist is no failure. One left behind could later be taken for the logo
    // of a new address.
    if (cache.exists() && !cache.remove())
        logLogoFailure(LogoOrigin::Store, cache.errorString());
}

QImage LocalConfig::qrLogoImage()
{
    // Tries memory, then the cache file, then starts a download and returns a null image for now;
    // qrLogoChanged follows if it succeeds.
    if (!m_qrLogoImage.isNull())
        return m_qrLogoImage;
    const QString address = qrLogo();
    // While a download runs, the cache file may still hold an older logo.
    if (address.isEmpty() || m_logoReadTried || (m_fetcher && m_fetcher->isRunning()))
        return QImage();
    QString error;
    m_qrLogoImage = readLogoCache(&error);
    if (m_qrLogoImage.isNull()) {
        // Without this mark, a missing or broken logo would start the file read and the download
        // anew on each redraw. dropLogoImage() and a finished download clear it.
        m_logoReadTried = true;
        startLogoFetch(address, LogoOrigin::Read);
    }
    return m_qrLogoImage;
}

void LocalConfig::dropLogoImage()
{
    m_logoReadTried = false;
    // Announces a change only if there was an image to lose. The image is cleared before the
    // signal, so listeners do not get the old one.
    if (m_qrLogoImage.isNull())
        return;
    m_qrLogoImage = QImage();
    emit qrLogoChanged();
}

void LocalConfig::setLogoFetchLimits(const LogoFetchLimits &limits)
{
    m_limits = limits;
}

void LocalConfig::startLogoFetch(const QString &address, LogoOrigin origin)
{
    // Created on first use and owned as a child object, so many sessions without a logo need no
    // fetcher.
    if (!m_fetcher)
        m_fetcher = new LogoFetcher(this);
    QString reason;
    const LogoFetcher::Limits limits{m_limits.timeoutMs, m_limits.maxBytes, m_limits.maxSide};
    const bool started = m_fetcher->fetch(
        address, limits,
        [this, address, origin](
            const QImage &image, const QString &error) { logoFetched(address, origin, image, error); },
        &reason);
    // A refused request is logged here; failures after the start arrive through logoFetched().
    if (!started)
        logLogoFailure(origin, reason);
}

void LocalConfig::logoFetched(
    const QString &address, LogoOrigin origin, const QImage &image, const QString &error)
{
    // A change of address or device cancels the download; this only guards
    // against a completion that was already queued.
    if (address != readString(Setting::QrLogo))
        return;
    if (image.isNull()) {
        logLogoFailure(origin, error);
        return;
    }
    // Taken into memory before the file is written: if writing fails, the logo still shows and is
    // announced, and it is merely missing from the cache.
    m_qrLogoImage = image;
    m_logoReadTried = false;
    QString writeError;
    if (!writeLogoCache(image, &writeError))
        logLogoFailure(origin, writeError);
    emit qrLogoChanged();
}

QImage LocalConfig::readLogoCache(QString *error) const
{
    QImageReader reader(logoCachePath());
    const QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

bool LocalConfig::writeLogoCache(const QImage &image, QString *error) const
{
    if (!QDir().mkpath(m_cacheDir)) {
        *error = QStringLiteral("cannot create %1").arg(m_cacheDir);
        return false;
    }
    // Writes to a temporary file that replaces the cache at commit, so a failed write leaves the
    // earlier file whole instead of a half-written image.
    QSaveFile file(logoCachePath());
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "tiff");
    if (!writer.write(image)) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void LocalConfig::logLogoFailure(LogoOrigin origin, const QString &reason) const
{
    if (origin == LogoOrigin::Store)
        logWrite("保存二维码Logo到本地错误: %@", reason);
    else
        logWrite("读取二维码Logo错误: %@", reason);
}

// Key slots.

// Slot strings: the two keys of each kind follow each other in the table.
QString LocalConfig::readSlot(std::array<QString, 2> &copies, Setting slot0, int slot)
{
    if (slot != 0 && slot != 1)
        return QStringLiteral("");
    QString &copy = copies[std::size_t(slot)];
    // The second slot is reached by adding 1 to the enumerator, so the two settings of a kind must
    // stay adjacent and in order. An empty copy is read again each time; a slot other than 0 or 1
    // answers an empty string.
    if (copy.isEmpty())
        copy = orEmpty(readString(Setting(int(slot0) + slot)));
    return copy;
}

void LocalConfig::writeSlot(std::array<QString, 2> &copies, Setting slot0, int slot, const QString &text)
{
    if (slot != 0 && slot != 1)
        return;
    copies[std::size_t(slot)] = text;
    writeString(Setting(int(slot0) + slot), text);
}

QString LocalConfig::getShortcut(int slot)
{
    return readSlot(m_shortcuts, Setting::Shortcut0, slot);
}

void LocalConfig::setShortcut(int slot, const QString &name)
{
    writeSlot(m_shortcuts, Setting::Shortcut0, slot, name);
}

QString LocalConfig::getCustomKey(int slot)
{
    return readSlot(m_customKeys, Setting::Customkey0, slot);
}

void LocalConfig::setCustomKey(int slot, const QString &description)
{
    writeSlot(m_customKeys, Setting::Customkey0, slot, description);
}

void LocalConfig::setSelfMarkupQuery(std::function<bool()> query)
{
    m_selfMarkupQuery = std::move(query);
}

QList<HotKey> LocalConfig::getPredefineHotKeys() const
{
    // Without a query, SelfMarkup counts as unavailable. The list can thus differ between calls,
    // and a stored SelfMarkup name is not found while it is left out.
    const bool selfMarkup = m_selfMarkupQuery && m_selfMarkupQuery();
    QList<HotKey> list;
    for (const Predefined &entry : predefinedHotKeys) {
        const QString name = QString::fromLatin1(entry.name);
        if (name == u"SelfMarkup" && !selfMarkup)
            continue;
        list.append(HotKey::initWithCode(name, entry.modifiers, entry.keyCode, osValue));
    }
    return list;
}

QList<HotKey> LocalConfig::getHotKeys(int slot)
{
    if (slot != 0 && slot != 1)
        return {};
    QList<HotKey> list = getPredefineHotKeys();
    const QString custom = getCustomKey(slot);
    // Customized is offered even without a stored key, then with zero codes, and None closes the
    // list, so both names can be looked up for either slot.
    list.append(custom.isEmpty() ? HotKey::initWithCode(Customized, 0, 0, osValue)
                                 : HotKey::initWithDescription(Customized, custom));
    list.append(HotKey::initWithCode(None, 0, 0, osValue));
    return list;
}

int LocalConfig::getHotkeyConfiguration(int n, quint8 *out)
{
    if (!out)
        return 0;
    // The buffer needs 2 * n + 1 bytes: first the kinds, two bits per slot, then two bytes per
    // slot. For two slots with kinds 1 and 2, the first byte is 1 + (2 << 2) = 9 and the result is
    // 5.
    out[0] = 0;
    if (n <= 0)
        return int(2 * qint64(n) + 1);
    for (int i = 0; i < n; ++i) {
        const QString name = getShortcut(i);
        const QList<HotKey> list = getHotKeys(i);
        const auto entry = std::find_if(
            list.cbegin(), list.cend(), [&name](const HotKey &key) { return key.Name() == name; });
        // Reached by an unset or unknown name, and by a third slot, whose list is empty. Earlier
        // slots are already in the buffer by then, so the caller must go by the returned 0.
        if (entry == list.cend()) {
            logWrite("无法获取快捷键%@配置数据", name);
            return 0;
        }
        quint8 bytes[2] = {0, 0};
        const int kind = entry->getConfiguration(bytes);
        out[0] |= quint8(kind << (2 * i));
        out[1 + 2 * i] = bytes[0];
        out[2 + 2 * i] = bytes[1];
    }
    return 2 * n + 1;
}

void LocalConfig::setHotKeyConfiguration(const quint8 *in)
{
    if (!in)
        return;
    // Reads six bytes, three per slot: kind, then two data bytes. This differs from the packed
    // layout getHotkeyConfiguration() writes, so its output cannot be passed in here.
    const QList<HotKey> predefined = getPredefineHotKeys();
    const auto nameOf = [&predefined](auto matches) {
        const auto entry = std::find_if(predefined.cbegin(), predefined.cend(), matches);
        // The first match wins. No match gives a null name, which ends as None below or, for a
        // keyboard key, as Customized.
        return entry == predefined.cend() ? QString() : entry->Name();
    };
    for (int slot = 0; slot < 2; ++slot) {
        const quint8 kind = in[3 * slot];
        const quint8 a = in[3 * slot + 1];
        const quint8 b = in[3 * slot + 2];
        // Reset first, so the description of an earlier custom key does not outlive the new
        // setting.
        setCustomKey(slot, None);
        QString name;
        if (kind == HotKey::KindFunction || kind == HotKey::KindConsumer) {
            const qint64 modifiers
                = kind == HotKey::KindFunction ? HotKey::FunctionModifiers : HotKey::ConsumerModifiers;
            // The low byte comes first: 233 and 0 give 233, which is VolumeUp for the consumer
            // kind.
            const qint64 code = qint64(b) * 256 + a;
            name = nameOf(
                [&](const HotKey &key) { return key.Modifiers() == modifiers && key.KeyCode() == code; });
        } else if (kind == HotKey::KindKeyboard) {
            // Here the first byte holds the modifiers and the second the key: 8 and 6 match Copy.
            // The marker values for function and consumer entries are excluded, so a modifier byte
            // cannot match them by chance.
            name = nameOf([&](const HotKey &key) {
                return key.Modifiers() != HotKey::ConsumerModifiers
                    && key.Modifiers() != HotKey::FunctionModifiers && key.Modifiers() == a
                    && key.KeyCode() == b;
            });
            if (name.isEmpty()) {
                QString description;
                // The symbols follow a fixed order, not that of the bits: 5 gives ⌃⌥ and 10 gives
                // ⇧⌘, with the key's text after them.
                if (a & 1)
                    description += u"⌃";
                if (a & 4)
                    description += u"⌥";
                if (a & 2)
                    description += u"⇧";
                if (a & 8)
                    description += u"⌘";
                const QString key = b != 0 ? HotKey::keyToString(b) : QString();
                // A key without a text leaves the custom key at None, although the shortcut still
                // becomes Customized.
                if (!key.isEmpty())
                    setCustomKey(slot, description + key);
                name = Customized;
            }
        }
        // An unknown kind, or a function or consumer code outside the list, is saved as None,
        // which getHotKeys() offers for both slots.
        setShortcut(slot, name.isEmpty() ? None : name);
    }
}

} // namespace Presenter
