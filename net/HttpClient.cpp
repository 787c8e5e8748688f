/*
 * Carries out HTTP requests one object at a time on a shared Qt network manager, following
 * redirects itself so that the address rule and the caps apply to every hop. A queued start checks
 * the request and sends the first hop; headers then lead to a redirect and the next hop, or to
 * body data collected in memory or in a file. Timeouts, refusals, cancellation and success all end
 * in finish(), which reports once and schedules the object's deletion. The handlers share the
 * current reply and a done flag, and ignore signals from a replaced reply or after the end.
 */
#include "net/HttpClient.h"

#include "diagnostics/Log.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <memory>

namespace Presenter {

namespace {

// How much Qt may hold unread; the caps are checked on every read, so this
// bounds what can arrive past a cap before the transfer stops.
constexpr qint64 readBufferBytes = 64 * 1024;

// An address as it may appear in the log: no user, query or fragment, which
// is where credentials would travel.
QString shown(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed and end as an HTTP error like any non-2xx
    // status.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

bool isLoopbackHost(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
}

// A proxy would take "this machine" to mean itself; loopback is always direct.
class ProxyChoice : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        // Other hosts get whatever proxy is set for the whole application.
        return QNetworkProxyFactory::proxyForQuery(query);
    }
};

// One request with all its redirects. It deletes itself after `finished`, so a caller must not
// keep the bare pointer beyond that.
class HttpExchange : public HttpReply
{
public:
    HttpExchange(QNetworkAccessManager *network, const HttpRequest &request, QObject *parent)
        : HttpReply(parent)
        , m_network(network)
        , m_request(request)
    {
        // Started once in start() and never restarted, so this limit spans all hops together; the
        // idle timer below starts afresh on each sign of progress.
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            fail(HttpResult::Error::Timeout,
                QStringLiteral("no answer within %1 ms").arg(m_request.timeoutMs));
        });
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            fail(HttpResult::Error::Timeout,
                QStringLiteral("nothing moved for %1 ms").arg(m_request.idleTimeoutMs));
        });
        // Even a refusal arrives through `finished`, after send() returned.
        QMetaObject::invokeMethod(this, &HttpExchange::start, Qt::QueuedConnection);
    }

    // Destroying the object early stops the transfer without emitting `finished`.
    ~HttpExchange() override { dropReply(); }

    // Emits `finished` before returning if the exchange is still running; afterwards it does
    // nothing.
    void abort() override { fail(HttpResult::Error::Aborted, QStringLiteral("cancelled")); }

private:
    void start()
    {
        // abort() may have come between the constructor and this queued call.
        if (m_done)
            return;
        if (m_request.body.size() > m_request.maxRequestBytes) {
            fail(HttpResult::Error::TooLarge,
                QStringLiteral("the request body is %1 bytes, more than %2")
                    .arg(m_request.body.size())
                    .arg(m_request.maxRequestBytes));
            return;
        }
        QString reason;
        if (!isAllowedAddress(m_request.url, &reason)) {
            fail(HttpResult::Error::Refused, reason);
            return;
        }
        m_deadline.start(m_request.timeoutMs);
        hop(m_request.url);
    }

    void hop(const QUrl &url)
    {
        // Set before sending: a relative Location is resolved against it, and finish() reports it
        // as the final address.
        m_url = url;
        // Starts the idle timer before anything arrives, so a server that never answers is caught
        // too.
        moved();
        // Normalized, so /a/../b and /b count as one address in the loop check. The query still
        // counts: ?page=2 is a new address after ?page=1.
        m_visited.insert(url.adjusted(QUrl::NormalizePathSegments));
        // The counters restart with each hop, so the response cap applies to each answer and not
        // to their sum.
        m_status = 0;
        m_received = 0;
        m_body.clear();

        QNetworkRequest request(url);
        // Redirects are ours: every hop meets the address rule and the caps.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Switches off Qt's own transfer timeout; the two timers here decide instead.
        request.setTransferTimeout(0);
        for (const auto &[name, value] : std::as_const(m_request.headers))
            request.setRawHeader(name, value);

        QNetworkReply *reply = m_network->sendCustomRequest(request, m_request.method, m_request.body);
        if (!reply) {
            fail(HttpResult::Error::Network, QStringLiteral("the request could not be created"));
            return;
        }
        m_reply = reply;
        reply->setReadBufferSize(readBufferBytes);
        // Each handler captures its own reply, so it can be compared with m_reply and a signal
        // from an earlier hop recognised.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { metaData(reply); });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { read(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            moved();
            // Qt ends with (0, 0) once the body is out; nothing to report.
            if (total > 0)
                emit uploadProgress(sent, total);
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            moved();
            if (received > m_request.maxResponseBytes) {
                tooLarge();
                return;
            }
            // The body of a redirect is not what the caller asked for, so its progress is not
            // passed on.
            if (!isRedirect(m_status))
                emit downloadProgress(received, total);
        });
    }

    void metaData(QNetworkReply *reply)
    {
        if (m_done || reply != m_reply)
            return;
        moved();
        m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(m_status)) {
            redirect(reply);
            return;
        }
        // Stops before the body is fetched. An answer without a Content-Length passes here and is
        // held to the cap as it is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_request.maxResponseBytes) {
            fail(HttpResult::Error::TooLarge,
                QStringLiteral("the answer announces %1 bytes, more than %2")
                    .arg(length.toLongLong())
                    .arg(m_request.maxResponseBytes));
            return;
        }
        // Only a 2xx answer goes to the file; an error page stays in memory for the caller. The
        // m_file test keeps a repeated metadata signal from opening it twice. QSaveFile leaves the
        // target untouched until commit().
        if (!m_request.saveTo.isEmpty() && m_status >= 200 && m_status <= 299 && !m_file) {
            m_file = std::make_unique<QSaveFile>(m_request.saveTo);
            if (!m_file->open(QIODevice::WriteOnly)) {
                fail(HttpResult::Error::File,
                    QStringLiteral("cannot write %1: %2").arg(m_request.saveTo, m_file->errorString()));
                return;
            }
        }
    }

    void redirect(QNetworkReply *reply)
    {
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode);
        // Without a target the 3xx itself is the answer.
        if (!location.isValid() || location.isEmpty())
            return;
        const QUrl target = m_url.resolved(location);
        // From here on m_reply is null, so a failure below reports the 3xx from m_status and no
        // headers.
        dropReply();
        // With a limit of 5, five redirects are followed and the sixth fails; with 0 the first one
        // fails.
        if (m_hops >= m_request.maxRedirects) {
            fail(HttpResult::Error::TooManyRedirects,
                QStringLiteral("more than %1 redirects, the last to %2")
                    .arg(m_request.maxRedirects)
                    .arg(shown(target)));
            return;
        }
        if (m_visited.contains(target.adjusted(QUrl::NormalizePathSegments))) {
            fail(HttpResult::Error::TooManyRedirects,
                QStringLiteral("redirect loop at %1").arg(shown(target)));
            return;
        }
        QString reason;
        if (!isAllowedRedirect(m_url, target, &reason)) {
            fail(HttpResult::Error::Refused, QStringLiteral("redirected: %1").arg(reason));
            return;
        }
        ++m_hops;
        // The answer to a POST moved by 301, 302 or 303 is fetched with GET,
        // as browsers do; 307 and 308 repeat the request as it was.
        if (m_status == 303 || ((m_status == 301 || m_status == 302) && m_request.method == "POST")) {
            // Changes the stored request, so later hops use GET as well, even after a 307.
            m_request.method = "GET";
            m_request.body.clear();
        }
        // Credentials are meant for the service they were made for.
        if (!sameOrigin(m_url, target)) {
            // Removed for good: a later hop back to the first origin does not get them again.
            m_request.headers.removeIf([](const std::pair<QByteArray, QByteArray> &header) {
                return header.first.compare("Authorization", Qt::CaseInsensitive) == 0
                    || header.first.compare("Cookie", Qt::CaseInsensitive) == 0;
            });
        }
        hop(target);
    }

    void read(QNetworkReply *reply)
    {
        if (m_done || reply != m_reply)
            return;
        const QByteArray chunk = reply->readAll();
        // Counted apart from m_body because data sent to a file must meet the cap too. The chunk
        // that crosses the cap is not stored.
        m_received += chunk.size();
        if (m_received > m_request.maxResponseBytes) {
            tooLarge();
            return;
        }
        if (m_file) {
            if (m_file->write(chunk) != chunk.size())
                fail(HttpResult::Error::File,
                    QStringLiteral("cannot write %1: %2").arg(m_request.saveTo, m_file->errorString()));
        } else {
            m_body += chunk;
        }
    }

    void replyFinished(QNetworkReply *reply)
    {
        if (m_done || reply != m_reply)
            return;
        // Takes what is still buffered after the last readyRead. This can itself fail on the cap
        // or the file, hence the second m_done check.
        read(reply);
        if (m_done)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // No status means no HTTP answer came, as when the connection fails. Status is tested
        // before reply->error(), because Qt sets an error for 4xx and 5xx too and those must be
        // reported as Http.
        if (status == 0) {
            fail(HttpResult::Error::Network, reply->errorString());
            return;
        }
        m_status = status;
        // A redirect without a usable Location also ends here. The server's phrase is cut to 80
        // characters to keep the message short.
        if (status < 200 || status > 299) {
            const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            fail(HttpResult::Error::Http,
                QStringLiteral("HTTP %1 %2 from %3").arg(status).arg(phrase.left(80), shown(m_url)));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // A 2xx answer that broke off midway.
            fail(HttpResult::Error::Network, reply->errorString());
            return;
        }
        // The target file is replaced only now, after a complete 2xx answer, so a broken download
        // leaves an existing file as it was.
        if (m_file && !m_file->commit()) {
            fail(HttpResult::Error::File,
                QStringLiteral("cannot write %1: %2").arg(m_request.saveTo, m_file->errorString()));
            return;
        }
        // finish() cancels any file it still finds, so the committed one is let go first.
        m_file.reset();
        finish(HttpResult::Error::None, QString());
    }

    void moved()
    {
        // Zero or less turns the idle limit off. The m_done test keeps a late signal from
        // restarting a timer that finish() stopped.
        if (m_request.idleTimeoutMs > 0 && !m_done)
            m_idle.start(m_request.idleTimeoutMs);
    }

    void tooLarge()
    {
        fail(HttpResult::Error::TooLarge,
            QStringLiteral("the answer is larger than %1 bytes").arg(m_request.maxResponseBytes));
    }

    void fail(HttpResult::Error error, const QString &reason)
    {
        // The first failure wins; later ones are neither logged nor reported.
        if (m_done)
            return;
        // A caller that cancels knows why; everything else is worth a line.
        if (m_request.logFailures && error != HttpResult::Error::Aborted)
            logWrite("网络请求失败 [%@]: %@", m_request.service, reason);
        finish(error, reason);
    }

    void finish(HttpResult::Error error, const QString &reason)
    {
        if (m_done)
            return;
        // Set before anything is emitted, so a receiver that calls abort() from its slot has no
        // effect.
        m_done = true;
        m_deadline.stop();
        m_idle.stop();
        HttpResult result;
        result.error = error;
        result.errorText = reason;
        // m_url is still empty when the request was refused or cancelled before its first hop.
        result.finalUrl = m_url.isEmpty() ? m_request.url : m_url;
        result.status = m_status;
        // Has to be read before dropReply() below lets go of the reply.
        if (QNetworkReply *reply = m_reply.data()) {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            for (const auto &header : reply->rawHeaderPairs())
                result.headers.append(header);
        }
        // An HTTP error keeps its body because it may explain the failure; after other errors the
        // body may be incomplete and is left out.
        if (error == HttpResult::Error::None || error == HttpResult::Error::Http)
            result.body = std::move(m_body);
        if (m_file) {
            m_file->cancelWriting();
            m_file.reset();
        }
        dropReply();
        emit finished(result);
        // Deferred because this runs inside the object's own methods and signals. For the same
        // reason a slot on `finished` must not delete the object directly.
        deleteLater();
    }

    void dropReply()
    {
        if (QNetworkReply *reply = m_reply.data()) {
            // Cleared and disconnected before abort(), which emits the reply's finished signal at
            // once and would otherwise re-enter replyFinished(). The reply is deleted later since
            // its own signal may be what led here.
            m_reply.clear();
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
            reply->deleteLater();
        }
    }

    QNetworkAccessManager *m_network;
    HttpRequest m_request; // headers and method change along redirects
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QTimer m_idle;
    QUrl m_url;
    QSet<QUrl> m_visited;
    int m_hops = 0;
    int m_status = 0;
    qint64 m_received = 0;
    QByteArray m_body;
    std::unique_ptr<QSaveFile> m_file;
    bool m_done = false;
};

} // namespace

bool isAllowedAddress(const QUrl &url, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("not a web address: %1").arg(shown(url)));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return refuse(QStringLiteral("refusing the %1 scheme: only HTTPS is used").arg(scheme));
    // Only names that cannot leave this machine: a literal loopback address
    // or the one name resolvers must keep local. "*.localhost" may still be
    // looked up through DNS.
    if (isLoopbackHost(url.host()))
        return true;
    return refuse(QStringLiteral("refusing plain HTTP to %1: only HTTPS is used").arg(url.host()));
}

bool isAllowedRedirect(const QUrl &from, const QUrl &to, QString *reason)
{
    if (!isAllowedAddress(to, reason))
        return false;
    if (isLoopbackHost(to.host()) && !isLoopbackHost(from.host())) {
        if (reason)
            *reason = QStringLiteral("refusing a redirect from %1 to this machine").arg(from.host());
        return false;
    }
    return true;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // Every hop goes through our own redirect loop.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The manager takes ownership of the factory.
    m_network->setProxyFactory(new ProxyChoice);
}

HttpClient::~HttpClient() = default;

HttpClient &HttpClient::instance()
{
    // Never destroyed. It belongs to the thread of the first call, and its network manager must be
    // used from that thread.
    static HttpClient *client = new HttpClient;
    return *client;
}

HttpReply *HttpClient::send(const HttpRequest &request)
{
    // The request is copied. Its start is queued, so a caller who connects to the reply before
    // returning to the event loop misses no signal.
    return new HttpExchange(m_network, request, this);
}

} // namespace Presenter
