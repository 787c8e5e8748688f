#pragma once

#include "upgrade/HttpFetch.h"
#include "upgrade/UpgradeDownload.h"
#include "upgrade/UpgradeInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace Presenter {

class Clock;
class LocalConfig;
class Scheduler;

// The upgrade on the user's request: the version check, the download, its
// digest, the installation of the new bundle on a background thread and
// the relaunch. Every step is one line in the upgrade window and the log.
// Main thread, except the installation task.
class UpgradeController : public QObject, public UpgradeInfoDelegate, public UpgradeDownloadDelegate
{
    Q_OBJECT

public:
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
        // Ends this instance and starts `executable` once it has.
        std::function<void(const QString &executable)> relaunch;
        std::function<quint32()> random;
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

    void infoReady(UpgradeInfo &info) override;
    void infoAbort(UpgradeInfo &info) override;
    void infoErrorNetwork(UpgradeInfo &info) override;
    void infoErrorServer(UpgradeInfo &info) override;

    void downloadReady(UpgradeDownload &download, const QString &imageFile) override;
    void downloadAbort(UpgradeDownload &download) override;
    void downloadErrorNetwork(UpgradeDownload &download) override;
    void downloadErrorServer(UpgradeDownload &download) override;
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
    std::function<void(const QString &)> m_relaunch;
    std::function<quint32()> m_random;

    std::shared_ptr<UpgradeInfo> m_upgradeInfo;
    std::shared_ptr<UpgradeDownload> m_upgradeDownload;
    // Every check made, for their weekly repeats.
    QList<std::weak_ptr<UpgradeInfo>> m_checks;
    QString m_expectedDigest;
    bool m_installing = false;
    int m_percentShown = -1;
};

// The installation task: attaches the archive, swaps its bundle in at the
// install path, removes a running bundle elsewhere and detaches. Runs on a
// background thread; touches nothing but the files. An empty answer is
// success, else the reason.
QString extractDMG(const QString &image, const QString &mountParent, const QString &installPath,
    const QString &runningBundle);

} // namespace Presenter
