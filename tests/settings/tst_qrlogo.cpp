/*
 * Runs the QR logo handling of LocalConfig against a small HTTP server inside the test process.
 * The server lives in the test's own thread, so it answers while a test waits in the event loop
 * and stays silent otherwise. The tests set an address, or store one and read the logo, then wait
 * for qrLogoChanged or for a new log line. After that they compare the image, the cache file, the
 * stored address and the requests the server noted. A fresh server for each data row keeps routes
 * and request counts from leaking between rows.
 */
#include "SettingsTestSupport.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QNetworkProxy>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Presenter;
using namespace Presenter::Test;

namespace {

// A small HTTP/1.1 peer on 127.0.0.1 answering each path with a canned
// response; "hang" keeps the connection open without a word.
class HttpPeer : public QObject
{
public:
    struct Answer
    {
        QByteArray head;
        QByteArray body;
        bool hang = false;
    };

    HttpPeer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_open;
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --m_open;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    static Answer ok(const QByteArray &body, const QByteArray &type = "image/png")
    {
        return {"HTTP/1.1 200 OK\r\nContent-Type: " + type
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n",
            body};
    }
    // Without Content-Length the body ends where the connection closes, so a client learns the
    // size only by reading.
    static Answer unsized(const QByteArray &body)
    {
        return {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n", body};
    }
    static Answer redirect(const QByteArray &location)
    {
        return {"HTTP/1.1 302 Found\r\nLocation: " + location
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            {}};
    }
    static Answer hang() { return {{}, {}, true}; }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QHash<QByteArray, Answer> routes;
    // One entry per complete request in order of arrival, noted before the answer is chosen, so
    // missing and hanging paths count too.
    QList<QByteArray> requested;
    int openConnections() const { return m_open; }

private:
    void serve(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so each readyRead adds to the socket's buffer until the
        // blank line that ends the headers has come.
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // For "GET /logo.png HTTP/1.1" the second word is /logo.png. It is copied out before the
        // remove below, which destroys the buffer that request refers to.
        const QByteArray path = request.split(' ').value(1);
        m_pending.remove(socket);
        requested << path;
        const Answer answer = routes.value(
            path, {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {}});
        if (answer.hang)
            return;
        socket->write(answer.head + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_open = 0;
};

// Opaque gradient in which neighbouring pixels differ: (3, 2) is red 30, green 40, blue 128. With
// alpha at 255 no colour is lost if a format stores premultiplied values.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 10 % 256, y * 20 % 256, 128, 255));
    return image;
}

QByteArray encoded(const QImage &image, const char *format = "png")
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// QImage counts images of different formats as unequal, and a reader may hand back another format
// than was saved, so both are brought to ARGB32 first.
bool samePixels(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Milliseconds, bytes and pixels per side: small enough that 100,000 bytes or a picture 300 pixels
// wide go over.
constexpr LocalConfig::LogoFetchLimits testLimits{3000, 64 * 1024, 256};

} // namespace

class tst_QrLogo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fetchedLogoIsCachedAndAnnounced_data();
    void fetchedLogoIsCachedAndAnnounced();
    void failedFetchKeepsTheCache_data();
    void failedFetchKeepsTheCache();
    void defaultLimits_data();
    void defaultLimits();
    void uncachedLogoIsFetchedOnceOnRead_data();
    void uncachedLogoIsFetchedOnceOnRead();
    void clearingDeletesTheCache();
    void newAddressHidesTheOldLogo();
    void deviceSwitchCancelsTheFetch();
    void deviceSwitchAnnouncesWithTheNewDefaults();

private:
    std::unique_ptr<HttpPeer> m_peer;
    const QImage m_logo = picture(24, 12);
};

void tst_QrLogo::initTestCase()
{
    // A proxy from the environment must not stand between us and the local peer.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void tst_QrLogo::init()
{
    // The new peer listens before the assignment destroys the old one, so nothing of the previous
    // row's routes, requests or port carries over.
    m_peer = std::make_unique<HttpPeer>();
    m_peer->routes.insert("/logo.png", HttpPeer::ok(encoded(m_logo)));
    // The relative Location is resolved against the peer's own address, so the second step stays
    // on 127.0.0.1.
    m_peer->routes.insert("/moved", HttpPeer::redirect("/logo.png"));
}

void tst_QrLogo::fetchedLogoIsCachedAndAnnounced_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("direct") << "/logo.png";
    QTest::newRow("redirected on this machine") << "/moved";
}

void tst_QrLogo::fetchedLogoIsCachedAndAnnounced()
{
    QFETCH(QString, path);
    ConfigFolders folders;
    auto config = folders.open();
    config->setLogoFetchLimits(testLimits);
    QSignalSpy arrived(config.get(), &LocalConfig::qrLogoChanged);

    const QStringList logged = messagesLoggedBy([&] {
        config->setQrLogo(m_peer->url(path));
        QVERIFY2(config->qrLogoImage().isNull(), "the download runs in the background");
        // wait() runs the event loop, which serves the peer as well as the client. A failed
        // QVERIFY here leaves only the lambda, and the checks after it still run.
        QVERIFY(arrived.wait(5000));
    });
    QCOMPARE(logged, QStringList());
    QCOMPARE(arrived.count(), 1);
    QVERIFY(samePixels(config->qrLogoImage(), m_logo));
    QImageReader cached(config->logoCachePath());
    // The peer sent PNG, yet the cache holds TIFF. The format is asked before read(), while the
    // reader still stands at the image.
    QCOMPARE(cached.format(), "tiff");
    QVERIFY(samePixels(cached.read(), m_logo));

    // The count differs by row, one request for /logo.png and two for /moved, so the later check
    // compares with this number. A logo served from the cache leaves it unchanged.
    const qsizetype requests = m_peer->requested.size();
    auto reopened = folders.open();
    QCOMPARE(reopened->qrLogo(), m_peer->url(path));
    QVERIFY(samePixels(reopened->qrLogoImage(), m_logo));
    QCOMPARE(m_peer->requested.size(), requests);
}

void tst_QrLogo::failedFetchKeepsTheCache_data()
{
    QTest::addColumn<QString>("address"); // a path on the peer, or a whole address
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("asked"); // whether the peer saw a request

    QTest::newRow("not found") << "/missing" << 3000 << "Not Found" << true;
    QTest::newRow("plain HTTP to another host")
        << "http://logo.example/l.png" << 3000 << "refusing plain HTTP to logo.example" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << 3000 << "not a web address" << false;
    QTest::newRow("other scheme") << "ftp://logo.example/l.png" << 3000 << "refusing the ftp scheme" << false;
    // The first request reaches the peer, which sends the client away, so asked is true although
    // the second address is refused.
    QTest::newRow("redirect to plain HTTP elsewhere")
        << "/away" << 3000 << "refusing plain HTTP to logo.example" << true;
    // /big states 100,000 bytes in its header; /stream gives no length, so the limit can act only
    // once more than 65536 bytes have come in. The two cases have different messages.
    QTest::newRow("announced too large") << "/big" << 3000 << "more than 65536" << true;
    QTest::newRow("too large without length") << "/stream" << 3000 << "larger than 65536 bytes" << true;
    QTest::newRow("not an image") << "/text" << 3000 << "not a readable image" << true;
    QTest::newRow("too many pixels") << "/wide" << 3000 << "larger than 256 pixels" << true;
    QTest::newRow("no answer") << "/hang" << 300 << "no answer within 300 ms" << true;
}

// A valid cache file is planted first; the fetch must then fail with one log line, no signal, the
// new address stored and the planted bytes untouched.
void tst_QrLogo::failedFetchKeepsTheCache()
{
    QFETCH(QString, address);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);
    QFETCH(bool, asked);
    m_peer->routes.insert("/away", HttpPeer::redirect("http://logo.example/l.png"));
    m_peer->routes.insert("/big", HttpPeer::ok(QByteArray(100'000, 'x')));
    m_peer->routes.insert("/stream", HttpPeer::unsized(QByteArray(100'000, 'x')));
    m_peer->routes.insert("/text", HttpPeer::ok("hello", "text/plain"));
    m_peer->routes.insert("/wide", HttpPeer::ok(encoded(picture(300, 2))));
    m_peer->routes.insert("/hang", HttpPeer::hang());
    if (address.startsWith('/'))
        address = m_peer->url(address);

    ConfigFolders folders;
    auto config = folders.open();
    config->setLogoFetchLimits({timeoutMs, testLimits.maxBytes, testLimits.maxSide});
    QDir().mkpath(folders.cacheDir());
    const QByteArray earlier = encoded(picture(4, 4), "tiff");
    QFile cache(config->logoCachePath());
    QVERIFY(cache.open(QIODevice::WriteOnly) && cache.write(earlier) == earlier.size());
    cache.close();
    QSignalSpy changed(config.get(), &LocalConfig::qrLogoChanged);

    const QStringList logged = messagesLoggedBy([&] {
        // A failed fetch emits no signal, so the wait watches for the log to grow past this count.
        const qsizetype before = logLines().size();
        config->setQrLogo(address);
        QTRY_VERIFY_WITH_TIMEOUT(logLines().size() > before, 5000);
    });
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().startsWith("保存二维码Logo到本地错误: "), qPrintable(logged.first()));
    QVERIFY2(logged.first().contains(reason), qPrintable(logged.first()));
    QCOMPARE(m_peer->requested.isEmpty(), !asked);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(config->qrLogo(), address);
    // The address is kept on disk even though its logo could not be fetched.
    QCOMPARE(folders.onDisk("0", "QrLogo").toString(), address);
    QCOMPARE(fileBytes(config->logoCachePath()), earlier);
}

// The limits the application fetches with: 2097152 bytes and 4096 pixels
// either way, each at the limit and one past.
void tst_QrLogo::defaultLimits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytes"); // the image padded to this size; 0: as encoded
    QTest::addColumn<QString>("refusal");

    QTest::newRow("4096 pixels wide") << 4096 << 1 << 0 << QString();
    QTest::newRow("4097 pixels wide") << 4097 << 1 << 0 << "larger than 4096 pixels";
    QTest::newRow("4096 pixels high") << 1 << 4096 << 0 << QString();
    QTest::newRow("4097 pixels high") << 1 << 4097 << 0 << "larger than 4096 pixels";
    QTest::newRow("2097152 bytes") << 24 << 12 << 2097152 << QString();
    QTest::newRow("2097153 bytes") << 24 << 12 << 2097153 << "more than 2097152";
}

// setLogoFetchLimits() is not called here, so the limits in force are the config's own.
void tst_QrLogo::defaultLimits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytes);
    QFETCH(QString, refusal);
    const QImage logo = picture(width, height);
    QByteArray data = encoded(logo);
    // PNG ends with its own end chunk, so the zeros count as bytes but add nothing to the picture.
    // With bytes at 0 the data stays as encoded.
    if (bytes)
        data += QByteArray(bytes - data.size(), '\0'); // after the image's end
    m_peer->routes.insert("/sized.png", HttpPeer::ok(data, "image/png"));

    ConfigFolders folders;
    auto config = folders.open();
    QSignalSpy changed(config.get(), &LocalConfig::qrLogoChanged);
    const QStringList logged = messagesLoggedBy([&] {
        const qsizetype before = logLines().size();
        config->setQrLogo(m_peer->url(QStringLiteral("/sized.png")));
        if (refusal.isEmpty())
            QVERIFY(changed.wait(5000));
        else
            QTRY_VERIFY_WITH_TIMEOUT(logLines().size() > before, 5000);
    });
    if (refusal.isEmpty()) {
        QCOMPARE(logged, QStringList());
        QVERIFY(samePixels(config->qrLogoImage(), logo));
        return;
    }
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(refusal), qPrintable(logged.first()));
    QCOMPARE(changed.count(), 0);
}

void tst_QrLogo::uncachedLogoIsFetchedOnceOnRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::newRow("found") << "/logo.png" << true;
    QTest::newRow("not found") << "/missing" << false;
}

void tst_QrLogo::uncachedLogoIsFetchedOnceOnRead()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    ConfigFolders folders;
    {
        auto earlier = folders.open();
        // Written straight into the device's data instead of through setQrLogo(), so an address is
        // stored while no download has run. The block closes this config before the next one
        // opens.
        earlier->deviceData().setValue("QrLogo", m_peer->url(path));
    }
    auto config = folders.open();
    config->setLogoFetchLimits(testLimits);
    QSignalSpy arrived(config.get(), &LocalConfig::qrLogoChanged);

    const QStringList logged = messagesLoggedBy([&] {
        const qsizetype before = logLines().size();
        // The first read has nothing to show and sets off the one download this test counts.
        QVERIFY(config->qrLogoImage().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(arrived.count() == 1 || logLines().size() > before, 5000);
        // Later reads answer what there is; a second request would arrive meanwhile.
        for (int i = 0; i < 3; ++i)
            config->qrLogoImage();
        QTest::qWait(100);
    });
    QCOMPARE(m_peer->requested.size(), 1);
    QCOMPARE(config->qrLogoImage().isNull(), !found);
    QCOMPARE(QFile::exists(config->logoCachePath()), found);
    if (found) {
        QCOMPARE(logged, QStringList());
        QVERIFY(samePixels(config->qrLogoImage(), m_logo));
    } else {
        QCOMPARE(logged.size(), 1);
        // The prefix tells the way in: a fetch begun by a read logs this one, a fetch begun by
        // setQrLogo() the one in failedFetchKeepsTheCache().
        QVERIFY2(logged.first().startsWith("读取二维码Logo错误: "), qPrintable(logged.first()));
    }
}

void tst_QrLogo::clearingDeletesTheCache()
{
    ConfigFolders folders;
    auto config = folders.open();
    config->setLogoFetchLimits(testLimits);
    QSignalSpy changed(config.get(), &LocalConfig::qrLogoChanged);
    config->setQrLogo(m_peer->url("/logo.png"));
    QVERIFY(changed.wait(5000));
    QVERIFY(QFile::exists(config->logoCachePath()));

    config->setQrLogo(QString());
    // The second signal has come by the time setQrLogo() returns; no event loop ran in between.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!QFile::exists(config->logoCachePath()));
    QVERIFY(config->qrLogoImage().isNull());
    QCOMPARE(folders.onDisk("0", "QrLogo").toString(), "");
}

void tst_QrLogo::newAddressHidesTheOldLogo()
{
    m_peer->routes.insert("/hang", HttpPeer::hang());
    ConfigFolders folders;
    {
        auto earlier = folders.open();
        earlier->deviceData().setValue("QrLogo", m_peer->url("/old.png"));
    }
    QDir().mkpath(folders.cacheDir());
    const QImage old = picture(4, 4);
    // No config is open yet, so the path is spelled out instead of asked from logoCachePath().
    QVERIFY(old.save(folders.cacheDir() + "/qrLogo.tiff", "tiff"));
    auto config = folders.open();
    config->setLogoFetchLimits(testLimits);
    QVERIFY(samePixels(config->qrLogoImage(), old));
    // The black screen makes its code again as soon as the logo changes.
    QImage seen = old;
    connect(config.get(), &LocalConfig::qrLogoChanged, this, [&] { seen = config->qrLogoImage(); });

    // The new logo never arrives, so only a signal sent during this call can change seen, and by
    // then the read must already give null.
    config->setQrLogo(m_peer->url("/hang"));
    QVERIFY2(seen.isNull(), "the previous share's logo must not stand in for the new one");
    QVERIFY(config->qrLogoImage().isNull());
}

void tst_QrLogo::deviceSwitchCancelsTheFetch()
{
    m_peer->routes.insert("/hang", HttpPeer::hang());
    ConfigFolders folders;
    auto config = folders.open();
    config->setLogoFetchLimits(testLimits);
    QSignalSpy changed(config.get(), &LocalConfig::qrLogoChanged);

    const QStringList logged = messagesLoggedBy([&] {
        config->setQrLogo(m_peer->url("/hang"));
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->requested.size(), 1, 5000);
        config->setDeviceId("5");
        // The peer never closes a hanging connection, so zero means the client dropped it. Its
        // 3000 ms limit would do that too, but would log a line, and the check below allows only
        // the device message.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, 5000);
    });
    QCOMPARE(logged, QStringList{"当前配置文件：5"});
    QCOMPARE(changed.count(), 0);
    QVERIFY(config->qrLogoImage().isNull());
}

void tst_QrLogo::deviceSwitchAnnouncesWithTheNewDefaults()
{
    ConfigFolders folders;
    {
        auto earlier = folders.open();
        earlier->deviceData().setValue("QrLogo", m_peer->url("/old.png"));
        // Device 5 gets its links and no logo, then the config goes back to 0 so that the reopened
        // one starts with the logo in use.
        earlier->setDeviceId("5");
        earlier->setQrUrl(true, "https://share.example/local");
        earlier->setQrUrl(false, "https://share.example/online");
        earlier->setDeviceId("0");
    }
    QDir().mkpath(folders.cacheDir());
    QVERIFY(picture(4, 4).save(folders.cacheDir() + "/qrLogo.tiff", "tiff"));
    auto config = folders.open();
    QVERIFY(!config->qrLogoImage().isNull());
    // The black screen reads the share link when the logo it shows goes away.
    QString seen;
    connect(config.get(), &LocalConfig::qrLogoChanged, this, [&] { seen = config->qrUrl(); });

    // seen is filled inside the signal. Device 5's link there shows that qrUrl() already answers
    // for the new device when the signal goes out; an empty seen would mean no signal.
    config->setDeviceId("5");
    QCOMPARE(seen, "https://share.example/local");
}

PRESENTER_TEST_GUILESS_MAIN(tst_QrLogo)
#include "tst_qrlogo.moc"
