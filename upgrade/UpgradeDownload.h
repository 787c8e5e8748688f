#pragma once

#include "upgrade/HttpFetch.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace Presenter {

class Scheduler;
class UpgradeDownload;

// The outcome of a download.
class UpgradeDownloadDelegate
{
public:
    virtual ~UpgradeDownloadDelegate() = default;
    // The whole image is in `imageFile`.
    virtual void downloadReady(UpgradeDownload &download, const QString &imageFile) = 0;
    virtual void downloadAbort(UpgradeDownload &download) = 0;
    virtual void downloadErrorNetwork(UpgradeDownload &download) = 0;
    virtual void downloadErrorServer(UpgradeDownload &download) = 0;
    // The archive could not be written here (a full disk); not retried.
    virtual void downloadErrorDisk(UpgradeDownload &download) = 0;
    // Bytes received so far and expected (0 when unknown).
    virtual void downloadProgress(UpgradeDownload &download, qint64 received, qint64 total) = 0;
};

// Downloads the release archive, with three retries in its whole life for
// network and server failures; an answer over the cap and a write that
// fails here are final. The archive goes straight into a file rather than
// memory. Main thread only;
// made through create() because pending work keeps it alive.
class UpgradeDownload : public std::enable_shared_from_this<UpgradeDownload>
{
public:
    struct Parts
    {
        HttpFetch fetch;
        Scheduler &scheduler;
        QUrl site; // the update site's origin, for the default address
        QString saveTo; // where the archive is written
        std::function<quint32()> random;
        int idleTimeoutMs = UpgradeDownload::idleTimeoutMs;
    };

    static std::shared_ptr<UpgradeDownload> create(const Parts &parts);

    // The release archive when the version file names none.
    static QUrl defaultImageUrl(const QUrl &site);
    static QString architecture();
    static constexpr qint64 maxImageBytes = qint64(512) << 20;
    // Ample for the archive over a slow line; the fetch ends there.
    static constexpr int timeoutMs = 30 * 60 * 1000;
    // A server that stops sending ends the attempt long before that.
    static constexpr int idleTimeoutMs = 60 * 1000;

    void setDelegate(UpgradeDownloadDelegate *delegate) { m_delegate = delegate; }

    // An empty address fetches the default one.
    void request(const QString &address);
    void retry();

    QUrl downloadURL() const { return m_downloadURL; }
    qint64 statusCode() const { return m_statusCode; }
    qint64 retryCount() const { return m_retryCount; }
    bool retryPending() const { return m_retryPending; }

private:
    explicit UpgradeDownload(const Parts &parts);
    void finished(const HttpResult &result);

    HttpFetch m_fetch;
    Scheduler &m_scheduler;
    QUrl m_site;
    QString m_saveTo;
    std::function<quint32()> m_random;
    int m_idleTimeoutMs;
    UpgradeDownloadDelegate *m_delegate = nullptr;
    QUrl m_downloadURL;
    qint64 m_statusCode = 0;
    qint64 m_retryCount = 0;
    bool m_retryPending = false;
};

} // namespace Presenter
