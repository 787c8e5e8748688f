/*
 * Checks how HotKey turns shortcut text such as "⌘C" into modifier bits and a key code, turns
 * those numbers into a kind and two slot bytes, and makes display text from them again. In the
 * table-driven tests a _data function lists rows, and the function of the same name runs once per
 * row and fetches its columns by name. The key table is compared with a list typed in here, so a
 * wrong entry cannot hide by serving both sides. The last tests cover the translated display name,
 * which needs a translator installed in the application and is kept once made.
 */
#include "device/HotKey.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using Presenter::HotKey;

namespace {

// Answers two display names of the "Localizable" context, as a translation
// file of the application would.
class FakeTranslator : public QTranslator
{
public:
    // A QTranslator with no file loaded reports itself empty, and installTranslator() returns
    // false for an empty one, so without this override the QVERIFY in resourceNameTranslated would
    // fail.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Localizable") != 0)
            return {};
        if (qstrcmp(sourceText, "HotkeyCopy") == 0)
            return QStringLiteral("复制");
        if (qstrcmp(sourceText, "HotkeyCustomized") == 0)
            return QStringLiteral("自定义");
        // A null string tells Qt that this translator has no answer, and the lookup falls back to
        // the source text. That is how "Paste" comes out unchanged.
        return {};
    }
};

// Every named key in usage order, written out independently of the code.
QStringList expectedKeyNames()
{
    // The position carries the meaning: index i stands for usage 4 + i, so "A" at index 0 is usage
    // 4 and "Num." at index 95 is usage 99. A usage without a name holds its place with a null
    // string; leaving it out would shift the later names by one.
    QStringList names;
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QString(QChar(c)); // 4..29
    for (char c = '1'; c <= '9'; ++c)
        names << QString(QChar(c)); // 30..38
    names << "0"
          << "Enter"
          << "Escape"
          << "Backspace"
          << "Tab"
          << "Space" // 39..44
          << "-"
          << "="
          << "["
          << "]"
          << "\\" << QString() // 45..50
          << ";"
          << "'"
          << "`"
          << ","
          << "."
          << "/" << QString(); // 51..57
    for (int f = 1; f <= 12; ++f)
        names << QStringLiteral("F%1").arg(f); // 58..69
    names << "PrintScreen" << QString() // 70..71
          << "Pause"
          << "Insert"
          << "Home"
          << "PageUp"
          << "Delete"
          << "End"
          << "PageDown" // 72..78
          << "Right"
          << "Left"
          << "Down"
          << "Up" // 79..82
          << "NumLock"
          << "Num/"
          << "Num*"
          << "Num-"
          << "Num+" << QString(); // 83..88
    for (int n = 1; n <= 9; ++n)
        names << QStringLiteral("Num%1").arg(n); // 89..97
    names << "Num0"
          << "Num."; // 98..99
    return names;
}

// The two raw-data arrays only point at the parameters, which end with this call. Joining them
// copies both bytes into a new array, so the result may outlive them.
QByteArray bytes(quint8 a, quint8 b)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(&a), 1)
        + QByteArray::fromRawData(reinterpret_cast<const char *>(&b), 1);
}

} // namespace

class TestHotKey : public QObject
{
    Q_OBJECT

private slots:
    void description_data();
    void description();
    void configuration_data();
    void configuration();
    void keyTableRoundTrip();
    void keyNamesAreCaseSensitive_data();
    void keyNamesAreCaseSensitive();
    void unnamedUsage_data();
    void unnamedUsage();
    void defaultIsNone();
    void equalityByName();
    void resourceName_data();
    void resourceName();
    void resourceNameTranslated();
    void resourceNameIsKept();
};

void TestHotKey::description_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<qint64>("modifiers");
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("slotBytes");
    QTest::addColumn<QString>("customizedName");

    // The slot bytes are the modifier bits followed by the key code. The bits are ⌃ 1, ⇧ 2, ⌥ 4
    // and ⌘ 8, so ⌘C gives 08 06.
    QTest::newRow("command C") << "⌘C" << 8LL << 6LL << 1 << bytes(0x08, 0x06) << "⌘C";
    // The symbols may come in any order: 1 + 2 + 4 + 8 makes 15, and the text is written back in
    // the fixed order ⌃⌥⌘⇧.
    QTest::newRow("all four modifiers") << "⇧⌘⌥⌃F5" << 15LL << 62LL << 1 << bytes(0x0F, 0x3E) << "⌃⌥⌘⇧F5";
    QTest::newRow("None") << "None" << 0LL << 0LL << 0 << bytes(0, 0) << "None";
    QTest::newRow("empty") << "" << 0LL << 0LL << 0 << bytes(0, 0) << "None";
    QTest::newRow("modifier alone") << "⌘" << 8LL << 0LL << 1 << bytes(0x08, 0) << "⌘";
    // An unknown key name costs only the key. The code becomes 0 but the modifier stays, so the
    // kind is still 1 and not 0.
    QTest::newRow("lower-case letter") << "⌘c" << 8LL << 0LL << 1 << bytes(0x08, 0) << "⌘";
    QTest::newRow("symbol repeated") << "⌘⌘C" << 8LL << 6LL << 1 << bytes(0x08, 0x06) << "⌘C";
    QTest::newRow("symbol after the key") << "C⌥" << 4LL << 6LL << 1 << bytes(0x04, 0x06) << "⌥C";
    QTest::newRow("key alone") << "Space" << 0LL << 44LL << 1 << bytes(0, 0x2C) << "Space";
    QTest::newRow("unknown key name") << "⌃F13" << 1LL << 0LL << 1 << bytes(0x01, 0) << "⌃";
    // What is left after the symbols is looked up as one name, so "AB" matches nothing and is not
    // cut down to "A".
    QTest::newRow("two key names") << "⌘AB" << 8LL << 0LL << 1 << bytes(0x08, 0) << "⌘";
    QTest::newRow("backslash") << "⌃\\" << 1LL << 49LL << 1 << bytes(0x01, 0x31) << "⌃\\";
    QTest::newRow("keypad dot") << "⇧Num." << 2LL << 99LL << 1 << bytes(0x02, 0x63) << "⇧Num.";
}

void TestHotKey::description()
{
    QFETCH(QString, description);
    QFETCH(qint64, modifiers);
    QFETCH(qint64, keyCode);
    QFETCH(int, kind);
    QFETCH(QByteArray, slotBytes);
    QFETCH(QString, customizedName);

    const HotKey key = HotKey::initWithDescription("Customized", description);
    QCOMPARE(key.Name(), QString("Customized"));
    QCOMPARE(key.OS(), 255LL);
    QCOMPARE(key.Modifiers(), modifiers);
    QCOMPARE(key.KeyCode(), keyCode);
    // Filled with a value that no row expects, so a byte left unwritten by getConfiguration()
    // shows up. This matters for kind 0 as well, where both bytes must become 0.
    quint8 out[2] = {0xAA, 0xAA};
    QCOMPARE(key.getConfiguration(out), kind);
    QCOMPARE(bytes(out[0], out[1]).toHex(' '), slotBytes.toHex(' '));
    QCOMPARE(key.getCustomizedName(), customizedName);

    // A description replaces what was there before.
    HotKey reused = HotKey::initWithCode("Customized", 255, 233, 255);
    // The old modifiers 255 and key code 233 must both go, even for "None" and the empty text,
    // which set them to 0.
    reused.setDescription(description);
    QCOMPARE(reused.Modifiers(), modifiers);
    QCOMPARE(reused.KeyCode(), keyCode);
}

void TestHotKey::configuration_data()
{
    QTest::addColumn<qint64>("modifiers");
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("slotBytes");

    QTest::newRow("volume up") << 255LL << 233LL << 2 << bytes(0xE9, 0x00);
    // Modifiers 255 mark a consumer code, which leaves both slot bytes for the code itself: 0x1234
    // is stored as 34 12.
    QTest::newRow("consumer code low byte first") << 255LL << 0x1234LL << 2 << bytes(0x34, 0x12);
    QTest::newRow("clicker function 7") << 256LL << 7LL << 3 << bytes(0x07, 0x00);
    // Function 0 has the same slot bytes as an empty binding; only kind 3 tells them apart.
    QTest::newRow("clicker function 0") << 256LL << 0LL << 3 << bytes(0, 0);
    QTest::newRow("nothing") << 0LL << 0LL << 0 << bytes(0, 0);
    QTest::newRow("Copy") << 8LL << 6LL << 1 << bytes(0x08, 0x06);
    // One below the consumer marker 255, this value still counts as plain modifier bits, so the
    // row guards the border between kinds 1 and 2.
    QTest::newRow("modifiers 254") << 254LL << 4LL << 1 << bytes(0xFE, 0x04);
}

void TestHotKey::configuration()
{
    QFETCH(qint64, modifiers);
    QFETCH(qint64, keyCode);
    QFETCH(int, kind);
    QFETCH(QByteArray, slotBytes);

    const HotKey key = HotKey::initWithCode("Any", modifiers, keyCode, 255);
    quint8 out[2] = {0xAA, 0xAA};
    QCOMPARE(key.getConfiguration(out), kind);
    QCOMPARE(bytes(out[0], out[1]).toHex(' '), slotBytes.toHex(' '));
}

void TestHotKey::keyTableRoundTrip()
{
    const QStringList names = expectedKeyNames();
    QCOMPARE(names.size(), 96);
    int named = 0;
    for (int i = 0; i < names.size(); ++i) {
        const qint64 usage = 4 + i;
        // QString treats null and empty as equal in a comparison, so a gap would pass here with
        // either; unnamedUsage is the test that insists on null.
        QCOMPARE(HotKey::keyToString(usage), names[i]);
        if (names[i].isNull())
            continue;
        ++named;
        QCOMPARE(HotKey::getKeyCode(names[i]), usage);
        const HotKey key = HotKey::initWithCode("Customized", 0, usage, 255);
        QCOMPARE(key.getKeyString(), names[i]);
        // Without modifiers the customized name is the bare key name, so parsing it has to lead
        // back to the same usage.
        QCOMPARE(HotKey::initWithDescription("Customized", key.getCustomizedName()).KeyCode(), usage);
    }
    // Guards the typed list itself: 96 entries less the gaps at usages 50, 57, 71 and 88.
    QCOMPARE(named, 92);
}

void TestHotKey::keyNamesAreCaseSensitive_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a") << "a";
    QTest::newRow("enter") << "enter";
    QTest::newRow("NUM1") << "NUM1";
    QTest::newRow("f5") << "f5";
    QTest::newRow("padded") << " A";
    QTest::newRow("empty") << "";
}

void TestHotKey::keyNamesAreCaseSensitive()
{
    QFETCH(QString, name);
    QCOMPARE(HotKey::getKeyCode(name), 0LL);
}

void TestHotKey::unnamedUsage_data()
{
    QTest::addColumn<qint64>("usage");
    // 0 and 3 lie before the table, 100 just after it, and 50, 57, 71 and 88 are its gaps. 260 is
    // 256 + 4 and would pass for "A" if the usage were cut to one byte.
    for (qint64 usage : {0LL, 3LL, 50LL, 57LL, 71LL, 88LL, 100LL, -1LL, 260LL})
        QTest::addRow("%lld", usage) << usage;
}

void TestHotKey::unnamedUsage()
{
    QFETCH(qint64, usage);
    QVERIFY(HotKey::keyToString(usage).isNull());
    QCOMPARE(HotKey::initWithCode("Customized", 0, usage, 255).getCustomizedName(), QString("None"));
}

void TestHotKey::defaultIsNone()
{
    const HotKey key;
    QCOMPARE(key.Name(), QString("None"));
    QCOMPARE(key.Modifiers(), 0LL);
    QCOMPARE(key.KeyCode(), 0LL);
    QCOMPARE(key.OS(), 255LL);
    quint8 out[2] = {0xAA, 0xAA};
    QCOMPARE(key.getConfiguration(out), int(HotKey::KindNone));
}

void TestHotKey::equalityByName()
{
    const HotKey a = HotKey::initWithCode("Copy", 8, 6, 255);
    // Modifiers, key code and OS all differ here, yet the two are equal because the name alone
    // decides.
    QVERIFY(a.isEqual(HotKey::initWithCode("Copy", 1, 25, 0)));
    QVERIFY(!a.isEqual(HotKey::initWithCode("Paste", 8, 6, 255)));
    QVERIFY(!a.isEqual(HotKey::initWithCode("copy", 8, 6, 255)));
}

void TestHotKey::resourceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("resourceName");

    QTest::newRow("plain name") << "Laser"
                                << "None"
                                << "Laser";
    QTest::newRow("customized") << "Customized"
                                << "⇧⌘C"
                                << "Customized(⌘⇧C)";
    QTest::newRow("customized None") << "Customized"
                                     << "None"
                                     << "Customized";
    // Brackets appear as soon as the shortcut is not "None", so a lone modifier is enough.
    QTest::newRow("customized without key") << "Customized"
                                            << "⌥"
                                            << "Customized(⌥)";
    QTest::newRow("other name keeps no brackets") << "Copy"
                                                  << "⌘C"
                                                  << "Copy";
}

void TestHotKey::resourceName()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, resourceName);

    QCOMPARE(HotKey::initWithDescription(name, description).getResourceName(), resourceName);
}

void TestHotKey::resourceNameTranslated()
{
    FakeTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The names are made while the translator is installed but compared after its removal, because
    // a failing QCOMPARE returns at once and would skip the removal.
    const QString copy = HotKey::initWithCode("Copy", 8, 6, 255).getResourceName();
    const QString custom = HotKey::initWithDescription("Customized", "⌘C").getResourceName();
    const QString none = HotKey::initWithDescription("Customized", "None").getResourceName();
    const QString untranslated = HotKey::initWithCode("Paste", 8, 25, 255).getResourceName();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(copy, QString("复制"));
    QCOMPARE(custom, QString("自定义(⌘C)"));
    QCOMPARE(none, QString("自定义"));
    QCOMPARE(untranslated, QString("Paste"));
}

void TestHotKey::resourceNameIsKept()
{
    HotKey key = HotKey::initWithDescription("Customized", "⌘C");
    QCOMPARE(key.getResourceName(), QString("Customized(⌘C)"));
    key.setName("Copy");
    key.setDescription("⌃A");
    // The first getResourceName() fixed the text, so the later setters no longer reach it. A
    // changed display name needs a HotKey that has not been asked for one yet.
    QCOMPARE(key.getResourceName(), QString("Customized(⌘C)"));
    // An empty display name counts as made, too.
    HotKey fresh = HotKey::initWithCode("", 0, 0, 255);
    QCOMPARE(fresh.getResourceName(), QString(""));
    fresh.setName("Laser");
    QCOMPARE(fresh.getResourceName(), QString(""));
}

PRESENTER_TEST_GUILESS_MAIN(TestHotKey)
#include "tst_hotkey.moc"
