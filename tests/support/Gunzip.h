#pragma once

#include <QByteArray>

#include <zlib.h>

namespace Presenter::Testing {

// A gzip stream decompressed whole; "<corrupt>" when it is not one, or has
// bytes after its end, so a comparison names the fault.
inline QByteArray gunzip(const QByteArray &bytes)
{
    z_stream stream = {};
    if (inflateInit2(&stream, 31) != Z_OK)
        return "<no inflate>";
    QByteArray out;
    char chunk[4096];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END && stream.avail_in == 0 ? out : QByteArray("<corrupt>");
}

} // namespace Presenter::Testing
