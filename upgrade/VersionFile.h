#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Presenter {

// The newest release as the update site's version file describes it. Texts
// stay null until the file supplies them, numbers 0.
struct ReleaseInfo
{
    QString appVersion;
    QString appName;
    QString appUrl;
    QString appMD5;
    qint64 appCode = 0;
    qint64 appSize = 0;
    std::optional<QDateTime> appTime;
};

// Which release value an element's text is read into.
enum class VersionField { None = 0, Version, Code, Name, Url, Time, Size, Md5 };

// One step of reading a version file, in document order.
struct VersionFileEvent
{
    enum Kind {
        Value, // a text read into `field`, as received
        Complete, // the closing tag of "xml"
        Error, // the body is not well-formed; nothing follows
    };
    Kind kind = Value;
    VersionField field = VersionField::None;
    QString text;
};

// Reads a version file. Values land in `info` as the events say; values
// read before an error stay.
QList<VersionFileEvent> parseVersionFile(const QByteArray &body, ReleaseInfo &info);

// The leading decimal integer of a text: blanks, a sign, then digits up to
// the first other character; none gives 0; beyond the signed 32-bit range
// it stays at its nearest end.
qint64 leadingInt32(QStringView text);

// "yyyy-MM-dd HH:mm:ss", else "yyyy-MM-dd HH:mm", in local time.
std::optional<QDateTime> parseReleaseTime(const QString &text);

// Stores one element's text into its field.
void storeVersionField(ReleaseInfo &info, VersionField field, const QString &text);

} // namespace Presenter
