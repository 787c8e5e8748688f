/*
 * Plays the share service on top of LocalHttpServer, which hands it the requests for two paths.
 * answer() takes a request through fixed steps: the token is checked, the kind is read from the
 * method and the token's fields, an upload's body is compared with the token, and the outcome is
 * added to seen. A valid request then gets its regular reply from normal(), which the mode set for
 * its kind may delay or replace. Uploads are stored by device and by device plus hash, where later
 * status queries and cache checks find them.
 */
#pragma once

// A share service for tests, on 127.0.0.1: it checks each token's signature
// and fields under its own test key, answers the status query, the cache
// check by file hash and the multipart upload, and can be told to fail,
// delay, redirect, hang or answer garbage.

#include "tests/support/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMessageAuthenticationCode>

namespace Presenter::Testing {

class LocalShareService : public QObject
{
public:
    // Eighteen characters, like the real key; for tests only.
    static constexpr char testKey[] = "test-key-0123456ab";

    // Invalid marks a request of no known kind and is also the key under which setMode() keeps the
    // mode for all kinds.
    enum class Kind { Invalid, Status, CacheCheck, Upload };
    enum class Mode { Normal, Fail, Delay, Redirect, Garbage, NoLink, Hang, Huge };

    // Filled in step by step while a request is checked, so a refused one still holds whatever was
    // read before the problem was found.
    struct Seen
    {
        Kind kind = Kind::Invalid;
        QString problem; // why the request was refused; empty when valid
        QByteArray authorization; // the string inside the token
        QMap<QByteArray, QByteArray> fields;
        QByteArray fileName; // of the multipart header
        QByteArray mimeType;
        QByteArray content;
    };

    struct Share
    {
        QString link;
        QString code;
        QString name;
        quint32 size = 0;
    };

    // Both paths share one handler. "/moved/" is where Mode::Redirect sends the client, and the
    // flag keeps that second request from being redirected again.
    explicit LocalShareService(quint16 port = 0)
        : m_server(port)
    {
        m_server.route("/uld/", [this](const LocalHttpServer::Request &request) { return answer(request); });
        m_server.route(
            "/moved/", [this](const LocalHttpServer::Request &request) { return answer(request, true); });
    }

    bool isListening() const { return m_server.isListening(); }
    QString url() const { return m_server.url(QStringLiteral("/uld/")); }
    LocalHttpServer &http() { return m_server; }

    // How the next requests of a kind are answered (Kind::Invalid: all).
    void setMode(Kind kind, Mode mode, int delayMs = 0)
    {
        // One delay serves all kinds: each call overwrites it, and a call without the argument
        // sets it back to 0.
        m_modes[kind] = mode;
        m_delayMs = delayMs;
    }
    // A share the service already holds for a clicker, as the status query
    // reports it.
    void holdShare(const QString &deviceId, const Share &share) { m_byDevice[deviceId] = share; }

    QList<Seen> seen;
    // When set, each answer of 200 is padded with blanks after its JSON to
    // exactly this many bytes, for the client's cap on answers.
    qsizetype answerBytes = 0;
    qint64 now = 0; // when set, "t" must lie within five minutes of it
    QByteArray key = testKey;

    // An upload refused for its body keeps Kind::Upload and is returned here too, so look at
    // problem as well as at the count.
    QList<Seen> seenOf(Kind kind) const
    {
        QList<Seen> result;
        for (const Seen &each : seen)
            if (each.kind == kind)
                result << each;
        return result;
    }

private:
    using Answer = LocalHttpServer::Answer;

    static QByteArray json(const QJsonObject &object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    static QJsonObject describe(const Share &share)
    {
        return {{"DownloadUrl", share.link}, {"Logo", QString()}, {"SecurityCode", share.code},
            {"FileName", share.name}, {"FileSize", double(share.size)}, {"Expired", 1'900'000'000.0}};
    }

    // A mode set for the kind itself wins over the one for all. With Invalid set to Fail and
    // Upload set to Normal, uploads succeed while the other kinds get a 500.
    Mode modeFor(Kind kind) const { return m_modes.value(kind, m_modes.value(Kind::Invalid, Mode::Normal)); }

    // The fields of a valid token, or the reason it is not one.
    QString check(const QByteArray &token, Seen &seen) const
    {
        // The decoded token is a 20-byte SHA-1 signature followed by the signed text, so 20 bytes
        // or fewer leave no text to check.
        const auto decoded = QByteArray::fromBase64Encoding(token, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() <= 20)
            return QStringLiteral("not Base64");
        // Encoding again must give the same characters, which refuses a token that decodes but
        // lacks its padding.
        if (decoded.decoded.toBase64() != token)
            return QStringLiteral("not standard padded Base64");
        const QByteArray text = decoded.decoded.mid(20);
        // Stored before the signature is compared, so a test can read the text of a wrongly signed
        // token.
        seen.authorization = text;
        if (QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha1) != decoded.decoded.left(20))
            return QStringLiteral("bad signature");
        // The fields must come in exactly this order, as the loop below compares them by position.
        static const QByteArrayList order = {"v", "d", "s", "n", "h", "i", "t", "r", "e", "l", "c"};
        const QByteArrayList pairs = text.split('&');
        if (pairs.size() != order.size())
            return QStringLiteral("%1 fields").arg(pairs.size());
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            // Splits at the first equals sign, so a value may contain further ones.
            const qsizetype eq = pairs[i].indexOf('=');
            if (eq < 0 || pairs[i].left(eq) != order[i])
                return QStringLiteral("field %1 out of order").arg(i);
            seen.fields.insert(order[i], pairs[i].mid(eq + 1));
        }
        // Blanks and bytes above 0x7E are refused. The cast matters where char is signed, as such
        // bytes would otherwise be negative.
        for (char c : text)
            if (uchar(c) < 0x21 || uchar(c) > 0x7E)
                return QStringLiteral("not printable ASCII");
        const auto &f = seen.fields;
        if (f["v"] != "kdrvn" || (f["s"] != "0" && f["s"] != "1") || f["i"] != "0"
            || (f["l"] != "zh-CN" && f["l"] != "en-US"))
            return QStringLiteral("bad field value");
        // toULongLong() fails on an empty or negative value, so all five fields must hold plain
        // unsigned numbers.
        bool numbers = true;
        for (const char *name : {"h", "t", "r", "e", "c"}) {
            bool ok = false;
            f[name].toULongLong(&ok);
            numbers = numbers && ok;
        }
        if (!numbers || f["r"].toULongLong() > 0x7FFFFFFFull)
            return QStringLiteral("bad number");
        // With now at 1000, a "t" from 700 to 1300 passes and 699 is stale. A now of 0 skips the
        // test.
        if (now && std::abs(qint64(f["t"].toULongLong()) - now) > 300)
            return QStringLiteral("stale time");
        return {};
    }

    // The part of a multipart body exactly as the client lays it out.
    static QString parseUpload(const LocalHttpServer::Request &request, Seen &seen)
    {
        const QByteArray type = request.headers.value("content-type");
        const QByteArray prefix = "multipart/form-data; boundary=";
        if (!type.startsWith(prefix))
            return QStringLiteral("not multipart");
        const QByteArray boundary = type.mid(prefix.size());
        const QByteArray &body = request.body;
        // The file name stands without quotes and runs to the end of its line.
        const QByteArray head = "--" + boundary + "\r\nContent-Disposition: form-data; name=file; filename=";
        const QByteArray tail = "\r\n--" + boundary + "--";
        if (!body.startsWith(head) || !body.endsWith(tail))
            return QStringLiteral("bad multipart frame");
        const qsizetype nameEnd = body.indexOf("\r\n", head.size());
        seen.fileName = body.mid(head.size(), nameEnd - head.size());
        const QByteArray typeLine = "\r\nContent-Type: ";
        if (body.mid(nameEnd, typeLine.size()) != typeLine)
            return QStringLiteral("no part type");
        const qsizetype typeEnd = body.indexOf("\r\n\r\n", nameEnd + typeLine.size());
        seen.mimeType = body.mid(nameEnd + typeLine.size(), typeEnd - nameEnd - typeLine.size());
        // What lies between the blank line and the closing boundary. With typeEnd at 200, a tail
        // of 40 and a body of 1244 bytes, the content is 1000 bytes.
        seen.content = body.mid(typeEnd + 4, body.size() - tail.size() - typeEnd - 4);
        // Compared as text, so a leading zero in "c" counts as a difference.
        if (QByteArray::number(seen.content.size()) != seen.fields.value("c"))
            return QStringLiteral("size differs from the token");
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData("kdrvn" + seen.fields.value("d"));
        md5.addData(seen.content);
        const QByteArray digest = md5.result();
        quint64 hash = 0;
        // Reads the first eight digest bytes with the lowest first: 01 02 followed by six zero
        // bytes gives 0x0201, which is 513.
        for (int i = 7; i >= 0; --i)
            hash = (hash << 8) | quint8(digest[i]);
        if (QByteArray::number(hash) != seen.fields.value("h"))
            return QStringLiteral("hash differs from the content");
        return {};
    }

    Answer answer(const LocalHttpServer::Request &request, bool moved = false)
    {
        Seen seen;
        seen.problem = check(request.headers.value("authorization"), seen);
        const auto &f = seen.fields;
        if (seen.problem.isEmpty()) {
            if (request.method == "POST")
                seen.kind = Kind::Upload;
            else if (f["n"].isEmpty() && f["h"] == "0" && f["c"] == "0" && f["e"] == "300" && f["s"] == "0")
                seen.kind = Kind::Status;
            else if (!f["n"].isEmpty() && f["e"] == "172800")
                seen.kind = Kind::CacheCheck;
            else
                seen.problem = QStringLiteral("neither a status query nor a share");
        }
        // Has to follow check(), because the body is compared with the token's "c", "d" and "h".
        if (seen.problem.isEmpty() && seen.kind == Kind::Upload)
            seen.problem = parseUpload(request, seen);
        if (request.path.contains('?'))
            seen.problem = QStringLiteral("a query string");
        // A redirected request was recorded on its first arrival, so the repeat is left out and a
        // test sees it once.
        if (!moved)
            this->seen << seen;
        if (!seen.problem.isEmpty())
            return Answer::withStatus(401, "Unauthorized", seen.problem.toUtf8());

        // Runs before the mode is looked at, so an upload answered with a failure is still stored
        // and numbered, and a redirected one that the client repeats is numbered twice.
        Answer result = normal(seen);
        // JSON allows trailing blanks, so the padded answer still parses. The bodies that Garbage,
        // NoLink and Huge return below are not padded.
        if (answerBytes > result.body.size() && result.status == 200)
            result.body += QByteArray(answerBytes - result.body.size(), ' ');
        switch (modeFor(seen.kind)) {
        case Mode::Normal:
            break;
        case Mode::Fail:
            return Answer::withStatus(500, "Internal Server Error");
        case Mode::Delay:
            result.delayMs = m_delayMs;
            break;
        case Mode::Redirect:
            // Status 307 makes the client repeat the same method and body, so an upload arrives at
            // "/moved/" as a POST again.
            if (!moved)
                return Answer::redirect("/moved/", 307);
            break;
        case Mode::Garbage:
            return Answer::ok("<html>not json</html>", "text/html");
        case Mode::NoLink:
            return Answer::ok(R"({"DownloadUrl":"","FileName":"x"})");
        case Mode::Hang: {
            Answer hang;
            hang.hang = true;
            return hang;
        }
        case Mode::Huge:
            return Answer::ok(
                R"({"DownloadUrl":"https://share.example/d/huge","Pad":")" + QByteArray(70'000, 'p') + "\"}");
        }
        return result;
    }

    Answer normal(const Seen &seen)
    {
        const auto &f = seen.fields;
        const QString device = QString::fromUtf8(f["d"]);
        switch (seen.kind) {
        case Kind::Status:
            // No share is not an error here: the reply is a 200 with an empty object, unlike the
            // 404 of a cache miss.
            if (!m_byDevice.contains(device))
                return Answer::ok("{}");
            return Answer::ok(json(describe(m_byDevice[device])));
        case Kind::CacheCheck: {
            // The device is part of the key, so a file uploaded by one device is a miss for
            // another.
            const auto held = m_byHash.constFind(device + u'/' + QString::fromUtf8(f["h"]));
            if (held == m_byHash.constEnd())
                return Answer::withStatus(404, "Not Found");
            return Answer::ok(json(describe(*held)));
        }
        case Kind::Upload: {
            Share share;
            // Counts up before the code is built from the same number: the first upload gets a
            // link ending in 1 and, when "s" is 1, the code 1001.
            share.link = QStringLiteral("https://share.example/d/%1").arg(++m_count);
            share.code = f["s"] == "1" ? QStringLiteral("%1").arg(1000 + m_count) : QString();
            share.name = QString::fromUtf8(QByteArray::fromPercentEncoding(f["n"]));
            share.size = quint32(seen.content.size());
            m_byHash[device + u'/' + QString::fromUtf8(f["h"])] = share;
            // Replaces the device's earlier share, including one set by holdShare(), so a status
            // query reports the latest upload.
            m_byDevice[device] = share;
            return Answer::ok(json(describe(share)));
        }
        // answer() refuses such a request with a 401 before calling here.
        case Kind::Invalid:
            break;
        }
        return Answer::withStatus(400, "Bad Request");
    }

    LocalHttpServer m_server;
    QMap<Kind, Mode> m_modes;
    int m_delayMs = 0;
    QHash<QString, Share> m_byDevice;
    QHash<QString, Share> m_byHash;
    int m_count = 0;
};

} // namespace Presenter::Testing

// The tests' data tables name a service's kinds and modes.
Q_DECLARE_METATYPE(Presenter::Testing::LocalShareService::Kind)
Q_DECLARE_METATYPE(Presenter::Testing::LocalShareService::Mode)
