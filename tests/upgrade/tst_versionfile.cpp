/*
 * Pins down how versions are ordered, how numbers and release times are read from text, and what a
 * version file turns into, including broken ones. Four of the tests are table-driven: Qt Test
 * first calls the function with the _data suffix, then runs the test once for each row it added.
 * QFETCH finds a column by the name and type given to addColumn, so the two functions of a pair
 * must change together. The last test has no table and looks at the event list itself. The tests
 * share no state, since each parse fills a local ReleaseInfo, so they do not depend on their
 * order.
 */
#include "tests/support/TestMain.h"
#include "upgrade/VersionCompare.h"
#include "upgrade/VersionFile.h"

#include <QTest>

using namespace Presenter;

// The version order and the reading of the update site's version file, as
// plain functions over texts and bytes.
class VersionFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these by name: renaming a test without its _data function leaves the test
    // without rows, and its QFETCH calls then fail.
    void compare_data();
    void compare();
    void leadingInteger_data();
    void leadingInteger();
    void releaseTime_data();
    void releaseTime();
    void parse_data();
    void parse();
    void logsTextAsReceived();
};

void VersionFileTest::compare_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("running");
    QTest::addColumn<int>("order");
    QTest::newRow("later build in a longer number") << "1.2.10.5"
                                                    << "1.2.9.7" << 1;
    QTest::newRow("equal") << "1.2.9.7"
                           << "1.2.9.7" << 0;
    QTest::newRow("shorter but later minor") << "1.3"
                                             << "1.2.9.7" << 1;
    // All three shared numbers are equal, so the version with a number left over is the later one.
    QTest::newRow("prefix is smaller") << "1.2.9"
                                       << "1.2.9.7" << -1;
    QTest::newRow("older") << "1.0.0.1"
                           << "1.0.0.2" << -1;
    QTest::newRow("leading zeros count by value") << "1.02"
                                                  << "1.2" << 0;
    // The left number is ten times 2 to the power 64 and the right one is that power minus 1.
    // Neither the result nor the order may depend on the numbers fitting a 64-bit integer.
    QTest::newRow("numbers beyond 64 bits") << "1.184467440737095516160"
                                            << "1.18446744073709551615" << 1;
    QTest::newRow("letters by code") << "1.2b"
                                     << "1.2a" << 1;
    QTest::newRow("empty is smaller") << ""
                                      << "1" << -1;
}

void VersionFileTest::compare()
{
    QFETCH(QString, release);
    QFETCH(QString, running);
    QFETCH(int, order);
    QCOMPARE(compareVersions(release, running), order);
    // Swapping the arguments must flip the sign, so each row also covers its mirror case. The
    // exact comparison also holds the result to -1, 0 or 1, not just any negative or positive
    // number.
    QCOMPARE(compareVersions(running, release), -order);
    // Newer means strictly greater: the equal rows, "1.02" against "1.2" among them, must give
    // false.
    QCOMPARE(isNewerVersion(release, running), order > 0);
}

void VersionFileTest::leadingInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "1234" << qint64(1234);
    QTest::newRow("digits then letters") << "12abc" << qint64(12);
    // Leading blanks and tabs are skipped, the sign is taken and reading stops at the first
    // character that is not a digit, so the x is dropped and -42 remains.
    QTest::newRow("blanks and sign") << "  \t-42x" << qint64(-42);
    QTest::newRow("plus") << "+7" << qint64(7);
    QTest::newRow("no digits") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("largest") << "2147483647" << qint64(2147483647);
    // One above the largest 32-bit value stays at the limit instead of wrapping round to a
    // negative number. The expected values are 64-bit, so such a wrap would show up in the
    // comparison.
    QTest::newRow("beyond 32 bits") << "2147483648" << qint64(2147483647);
    QTest::newRow("far beyond") << "99999999999999999999999999" << qint64(2147483647);
    QTest::newRow("smallest") << "-2147483648" << qint64(-2147483648LL);
    QTest::newRow("one below the smallest") << "-2147483649" << qint64(-2147483648LL);
    QTest::newRow("far below the smallest") << "-99999999999" << qint64(-2147483648LL);
}

void VersionFileTest::leadingInteger()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(leadingInt32(text), value);
}

void VersionFileTest::releaseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("time");
    const QDate day(2026, 3, 14);
    QTest::newRow("seconds") << "2026-03-14 15:09:26" << QDateTime(day, QTime(15, 9, 26));
    QTest::newRow("minutes only") << "2026-03-14 15:09" << QDateTime(day, QTime(15, 9));
    QTest::newRow("24-hour clock") << "2026-03-14 23:59" << QDateTime(day, QTime(23, 59));
    // An invalid QDateTime in the time column stands for text that must give no result at all. A
    // date without a time is refused, not read as midnight.
    QTest::newRow("date only") << "2026-03-14" << QDateTime();
    QTest::newRow("other order") << "14.03.2026 15:09" << QDateTime();
}

void VersionFileTest::releaseTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, time);
    const std::optional<QDateTime> read = parseReleaseTime(text);
    QCOMPARE(read.has_value(), time.isValid());
    // The optional may be dereferenced only when it holds a value; for the refused texts the check
    // above is the whole test.
    if (read) {
        QCOMPARE(*read, time);
        // On a machine whose zone is UTC, a UTC time would compare equal to the expected local
        // one, so the time specification needs its own check.
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
    }
}

using Kinds = QList<int>;

void VersionFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Kinds>("kinds"); // the non-value events in order
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("hasTime");

    // The enum values are turned into int once here, because the kinds column is a list of int, a
    // type Qt's meta-type system can store without registration.
    const int complete = VersionFileEvent::Complete, error = VersionFileEvent::Error;
    QTest::newRow("every element") << QByteArray(
        "<?xml version=\"1.0\"?>\n<xml>\n <version>1.2.10.5</version>\n <code>57</code>\n"
        " <name>Presenter</name>\n <url>https://u.example/p.tar.gz</url>\n"
        " <time>2026-03-14 15:09:26</time>\n <size>1048576</size>\n"
        " <md5>0123456789abcdef0123456789abcdef</md5>\n</xml>\n")
                                   << Kinds{complete} << "1.2.10.5"
                                   << "https://u.example/p.tar.gz"
                                   << "0123456789abcdef0123456789abcdef" << qint64(57) << qint64(1048576)
                                   << true;
    // The elements come in another order than above. Absent numbers must read as 0 and an absent
    // time as no value.
    QTest::newRow("three elements only")
        << QByteArray("<xml><md5>ab</md5><url>https://u.example/x</url><version>2.0</version></xml>")
        << Kinds{complete} << "2.0"
        << "https://u.example/x"
        << "ab" << qint64(0) << qint64(0) << false;
    // QString() is a null string, and for the version the test tells it apart from an empty one.
    QTest::newRow("missing version") << QByteArray("<xml><url>https://u.example/x</url></xml>")
                                     << Kinds{complete} << QString() << "https://u.example/x" << QString()
                                     << qint64(0) << qint64(0) << false;
    // 4294967296 is 2 to the power 32: cut to 32 bits it would be 0, but it must stop at
    // 2147483647. The size keeps the leading 12.
    QTest::newRow("12abc and beyond 32 bits")
        << QByteArray("<xml><size>12abc</size><code>4294967296</code></xml>") << Kinds{complete} << QString()
        << QString() << QString() << qint64(2147483647) << qint64(12) << false;
    QTest::newRow("minutes-only time")
        << QByteArray("<xml><time>2026-03-14 15:09</time></xml>") << Kinds{complete} << QString() << QString()
        << QString() << qint64(0) << qint64(0) << true;
    QTest::newRow("unknown time") << QByteArray("<xml><time>soon</time></xml>") << Kinds{complete}
                                  << QString() << QString() << QString() << qint64(0) << qint64(0) << false;
    QTest::newRow("unknown elements between")
        << QByteArray("<xml><version>1.5</version><notes>ignored <b>text</b></notes><md5>cd</md5></xml>")
        << Kinds{complete} << "1.5" << QString() << "cd" << qint64(0) << qint64(0) << false;
    // The text sits one level deeper, yet it still counts for the enclosing version element.
    QTest::newRow("unknown element inside a known one")
        << QByteArray("<xml><version><b>3.1</b></version></xml>") << Kinds{complete} << "3.1" << QString()
        << QString() << qint64(0) << qint64(0) << false;
    QTest::newRow("names are case-sensitive")
        << QByteArray("<xml><Version>9.9</Version><MD5>ef</MD5></xml>") << Kinds{complete} << QString()
        << QString() << QString() << qint64(0) << qint64(0) << false;
    QTest::newRow("empty body") << QByteArray() << Kinds{error} << QString() << QString() << QString()
                                << qint64(0) << qint64(0) << false;
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n garbage") << Kinds{error} << QString()
                             << QString() << QString() << qint64(0) << qint64(0) << false;
    // The closing tag lacks its last character, so the document is malformed. By then "aa" has
    // already been received and must stay in the result beside the version.
    QTest::newRow("values before an error stay")
        << QByteArray("<xml><version>4.0</version><md5>aa</md5") << Kinds{error} << "4.0" << QString() << "aa"
        << qint64(0) << qint64(0) << false;
    // Well-formed XML with another root gives neither Complete nor Error, while the version inside
    // it is still read. A caller cannot take a filled version as a sign of completion.
    QTest::newRow("wrong root") << QByteArray("<release><version>5.0</version></release>") << Kinds{} << "5.0"
                                << QString() << QString() << qint64(0) << qint64(0) << false;
    QTest::newRow("root in capitals") << QByteArray("<XML><version>5.0</version></XML>") << Kinds{} << "5.0"
                                      << QString() << QString() << qint64(0) << qint64(0) << false;
}

void VersionFileTest::parse()
{
    QFETCH(QByteArray, body);
    QFETCH(Kinds, kinds);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, md5);
    QFETCH(qint64, code);
    QFETCH(qint64, size);
    QFETCH(bool, hasTime);

    ReleaseInfo info;
    const QList<VersionFileEvent> events = parseVersionFile(body, info);
    Kinds seen;
    for (const VersionFileEvent &event : events) {
        // Value events are left out here, so a row states only how the parse ended: with Complete,
        // with Error or, for a foreign root, with neither.
        if (event.kind != VersionFileEvent::Value)
            seen << event.kind;
    }
    QCOMPARE(seen, kinds);
    QCOMPARE(info.appVersion, version);
    // A null and an empty QString compare equal, so the line above cannot tell a missing version
    // from an empty one.
    QCOMPARE(info.appVersion.isNull(), version.isNull());
    QCOMPARE(info.appUrl, url);
    QCOMPARE(info.appMD5, md5);
    QCOMPARE(info.appCode, code);
    QCOMPARE(info.appSize, size);
    QCOMPARE(info.appTime.has_value(), hasTime);
}

void VersionFileTest::logsTextAsReceived()
{
    ReleaseInfo info;
    const QList<VersionFileEvent> events
        = parseVersionFile("<xml><size>12abc</size><time>2026-03-14 15:09</time></xml>", info);
    // A failing QCOMPARE returns from the test, so this check also guards the indexing below.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].field, VersionField::Size);
    // The event carries the raw text, not the 12 that ends up in the size.
    QCOMPARE(events[0].text, QStringLiteral("12abc"));
    QCOMPARE(events[1].field, VersionField::Time);
    QCOMPARE(events[1].text, QStringLiteral("2026-03-14 15:09"));
    QCOMPARE(events[2].kind, VersionFileEvent::Complete);
}

PRESENTER_TEST_GUILESS_MAIN(VersionFileTest)
#include "tst_versionfile.moc"
