/*
 * Checks two stateless functions, one turning a number into a colour and one parsing hexadecimal
 * colour text. Each slot ending in _data fills a table, and Qt Test then runs the slot of the same
 * name once per row, which fetches the columns by name. Malformed text must raise
 * InvalidHexColorFormat, while a null string must quietly give no colour.
 */
#include "overlays/StaticMethods.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

class TestStaticMethods : public QObject
{
    Q_OBJECT
private slots:
    void laserColor_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<float>("red");
        QTest::addColumn<float>("green");
        QTest::addColumn<float>("blue");
        // The expected ramp has three legs of a hundred steps: red to green, green to blue, blue
        // back to red. Index 250 is halfway along the last leg, so 0.5 red and 0.5 blue. From 300
        // on the result is black.
        QTest::newRow("0 red") << qint64(0) << 1.0f << 0.0f << 0.0f;
        QTest::newRow("50") << qint64(50) << 0.5f << 0.5f << 0.0f;
        QTest::newRow("99") << qint64(99) << 0.01f << 0.99f << 0.0f;
        QTest::newRow("100 green") << qint64(100) << 0.0f << 1.0f << 0.0f;
        QTest::newRow("150") << qint64(150) << 0.0f << 0.5f << 0.5f;
        QTest::newRow("200 blue") << qint64(200) << 0.0f << 0.0f << 1.0f;
        QTest::newRow("250") << qint64(250) << 0.5f << 0.0f << 0.5f;
        QTest::newRow("299 almost red") << qint64(299) << 0.99f << 0.0f << 0.01f;
        QTest::newRow("300 black") << qint64(300) << 0.0f << 0.0f << 0.0f;
        QTest::newRow("far above black") << qint64(1000000) << 0.0f << 0.0f << 0.0f;
        // Below zero the index must act like 0 and give full red, not black as it does above the
        // range.
        QTest::newRow("negative stays a colour") << qint64(-50) << 1.0f << 0.0f << 0.0f;
    }
    void laserColor()
    {
        QFETCH(qint64, index);
        QFETCH(float, red);
        QFETCH(float, green);
        QFETCH(float, blue);
        const QColor c = StaticMethods::laserNSColor(index);
        // Half a step of an 8-bit channel is 0.5 / 255, about 0.00196, so this tolerance accepts a
        // value such as 0.01 after rounding to a byte.
        QCOMPARE_LE(qAbs(c.redF() - red), 0.002f);
        QCOMPARE_LE(qAbs(c.greenF() - green), 0.002f);
        QCOMPARE_LE(qAbs(c.blueF() - blue), 0.002f);
        QCOMPARE(c.alphaF(), 1.0f);
    }

    void hexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("#FFF with spaces is white") << QStringLiteral("  #FFF \n") << qRgb(255, 255, 255);
        QTest::newRow("abc") << QStringLiteral("abc") << qRgb(0xAA, 0xBB, 0xCC);
        // Five digits count only when they are all the same, and then stand for a grey.
        QTest::newRow("77777 grey") << QStringLiteral("77777") << qRgb(0x77, 0x77, 0x77);
        QTest::newRow("#ff0000") << QStringLiteral("#ff0000") << qRgb(255, 0, 0);
        QTest::newRow("six digits") << QStringLiteral("12A4eF") << qRgb(0x12, 0xA4, 0xEF);
    }
    void hexColor()
    {
        QFETCH(QString, text);
        QFETCH(QRgb, rgb);
        const std::optional<QColor> c = StaticMethods::colorWithHexString(text);
        QVERIFY(c.has_value());
        // qRgb sets alpha to 255, so this also demands an opaque colour.
        QCOMPARE(c->rgba(), rgb);
    }

    void emptyTextGivesNoColour() { QVERIFY(!StaticMethods::colorWithHexString(QString()).has_value()); }

    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The second column is the text the error must quote: blanks trimmed and the hash removed,
        // so " #xyz " is reported as "xyz".
        QTest::newRow("four sevens") << QStringLiteral("7777") << QStringLiteral("7777");
        QTest::newRow("five different digits") << QStringLiteral("#12345") << QStringLiteral("12345");
        QTest::newRow("no hex at all") << QStringLiteral(" #xyz ") << QStringLiteral("xyz");
        QTest::newRow("trailing garbage") << QStringLiteral("ff0000zz") << QStringLiteral("ff0000zz");
        QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
        QTest::newRow("only a hash") << QStringLiteral("#") << QString();
    }
    void malformed()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        try {
            StaticMethods::colorWithHexString(text);
            // Reached only when the call returned normally.
            QFAIL("no error raised");
        } catch (const InvalidHexColorFormat &error) {
            QCOMPARE(error.name(), QStringLiteral("Invalid HEX color format"));
            QCOMPARE(error.reason(),
                QStringLiteral("Color value %1 is invalid. Supported values (#)RGB (#)RRGGBB (#)CCCCC")
                    .arg(shown));
        }
    }
};

PRESENTER_TEST_APPLESS_MAIN(TestStaticMethods)
#include "tst_staticmethods.moc"
