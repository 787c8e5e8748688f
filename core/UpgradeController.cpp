#include "core/UpgradeController.h"

#include "base/Clock.h"
#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/bundle/BundleInstaller.h"
#include "platform/bundle/DiskImage.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/MenuEntry.h"
#include "settings/LocalConfig.h"
#include "upgrade/Scheduler.h"
#include "upgrade/VersionCompare.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace Presenter {

UpgradeController::UpgradeController(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_config(parts.config)
    , m_clock(parts.clock)
    , m_scheduler(parts.scheduler)
    , m_fetch(parts.fetch)
    , m_site(parts.site)
    , m_runningVersion(parts.runningVersion)
    , m_runningBundle(parts.runningBundle)
    , m_installPath(parts.installPath)
    , m_imagePath(parts.imagePath)
    , m_mountParent(parts.mountParent)
    , m_menuEntryPath(parts.menuEntryPath)
    , m_autostartPath(parts.autostartPath)
    , m_prompt(parts.prompt)
    , m_relaunch(parts.relaunch)
    , m_random(parts.random)
    , m_freeBytes(parts.freeBytes)
    , m_trialMs(parts.trialMs)
    , m_downloadIdleMs(parts.downloadIdleMs)
{
    m_pool.setMaxThreadCount(1);
    // Queued: the task posts from its thread, the handlers run on ours.
    connect(this, &UpgradeController::notifySuccess, this, &UpgradeController::notifySuccessMain,
        Qt::QueuedConnection);
    connect(this, &UpgradeController::notifyFailureWithError, this,
        &UpgradeController::notifyFailureWithErrorMain, Qt::QueuedConnection);
}

UpgradeController::~UpgradeController()
{
    stopInstall();
    // The checks may outlive us in their pending work; they must not call back.
    for (const std::weak_ptr<UpgradeInfo> &check : std::as_const(m_checks)) {
        if (const std::shared_ptr<UpgradeInfo> info = check.lock())
            info->setDelegate(nullptr);
    }
    if (m_upgradeDownload)
        m_upgradeDownload->setDelegate(nullptr);
}

// With the 600 second interval, now 1000 and last 400 give 600 > 599, allowed; last 401 gives 599,
// refused. A last equal to or later than now is allowed by the first test.
bool UpgradeController::checkAllowed(qint64 now, qint64 last)
{
    const quint64 n = quint64(now), l = quint64(last);
    return l >= n || n - l > quint64(minimumIntervalSeconds - 1);
}

// Reads through the device rather than loading the whole file. Failure to open and failure to read
// both give an empty string, which downloadReady() treats as a mismatch.
QString UpgradeController::fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString UpgradeController::packageManagerText()
{
    return localized("PromptPackageManager", QStringLiteral("此安装的更新由软件包管理器提供"));
}

void UpgradeController::updatePrompt(const QString &text)
{
    if (m_prompt)
        m_prompt(text);
}

void UpgradeController::upgradeRequest()
{
    if (inProgress()) {
        logWrite("正在进行软件升级");
        return;
    }
    if (m_runningBundle.isEmpty()) {
        // Replacing files a package owns would leave the package manager
        // and the disk disagreeing; a user-level copy would shadow it.
        logWrite("此安装由软件包管理器更新，不下载新版本");
        updatePrompt(packageManagerText());
        return;
    }
    if (!m_site.isValid() || m_site.isEmpty()) {
        // Nothing to ask: say so rather than retry an address that is none.
        logWrite("未配置更新网站，无法检查软件更新");
        updatePrompt(localized("PromptNoUpdateSite", QStringLiteral("未配置更新网站")));
        return;
    }
    const qint64 now = m_clock.unixSeconds();
    if (!checkAllowed(now, m_config.lastUpdateTime())) {
        logWrite("软件升级检查过于频繁，稍后再试");
        return;
    }
    m_config.setLastUpdateTime(now);
    updatePrompt(localized("PromptUpgradeInfo", QStringLiteral("正在获取最新程序信息，请稍候！")));
    m_upgradeInfo = UpgradeInfo::create({m_fetch, m_scheduler, m_site, m_random});
    m_upgradeInfo->setDelegate(this);
    m_checks.append(m_upgradeInfo);
    m_upgradeInfo->request();
}

void UpgradeController::infoReady(UpgradeInfo &)
{
    // The release is read from the check held, not the one reporting: a
    // weekly repeat of a finished check finds none.
    const QString version = m_upgradeInfo ? m_upgradeInfo->appVersion() : QString();
    if (version.isNull()) {
        updatePrompt(localized("PromptInvalidate", QStringLiteral("从服务器获取信息错误")));
    } else if (isNewerVersion(version, m_runningVersion)) {
        // The version file may not send us to this machine unless the site
        // itself is here: the same rule as for a redirect.
        const QString address = m_upgradeInfo->appUrl();
        QString reason;
        if (!address.isEmpty()
            && !isAllowedRedirect(UpgradeInfo::versionFileUrl(m_site), QUrl(address), &reason)) {
            logWrite("程序下载地址不可用: %@", reason);
            updatePrompt(localized("PromptInvalidate", QStringLiteral("从服务器获取信息错误")));
            m_upgradeInfo.reset();
            return;
        }
        logWrite("正在准备下载%@版本，更新当前版本%@", version, m_runningVersion);
        updatePrompt(localized("PromptUpgradeDownload", QStringLiteral("正在下载最新版本程序，请耐心等待")));
        m_expectedDigest = m_upgradeInfo->appMD5();
        m_releaseVersion = version;
        m_percentShown = -1;
        QFile::remove(m_imagePath);
        QDir().mkpath(QFileInfo(m_imagePath).absolutePath());
        m_upgradeDownload = UpgradeDownload::create(
            {m_fetch, m_scheduler, m_site, m_imagePath, m_random, m_downloadIdleMs});
        m_upgradeDownload->setDelegate(this);
        m_upgradeDownload->request(m_upgradeInfo->appUrl());
    } else {
        updatePrompt(localized("PromptLast", QStringLiteral("软件版本已经时最新的了")));
    }
    m_upgradeInfo.reset();
}

void UpgradeController::infoAbort(UpgradeInfo &)
{
    m_upgradeInfo.reset();
}

// The check may still have a retry pending; checkEnded() then keeps it, and the upgrade remains in
// progress.
void UpgradeController::infoErrorNetwork(UpgradeInfo &info)
{
    updatePrompt(localized("PromptNetworkError", QStringLiteral("网络出错，请检查网络连接")));
    checkEnded(info);
}

void UpgradeController::infoErrorServer(UpgradeInfo &info)
{
    updatePrompt(localized("PromptInvalidate", QStringLiteral("从服务器获取信息错误")));
    checkEnded(info);
}

void UpgradeController::checkEnded(UpgradeInfo &info)
{
    // An unreadable file is not fetched again: the check is over, and a
    // later request may start another.
    if (m_upgradeInfo.get() == &info && !info.retryPending())
        m_upgradeInfo.reset();
}

void UpgradeController::downloadReady(UpgradeDownload &, const QString &imageFile)
{
    // Nothing unverified is installed, and nothing unverified stays on disk.
    const QString digest = fileDigest(imageFile);
    if (m_expectedDigest.isEmpty() || digest.isEmpty()
        || digest.compare(m_expectedDigest, Qt::CaseInsensitive) != 0) {
        QFile::remove(imageFile);
        installationFailed({});
        return;
    }
    logWrite("安装应用程序");
    updatePrompt(localized("PromptInstall", QStringLiteral("正在自动安装新软件，请稍候")));
    m_installing = true;
    auto job = std::make_shared<InstallJob>();
    job->image = imageFile;
    job->mountParent = m_mountParent;
    job->installPath = m_installPath;
    job->version = m_releaseVersion;
    job->trialMs = m_trialMs;
    job->freeBytes = m_freeBytes;
    m_job = job;
    m_pool.start([self = QPointer<UpgradeController>(this), job] {
        const QString error = extractDMG(*job);
        if (!self)
            return;
        if (error.isEmpty())
            emit self->notifySuccess();
        else
            emit self->notifyFailureWithError(error);
    });
}

bool UpgradeController::stopInstall(int waitMs)
{
    if (!m_job)
        return true;
    m_job->cancel = true;
    if (!m_pool.waitForDone(waitMs))
        return false;
    // Swapped in but never started: the old bundle comes back, as nothing
    // showed that the new one runs.
    if (m_installing && !m_job->aside.isEmpty()) {
        QString error;
        if (BundleInstaller::restore(m_installPath, m_job->aside, &error))
            logWrite("升级被中止，已恢复原来的版本");
        else
            logWrite("升级被中止，无法恢复原来的版本: %@", error);
    }
    m_installing = false;
    m_job.reset();
    return true;
}

QStringList UpgradeController::removeLeftovers(const QString &installPath, const QString &mountParent)
{
    QStringList removed = BundleInstaller::removeLeftovers(installPath);
    if (!mountParent.isEmpty())
        removed << DiskImage::removeLeftovers(mountParent);
    return removed;
}

void UpgradeController::downloadAbort(UpgradeDownload &)
{
    // The failure's own text follows at once and stays.
    updatePrompt(localized("PromptNetworkError", QStringLiteral("网络出错，请检查网络连接")));
    m_upgradeDownload.reset();
}

void UpgradeController::downloadErrorNetwork(UpgradeDownload &download)
{
    updatePrompt(localized("PromptNetworkError", QStringLiteral("网络出错，请检查网络连接")));
    downloadEnded(download);
}

void UpgradeController::downloadErrorServer(UpgradeDownload &download)
{
    updatePrompt(localized("PromptServerError", QStringLiteral("服务端出错，稍后将自动重试")));
    downloadEnded(download);
}

void UpgradeController::downloadErrorDisk(UpgradeDownload &download)
{
    updatePrompt(localized("PromptDiskFull", QStringLiteral("磁盘空间不足，软件升级失败")));
    downloadEnded(download);
}

void UpgradeController::downloadEnded(UpgradeDownload &download)
{
    // A failure with no retry to come ends the download.
    if (m_upgradeDownload.get() == &download && !download.retryPending()) {
        m_upgradeDownload->setDelegate(nullptr);
        m_upgradeDownload.reset();
    }
}

void UpgradeController::downloadProgress(UpgradeDownload &, qint64 received, qint64 total)
{
    // The window only: one step per percent, never a log line.
    if (total <= 0 || received < 0)
        return;
    // For example, 512 of 2048 bytes gives 25. The cap keeps the figure at 100 if more arrives
    // than was announced, and the guard above excludes division by zero.
    const int percent = int(qMin<qint64>(100, received * 100 / total));
    if (percent == m_percentShown)
        return;
    m_percentShown = percent;
    updatePrompt(
        localized("PromptDownloadProgress", QStringLiteral("正在下载最新版本程序，请耐心等待（%1%）"))
            .arg(percent));
}

QString extractDMG(InstallJob &job)
{
    const QString mountPoint = DiskImage::freshMountPoint(job.mountParent);
    QString error;
    DiskImage::Limits limits;
    limits.cancel = &job.cancel;
    if (!DiskImage::attach(job.image, mountPoint, &error, limits)) {
        logWrite("挂载DMG %@", job.image);
        return error;
    }
    QString outcome;
    if (!QDir(mountPoint).isReadable()) {
        outcome = QStringLiteral("cannot read %1").arg(mountPoint);
        logWrite("Couldn't enumerate contents of archive mounted at %@: %@", mountPoint, outcome);
    } else if (const QStringList bundles = ApplicationBundle::bundlesIn(mountPoint); bundles.isEmpty()) {
        // An archive without the application installs nothing and keeps the
        // old one: that is a failure, not a success.
        outcome = QStringLiteral("no application bundle in %1").arg(job.image);
    } else {
        logWrite("应用程序写入目录: %@", job.installPath);
        logWrite("卸载应用程序");
        BundleInstaller::Options options;
        // A release that cannot even tell its version never replaces one
        // that runs.
        options.trial = [&job](const QString &bundle, QString *why) {
            *why = BundleInstaller::tryVersion(bundle, job.version, job.trialMs, &job.cancel);
            return why->isEmpty();
        };
        options.freeBytes = job.freeBytes;
        options.maxBytes = limits.maxBytes;
        options.keepOld = true;
        options.cancel = &job.cancel;
        QString aside;
        if (!BundleInstaller::install(bundles.first(), job.installPath, &error, options, &aside)) {
            outcome = error;
            job.diskFull = error.startsWith(QLatin1String("not enough disk space"));
        } else {
            job.aside = aside;
        }
    }
    if (!DiskImage::detach(mountPoint))
        logWrite("取消挂载失败 %@，信息: %@", mountPoint, QStringLiteral("cannot remove the folder"));
    return outcome;
}

void pointEntriesAt(const QString &bundle, const QString &menuEntryPath, const QString &autostartPath)
{
    const QString executable = ApplicationBundle::executableOf(bundle);
    QString icon = bundle + QStringLiteral("/share/icons/hicolor/scalable/apps/presenter.svg");
    if (!QFileInfo::exists(icon))
        icon.clear();
    MenuEntry::write(menuEntryPath, executable, icon);
    if (!autostartPath.isEmpty())
        AutostartEntry(autostartPath, executable).write(true);
}

void UpgradeController::notifySuccessMain()
{
    m_installing = false;
    const QString aside = m_job ? m_job->aside : QString();
    m_job.reset();
    const QString executable = ApplicationBundle::executableOf(m_installPath);
    // The menu, and start at login when it is on, now start the new bundle.
    pointEntriesAt(m_installPath, m_menuEntryPath, m_config.autoStart() ? m_autostartPath : QString());

    const QString running = QFileInfo(m_runningBundle).canonicalFilePath();
    const QString elsewhere
        = !running.isEmpty() && running != QFileInfo(m_installPath).canonicalFilePath() ? running : QString();
    const QString location = MenuEntry::executableOf(m_menuEntryPath);
    if (location == executable && m_relaunch) {
        updatePrompt(localized("PromptRelaunch", QStringLiteral("软件正在自动重启...")));
        // The old bundle stays aside until the new release has shown it starts.
        m_relaunch({executable, m_releaseVersion, m_installPath, aside, elsewhere});
    } else {
        updatePrompt(localized("PromptLaunch", QStringLiteral("请退出软件并从Launchpad中重新打开")));
        logWrite(
            "无法启动缺省目录下的应用程序: \n%@", location.isEmpty() ? std::optional<QString>() : location);
        QString error;
        if (!aside.isEmpty() && !QDir(aside).removeRecursively())
            logWrite("%@", QStringLiteral("the old bundle at %1 could not be removed completely").arg(aside));
        if (!elsewhere.isEmpty() && !BundleInstaller::removeBundle(elsewhere, &error))
            logWrite("%@", error);
    }
    m_scheduler.after(holdSeconds, [self = QPointer<UpgradeController>(this)] {
        if (self)
            self->upgradeDone();
    });
}

void UpgradeController::notifyFailureWithErrorMain(const QString &error)
{
    m_installing = false;
    const bool diskFull = m_job && m_job->diskFull;
    m_job.reset();
    installationFailed(error);
    if (diskFull)
        updatePrompt(localized("PromptDiskFull", QStringLiteral("磁盘空间不足，软件升级失败")));
}

// Shared by a digest mismatch, which passes an empty error, and a failed installation. The state
// is released at once, so only the minimum interval delays another attempt.
void UpgradeController::installationFailed(const QString &error)
{
    updatePrompt(localized("PromptInstallError", QStringLiteral("软件升级失败")));
    logWrite("软件升级失败：%@", error.isEmpty() ? std::optional<QString>() : error);
    upgradeDone();
}

// Harmless when nothing is held. The check's delegate is left set here; the destructor clears it
// through m_checks.
void UpgradeController::upgradeDone()
{
    if (m_upgradeDownload)
        m_upgradeDownload->setDelegate(nullptr);
    m_upgradeDownload.reset();
    m_upgradeInfo.reset();
}

} // namespace Presenter
