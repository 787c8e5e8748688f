/*
 * Drives UpgradeController from the request to the point where the new release would be launched,
 * then tests RelaunchTrial, which decides whether that release stays. Most controller tests build
 * a Rig, call upgradeRequest() and release the site's answers one at a time with site.answer():
 * the first is the version file, the next the download. Time moves when a test advances the manual
 * clock or scheduler, except during an install and a relaunch trial, which run real processes and
 * are waited for in real time. Each test gets a fresh home folder from init(), and all files it
 * checks lie under that folder.
 */
#include "core/RelaunchTrial.h"
#include "core/UpgradeController.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/desktop/MenuEntry.h"
#include "settings/LocalConfig.h"

#include "tests/platform_bundle/ArchiveWriter.h"
#include "tests/support/BundleFolder.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"
#include "tests/upgrade/FakeSite.h"
#include "tests/upgrade/ManualScheduler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;
using Testing::makeBundle;

// lastFailure_data() uses this list type as a column, and QTest needs a metatype for that. The
// macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(QList<Presenter::HttpResult>)

namespace {

// The manual clock's first reading, in seconds since the epoch. Tests compare stored check times
// with it, so it must be well above 600 for the "never" row of guard_data() to be allowed.
const qint64 start = 1800000000;

// One upgrade controller over a throwaway home, a scripted site and a
// manual clock. The site's download answer writes the archive where the
// HTTP layer would.
struct Rig
{
    // The initializers follow the order of the members, so clock, scheduler and config exist
    // before the controller receives them. The two paths are the bundle the program runs from and
    // the place a new one is installed; an empty runningBundle means a packaged install.
    Rig(const QString &home, const QString &runningBundle, const QString &installPath,
        const QUrl &updateSite = QUrl(QStringLiteral("https://update.example")))
        : clock(QDateTime::fromSecsSinceEpoch(start))
        , scheduler(clock)
        , config(home + QStringLiteral("/config"), home + QStringLiteral("/cache"), clock)
        , controller(UpgradeController::Parts{config, clock, scheduler,
              [this](const HttpRequest &request, std::function<void(const HttpResult &)> done,
                  HttpProgress progress) {
                  // The archive is written when the request is made, before site.fetch() records
                  // it, so the file is on disk by the time a test calls site.answer(). An empty
                  // image writes nothing, which suits tests that never get as far as the digest.
                  if (request.url.path().endsWith(QLatin1String(".tar.gz")) && !image.isEmpty()) {
                      QFile file(request.saveTo);
                      if (file.open(QIODevice::WriteOnly))
                          file.write(image);
                  }
                  site.fetch()(request, std::move(done), std::move(progress));
              },
              updateSite, QStringLiteral("1.2.9.7"), runningBundle, installPath,
              home + QStringLiteral("/cache/presenter/presenter.tar.gz"), home + QStringLiteral("/runtime"),
              home + QStringLiteral("/data/applications/presenter.desktop"),
              home + QStringLiteral("/config/autostart/presenter.desktop"),
              [this](const QString &text) { prompts << text; },
              [this](const UpgradeController::Installed &done) {
                  // Records the relaunch and starts nothing, so tests can look at the paths an
                  // install hands over while both bundles still stand.
                  relaunched << done.executable;
                  installed << done;
              },
              [] { return 0u; }, [this](const QString &) { return freeBytes; }, 10000})
    {
        // Zero stands for no earlier check, so the first request of a test passes the interval
        // guard.
        config.setLastUpdateTime(0);
    }

    // The controller is declared last on purpose of lifetime: it takes config, clock and
    // scheduler, and its callbacks use site, image, prompts and freeBytes. Members are destroyed
    // in reverse order, so the controller goes first. Keep new members that a callback uses above
    // it.
    ManualClock clock;
    ManualScheduler scheduler;
    LocalConfig config;
    FakeSite site;
    QByteArray image; // written by a download answer
    QStringList prompts;
    QStringList relaunched;
    QList<UpgradeController::Installed> installed;
    // 2^40 bytes, or 1 TiB, so that disk space is no obstacle unless a test lowers it.
    qint64 freeBytes = qint64(1) << 40;
    UpgradeController controller;
};

// Builds the site's version file. A null version leaves the tag out, while an empty but non-null
// one would still write an empty tag; md5 and url are left out whenever they are empty.
QByteArray versionFile(const QString &version, const QByteArray &md5, const QString &url = {})
{
    QByteArray body = "<xml>";
    if (!version.isNull())
        body += "<version>" + version.toUtf8() + "</version>";
    if (!md5.isEmpty())
        body += "<md5>" + md5 + "</md5>";
    if (!url.isEmpty())
        body += "<url>" + url.toUtf8() + "</url>";
    return body + "</xml>";
}

} // namespace

// The upgrade controller's steps: the request guard, the release decision,
// the digest, the install with its swap and the relaunch, and the hold.
class UpgradeControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void guard_data();
    void guard();
    void requestsTooClose();
    void futureTimeDoesNotBlock();
    void noUpdateSite();
    void releaseDecision_data();
    void releaseDecision();
    void downloadProgress();
    void install_data();
    void install();
    void systemInstall();
    void lastFailure_data();
    void lastFailure();
    void quitWhileInstalling();
    void relaunchTrial_data();
    void relaunchTrial();
    void startupLine();

private:
    QString path(const QString &name) const { return m_home->filePath(name); }
    QByteArray releaseArchive(const QByteArray &program);
    static QByteArray programOf(const QString &bundle);

    // Lives as long as the test object, unlike m_home, which init() replaces before every test.
    QTemporaryDir m_logs;
    std::unique_ptr<QTemporaryDir> m_home;
};

void UpgradeControllerTest::initTestCase()
{
    // The log writer keeps the folder it was first given.
    QVERIFY(m_logs.isValid());
    // This must not point into m_home: the log writer would go on using the first test's folder
    // after that folder had been removed.
    qputenv("XDG_CACHE_HOME", m_logs.path().toUtf8());
}

void UpgradeControllerTest::init()
{
    // The assignment destroys the previous QTemporaryDir, which removes the last test's home with
    // everything in it.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    // The Rig passes this folder to the controller, and the install tests later require it to be
    // empty again.
    QDir().mkpath(path(QStringLiteral("runtime")));
}

// A bundle is told apart by the content of its program file, such as "old" or "new". A file that
// cannot be opened gives an empty array, so a comparison with "old" fails as it should when the
// bundle is gone.
QByteArray UpgradeControllerTest::programOf(const QString &bundle)
{
    QFile exe(bundle + QStringLiteral("/bin/presenter"));
    return exe.open(QIODevice::ReadOnly) ? exe.readAll() : QByteArray();
}

// Packs a bundle around the given program and returns the archive's bytes, for use as Rig::image.
// The file stays in the home folder, outside the folders whose contents the tests list. Empty
// means that writing or reading failed.
QByteArray UpgradeControllerTest::releaseArchive(const QByteArray &program)
{
    const QString file = path(QStringLiteral("release.tar.gz"));
    if (!writeArchive(file, bundleEntries(QStringLiteral("Presenter"), program)))
        return {};
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A request is refused when the last one lies more than 0 and less than 600 seconds back: 599 is
// refused, 600 is allowed. A difference of 0 or below, as with a last time in the future, is
// allowed, so a clock that was set back cannot lock the user out.
void UpgradeControllerTest::guard_data()
{
    QTest::addColumn<qint64>("last");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("never") << qint64(0) << true;
    QTest::newRow("30 s ago") << start - 30 << false;
    QTest::newRow("599 s ago") << start - 599 << false;
    QTest::newRow("600 s ago") << start - 600 << true;
    QTest::newRow("this very second") << start << true;
    QTest::newRow("in the future") << start + 86400 << true;
    QTest::newRow("negative") << qint64(-5) << true;
}

void UpgradeControllerTest::guard()
{
    QFETCH(qint64, last);
    QFETCH(bool, allowed);
    QCOMPARE(UpgradeController::checkAllowed(start, last), allowed);
}

void UpgradeControllerTest::requestsTooClose()
{
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")));
    // The same version as the running one, so the answer ends the check without a download.
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("1.2.9.7"), "ab"))};
    QStringList lines = Testing::messagesLoggedBy([&] {
        rig.controller.upgradeRequest();
        rig.clock.advance(30);
        rig.controller.upgradeRequest(); // still checking
    });
    QCOMPARE(lines.last(), QStringLiteral("正在进行软件升级"));
    // The time is stored when the first request goes out, before its answer, and the refused
    // second request 30 s later has not moved it.
    QCOMPARE(rig.config.lastUpdateTime(), start);
    rig.site.answer();
    QVERIFY(!rig.controller.inProgress());
    const QStringList before = rig.prompts;
    // Still 30 s after the first request, but no check is running now, so the interval guard
    // refuses. It writes a log line without a prompt, and nothing is fetched.
    lines = Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); });
    QCOMPARE(lines, QStringList{"软件升级检查过于频繁，稍后再试"});
    QCOMPARE(rig.prompts, before);
    QCOMPARE(rig.site.requests.size(), 1);
    // Now 630 s after the stored time, past the 600 s limit.
    rig.clock.advance(600);
    rig.controller.upgradeRequest();
    QCOMPARE(rig.site.requests.size(), 2);
}

void UpgradeControllerTest::futureTimeDoesNotBlock()
{
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")));
    rig.config.setLastUpdateTime(start + 3600); // the clock was set back
    rig.controller.upgradeRequest();
    QCOMPARE(rig.site.requests.size(), 1);
    // The future time is replaced by the present one, so the guard works normally again from here
    // on.
    QCOMPARE(rig.config.lastUpdateTime(), start);
}

void UpgradeControllerTest::noUpdateSite()
{
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")), QUrl());
    QCOMPARE(Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); }),
        QStringList{"未配置更新网站，无法检查软件更新"});
    // It says what is missing, not that a server failed.
    QCOMPARE(rig.prompts, QStringList{"未配置更新网站"});
    QVERIFY(rig.site.requests.isEmpty());
    QVERIFY(!rig.controller.inProgress());
    // A request that could not be sent leaves the stored time alone and does not use up the
    // interval.
    QCOMPARE(rig.config.lastUpdateTime(), 0);
}

void UpgradeControllerTest::releaseDecision_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("download"); // the address fetched next, empty for none
    // Just the start of the default address; releaseDecision() compares it with startsWith(), so
    // the rest of the file name is left open.
    const QString site = QStringLiteral("https://update.example/K720/Skarnoval/linux/presenter-linux-");
    QTest::newRow("newer, default address")
        << versionFile(QStringLiteral("1.2.10.5"), "ab") << "正在下载最新版本程序，请耐心等待" << site;
    QTest::newRow("newer, own address")
        << versionFile(QStringLiteral("1.3"), "ab", QStringLiteral("https://cdn.example/p.tar.gz"))
        << "正在下载最新版本程序，请耐心等待"
        << "https://cdn.example/p.tar.gz";
    // A remote site may not send the download to this machine.
    QTest::newRow("own address on this machine")
        << versionFile(QStringLiteral("1.3"), "ab", QStringLiteral("http://127.0.0.1:631/p.tar.gz"))
        << "从服务器获取信息错误" << QString();
    QTest::newRow("own address at localhost")
        << versionFile(QStringLiteral("1.3"), "ab", QStringLiteral("https://localhost/p.tar.gz"))
        << "从服务器获取信息错误" << QString();
    QTest::newRow("same version") << versionFile(QStringLiteral("1.2.9.7"), "ab") << "软件版本已经时最新的了"
                                  << QString();
    QTest::newRow("older") << versionFile(QStringLiteral("1.2.9"), "ab") << "软件版本已经时最新的了"
                           << QString();
    QTest::newRow("no version") << versionFile(QString(), "ab") << "从服务器获取信息错误" << QString();
    QTest::newRow("unreadable") << QByteArray("<xml><version>") << "从服务器获取信息错误" << QString();
}

void UpgradeControllerTest::releaseDecision()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, prompt);
    QFETCH(QString, download);
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = {FakeSite::ok(file)};
    rig.controller.upgradeRequest();
    QCOMPARE(rig.prompts, QStringList{"正在获取最新程序信息，请稍候！"});
    rig.site.answer();
    QCOMPARE(rig.prompts.last(), prompt);
    // Without a download the check must be over after one request. Otherwise the second request is
    // left unanswered, which is why the controller still counts as in progress.
    if (download.isEmpty()) {
        QCOMPARE(rig.site.requests.size(), 1);
        QVERIFY(!rig.controller.inProgress());
    } else {
        QCOMPARE(rig.site.requests.size(), 2);
        QVERIFY2(rig.site.requests.last().url.toString().startsWith(download),
            qPrintable(rig.site.requests.last().url.toString()));
        QVERIFY(rig.controller.inProgress());
    }
}

void UpgradeControllerTest::downloadProgress()
{
    // The window follows the download by the percent, once per step.
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("2.0"), "ab"))};
    rig.controller.upgradeRequest();
    rig.site.answer();
    // One callback per request: the first belongs to the version file, the last to the download.
    QCOMPARE(rig.site.progress.size(), 2);
    const HttpProgress progress = rig.site.progress.last();
    QVERIFY(progress);
    const qsizetype before = rig.prompts.size();
    // An unknown total gives no prompt, which also avoids a division by zero. 50 of 200 is 25%; 51
    // of 200 is 25.5%, still 25 as a whole number, so no second prompt appears; 200 of 200 is
    // 100%.
    progress(0, 0); // size not known yet
    progress(50, 200);
    progress(51, 200);
    progress(200, 200);
    QCOMPARE(rig.prompts.mid(before),
        QStringList({"正在下载最新版本程序，请耐心等待（25%）", "正在下载最新版本程序，请耐心等待（100%）"}));
}

void UpgradeControllerTest::install_data()
{
    QTest::addColumn<QString>("running"); // "install", "elsewhere"
    QTest::addColumn<QByteArray>("program"); // the new release's
    QTest::addColumn<QString>("digest"); // "right", "upper", "wrong", "none"
    QTest::addColumn<bool>("menuWritable");
    QTest::addColumn<qint64>("free"); // bytes free where the bundle goes
    QTest::addColumn<QString>("prompt");
    const QByteArray good = "#!/bin/sh\necho 2.0\n";
    const qint64 ample = qint64(1) << 40;
    QTest::newRow("at the install path")
        << "install" << good << "right" << true << ample << "软件正在自动重启...";
    // The digest is compared without regard to letter case.
    QTest::newRow("digest in capitals")
        << "install" << good << "upper" << true << ample << "软件正在自动重启...";
    QTest::newRow("from elsewhere") << "elsewhere" << good << "right" << true << ample
                                    << "软件正在自动重启...";
    QTest::newRow("menu entry not writable")
        << "install" << good << "right" << false << ample << "请退出软件并从Launchpad中重新打开";
    QTest::newRow("wrong digest") << "install" << good << "wrong" << true << ample << "软件升级失败";
    QTest::newRow("no digest") << "install" << good << "none" << true << ample << "软件升级失败";
    // The new program is run before the swap and has to print the announced version, 2.0, and exit
    // with 0. This row and the next two each break one part of that, and the old bundle must
    // survive.
    QTest::newRow("tells another version")
        << "install" << QByteArray("#!/bin/sh\necho 1.2.9.7\n") << "right" << true << ample << "软件升级失败";
    QTest::newRow("crashes at once") << "install" << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << "right"
                                     << true << ample << "软件升级失败";
    QTest::newRow("ends with an error") << "install" << QByteArray("#!/bin/sh\necho 2.0\nexit 1\n") << "right"
                                        << true << ample << "软件升级失败";
    // The digest is right here, so the install prompt does appear before the lack of space ends
    // it.
    QTest::newRow("no room on the disk")
        << "install" << good << "right" << true << qint64(0) << "磁盘空间不足，软件升级失败";
}

// Runs a whole upgrade on real files: version file, download, digest check, trial run of the new
// program and swap. Failures are checked first and return early; what follows that return holds
// for both successful outcomes.
void UpgradeControllerTest::install()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, program);
    QFETCH(QString, digest);
    QFETCH(bool, menuWritable);
    QFETCH(qint64, free);
    QFETCH(QString, prompt);

    const QString installPath = path(QStringLiteral("Applications/Presenter"));
    QString runningBundle = installPath;
    makeBundle(installPath, "old");
    // An older copy stands at the install path in this case too, so the swap has a bundle to
    // replace there while the running one lies somewhere else.
    if (running == u"elsewhere") {
        runningBundle = path(QStringLiteral("Downloads/Presenter"));
        makeBundle(runningBundle, "old");
    }
    if (!menuWritable) {
        // A file where the folder of the menu entry should be.
        QVERIFY(QDir().mkpath(path(QStringLiteral("data"))));
        QFile blocker(path(QStringLiteral("data/applications")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    Rig rig(m_home->path(), runningBundle, installPath);
    // With autostart on, the autostart entry has to name the new executable after the install,
    // which is checked below.
    rig.config.setAutoStart(true);
    rig.freeBytes = free;
    rig.image = releaseArchive(program);
    QVERIFY(!rig.image.isEmpty());
    // Hashes the same bytes that the Rig writes as the download, so "right" matches exactly.
    QByteArray md5 = QCryptographicHash::hash(rig.image, QCryptographicHash::Md5).toHex();
    if (digest == u"upper")
        md5 = md5.toUpper();
    else if (digest == u"wrong")
        md5 = QByteArray(32, '0');
    else if (digest == u"none")
        md5.clear();
    // The download's answer needs no body, since the Rig has already put the archive where it
    // belongs.
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("2.0"), md5)), FakeSite::ok({})};

    rig.controller.upgradeRequest();
    // One call per request: answering the version file makes the controller send the download
    // request, which the second call answers.
    rig.site.answer();
    rig.site.answer();
    // The install goes on after answer() returns; this wait keeps the event loop running until it
    // ends. When the digest fails, no install begins and the condition holds at once.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.controller.isInstalling(), 20000);
    QCOMPARE(rig.prompts.last(), prompt);
    // Nothing temporary is left, whatever the outcome.
    QCOMPARE(QDir(path(QStringLiteral("runtime"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    const QStringList beside = QDir(path(QStringLiteral("Applications")))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    // A digest check that passes is what leads to the install prompt. "No room on the disk" is
    // therefore verified, though it fails.
    const bool verified = digest == u"right" || digest == u"upper";
    // Prompts with other beginnings than these two mean failure: the old program is still in place
    // and no relaunch was asked for.
    if (!prompt.startsWith(u"软件正在") && !prompt.startsWith(u"请退出")) {
        QCOMPARE(rig.prompts.contains(QStringLiteral("正在自动安装新软件，请稍候")), verified);
        QCOMPARE(programOf(installPath), QByteArray("old"));
        QCOMPARE(beside, QStringList{"Presenter"});
        QVERIFY(rig.relaunched.isEmpty());
        QVERIFY(!rig.controller.inProgress());
        // Nothing unverified stays on disk.
        if (!verified)
            QVERIFY(!QFileInfo::exists(path(QStringLiteral("cache/presenter/presenter.tar.gz"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/applications/presenter.desktop"))));
        return;
    }
    QCOMPARE(programOf(installPath), program);
    const QString executable = installPath + QStringLiteral("/bin/presenter");
    // Autostart follows the install path even when the program was running from elsewhere or the
    // menu entry could not be written.
    QCOMPARE(MenuEntry::executableOf(path(QStringLiteral("config/autostart/presenter.desktop"))), executable);
    if (menuWritable) {
        // The old bundle waits aside, hidden, until the new one has started.
        QCOMPARE(beside.size(), 2);
        QCOMPARE(rig.installed.size(), 1);
        const UpgradeController::Installed &done = rig.installed.first();
        QCOMPARE(done.executable, executable);
        QCOMPARE(done.version, QStringLiteral("2.0"));
        QCOMPARE(done.installPath, installPath);
        QVERIFY2(QFileInfo(done.aside).fileName().startsWith(QStringLiteral(".Presenter.old-")),
            qPrintable(done.aside));
        QCOMPARE(programOf(done.aside), QByteArray("old"));
        // Filled in just when the running copy is not the one at the install path, so that the
        // relaunch trial knows which folder to remove or go back to.
        QCOMPARE(done.runningBundle, running == u"elsewhere" ? runningBundle : QString());
        QCOMPARE(
            MenuEntry::executableOf(path(QStringLiteral("data/applications/presenter.desktop"))), executable);
        QCOMPARE(rig.relaunched, QStringList{executable});
    } else {
        // No relaunch to wait for: the old copy goes at once.
        QCOMPARE(beside, QStringList{"Presenter"});
        QVERIFY(rig.relaunched.isEmpty());
    }
    // The rows combine "elsewhere" with a writable menu alone, so this requires the running copy
    // to be still there. Removing it is left until the new release has taken over, as
    // relaunchTrial() shows.
    if (running == u"elsewhere")
        QCOMPARE(QFileInfo::exists(runningBundle), menuWritable);

    // For a day every new request only says an upgrade is going on.
    rig.clock.advance(3600);
    // An hour is beyond the 600 s interval, so it is the hold and not the guard that refuses here.
    QCOMPARE(
        Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); }), QStringList{"正在进行软件升级"});
    // The hold is one day, 86400 s from the install: at its last second,
    // an hour and 82799 s on, it still holds.
    rig.scheduler.advance(82799);
    QVERIFY(rig.controller.inProgress());
    rig.scheduler.advance(1);
    QVERIFY(!rig.controller.inProgress());
}

void UpgradeControllerTest::systemInstall()
{
    // A packaged install: no marker, so no bundle. Its updates are the
    // package manager's; nothing is fetched and no menu entry of ours would
    // shadow the package's.
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")));
    const QStringList lines = Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); });
    QCOMPARE(lines, QStringList{"此安装由软件包管理器更新，不下载新版本"});
    QCOMPARE(rig.prompts, QStringList{"此安装的更新由软件包管理器提供"});
    QVERIFY(rig.site.requests.isEmpty());
    QVERIFY(!rig.controller.inProgress());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/applications/presenter.desktop"))));
    // No bundle was made in this test, so the folder could exist only if the controller had
    // created it.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Applications"))));
}

// The fetches column counts downloads without the version file: four means the first try and three
// retries. Rows with one answer and four fetches rely on the site repeating its last answer. The
// mixed rows end on the other kind of failure, and the last one decides the prompt.
void UpgradeControllerTest::lastFailure_data()
{
    QTest::addColumn<QList<HttpResult>>("answers"); // of the download
    QTest::addColumn<int>("fetches");
    QTest::addColumn<QString>("prompt");
    const HttpResult tooLarge = FakeSite::tooLarge();
    const HttpResult diskFull = FakeSite::diskFull(QStringLiteral("presenter.tar.gz"));
    QTest::newRow("server error four times")
        << QList<HttpResult>{FakeSite::status(500)} << 4 << "服务端出错，稍后将自动重试";
    QTest::newRow("network error four times")
        << QList<HttpResult>{FakeSite::networkError()} << 4 << "网络出错，请检查网络连接";
    QTest::newRow("server errors, then the network") << QList<HttpResult>{FakeSite::status(503),
        FakeSite::status(503), FakeSite::status(503), FakeSite::networkError()}
                                                     << 4 << "网络出错，请检查网络连接";
    QTest::newRow("network errors, then the server") << QList<HttpResult>{FakeSite::networkError(),
        FakeSite::networkError(), FakeSite::networkError(), FakeSite::status(502)}
                                                     << 4 << "服务端出错，稍后将自动重试";
    QTest::newRow("over the cap") << QList<HttpResult>{tooLarge} << 1 << "服务端出错，稍后将自动重试";
    QTest::newRow("full disk") << QList<HttpResult>{diskFull} << 1 << "磁盘空间不足，软件升级失败";
}

void UpgradeControllerTest::lastFailure()
{
    // The window is left with the last failure's own text, and a failure
    // that asking again cannot mend is not retried.
    QFETCH(QList<HttpResult>, answers);
    QFETCH(int, fetches);
    QFETCH(QString, prompt);
    Rig rig(m_home->path(), path(QStringLiteral("Applications/Presenter")),
        path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = QList<HttpResult>{FakeSite::ok(versionFile(QStringLiteral("2.0"), "ab"))} + answers;
    rig.controller.upgradeRequest();
    rig.site.answer(); // the version file
    // Each round fails the open download and moves time by 60 s so that the retry goes out. The
    // limit of 8 is above the expected 4, so surplus retries show up in the count below instead of
    // looping forever.
    for (int n = 0; n < 8 && rig.controller.inProgress(); ++n) {
        rig.site.answer();
        rig.scheduler.advance(60);
    }
    QVERIFY(!rig.controller.inProgress());
    // One request less for the version file.
    QCOMPARE(rig.site.requests.size() - 1, fetches);
    QCOMPARE(rig.prompts.last(), prompt);
    // An hour on, the count is unchanged: no retry was left scheduled after giving up.
    rig.scheduler.advance(3600);
    QCOMPARE(rig.site.requests.size() - 1, fetches);
}

void UpgradeControllerTest::quitWhileInstalling()
{
    // A quit in the middle: the installation stops within its bound, the
    // old bundle stays and nothing temporary is left.
    const QString installPath = path(QStringLiteral("Applications/Presenter"));
    makeBundle(installPath, "old");
    Rig rig(m_home->path(), installPath, installPath);
    // A release whose program takes its time to answer holds the install
    // at its trial.
    rig.image = releaseArchive("#!/bin/sh\nsleep 30\necho 2.0\n");
    const QByteArray md5 = QCryptographicHash::hash(rig.image, QCryptographicHash::Md5).toHex();
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("2.0"), md5)), FakeSite::ok({})};
    rig.controller.upgradeRequest();
    rig.site.answer();
    rig.site.answer();
    QVERIFY(rig.controller.isInstalling());
    // Lists the folder anew on each call, as the wait below needs. Hidden entries count, because
    // bundles are put aside under names with a leading dot.
    auto beside = [&] {
        return QDir(path(QStringLiteral("Applications")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    // Waits for a second entry next to the old bundle, which shows that the install has begun to
    // write there. Stopping before that would leave the clean-up untested.
    QTRY_COMPARE_WITH_TIMEOUT(beside().size(), 2, 10000);
    QElapsedTimer stopping;
    stopping.start();
    // True means the install ended within the given 10000 ms; the timer checks the same bound
    // independently.
    QVERIFY(rig.controller.stopInstall(10000));
    QVERIFY2(stopping.elapsed() < 10000, qPrintable(QString::number(stopping.elapsed())));
    QVERIFY(!rig.controller.isInstalling());
    QCOMPARE(beside(), QStringList{"Presenter"});
    QCOMPARE(programOf(installPath), QByteArray("old"));
    QCOMPARE(QDir(path(QStringLiteral("runtime"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

// An empty line means that the new release takes over; otherwise it is the exact log text of the
// return to the old one. The 300 ms in two of the texts is hooks.timeoutMs from relaunchTrial(),
// so change both together.
void UpgradeControllerTest::relaunchTrial_data()
{
    QTest::addColumn<QString>("newRelease"); // "starts", "ends", "silent", "no start-up line"
    QTest::addColumn<bool>("elsewhere"); // the old one ran from outside the install path
    QTest::addColumn<QString>("line");
    QTest::newRow("takes over") << "starts" << false << QString();
    QTest::newRow("takes over from elsewhere") << "starts" << true << QString();
    QTest::newRow("ends at start")
        << "ends" << false << "新版本未能正常启动（the new release ended at start），已恢复原来的版本";
    QTest::newRow("never takes the lock")
        << "silent" << false
        << "新版本未能正常启动（the new release did not start within 300 ms），已恢复原来的版本";
    QTest::newRow("never writes its start-up line")
        << "no start-up line" << false
        << "新版本未能正常启动（the new release did not start within 300 ms），已恢复原来的版本";
    QTest::newRow("ends, run from elsewhere")
        << "ends" << true << "新版本未能正常启动（the new release ended at start），已恢复原来的版本";
}

// Sets up the folders as a finished install leaves them, with the new bundle at the install path
// and the old one aside or elsewhere, then lets RelaunchTrial::run() judge a real process through
// hooks. On success the old bundle must go; on failure it must be back in use and started again.
void UpgradeControllerTest::relaunchTrial()
{
    QFETCH(QString, newRelease);
    QFETCH(bool, elsewhere);
    QFETCH(QString, line);
    const QString apps = path(QStringLiteral("Applications"));
    const QString installPath = apps + QStringLiteral("/Presenter");
    const QString running = elsewhere ? path(QStringLiteral("Downloads/Presenter")) : QString();
    // The empty fourth field is aside. In this test the old bundle is either put aside or the copy
    // that ran elsewhere, so just one of the last two fields is set.
    UpgradeController::Installed installed{
        installPath + QStringLiteral("/bin/presenter"), QStringLiteral("2.0"), installPath, {}, running};
    makeBundle(installPath, "new");
    if (elsewhere) {
        makeBundle(running, "old");
    } else {
        installed.aside
            = apps + QStringLiteral("/.Presenter.old-%1-00000001").arg(QCoreApplication::applicationPid());
        makeBundle(installed.aside, "old");
    }
    const RelaunchTrial::Entries entries{path(QStringLiteral("data/applications/presenter.desktop")),
        path(QStringLiteral("config/autostart/presenter.desktop"))};
    // Both entries begin by naming the new bundle, as after an install. When the old copy ran
    // elsewhere, a return to it therefore has to rewrite them.
    pointEntriesAt(installPath, entries.menuEntryPath, entries.autostartPath);

    // The new release: a process of ours that runs, or one that has ended.
    QProcess process;
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    // Waiting also collects the ended child; until then its pid would still exist and look alive.
    // The later wait skips this case, since waitForFinished() returns false for a process that is
    // already over.
    if (newRelease == u"ends") {
        process.kill();
        QVERIFY(process.waitForFinished());
    }
    QStringList started;
    RelaunchTrial::Hooks hooks;
    // For "ends" the lock still names the pid of the dead process, so the trial must notice the
    // end by itself. "Silent" reports 0, as if nobody held the lock.
    hooks.lockHolder = [&] { return newRelease == u"silent" ? qint64(0) : pid; };
    // Taking over needs the lock and the start-up line of the right version. "No start-up line"
    // holds the lock with a live process and still has to fail.
    hooks.startedLine
        = [&](const QString &version) { return newRelease == u"starts" && version == QStringLiteral("2.0"); };
    // Notes the command without running it, so a return to the old release shows up as one
    // recorded line.
    hooks.start = [&](const QString &program, const QStringList &arguments) {
        started << program + u' ' + arguments.join(u' ');
        return qint64(1);
    };
    // Short real-time limits: about 30 polls of 10 ms fit into the 300 ms before the trial gives
    // up.
    hooks.timeoutMs = 300;
    hooks.pollMs = 10;
    bool tookOver = false;
    const QStringList lines = Testing::messagesLoggedBy([&] {
        tookOver = RelaunchTrial::run(installed, pid, {QStringLiteral("--await-instance")}, entries, hooks);
    });
    QCOMPARE(tookOver, line.isEmpty());
    // Other log lines may be written during the trial; the filter keeps those that speak of the
    // new release.
    QCOMPARE(lines.filter(QStringLiteral("新版本")), line.isEmpty() ? QStringList() : QStringList{line});
    // Nothing hidden is left beside the install path either way; a new
    // bundle where there was none before goes again.
    QCOMPARE(QDir(apps).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        elsewhere && !tookOver ? QStringList() : QStringList{"Presenter"});
    if (tookOver) {
        QCOMPARE(programOf(installPath), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Downloads/Presenter"))));
        QVERIFY(started.isEmpty());
        // The trial must leave a release that took over running. The test then ends the sleep
        // itself, rather than leaving it to the QProcess destructor.
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
        return;
    }
    // The silent one was stopped; what ran before runs again, from where
    // it was, and the entries point at it.
    if (newRelease != u"ends")
        QVERIFY(process.waitForFinished(5000));
    // An old bundle that was put aside is back at the install path, whereas one that ran elsewhere
    // never moved, and the new bundle is removed instead.
    const QString bundle = elsewhere ? running : installPath;
    QCOMPARE(programOf(bundle), QByteArray("old"));
    if (elsewhere)
        QVERIFY(!QFileInfo::exists(installPath));
    const QString executable = bundle + QStringLiteral("/bin/presenter");
    // The arguments given to run() are passed on to the restarted old release, exactly once.
    QCOMPARE(started, QStringList{executable + QStringLiteral(" --await-instance")});
    QCOMPARE(MenuEntry::executableOf(entries.menuEntryPath), executable);
    QCOMPARE(MenuEntry::executableOf(entries.autostartPath), executable);
}

void UpgradeControllerTest::startupLine()
{
    const QByteArray log = "2027-01-03 10:00:00 启动应用程序: Presenter 版本: 1.0.0.1\n"
                           "2027-01-03 10:00:01 启动应用程序: 演示器 版本: 2.0.0.10\n";
    QVERIFY(RelaunchTrial::hasStartupLine(log, QStringLiteral("2.0.0.10")));
    QVERIFY(RelaunchTrial::hasStartupLine(log, QStringLiteral("1.0.0.1")));
    QVERIFY(!RelaunchTrial::hasStartupLine(log, QStringLiteral("2.0.0.1")));
    QVERIFY(!RelaunchTrial::hasStartupLine(
        "2027-01-03 10:00:00 启动应用程序: Presenter 版本: 2.0.0.1", QStringLiteral("0.1")));
    QVERIFY(!RelaunchTrial::hasStartupLine({}, QStringLiteral("2.0")));
}

PRESENTER_TEST_MAIN(UpgradeControllerTest)
#include "tst_upgradecontroller.moc"
