#pragma once

#include "upgrade/HttpFetch.h"
#include "upgrade/UpgradeDownload.h"
#include "upgrade/UpgradeInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

namespace Presenter {

class Clock;
class LocalConfig;
class Scheduler;
struct InstallJob;

// The upgrade on the user's request: the version check, the download, its
// digest, the installation of the new bundle on a background thread and
// the relaunch. Every step is one line in the upgrade window and the log.
// Main thread, except the installation task.
class UpgradeController : public QObject, public UpgradeInfoDelegate, public UpgradeDownloadDelegate
{
    Q_OBJECT

public:
    // A new bundle swapped in at the install path, still to show that it
    // starts; the old one waits aside until then.
    struct Installed
    {
        QString executable; // the new release's
        QString version;
        QString installPath;
        QString aside; // the old bundle, hidden; empty when there was none
        QString runningBundle; // a bundle run from elsewhere, removed once the new one runs
    };

    struct Parts
    {
        LocalConfig &config;
        const Clock &clock;
        Scheduler &scheduler;
        HttpFetch fetch;
        QUrl site; // the update site; none leaves every check failing
        QString runningVersion;
        QString runningBundle; // empty for a system install
        QString installPath;
        QString imagePath; // where the download is written
        QString mountParent; // where the archive is attached
        QString menuEntryPath;
        QString autostartPath;
        // Shows a text in the upgrade window.
        std::function<void(const QString &)> prompt;
        // Ends this instance and starts the new release once it has.
        std::function<void(const Installed &installed)> relaunch;
        std::function<quint32()> random;
        // Free bytes on a folder's file system; the system's when unset.
        std::function<qint64(const QString &folder)> freeBytes = {};
        // How long the new release's program may take to tell its version.
        int trialMs = 10000;
        // The download ends after this long without a byte.
        int downloadIdleMs = UpgradeDownload::idleTimeoutMs;
    };

    explicit UpgradeController(const Parts &parts, QObject *parent = nullptr);
    ~UpgradeController() override;

    static constexpr qint64 minimumIntervalSeconds = 600;
    static constexpr qint64 holdSeconds = 86400;

    // Whether a request at `now` may go on after one at `last`: unsigned, so
    // a stored time in the future never blocks.
    static bool checkAllowed(qint64 now, qint64 last);
    // Lower-case MD5 of a file, empty when it cannot be read.
    static QString fileDigest(const QString &path);

    void upgradeRequest();
    void updatePrompt(const QString &text);
    QString installPath() const { return m_installPath; }
    void upgradeDone();

    bool inProgress() const { return m_upgradeInfo || m_upgradeDownload; }
    bool isInstalling() const { return m_installing; }
    // Ends a running installation: cancels it, waits for it up to `waitMs`
    // and leaves the old bundle in place with nothing temporary behind.
    // True when nothing runs any more.
    bool stopInstall(int waitMs = 10000);

    // Removes what ended updates left: hidden copies beside the install
    // path and extraction folders, only those whose process has ended.
    // Returns what it removed (or moved back).
    static QStringList removeLeftovers(const QString &installPath, const QString &mountParent);

    // The window's text for a system install.
    static QString packageManagerText();

    void infoReady(UpgradeInfo &info) override;
    void infoAbort(UpgradeInfo &info) override;
    void infoErrorNetwork(UpgradeInfo &info) override;
    void infoErrorServer(UpgradeInfo &info) override;

    void downloadReady(UpgradeDownload &download, const QString &imageFile) override;
    void downloadAbort(UpgradeDownload &download) override;
    void downloadErrorNetwork(UpgradeDownload &download) override;
    void downloadErrorServer(UpgradeDownload &download) override;
    void downloadErrorDisk(UpgradeDownload &download) override;
    void downloadProgress(UpgradeDownload &download, qint64 received, qint64 total) override;

signals:
    // The installation task's outcome, posted to the main thread.
    void notifySuccess();
    void notifyFailureWithError(const QString &error);

private:
    void notifySuccessMain();
    void notifyFailureWithErrorMain(const QString &error);
    void installationFailed(const QString &error);
    void checkEnded(UpgradeInfo &info);
    void downloadEnded(UpgradeDownload &download);

    LocalConfig &m_config;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    HttpFetch m_fetch;
    QUrl m_site;
    QString m_runningVersion;
    QString m_runningBundle;
    QString m_installPath;
    QString m_imagePath;
    QString m_mountParent;
    QString m_menuEntryPath;
    QString m_autostartPath;
    std::function<void(const QString &)> m_prompt;
    std::function<void(const Installed &)> m_relaunch;
    std::function<quint32()> m_random;
    std::function<qint64(const QString &)> m_freeBytes;
    int m_trialMs;
    int m_downloadIdleMs;

    std::shared_ptr<UpgradeInfo> m_upgradeInfo;
    std::shared_ptr<UpgradeDownload> m_upgradeDownload;
    // Every check made, for their weekly repeats.
    QList<std::weak_ptr<UpgradeInfo>> m_checks;
    QString m_expectedDigest;
    QString m_releaseVersion;
    bool m_installing = false;
    std::shared_ptr<InstallJob> m_job;
    QThreadPool m_pool;
    int m_percentShown = -1;
};

// What the installation task is given and leaves.
struct InstallJob
{
    QString image;
    QString mountParent;
    QString installPath;
    QString version; // the release's, which its program must tell
    int trialMs = 10000;
    std::function<qint64(const QString &folder)> freeBytes;
    std::atomic_bool cancel = false;
    QString aside; // set on success: the old bundle kept aside
    bool diskFull = false; // set on failure when the disk lacked the room
};

// Points the menu entry, and the start-at-login entry when its path is
// given, at the bundle's program.
void pointEntriesAt(const QString &bundle, const QString &menuEntryPath, const QString &autostartPath);

// The installation task: attaches the archive, tries its bundle's program,
// swaps the bundle in at the install path keeping the old one aside, and
// detaches. Runs on a background thread; touches nothing but the files. An
// empty answer is success, else the reason.
QString extractDMG(InstallJob &job);

} // namespace Presenter
