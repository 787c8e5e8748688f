#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Presenter {

// Downloads and decodes one image at a time without blocking the caller.
// The address comes from a remote service, so only HTTPS is fetched (plain
// HTTP only from this machine, also after redirects), within a time limit
// and a size cap, and the decoded picture is bounded in pixels.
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
    ~LogoFetcher() override;

    // Answers false with the reason when the address may not be fetched.
    static bool isAllowedAddress(const QUrl &url, QString *reason);

    // Cancels a fetch still running (its callback is never called) and
    // starts this one. A refused address starts nothing: false and the reason.
    bool fetch(const QString &address, const Limits &limits, Done done, QString *reason);
    void cancel();
    bool isRunning() const { return bool(m_done); }

private:
    void fail(const QString &reason);
    void finish();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    Limits m_limits{};
    Done m_done;
};

} // namespace Presenter
