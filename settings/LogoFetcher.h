#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace Presenter {

class HttpClient;
class HttpReply;

// Downloads and decodes one image at a time without blocking the caller.
// The address comes from a remote service: it goes through the one HTTP
// layer (address rule on every hop, time limit, size cap), and the decoded
// picture is bounded in pixels.
class LogoFetcher : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int timeoutMs;
        qint64 maxBytes;
        int maxSide;
    };
    // Called once per fetch, on the caller's thread: the image, or a null
    // image and the reason.
    using Done = std::function<void(const QImage &image, const QString &error)>;

    explicit LogoFetcher(QObject *parent = nullptr);
    LogoFetcher(HttpClient &client, QObject *parent = nullptr);
    ~LogoFetcher() override;

    // Cancels a fetch still running (its callback is never called) and
    // starts this one. A refused address starts nothing: false and the reason.
    bool fetch(const QString &address, const Limits &limits, Done done, QString *reason);
    void cancel();
    bool isRunning() const { return bool(m_done); }

private:
    void finish(const QByteArray &body);

    HttpClient &m_client;
    QPointer<HttpReply> m_reply;
    Limits m_limits{};
    Done m_done;
};

} // namespace Presenter
