/*
 * Downloads one image over HTTP and hands the caller either the decoded picture or a reason.
 * fetch() keeps the callback and limits and sends the request; a good reply goes on to finish(),
 * which checks the pixel size and decodes. The stored callback doubles as the running flag, so it
 * is moved out of its member before it is called: the callback may then start another fetch
 * without losing it.
 */
#include "settings/LogoFetcher.h"

#include "net/HttpClient.h"

#include <QBuffer>
#include <QImageReader>

#include <utility>

namespace Presenter {

LogoFetcher::LogoFetcher(QObject *parent)
    : LogoFetcher(HttpClient::instance(), parent)
{ }

LogoFetcher::LogoFetcher(HttpClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{ }

LogoFetcher::~LogoFetcher()
{
    cancel();
}

bool LogoFetcher::fetch(const QString &address, const Limits &limits, Done done, QString *reason)
{
    // Comes before the address check, so a refused address still ends the earlier fetch.
    cancel();
    HttpRequest request;
    request.service = QStringLiteral("logo");
    request.url = QUrl(address.trimmed(), QUrl::StrictMode);
    if (!isAllowedAddress(request.url, reason))
        return false;
    request.timeoutMs = limits.timeoutMs;
    request.maxResponseBytes = limits.maxBytes;
    // The caller's own failure line carries the reason.
    request.logFailures = false;

    m_limits = limits;
    m_done = std::move(done);
    HttpReply *reply = m_client.send(request);
    m_reply = reply;
    connect(reply, &HttpReply::finished, this, [this](const HttpResult &result) {
        // Cleared before the callback runs; a fetch started from there stores its own reply here,
        // and its cancel() must not abort this finished one.
        m_reply.clear();
        if (result.ok()) {
            finish(result.body);
            return;
        }
        if (Done done = std::exchange(m_done, nullptr))
            done(QImage(), result.errorText);
    });
    return true;
}

void LogoFetcher::cancel()
{
    m_done = nullptr;
    if (HttpReply *reply = m_reply.data()) {
        m_reply.clear();
        // Disconnected before abort(), so a finished signal raised by aborting cannot reach the
        // handler.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void LogoFetcher::finish(const QByteArray &body)
{
    const auto fail = [this](const QString &reason) {
        if (Done done = std::exchange(m_done, nullptr))
            done(QImage(), reason);
    };
    QByteArray data = body;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A tiny file may claim a huge picture; look before decoding.
    const auto tooLarge
        = [this](QSize size) { return size.width() > m_limits.maxSide || size.height() > m_limits.maxSide; };
    // A format that does not announce its size gives -1 by -1, which passes here; the check after
    // decoding covers that case. With maxSide 4096, 4096 by 4096 passes and 4097 by 10 is refused.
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
    if (Done done = std::exchange(m_done, nullptr))
        done(image, QString());
}

} // namespace Presenter
