/*
 * Exercises the HTTP client against a local server: which addresses and redirects it accepts, what
 * a redirected request keeps, its size and time limits, progress reports, saving to a file, and
 * aborting. Two rule tests call the address checks directly, with no traffic. The others set
 * routes on the server, build a request with get(), pass it to run(), which waits for the end, and
 * compare the outcome with what the server recorded and what was logged. The abort test drives the
 * reply itself. One client serves the whole run, while each test row gets a new server, so routes
 * and request counts start afresh.
 */
#include "net/HttpClient.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Presenter;
using namespace Presenter::Testing;

// Lets the two types be test data columns, for addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Presenter::HttpResult::Error)
Q_DECLARE_METATYPE(Presenter::Testing::LocalHttpServer::Answer)

namespace {

// What one exchange gave: the result carried by finished, and the running byte counts seen on the
// way. The totals that come with the progress signals are not kept.
struct Outcome
{
    HttpResult result;
    QList<qint64> received; // downloadProgress, in order
    QList<qint64> sent; // uploadProgress, in order
};

// Sends the request and spins the event loop until the reply reports its end, so tests can read as
// straight-line code. The handlers are connected after send(), so this relies on the signals
// coming later, from the event loop.
Outcome run(HttpClient &client, const HttpRequest &request)
{
    Outcome outcome;
    bool done = false;
    HttpReply *reply = client.send(request);
    QObject::connect(reply, &HttpReply::downloadProgress, [&](qint64 n, qint64) { outcome.received << n; });
    QObject::connect(reply, &HttpReply::uploadProgress, [&](qint64 n, qint64) { outcome.sent << n; });
    QObject::connect(reply, &HttpReply::finished, [&](const HttpResult &result) {
        outcome.result = result;
        done = true;
    });
    // The QTRY macro leaves its function with a plain return when it fails, which would not
    // compile in a function returning Outcome; the lambda gives it a void function to leave. Its
    // 10 seconds exceed the 5 that get() allows, so the client's own time-out comes first.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
    return outcome;
}

// A GET with the defaults the tests share. The service name is what the log checks look for as
// "[test]".
HttpRequest get(const QString &url)
{
    HttpRequest request;
    request.service = QStringLiteral("test");
    request.url = QUrl(url);
    request.timeoutMs = 5000;
    return request;
}

} // namespace

class tst_HttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The log goes to a folder of this run alone, even when started by hand.
        QVERIFY(m_home.isValid());
        // Has to come before the logger is first used on the next line, or the log could already
        // have been opened elsewhere.
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        // Several tests compare the exact number of lines logged, so one extra line from the
        // logger's start would fail whichever of them ran first.
        Logger::sharedManager(); // the day's first line belongs to no test
    }
    // Qt Test runs this before every data row, not just every test function, so counts such as
    // requests.size() cover a single row. Addresses must therefore be asked of the current
    // m_server and not kept between rows.
    void init()
    {
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->isListening());
    }

    // HTTPS is accepted for any host, plain HTTP for loopback alone. The refused rows near the end
    // probe the host match: localhost.example and 127.0.0.1.example merely begin like loopback,
    // and foo.localhost merely ends like it, so a prefix or suffix comparison would let them
    // through.
    void addressRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https anywhere") << "https://share.example/uld/" << true;
        QTest::newRow("https upper case") << "HTTPS://share.example/" << true;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http 127.8.9.10") << "http://127.8.9.10/" << true;
        QTest::newRow("http [::1]") << "http://[::1]:5000/" << true;
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST:1/" << true;
        QTest::newRow("http localhost.example") << "http://localhost.example/" << false;
        QTest::newRow("http foo.localhost") << "http://foo.localhost/" << false;
        QTest::newRow("http localhost with final dot") << "http://localhost./" << false;
        QTest::newRow("http named like loopback") << "http://127.0.0.1.example/" << false;
        QTest::newRow("http 10.0.0.1") << "http://10.0.0.1/" << false;
        QTest::newRow("http remote") << "http://share.example/" << false;
        QTest::newRow("ftp") << "ftp://share.example/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addressRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QString reason;
        QCOMPARE(isAllowedAddress(QUrl(url), &reason), allowed);
        // The reason is filled exactly when the address is refused: an accepted one must leave it
        // empty, and a refusal must explain itself.
        QCOMPARE(reason.isEmpty(), allowed);
    }

    // A redirect is judged by both ends. A target that would do as a first address is still
    // refused when a remote site points to this machine, even over HTTPS; a local start may go to
    // loopback or to a remote HTTPS site.
    void redirectRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("remote to remote") << "https://a.example/"
                                          << "https://b.example/x" << true;
        QTest::newRow("local to local") << "http://127.0.0.1:1/"
                                        << "http://localhost:2/" << true;
        QTest::newRow("local to remote") << "http://127.0.0.1:1/"
                                         << "https://b.example/" << true;
        QTest::newRow("remote to plain remote") << "https://a.example/"
                                                << "http://b.example/" << false;
        QTest::newRow("remote to loopback") << "https://a.example/"
                                            << "http://127.0.0.1:8080/admin" << false;
        QTest::newRow("remote to localhost over HTTPS") << "https://a.example/"
                                                        << "https://localhost/" << false;
        QTest::newRow("remote to [::1]") << "https://a.example/"
                                         << "http://[::1]/" << false;
    }
    void redirectRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QString reason;
        QCOMPARE(isAllowedRedirect(QUrl(from), QUrl(to), &reason), allowed);
        QCOMPARE(reason.isEmpty(), allowed);
    }

    // The limit lies at 5 redirects, so the rows stand on both sides of it.
    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<HttpResult::Error>("error");
        QTest::newRow("2 hops") << 2 << HttpResult::Error::None;
        QTest::newRow("5 hops") << 5 << HttpResult::Error::None;
        QTest::newRow("6 hops") << 6 << HttpResult::Error::TooManyRedirects;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(HttpResult::Error, error);
        // Builds the chain /r0, /r1 and so on up to the final page. Even steps give a relative
        // Location and odd ones a full address, so both forms are resolved. With 2 hops, /r0
        // answers "/r1", /r1 answers the full address of /r2, and /r2 holds the text.
        for (int i = 0; i < hops; ++i)
            m_server->route("/r" + QByteArray::number(i),
                LocalHttpServer::Answer::redirect(i % 2
                        ? m_server->url(QStringLiteral("/r%1").arg(i + 1)).toUtf8()
                        : "/r" + QByteArray::number(i + 1)));
        m_server->route(
            "/r" + QByteArray::number(hops), LocalHttpServer::Answer::ok("the end", "text/plain"));

        const Outcome outcome = run(m_client, get(m_server->url(QStringLiteral("/r0"))));
        QCOMPARE(outcome.result.error, error);
        if (error == HttpResult::Error::None) {
            QCOMPARE(outcome.result.status, 200);
            QCOMPARE(outcome.result.body, QByteArray("the end"));
            QCOMPARE(outcome.result.finalUrl, QUrl(m_server->url(QStringLiteral("/r%1").arg(hops))));
            // Each hop is one request and the final page one more: 2 hops make 3 requests.
            QCOMPARE(m_server->requests.size(), hops + 1);
        } else {
            // The sixth target is never asked.
            QCOMPARE(m_server->requests.size(), 6);
        }
    }

    // The asked column counts the requests that reach the server. A refused target is not
    // contacted, which leaves 1. In the loop /a leads to /b and /b back to /a, which is noticed
    // after 2 requests, well before the limit on hops.
    void refusedRedirects_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<HttpResult::Error>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("asked");
        // The explicit QByteArray is needed: a bare literal is streamed into a row as a QString,
        // which would not fit this column's type.
        QTest::newRow("to remote plain HTTP")
            << QByteArray("http://share.example/uld/") << HttpResult::Error::Refused
            << "refusing plain HTTP to share.example" << 1;
        QTest::newRow("to a file") << QByteArray("file:///etc/passwd") << HttpResult::Error::Refused
                                   << "not a web address" << 1;
        QTest::newRow("loop") << QByteArray("/b") << HttpResult::Error::TooManyRedirects << "redirect loop"
                              << 2;
    }
    void refusedRedirects()
    {
        QFETCH(QByteArray, location);
        QFETCH(HttpResult::Error, error);
        QFETCH(QString, reason);
        QFETCH(int, asked);
        m_server->route("/a", LocalHttpServer::Answer::redirect(location));
        m_server->route("/b", LocalHttpServer::Answer::redirect("/a"));
        LogTail log;
        const Outcome outcome = run(m_client, get(m_server->url(QStringLiteral("/a"))));
        QCOMPARE(outcome.result.error, error);
        QVERIFY2(outcome.result.errorText.contains(reason), qPrintable(outcome.result.errorText));
        QCOMPARE(m_server->requests.size(), asked);
        const QStringList lines = log.take();
        // A refused redirect is logged once, not once per hop, and the line names both the service
        // and the reason.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines.first().contains("[test]") && lines.first().contains(reason), qPrintable(lines.first()));
    }

    // 307 and 308 repeat the method and body; 303, and 302 after a POST, go on as a GET without a
    // body. Separately from that, the Authorization header is dropped once the host changes.
    void redirectedRequests_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<QByteArray>("method"); // of the second request
        QTest::addColumn<bool>("keepsBody");
        QTest::addColumn<bool>("keepsAuthorization");
        QTest::newRow("307 same host") << 307 << false << QByteArray("POST") << true << true;
        QTest::newRow("308 other host") << 308 << true << QByteArray("POST") << true << false;
        QTest::newRow("303") << 303 << false << QByteArray("GET") << false << true;
        QTest::newRow("302 of a POST") << 302 << false << QByteArray("GET") << false << true;
    }
    void redirectedRequests()
    {
        QFETCH(int, code);
        QFETCH(bool, otherHost);
        QFETCH(QByteArray, method);
        QFETCH(bool, keepsBody);
        QFETCH(bool, keepsAuthorization);
        // The name localhost stands for another host, yet leads to the same port, so both requests
        // end up in one server's list and can be compared.
        const QString target = otherHost ? QStringLiteral("http://localhost:%1/to").arg(m_server->port())
                                         : m_server->url(QStringLiteral("/to"));
        m_server->route("/from", LocalHttpServer::Answer::redirect(target.toUtf8(), code));
        m_server->route("/to", LocalHttpServer::Answer::ok("{}"));
        HttpRequest request = get(m_server->url(QStringLiteral("/from")));
        request.method = "POST";
        request.body = "payload";
        request.headers = {{"Authorization", "test-token"}, {"Content-Type", "text/plain"}};
        const Outcome outcome = run(m_client, request);
        QCOMPARE(outcome.result.error, HttpResult::Error::None);
        QCOMPARE(m_server->requests.size(), 2);
        const LocalHttpServer::Request &second = m_server->requests.at(1);
        QCOMPARE(second.method, method);
        QCOMPARE(second.body, keepsBody ? QByteArray("payload") : QByteArray());
        // Looked up in lower case, although the request spelled it Authorization.
        QCOMPARE(second.headers.contains("authorization"), keepsAuthorization);
    }

    // Each row breaks one limit and gives the error and a piece of the text expected for it. The
    // texts tell apart cases with the same error, such as a size announced beforehand and one
    // found by counting.
    void failures_data()
    {
        QTest::addColumn<LocalHttpServer::Answer>("answer");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<HttpResult::Error>("error");
        QTest::addColumn<QString>("reason");

        LocalHttpServer::Answer endless = LocalHttpServer::Answer::ok("start");
        // 64 << 20 is 67108864 bytes, far above the cap of 100000, so a client that stops at the
        // cap leaves most of it unsent.
        endless.endlessBytes = 64 << 20;
        QTest::newRow("endless body")
            << endless << 0 << 5000 << HttpResult::Error::TooLarge << "larger than 100000 bytes";
        LocalHttpServer::Answer unannounced = LocalHttpServer::Answer::ok(QByteArray(100'001, 'y'));
        // Without a length the client can't refuse beforehand; it has to count, and the single
        // byte too many must be enough.
        unannounced.announceLength = false;
        QTest::newRow("one byte over, no length")
            << unannounced << 0 << 5000 << HttpResult::Error::TooLarge << "larger than 100000 bytes";
        // Here the announced length alone has to cause the refusal, as the expected text shows.
        QTest::newRow("announced too large")
            << LocalHttpServer::Answer::ok(QByteArray(200'000, 'y')) << 0 << 5000
            << HttpResult::Error::TooLarge << "announces 200000 bytes";
        QTest::newRow("request too large") << LocalHttpServer::Answer::ok("{}") << 1001 << 5000
                                           << HttpResult::Error::TooLarge << "request body is 1001 bytes";
        LocalHttpServer::Answer hang;
        hang.hang = true;
        QTest::newRow("no answer") << hang << 0 << 300 << HttpResult::Error::Timeout
                                   << "no answer within 300 ms";
        LocalHttpServer::Answer late = LocalHttpServer::Answer::ok("late");
        late.delayMs = 2000;
        QTest::newRow("answer too late")
            << late << 0 << 300 << HttpResult::Error::Timeout << "no answer within 300 ms";
        // The -300 becomes an idle limit of 300 ms inside a total of 5000 ms, so the idle limit is
        // the one that strikes.
        QTest::newRow("silent past the idle limit")
            << hang << 0 << -300 << HttpResult::Error::Timeout << "nothing moved for 300 ms";
        QTest::newRow("HTTP 500") << LocalHttpServer::Answer::withStatus(500, "Internal Server Error", "oops")
                                  << 0 << 5000 << HttpResult::Error::Http << "HTTP 500";
    }
    void failures()
    {
        QFETCH(LocalHttpServer::Answer, answer);
        QFETCH(int, requestBytes);
        QFETCH(int, timeoutMs);
        QFETCH(HttpResult::Error, error);
        QFETCH(QString, reason);
        m_server->route("/x", answer);
        HttpRequest request = get(m_server->url(QStringLiteral("/x")));
        request.maxResponseBytes = 100'000;
        request.maxRequestBytes = 1000;
        // A negative time-out stands for an idle limit within a long exchange.
        request.timeoutMs = timeoutMs > 0 ? timeoutMs : 5000;
        // Only one of the two limits is under test in a row: 300 gives a total of 300 ms and an
        // idle limit of 0, -300 gives 5000 and 300.
        request.idleTimeoutMs = timeoutMs > 0 ? 0 : -timeoutMs;
        // A recognizable value, searched for in the log line at the end of the test.
        request.headers = {{"Authorization", "secret-test-token"}};
        if (requestBytes) {
            request.method = "POST";
            request.body = QByteArray(requestBytes, 'z');
        }
        LogTail log;
        const Outcome outcome = run(m_client, request);
        QCOMPARE(outcome.result.error, error);
        QVERIFY2(outcome.result.errorText.contains(reason), qPrintable(outcome.result.errorText));
        // An HTTP error is still a complete answer, so its status and body are handed on. After
        // the other failures the body must be empty, with no partial data passed off as an answer.
        if (error == HttpResult::Error::Http) {
            QCOMPARE(outcome.result.status, 500);
            QCOMPARE(outcome.result.body, QByteArray("oops"));
        } else {
            QVERIFY(outcome.result.body.isEmpty());
        }
        // Progress may not report more than the cap either, even when the server sent more.
        for (qint64 received : outcome.received)
            QVERIFY2(received <= request.maxResponseBytes, qPrintable(QString::number(received)));
        // Only the endless row sets this. The server's own count shows that the client cut the
        // transfer instead of reading on and discarding.
        if (answer.endlessBytes)
            QVERIFY2(m_server->bytesSent < answer.endlessBytes, "the transfer went on past the cap");
        // A request body over its cap is refused before a connection is opened.
        if (requestBytes > 1000)
            QCOMPARE(m_server->connections, 0);
        const QStringList lines = log.take();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("网络请求失败 [test]: ") && lines.first().contains(reason),
            qPrintable(lines.first()));
        QVERIFY(!lines.first().contains("secret-test-token"));
    }

    // The caps of a request: a body and an answer of exactly the largest
    // size go through, one byte more does not, with or without a length.
    void sizeCaps_data()
    {
        QTest::addColumn<int>("answerBytes");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<HttpResult::Error>("error");

        QTest::newRow("answer of 100000 bytes") << 100'000 << true << 0 << HttpResult::Error::None;
        QTest::newRow("answer of 100000 bytes, no length")
            << 100'000 << false << 0 << HttpResult::Error::None;
        QTest::newRow("answer of 100001 bytes") << 100'001 << true << 0 << HttpResult::Error::TooLarge;
        QTest::newRow("answer of 100001 bytes, no length")
            << 100'001 << false << 0 << HttpResult::Error::TooLarge;
        // The answer is just 2 bytes in the request rows, so the request's cap alone decides.
        QTest::newRow("request of 1000 bytes") << 2 << true << 1000 << HttpResult::Error::None;
        QTest::newRow("request of 1001 bytes") << 2 << true << 1001 << HttpResult::Error::TooLarge;
    }
    void sizeCaps()
    {
        QFETCH(int, answerBytes);
        QFETCH(bool, announced);
        QFETCH(int, requestBytes);
        QFETCH(HttpResult::Error, error);
        LocalHttpServer::Answer answer = LocalHttpServer::Answer::ok(QByteArray(answerBytes, 'y'));
        answer.announceLength = announced;
        m_server->route("/x", answer);
        HttpRequest request = get(m_server->url(QStringLiteral("/x")));
        request.maxResponseBytes = 100'000;
        request.maxRequestBytes = 1000;
        // With 0 the request stays a GET without a body.
        if (requestBytes) {
            request.method = "POST";
            request.body = QByteArray(requestBytes, 'z');
        }
        const Outcome outcome = run(m_client, request);
        QCOMPARE(outcome.result.error, error);
        if (error == HttpResult::Error::None)
            QCOMPARE(outcome.result.body.size(), answerBytes);
    }

    // Turning logFailures off silences the log line only; the caller still gets the error.
    void quietFailure()
    {
        HttpRequest request = get(m_server->url(QStringLiteral("/missing")));
        request.logFailures = false;
        LogTail log;
        QCOMPARE(run(m_client, request).result.error, HttpResult::Error::Http);
        QCOMPARE(log.take(), QStringList());
    }

    // Sends and receives large bodies in one exchange. How many progress signals come is left
    // open, but the last count each way must be the full size, so a progress bar can reach its
    // end.
    void progress()
    {
        const QByteArray big(300'000, 'p');
        m_server->route("/up", LocalHttpServer::Answer::ok(big, "application/octet-stream"));
        HttpRequest request = get(m_server->url(QStringLiteral("/up")));
        request.method = "POST";
        request.body = QByteArray(200'000, 'u');
        const Outcome outcome = run(m_client, request);
        QCOMPARE(outcome.result.error, HttpResult::Error::None);
        QCOMPARE(outcome.result.body, big);
        // value(0) gives an empty request if none arrived, so the comparison fails instead of the
        // access going out of range.
        QCOMPARE(m_server->requests.value(0).body, request.body);
        QVERIFY(!outcome.sent.isEmpty());
        QCOMPARE(outcome.sent.last(), 200'000);
        QVERIFY(!outcome.received.isEmpty());
        QCOMPARE(outcome.received.last(), 300'000);
    }

    void slowButSteadyIsNoIdleTimeout()
    {
        // 6 parts of 100 ms each: longer than the idle limit in all, never
        // silent for that long.
        LocalHttpServer::Answer answer = LocalHttpServer::Answer::ok("x");
        answer.delayMs = 100;
        // Steps 0 to 4 redirect and step 5 answers, which is exactly the 5 redirects allowed.
        // Together they take at least 600 ms against an idle limit of 400, so the test passes only
        // if each hop starts the quiet period anew.
        for (int i = 0; i < 6; ++i)
            m_server->route("/s" + QByteArray::number(i),
                i < 5 ? [answer, i](const LocalHttpServer::Request &) {
                    LocalHttpServer::Answer hop = LocalHttpServer::Answer::redirect("/s" + QByteArray::number(i + 1));
                    hop.delayMs = answer.delayMs;
                    return hop;
                } : LocalHttpServer::Handler([answer](const LocalHttpServer::Request &) { return answer; }));
        HttpRequest request = get(m_server->url(QStringLiteral("/s0")));
        request.idleTimeoutMs = 400;
        QCOMPARE(run(m_client, request).result.error, HttpResult::Error::None);
    }

    // The sizes lie on both sides of the 4000000 byte cap set in the test.
    void saveTo_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<HttpResult::Error>("error");
        QTest::newRow("fits") << 3'000'000 << HttpResult::Error::None;
        QTest::newRow("over the cap") << 5'000'000 << HttpResult::Error::TooLarge;
    }
    void saveTo()
    {
        QFETCH(int, bytes);
        QFETCH(HttpResult::Error, error);
        QByteArray content(bytes, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, which doesn't divide the usual block sizes. A lost
        // or doubled block of 4096 bytes would shift what follows by 80 places in the pattern and
        // show up in the comparison.
        for (int i = 0; i < bytes; ++i)
            content[i] = char(i * 7 % 251);
        LocalHttpServer::Answer answer = LocalHttpServer::Answer::ok(content, "application/gzip");
        // With no length given, the cap is found only as bytes arrive, which is when a partly
        // written file could be left over.
        answer.announceLength = false;
        m_server->route("/image", answer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        HttpRequest request = get(m_server->url(QStringLiteral("/image")));
        request.saveTo = dir.filePath(QStringLiteral("image.tar.gz"));
        request.maxResponseBytes = 4'000'000;
        const Outcome outcome = run(m_client, request);
        QCOMPARE(outcome.result.error, error);
        // Holds for success too: with saveTo set, the content goes to the file and not into the
        // result.
        QVERIFY(outcome.result.body.isEmpty());
        if (error == HttpResult::Error::None) {
            QFile file(request.saveTo);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == content);
        } else {
            // Nothing half-written is left behind.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    // An abort is reported through finished like any other end, exactly once, and the reply then
    // deletes itself; callers must not keep using the pointer.
    void abortEndsOnce()
    {
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server->route("/hang", hang);
        HttpReply *reply = m_client.send(get(m_server->url(QStringLiteral("/hang"))));
        QSignalSpy finished(reply, &HttpReply::finished);
        // Waits until the server has the request, so that the abort meets an exchange under way
        // and not one still to be sent.
        QTRY_COMPARE(m_server->requests.size(), 1);
        LogTail log;
        reply->abort();
        QCOMPARE(log.take(), QStringList()); // no failure of its own
        // Checked right after abort() without waiting, so finished has to have been emitted by
        // then.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<HttpResult>().error, HttpResult::Error::Aborted);
        // Set up after the abort, so the deletion must come later, from the event loop; a reply
        // destroyed inside abort() would already be gone here.
        QSignalSpy gone(reply, &QObject::destroyed);
        QVERIFY(gone.wait(2000));
        // Asked again after the reply's destruction, as tearing it down must not emit a second
        // finished.
        QCOMPARE(finished.count(), 1);
    }

private:
    // Declared first and so destroyed last: the log's folder remains until the server and the
    // client are gone.
    QTemporaryDir m_home;
    // Shared by all tests, so a failed or aborted exchange must not affect those after it.
    HttpClient m_client;
    std::unique_ptr<LocalHttpServer> m_server;
};

PRESENTER_TEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
