#include "upgrade/UpgradeInfo.h"

#include "diagnostics/Log.h"
#include "upgrade/RetryDelay.h"
#include "upgrade/Scheduler.h"

#include <cstdlib>

namespace Presenter {

std::shared_ptr<UpgradeInfo> UpgradeInfo::create(const Parts &parts)
{
    return std::shared_ptr<UpgradeInfo>(new UpgradeInfo(parts));
}

UpgradeInfo::UpgradeInfo(const Parts &parts)
    : m_fetch(parts.fetch)
    , m_scheduler(parts.scheduler)
    , m_site(parts.site)
    , m_random(parts.random ? parts.random : [] { return quint32(std::rand()); })
{ }

QUrl UpgradeInfo::versionFileUrl(const QUrl &site)
{
    QUrl url = site;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/K720/skarnoval/linux/version.xml"));
    return url;
}

void UpgradeInfo::request()
{
    // The retry that was waited for is this call, so nothing is pending any more. Clearing the
    // status and data keeps an old answer from being read as the new one.
    m_retryPending = false;
    m_statusCode = 0;
    m_versionData.clear();
    HttpRequest request;
    request.service = QStringLiteral("update");
    request.url = versionFileUrl(m_site);
    request.maxResponseBytes = maxFileBytes;
    // The version file needs no progress reports, so that callback is left empty.
    m_fetch(request, [self = shared_from_this()](const HttpResult &result) { self->finished(result); }, {});
}

void UpgradeInfo::finished(const HttpResult &result)
{
    m_statusCode = result.status;
    // Stored for failures too, and before the switch because versionParser() reads the member
    // rather than the result.
    m_versionData = result.body;
    switch (fetchOutcome(result)) {
    case FetchOutcome::Ok:
        logWrite("版本请求成功");
        versionParser();
        return;
    case FetchOutcome::Network:
        logWrite("网络错误");
        retry();
        if (m_delegate)
            m_delegate->infoErrorNetwork(*this);
        return;
    case FetchOutcome::Server:
        logWrite("服务器返回错误");
        // retry() runs first, so m_retryPending is already set when the delegate hears of an error
        // that will be tried again. On the last failure it stays false and infoAbort() comes
        // before the error.
        retry();
        if (m_delegate)
            m_delegate->infoErrorServer(*this);
        return;
    }
}

void UpgradeInfo::retry()
{
    // n is the count before this failure: 0, 1 and 2 wait 5, 20 and 45 seconds plus 0 to 4 random
    // ones, and 3 aborts. request() leaves the count as it is.
    const qint64 n = m_retryCount++;
    if (n < maxRetries) {
        const qint64 delay = retryDelaySeconds(n, m_random());
        logWrite("%lld秒后重新尝试获取版本信息", delay);
        m_retryPending = true;
        m_scheduler.after(delay, [self = shared_from_this()] { self->request(); });
        return;
    }
    if (m_delegate)
        m_delegate->infoAbort(*this);
}

bool UpgradeInfo::versionParser()
{
    const QList<VersionFileEvent> events = parseVersionFile(m_versionData, m_release);
    bool ended = false;
    // A file of thousands of values may not fill the log: the first ones
    // are written, the rest counted in one line.
    qint64 logged = 0, unlogged = 0;
    auto countUnlogged = [&unlogged] {
        if (unlogged > 0)
            logWrite("…另有%lld个值未写入日志", unlogged);
        unlogged = 0;
    };
    for (const VersionFileEvent &event : events) {
        if (event.kind != VersionFileEvent::Value)
            countUnlogged();
        switch (event.kind) {
        case VersionFileEvent::Value:
            if (logged >= maxLoggedValues) {
                ++unlogged;
                break;
            }
            ++logged;
            switch (event.field) {
            case VersionField::Version:
                logWrite("程序版本: %@", event.text);
                break;
            case VersionField::Code:
                logWrite("程序版本码: %@", event.text);
                break;
            case VersionField::Name:
                logWrite("程序名称: %@", event.text);
                break;
            case VersionField::Url:
                logWrite("程序下载地址: %@", event.text);
                break;
            case VersionField::Time:
                logWrite("程序发布时间: %@", event.text);
                break;
            case VersionField::Size:
                logWrite("程序字节数: %@", event.text);
                break;
            case VersionField::Md5:
                logWrite("程序MD5: %@", event.text);
                break;
            case VersionField::None:
                break;
            }
            break;
        case VersionFileEvent::Complete:
            ended = true;
            logWrite("版本信息提取完成");
            if (m_delegate)
                m_delegate->infoReady(*this);
            m_scheduler.after(repeatSeconds, [self = shared_from_this()] { self->request(); });
            break;
        case VersionFileEvent::Error:
            ended = true;
            logWrite("版本信息解析错误");
            if (m_delegate)
                m_delegate->infoErrorServer(*this);
            break;
        }
    }
    countUnlogged();
    // A well-formed file of another kind is as unreadable as a broken one;
    // left unanswered, the check would hold every later one off.
    if (!ended) {
        logWrite("版本信息解析错误");
        if (m_delegate)
            m_delegate->infoErrorServer(*this);
    }
    return true;
}

} // namespace Presenter
