/*
 * Checks LocalConfig through its public setters and getters, against real INI files in a temporary
 * folder and a clock that moves only when a test advances it. One list of property cases describes
 * the settings by key, accessors, default and sample, and several tests look their case up there
 * by key. The tests compare three views of a value: what the getter answers, what the open store
 * holds behind it, and what a separate reader finds on disk. Writing past the setters makes these
 * views differ on purpose, which shows where an answer comes from.
 */
#include "SettingsTestSupport.h"

#include "settings/SettingsTable.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Presenter;
using namespace Presenter::Test;

namespace {

// One setting as the rest of the application reaches it: its key, the
// property that reads and writes it, the default a fresh store answers, and
// a value that differs from it.
struct PropertyCase
{
    // Has to match the key in the settings table letter for letter, as the two lists are joined by
    // comparing this text. It is also the name looked for in the file and the name of the data
    // row.
    const char *key;
    // Takes the store as an argument instead of holding one, so that the same case can run first
    // on a fresh store and then on a reopened one.
    std::function<QVariant(LocalConfig &)> get;
    std::function<void(LocalConfig &, const QVariant &)> set;
    QVariant expectedDefault;
    // Has to differ from the default, or the round trip could pass without anything being stored.
    // Its type is compared with the type in the settings table as well.
    QVariant sample;
};

// Name T in the call: the setter receives its value converted to T. This lets zeroWritesNothing
// pass the int 1234 to a setter that takes a qint64.
template <typename T, typename Getter, typename Setter>
PropertyCase plain(const char *key, Getter getter, Setter setter, T expectedDefault, T sample)
{
    // The accessors are captured by copy because the lambdas live on in the case list after this
    // call returns. std::invoke is what lets a pointer to a member function be called with the
    // store as its object.
    return {key, [getter](LocalConfig &c) { return QVariant::fromValue(std::invoke(getter, c)); },
        [setter](LocalConfig &c, const QVariant &v) { std::invoke(setter, c, v.value<T>()); },
        QVariant::fromValue(expectedDefault), QVariant::fromValue(sample)};
}

// Takes std::function, so a member pointer fits as well as a lambda that fixes an extra argument,
// such as the shortcut number or the choice between the local and the online source.
PropertyCase text(const char *key, std::function<QString(LocalConfig &)> get,
    std::function<void(LocalConfig &, const QString &)> set, QString expectedDefault, QString sample)
{
    return {key, [get](LocalConfig &c) { return QVariant(get(c)); },
        [set](LocalConfig &c, const QVariant &v) { set(c, v.toString()); }, expectedDefault, sample};
}

// The defaults as the product defines them, written out independently of
// the store's own table.
const std::vector<PropertyCase> &propertyCases()
{
    using C = LocalConfig;
    // Built once and then shared. The searches below call propertyCases() once for begin and once
    // for end, and both iterators have to belong to the same vector. Numeric samples stay inside
    // the ranges checked by storedNumbersComeIntoRange, such as 299 for a colour that ends at 300,
    // because a reopened store would answer a changed number otherwise.
    static const std::vector<PropertyCase> cases{
        plain<bool>("AutoStart", &C::autoStart, &C::setAutoStart, true, false),
        text("LastDeviceId", &C::deviceId, &C::setDeviceId, "0", "42"),
        plain<bool>("FirstLaunch", &C::firstLaunch, &C::setFirstLaunch, true, false),
        plain<bool>("LossPrevention", &C::lossPrevention, &C::setLossPrevention, true, false),
        plain<bool>("TimerEnable", &C::timerEnable, &C::setTimerEnable, true, false),
        plain<int>("TimerDuration", &C::timerDuration, &C::setTimerDuration, 420, 600),
        plain<qint64>("TimerStart", &C::timerStart, &C::setTimerStart, 0, 1'700'000'123),
        plain<int>("GrayLevelSpotlight", &C::grayLevelSpotlight, &C::setGrayLevelSpotlight, 75, 10),
        plain<int>("ScaleLevelSpotlight", &C::scaleLevelSpotlight, &C::setScaleLevelSpotlight, 50, 100),
        plain<int>("ScaleLevelMagnifier", &C::scaleLevelMagnifier, &C::setScaleLevelMagnifier, 50, 1),
        plain<int>("ScaleLevelLaser", &C::scaleLevelLaser, &C::setScaleLevelLaser, 25, 99),
        plain<int>("Maginification", &C::magnification, &C::setMagnification, 2, 5),
        plain<int>("SpeedLevel", &C::speedLevel, &C::setSpeedLevel, 50, 80),
        plain<int>("LastScene", &C::lastScene, &C::setLastScene, 0, 3),
        plain<int>("LaserColor", &C::laserColor, &C::setLaserColor, 0, 299),
        plain<qint64>("LastUpdateTime", &C::lastUpdateTime, &C::setLastUpdateTime, 0, 1'690'000'000),
        plain<bool>("DigiLaserKeyFunc", &C::digiLaserKeyFunc, &C::setDigiLaserKeyFunc, false, true),
        plain<bool>(
            "DigiLaserKeyDClickFunc", &C::digiLaserKeyDClickFunc, &C::setDigiLaserKeyDClickFunc, false, true),
        text(
            "Shortcut0", [](C &c) { return c.getShortcut(0); },
            [](C &c, const QString &s) { c.setShortcut(0, s); }, "None", "Copy"),
        text(
            "Shortcut1", [](C &c) { return c.getShortcut(1); },
            [](C &c, const QString &s) { c.setShortcut(1, s); }, "None", "Laser"),
        text(
            "Customkey0", [](C &c) { return c.getCustomKey(0); },
            [](C &c, const QString &s) { c.setCustomKey(0, s); }, "None", "⌘C"),
        text(
            "Customkey1", [](C &c) { return c.getCustomKey(1); },
            [](C &c, const QString &s) { c.setCustomKey(1, s); }, "None", "⌃⌥F5"),
        plain<int>("QrMode", &C::qrMode, &C::setQrMode, 0, 2),
        plain<bool>("QrLocalSource", &C::qrLocalSource, &C::setQrLocalSource, true, false),
        text("QrLocalPath", &C::qrLocalPath, &C::setQrLocalPath, "", "/home/me/talk.pdf"),
        text(
            "QrLocalUrl", [](C &c) { return c.getQrUrl(true); },
            [](C &c, const QString &s) { c.setQrUrl(true, s); }, "", "https://share.example/d/1"),
        text(
            "QrOnlineUrl", [](C &c) { return c.getQrUrl(false); },
            [](C &c, const QString &s) { c.setQrUrl(false, s); }, "", "https://slides.example/talk"),
        text(
            "QrLocalPassword", [](C &c) { return c.getQrPassword(true); },
            [](C &c, const QString &s) { c.setQrPassword(true, s); }, "", "8812"),
        text(
            "QrOnlinePassword", [](C &c) { return c.getQrPassword(false); },
            [](C &c, const QString &s) { c.setQrPassword(false, s); }, "", "secret"),
        plain<bool>("QrOnlinePasswordEnabled", &C::qrOnlinePasswordEnabled, &C::setQrOnlinePasswordEnabled,
            false, true),
        // Plain HTTP to another host is refused, so no download starts.
        text("QrLogo", &C::qrLogo, &C::setQrLogo, "", "http://logo.example/l.png"),
        plain<qint64>("QrExpired", &C::qrExpired, &C::setQrExpired, 0, 1'800'000'000),
        plain<int>("TimerPausedRemaining", &C::timerPausedRemaining, &C::setTimerPausedRemaining, 0, 125),
        text("MarkupPenColor", &C::markupPenColor, &C::setMarkupPenColor, "", "#1e88e5"),
        plain<int>("MarkupPenWidth", &C::markupPenWidth, &C::setMarkupPenWidth, 3, 12),
    };
    return cases;
}

// Gives the name of the file, without its ending, that holds a setting: one shared file for global
// settings, one file per device for the others. The default "0" is the device a fresh store starts
// with.
QString domainOf(const SettingEntry &entry, const QString &deviceId = "0")
{
    return entry.store == SettingStore::Global ? QStringLiteral("presenter") : deviceId;
}

} // namespace

// Tests that open a store make their own ConfigFolders, so no files or copies pass from one test
// or data row to the next. A slot ending in _data fills the rows for the slot of the same name,
// and the column names there must equal the names given to QFETCH.
class tst_LocalConfig : public QObject
{
    Q_OBJECT

private slots:
    void tableMatchesProperties();
    void propertyDefaultsAndRoundTrip_data();
    void propertyDefaultsAndRoundTrip();

    void integerCopies_data();
    void integerCopies();
    void zeroWritesNothing_data();
    void zeroWritesNothing();
    void qrModeAlwaysReadsTheStore();
    void stringCopies();
    void localSourceSwitchDropsShareCopies();

    void firstRunUsesDomainZero();
    void deviceSwitchKeepsClickersApart();
    void sameDeviceIdChangesNothing();
    void unsafeDeviceIdsRefused_data();
    void unsafeDeviceIdsRefused();
    void safeDeviceIdsAccepted_data();
    void safeDeviceIdsAccepted();
    void unsafeLastDeviceIdFallsBackToZero();

    void expiry_data();
    void expiry();
    void expiredLinkReadsEmptyButStays();
    void passwordOfSelectedSource_data();
    void passwordOfSelectedSource();

    void damagedFileKeepsWhatItCan();
    void unreadableFileAnswersDefaults();
    void storedNumbersComeIntoRange_data();
    void storedNumbersComeIntoRange();
    void unusableValueLoggedOnce();
    void oversizedFileSetAside_data();
    void oversizedFileSetAside();
};

// Keeps the settings table and the property cases in step. Equal sizes together with a case found
// for each table row mean that, with distinct keys, neither list has an entry the other lacks. A
// setting added to the table therefore needs a case above.
void tst_LocalConfig::tableMatchesProperties()
{
    const auto table = settingsTable();
    QCOMPARE(table.size(), propertyCases().size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SettingEntry &entry = table[i];
        // The position in the table has to equal the numeric value of the id. An entry put in at a
        // different place than in the enumeration would shift the rows after it, and this
        // comparison stops at the first one.
        QCOMPARE(entry.id, Setting(i));
        // Compares addresses, not contents: the lookup has to hand out the entry in the table
        // itself and not an equal copy.
        QCOMPARE(&settingEntry(entry.id), &entry);
        const auto found = std::find_if(propertyCases().begin(), propertyCases().end(),
            [&](const PropertyCase &c) { return qstrcmp(c.key, entry.key) == 0; });
        QVERIFY2(found != propertyCases().end(), entry.key);
        const int sampleType = found->sample.typeId();
        // The switch has no default branch, so a new SettingType needs its own case here to have
        // its sample checked.
        switch (entry.type) {
        case SettingType::Bool:
            QCOMPARE(sampleType, QMetaType::Bool);
            break;
        case SettingType::Int:
            // The table has one integer type for both widths. TimerDuration has an int sample,
            // while TimerStart has a qint64 one, which QVariant reports as LongLong.
            QVERIFY2(sampleType == QMetaType::Int || sampleType == QMetaType::LongLong, entry.key);
            break;
        case SettingType::String:
            QCOMPARE(sampleType, QMetaType::QString);
            break;
        }
    }
}

// The rows carry only an index, since a PropertyCase would have to be registered as a meta type to
// be a column. With the key as row name, a single setting can be run alone.
void tst_LocalConfig::propertyDefaultsAndRoundTrip_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < propertyCases().size(); ++i)
        QTest::newRow(propertyCases()[i].key) << int(i);
}

// Follows one setting through its life: the default from a fresh store, the sample after a write,
// the text on disk, and the sample again from a second store.
void tst_LocalConfig::propertyDefaultsAndRoundTrip()
{
    QFETCH(int, index);
    const PropertyCase &c = propertyCases()[std::size_t(index)];
    const auto entry = std::find_if(settingsTable().begin(), settingsTable().end(),
        [&](const SettingEntry &s) { return qstrcmp(s.key, c.key) == 0; });
    QVERIFY(entry != settingsTable().end());
    const QString key = QString::fromLatin1(c.key);

    ConfigFolders folders;
    {
        // This store lives only in the inner block. The one opened further down starts without its
        // copies in memory, so its answers have to come from the files.
        auto config = folders.open();
        QCOMPARE(c.get(*config), c.expectedDefault);
        // Registered defaults stay in memory.
        QVERIFY(!folders.fileText(domainOf(*entry)).contains(c.key));

        c.set(*config, c.sample);
        // This answer may come from a copy in memory, so it does not yet prove that anything was
        // stored. The file checks after the block do that.
        QCOMPARE(c.get(*config), c.sample);
    }
    // Writing LastDeviceId also switches the device, so in that one case the reopened store comes
    // up as "42". In the other cases it stays on "0".
    const QString deviceId = key == u"LastDeviceId" ? c.sample.toString() : QStringLiteral("0");
    QVERIFY(folders.fileText(domainOf(*entry)).contains(c.key));
    // Compared as text because an INI file holds text: a sample of false comes back as the string
    // "false" and 600 as "600".
    QCOMPARE(folders.onDisk(domainOf(*entry), key).toString(), c.sample.toString());

    auto reopened = folders.open();
    QCOMPARE(reopened->deviceId(), deviceId);
    QCOMPARE(c.get(*reopened), c.sample);
}

void tst_LocalConfig::integerCopies_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("changedBehind");
    QTest::addColumn<int>("expected");
    QTest::newRow("non-zero copy is answered") << 30 << 60 << 30;
    QTest::newRow("zero copy reads the store") << 0 << 60 << 60;
}

// Shows that the getter prefers the number last written over the store, with 0 counting as no
// copy. After 30 is written and the store is changed to 60, the answer is 30; after 0 is written,
// the same change gives 60.
void tst_LocalConfig::integerCopies()
{
    QFETCH(int, written);
    QFETCH(int, changedBehind);
    QFETCH(int, expected);
    ConfigFolders folders;
    auto config = folders.open();
    config->setScaleLevelSpotlight(written);
    // Goes around the setter, so the store changes while the copy in memory stays as it was. Other
    // tests use the same step to tell the two apart.
    config->deviceData().setValue("ScaleLevelSpotlight", changedBehind);
    QCOMPARE(config->scaleLevelSpotlight(), expected);
    // Drops the copies and leaves the stored values alone, so in both rows the getter now answers
    // 60 from the store, not the default 50.
    config->setDefault();
    QCOMPARE(config->scaleLevelSpotlight(), changedBehind);
}

// Zero is treated differently from key to key: the time values in the first three rows ignore it
// and keep the number before, while LaserColor and QrExpired store it.
void tst_LocalConfig::zeroWritesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("zeroStored");
    QTest::newRow("TimerStart") << "TimerStart" << false;
    QTest::newRow("TimerDuration") << "TimerDuration" << false;
    QTest::newRow("LastUpdateTime") << "LastUpdateTime" << false;
    QTest::newRow("LaserColor") << "LaserColor" << true;
    QTest::newRow("QrExpired") << "QrExpired" << true;
}

void tst_LocalConfig::zeroWritesNothing()
{
    QFETCH(QString, key);
    QFETCH(bool, zeroStored);
    const auto c = std::find_if(propertyCases().begin(), propertyCases().end(),
        [&](const PropertyCase &p) { return key == QLatin1String(p.key); });
    QVERIFY(c != propertyCases().end());

    ConfigFolders folders;
    auto config = folders.open();
    // Puts a value in place that the zero would have to replace. 1234 lies within the range of the
    // three keys that keep it; for LaserColor, which ends at 300 when read, only the 0 that
    // follows is compared.
    c->set(*config, 1234);
    c->set(*config, 0);
    QCOMPARE(c->get(*config).toLongLong(), zeroStored ? 0 : 1234);
    // Read from the file while the store is still open, so a setter has to bring its change to
    // disk at once and not leave it for closing.
    QCOMPARE(folders.onDisk("0", key).toLongLong(), zeroStored ? 0 : 1234);
}

// The exception to integerCopies: although 2 was written through the setter, the 0 put into the
// store behind it is answered straight away.
void tst_LocalConfig::qrModeAlwaysReadsTheStore()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setQrMode(2);
    QCOMPARE(config->qrMode(), 2);
    config->deviceData().setValue("QrMode", 0);
    QCOMPARE(config->qrMode(), 0);
}

// Text settings also answer the copy from the last write, whatever the store holds by then. The
// link of the selected source is the exception and is looked up in the store each time.
void tst_LocalConfig::stringCopies()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setShortcut(0, "Copy");
    config->setCustomKey(1, "⌘C");
    config->setQrLocalPath("/talk.pdf");
    config->setQrLogo("http://logo.example/l.png");
    config->deviceData().setValue("Shortcut0", "Paste");
    config->deviceData().setValue("Customkey1", "⌘V");
    config->deviceData().setValue("QrLocalPath", "/other.pdf");
    // Written past setQrLogo, which can start a download for an address it accepts. Here only the
    // stored text matters.
    config->deviceData().setValue("QrLogo", "https://logo.example/other.png");
    QCOMPARE(config->getShortcut(0), "Copy");
    QCOMPARE(config->getCustomKey(1), "⌘C");
    QCOMPARE(config->qrLocalPath(), "/talk.pdf");
    QCOMPARE(config->qrLogo(), "http://logo.example/l.png");

    // The link follows the store, and keeps its last value when the store has none.
    config->setQrUrl("https://share.example/1");
    config->deviceData().setValue("QrLocalUrl", "https://share.example/2");
    // This read also renews the copy. That is why the answer after the removal below is the second
    // link and not the first one, which was written through the setter.
    QCOMPARE(config->qrUrl(), "https://share.example/2");
    config->deviceData().remove("QrLocalUrl");
    QCOMPARE(config->qrUrl(), "https://share.example/2");

    config->setDefault();
    QCOMPARE(config->getShortcut(0), "Paste");
    QCOMPARE(config->getCustomKey(1), "⌘V");
    QCOMPARE(config->qrLocalPath(), "/other.pdf");
    QCOMPARE(config->qrLogo(), "https://logo.example/other.png");
    // The copy is gone and the store has no link either, so nothing is left to answer. The check
    // asks for a null string, which is stricter than comparing with "", as that also accepts an
    // empty one.
    QVERIFY(config->qrUrl().isNull());
}

// The copies of link and password belong to the selected source and have to go when the selection
// changes. Otherwise the local link would be shown as the online one.
void tst_LocalConfig::localSourceSwitchDropsShareCopies()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setQrUrl(true, "https://share.example/local");
    config->setQrPassword(true, "1111");
    // Without this the online password would read as empty in any case, and the check after the
    // switch could not tell a dropped copy from a hidden password.
    config->setQrOnlinePasswordEnabled(true);
    QCOMPARE(config->qrUrl(), "https://share.example/local");
    QCOMPARE(config->qrPassword(), "1111");

    config->setQrLocalSource(false);
    QVERIFY2(config->qrUrl().isNull(), "the online source has no link yet");
    QCOMPARE(config->qrPassword(), "");
    // The setters without a source argument write to the selected source, now the online one. The
    // getters that name a source show that the value landed there and that the local link is
    // untouched.
    config->setQrUrl("https://slides.example/online");
    config->setQrPassword("2222");
    QCOMPARE(config->getQrUrl(false), "https://slides.example/online");
    QCOMPARE(config->getQrPassword(false), "2222");
    QCOMPARE(config->getQrUrl(true), "https://share.example/local");

    config->setQrLocalSource(true);
    QCOMPARE(config->qrUrl(), "https://share.example/local");
    QCOMPARE(config->qrPassword(), "1111");
}

// With no files at all the store works as device "0". A device setting goes to 0.conf, but the id
// itself is not recorded as long as it is only the default.
void tst_LocalConfig::firstRunUsesDomainZero()
{
    ConfigFolders folders;
    auto config = folders.open();
    QCOMPARE(config->deviceId(), "0");
    config->setSpeedLevel(70);
    QCOMPARE(folders.onDisk("0", "SpeedLevel").toInt(), 70);
    QVERIFY2(!folders.fileText("presenter").contains("LastDeviceId"), "the default is not written");
}

// Device settings belong to one device, while AutoStart is shared. The spotlight size is 10 on
// "0", starts at the default 50 on "-1", is set to 20 there, and is 10 again after going back.
void tst_LocalConfig::deviceSwitchKeepsClickersApart()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setAutoStart(false);
    config->setScaleLevelSpotlight(10);
    config->setShortcut(0, "Copy");
    config->setQrUrl("https://share.example/zero");

    // A switch that takes effect logs exactly this one line. The tests for refused and unchanged
    // ids rely on its wording or its absence.
    QCOMPARE(messagesLoggedBy([&] { config->setDeviceId("-1"); }), QStringList{"当前配置文件：-1"});
    QCOMPARE(config->deviceId(), "-1");
    QCOMPARE(config->scaleLevelSpotlight(), 50);
    QCOMPARE(config->getShortcut(0), "None");
    QVERIFY(config->qrUrl().isNull());
    QCOMPARE(config->autoStart(), false);
    config->setScaleLevelSpotlight(20);

    config->setDeviceId("0");
    QCOMPARE(config->scaleLevelSpotlight(), 10);
    QCOMPARE(config->getShortcut(0), "Copy");
    QCOMPARE(folders.onDisk("-1", "ScaleLevelSpotlight").toInt(), 20);
    // Reading the default "None" for this device must not have written it to the device's file.
    QVERIFY(!folders.fileText("-1").contains("Shortcut0"));
    QCOMPARE(folders.onDisk("presenter", "LastDeviceId").toString(), "0");

    config->setDeviceId("-1");
    // The first store is still open, so this one can know the device and the 20 only if both have
    // already reached the files.
    QCOMPARE(folders.open()->scaleLevelSpotlight(), 20);
}

// Selecting the current device again must not drop the copies: the store behind holds 10, so an
// answer of 10 instead of 70 would show a needless reload. Nothing is logged either.
void tst_LocalConfig::sameDeviceIdChangesNothing()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setSpeedLevel(70);
    config->deviceData().setValue("SpeedLevel", 10);
    QCOMPARE(messagesLoggedBy([&] { config->setDeviceId("0"); }), QStringList());
    QCOMPARE(config->speedLevel(), 70);
}

void tst_LocalConfig::unsafeDeviceIdsRefused_data()
{
    QTest::addColumn<QString>("id");
    // The id becomes a file name, so only the plain decimal spelling of a 32-bit number will do.
    // Refused are paths, words, numbers one past either limit, and second spellings such as "007"
    // or "-0"; "presenter" would even meet the global file. The row names are percent-encoded,
    // which turns the line break in "5\n" into %0A and keeps each name on one line.
    for (const char *id : {"../presenter", "../../x", "..", "/tmp/x", "1/2", "", "abc", "2147483648",
             "-2147483649", "007", "+5", " 5", "5\n", "-0", "0x10", "presenter", "services"})
        QTest::addRow("id \"%s\"", QString(id).toUtf8().toPercentEncoding().constData()) << QString(id);
}

// A refused id has to leave everything as it was: the device, its copies, and the file that later
// changes go to.
void tst_LocalConfig::unsafeDeviceIdsRefused()
{
    QFETCH(QString, id);
    ConfigFolders folders;
    auto config = folders.open();
    config->setSpeedLevel(70);
    const QStringList logged = messagesLoggedBy([&] { config->setDeviceId(id); });
    QCOMPARE(logged.size(), 1);
    // The single message has to be about the refusal, so it must not be the line that reports a
    // switch.
    QVERIFY(!logged.first().startsWith("当前配置文件"));
    QCOMPARE(config->deviceId(), "0");
    QCOMPARE(config->speedLevel(), 70);
    config->setLaserColor(5);
    QCOMPARE(folders.onDisk("0", "LaserColor").toInt(), 5);
    QStringList written = QDir(folders.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(written, QStringList{"config"});
    // The change of colour made 0.conf and nothing else. A presenter.conf here would mean that the
    // refused id, or the unchanged one, had been recorded. The listing before it shows that
    // nothing was written beside the configuration folder.
    QCOMPARE(QDir(folders.configDir()).entryList(QDir::Files), QStringList{"0.conf"});
}

void tst_LocalConfig::safeDeviceIdsAccepted_data()
{
    QTest::addColumn<QString>("id");
    // Includes both ends of the 32-bit range; the rows of refused ids hold the numbers one beyond
    // them.
    for (const char *id : {"1", "-1", "123456", "2147483647", "-2147483648"})
        QTest::newRow(id) << QString(id);
}

void tst_LocalConfig::safeDeviceIdsAccepted()
{
    QFETCH(QString, id);
    ConfigFolders folders;
    auto config = folders.open();
    config->setDeviceId(id);
    QCOMPARE(config->deviceId(), id);
    config->setSpeedLevel(70);
    QCOMPARE(folders.onDisk(id, "SpeedLevel").toInt(), 70);
}

// An id read from the file has to meet the same rule as one passed to setDeviceId. It is reported
// once and "0" is used in its place.
void tst_LocalConfig::unsafeLastDeviceIdFallsBackToZero()
{
    ConfigFolders folders;
    // The QSettings object is a temporary that ends with this statement, and its destructor writes
    // the file. The value is therefore on disk before the store opens.
    QSettings(folders.domainFile("presenter"), QSettings::IniFormat).setValue("LastDeviceId", "../../escape");
    std::unique_ptr<LocalConfig> config;
    const QStringList logged = messagesLoggedBy([&] { config = folders.open(); });
    QCOMPARE(logged.size(), 1);
    QCOMPARE(config->deviceId(), "0");
    config->setSpeedLevel(70);
    QCOMPARE(folders.onDisk("0", "SpeedLevel").toInt(), 70);
}

void tst_LocalConfig::expiry_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<qint64>("expiresIn"); // seconds from now; 0 stores "no expiry known"
    QTest::addColumn<bool>("cleared");
    QTest::newRow("local, past") << true << qint64(-1) << true;
    QTest::newRow("local, now") << true << qint64(0) << false;
    QTest::newRow("local, future") << true << qint64(60) << false;
    QTest::newRow("local, none known") << true << qint64(-1'700'000'000) << false;
    QTest::newRow("online, past") << false << qint64(-1) << false;
}

// Only a local link expires, and only once its time has passed: with the clock at 1700000000, an
// expiry of 1699999999 clears it while 1700000000 itself does not. Clearing takes the link, the
// password, the logo address and the cached image together.
void tst_LocalConfig::expiry()
{
    QFETCH(bool, local);
    QFETCH(qint64, expiresIn);
    QFETCH(bool, cleared);
    ConfigFolders folders;
    auto config = folders.open();
    // For the row with no known expiry this comes to 1700000000 - 1700000000 = 0, which must not
    // be taken for a moment in 1970.
    const qint64 expires = folders.clock.unixSeconds() + expiresIn;
    config->setQrLocalSource(local);
    // Names the local source outright, so the link is stored as a local one even in the row where
    // the online source is selected.
    config->setQrUrl(true, "https://share.example/d");
    config->setQrPassword(true, "1234");
    config->deviceData().setValue("QrLogo", "https://share.example/logo.png");
    config->setQrExpired(expires);
    // Saving an image does not create missing folders, so the cache folder has to exist first.
    QDir().mkpath(folders.cacheDir());
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(config->logoCachePath(), "tiff"));

    QCOMPARE(config->qrExpiredCheck(), cleared);
    // A removed key and an empty value both read as an empty string here, so either way of
    // clearing passes.
    QCOMPARE(folders.onDisk("0", "QrLocalUrl").toString(), cleared ? "" : "https://share.example/d");
    QCOMPARE(folders.onDisk("0", "QrLocalPassword").toString(), cleared ? "" : "1234");
    QCOMPARE(folders.onDisk("0", "QrLogo").toString(), cleared ? "" : "https://share.example/logo.png");
    QCOMPARE(QFile::exists(config->logoCachePath()), !cleared);
    // The expiry outlives the clearing, so a later check can still tell that the link has run out.
    QCOMPARE(config->qrExpired(), expires);
    QCOMPARE(config->qrLogoImage().isNull(), cleared);
}

// Separates two effects of expiry. The getters that name the source answer empty and leave the
// file alone; asking for the logo is what clears the stored values.
void tst_LocalConfig::expiredLinkReadsEmptyButStays()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setQrUrl(true, "https://share.example/d");
    config->setQrPassword(true, "1234");
    config->deviceData().setValue("QrLogo", "https://share.example/logo.png");
    config->setQrExpired(folders.clock.unixSeconds() + 10);
    QCOMPARE(config->getQrUrl(true), "https://share.example/d");

    folders.clock.advance(11);
    // The expiry was 10 seconds ahead and the clock has moved by 11, so the link is one second
    // past its time.
    QCOMPARE(config->getQrUrl(true), "");
    QCOMPARE(config->getQrPassword(true), "");
    QCOMPARE(folders.onDisk("0", "QrLocalUrl").toString(), "https://share.example/d");
    // The getter for the selected source makes no check of its own and still answers the stored
    // link, until the clearing below.
    QCOMPARE(config->qrUrl(), "https://share.example/d");

    // This call does more than read: it runs the expiry check, and the stored link and password
    // are empty afterwards.
    QCOMPARE(config->qrLogo(), "");
    QCOMPARE(folders.onDisk("0", "QrLocalUrl").toString(), "");
    QCOMPARE(folders.onDisk("0", "QrLocalPassword").toString(), "");
    QCOMPARE(config->qrUrl(), "");

    // The black screen keeps asking; the file is not rewritten each time. A
    // second name holds on to the file as it is now: a rewrite replaces it.
    const QByteArray file = QFile::encodeName(folders.domainFile("0"));
    const QByteArray held = file + ".held";
    // The second name has to be in the same file system, which the same folder ensures. The call
    // would fail if the name were taken, but the folder is new for this test.
    QCOMPARE(::link(file.constData(), held.constData()), 0);
    QCOMPARE(config->qrExpiredCheck(), true);
    config->qrPassword();
    struct stat now = {}, before = {};
    QVERIFY(::stat(file.constData(), &now) == 0 && ::stat(held.constData(), &before) == 0);
    // Equal inode numbers mean that both names still lead to one file, so neither call above saved
    // it again.
    QCOMPARE(now.st_ino, before.st_ino);
}

void tst_LocalConfig::passwordOfSelectedSource_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("onlineEnabled");
    QTest::addColumn<QString>("expected");
    QTest::newRow("local") << true << false << "L-1";
    QTest::newRow("online, shown") << false << true << "O-2";
    QTest::newRow("online, hidden") << false << false << "";
}

// Both passwords are stored in every row, so an empty answer can only come from the switch that
// hides the online one. The local row has that switch off and still gets its password.
void tst_LocalConfig::passwordOfSelectedSource()
{
    QFETCH(bool, local);
    QFETCH(bool, onlineEnabled);
    QFETCH(QString, expected);
    ConfigFolders folders;
    auto config = folders.open();
    config->setQrPassword(true, "L-1");
    config->setQrPassword(false, "O-2");
    config->setQrOnlinePasswordEnabled(onlineEnabled);
    config->setQrLocalSource(local);
    QCOMPARE(config->qrPassword(), expected);
}

// One damaged line must not cost the others. Values that can be used are kept, those that cannot
// be read as their type give the default, and the next save must not lose the good ones.
void tst_LocalConfig::damagedFileKeepsWhatItCan()
{
    ConfigFolders folders;
    QDir().mkpath(folders.configDir());
    QFile file(folders.domainFile("0"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray damaged = "[General]\n"
                         "GrayLevelSpotlight=33\n"
                         "ScaleLevelSpotlight=big\n"
                         "TimerEnable=maybe\n"
                         "LossPrevention=false\n"
                         "Shortcut0=Copy, Paste\n"
                         "Shortcut1=@Rect(1 2 3 4)\n"
                         "Maginification=3.0\n"
                         "[broken\n";
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    damaged += QByteArray("\0\x01\xfe\xff", 4);
    damaged += "\nSpeedLevel=8";
    // Leaves "SpeedLevel=" without its 8, as if writing had stopped midway. The setting then reads
    // as the default 50, not as 8 or 0.
    file.write(damaged.left(damaged.size() - 1)); // cut off in the last line
    file.close();

    {
        auto config = folders.open();
        QCOMPARE(config->grayLevelSpotlight(), 33);
        QCOMPARE(config->scaleLevelSpotlight(), 50);
        QCOMPARE(config->timerEnable(), true);
        QCOMPARE(config->lossPrevention(), false);
        // QSettings turns an unquoted comma into a list and @Rect(...) into a rectangle. Neither
        // is a string, so both shortcuts fall back to "None".
        QCOMPARE(config->getShortcut(0), "None");
        QCOMPARE(config->getShortcut(1), "None");
        // The file says 3.0, and a decimal with a whole value is accepted for an integer setting.
        QCOMPARE(config->magnification(), 3);
        QCOMPARE(config->speedLevel(), 50);
        // Makes the store save over the damaged file. The reopened store then shows that 33 and
        // false survived along with the new colour.
        config->setLaserColor(12);
    }
    auto reopened = folders.open();
    QCOMPARE(reopened->laserColor(), 12);
    QCOMPARE(reopened->grayLevelSpotlight(), 33);
    QCOMPARE(reopened->lossPrevention(), false);
}

// A store that cannot use its file still opens and answers, so the caller notices a problem only
// through the log.
void tst_LocalConfig::unreadableFileAnswersDefaults()
{
    ConfigFolders folders;
    // A folder where the file should be: nothing can be read or written.
    QVERIFY(QDir().mkpath(folders.domainFile("0")));
    auto config = folders.open();
    QCOMPARE(config->scaleLevelSpotlight(), 50);
    // The message has to come from the failed save and name the file, as only the setter runs
    // while the log is watched.
    const QStringList logged = messagesLoggedBy([&] { config->setTimerEnable(false); });
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.first().contains(folders.domainFile("0")));
}

void tst_LocalConfig::storedNumbersComeIntoRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("logged");
    // The last second of the year 9999, which is 253402300799. The rows further down write this
    // number out, so a wrong calculation here would show against them.
    const qint64 latest = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
    // The ends of the 64-bit range. Cutting the larger one down to 32 bits would give -1, so these
    // rows also catch a value narrowed before its range is checked.
    const QByteArray most = "9223372036854775807";
    const QByteArray least = "-9223372036854775808";
    QTest::newRow("timer start far ahead") << "TimerStart" << most << latest << true;
    QTest::newRow("timer start before 1970") << "TimerStart" << least << qint64(0) << true;
    QTest::newRow("timer start in range")
        << "TimerStart" << QByteArray("1700000000") << qint64(1'700'000'000) << false;
    QTest::newRow("negative duration") << "TimerDuration" << QByteArray("-60") << qint64(0) << true;
    // The longest duration is 999 minutes, 999 * 60 = 59940 seconds; the same limit holds for the
    // paused time.
    QTest::newRow("endless duration") << "TimerDuration" << most << qint64(999 * 60) << true;
    QTest::newRow("longest duration") << "TimerDuration" << QByteArray("59940") << qint64(59940) << false;
    QTest::newRow("paused at the longest duration")
        << "TimerPausedRemaining" << QByteArray("59940") << qint64(59940) << false;
    QTest::newRow("paused past the longest duration")
        << "TimerPausedRemaining" << QByteArray("59941") << qint64(59940) << true;
    QTest::newRow("paused below nothing") << "TimerPausedRemaining" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("widest pen") << "MarkupPenWidth" << QByteArray("24") << qint64(24) << false;
    QTest::newRow("pen past the widest") << "MarkupPenWidth" << QByteArray("25") << qint64(24) << true;
    QTest::newRow("thinnest pen") << "MarkupPenWidth" << QByteArray("1") << qint64(1) << false;
    QTest::newRow("pen below the thinnest") << "MarkupPenWidth" << QByteArray("0") << qint64(1) << true;
    QTest::newRow("spotlight size") << "ScaleLevelSpotlight" << most << qint64(100) << true;
    QTest::newRow("magnifier size") << "ScaleLevelMagnifier" << most << qint64(100) << true;
    QTest::newRow("laser size below") << "ScaleLevelLaser" << least << qint64(0) << true;
    QTest::newRow("laser size at the top") << "ScaleLevelLaser" << QByteArray("100") << qint64(100) << false;
    QTest::newRow("darkness") << "GrayLevelSpotlight" << QByteArray("-1") << qint64(0) << true;
    // Zoom differs from the other ranges: a value outside 2 to 5 gives the default 2 and not the
    // nearest end. So 1000 and 6 both become 2, where the nearest end would be 5.
    QTest::newRow("zoom too strong") << "Maginification" << QByteArray("1000") << qint64(2) << true;
    QTest::newRow("zoom none") << "Maginification" << QByteArray("0") << qint64(2) << true;
    QTest::newRow("speed") << "SpeedLevel" << QByteArray("255") << qint64(100) << true;
    QTest::newRow("scene") << "LastScene" << most << qint64(std::numeric_limits<int>::max()) << true;
    QTest::newRow("colour below") << "LaserColor" << QByteArray("-5") << qint64(0) << true;
    QTest::newRow("colour beyond black") << "LaserColor" << QByteArray("100000") << qint64(300) << true;
    QTest::newRow("update time") << "LastUpdateTime" << least << qint64(0) << true;
    QTest::newRow("expiry") << "QrExpired" << most << latest << true;
    QTest::newRow("share mode") << "QrMode" << most << qint64(std::numeric_limits<int>::max()) << true;
    // Each range at its ends and one past them.
    QTest::newRow("duration 0") << "TimerDuration" << QByteArray("0") << qint64(0) << false;
    QTest::newRow("duration -1") << "TimerDuration" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("duration 59941") << "TimerDuration" << QByteArray("59941") << qint64(59940) << true;
    QTest::newRow("timer start at the latest")
        << "TimerStart" << QByteArray("253402300799") << qint64(253402300799) << false;
    QTest::newRow("timer start one past the latest")
        << "TimerStart" << QByteArray("253402300800") << qint64(253402300799) << true;
    QTest::newRow("timer start -1") << "TimerStart" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("darkness 0") << "GrayLevelSpotlight" << QByteArray("0") << qint64(0) << false;
    QTest::newRow("darkness 100") << "GrayLevelSpotlight" << QByteArray("100") << qint64(100) << false;
    QTest::newRow("darkness 101") << "GrayLevelSpotlight" << QByteArray("101") << qint64(100) << true;
    QTest::newRow("spotlight size 101") << "ScaleLevelSpotlight" << QByteArray("101") << qint64(100) << true;
    QTest::newRow("spotlight size -1") << "ScaleLevelSpotlight" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("magnifier size 100") << "ScaleLevelMagnifier" << QByteArray("100") << qint64(100) << false;
    QTest::newRow("magnifier size 101") << "ScaleLevelMagnifier" << QByteArray("101") << qint64(100) << true;
    QTest::newRow("laser size 0") << "ScaleLevelLaser" << QByteArray("0") << qint64(0) << false;
    QTest::newRow("laser size -1") << "ScaleLevelLaser" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("laser size 101") << "ScaleLevelLaser" << QByteArray("101") << qint64(100) << true;
    QTest::newRow("zoom 2") << "Maginification" << QByteArray("2") << qint64(2) << false;
    QTest::newRow("zoom 1") << "Maginification" << QByteArray("1") << qint64(2) << true;
    QTest::newRow("zoom 5") << "Maginification" << QByteArray("5") << qint64(5) << false;
    QTest::newRow("zoom 6") << "Maginification" << QByteArray("6") << qint64(2) << true;
    QTest::newRow("speed 100") << "SpeedLevel" << QByteArray("100") << qint64(100) << false;
    QTest::newRow("speed 101") << "SpeedLevel" << QByteArray("101") << qint64(100) << true;
    QTest::newRow("speed -1") << "SpeedLevel" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("scene at the int limit")
        << "LastScene" << QByteArray("2147483647") << qint64(2147483647) << false;
    // Kept as 32 bits this number would turn negative, so it has to be limited while it is still a
    // wider integer.
    QTest::newRow("scene one past the int limit")
        << "LastScene" << QByteArray("2147483648") << qint64(2147483647) << true;
    QTest::newRow("colour 0") << "LaserColor" << QByteArray("0") << qint64(0) << false;
    QTest::newRow("colour -1") << "LaserColor" << QByteArray("-1") << qint64(0) << true;
    QTest::newRow("colour 300, black") << "LaserColor" << QByteArray("300") << qint64(300) << false;
    QTest::newRow("colour 301") << "LaserColor" << QByteArray("301") << qint64(300) << true;
    QTest::newRow("update time one past the latest")
        << "LastUpdateTime" << QByteArray("253402300800") << qint64(253402300799) << true;
    QTest::newRow("expiry at the latest")
        << "QrExpired" << QByteArray("253402300799") << qint64(253402300799) << false;
    QTest::newRow("expiry one past the latest")
        << "QrExpired" << QByteArray("253402300800") << qint64(253402300799) << true;
}

// A number outside its range is corrected on reading and reported once, with the key and the value
// used, while the file is left as it is.
void tst_LocalConfig::storedNumbersComeIntoRange()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(qint64, expected);
    QFETCH(bool, logged);
    const auto c = std::find_if(propertyCases().begin(), propertyCases().end(),
        [&](const PropertyCase &p) { return key == QLatin1String(p.key); });
    QVERIFY(c != propertyCases().end());

    const auto entry = std::find_if(settingsTable().begin(), settingsTable().end(),
        [&](const SettingEntry &e) { return key == QLatin1String(e.key); });
    QVERIFY(entry != settingsTable().end());
    // The value has to be placed in the file the store will look in, and the table decides which
    // one that is.
    const QString domain = domainOf(*entry);

    ConfigFolders folders;
    QDir().mkpath(folders.configDir());
    QFile file(folders.domainFile(domain));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written as raw bytes and not through a setter, so the store meets the number exactly as a
    // file edited by hand would hold it.
    file.write("[General]\n" + key.toLatin1() + '=' + stored + '\n');
    file.close();

    auto config = folders.open();
    QList<qint64> reads;
    // Watches only the reads, as the store is already open. Three reads show both that the answer
    // stays the same and that the message is not repeated.
    const QStringList messages = messagesLoggedBy([&] {
        for (int read = 0; read < 3; ++read)
            reads << c->get(*config).toLongLong();
    });
    QCOMPARE(reads, QList<qint64>(3, expected));
    if (!logged) {
        QCOMPARE(messages, QStringList());
        return;
    }
    QCOMPARE(messages.size(), 1);
    // The message has to give the number actually used, so that the log explains why the
    // application does not follow the file.
    QVERIFY2(messages.first().contains(key) && messages.first().contains(QString::number(expected)),
        qPrintable(messages.first()));
    // The file keeps what it held until something else is stored.
    QCOMPARE(folders.onDisk(domain, key).toByteArray(), stored);
}

// QrMode is looked up in the store at each read, so the bad text is met three times. One message
// per setting means the store remembers what it has reported and does not rely on a copy to stay
// quiet.
void tst_LocalConfig::unusableValueLoggedOnce()
{
    ConfigFolders folders;
    QDir().mkpath(folders.configDir());
    QFile file(folders.domainFile("0"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nTimerEnable=maybe\nQrMode=often\n");
    file.close();

    auto config = folders.open();
    QList<int> reads;
    const QStringList messages = messagesLoggedBy([&] {
        for (int read = 0; read < 3; ++read)
            reads << config->timerEnable() << config->qrMode();
    });
    // The bool goes into the list as a number: 1 is the default true of TimerEnable and 0 the
    // default of QrMode, three times over.
    QCOMPARE(reads, QList<int>({1, 0, 1, 0, 1, 0}));
    QCOMPARE(messages.size(), 2);
    // The messages follow the order of the first reads, TimerEnable before QrMode, and each quotes
    // the text that could not be used.
    QVERIFY2(messages[0].contains("TimerEnable") && messages[0].contains("maybe"), qPrintable(messages[0]));
    QVERIFY2(messages[1].contains("QrMode") && messages[1].contains("often"), qPrintable(messages[1]));
}

void tst_LocalConfig::oversizedFileSetAside_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("setAside");
    // The limit itself is still allowed: 1 << 20 is 1048576 bytes, and one byte more is enough to
    // have the file moved away. Both kinds of file follow the same limit.
    QTest::newRow("clicker file of 1 MiB is kept") << "0" << qint64(1 << 20) << false;
    QTest::newRow("clicker file over 1 MiB") << "0" << qint64((1 << 20) + 1) << true;
    QTest::newRow("clicker file of 50 MB") << "0" << qint64(50'000'000) << true;
    QTest::newRow("global file over 1 MiB") << "presenter" << qint64((1 << 20) + 1) << true;
}

// A file that is too large is moved aside whole when the store opens, and the defaults serve in
// its place. A file at the limit is read as usual.
void tst_LocalConfig::oversizedFileSetAside()
{
    QFETCH(QString, domain);
    QFETCH(qint64, size);
    QFETCH(bool, setAside);
    ConfigFolders folders;
    QDir().mkpath(folders.configDir());
    const QString path = folders.domainFile(domain);
    // The settings at the front are valid and differ from their defaults, so defaults answered
    // later prove that the file was not used. The text holds a device setting and a global one,
    // and so serves for both kinds of file.
    QByteArray text = "[General]\nScaleLevelSpotlight=10\nAutoStart=false\nShortcut0=";
    // Fills up to the exact size: the text so far, then size - text.size() - 1 letters, then one
    // line break.
    text += QByteArray(size - text.size() - 1, 'x') + '\n';
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), size);
    file.close();

    std::unique_ptr<LocalConfig> config;
    const QStringList messages = messagesLoggedBy([&] { config = folders.open(); });
    if (!setAside) {
        QCOMPARE(messages, QStringList());
        QCOMPARE(config->scaleLevelSpotlight(), 10);
        return;
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(path + ".damaged"), qPrintable(messages.first()));
    // The full size shows that the old file was kept complete under its new name and not cut
    // short.
    QCOMPARE(QFileInfo(path + ".damaged").size(), size);
    QCOMPARE(config->scaleLevelSpotlight(), 50);
    QCOMPARE(config->autoStart(), true);

    // The defaults serve as for a fresh file, and the next change writes a small one.
    config->setLastScene(2);
    config->setAutoStart(false);
    QVERIFY(QFileInfo(path).size() < 1024);
    // QSettings can place a lock file beside the file while it works on it. Hidden names are
    // included in the search, so a leftover whose name starts with a dot is found too.
    const QStringList locks
        = QDir(folders.configDir()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
    QCOMPARE(locks, QStringList());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it, as the line below does.
PRESENTER_TEST_GUILESS_MAIN(tst_LocalConfig)
#include "tst_localconfig.moc"
