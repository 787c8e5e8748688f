/*
 * Runs ShareClient against a share service started inside the test process. qrSync() asks for a
 * share already held for the device, and shareLocal() asks by hash whether the file is known and
 * uploads it if not. init() starts a new service and client for each data row, both set to the
 * same fixed moment. The tests choose how the service answers one kind of request, then check the
 * client's signals, its log lines and the requests the service noted in seen.
 */
#include "base/Clock.h"
#include "net/HttpClient.h"
#include "share/ShareClient.h"

#include "tests/support/LocalShareService.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Presenter;
using namespace Presenter::Testing;

using Kind = LocalShareService::Kind;
using Mode = LocalShareService::Mode;

// Lets the enum travel in a QVariant, which the data columns and the recorded signal arguments
// need.
Q_DECLARE_METATYPE(Presenter::ShareClient::Failure)

class tst_ShareClient : public QObject
{
    Q_OBJECT

    static constexpr qint64 now = 1'700'000'000;

    // The folders, HTTP client and clock are declared before m_client, so they are destroyed after
    // it.
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    HttpClient m_http;
    ManualClock m_clock{QDateTime::fromSecsSinceEpoch(now)};
    // Clients read this through a lambda, so a test can change the device and an existing client
    // follows.
    QString m_deviceId = QStringLiteral("-12345");
    std::unique_ptr<LocalShareService> m_service;
    std::unique_ptr<ShareClient> m_client;

    // Creates or replaces the file and returns its path. QVERIFY returns without a value and so
    // cannot serve in this function; a failed write ends the run through qFatal instead.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    std::unique_ptr<ShareClient> client(const QString &url, const QByteArray &key)
    {
        return std::make_unique<ShareClient>(
            ShareClient::Environment{m_http, m_clock, [this] { return m_deviceId; },
                [] { return QStringList{QStringLiteral("zh-CN")}; }},
            ShareServiceAddress{QUrl(url), key});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_files.isValid());
        // Has to come before anything looks up the cache folder; the logger is first fetched on
        // the next line.
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        Logger::sharedManager();
    }
    void init()
    {
        // shareUploadsThenHitsTheCache() leaves another device behind, so the id is set back for
        // each row.
        m_deviceId = QStringLiteral("-12345");
        m_service = std::make_unique<LocalShareService>();
        QVERIFY(m_service->isListening());
        m_service->now = now;
        m_client = client(m_service->url(), LocalShareService::testKey);
    }
    void cleanup()
    {
        m_client.reset();
        m_service.reset();
    }

    void statusQuery_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("outcome"); // "shared", "none" or the log line it leaves
        const QByteArray key = LocalShareService::testKey;
        QTest::newRow("a live share") << true << Mode::Normal << key << "shared";
        QTest::newRow("redirected") << true << Mode::Redirect << key << "shared";
        QTest::newRow("no share") << false << Mode::Normal << key << "none";
        QTest::newRow("empty link") << true << Mode::NoLink << key << "none";
        QTest::newRow("not JSON") << true << Mode::Garbage << key << "none";
        QTest::newRow("server error") << true << Mode::Fail << key << "网络请求失败 [share]: HTTP 500";
        QTest::newRow("answer over 64 KiB") << true << Mode::Huge << key << "more than 65536";
        // The service files a request signed with the wrong key under Kind::Invalid, and the
        // client logs the HTTP error instead of reporting that there is no share.
        QTest::newRow("wrong key") << true << Mode::Normal << QByteArray("wrong-key-01234567") << "HTTP 401";
    }
    void statusQuery()
    {
        QFETCH(bool, held);
        QFETCH(Mode, mode);
        QFETCH(QByteArray, key);
        QFETCH(QString, outcome);
        if (held)
            m_service->holdShare(m_deviceId, {"https://share.example/d/held", "", "talk.pdf", 10});
        m_service->setMode(Kind::Status, mode);
        // Replaces the client from init() to bring in the row's key. The spies come after, as they
        // watch one instance.
        m_client = client(m_service->url(), key);
        QSignalSpy shared(m_client.get(), &ShareClient::statusShared);
        QSignalSpy none(m_client.get(), &ShareClient::statusWithoutShare);
        LogTail log;
        m_client->qrSync();
        if (outcome == u"shared") {
            QVERIFY(shared.wait(5000));
            const auto response = shared.first().first().value<UploadResponse>();
            QCOMPARE(response.downloadUrl, QStringLiteral("https://share.example/d/held"));
            QCOMPARE(response.fileName, QStringLiteral("talk.pdf"));
            QVERIFY(log.take().contains("从服务器成功获取本地资料分享链接: https://share.example/d/held"));
        } else if (outcome == u"none") {
            QVERIFY(none.wait(5000));
            QCOMPARE(shared.count(), 0);
        } else {
            // An error emits neither signal, so it is not taken for "no share"; the log is the
            // only thing to wait for.
            QTRY_VERIFY_WITH_TIMEOUT(log.lines().join('\n').contains(outcome), 5000);
            QCOMPARE(shared.count() + none.count(), 0);
        }
        const QList<LocalShareService::Seen> seen = m_service->seen;
        // A followed redirect still counts as one request here, and a failed query is not
        // repeated.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().kind, key == LocalShareService::testKey ? Kind::Status : Kind::Invalid);
        if (key == LocalShareService::testKey) {
            QCOMPARE(seen.first().problem, QString());
            // d, t and l come from the device lambda, the manual clock and the language list given
            // in client().
            QCOMPARE(seen.first().fields.value("d"), QByteArray("-12345"));
            QCOMPARE(seen.first().fields.value("t"), QByteArray::number(now));
            QCOMPARE(seen.first().fields.value("l"), QByteArray("zh-CN"));
        }
    }

    // The service's answers are capped at 65536 bytes: one of exactly that
    // size is read, one byte more is refused.
    void answerCap_data()
    {
        QTest::addColumn<int>("answerBytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("65536 bytes") << 65536 << true;
        QTest::newRow("65537 bytes") << 65537 << false;
    }
    void answerCap()
    {
        QFETCH(int, answerBytes);
        QFETCH(bool, read);
        m_service->holdShare(m_deviceId, {"https://share.example/d/held", "", "talk.pdf", 10});
        // Sets the size of the answer: 65536 passes and 65537 is refused, with the same share held
        // in both rows.
        m_service->answerBytes = answerBytes;
        QSignalSpy shared(m_client.get(), &ShareClient::statusShared);
        LogTail log;
        m_client->qrSync();
        if (read) {
            QVERIFY(shared.wait(5000));
            QCOMPARE(shared.first().first().value<UploadResponse>().downloadUrl,
                QStringLiteral("https://share.example/d/held"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.lines().join('\n').contains("more than 65536"), 5000);
            QCOMPARE(shared.count(), 0);
        }
    }

    void shareUploadsThenHitsTheCache()
    {
        QByteArray content(300'000, Qt::Uninitialized);
        // The pattern repeats every 253 bytes, which fits no power-of-two block: byte 4096 is 48,
        // not 0. A lost or swapped block therefore shows in the comparison.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i % 253);
        // The space and the Chinese characters have to come through both the percent-encoded n
        // field and the upload's plain file name.
        const QString path = file(QStringLiteral("my talk 演示.pptx"), content);
        QSignalSpy shared(m_client.get(), &ShareClient::shared);
        QSignalSpy failed(m_client.get(), &ShareClient::shareFailed);
        QList<int> percents;
        connect(m_client.get(), &ShareClient::uploadPercent, this, [&](int p) { percents << p; });

        LogTail log;
        m_client->shareLocal(path, true);
        // True as soon as shareLocal() returns, before any event loop has run.
        QVERIFY(m_client->isSharing());
        QVERIFY(shared.wait(5000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!m_client->isSharing());
        auto response = shared.first().first().value<UploadResponse>();
        // The second argument is false after a real upload and true when the service already knew
        // the file.
        QCOMPARE(shared.first().at(1).toBool(), false);
        QCOMPARE(response.downloadUrl, QStringLiteral("https://share.example/d/1"));
        QVERIFY(!response.securityCode.isEmpty());
        QVERIFY(log.take().contains("文件上传完成: https://share.example/d/1"));

        // Each whole percentage once, rising, ending at 100.
        QVERIFY(!percents.isEmpty());
        for (qsizetype i = 1; i < percents.size(); ++i)
            QVERIFY2(percents[i] > percents[i - 1], qPrintable(QString::number(percents[i])));
        QCOMPARE(percents.last(), 100);

        QCOMPARE(m_service->seenOf(Kind::CacheCheck).size(), 1);
        const QList<LocalShareService::Seen> uploads = m_service->seenOf(Kind::Upload);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().problem, QString());
        QCOMPARE(uploads.first().content, content);
        QCOMPARE(uploads.first().fileName, QStringLiteral("my talk 演示.pptx").toUtf8());
        QCOMPARE(uploads.first().mimeType,
            QByteArray("application/vnd.openxmlformats-officedocument.presentationml.presentation"));
        QCOMPARE(QByteArray::fromPercentEncoding(uploads.first().fields.value("n")),
            QStringLiteral("my talk 演示.pptx").toUtf8());
        QCOMPARE(uploads.first().fields.value("s"), QByteArray("1"));
        // One token serves both steps: what the cache check was signed with is sent again with the
        // upload.
        QCOMPARE(uploads.first().authorization, m_service->seenOf(Kind::CacheCheck).first().authorization);

        // The same file again: the service knows it by its hash.
        m_client->shareLocal(path, true);
        QVERIFY(shared.wait(5000));
        QCOMPARE(shared.at(1).at(1).toBool(), true);
        QCOMPARE(shared.at(1).first().value<UploadResponse>().downloadUrl, response.downloadUrl);
        QVERIFY(log.take().contains("文件极速上传完成: https://share.example/d/1"));
        QCOMPARE(m_service->seenOf(Kind::Upload).size(), 1);

        // For another clicker it is another file.
        m_deviceId = QStringLiteral("777");
        // The same client now signs for 777. The file is unchanged, yet its h is new to the
        // service, so a full upload follows.
        m_client->shareLocal(path, false);
        QVERIFY(shared.wait(5000));
        QCOMPARE(shared.at(2).at(1).toBool(), false);
        QCOMPARE(m_service->seenOf(Kind::Upload).size(), 2);
        QVERIFY(m_service->seenOf(Kind::Upload).at(1).fields.value("h") != uploads.first().fields.value("h"));
    }

    void oneShareAtATime()
    {
        const QString path = file(QStringLiteral("a.pdf"), "%PDF");
        QSignalSpy shared(m_client.get(), &ShareClient::shared);
        m_client->shareLocal(path, false);
        // The first share is still running, as no event loop has turned since, so this call is
        // dropped and adds no request.
        m_client->shareLocal(path, false);
        QVERIFY(shared.wait(5000));
        QCOMPARE(m_service->seen.size(), 2); // one cache check, one upload
        QCOMPARE(shared.count(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<ShareClient::Failure>("failure"); // FileNotExist standing for none
        QTest::addColumn<int>("uploads");
        // A broken cache check is no reason to give up: the client goes on to upload. Failure{}
        // has the value 0, which failures() reads as success.
        QTest::newRow("cache check fails: upload")
            << Kind::CacheCheck << Mode::Fail << ShareClient::Failure{} << 1;
        QTest::newRow("cache check garbage: upload")
            << Kind::CacheCheck << Mode::Garbage << ShareClient::Failure{} << 1;
        QTest::newRow("cache check redirected")
            << Kind::CacheCheck << Mode::Redirect << ShareClient::Failure{} << 1;
        QTest::newRow("upload redirected") << Kind::Upload << Mode::Redirect << ShareClient::Failure{} << 1;
        // A failed upload is not tried again, so the count stays at 1.
        QTest::newRow("upload HTTP 500")
            << Kind::Upload << Mode::Fail << ShareClient::Failure::UploadFailed << 1;
        QTest::newRow("upload answer not JSON")
            << Kind::Upload << Mode::Garbage << ShareClient::Failure::UploadFailed << 1;
        QTest::newRow("upload answer without link")
            << Kind::Upload << Mode::NoLink << ShareClient::Failure::UploadFailed << 1;
        QTest::newRow("upload answer over 64 KiB")
            << Kind::Upload << Mode::Huge << ShareClient::Failure::UploadFailed << 1;
    }
    void failures()
    {
        QFETCH(Kind, kind);
        QFETCH(Mode, mode);
        QFETCH(ShareClient::Failure, failure);
        QFETCH(int, uploads);
        m_service->setMode(kind, mode);
        const QString path = file(QStringLiteral("talk.pdf"), "%PDF-1.4 content");
        QSignalSpy shared(m_client.get(), &ShareClient::shared);
        QSignalSpy failed(m_client.get(), &ShareClient::shareFailed);
        m_client->shareLocal(path, false);
        QTRY_COMPARE_WITH_TIMEOUT(shared.count() + failed.count(), 1, 5000);
        if (failure == ShareClient::Failure::FileNotExist) {
            QCOMPARE(shared.count(), 1);
        } else {
            QCOMPARE(failed.first().first().value<ShareClient::Failure>(), failure);
        }
        QCOMPARE(m_service->seenOf(Kind::Upload).size(), uploads);
        QVERIFY(!m_client->isSharing());
    }

    void localFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<ShareClient::Failure>("failure");
        // How the single log line begins; empty means that nothing may be logged.
        QTest::addColumn<QString>("logged");
        QTest::newRow("no such file") << "missing" << ShareClient::Failure::FileNotExist << "";
        QTest::newRow("a folder") << "folder" << ShareClient::Failure::FileNotRegular << "不是普通文件: ";
        QTest::newRow("a FIFO") << "fifo" << ShareClient::Failure::FileNotRegular << "不是普通文件: ";
        QTest::newRow("emptied") << "emptied" << ShareClient::Failure::FileEmpty << "文件内容为空: ";
        // The failure is MimeUnknown, not FileNotExist, because the file was there when the share
        // began and is deleted after the cache check was sent.
        QTest::newRow("gone before the upload") << "gone" << ShareClient::Failure::MimeUnknown << "";
        // 10485760 is 10 * 1024 * 1024, so a file of exactly 10 MiB is already too large.
        QTest::newRow("grown to 10 MiB")
            << "grown" << ShareClient::Failure::FileTooLarge << "文件超过允许大小: ";
        QTest::newRow("service off") << "off" << ShareClient::Failure::RequestFailed << "HTTP请求失败";
        QTest::newRow("plain HTTP elsewhere")
            << "remote" << ShareClient::Failure::RequestFailed << "HTTP请求失败";
    }
    void localFailures()
    {
        QFETCH(QString, situation);
        QFETCH(ShareClient::Failure, failure);
        QFETCH(QString, logged);
        QString path = file(QStringLiteral("talk.pdf"), "%PDF");
        if (situation == u"missing")
            path = m_files.filePath(QStringLiteral("nothing here.pdf"));
        if (situation == u"folder")
            path = m_files.path();
        if (situation == u"fifo") {
            // A name of its own: the next rows write their files.
            path = m_files.filePath(QStringLiteral("pipe.pdf"));
            // mkfifo fails if the name is taken, so a leftover pipe goes first.
            QFile::remove(path);
            // Opening a pipe with no writer for reading would block, so the client has to notice
            // the kind of file first.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        if (situation == u"emptied")
            QVERIFY(QFile(path).resize(0));
        if (situation == u"grown")
            path = file(QStringLiteral("big.pdf"), QByteArray(10485760, 'b'));
        if (situation == u"gone")
            m_service->setMode(Kind::CacheCheck, Mode::Delay, 200);
        if (situation == u"off")
            m_client = client(QString(), LocalShareService::testKey);
        if (situation == u"remote")
            m_client = client(QStringLiteral("http://share.example/uld/"), LocalShareService::testKey);
        QSignalSpy failed(m_client.get(), &ShareClient::shareFailed);
        LogTail log;
        m_client->shareLocal(path, false);
        if (situation == u"gone") {
            // Once the check is noted, the client has read the file and waits for the delayed
            // answer; deleting it before the share began would give another failure.
            QTRY_COMPARE(m_service->seen.size(), 1);
            QVERIFY(QFile::remove(path));
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QCOMPARE(failed.first().first().value<ShareClient::Failure>(), failure);
        // None of these situations may reach the upload, whether or not a cache check was sent.
        QCOMPARE(m_service->seenOf(Kind::Upload).size(), 0);
        const QStringList lines = log.take();
        if (logged.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first()));
        }
        QVERIFY(!m_client->isSharing());
    }

    void fileChangedDuringTheShare()
    {
        // What was signed is what is sent, even when the file grows meanwhile.
        const QByteArray content = "first version";
        const QString path = file(QStringLiteral("talk.pdf"), content);
        m_service->setMode(Kind::CacheCheck, Mode::Delay, 200);
        QSignalSpy shared(m_client.get(), &ShareClient::shared);
        m_client->shareLocal(path, false);
        // The check is sent with the file's hash, so from here the client has taken in the first
        // version. The rewrite then happens while the answer is held back.
        QTRY_COMPARE(m_service->seen.size(), 1);
        file(QStringLiteral("talk.pdf"), "a much longer second version of the file");
        QVERIFY(shared.wait(5000));
        const QList<LocalShareService::Seen> uploads = m_service->seenOf(Kind::Upload);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().problem, QString());
        // These are the bytes read before the rewrite, so the client cannot have gone back to the
        // file for the upload.
        QCOMPARE(uploads.first().content, content);
    }

    void statusTokenFromTheFileSystem()
    {
        // getAuthorization takes name and size from the path.
        const QString path = file(QStringLiteral("a b.pdf"), QByteArray(1234, 'x'));
        // The arguments come back as fields: 99 as h, 172800 as e, true as s=1. Name and size are
        // read from the file, so "a b.pdf" with 1234 bytes gives n=a%20b.pdf and c=1234.
        const QByteArray raw = QByteArray::fromBase64(m_client->getAuthorization(path, 99, 0, 172800, true));
        // The token is base64 over 20 leading bytes and then the readable fields; the leading
        // bytes are cut off here.
        const QByteArray text = raw.mid(20);
        // The value of r is left out of the comparison, which is why the text is checked by its
        // start and its end.
        QVERIFY2(
            text.startsWith("v=kdrvn&d=-12345&s=1&n=a%20b.pdf&h=99&i=0&t=1700000000&r="), text.constData());
        QVERIFY2(text.endsWith("&e=172800&l=zh-CN&c=1234"), text.constData());
        const QByteArray empty
            = QByteArray::fromBase64(m_client->getAuthorization({}, 0, 0, 300, false)).mid(20);
        // An empty path still gives a token, with an empty n and a size of 0.
        QVERIFY2(empty.startsWith("v=kdrvn&d=-12345&s=0&n=&h=0&i=0&t=1700000000&r="), empty.constData());
        QVERIFY2(empty.endsWith("&e=300&l=zh-CN&c=0"), empty.constData());
    }
};

PRESENTER_TEST_GUILESS_MAIN(tst_ShareClient)
#include "tst_shareclient.moc"
