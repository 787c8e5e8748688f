// The real application, ended by SIGTERM while its simulated receiver still
// has a long backlog of reports to read: it ends promptly and acts on no
// report after it logged that it quits.
#include "device/VirtualClicker.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Presenter::VirtualClicker;

namespace {

// Every identity report names another clicker, and each switch of clicker
// writes a line of its own: "当前配置文件：<id>".
QByteArray backlog(int clickers)
{
    QByteArray script = "attach\n";
    VirtualClicker clicker(3);
    clicker.setReportSink([&script](const QByteArray &report) {
        script += VirtualClicker::scriptLine(report).toLatin1() + '\n';
    });
    // The sink is set before time moves on, so whatever the clicker sends during this interval
    // lands in the script ahead of the numbered reports.
    clicker.advance(VirtualClicker::StatusIntervalMs);
    for (int n = 1; n <= clickers; ++n) {
        // Ids start at 1001: n = 50 gives 1050, the id the test waits for in the log, and n =
        // 100000 gives 101000, the last one, which must not show up there.
        const quint32 id = quint32(1000 + n);
        // The id travels low byte first: 1050 is 0x041A, so its four bytes are 0x1A, 0x04, 0 and
        // 0.
        clicker.sendReport(0xA3,
            {clicker.firmwareVersion(), 0, quint8(id), quint8(id >> 8), quint8(id >> 16), quint8(id >> 24)});
    }
    return script;
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void terminationWithABacklog()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString input = home.filePath(QStringLiteral("backlog.txt"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(backlog(100'000));
        // Closing flushes the script to disk before the application opens it.
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each variable gets a folder in the throwaway home named after it in lower case:
        // XDG_CACHE_HOME becomes xdg_cache_home, where the log is looked for below.
        for (const char *name :
            {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name).toLower()));
        QDir().mkpath(home.filePath(QStringLiteral("xdg_runtime_dir")));
        // The XDG base directory specification wants the runtime folder open to its owner alone,
        // mode 0700.
        QFile::setPermissions(home.filePath(QStringLiteral("xdg_runtime_dir")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess presenter;
        presenter.setProcessEnvironment(env);
        presenter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        presenter.setStandardOutputFile(QProcess::nullDevice());
        presenter.start(QStringLiteral(PRESENTER_BINARY), {QStringLiteral("--receiver"), "sim:" + input});
        QVERIFY(presenter.waitForStarted());

        const QDir logs(home.filePath(QStringLiteral("xdg_cache_home/presenter")));
        // Reads the matching log files afresh on each call, since the running application keeps
        // adding to them.
        auto logText = [&logs] {
            QByteArray text;
            for (const QString &name : logs.entryList({QStringLiteral("Presenter-*.log")}, QDir::Files)) {
                QFile log(logs.filePath(name));
                if (log.open(QIODevice::ReadOnly))
                    text += log.readAll();
            }
            return text;
        };
        // Well into the backlog.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("当前配置文件：1050\n"), 60000);

        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(presenter.processId()), SIGTERM);
        QVERIFY2(presenter.waitForFinished(10000), "still running 10 s after SIGTERM");
        // QProcess reports CrashExit for a process that a signal kills, so NormalExit with code 0
        // means the application handled SIGTERM and ended by itself.
        QCOMPARE(presenter.exitStatus(), QProcess::NormalExit);
        QCOMPARE(presenter.exitCode(), 0);
        qInfo("ended %lld ms after SIGTERM", qint64(ending.elapsed()));

        // Read after the process has ended, so no further line can arrive.
        const QList<QByteArray> lines = logText().split('\n');
        qsizetype quit = -1;
        // The last matching line wins, so the check below covers what follows the final quit
        // message.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].endsWith("应用程序退出"))
                quit = i;
        }
        QVERIFY2(quit >= 0, "no line says that it quits");
        for (qsizetype i = quit + 1; i < lines.size(); ++i)
            QVERIFY2(!lines[i].contains("当前配置文件"), lines[i].constData());
        // The backlog was not worked off to its end before it ended.
        QVERIFY(!logText().contains("当前配置文件：101000\n"));
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
