/*
 * Builds the pieces of a collection request without sending anything. Lines become a JSON array,
 * compressed when long, and that forms the body; a token text is signed to form the authorization
 * value; request() joins both with an address into one POST. A machine id read from disk is hashed
 * into the numeric device id that the token carries. No state is kept between calls.
 */
#include "diagnostics/CollectProtocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <zlib.h>

namespace Presenter::CollectProtocol {

QByteArray tokenText(quint64 unixSeconds, quint32 random, qint64 deviceId)
{
    return "t=" + QByteArray::number(unixSeconds) + "&s=51&e=180&r=" + QByteArray::number(random)
        + "&u=" + QByteArray::number(quint64(deviceId)) + "&d=0";
}

QByteArray authorization(const QByteArray &key, const QByteArray &text)
{
    const QByteArray digest = QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha1);
    // The raw 20-byte digest and the text are joined first and encoded as one Base64 string, not
    // separately.
    return (digest + text).toBase64();
}

QByteArray jsonArray(const QStringList &lines)
{
    return QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact);
}

std::optional<QByteArray> deflate(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return bytes;
    z_stream stream = {};
    // Window bits of 31 mean 15 for the 32 KiB window plus 16, which selects a gzip header and
    // trailer instead of the zlib ones.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    constexpr qsizetype Step = 16384;
    QByteArray out(Step, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    do {
        if (qsizetype(stream.total_out) >= out.size())
            out.resize(out.size() + Step);
        // Growing the buffer may move it, so the output pointer is worked out again from total_out
        // on each pass.
        stream.next_out = reinterpret_cast<Bytef *>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        status = ::deflate(&stream, Z_FINISH);
    } while (status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out == 0));
    const qsizetype produced = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.truncate(produced);
    return out;
}

std::optional<QByteArray> body(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    const QByteArray json = jsonArray(lines);
    if (json.isEmpty())
        return std::nullopt;
    // The limit counts encoded JSON bytes, not characters: 511 are sent as they are, 512 are
    // compressed.
    if (json.size() <= CompressAbove)
        return json;
    return deflate(json);
}

QUrl address(const QUrl &collectUrl, bool exception)
{
    // Plain joining of text: a base ending in "collect/" gives "collect/log", but without the
    // slash it gives "collectlog".
    return QUrl(collectUrl.toString() + (exception ? QStringLiteral("exception") : QStringLiteral("log")));
}

HttpRequest request(
    const QUrl &address, const QByteArray &body, const QByteArray &authorization, int timeoutMs)
{
    HttpRequest request;
    request.service = QStringLiteral("collect");
    request.method = "POST";
    request.url = address;
    request.headers = {
        {"Content-Type", "appliction/octet-stream"},
        {"Authorization", authorization},
        {"Origin", address.host().toUtf8()},
        {"Content-Length", QByteArray::number(body.size())},
    };
    request.body = body;
    request.timeoutMs = timeoutMs;
    return request;
}

qint64 deviceIdOf(const QByteArray &machineId)
{
    // FNV-1a: fixed, so the identifier does not change with the library.
    quint32 hash = 2166136261u;
    for (const char c : machineId) {
        // The cast keeps bytes from 0x80 up from being sign-extended, which would make the result
        // depend on whether char is signed. The 32-bit product wraps, so the returned id is never
        // negative.
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return qint64(hash);
}

QByteArray readMachineId(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A file holding only white space counts as empty, and the next path is tried.
        const QByteArray id = file.read(256).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

QStringList machineIdPaths()
{
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

} // namespace Presenter::CollectProtocol
