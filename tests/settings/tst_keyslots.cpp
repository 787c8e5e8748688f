/*
 * Checks how key bindings for two slots are stored, listed and translated to and from the
 * clicker's bytes. Outgoing, getHotkeyConfiguration() packs both kinds into byte 0 (slot 0 in bits
 * 0-1, slot 1 in bits 2-3) and follows with two bytes, A and B, per slot. Incoming,
 * setHotKeyConfiguration() takes six bytes, with a whole byte for each kind. Kind 0 is no binding,
 * 1 is modifiers and key code, 2 a volume code and 3 a function code. Each test opens its store
 * over fresh folders, so no binding leaks between rows.
 */
#include "SettingsTestSupport.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;
using namespace Presenter::Test;

namespace {

QByteArray bytes(const quint8 *data, int length)
{
    // The explicit length matters: the data contains zero bytes, which would otherwise end the
    // string.
    return QByteArray(reinterpret_cast<const char *>(data), length);
}

QStringList namesOf(const QList<HotKey> &list)
{
    QStringList names;
    for (const HotKey &key : list)
        names << key.Name();
    return names;
}

} // namespace

class tst_KeySlots : public QObject
{
    Q_OBJECT

private slots:
    void predefinedList_data();
    void predefinedList();
    void slotLists();

    void toClicker_data();
    void toClicker();
    void toClickerWithoutSlots_data();
    void toClickerWithoutSlots();
    void fromClicker_data();
    void fromClicker();
    void everyPredefinedBindingRoundTrips_data();
    void everyPredefinedBindingRoundTrips();
    void otherSlotsIgnored();
};

void tst_KeySlots::predefinedList_data()
{
    QTest::addColumn<bool>("selfMarkup");
    QTest::newRow("clicker with self markup") << true;
    QTest::newRow("clicker without") << false;
}

void tst_KeySlots::predefinedList()
{
    QFETCH(bool, selfMarkup);
    // Modifiers 255 and 256 are markers, not key masks. Bindings with 255 go out as kind 2 and
    // those with 256 as kind 3, with the key code in A: VolumeUp's 233 becomes e9 00. Real masks
    // go out as kind 1, so Copy's 8 and 6 become 08 06.
    struct Entry
    {
        const char *name;
        qint64 modifiers;
        qint64 keyCode;
    };
    // The order counts too, since the list is compared by position.
    const Entry expected[] = {
        {"Copy", 8, 6},
        {"Paste", 8, 25},
        {"Search", 8, 44},
        {"ZoomIn", 12, 46},
        {"ZoomOut", 12, 45},
        {"HideShowDesktop", 0, 68},
        {"Lock", 9, 20},
        {"VolumeUp", 255, 233},
        {"VolumeDown", 255, 234},
        {"VolumeMute", 255, 226},
        {"Markup", 256, 1},
        {"SelfMarkup", 256, 7},
        {"MouseLeft", 256, 2},
        {"MouseRight", 256, 3},
        {"Scrolldown", 256, 5},
        {"Scrollup", 256, 4},
        {"Laser", 256, 6},
    };
    ConfigFolders folders;
    auto config = folders.open();
    config->setSelfMarkupQuery([selfMarkup] { return selfMarkup; });
    const QList<HotKey> list = config->getPredefineHotKeys();
    // Counts the entries matched so far. It runs apart from the table because SelfMarkup is
    // skipped when it is not offered.
    qsizetype i = 0;
    for (const Entry &entry : expected) {
        if (!selfMarkup && qstrcmp(entry.name, "SelfMarkup") == 0)
            continue;
        QVERIFY(i < list.size());
        QCOMPARE(list[i].Name(), entry.name);
        QCOMPARE(list[i].Modifiers(), entry.modifiers);
        QCOMPARE(list[i].KeyCode(), entry.keyCode);
        QCOMPARE(list[i].OS(), 255);
        ++i;
    }
    // Catches surplus entries at the end: 17 are expected with SelfMarkup, 16 without.
    QCOMPARE(list.size(), i);
}

void tst_KeySlots::slotLists()
{
    ConfigFolders folders;
    auto config = folders.open();
    QVERIFY2(!namesOf(config->getPredefineHotKeys()).contains("SelfMarkup"), "no query: not offered");
    config->setCustomKey(1, "⌃⌥F5");
    const QList<HotKey> slot0 = config->getHotKeys(0);
    const QList<HotKey> slot1 = config->getHotKeys(1);
    // 16 predefined keys, as no self markup query is set, then "Customized" and "None" at indexes
    // 16 and 17.
    QCOMPARE(slot0.size(), 18);
    QCOMPARE(namesOf(slot0).mid(16), (QStringList{"Customized", "None"}));
    QCOMPARE(slot0[16].Modifiers(), 0);
    QCOMPARE(slot0[16].KeyCode(), 0);
    // Control and Option together make 5, and F5 has key code 62. Slot 0 has no custom key, so its
    // "Customized" entry above stays at 0 and 0.
    QCOMPARE(slot1[16].Modifiers(), 5);
    QCOMPARE(slot1[16].KeyCode(), 62);
    QCOMPARE(slot1[17].getConfiguration(std::array<quint8, 2>{}.data()), 0);
    // Only slots 0 and 1 exist. Any other number tried here gives an empty list or an empty
    // string, not "None".
    QVERIFY(config->getHotKeys(2).isEmpty());
    QVERIFY(config->getHotKeys(-1).isEmpty());
    QCOMPARE(config->getShortcut(2), "");
    QCOMPARE(config->getCustomKey(-1), "");
}

void tst_KeySlots::toClicker_data()
{
    QTest::addColumn<QString>("shortcut0");
    QTest::addColumn<QString>("custom0");
    QTest::addColumn<QString>("shortcut1");
    QTest::addColumn<QString>("custom1");
    QTest::addColumn<bool>("selfMarkup");
    // The value returned, not the number of bytes checked: a name that cannot be resolved returns
    // 0, although bytes may have been written before it was reached.
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected"); // the bytes written, hex
    QTest::addColumn<QStringList>("logged");

    // Slot 0 is kind 1 and slot 1 is kind 2, so byte 0 is 1 + (2 << 2) = 09.
    QTest::newRow("Copy and VolumeUp")
        << "Copy"
        << "None"
        << "VolumeUp"
        << "None" << false << 5 << QByteArray("09 08 06 e9 00") << QStringList();
    QTest::newRow("nothing bound") << "None"
                                   << "None"
                                   << "None"
                                   << "None" << false << 5 << QByteArray("00 00 00 00 00") << QStringList();
    // Modifiers of 0 are still kind 1: 1 + (3 << 2) = 0d, then 00 44 for key code 68.
    QTest::newRow("desktop key without modifiers")
        << "HideShowDesktop"
        << "None"
        << "Scrollup"
        << "None" << false << 5 << QByteArray("0d 00 44 04 00") << QStringList();
    // The modifier signs may come in any order: all four add up to 0f. A lone Command sign is
    // valid too and goes out as 08 with key code 0.
    QTest::newRow("custom keys") << "Customized"
                                 << "⇧⌘⌥⌃F5"
                                 << "Customized"
                                 << "⌘" << false << 5 << QByteArray("05 0f 3e 08 00") << QStringList();
    // "Customized" with no custom key behaves like no binding: kind 0 and two zero bytes, leaving
    // 3 << 2 = 0c from slot 1.
    QTest::newRow("custom slot without a key")
        << "Customized"
        << "None"
        << "Laser"
        << "None" << false << 5 << QByteArray("0c 00 00 06 00") << QStringList();
    QTest::newRow("SelfMarkup offered")
        << "SelfMarkup"
        << "None"
        << "Markup"
        << "None" << true << 5 << QByteArray("0f 07 00 01 00") << QStringList();
    // A stored name that is no longer offered fails like an unknown one. Slot 0 fails first, so
    // only byte 0 has a known value, 00.
    QTest::newRow("SelfMarkup not offered")
        << "SelfMarkup"
        << "None"
        << "Markup"
        << "None" << false << 0 << QByteArray("00") << QStringList{"无法获取快捷键SelfMarkup配置数据"};
    // Slot 0 is already written when slot 1 fails, hence kind 1 and Paste's 08 19 beside a
    // returned 0.
    QTest::newRow("unknown name in slot 1")
        << "Paste"
        << "None"
        << "Teleport"
        << "None" << false << 0 << QByteArray("01 08 19") << QStringList{"无法获取快捷键Teleport配置数据"};
    // A hand-edited name of a megabyte is logged cut, not whole on every key query.
    QTest::newRow("huge unknown name")
        << QString(1 << 20, u'x') << "None"
        << "Paste"
        << "None" << false << 0 << QByteArray("00")
        << QStringList{"无法获取快捷键" + QString(256, u'x') + "…(1048320 more characters)配置数据"};
}

void tst_KeySlots::toClicker()
{
    QFETCH(QString, shortcut0);
    QFETCH(QString, custom0);
    QFETCH(QString, shortcut1);
    QFETCH(QString, custom1);
    QFETCH(bool, selfMarkup);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, logged);

    ConfigFolders folders;
    auto config = folders.open();
    config->setSelfMarkupQuery([selfMarkup] { return selfMarkup; });
    config->setShortcut(0, shortcut0);
    config->setCustomKey(0, custom0);
    config->setShortcut(1, shortcut1);
    config->setCustomKey(1, custom1);

    quint8 out[5];
    // A filler other than zero, so that a 00 expected below must really have been written.
    std::fill(std::begin(out), std::end(out), 0xAA);
    int answered = -1;
    // The huge name has 1 << 20 = 1048576 characters. The log keeps 256 and reports the other
    // 1048320.
    QCOMPARE(messagesLoggedBy([&] { answered = config->getHotkeyConfiguration(2, out); }), logged);
    QCOMPARE(answered, length);
    const QByteArray written = QByteArray::fromHex(expected);
    QCOMPARE(bytes(out, int(written.size())).toHex(' '), written.toHex(' '));
}

void tst_KeySlots::toClickerWithoutSlots_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("length");
    // The length is 1 + 2 * n, even for a negative count: -3 gives -5. Byte 0 is set to 0 in both
    // rows without slots.
    QTest::newRow("no slots") << 0 << 1;
    QTest::newRow("negative count") << -3 << -5;
    QTest::newRow("slot 0 only") << 1 << 3;
}

void tst_KeySlots::toClickerWithoutSlots()
{
    QFETCH(int, n);
    QFETCH(int, length);
    ConfigFolders folders;
    auto config = folders.open();
    config->setShortcut(0, "Copy");
    // Slot 1 is bound as well, so its bytes stay AA only because n leaves it out.
    config->setShortcut(1, "Laser");
    quint8 out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    QCOMPARE(config->getHotkeyConfiguration(n, out), length);
    const QByteArray expected
        = n == 1 ? QByteArray("\x01\x08\x06\xAA\xAA", 5) : QByteArray("\x00\xAA\xAA\xAA\xAA", 5);
    QCOMPARE(bytes(out, 5).toHex(' '), expected.toHex(' '));
}

void tst_KeySlots::fromClicker_data()
{
    QTest::addColumn<QByteArray>("record"); // hex, kind A B per slot
    QTest::addColumn<bool>("selfMarkup");
    QTest::addColumn<QStringList>("expected"); // shortcut 0, custom key 0, shortcut 1, custom key 1

    // 01 08 06 is kind 1 with Copy's modifiers and key code; 02 e9 00 is kind 2 with VolumeUp's
    // code 233.
    QTest::newRow("Copy and VolumeUp")
        << QByteArray("01 08 06 02 e9 00") << false << QStringList{"Copy", "None", "VolumeUp", "None"};
    // No predefined key has modifiers 5 and key code 3e, so the slot becomes "Customized" and the
    // combination is kept as its custom key.
    QTest::newRow("Control Option key not in the list")
        << QByteArray("01 05 3e 03 06 00") << false << QStringList{"Customized", "⌃⌥F5", "Laser", "None"};
    // The text is always built in this one order of signs, whatever order a user once typed.
    QTest::newRow("all modifiers in their order")
        << QByteArray("01 0f 04 00 00 00") << false << QStringList{"Customized", "⌃⌥⇧⌘A", "None", "None"};
    // Kind 1 without a key code still selects "Customized", but the custom key is "None".
    QTest::newRow("modifiers without a key") << QByteArray("01 08 00 01 00 00") << false
                                             << QStringList{"Customized", "None", "Customized", "None"};
    // The same happens for key code 39, which has no name here. Slot 1 shows that modifiers 0 with
    // 44 (68) is still found as a predefined key.
    QTest::newRow("key code without a name") << QByteArray("01 08 39 01 00 44") << false
                                             << QStringList{"Customized", "None", "HideShowDesktop", "None"};
    // Kinds 2 and 3 have no custom form, so a code missing from the list turns into "None".
    QTest::newRow("unknown function and consumer codes")
        << QByteArray("03 63 00 02 e8 00") << false << QStringList{"None", "None", "None", "None"};
    // A alone would match Laser (06) and VolumeUp (e9); the 01 in B makes both unknown.
    QTest::newRow("two-byte codes") << QByteArray("03 06 01 02 e9 01") << false
                                    << QStringList{"None", "None", "None", "None"};
    QTest::newRow("SelfMarkup offered")
        << QByteArray("03 07 00 03 04 00") << true << QStringList{"SelfMarkup", "None", "Scrollup", "None"};
    QTest::newRow("SelfMarkup not offered")
        << QByteArray("03 07 00 03 04 00") << false << QStringList{"None", "None", "Scrollup", "None"};
    // 08 06 would be Copy under kind 1, but with these kinds it is ignored.
    QTest::newRow("kinds beyond the four")
        << QByteArray("04 08 06 ff 08 06") << false << QStringList{"None", "None", "None", "None"};
}

void tst_KeySlots::fromClicker()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, selfMarkup);
    QFETCH(QStringList, expected);
    ConfigFolders folders;
    auto config = folders.open();
    config->setSelfMarkupQuery([selfMarkup] { return selfMarkup; });
    // Earlier custom keys must not survive a new record.
    config->setCustomKey(0, "⌘X");
    config->setCustomKey(1, "⌘Y");

    const QByteArray raw = QByteArray::fromHex(record);
    // The pointer carries no length, so the record must hold all six bytes, and raw must live
    // until the call returns.
    config->setHotKeyConfiguration(reinterpret_cast<const quint8 *>(raw.constData()));
    const QStringList stored{
        config->getShortcut(0), config->getCustomKey(0), config->getShortcut(1), config->getCustomKey(1)};
    QCOMPARE(stored, expected);

    // A second store over the same folders, opened while the first still exists, must see the new
    // values.
    auto reopened = folders.open();
    QCOMPARE(reopened->getShortcut(1), expected[2]);
    QCOMPARE(reopened->getCustomKey(0), expected[1]);
}

void tst_KeySlots::everyPredefinedBindingRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    ConfigFolders folders;
    auto config = folders.open();
    config->setSelfMarkupQuery([] { return true; });
    // Rows come from the list itself, so a binding added later is covered without touching this
    // test. The query answers true to bring SelfMarkup in.
    for (const HotKey &key : config->getPredefineHotKeys())
        QTest::newRow(qPrintable(key.Name())) << key.Name();
}

void tst_KeySlots::everyPredefinedBindingRoundTrips()
{
    QFETCH(QString, name);
    ConfigFolders folders;
    auto config = folders.open();
    config->setSelfMarkupQuery([] { return true; });
    config->setShortcut(0, name);
    config->setShortcut(1, name);
    quint8 out[5] = {};
    // With VolumeUp in both slots this gives 0a e9 00 e9 00; split into a record below, it reads
    // 02 e9 00 02 e9 00.
    QCOMPARE(config->getHotkeyConfiguration(2, out), 5);

    // The clicker reports the same bindings as a record: kind, A, B per slot.
    const quint8 record[6] = {quint8(out[0] & 3), out[1], out[2], quint8((out[0] >> 2) & 3), out[3], out[4]};
    // Cleared first, so that the names compared at the end can come only from the record.
    config->setShortcut(0, "None");
    config->setShortcut(1, "None");
    config->setHotKeyConfiguration(record);
    QCOMPARE(config->getShortcut(0), name);
    QCOMPARE(config->getShortcut(1), name);
}

void tst_KeySlots::otherSlotsIgnored()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setShortcut(2, "Copy");
    config->setCustomKey(-1, "⌘C");
    // Slot values are stored in the domain "0" with the slot number ending the key. A write to a
    // slot outside 0 and 1 must leave no such key behind.
    QVERIFY(!folders.fileText("0").contains("Shortcut2"));
    QVERIFY(!folders.fileText("0").contains("Customkey-1"));
    QCOMPARE(config->getShortcut(0), "None");
}

PRESENTER_TEST_GUILESS_MAIN(tst_KeySlots)
#include "tst_keyslots.moc"
