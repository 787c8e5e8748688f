// Any lines as the body of a collection request: what goes on the wire must
// give the very lines back, compressed or not.
#include "diagnostics/CollectProtocol.h"

#include "FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include <zlib.h>

namespace {

// Unpacks one complete gzip stream or aborts. Input that stops early makes zlib return something
// other than Z_OK, which ends the loop without Z_STREAM_END.
QByteArray inflate(const QByteArray &gzip)
{
    z_stream stream = {};
    // 31 is 15, the largest window, plus 16, which makes zlib accept only the gzip wrapper.
    if (inflateInit2(&stream, 31) != Z_OK)
        std::abort();
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.constData()));
    stream.avail_in = uInt(gzip.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = ::inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Presenter;
    Fuzz::environment();
    // Invalid UTF-8 is replaced here, before the lines are sent, so the comparison is fair. Empty
    // input gives one empty line, not an empty list.
    const QStringList lines
        = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    const std::optional<QByteArray> body = CollectProtocol::body(lines);
    if (!body)
        std::abort();
    // A JSON text always opens with '[', gzip with 1F 8B.
    const bool compressed = body->size() >= 2 && uchar(body->at(0)) == 0x1F && uchar(body->at(1)) == 0x8B;
    const QByteArray json = compressed ? inflate(*body) : *body;
    // Compression must start exactly above the threshold: a text of just that size stays plain,
    // one byte more must be packed.
    if ((json.size() > CollectProtocol::CompressAbove) != compressed)
        std::abort();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        std::abort();
    QStringList back;
    for (const QJsonValue &value : document.array())
        back << value.toString();
    if (back != lines)
        std::abort();
    return 0;
}
