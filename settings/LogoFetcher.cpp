#include "settings/LogoFetcher.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace Presenter {

LogoFetcher::LogoFetcher(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
        [this] { fail(QStringLiteral("no answer within %1 ms").arg(m_limits.timeoutMs)); });
}

LogoFetcher::~LogoFetcher()
{
    cancel();
}

bool LogoFetcher::isAllowedAddress(const QUrl &url, QString *reason)
{
    if (!url.isValid() || url.host().isEmpty()) {
        *reason = QStringLiteral("not a web address: %1").arg(url.toString());
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme == u"http") {
        const QString host = url.host();
        const QHostAddress address(host);
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0
            || (!address.isNull() && address.isLoopback()))
            return true;
        *reason = QStringLiteral("refusing plain HTTP from %1: only HTTPS is fetched").arg(host);
        return false;
    }
    *reason = QStringLiteral("refusing the %1 scheme: only HTTPS is fetched").arg(scheme);
    return false;
}

bool LogoFetcher::fetch(const QString &address, const Limits &limits, Done done, QString *reason)
{
    cancel();
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isAllowedAddress(url, reason))
        return false;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);

    QNetworkRequest request(url);
    // Every hop is checked against the same rule as the address itself.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    m_limits = limits;
    m_done = std::move(done);
    m_body.clear();
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        QString why;
        if (isAllowedAddress(target, &why))
            emit reply->redirectAllowed();
        else
            fail(why);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            fail(QStringLiteral("the image is %1 bytes, more than %2")
                     .arg(length.toLongLong())
                     .arg(m_limits.maxBytes));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_body.size() + reply->bytesAvailable() > m_limits.maxBytes) {
            fail(QStringLiteral("the image is larger than %1 bytes").arg(m_limits.maxBytes));
            return;
        }
        m_body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, this, &LogoFetcher::finish);
    m_deadline.start(limits.timeoutMs);
    return true;
}

void LogoFetcher::cancel()
{
    m_deadline.stop();
    m_done = nullptr;
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
}

void LogoFetcher::fail(const QString &reason)
{
    Done done = std::exchange(m_done, nullptr);
    cancel();
    if (done)
        done(QImage(), reason);
}

void LogoFetcher::finish()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("the server answered HTTP %1").arg(status));
        return;
    }
    if (m_body.size() + reply->bytesAvailable() > m_limits.maxBytes) {
        fail(QStringLiteral("the image is larger than %1 bytes").arg(m_limits.maxBytes));
        return;
    }
    m_body += reply->readAll();

    QBuffer buffer(&m_body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A tiny file may claim a huge picture; look before decoding.
    const auto tooLarge
        = [this](QSize size) { return size.width() > m_limits.maxSide || size.height() > m_limits.maxSide; };
    if (tooLarge(reader.size())) {
        fail(QStringLiteral("the image is larger than %1 pixels a side").arg(m_limits.maxSide));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        fail(QStringLiteral("not a readable image: %1").arg(reader.errorString()));
        return;
    }
    if (tooLarge(image.size())) {
        fail(QStringLiteral("the image is larger than %1 pixels a side").arg(m_limits.maxSide));
        return;
    }
    Done done = std::exchange(m_done, nullptr);
    cancel();
    done(image, QString());
}

} // namespace Presenter
