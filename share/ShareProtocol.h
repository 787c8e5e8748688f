#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace Presenter {

// The share service's wire format as plain functions: file hash, the signed
// authorization token, MIME type and the multipart upload body.
namespace ShareProtocol {

inline constexpr char vendorTag[] = "kdrvn";
inline constexpr quint32 shareExpires = 172800; // two days
inline constexpr quint32 statusExpires = 300;
inline constexpr qint64 hashChunk = 16384;

// MD5 over "kdrvn" + device ID, then the file in 16384-byte chunks; the
// first eight digest bytes, least significant first. 0 when the file cannot
// be opened.
quint64 getHash(const QString &path, const QString &deviceId);
// The same over bytes already read.
quint64 hashOf(const QByteArray &content, const QString &deviceId);

// "zh-CN" when the first preferred language is simplified Chinese for
// China, else "en-US".
QString getLanguage(const QStringList &preferredLanguages);

struct Authorization
{
    QString deviceId;
    bool securityCode = false;
    QString fileName; // last path component; empty for the status query
    quint64 hash = 0;
    quint32 index = 0;
    quint64 time = 0; // Unix seconds
    quint32 random = 0; // 0 .. 2^31 - 1
    quint32 expires = 0;
    QString language;
    quint32 size = 0; // low 32 bits of the file size
};

// "v=kdrvn&d=…&s=…&n=…&h=…&i=…&t=…&r=…&e=…&l=…&c=…", ASCII: the name is
// percent-encoded from UTF-8.
QByteArray authorizationString(const Authorization &fields);
// Base64 (with padding) of HMAC-SHA1(key, string) followed by the string.
QByteArray authorizationToken(const Authorization &fields, const QByteArray &key);

// The type the MIME database registers for the path's name, or
// "application/octet-stream"; nothing when no file is at the path.
std::optional<QString> getMimeType(const QString &path);

// The file name as it may stand unquoted in a multipart header: without
// the characters that would end the line or start another parameter.
QString headerSafeFileName(const QString &name);

struct Multipart
{
    QByteArray contentType; // "multipart/form-data; boundary=…"
    QByteArray body;
};
// The upload body: one part "file" with the file's bytes. The boundary is
// the given Unix time in lowercase hexadecimal.
Multipart uploadBody(
    quint64 unixSeconds, const QString &fileName, const QString &mimeType, const QByteArray &content);

} // namespace ShareProtocol

} // namespace Presenter
