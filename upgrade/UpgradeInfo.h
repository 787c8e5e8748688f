#pragma once

#include "upgrade/HttpFetch.h"
#include "upgrade/VersionFile.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace Presenter {

class Scheduler;
class UpgradeInfo;

// The outcome of a version check.
class UpgradeInfoDelegate
{
public:
    virtual ~UpgradeInfoDelegate() = default;
    // A complete file was read; the check holds the release.
    virtual void infoReady(UpgradeInfo &info) = 0;
    // The retries are used up; nothing further is fetched.
    virtual void infoAbort(UpgradeInfo &info) = 0;
    virtual void infoErrorNetwork(UpgradeInfo &info) = 0;
    // A status other than 200 or a file that cannot be read.
    virtual void infoErrorServer(UpgradeInfo &info) = 0;
};

// Fetches the update site's version file and reads the newest release from
// it. Failed fetches are retried three times in the object's whole life;
// once a file was read it is fetched again a week later, for as long as the
// process runs. Pending work keeps the object alive, so it is always made
// through create(). Main thread only.
class UpgradeInfo : public std::enable_shared_from_this<UpgradeInfo>
{
public:
    struct Parts
    {
        HttpFetch fetch;
        Scheduler &scheduler;
        QUrl site; // the update site's origin
        // Spreads the retries; the process's standard generator when empty.
        std::function<quint32()> random;
    };

    static std::shared_ptr<UpgradeInfo> create(const Parts &parts);

    static QUrl versionFileUrl(const QUrl &site);
    static constexpr qint64 repeatSeconds = 604800;
    static constexpr qint64 maxFileBytes = 256 * 1024;
    // Value lines written to the log per file; the rest are counted.
    static constexpr qint64 maxLoggedValues = 50;

    void setDelegate(UpgradeInfoDelegate *delegate) { m_delegate = delegate; }
    UpgradeInfoDelegate *delegate() const { return m_delegate; }

    void request();
    void retry();
    bool versionParser();

    const ReleaseInfo &release() const { return m_release; }
    QString appVersion() const { return m_release.appVersion; }
    QString appUrl() const { return m_release.appUrl; }
    QString appMD5() const { return m_release.appMD5; }
    qint64 statusCode() const { return m_statusCode; }
    qint64 retryCount() const { return m_retryCount; }
    // A failed fetch will be tried again.
    bool retryPending() const { return m_retryPending; }

private:
    explicit UpgradeInfo(const Parts &parts);
    void finished(const HttpResult &result);

    HttpFetch m_fetch;
    Scheduler &m_scheduler;
    QUrl m_site;
    std::function<quint32()> m_random;
    UpgradeInfoDelegate *m_delegate = nullptr;
    QByteArray m_versionData;
    qint64 m_statusCode = 0;
    qint64 m_retryCount = 0;
    bool m_retryPending = false;
    ReleaseInfo m_release;
};

} // namespace Presenter
