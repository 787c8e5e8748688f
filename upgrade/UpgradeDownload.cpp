#include "upgrade/UpgradeDownload.h"

#include "diagnostics/Log.h"
#include "upgrade/RetryDelay.h"
#include "upgrade/Scheduler.h"

#include <cstdlib>

namespace Presenter {

std::shared_ptr<UpgradeDownload> UpgradeDownload::create(const Parts &parts)
{
    // The constructor is private, which rules out make_shared. shared_from_this() works only once
    // a shared_ptr owns the object.
    return std::shared_ptr<UpgradeDownload>(new UpgradeDownload(parts));
}

UpgradeDownload::UpgradeDownload(const Parts &parts)
    : m_fetch(parts.fetch)
    , m_scheduler(parts.scheduler)
    , m_site(parts.site)
    , m_saveTo(parts.saveTo)
    , m_random(parts.random ? parts.random : [] { return quint32(std::rand()); })
    , m_idleTimeoutMs(parts.idleTimeoutMs)
{ }

QString UpgradeDownload::architecture()
{
    // The name the release archives carry, the build's processor.
    return QStringLiteral(PRESENTER_ARCHITECTURE);
}

QUrl UpgradeDownload::defaultImageUrl(const QUrl &site)
{
    QUrl url = site;
    QString path = url.path();
    // Trailing slashes go first, so a site path of "/a/" gives "/a/K720/..." without a double
    // slash.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/K720/Skarnoval/linux/presenter-linux-%1.tar.gz").arg(architecture()));
    return url;
}

void UpgradeDownload::request(const QString &address)
{
    m_retryPending = false;
    m_statusCode = 0;
    m_downloadURL = address.isEmpty() ? defaultImageUrl(m_site) : QUrl(address);
    HttpRequest request;
    request.service = QStringLiteral("update");
    request.url = m_downloadURL;
    request.maxResponseBytes = maxImageBytes;
    request.timeoutMs = timeoutMs;
    request.idleTimeoutMs = m_idleTimeoutMs;
    request.saveTo = m_saveTo;
    m_fetch(
        request, [self = shared_from_this()](const HttpResult &result) { self->finished(result); },
        [weak = weak_from_this()](qint64 received, qint64 total) {
            if (const std::shared_ptr<UpgradeDownload> self = weak.lock(); self && self->m_delegate)
                self->m_delegate->downloadProgress(*self, received, total);
        });
}

void UpgradeDownload::finished(const HttpResult &result)
{
    m_statusCode = result.status;
    // Asking again brings the same oversized answer or the same full disk.
    if (result.error == HttpResult::Error::TooLarge) {
        logWrite("服务器返回错误");
        if (m_delegate)
            m_delegate->downloadAbort(*this);
        if (m_delegate)
            m_delegate->downloadErrorServer(*this);
        return;
    }
    if (result.error == HttpResult::Error::File) {
        logWrite("软件下载无法写入磁盘: %@", result.errorText);
        if (m_delegate)
            m_delegate->downloadErrorDisk(*this);
        return;
    }
    switch (fetchOutcome(result)) {
    case FetchOutcome::Ok:
        logWrite("软件下载成功");
        if (m_delegate)
            m_delegate->downloadReady(*this, m_saveTo);
        return;
    case FetchOutcome::Network:
        logWrite("网络连接错误");
        retry();
        if (m_delegate)
            m_delegate->downloadErrorNetwork(*this);
        return;
    case FetchOutcome::Server:
        logWrite("服务器返回错误");
        retry();
        if (m_delegate)
            m_delegate->downloadErrorServer(*this);
        return;
    }
}

void UpgradeDownload::retry()
{
    const qint64 n = m_retryCount++;
    if (n < maxRetries) {
        const qint64 delay = retryDelaySeconds(n, m_random());
        logWrite("%lld秒后重新尝试下载软件", delay);
        m_retryPending = true;
        m_scheduler.after(
            delay, [self = shared_from_this()] { self->request(self->m_downloadURL.toString()); });
        return;
    }
    if (m_delegate)
        m_delegate->downloadAbort(*this);
}

} // namespace Presenter
