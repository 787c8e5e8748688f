#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

class QNetworkAccessManager;

namespace Presenter {

// The one address rule for every remote call: HTTPS anywhere; plain HTTP only
// to a literal loopback address (127.0.0.0/8, ::1) or the exact host
// "localhost". `reason`, when given, says why an address was refused.
bool isAllowedAddress(const QUrl &url, QString *reason = nullptr);
// A redirect hop: the target must meet the address rule, and a remote
// service may not send us to this machine, whose own services never meant
// to answer it.
bool isAllowedRedirect(const QUrl &from, const QUrl &to, QString *reason = nullptr);

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QString service; // names the service in log lines: "share", "update", "collect", "logo"
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers; // values are never logged
    QByteArray body;
    int timeoutMs = 30000; // the whole exchange, redirects included
    // When set, also ends the exchange after this long without a byte moving
    // either way, so a long upload may take its time while it progresses.
    int idleTimeoutMs = 0;
    qint64 maxResponseBytes = 1 << 20; // the transfer is aborted as soon as this is passed
    qint64 maxRequestBytes = 16 << 20;
    int maxRedirects = 5;
    // When set, the body is streamed into this file instead of memory (still
    // capped by maxResponseBytes); the file is removed again on failure.
    QString saveTo;
    // Off for callers whose own failure line already carries the reason.
    bool logFailures = true;
};

struct HttpResult
{
    enum class Error { None, Refused, Network, Timeout, TooLarge, TooManyRedirects, Http, File, Aborted };

    Error error = Error::None;
    int status = 0; // the last HTTP status seen, 0 when none
    QByteArray body; // empty when saved to a file
    HttpHeaders headers; // of the last answer
    QUrl finalUrl; // after redirects
    QString errorText; // one line for the log; never holds a key or a token

    bool ok() const { return error == Error::None; }
};

// One exchange in flight. It deletes itself after `finished`.
class HttpReply : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void abort() = 0;

signals:
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    // Exactly once. A status outside 200–299 is Error::Http with the body kept.
    void finished(const Presenter::HttpResult &result);
};

// Every remote call of the application goes through here.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    static HttpClient &instance();

    // Refused addresses, caps and time-outs end in `finished` with the error,
    // never synchronously inside this call. One log line per failure, naming
    // request.service and the reason.
    HttpReply *send(const HttpRequest &request);

private:
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace Presenter

Q_DECLARE_METATYPE(Presenter::HttpResult)
