/*
 * Checks the rules of the share protocol against fixed expected values: the authorization string
 * and its token, file hashes, language choice, MIME types, the multipart upload body, and how a
 * service answer is parsed. Qt Test runs each slot whose name ends in _data first, then calls the
 * slot it is named after once per row, where QFETCH reads the columns by name. Cases that need a
 * file write it into one temporary directory that lasts as long as the test object. Cases that
 * parse an answer pass in a manual clock, so results that depend on the present time are
 * repeatable.
 */
#include "base/Clock.h"
#include "share/ShareProtocol.h"
#include "share/UploadResponse.h"

#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;
using namespace Presenter::ShareProtocol;
using namespace Presenter::Testing;

// addColumn and QFETCH carry row values through Qt's meta-type system, so this struct must be
// known to it before it can be a column type.
Q_DECLARE_METATYPE(Presenter::ShareProtocol::Authorization)

class tst_ShareProtocol : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_files;

    // Writes content under name in the shared temporary directory and returns the full path.
    // Opening with WriteOnly truncates, so rows may reuse one name. The file is closed when the
    // function returns, before the caller reads it. A failure ends the program through qFatal,
    // because QVERIFY returns without a value and can't be used in a function that returns a
    // string.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_files.isValid());
        // Set before the first use of the logger below, so that whatever looks up the cache
        // location from here on finds the temporary directory instead of the user's own.
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        Logger::sharedManager();
    }

    void authorizationString_data()
    {
        QTest::addColumn<Authorization>("fields");
        QTest::addColumn<QByteArray>("expected");

        // Fields not assigned here keep their defaults, which the expected string shows as s=0, an
        // empty n, h=0 and c=0. Every field is written even when empty, in a fixed order.
        Authorization status;
        status.deviceId = QStringLiteral("-12345");
        status.time = 1'700'000'000;
        status.random = 2147483647;
        status.expires = statusExpires;
        status.language = QStringLiteral("zh-CN");
        QTest::newRow("status query")
            << status
            << QByteArray("v=kdrvn&d=-12345&s=0&n=&h=0&i=0&t=1700000000&r=2147483647"
                          "&e=300&l=zh-CN&c=0");

        // Starts as a copy, so the device id and the time carry over from the status row.
        Authorization share = status;
        share.securityCode = true;
        share.fileName = QStringLiteral("my talk 演示.pptx");
        // The largest unsigned 64-bit value. Formatting it as signed would give -1; the size below
        // tests the same at 32 bits.
        share.hash = 18446744073709551615ull;
        share.expires = shareExpires;
        share.language = QStringLiteral("en-US");
        share.size = 4294967295u;
        share.random = 0;
        QTest::newRow("name with spaces and Chinese")
            << share
            << QByteArray(
                   "v=kdrvn&d=-12345&s=1&n=my%20talk%20%E6%BC%94%E7%A4%BA.pptx&h=18446744073709551615&i=0"
                   "&t=1700000000&r=0&e=172800&l=en-US&c=4294967295");

        Authorization separators = share;
        // Unescaped, this name would add a second h field to the string. The expected text has &
        // as %26, = as %3D and % itself as %25, while the dot stays as it is.
        separators.fileName = QStringLiteral("a&h=1=b%.txt");
        QTest::newRow("separators in the name") << separators
                                                << QByteArray("v=kdrvn&d=-12345&s=1&n=a%26h%3D1%3Db%25.txt"
                                                              "&h=18446744073709551615&i=0&t=1700000000&r=0"
                                                              "&e=172800&l=en-US&c=4294967295");
    }
    void authorizationString()
    {
        QFETCH(Authorization, fields);
        QFETCH(QByteArray, expected);
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function.
        QCOMPARE(ShareProtocol::authorizationString(fields), expected);

        // The token: 20 bytes of HMAC-SHA1 under the key, then the string,
        // all in standard padded Base64 on one line.
        const QByteArray key = "test-key-0123456ab";
        const QByteArray token = authorizationToken(fields, key);
        QVERIFY(!token.contains('\n') && !token.contains(' '));
        // Padded Base64 comes in groups of four characters, so a remainder would mean the padding
        // was left off.
        QCOMPARE(token.size() % 4, 0);
        const QByteArray raw = QByteArray::fromBase64(token);
        QCOMPARE(raw.mid(20), expected);
        QCOMPARE(raw.left(20), QMessageAuthenticationCode::hash(expected, key, QCryptographicHash::Sha1));
        // Only the key differs here, so the signature part must change while the string part stays
        // the same.
        QVERIFY(authorizationToken(fields, "another-key-000000") != token);
    }

    void hashes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<quint64>("expected");
        // The expected numbers are fixed, so any change to the hash shows up here. This row and
        // the next have the same empty content and differ only in device id, which shows that the
        // id goes into the hash.
        QTest::newRow("0 bytes, no clicker yet") << QByteArray() << "0" << quint64(7724635558577678394ull);
        QTest::newRow("0 bytes, a clicker") << QByteArray() << "-12345" << quint64(17327539191511805769ull);
        QTest::newRow("5 bytes") << QByteArray("hello") << "7" << quint64(14812840675587087929ull);
    }
    void hashes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, deviceId);
        QFETCH(quint64, expected);
        // Each row overwrites the same file.
        const QString path = file(QStringLiteral("h.bin"), content);
        // The hash read from a file and the hash of bytes in memory must both match the fixed
        // number, not just each other.
        QCOMPARE(getHash(path, deviceId), expected);
        QCOMPARE(hashOf(content, deviceId), expected);
    }

    void hashOfLargeFile()
    {
        // Across several read chunks and not a multiple of their size.
        QByteArray content(3 * hashChunk + 123, Qt::Uninitialized);
        // Fills the whole uninitialized array. As 31 is odd, the bytes run through all 256 values
        // before repeating: 0, 31, 62 and so on, with index 9 giving 279 % 256 = 23.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 31 % 256);
        const QString path = file(QStringLiteral("big.bin"), content);
        const quint64 first = getHash(path, QStringLiteral("42"));
        QCOMPARE(getHash(path, QStringLiteral("42")), first);
        QCOMPARE(hashOf(content, QStringLiteral("42")), first);
        QVERIFY(getHash(path, QStringLiteral("43")) != first);
        // Same bytes under another name: the file name must not affect the hash.
        const QString copy = file(QStringLiteral("copy of big.bin"), content);
        QCOMPARE(getHash(copy, QStringLiteral("42")), first);
        // A file that can't be read gives 0 rather than an error.
        QCOMPARE(getHash(m_files.filePath(QStringLiteral("missing")), QStringLiteral("42")), 0u);
    }

    void language_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh-Hans-CN") << QStringList{"zh-Hans-CN", "en-US"} << "zh-CN";
        QTest::newRow("zh-Hans") << QStringList{"zh-Hans"} << "zh-CN";
        QTest::newRow("zh-CN") << QStringList{"zh-CN"} << "zh-CN";
        QTest::newRow("zh_CN as Linux writes it") << QStringList{"zh_CN"} << "zh-CN";
        // Only the first preference counts: zh-TW does not map to zh-CN, and the zh-CN after it is
        // not considered.
        QTest::newRow("zh-TW") << QStringList{"zh-TW", "zh-CN"} << "en-US";
        QTest::newRow("English first") << QStringList{"en-GB", "zh-CN"} << "en-US";
        QTest::newRow("German") << QStringList{"de-DE"} << "en-US";
        // An empty list must fall back to en-US without reading a first entry.
        QTest::newRow("none") << QStringList{} << "en-US";
    }
    void language()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        QCOMPARE(getLanguage(preferred), expected);
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pptx") << "talk.pptx"
                              << "application/vnd.openxmlformats-officedocument.presentationml.presentation";
        QTest::newRow("pdf") << "talk.pdf"
                             << "application/pdf";
        QTest::newRow("upper-case extension") << "TALK.PDF"
                                              << "application/pdf";
        QTest::newRow("no extension") << "talk"
                                      << "application/octet-stream";
        QTest::newRow("unknown extension") << "talk.zzqq"
                                           << "application/octet-stream";
    }
    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // By the name alone: the content says PDF in every row.
        const QString path = file(name, "%PDF-1.4\n");
        QCOMPARE(getMimeType(path), std::optional<QString>(expected));
        // With the file gone, the same name gives no type at all. This differs from
        // application/octet-stream, which stands for an existing file of unknown type.
        QVERIFY(QFile::remove(path));
        QCOMPARE(getMimeType(path), std::nullopt);
    }

    void multipart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("headerName");
        QTest::newRow("plain") << "talk.pdf" << QByteArray("talk.pdf");
        // The header carries the name as plain UTF-8, not percent-encoded as in the authorization
        // string.
        QTest::newRow("spaces and Chinese") << "my talk 演示.pdf" << QString("my talk 演示.pdf").toUtf8();
        // A line break would end the header line and a semicolon would start another parameter, so
        // CR, LF and ; are dropped. The colon, spaces and equals sign remain.
        QTest::newRow("line breaks and parameters")
            << "a\r\nX-Evil: 1; name=other.pdf" << QByteArray("aX-Evil: 1 name=other.pdf");
    }
    void multipart()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, headerName);
        // The number becomes the boundary in lower-case hex, 65a1b2c3. The content holds a line
        // starting with two dashes, which must pass through unchanged because it doesn't match the
        // full boundary.
        const Multipart part = uploadBody(0x65A1B2C3, name, QStringLiteral("application/pdf"), "%PDF\r\n--x");
        QCOMPARE(part.contentType, QByteArray("multipart/form-data; boundary=65a1b2c3"));
        QCOMPARE(part.body,
            "--65a1b2c3\r\nContent-Disposition: form-data; name=file; filename=" + headerName
                + "\r\nContent-Type: application/pdf\r\n\r\n%PDF\r\n--x\r\n--65a1b2c3--");
    }

    void responses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<quint64>("expired");
        QTest::addColumn<bool>("logged");
        // Must equal the clock time set in responses(), since rows with an unusable answer expect
        // it as their expiry.
        const quint64 now = 1'700'000'000;
        QTest::newRow("all keys")
            << R"({"DownloadUrl":"https://s.example/d/1","Logo":"https://s.example/l.png","SecurityCode":"1234",)"
               R"("FileName":"talk.pdf","FileSize":2048,"Expired":1800000000})"
            << "https://s.example/d/1"
            << "https://s.example/l.png"
            << "1234"
            << "talk.pdf" << 2048u << quint64(1'800'000'000) << false;
        QTest::newRow("no Expired: never") << R"({"DownloadUrl":"https://s.example/d/1"})"
                                           << "https://s.example/d/1"
                                           << ""
                                           << ""
                                           << "" << 0u << quint64(0) << false;
        QTest::newRow("empty link") << R"({"DownloadUrl":"","Expired":5})"
                                    << ""
                                    << ""
                                    << ""
                                    << "" << 0u << quint64(5) << false;
        // Values are not converted between types: the string "2048" does not become a size, nor
        // the number 1234 a code. Each such key gives the same result as a missing one, and
        // nothing is logged.
        QTest::newRow("unexpected types are absent")
            << R"({"DownloadUrl":17,"Logo":null,"SecurityCode":1234,"FileName":["a"],"FileSize":"2048",)"
               R"("Expired":"1800000000"})"
            << ""
            << ""
            << ""
            << "" << 0u << quint64(0) << false;
        // A plain cast to unsigned would turn -1 into 4294967295; the expected result is 0.
        QTest::newRow("numbers out of range") << R"({"FileSize":-1})"
                                              << ""
                                              << ""
                                              << ""
                                              << "" << 0u << quint64(0) << false;
        QTest::newRow("FileSize at 32 bits") << R"({"FileSize":4294967295})"
                                             << ""
                                             << ""
                                             << ""
                                             << "" << 4294967295u << quint64(0) << false;
        QTest::newRow("Expired at 2^53") << R"({"Expired":9007199254740992})"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << 0u << quint64(9007199254740992ull) << false;
        // Doubles hold every whole number up to 2^53, but 2^53 + 1 has no double of its own, so
        // the first distinct value past the limit is 2^53 + 2. It gives 0.
        QTest::newRow("Expired past 2^53") << R"({"Expired":9007199254740994})"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << 0u << quint64(0) << false;
        // One past the 32-bit maximum gives 0 and is not clamped to 4294967295.
        QTest::newRow("FileSize past 32 bits") << R"({"FileSize":4294967296})"
                                               << ""
                                               << ""
                                               << ""
                                               << "" << 0u << quint64(0) << false;
        // Valid JSON, but not an object. Such an answer, like the two below, leaves the text
        // fields empty, expires at the clock's present time and is logged.
        QTest::newRow("bare value") << R"("https://s.example/d/1")"
                                    << ""
                                    << ""
                                    << ""
                                    << "" << 0u << now << true;
        QTest::newRow("array") << R"([{"DownloadUrl":"https://s.example/d/1"}])"
                               << ""
                               << ""
                               << ""
                               << "" << 0u << now << true;
        QTest::newRow("garbage") << "<html>\r\nbad gateway</html>"
                                 << ""
                                 << ""
                                 << ""
                                 << "" << 0u << now << true;
    }
    void responses()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, logo);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(quint32, size);
        QFETCH(quint64, expired);
        QFETCH(bool, logged);
        const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'700'000'000));
        UploadResponse response;
        // The response is captured by reference, so one call yields both the logged lines and the
        // parsed result checked below.
        const QStringList lines
            = messagesLoggedBy([&] { response = UploadResponse::initWithString(text, clock); });
        QCOMPARE(response.downloadUrl, link);
        QCOMPARE(response.logoUrl, logo);
        QCOMPARE(response.securityCode, code);
        QCOMPARE(response.fileName, name);
        QCOMPARE(response.fileSize, size);
        QCOMPARE(response.expired, expired);
        if (logged) {
            QCOMPARE(lines.size(), 1);
            QString flat = text;
            // CR and LF each turn into one space, so the garbage row has two spaces after <html>.
            flat.replace(u'\r', u' ').replace(u'\n', u' ');
            QCOMPARE(lines.first(), "节点状态内容错误: " + flat);
        } else {
            QCOMPARE(lines, QStringList());
        }
    }

    // A service answer with control bytes is logged as one line of text.
    void answerWithControlBytesLoggedEscaped()
    {
        const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'700'000'000));
        const QStringList lines = messagesLoggedBy([&] {
            UploadResponse::initWithString(QStringLiteral("<html>\x07\x1b[31mred\x08\x00</html>"), clock);
        });
        // Only the control bytes are escaped: ESC becomes \x1b while the [31m after it stays as
        // text. The zero byte must not cut the line short.
        QCOMPARE(
            lines, QStringList{QStringLiteral("节点状态内容错误: <html>\\x07\\x1b[31mred\\x08\\x00</html>")});
    }

    // "Expired": a fraction rounds down; any time before 1970 has passed
    // already (1, as 0 means never). The largest values are in responses.
    void expiry_data()
    {
        // A string, so that the number goes into the JSON exactly as spelled here.
        QTest::addColumn<QString>("value");
        QTest::addColumn<quint64>("expired");
        QTest::newRow("whole") << "1800000000" << quint64(1'800'000'000);
        QTest::newRow("fractional") << "1800000000.75" << quint64(1'800'000'000);
        QTest::newRow("1.5") << "1.5" << quint64(1);
        QTest::newRow("0.5") << "0.5" << quint64(0);
        QTest::newRow("0") << "0" << quint64(0);
        // The sign has to be tested before rounding: -0.5 cut to a whole number would be 0, which
        // means never.
        QTest::newRow("-0.5") << "-0.5" << quint64(1);
        QTest::newRow("-1") << "-1" << quint64(1);
        QTest::newRow("-1800000000") << "-1800000000" << quint64(1);
    }
    void expiry()
    {
        QFETCH(QString, value);
        QFETCH(quint64, expired);
        const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'700'000'000));
        const UploadResponse response
            = UploadResponse::initWithString(QStringLiteral("{\"Expired\":%1}").arg(value), clock);
        QCOMPARE(response.expired, expired);
    }

    void logoAddress_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("remote names remote") << "https://share.example/uld/"
                                             << "https://cdn.example/logo.png" << true;
        // Both plain HTTP and the loopback host speak against this address. The next two rows
        // separate the reasons: localhost over HTTPS, then a remote host over HTTP.
        QTest::newRow("remote names loopback") << "https://share.example/uld/"
                                               << "http://127.0.0.1:631/logo.png" << false;
        QTest::newRow("remote names localhost") << "https://share.example/uld/"
                                                << "https://localhost/logo.png" << false;
        QTest::newRow("remote names plain HTTP") << "https://share.example/uld/"
                                                 << "http://cdn.example/logo.png" << false;
        // A service that itself runs on loopback may name a loopback logo, even over plain HTTP.
        QTest::newRow("local names local") << "http://127.0.0.1:8080/uld/"
                                           << "http://127.0.0.1:8080/logo.png" << true;
        QTest::newRow("none") << "https://share.example/uld/"
                              << "" << false;
    }

    void logoAddress()
    {
        QFETCH(QString, service);
        QFETCH(QString, logo);
        QFETCH(bool, allowed);
        // An allowed address comes back unchanged and a refused one as an empty string.
        QCOMPARE(UploadResponse::allowedLogoUrl(logo, QUrl(service)), allowed ? logo : QString());
    }
};

PRESENTER_TEST_GUILESS_MAIN(tst_ShareProtocol)
#include "tst_shareprotocol.moc"
