/*
 * Builds what the share service reads: hash, signed token, MIME type and upload body. The
 * functions keep no state between calls. getHash and hashOf share the salt and the digest
 * conversion, so equal bytes give equal hashes, and authorizationToken signs exactly the text that
 * authorizationString lays out.
 */
#include "share/ShareProtocol.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMimeDatabase>
#include <QUrl>

namespace Presenter::ShareProtocol {

namespace {

QByteArray salt(const QString &deviceId)
{
    return QByteArray(vendorTag) + deviceId.toUtf8();
}

// Going from byte 7 down to 0 leaves byte 0 lowest: a digest starting 01 02 followed by six zero
// bytes gives 0x0201, or 513. The quint8 cast keeps bytes above 127 from being sign-extended.
quint64 leadingBytes(const QByteArray &digest)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(digest.at(i));
    return value;
}

} // namespace

quint64 getHash(const QString &path, const QString &deviceId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(salt(deviceId));
    // May stay uninitialized, as only the n bytes just read are hashed.
    QByteArray chunk(hashChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), hashChunk);
        if (n <= 0)
            break;
        md5.addData(QByteArrayView(chunk.constData(), n));
    }
    return leadingBytes(md5.result());
}

quint64 hashOf(const QByteArray &content, const QString &deviceId)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(salt(deviceId));
    md5.addData(content);
    return leadingBytes(md5.result());
}

QString getLanguage(const QStringList &preferredLanguages)
{
    // An empty list gives a null string, which matches nothing below and ends as "en-US".
    QString first = preferredLanguages.value(0);
    first.replace(u'_', u'-');
    // Whole tags are compared after the underscore is replaced: "zh_cn" matches "zh-CN", while
    // "zh-TW" does not.
    for (const char *chinese : {"zh-Hans-CN", "zh-Hans", "zh-CN"}) {
        if (first.compare(QLatin1String(chinese), Qt::CaseInsensitive) == 0)
            return QStringLiteral("zh-CN");
    }
    return QStringLiteral("en-US");
}

QByteArray authorizationString(const Authorization &f)
{
    // The signature covers this exact text, so field order and number format matter. Encoding
    // keeps a name from adding fields: "a&b" becomes "a%26b".
    return "v=" + QByteArray(vendorTag) + "&d=" + f.deviceId.toUtf8()
        + "&s=" + QByteArray(f.securityCode ? "1" : "0") + "&n=" + QUrl::toPercentEncoding(f.fileName)
        + "&h=" + QByteArray::number(f.hash) + "&i=" + QByteArray::number(f.index)
        + "&t=" + QByteArray::number(f.time) + "&r=" + QByteArray::number(f.random) + "&e="
        + QByteArray::number(f.expires) + "&l=" + f.language.toUtf8() + "&c=" + QByteArray::number(f.size);
}

QByteArray authorizationToken(const Authorization &fields, const QByteArray &key)
{
    const QByteArray text = authorizationString(fields);
    // The 20 raw digest bytes come first, so the text starts at byte 20 after decoding.
    return (QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha1) + text).toBase64();
}

std::optional<QString> getMimeType(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    // By the name alone, as the type database of the design does; the
    // content is not read.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QString headerSafeFileName(const QString &name)
{
    QString safe = name;
    // For example, "a;b.pdf" becomes "ab.pdf".
    safe.remove(u'\r').remove(u'\n').remove(u';');
    return safe;
}

Multipart uploadBody(
    quint64 unixSeconds, const QString &fileName, const QString &mimeType, const QByteArray &content)
{
    const QByteArray boundary = QByteArray::number(unixSeconds, 16);
    Multipart part;
    part.contentType = "multipart/form-data; boundary=" + boundary;
    const QByteArray head = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=file; filename="
        + headerSafeFileName(fileName).toUtf8() + "\r\n" + "Content-Type: " + mimeType.toUtf8() + "\r\n\r\n";
    // The leading line break belongs to the closing boundary, not to the file's content.
    const QByteArray tail = "\r\n--" + boundary + "--";
    part.body.reserve(head.size() + content.size() + tail.size());
    part.body += head;
    part.body += content;
    part.body += tail;
    return part;
}

} // namespace Presenter::ShareProtocol
