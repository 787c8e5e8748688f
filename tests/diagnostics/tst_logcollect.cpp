/*
 * Checks, without a network, what the log collector would send and how it forms it. The wire
 * format (token, JSON body, compression, request headers) is tested first on the protocol
 * functions and then on a LogCollect whose sender is replaced by a recorder. Lines go from
 * logWrite into a queue, and logPost turns the queue into a request once start has run. The later
 * tests cover the device identifier, the crash report's time stamps, signal names and record
 * stream. The cache folder must be set before the logger is first used, which initTestCase takes
 * care of.
 */
#include "../support/LogFile.h"
#include "diagnostics/CollectProtocol.h"
#include "diagnostics/CrashReport.h"
#include "diagnostics/LogCollect.h"
#include "tests/support/Gunzip.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <csignal>

using namespace Presenter;
using Testing::gunzip;

namespace {

const QByteArray TestKey = "test-key-0123456789abcde";

bool isGzip(const QByteArray &bytes)
{
    // Looks at the two leading bytes only; whether the rest is a whole stream shows when gunzip
    // gives the input back.
    return bytes.startsWith("\x1f\x8b");
}

// The lines of one JSON array of exactly `size` bytes: ["xx…x"].
QStringList linesOfJsonSize(qsizetype size)
{
    // The brackets and quotes take four bytes and an x needs no escape, so size 20 gives 16
    // characters. The size must be at least 4.
    return {QString(size - 4, u'x')};
}

QByteArray header(const HttpRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

// Records what the collector would send instead of sending it.
struct RecordingSender
{
    QList<HttpRequest> requests;
    LogCollect::Sender sender()
    {
        // The function keeps a pointer to this recorder, so the recorder must outlive the
        // collector that uses it. The tests declare it first for that reason: locals are destroyed
        // in reverse order.
        return [this](const HttpRequest &request, std::function<void()> finished) {
            requests << request;
            // The callback may be empty, and calling an empty std::function throws. Running it at
            // once ends the request before the sender returns, so the tests need no event loop.
            if (finished)
                finished();
        };
    }
};

} // namespace

class TestLogCollect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void token_data();
    void token();
    void tokensAreFresh();
    void bodyBoundary_data();
    void bodyBoundary();
    void deflateRoundTrip_data();
    void deflateRoundTrip();
    void requestForm_data();
    void requestForm();
    void queueKeepsTheNewestLines_data();
    void queueKeepsTheNewestLines();
    void periodicSend();
    void withoutCollectorNothingIsSent();
    void deviceId_data();
    void deviceId();
    void stamp_data();
    void stamp();
    void signalNames_data();
    void signalNames();
    void records();

private:
    // The identifier file named here is never created, so these collectors do not depend on the
    // identifier of the machine running the test.
    LogCollect::Options quiet() const { return {false, {m_dir.filePath(QStringLiteral("no-machine-id"))}}; }
    QTemporaryDir m_dir;
};

void TestLogCollect::initTestCase()
{
    // The log goes to a folder of this run alone, even when started by hand.
    QVERIFY(m_dir.isValid());
    // Has to come before the sharedManager call below, so that the logger is created with this
    // folder already in the environment.
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    Logger::sharedManager();
}

void TestLogCollect::token_data()
{
    QTest::addColumn<quint64>("time");
    QTest::addColumn<quint32>("random");
    QTest::addColumn<qint64>("deviceId");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("typical") << quint64(1766000000) << quint32(12345) << qint64(3735928559)
                             << QByteArray("t=1766000000&s=51&e=180&r=12345&u=3735928559&d=0");
    QTest::newRow("zeros") << quint64(0) << quint32(0) << qint64(0)
                           << QByteArray("t=0&s=51&e=180&r=0&u=0&d=0");
    // The largest 32-bit values must be written as unsigned numbers; as a signed int, 4294967295
    // would come out as -1.
    QTest::newRow("largest random") << quint64(1) << quint32(4294967295u) << qint64(4294967295)
                                    << QByteArray("t=1&s=51&e=180&r=4294967295&u=4294967295&d=0");
}

void TestLogCollect::token()
{
    QFETCH(quint64, time);
    QFETCH(quint32, random);
    QFETCH(qint64, deviceId);
    QFETCH(QByteArray, text);

    QCOMPARE(CollectProtocol::tokenText(time, random, deviceId), text);
    // The token is the Base64 form of a 20-byte HMAC-SHA1 signature followed by the signed text
    // itself. In the typical row the text has 48 bytes, so 68 raw bytes become 92 characters,
    // padding included.
    const QByteArray token = CollectProtocol::authorization(TestKey, text);
    QCOMPARE(token.size() % 4, 0);
    QVERIFY(!token.contains('\n'));
    // With this option a stray character makes decoding fail instead of being skipped, so the size
    // check below notices it.
    const QByteArray raw = QByteArray::fromBase64(token, QByteArray::AbortOnBase64DecodingErrors);
    QCOMPARE(raw.size(), 20 + text.size());
    QCOMPARE(raw.mid(20), text);
    QCOMPARE(raw.left(20), QMessageAuthenticationCode::hash(text, TestKey, QCryptographicHash::Sha1));
    // A different key must give a different signature, which shows that the key really enters the
    // hash.
    QVERIFY(raw.left(20) != QMessageAuthenticationCode::hash(text, "another key", QCryptographicHash::Sha1));
}

void TestLogCollect::tokensAreFresh()
{
    LogCollect collect(quiet());
    collect.setEndpoint(QUrl(QStringLiteral("https://collect.example/public/collect/")), TestKey);
    collect.setDeviceId(77);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // Both calls usually fall within the same second and share key and device identifier, so the
    // random number alone has to make the tokens differ.
    const QByteArray first = QByteArray::fromBase64(collect.getAuthorization());
    const QByteArray second = QByteArray::fromBase64(collect.getAuthorization());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(first != second);
    const QRegularExpression form(QStringLiteral("^t=(\\d+)&s=51&e=180&r=\\d+&u=77&d=0$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(first.mid(20)));
    QVERIFY2(match.hasMatch(), first.mid(20).constData());
    // The clock is read before and after the calls, so a second that ticks over in between does
    // not fail the test.
    QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
    QCOMPARE(
        first.left(20), QMessageAuthenticationCode::hash(first.mid(20), TestKey, QCryptographicHash::Sha1));
}

void TestLogCollect::bodyBoundary_data()
{
    QTest::addColumn<qsizetype>("jsonSize");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("short") << qsizetype(20) << false;
    // The size of the JSON decides, not that of the text: 511 bytes travel as they are, 512 are
    // compressed.
    QTest::newRow("511 bytes") << qsizetype(511) << false;
    QTest::newRow("512 bytes") << qsizetype(512) << true;
    QTest::newRow("large") << qsizetype(200000) << true;
}

void TestLogCollect::bodyBoundary()
{
    QFETCH(qsizetype, jsonSize);
    QFETCH(bool, compressed);
    const QStringList lines = linesOfJsonSize(jsonSize);
    const QByteArray json = CollectProtocol::jsonArray(lines);
    // Proves that the array is written without extra white space. Otherwise the rows would miss
    // the boundary they are meant to hit.
    QCOMPARE(json.size(), jsonSize);

    const std::optional<QByteArray> body = CollectProtocol::body(lines);
    QVERIFY(body);
    QCOMPARE(isGzip(*body), compressed);
    QCOMPARE(compressed ? gunzip(*body) : *body, json);
}

void TestLogCollect::deflateRoundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("[\"2026-12-18 07:30:00 应用程序异常(Signal)\"]").repeated(40);
    // Does not compress: the output outgrows the first buffer several times.
    QByteArray noise(100000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char &c : noise)
        c = char(generator.bounded(256));
    QTest::newRow("incompressible") << noise;
}

void TestLogCollect::deflateRoundTrip()
{
    QFETCH(QByteArray, input);
    const std::optional<QByteArray> out = LogCollect::deflate(input);
    QVERIFY(out);
    // Empty input is a success with empty output, not a missing value and not a gzip stream with
    // nothing in it.
    if (input.isEmpty()) {
        QVERIFY(out->isEmpty());
        return;
    }
    QVERIFY(isGzip(*out));
    QCOMPARE(gunzip(*out), input);
}

void TestLogCollect::requestForm_data()
{
    QTest::addColumn<QString>("collectUrl");
    QTest::addColumn<bool>("exception");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("origin");

    QTest::newRow("crash report") << "https://collect.example/public/collect/" << true
                                  << "https://collect.example/public/collect/exception"
                                  << QByteArray("collect.example");
    QTest::newRow("periodic") << "https://collect.example/public/collect/" << false
                              << "https://collect.example/public/collect/log"
                              << QByteArray("collect.example");
    // The port stays in the address but is left out of the Origin header, which holds the bare
    // host without scheme or port.
    QTest::newRow("with a port") << "https://collect.example:8443/public/collect/" << true
                                 << "https://collect.example:8443/public/collect/exception"
                                 << QByteArray("collect.example");
    QTest::newRow("loopback with a port")
        << "http://127.0.0.1:40123/public/collect/" << false << "http://127.0.0.1:40123/public/collect/log"
        << QByteArray("127.0.0.1");
}

void TestLogCollect::requestForm()
{
    QFETCH(QString, collectUrl);
    QFETCH(bool, exception);
    QFETCH(QString, address);
    QFETCH(QByteArray, origin);

    RecordingSender recorder;
    LogCollect collect(quiet());
    collect.setEndpoint(QUrl(collectUrl), TestKey);
    collect.setSender(recorder.sender());
    // Works without start: post sends the body it is given as it stands, and only the flag chooses
    // between the exception and log addresses.
    collect.post("body bytes", exception);

    QCOMPARE(recorder.requests.size(), 1);
    const HttpRequest &request = recorder.requests[0];
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.url, QUrl(address));
    QCOMPARE(header(request, "Content-Type"), QByteArray("appliction/octet-stream"));
    QCOMPARE(header(request, "Origin"), origin);
    QCOMPARE(header(request, "Content-Length"), QByteArray("10"));
    const QByteArray token = QByteArray::fromBase64(header(request, "Authorization"));
    QVERIFY(token.mid(20).startsWith("t="));
    QCOMPARE(
        token.left(20), QMessageAuthenticationCode::hash(token.mid(20), TestKey, QCryptographicHash::Sha1));
    // The time-out in milliseconds that applies when setRequestTimeoutMs was not called.
    QCOMPARE(request.timeoutMs, 100000);
    QCOMPARE(request.body, QByteArray("body bytes"));
}

void TestLogCollect::queueKeepsTheNewestLines_data()
{
    QTest::addColumn<int>("written");
    // The leading space is the one after the stamp. Without it, an expected 1 would also match a
    // line ending in 11 or 21.
    QTest::addColumn<QString>("first");

    QTest::newRow("10000 lines, all kept") << 10000 << QStringLiteral(" 1");
    QTest::newRow("10001 lines, the oldest dropped") << 10001 << QStringLiteral(" 2");
}

void TestLogCollect::queueKeepsTheNewestLines()
{
    QFETCH(int, written);
    QFETCH(QString, first);

    LogCollect collect(quiet());
    for (int i = 1; i <= written; ++i)
        collect.logWrite(QString::number(i));
    QCOMPARE(collect.logQueue().size(), 10000);
    const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d+$"));
    QVERIFY2(stamped.match(collect.logQueue().first()).hasMatch(), qPrintable(collect.logQueue().first()));
    QVERIFY2(collect.logQueue().first().endsWith(first), qPrintable(collect.logQueue().first()));
    QVERIFY(collect.logQueue().last().endsWith(u' ' + QString::number(written)));
}

void TestLogCollect::periodicSend()
{
    RecordingSender recorder;
    LogCollect collect(quiet());
    collect.setEndpoint(QUrl(QStringLiteral("https://collect.example/public/collect/")), TestKey);
    collect.setSender(recorder.sender());

    // Off until started: nothing goes out, lines stay queued.
    collect.logWrite(QStringLiteral("early"));
    // Called by hand in place of the timer's tick, here and below, so the test does not wait for
    // the interval.
    collect.logPost();
    QVERIFY(recorder.requests.isEmpty());

    collect.start();
    QVERIFY(collect.logEnabled());
    QVERIFY(collect.isTimerRunning());
    collect.logPost();
    QCOMPARE(recorder.requests.size(), 1);
    QCOMPARE(recorder.requests[0].url.path(), QStringLiteral("/public/collect/log"));
    // The body can be parsed directly because it is below the compression limit: a 20-byte stamp,
    // five letters and four bytes of JSON make 29.
    const QJsonArray sent = QJsonDocument::fromJson(recorder.requests[0].body).array();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].toString().endsWith(QLatin1String(" early")));
    // Sent lines leave the queue, so the next tick cannot send them twice.
    QVERIFY(collect.logQueue().isEmpty());

    // An empty queue at a tick sends nothing.
    collect.logPost();
    QCOMPARE(recorder.requests.size(), 1);

    collect.stop();
    QVERIFY(!collect.logEnabled());
    QVERIFY(!collect.isTimerRunning());
    collect.logWrite(QStringLiteral("late"));
    collect.logPost();
    QCOMPARE(recorder.requests.size(), 1);
}

void TestLogCollect::withoutCollectorNothingIsSent()
{
    RecordingSender recorder;
    LogCollect collect(quiet());
    // The recorder is set although there is no endpoint, so that any attempt to send would be
    // seen.
    collect.setSender(recorder.sender());
    // The services file's note is the one line about it; the collector adds
    // none of its own.
    const QStringList logged = Testing::messagesLoggedBy([&] {
        collect.start();
        collect.logWrite(QStringLiteral("line"));
        collect.logPost();
        collect.exceptionWrite(QStringLiteral("report"));
    });
    QCOMPARE(logged, QStringList());
    QVERIFY(recorder.requests.isEmpty());
    QCOMPARE(collect.helperPid(), -1);
}

void TestLogCollect::deviceId_data()
{
    QTest::addColumn<QByteArrayList>("files"); // contents; "-" for a missing file
    QTest::addColumn<QByteArray>("used");
    QTest::newRow("first file") << QByteArrayList{"0123456789abcdef0123456789abcdef\n", "ffff\n"}
                                << QByteArray("0123456789abcdef0123456789abcdef");
    QTest::newRow("first missing") << QByteArrayList{"-", "fedcba9876543210fedcba9876543210\n"}
                                   << QByteArray("fedcba9876543210fedcba9876543210");
    // A file holding nothing but a newline counts as empty and the next path is tried. The second
    // file shows that a closing newline is not required.
    QTest::newRow("first empty") << QByteArrayList{"\n", "abcd"} << QByteArray("abcd");
    QTest::newRow("none") << QByteArrayList{"-", "-"} << QByteArray();
}

void TestLogCollect::deviceId()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, used);
    QTemporaryDir dir;
    QStringList paths;
    for (qsizetype i = 0; i < files.size(); ++i) {
        paths << dir.filePath(QStringLiteral("machine-id-%1").arg(i));
        // The path is already in the list, so the collector is given a name with no file behind
        // it.
        if (files[i] == "-")
            continue;
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when it goes out of scope at the end of
        // this pass, before the collector is built.
        file.write(files[i]);
    }
    LogCollect collect({false, paths});
    // The expected value is computed from the text without its newline, so the collector has to
    // strip it before hashing.
    QCOMPARE(collect.deviceId(), CollectProtocol::deviceIdOf(used));
    QVERIFY(collect.deviceId() >= 0 && collect.deviceId() <= 0xffffffffLL);
    // Fixed values: the identifier must not change between runs or builds.
    QCOMPARE(CollectProtocol::deviceIdOf("abc"), qint64(0x1a47e90b));
    QCOMPARE(CollectProtocol::deviceIdOf(""), qint64(0x811c9dc5));
}

void TestLogCollect::stamp_data()
{
    QTest::addColumn<qint64>("unixSeconds");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stamp");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
    };
    // Stamps use a 12-hour clock without a morning or afternoon mark: 14:05:09 becomes 02:05:09.
    // The trailing space belongs to the stamp and makes it 20 bytes long.
    QTest::newRow("afternoon") << utc(2026, 12, 18, 14, 5, 9) << 0 << QByteArray("2026-12-18 02:05:09 ");
    QTest::newRow("half past midnight")
        << utc(2026, 12, 18, 0, 30, 0) << 0 << QByteArray("2026-12-18 12:30:00 ");
    // Hour 0 and hour 12 are both written as 12, so midnight and noon look the same in a stamp.
    QTest::newRow("noon") << utc(2026, 12, 18, 12, 0, 0) << 0 << QByteArray("2026-12-18 12:00:00 ");
    // The offset is added before the date is worked out: 20:00:01 plus eight hours is 04:00:01 on
    // the next day, here also in the next year.
    QTest::newRow("east of UTC, next day")
        << utc(2026, 12, 31, 20, 0, 1) << 8 * 3600 << QByteArray("2027-01-01 04:00:01 ");
    // 02:00 less five hours is 21:00 the day before, written as 09:00. The date steps back over
    // the month's start into a leap day.
    QTest::newRow("west of UTC, day before")
        << utc(2024, 3, 1, 2, 0, 0) << -5 * 3600 << QByteArray("2024-02-29 09:00:00 ");
    QTest::newRow("epoch") << qint64(0) << 0 << QByteArray("1970-01-01 12:00:00 ");
}

void TestLogCollect::stamp()
{
    QFETCH(qint64, unixSeconds);
    QFETCH(int, offset);
    QFETCH(QByteArray, stamp);
    // The offset is passed in, so the result does not depend on the time zone of the machine
    // running the test.
    QCOMPARE(CrashReport::stampOf(unixSeconds, offset), stamp);
}

void TestLogCollect::signalNames_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("abort") << int(SIGABRT) << QByteArray("abrt");
    QTest::newRow("illegal instruction") << int(SIGILL) << QByteArray("ill");
    QTest::newRow("segmentation fault") << int(SIGSEGV) << QByteArray("segv");
    QTest::newRow("arithmetic") << int(SIGFPE) << QByteArray("fpe");
    QTest::newRow("bus") << int(SIGBUS) << QByteArray("bus");
    QTest::newRow("pipe") << int(SIGPIPE) << QByteArray("pipe");
}

void TestLogCollect::signalNames()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, name);
    // Names are in lower case without the SIG prefix, in the form the report's signal line shows
    // them.
    QCOMPARE(CrashReport::signalName(signal), name);
}

void TestLogCollect::records()
{
    using CrashReport::RecordType;
    // One config and two reports in a single stream. The empty field must survive as a field of
    // its own, and the last one of the first report takes three bytes in UTF-8.
    const QByteArray stream = CrashReport::encodeRecord(RecordType::Config, {"https://a/", "k", "12"})
        + CrashReport::encodeRecord(RecordType::Report, {"one", "", "三"})
        + CrashReport::encodeRecord(RecordType::Report, {"two"});
    CrashReport::Records records = CrashReport::decodeRecords(stream);
    QCOMPARE(records.config, (QByteArrayList{"https://a/", "k", "12"}));
    QCOMPARE(records.reports.size(), 2);
    QCOMPARE(records.reports[0], (QByteArrayList{"one", "", "三"}));
    QCOMPARE(records.reports[1], QByteArrayList{"two"});

    // A record cut short (the writer died mid-way) is left out.
    records = CrashReport::decodeRecords(stream.left(stream.size() - 2));
    // The two missing bytes belong to the last record, so the report before it must still be read
    // whole.
    QCOMPARE(records.reports.size(), 1);
}

PRESENTER_TEST_GUILESS_MAIN(TestLogCollect)
#include "tst_logcollect.moc"
