/*
 * Drives the version check and the image download through the fetch function and scheduler they
 * are given, and checks what the delegate hears, what is logged and when the next try comes. In
 * most tests request() leaves a fetch waiting in FakeSite, answer() completes it, the client
 * reports and may book a task with ManualScheduler, and advance() runs that task, which fetches
 * again. Neither step happens by itself, so a test has to alternate the two. The last test uses a
 * real HTTP client and a local server instead, with only the retries on the manual clock.
 */
#include "upgrade/UpgradeDownload.h"
#include "upgrade/UpgradeInfo.h"

#include "FakeSite.h"
#include "ManualScheduler.h"
#include "net/HttpClient.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

namespace {

// The root element has to be xml: parseErrorIsNotRetried shows another root ending in a server
// error.
const QByteArray validFile(
    "<xml><version>2.0.0.1</version><md5>00112233445566778899aabbccddeeff</md5></xml>");

// What the delegate heard, one word per message.
struct Recorder : UpgradeInfoDelegate, UpgradeDownloadDelegate
{
    // Both delegate interfaces write to this one list in the order of the calls, so comparing it
    // checks the order and number of messages as well as their kind.
    QStringList heard;
    QString image;
    void infoReady(UpgradeInfo &) override { heard << QStringLiteral("ready"); }
    void infoAbort(UpgradeInfo &) override { heard << QStringLiteral("abort"); }
    void infoErrorNetwork(UpgradeInfo &) override { heard << QStringLiteral("network"); }
    void infoErrorServer(UpgradeInfo &) override { heard << QStringLiteral("server"); }
    void downloadReady(UpgradeDownload &, const QString &file) override
    {
        heard << QStringLiteral("ready");
        image = file;
    }
    void downloadAbort(UpgradeDownload &) override { heard << QStringLiteral("abort"); }
    void downloadErrorNetwork(UpgradeDownload &) override { heard << QStringLiteral("network"); }
    void downloadErrorServer(UpgradeDownload &) override { heard << QStringLiteral("server"); }
    void downloadErrorDisk(UpgradeDownload &) override { heard << QStringLiteral("disk"); }
    // FakeSite stores the progress callbacks without calling them, so the scripted tests can
    // compare the whole list. With a real client entries such as "100/1000" may stand between the
    // outcomes, which is why stalledDownload looks for single words.
    void downloadProgress(UpgradeDownload &, qint64 received, qint64 total) override
    {
        heard << QStringLiteral("%1/%2").arg(received).arg(total);
    }
};

} // namespace

// The version check and the download against a scripted site, with their
// retries and the weekly repeat on a manual clock.
class UpgradeInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addresses();
    void retrySchedule_data();
    void retrySchedule();
    void retryBudgetIsShared();
    void weeklyRepeat();
    void parseErrorIsNotRetried();
    void logLines();
    void downloadRetries_data();
    void downloadRetries();
    void boundedLog_data();
    void boundedLog();
    void stalledDownload();

private:
    // Removed with its contents when the test object goes. The tests share it, so each download
    // needs a file name of its own; stalledDownload checks that its target does not exist.
    QTemporaryDir m_home;
};

void UpgradeInfoTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any test creates a client, so that whatever looks up the user's cache folder
    // lands in the temporary one.
    qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
}

void UpgradeInfoTest::addresses()
{
    QCOMPARE(UpgradeInfo::versionFileUrl(QUrl(QStringLiteral("https://update.example"))),
        QUrl(QStringLiteral("https://update.example/K720/skarnoval/linux/version.xml")));
    // A base address with a path keeps it, and its trailing slash is not doubled.
    QCOMPARE(UpgradeInfo::versionFileUrl(QUrl(QStringLiteral("https://update.example/base/"))),
        QUrl(QStringLiteral("https://update.example/base/K720/skarnoval/linux/version.xml")));
    const QString image
        = UpgradeDownload::defaultImageUrl(QUrl(QStringLiteral("http://127.0.0.1:8080"))).toString();
    // Only the two ends of the name are compared; the part between them is left open. The folder
    // is "Skarnoval" here but "skarnoval" for the version file, and paths can be case sensitive,
    // so the two spellings must not be merged.
    QVERIFY2(image.startsWith(QLatin1String("http://127.0.0.1:8080/K720/Skarnoval/linux/presenter-linux-")),
        qPrintable(image));
    QVERIFY(image.endsWith(QLatin1String(".tar.gz")));
}

void UpgradeInfoTest::retrySchedule_data()
{
    QTest::addColumn<quint32>("random");
    QTest::addColumn<QList<qint64>>("delays");
    // Retry n waits 5 x n x n seconds plus the random number modulo 5: 5, 20 and 45 without
    // spread, 9, 24 and 49 with the largest.
    QTest::newRow("no spread") << quint32(0) << QList<qint64>{5, 20, 45};
    QTest::newRow("largest spread") << quint32(4) << QList<qint64>{9, 24, 49};
    // 4000000003 modulo 5 is 3, hence 8, 23 and 48. The number does not fit a signed 32-bit
    // integer; taken as one it would be negative and shorten the delays.
    QTest::newRow("spread taken modulo 5") << quint32(4000000003u) << QList<qint64>{8, 23, 48};
}

void UpgradeInfoTest::retrySchedule()
{
    // Three 404 answers, then the file: three retries at growing delays, a
    // server error each time, then the release.
    QFETCH(quint32, random);
    QFETCH(QList<qint64>, delays);
    ManualClock clock(QDateTime::fromSecsSinceEpoch(1700000000));
    ManualScheduler scheduler(clock);
    FakeSite site;
    site.answers
        = {FakeSite::status(404), FakeSite::status(404), FakeSite::status(404), FakeSite::ok(validFile)};
    Recorder recorder;
    auto info = UpgradeInfo::create(
        {site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), [random] { return random; }});
    info->setDelegate(&recorder);
    info->request();
    // No answer has come yet, so there is no status to tell.
    QCOMPARE(info->statusCode(), 0);
    for (qsizetype i = 0; i < delays.size(); ++i) {
        site.answer();
        QCOMPARE(info->statusCode(), 404);
        QCOMPARE(scheduler.delays.size(), i + 1);
        QCOMPARE(scheduler.delays[i], delays[i]);
        // Nothing is fetched a second before the delay is over.
        scheduler.advance(delays[i] - 1);
        // For the second delay of 20 seconds, two requests stand after 19 seconds and the third
        // comes with the twentieth.
        QCOMPARE(site.requests.size(), i + 1);
        scheduler.advance(1);
        QCOMPARE(site.requests.size(), i + 2);
    }
    site.answer();
    // The delegate hears of each failure even though a retry is already booked, so "server" alone
    // does not mean that the check has given up.
    QCOMPARE(recorder.heard, QStringList({"server", "server", "server", "ready"}));
    QCOMPARE(info->appVersion(), QStringLiteral("2.0.0.1"));
    QCOMPARE(info->retryCount(), 3);
}

void UpgradeInfoTest::retryBudgetIsShared()
{
    // The fourth failure in a row gives up before it reports, and nothing
    // more is fetched.
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    // The last answer repeats, so this single one fails every try.
    site.answers = {FakeSite::networkError()};
    Recorder recorder;
    auto info = UpgradeInfo::create({site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), {}});
    info->setDelegate(&recorder);
    info->request();
    for (int i = 0; i < 4; ++i) {
        site.answer();
        // 60 seconds is more than the longest delay of 49, so each round runs the retry that the
        // failure before it booked.
        scheduler.advance(60);
    }
    QCOMPARE(recorder.heard, QStringList({"network", "network", "network", "abort", "network"}));
    QCOMPARE(site.requests.size(), 4);
    // No random source is given here, so the exact delays are unknown and only their bounds can be
    // checked: 5 + 0 at the least, 45 + 4 at the most.
    for (qint64 delay : scheduler.delays)
        QVERIFY(delay >= 5 && delay <= 49);
    // Giving up also ends the weekly repeat: two more periods pass without a request, until the
    // caller asks again.
    scheduler.advance(UpgradeInfo::repeatSeconds * 2);
    QCOMPARE(site.requests.size(), 4);
    QCOMPARE(scheduler.pending(), 0);
}

void UpgradeInfoTest::weeklyRepeat()
{
    // A read file is fetched again a week later, even when nobody holds the
    // check any more, and reports to the same delegate.
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    site.answers = {FakeSite::ok(validFile)};
    Recorder recorder;
    std::weak_ptr<UpgradeInfo> watch;
    {
        auto info
            = UpgradeInfo::create({site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), {}});
        // A weak pointer watches without owning. When the block ends, the check lives on only
        // through what it handed out itself: first the waiting fetch, then the booked repeat.
        watch = info;
        info->setDelegate(&recorder);
        info->request();
    }
    site.answer();
    QVERIFY(!watch.expired());
    QCOMPARE(scheduler.delays, QList<qint64>{604800}); // a week
    // A version file is read up to 262144 bytes (the HTTP layer's cap is
    // tested at its limit and one past).
    QCOMPARE(site.requests.first().maxResponseBytes, qint64(262144));
    scheduler.advance(604799);
    QCOMPARE(site.requests.size(), 1);
    scheduler.advance(1);
    QCOMPARE(site.requests.size(), 2);
    site.answer();
    QCOMPARE(recorder.heard, QStringList({"ready", "ready"}));
    // Dropping the booked repeat releases the last owner, which shows that nothing else keeps the
    // check alive.
    scheduler.clear();
    QVERIFY(watch.expired());
}

void UpgradeInfoTest::parseErrorIsNotRetried()
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    // A 200 answer with an empty body counts as a server error, but unlike a failed request it
    // books neither a retry nor a repeat.
    site.answers = {FakeSite::ok({})};
    Recorder recorder;
    auto info = UpgradeInfo::create({site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), {}});
    info->setDelegate(&recorder);
    info->request();
    site.answer();
    QCOMPARE(recorder.heard, QStringList{"server"});
    QCOMPARE(scheduler.pending(), 0);

    // A file with another root is as unreadable, and nothing follows.
    site.answers = {FakeSite::ok("<release><version>3</version></release>")};
    info->request();
    site.answer();
    QCOMPARE(recorder.heard, QStringList({"server", "server"}));
    QCOMPARE(scheduler.pending(), 0);
    // The version was taken from the file although its root was refused. A filled appVersion()
    // therefore does not prove a good file; the delegate's message does.
    QCOMPARE(info->appVersion(), QStringLiteral("3"));
}

void UpgradeInfoTest::logLines()
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    // The random source returns 2, so the one retry comes after 5 + 2 = 7 seconds. The size is no
    // number, yet it is logged just as it stands in the file and does not stop the reading.
    site.answers = {FakeSite::status(500), FakeSite::ok("<xml><size>12abc</size><code>x</code></xml>")};
    Recorder recorder;
    auto info = UpgradeInfo::create(
        {site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), [] { return 2u; }});
    info->setDelegate(&recorder);
    const QStringList lines = Testing::messagesLoggedBy([&] {
        info->request();
        site.answer();
        scheduler.advance(7);
        site.answer();
    });
    QCOMPARE(lines,
        QStringList({"服务器返回错误", "7秒后重新尝试获取版本信息", "版本请求成功", "程序字节数: 12abc",
            "程序版本码: x", "版本信息提取完成"}));
}

void UpgradeInfoTest::downloadRetries_data()
{
    QTest::addColumn<QList<HttpResult>>("answers");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("lines");
    // The empty body does no harm: FakeSite writes no file, and only the outcome of the fetch
    // counts here.
    QTest::newRow("at once") << QList<HttpResult>{FakeSite::ok({})} << QStringList{"ready"}
                             << QStringList{"软件下载成功"};
    QTest::newRow("after a server error")
        << QList<HttpResult>{FakeSite::status(503), FakeSite::ok({})} << QStringList{"server", "ready"}
        << QStringList{"服务器返回错误", "5秒后重新尝试下载软件", "软件下载成功"};
    // Both results carry status 200, so the client has to go by the error kind to tell them from a
    // success.
    const HttpResult tooLarge = FakeSite::tooLarge();
    const HttpResult diskFull = FakeSite::diskFull(QStringLiteral("image.tar.gz"));
    // Asking again would bring the same: neither is retried.
    QTest::newRow("over the cap") << QList<HttpResult>{tooLarge} << QStringList{"abort", "server"}
                                  << QStringList{"服务器返回错误"};
    QTest::newRow("full disk")
        << QList<HttpResult>{diskFull} << QStringList{"disk"}
        << QStringList{"软件下载无法写入磁盘: cannot write image.tar.gz: No space left on device"};
    QTest::newRow("ready at the third and last retry")
        << QList<HttpResult>{FakeSite::networkError(), FakeSite::networkError(), FakeSite::networkError(),
               FakeSite::ok({})}
        << QStringList{"network", "network", "network", "ready"}
        << QStringList{"网络连接错误", "5秒后重新尝试下载软件", "网络连接错误", "20秒后重新尝试下载软件",
               "网络连接错误", "45秒后重新尝试下载软件", "软件下载成功"};
    // The fourth failure is logged without a retry line, and "abort" comes before the last
    // "network".
    QTest::newRow("given up") << QList<HttpResult>{FakeSite::networkError()}
                              << QStringList{"network", "network", "network", "abort", "network"}
                              << QStringList{"网络连接错误", "5秒后重新尝试下载软件", "网络连接错误",
                                     "20秒后重新尝试下载软件", "网络连接错误", "45秒后重新尝试下载软件",
                                     "网络连接错误"};
}

void UpgradeInfoTest::downloadRetries()
{
    QFETCH(QList<HttpResult>, answers);
    QFETCH(QStringList, heard);
    QFETCH(QStringList, lines);
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    site.answers = answers;
    Recorder recorder;
    const QString target = m_home.filePath(QStringLiteral("image.tar.gz"));
    auto download = UpgradeDownload::create(
        {site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), target, [] { return 0u; }});
    download->setDelegate(&recorder);
    QCOMPARE(Testing::messagesLoggedBy([&] {
        // Without an address of its own the download falls back to the default one, as checked
        // below.
        download->request({});
        // Four rounds cover the first try and three retries, and 50 seconds passes the longest
        // delay of 45. In rows that end sooner the remaining rounds find nothing waiting and only
        // move the clock.
        for (int i = 0; i < 4; ++i) {
            site.answer();
            scheduler.advance(50);
        }
    }),
        lines);
    QCOMPARE(recorder.heard, heard);
    // Every try asks for the default address, into the file, with the cap.
    for (const HttpRequest &request : site.requests) {
        QCOMPARE(request.url, UpgradeDownload::defaultImageUrl(QUrl(QStringLiteral("https://u.example"))));
        QCOMPARE(request.saveTo, target);
        QCOMPARE(request.maxResponseBytes, qint64(512) << 20);
        // The limit when create() gets no sixth argument; stalledDownload passes 300 instead.
        QCOMPARE(request.idleTimeoutMs, 60000);
    }
    // Only downloadReady sets the image, so rows that end in failure have none to compare.
    if (heard.endsWith(QStringLiteral("ready")))
        QCOMPARE(recorder.image, target);
}

void UpgradeInfoTest::boundedLog_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("valueLines");
    QTest::addColumn<QString>("countLine"); // empty for none
    QTest::newRow("at the limit") << 50 << 50 << QString();
    QTest::newRow("one past") << 51 << 50 << "…另有1个值未写入日志";
    // 14000 values less the 50 written leave 13950 for the counting line.
    QTest::newRow("thousands") << 14000 << 50 << "…另有13950个值未写入日志";
}

void UpgradeInfoTest::boundedLog()
{
    // A version file of thousands of values writes a bounded number of
    // lines; the values are still read, the last one counting.
    QFETCH(int, values);
    QFETCH(int, valueLines);
    QFETCH(QString, countLine);
    // The version is one of the values.
    QByteArray file = "<xml>";
    // Counting from 1 leaves room for the version: 51 values are the codes 1 to 50 and then the
    // version.
    for (int n = 1; n < values; ++n)
        file += "<code>" + QByteArray::number(n) + "</code>";
    file += "<version>2.0</version></xml>";
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakeSite site;
    site.answers = {FakeSite::ok(file)};
    Recorder recorder;
    auto info = UpgradeInfo::create({site.fetch(), scheduler, QUrl(QStringLiteral("https://u.example")), {}});
    info->setDelegate(&recorder);
    const QStringList lines = Testing::messagesLoggedBy([&] {
        info->request();
        site.answer();
    });
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^程序"))).size(), valueLines);
    QCOMPARE(lines.filter(QStringLiteral("未写入日志")),
        countLine.isEmpty() ? QStringList() : QStringList{countLine});
    // The two extra lines report the successful request and the finished reading: 52 lines for 50
    // values, 53 for 51.
    QCOMPARE(lines.size(), valueLines + (countLine.isEmpty() ? 0 : 1) + 2);
    QCOMPARE(lines.last(), QStringLiteral("版本信息提取完成"));
    // Each code replaces the one before, so 14000 values end at 13999. Both this code and the
    // version lie past the logging limit in that row, so the limit cuts the log and not the
    // reading.
    QCOMPARE(info->release().appCode, qint64(values - 1));
    QCOMPARE(info->appVersion(), QStringLiteral("2.0"));
    QCOMPARE(recorder.heard, QStringList{"ready"});
}

void UpgradeInfoTest::stalledDownload()
{
    // A server that sends 100 bytes of 1000 and then nothing: the attempt
    // ends after the idle limit, long before the overall one, and the
    // retry follows on its schedule.
    Testing::LocalHttpServer server;
    QVERIFY(server.isListening());
    Testing::LocalHttpServer::Answer stall
        = Testing::LocalHttpServer::Answer::ok(QByteArray(100, 'x'), "application/gzip");
    // Announcing more than is sent makes the client wait for the other 900 bytes instead of taking
    // the answer as complete.
    stall.announcedLength = 1000;
    stall.stall = true;
    server.route("/image.tar.gz", stall);
    HttpClient client;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    Recorder recorder;
    const QString target = m_home.filePath(QStringLiteral("stalled.tar.gz"));
    // The idle limit of 300 ms runs in real time, while the retry waits for the manual clock and
    // cannot start before the checks below.
    auto download = UpgradeDownload::create(
        {httpClientFetch(client), scheduler, QUrl(server.url()), target, [] { return 0u; }, 300});
    download->setDelegate(&recorder);
    QElapsedTimer waited;
    QStringList lines;
    lines = Testing::messagesLoggedBy([&] {
        waited.start();
        download->request(server.url(QStringLiteral("/image.tar.gz")));
        // A failure here returns from the lambda only, so the checks after it still run.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.heard.contains(QStringLiteral("network")), 20000);
    });
    QVERIFY2(waited.elapsed() >= 300, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(lines.contains(QStringLiteral("网络请求失败 [update]: nothing moved for 300 ms")));
    QCOMPARE(lines.filter(QStringLiteral("重新尝试")), QStringList{"5秒后重新尝试下载软件"});
    QCOMPARE(scheduler.delays, QList<qint64>{5});
    // The 100 bytes that did arrive must not stay behind under the target's name.
    QVERIFY(!QFileInfo::exists(target));
    scheduler.advance(5);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 10000);
    // The second try stalls in the same way. The count matches whole entries, so progress messages
    // do not disturb it.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.heard.count(QStringLiteral("network")), 2, 20000);
}

PRESENTER_TEST_GUILESS_MAIN(UpgradeInfoTest)
#include "tst_upgradeinfo.moc"
