/*
 * Checks the text that formatMessage builds from a format and its arguments: printf-style
 * conversions, the cut of long values and the escaping of control characters. Each group is a Qt
 * Test pair, a _data slot that fills a table and a slot of the same name that runs once per row.
 * The formatting already happens while the table is filled, so the paired slot only compares two
 * finished strings, and a crash in formatMessage would show up in the _data slot.
 */
#include "diagnostics/Log.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <limits>
#include <optional>

using namespace Presenter;

namespace {
// A scoped enum does not turn into an integer by itself, so formatMessage has to convert it, here
// from an 8-bit underlying type.
enum class Scene : qint8 { None = 0, Laser = 3 };
}

class TestLogFormat : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data()
    {
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("expected");
        // The expected text is decoded as UTF-8 here, so the rows can give it as a plain literal,
        // Chinese included.
        auto row = [](const char *name, const QString &formatted, const char *expected) {
            QTest::newRow(name) << formatted << QString::fromUtf8(expected);
        };
        row("%d of an unsigned 0xFFFFFFFF", formatMessage("%d", 0xFFFFFFFFu), "-1");
        row("%d keeps the low 32 bits of a qint64", formatMessage("打开场景%d", qint64(0x100000002)),
            "打开场景2");
        row("%d of an enum", formatMessage("%d", Scene::Laser), "3");
        row("%d of a bool", formatMessage("%d", true), "1");
        row("%u of -1", formatMessage("%u", -1), "4294967295");
        row("%ld", formatMessage("%ld", std::numeric_limits<qint64>::min()), "-9223372036854775808");
        row("%lld", formatMessage("%lld", -7), "-7");
        row("%lu", formatMessage("%lu", std::numeric_limits<quint64>::max()), "18446744073709551615");
        // The int is widened with its sign before it is read as unsigned: -1 becomes 64 set bits,
        // 2^64 - 1, not 4294967295.
        row("%llu of -1", formatMessage("%llu", -1), "18446744073709551615");
        row("%02X pads", formatMessage("无法识别到命令：0x%02X", quint8(0x0A)), "无法识别到命令：0x0A");
        row("%02X is a minimum width", formatMessage("%02X", 0x1A3), "1A3");
        // The char is widened with its sign to 32 bits, which gives eight digits; the width of 2
        // does not shorten them.
        row("%02X of a negative char", formatMessage("%02X", char(-1)), "FFFFFFFF");
        row("%02u", formatMessage("%02u:%02u:%02u", 1u, 2u, 5u), "01:02:05");
        row("%x", formatMessage("%x", 255), "ff");
        // hh keeps the low 8 bits: 0x1FF becomes 0xFF, which is 255.
        row("%hhu", formatMessage("%hhu", 0x1FF), "255");
        row("flags", formatMessage("[%-4d][%+d][%#x]", 7, 5, 255), "[7   ][+5][0xff]");
        row("%@ with Chinese", formatMessage("当前配置文件：%@", QStringLiteral("设备甲")),
            "当前配置文件：设备甲");
        row("%@ of UTF-8 bytes", formatMessage("%@|%@", "中文", QByteArray("字节")), "中文|字节");
        row("%@ of Latin-1", formatMessage("%@", QLatin1String("caf\xe9")), "café");
        row("%@ of a character", formatMessage("%@", QChar(u'开')), "开");
        // A null pointer, a null C string and an empty optional have to print as (null) and not be
        // read.
        row("%@ of nothing",
            formatMessage("%@ %@ %@", nullptr, static_cast<const char *>(nullptr), std::optional<QString>()),
            "(null) (null) (null)");
        row("%@ of an optional", formatMessage("%@", std::optional<QString>(QStringLiteral("有"))), "有");
        row("%s", formatMessage("异常信号: %s", "segv"), "异常信号: segv");
        row("%s of bytes", formatMessage("%s", QByteArray("t=1")), "t=1");
        row("%%", formatMessage("100%%"), "100%");
        row("%% next to a conversion", formatMessage("%%%d%%", 5), "%5%");
        row("order of arguments",
            formatMessage("%@ 版本: %@ (%d)", "Presenter", QStringLiteral("1.0.0.1"), 3),
            "Presenter 版本: 1.0.0.1 (3)");
        row("no conversion", formatMessage("创建日志文件"), "创建日志文件");
        row("null format", formatMessage(nullptr), "");
    }
    void conversions()
    {
        QFETCH(QString, formatted);
        QFETCH(QString, expected);
        QCOMPARE(formatted, expected);
    }

    void longValuesAreCut_data()
    {
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("expected");
        const QString a256(256, u'a');
        const QString wide(300, QChar(0x4E2D)); // three bytes each in UTF-8
        // Each emoji is a surrogate pair, so this is 259 UTF-16 units but 257 characters. A cut
        // after 256 units would split the first pair; counting whole characters keeps it and
        // leaves one over.
        const QString emoji = QString(255, u'b') + QString::fromUtf8("😀😀");
        const std::string big(1 << 20, 'x');
        QTest::newRow("256 characters stay") << formatMessage("v=%@.", a256) << "v=" + a256 + ".";
        QTest::newRow("257 are cut") << formatMessage("v=%@.", a256 + u'z')
                                     << "v=" + a256 + "…(1 more characters).";
        QTest::newRow("wide characters count as one")
            << formatMessage("%@", wide) << wide.left(256) + "…(44 more characters)";
        QTest::newRow("a character outside the basic plane stays whole")
            << formatMessage("%@", emoji) << QString(255, u'b') + QString::fromUtf8("😀…(1 more characters)");
        // 2^20 - 256 = 1048320 characters are left out, and the format's text after the value
        // still follows.
        QTest::newRow("byte strings too") << formatMessage("无法获取快捷键%s配置数据",
            big) << "无法获取快捷键" + QString(256, u'x') + "…(1048320 more characters)配置数据";
        QTest::newRow("each value on its own") << formatMessage("%@ %@", a256 + u'z', QStringLiteral("short"))
                                               << a256 + "…(1 more characters) short";
    }
    void longValuesAreCut()
    {
        QFETCH(QString, formatted);
        QFETCH(QString, expected);
        QCOMPARE(formatted, expected);
    }

    // A value stays on its line and cannot drive a terminal; the format's
    // own line breaks and a tab stay as they are.
    void controlCharactersEscaped_data()
    {
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bell") << formatMessage("answer: %@", QStringLiteral("ding\x07"))
                              << "answer: ding\\x07";
        QTest::newRow("line breaks") << formatMessage("%@", QStringLiteral("a\r\nforged line"))
                                     << "a\\x0d\\x0aforged line";
        QTest::newRow("terminal escape")
            << formatMessage("%s", QByteArray("\x1b[2Jclear")) << "\\x1b[2Jclear";
        // The length is given because a QByteArray made from the bare literal would end at the
        // NUL.
        QTest::newRow("NUL and DEL") << formatMessage("%@", QByteArray("a\0b\x7f", 4)) << "a\\x00b\\x7f";
        QTest::newRow("C1 next line") << formatMessage("%@", QStringLiteral("x\u0085y")) << "x\\u0085y";
        QTest::newRow("tab stays") << formatMessage("%@", QStringLiteral("a\tb")) << "a\tb";
        QTest::newRow("Chinese untouched")
            << formatMessage("%@", QStringLiteral("版本\x01")) << QString::fromUtf8("版本\\x01");
        QTest::newRow("the format's own line break stays")
            << formatMessage("first\nsecond %@", QStringLiteral("v")) << "first\nsecond v";
        // The 256 characters are counted before escaping: 255 letters and the first bell are kept,
        // and its four-character escape does not count against the limit.
        QTest::newRow("a cut value escapes what it keeps")
            << formatMessage("%@", QString(255, u'a') + QStringLiteral("\x07\x07"))
            << QString(255, u'a') + QStringLiteral("\\x07…(1 more characters)");
    }
    void controlCharactersEscaped()
    {
        QFETCH(QString, formatted);
        QFETCH(QString, expected);
        QCOMPARE(formatted, expected);
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestLogFormat)
#include "tst_logformat.moc"
