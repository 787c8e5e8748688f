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
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;
using Testing::makeBundle;

namespace {

const qint64 start = 1800000000;

// One upgrade controller over a throwaway home, a scripted site and a
// manual clock. The site's download answer writes the archive where the
// HTTP layer would.
struct Rig
{
    Rig(const QString &home, const QString &runningBundle, const QString &installPath,
        const QUrl &updateSite = QUrl(QStringLiteral("https://update.example")))
        : clock(QDateTime::fromSecsSinceEpoch(start))
        , scheduler(clock)
        , config(home + QStringLiteral("/config"), home + QStringLiteral("/cache"), clock)
        , controller(UpgradeController::Parts{config, clock, scheduler,
              [this](const HttpRequest &request, std::function<void(const HttpResult &)> done,
                  HttpProgress progress) {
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
              [this](const QString &executable) { relaunched << executable; }, [] { return 0u; }})
    {
        config.setLastUpdateTime(0);
    }

    ManualClock clock;
    ManualScheduler scheduler;
    LocalConfig config;
    FakeSite site;
    QByteArray image; // written by a download answer
    QStringList prompts;
    QStringList relaunched;
    UpgradeController controller;
};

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

private:
    QString path(const QString &name) const { return m_home->filePath(name); }
    QByteArray releaseArchive(const QByteArray &program);
    static QByteArray programOf(const QString &bundle);

    QTemporaryDir m_logs;
    std::unique_ptr<QTemporaryDir> m_home;
};

void UpgradeControllerTest::initTestCase()
{
    // The log writer keeps the folder it was first given.
    QVERIFY(m_logs.isValid());
    qputenv("XDG_CACHE_HOME", m_logs.path().toUtf8());
}

void UpgradeControllerTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    QDir().mkpath(path(QStringLiteral("runtime")));
}

QByteArray UpgradeControllerTest::programOf(const QString &bundle)
{
    QFile exe(bundle + QStringLiteral("/bin/presenter"));
    return exe.open(QIODevice::ReadOnly) ? exe.readAll() : QByteArray();
}

QByteArray UpgradeControllerTest::releaseArchive(const QByteArray &program)
{
    const QString file = path(QStringLiteral("release.tar.gz"));
    if (!writeArchive(file, bundleEntries(QStringLiteral("Presenter"), program)))
        return {};
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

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
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("1.2.9.7"), "ab"))};
    QStringList lines = Testing::messagesLoggedBy([&] {
        rig.controller.upgradeRequest();
        rig.clock.advance(30);
        rig.controller.upgradeRequest(); // still checking
    });
    QCOMPARE(lines.last(), QStringLiteral("正在进行软件升级"));
    QCOMPARE(rig.config.lastUpdateTime(), start);
    rig.site.answer();
    QVERIFY(!rig.controller.inProgress());
    const QStringList before = rig.prompts;
    lines = Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); });
    QCOMPARE(lines, QStringList{"软件升级检查过于频繁，稍后再试"});
    QCOMPARE(rig.prompts, before);
    QCOMPARE(rig.site.requests.size(), 1);
    rig.clock.advance(600);
    rig.controller.upgradeRequest();
    QCOMPARE(rig.site.requests.size(), 2);
}

void UpgradeControllerTest::futureTimeDoesNotBlock()
{
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")));
    rig.config.setLastUpdateTime(start + 3600); // the clock was set back
    rig.controller.upgradeRequest();
    QCOMPARE(rig.site.requests.size(), 1);
    QCOMPARE(rig.config.lastUpdateTime(), start);
}

void UpgradeControllerTest::noUpdateSite()
{
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")), QUrl());
    QCOMPARE(Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); }),
        QStringList{"未配置更新网站，无法检查软件更新"});
    QCOMPARE(rig.prompts, QStringList{"从服务器获取信息错误"});
    QVERIFY(rig.site.requests.isEmpty());
    QVERIFY(!rig.controller.inProgress());
    QCOMPARE(rig.config.lastUpdateTime(), 0);
}

void UpgradeControllerTest::releaseDecision_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("download"); // the address fetched next, empty for none
    const QString site = QStringLiteral("https://update.example/K720/Skarnoval/linux/presenter-linux-");
    QTest::newRow("newer, default address")
        << versionFile(QStringLiteral("1.2.10.5"), "ab") << "正在下载最新版本程序，请耐心等待" << site;
    QTest::newRow("newer, own address")
        << versionFile(QStringLiteral("1.3"), "ab", QStringLiteral("https://cdn.example/p.tar.gz"))
        << "正在下载最新版本程序，请耐心等待"
        << "https://cdn.example/p.tar.gz";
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
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = {FakeSite::ok(file)};
    rig.controller.upgradeRequest();
    QCOMPARE(rig.prompts, QStringList{"正在获取最新程序信息，请稍候！"});
    rig.site.answer();
    QCOMPARE(rig.prompts.last(), prompt);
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
    Rig rig(m_home->path(), {}, path(QStringLiteral("Applications/Presenter")));
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("2.0"), "ab"))};
    rig.controller.upgradeRequest();
    rig.site.answer();
    QCOMPARE(rig.site.progress.size(), 2);
    const HttpProgress progress = rig.site.progress.last();
    QVERIFY(progress);
    const qsizetype before = rig.prompts.size();
    progress(0, 0); // size not known yet
    progress(50, 200);
    progress(51, 200);
    progress(200, 200);
    QCOMPARE(rig.prompts.mid(before),
        QStringList({"正在下载最新版本程序，请耐心等待（25%）", "正在下载最新版本程序，请耐心等待（100%）"}));
}

void UpgradeControllerTest::install_data()
{
    QTest::addColumn<QString>("running"); // "install", "elsewhere", "system"
    QTest::addColumn<QString>("digest"); // "right", "wrong", "none"
    QTest::addColumn<bool>("menuWritable");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("at the install path") << "install"
                                         << "right" << true << "软件正在自动重启...";
    QTest::newRow("digest in capitals") << "install"
                                        << "upper" << true << "软件正在自动重启...";
    QTest::newRow("from elsewhere") << "elsewhere"
                                    << "right" << true << "软件正在自动重启...";
    QTest::newRow("from a system install") << "system"
                                           << "right" << true << "软件正在自动重启...";
    QTest::newRow("menu entry not writable") << "install"
                                             << "right" << false << "请退出软件并从Launchpad中重新打开";
    QTest::newRow("wrong digest") << "install"
                                  << "wrong" << true << "软件升级失败";
    QTest::newRow("no digest") << "install"
                               << "none" << true << "软件升级失败";
}

void UpgradeControllerTest::install()
{
    QFETCH(QString, running);
    QFETCH(QString, digest);
    QFETCH(bool, menuWritable);
    QFETCH(QString, prompt);

    const QString installPath = path(QStringLiteral("Applications/Presenter"));
    QString runningBundle;
    if (running == u"install") {
        runningBundle = installPath;
        makeBundle(installPath, "old");
    } else if (running == u"elsewhere") {
        runningBundle = path(QStringLiteral("Downloads/Presenter"));
        makeBundle(runningBundle, "old");
    } else {
        // A system install: a prefix without the marker.
        QVERIFY(QDir().mkpath(path(QStringLiteral("usr/bin"))));
        QFile exe(path(QStringLiteral("usr/bin/presenter")));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("system");
    }
    if (!menuWritable) {
        // A file where the folder of the menu entry should be.
        QVERIFY(QDir().mkpath(path(QStringLiteral("data"))));
        QFile blocker(path(QStringLiteral("data/applications")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    Rig rig(m_home->path(), runningBundle, installPath);
    rig.config.setAutoStart(true);
    rig.image = releaseArchive("new");
    QVERIFY(!rig.image.isEmpty());
    QByteArray md5 = QCryptographicHash::hash(rig.image, QCryptographicHash::Md5).toHex();
    if (digest == u"upper")
        md5 = md5.toUpper();
    else if (digest == u"wrong")
        md5 = QByteArray(32, '0');
    else if (digest == u"none")
        md5.clear();
    rig.site.answers = {FakeSite::ok(versionFile(QStringLiteral("2.0"), md5)), FakeSite::ok({})};

    rig.controller.upgradeRequest();
    rig.site.answer();
    rig.site.answer();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.controller.isInstalling(), 10000);
    QCOMPARE(rig.prompts.last(), prompt);

    const bool installed = digest == u"right" || digest == u"upper";
    if (!installed) {
        QVERIFY(!rig.prompts.contains(QStringLiteral("正在自动安装新软件，请稍候")));
        QCOMPARE(programOf(installPath), QByteArray("old"));
        QVERIFY(rig.relaunched.isEmpty());
        QVERIFY(!rig.controller.inProgress());
        // Nothing unverified stays on disk.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("cache/presenter/presenter.tar.gz"))));
        return;
    }
    QCOMPARE(programOf(installPath), QByteArray("new"));
    QCOMPARE(QDir(path(QStringLiteral("Applications")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"Presenter"});
    QCOMPARE(QDir(path(QStringLiteral("runtime"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    if (running == u"elsewhere")
        QVERIFY(!QFileInfo::exists(runningBundle));
    if (running == u"system") {
        QFile exe(path(QStringLiteral("usr/bin/presenter")));
        QVERIFY(exe.open(QIODevice::ReadOnly));
        QCOMPARE(exe.readAll(), QByteArray("system"));
    }
    const QString executable = installPath + QStringLiteral("/bin/presenter");
    QCOMPARE(MenuEntry::executableOf(path(QStringLiteral("config/autostart/presenter.desktop"))), executable);
    if (menuWritable) {
        QCOMPARE(
            MenuEntry::executableOf(path(QStringLiteral("data/applications/presenter.desktop"))), executable);
        QCOMPARE(rig.relaunched, QStringList{executable});
    } else {
        QVERIFY(rig.relaunched.isEmpty());
    }

    // For a day every new request only says an upgrade is going on.
    rig.clock.advance(3600);
    QCOMPARE(
        Testing::messagesLoggedBy([&] { rig.controller.upgradeRequest(); }), QStringList{"正在进行软件升级"});
    // The hold is one day, 86400 s from the install: at its last second,
    // an hour and 82799 s on, it still holds.
    rig.scheduler.advance(82799);
    QVERIFY(rig.controller.inProgress());
    rig.scheduler.advance(1);
    QVERIFY(!rig.controller.inProgress());
}

PRESENTER_TEST_MAIN(UpgradeControllerTest)
#include "tst_upgradecontroller.moc"
