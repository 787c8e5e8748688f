#include "share/UploadResponse.h"

#include "base/Clock.h"
#include "diagnostics/Log.h"
#include "net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace Presenter {

namespace {

QString stringOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A whole number from 0 to max, else 0.
quint64 count(const QJsonObject &object, const char *key, double max)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range test comes first because converting a double outside quint64 is undefined; written
    // as a negation it also rejects NaN. The round trip drops fractions: 1.5 becomes 1, which
    // differs, so the result is 0.
    if (!(number >= 0 && number <= max) || number != double(quint64(number)))
        return 0;
    return quint64(number);
}

// "Expired" as a Unix time. A fraction of a second rounds down; a time
// before 1970 has long passed, and 1 says so: 0 means no expiry is known,
// as for a time past what a double holds exactly.
quint64 expiryOf(const QJsonObject &object)
{
    constexpr double latest = 9007199254740992.0;
    const QJsonValue value = object.value(QLatin1String("Expired"));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (number < 0)
        return 1;
    if (!(number <= latest))
        return 0;
    return quint64(std::floor(number));
}

// The answer as it may stand in one log line.
QString forLog(const QString &text)
{
    constexpr qsizetype shown = 512;
    QString line = text.left(shown);
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    if (text.size() > shown)
        line += QStringLiteral("…");
    return line;
}

} // namespace

UploadResponse UploadResponse::initWithString(const QString &text, const Clock &clock)
{
    UploadResponse response;
    response.expired = quint64(std::max<qint64>(clock.unixSeconds(), 0));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logWrite("节点状态内容错误: %@", forLog(text));
        return response;
    }
    const QJsonObject object = document.object();
    response.downloadUrl = stringOf(object, "DownloadUrl");
    response.logoUrl = stringOf(object, "Logo");
    response.securityCode = stringOf(object, "SecurityCode");
    response.fileName = stringOf(object, "FileName");
    response.fileSize = quint32(count(object, "FileSize", std::numeric_limits<quint32>::max()));
    response.expired = expiryOf(object);
    return response;
}

QString UploadResponse::allowedLogoUrl(const QString &logoUrl, const QUrl &service, QString *reason)
{
    if (logoUrl.isEmpty())
        return {};
    return isAllowedRedirect(service, QUrl(logoUrl.trimmed(), QUrl::StrictMode), reason) ? logoUrl
                                                                                         : QString();
}

} // namespace Presenter
