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
{
    // Queued: the task posts from its thread, the handlers run on ours.
    connect(this, &UpgradeController::notifySuccess, this, &UpgradeController::notifySuccessMain,
        Qt::QueuedConnection);
    connect(this, &UpgradeController::notifyFailureWithError, this,
        &UpgradeController::notifyFailureWithErrorMain, Qt::QueuedConnection);
}

UpgradeController::~UpgradeController()
{
    // The checks may outlive us in their pending work; they must not call back.
    for (const std::weak_ptr<UpgradeInfo> &check : std::as_const(m_checks)) {
        if (const std::shared_ptr<UpgradeInfo> info = check.lock())
            info->setDelegate(nullptr);
    }
    if (m_upgradeDownload)
        m_upgradeDownload->setDelegate(nullptr);
}

bool UpgradeController::checkAllowed(qint64 now, qint64 last)
{
    const quint64 n = quint64(now), l = quint64(last);
    return l >= n || n - l > quint64(minimumIntervalSeconds - 1);
}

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
        logWrite("正在准备下载%@版本，更新当前版本%@", version, m_runningVersion);
        updatePrompt(localized("PromptUpgradeDownload", QStringLiteral("正在下载最新版本程序，请耐心等待")));
        m_expectedDigest = m_upgradeInfo->appMD5();
        m_percentShown = -1;
        QFile::remove(m_imagePath);
        QDir().mkpath(QFileInfo(m_imagePath).absolutePath());
        m_upgradeDownload = UpgradeDownload::create({m_fetch, m_scheduler, m_site, m_imagePath, m_random});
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
    QThreadPool::globalInstance()->start(
        [self = QPointer<UpgradeController>(this), image = imageFile, mountParent = m_mountParent,
            installPath = m_installPath, running = m_runningBundle] {
            const QString error = extractDMG(image, mountParent, installPath, running);
            if (!self)
                return;
            if (error.isEmpty())
                emit self->notifySuccess();
            else
                emit self->notifyFailureWithError(error);
        });
}

void UpgradeController::downloadAbort(UpgradeDownload &)
{
    updatePrompt(localized("PromptNetworkError", QStringLiteral("网络出错，请检查网络连接")));
    if (m_upgradeDownload)
        m_upgradeDownload->setDelegate(nullptr);
    m_upgradeDownload.reset();
}

void UpgradeController::downloadErrorNetwork(UpgradeDownload &)
{
    updatePrompt(localized("PromptNetworkError", QStringLiteral("网络出错，请检查网络连接")));
}

void UpgradeController::downloadErrorServer(UpgradeDownload &)
{
    updatePrompt(localized("PromptServerError", QStringLiteral("服务端出错，稍后将自动重试")));
}

void UpgradeController::downloadProgress(UpgradeDownload &, qint64 received, qint64 total)
{
    // The window only: one step per percent, never a log line.
    if (total <= 0 || received < 0)
        return;
    const int percent = int(qMin<qint64>(100, received * 100 / total));
    if (percent == m_percentShown)
        return;
    m_percentShown = percent;
    updatePrompt(
        localized("PromptDownloadProgress", QStringLiteral("正在下载最新版本程序，请耐心等待（%1%）"))
            .arg(percent));
}

QString extractDMG(const QString &image, const QString &mountParent, const QString &installPath,
    const QString &runningBundle)
{
    const QString mountPoint = DiskImage::freshMountPoint(mountParent);
    QString error;
    if (!DiskImage::attach(image, mountPoint, &error)) {
        logWrite("挂载DMG %@", image);
        return error;
    }
    QString outcome;
    if (!QDir(mountPoint).isReadable()) {
        outcome = QStringLiteral("cannot read %1").arg(mountPoint);
        logWrite("Couldn't enumerate contents of archive mounted at %@: %@", mountPoint, outcome);
    } else if (const QStringList bundles = ApplicationBundle::bundlesIn(mountPoint); bundles.isEmpty()) {
        // An archive without the application installs nothing and keeps the
        // old one: that is a failure, not a success.
        outcome = QStringLiteral("no application bundle in %1").arg(image);
    } else {
        logWrite("应用程序写入目录: %@", installPath);
        logWrite("卸载应用程序");
        if (!BundleInstaller::install(bundles.first(), installPath, &error)) {
            outcome = error;
        } else {
            if (!error.isEmpty())
                logWrite("%@", error);
            // A bundle run from elsewhere goes once the new one is in place;
            // a system install is never touched.
            const QString running = QFileInfo(runningBundle).canonicalFilePath();
            if (!running.isEmpty() && running != QFileInfo(installPath).canonicalFilePath()
                && !BundleInstaller::removeBundle(running, &error))
                logWrite("%@", error);
        }
    }
    if (!DiskImage::detach(mountPoint))
        logWrite("取消挂载失败 %@，信息: %@", mountPoint, QStringLiteral("cannot remove the folder"));
    return outcome;
}

void UpgradeController::notifySuccessMain()
{
    m_installing = false;
    const QString executable = ApplicationBundle::executableOf(m_installPath);
    // The menu, and start at login when it is on, now start the new bundle.
    QString icon = m_installPath + QStringLiteral("/share/icons/hicolor/scalable/apps/presenter.svg");
    if (!QFileInfo::exists(icon))
        icon.clear();
    MenuEntry::write(m_menuEntryPath, executable, icon);
    if (m_config.autoStart() && !m_autostartPath.isEmpty())
        AutostartEntry(m_autostartPath, executable).write(true);

    const QString location = MenuEntry::executableOf(m_menuEntryPath);
    if (location == executable) {
        updatePrompt(localized("PromptRelaunch", QStringLiteral("软件正在自动重启...")));
        if (m_relaunch)
            m_relaunch(executable);
    } else {
        updatePrompt(localized("PromptLaunch", QStringLiteral("请退出软件并从Launchpad中重新打开")));
        logWrite(
            "无法启动缺省目录下的应用程序: \n%@", location.isEmpty() ? std::optional<QString>() : location);
    }
    m_scheduler.after(holdSeconds, [self = QPointer<UpgradeController>(this)] {
        if (self)
            self->upgradeDone();
    });
}

void UpgradeController::notifyFailureWithErrorMain(const QString &error)
{
    m_installing = false;
    installationFailed(error);
}

void UpgradeController::installationFailed(const QString &error)
{
    updatePrompt(localized("PromptInstallError", QStringLiteral("软件升级失败")));
    logWrite("软件升级失败：%@", error.isEmpty() ? std::optional<QString>() : error);
    upgradeDone();
}

void UpgradeController::upgradeDone()
{
    if (m_upgradeDownload)
        m_upgradeDownload->setDelegate(nullptr);
    m_upgradeDownload.reset();
    m_upgradeInfo.reset();
}

} // namespace Presenter
