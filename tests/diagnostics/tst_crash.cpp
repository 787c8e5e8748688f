#include "../support/LocalHttpServer.h"
#include "base/Version.h"
#include "diagnostics/CollectProtocol.h"
#include "diagnostics/Logger.h"
#include "tests/support/Gunzip.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>

using namespace Presenter;
using Testing::gunzip;
using Testing::LocalHttpServer;

namespace {

const QByteArray TestKey = "crash-test-key-abcdefghi";
const QString Stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d (0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d ");

QStringList readLog(const QString &cacheHome)
{
    QStringList lines;
    const QDir dir(cacheHome + u'/' + applicationId());
    for (const QString &name : dir.entryList({QStringLiteral("Presenter-*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    return lines;
}

// One report as it reached the log: its lines without the log's own stamps.
struct LoggedReport
{
    QStringList lines;
};

// The reports in the log, in order. A report starts with its line 1 (a
// stamp of its own behind the log's); the handler writes all its lines with
// one log stamp.
QList<LoggedReport> reportsIn(const QStringList &log)
{
    static const QRegularExpression head(
        u'^' + Stamp + u'(' + Stamp + QStringLiteral("应用程序异常\\((Signal|Exception)\\))$"));
    QList<LoggedReport> reports;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QRegularExpressionMatch match = head.match(log[i]);
        if (!match.hasMatch())
            continue;
        LoggedReport report;
        report.lines << match.captured(2);
        const QString logStamp = log[i].left(20);
        for (qsizetype j = i + 1;
             j < log.size() && log[j].startsWith(logStamp) && !head.match(log[j]).hasMatch(); ++j)
            report.lines << log[j].mid(20);
        reports << report;
    }
    return reports;
}

QByteArray header(const LocalHttpServer::Request &request, const QByteArray &name)
{
    return request.headers.value(name.toLower(), "<absent>");
}

// The process has ended: reaped here (this test is its new parent) or by
// the child watcher Qt runs for its own processes.
bool ended(pid_t pid)
{
    if (::waitpid(pid, nullptr, WNOHANG) == pid)
        return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void crash_data();
    void crash();
    void helperGivesUpOnASilentCollector();
    void normalEndSendsNothing();
    void withoutCollectorTheLogStillHoldsTheReport();
    void crashLoopLeavesOneSendingHelper();
    void reportCountsTowardTheDayLimit_data();
    void reportCountsTowardTheDayLimit();

private:
    struct Child
    {
        int exitCode = -1;
        bool exitedNormally = false;
        pid_t helper = -1;
        QString cacheHome;
    };
    Child run(const QString &kind, const QString &collectUrl, QTemporaryDir &home, int timeoutMs = 0);

    QList<pid_t> m_helpers; // every helper a child named, replaced ones too
};

void TestCrash::initTestCase()
{
    // The helper outlives the crashed child; as its new parent this test can
    // wait for it and leaves no process behind.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

// A case that failed before its helper ended leaves no helper waiting on.
// Only a helper that is still this test's running child is ended: one
// reaped already may have passed its number on.
void TestCrash::cleanup()
{
    for (const pid_t helper : std::as_const(m_helpers)) {
        if (::waitpid(helper, nullptr, WNOHANG) == 0) {
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
        }
    }
    m_helpers.clear();
}

TestCrash::Child TestCrash::run(
    const QString &kind, const QString &collectUrl, QTemporaryDir &home, int timeoutMs)
{
    Child result;
    result.cacheHome = home.filePath(QStringLiteral("cache"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), result.cacheHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // Helpers of one home share its runtime folder, and only they.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("COLLECT_URL"), collectUrl);
    env.insert(QStringLiteral("COLLECT_KEY"), QString::fromLatin1(TestKey));
    if (timeoutMs > 0)
        env.insert(QStringLiteral("COLLECT_TIMEOUT_MS"), QString::number(timeoutMs));
    // In the sanitizer build the handlers under test, not the sanitizer's,
    // must see the faults.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:"
                       "handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(QStringLiteral(CRASH_CHILD), {kind});
    if (!child.waitForStarted(10000))
        return result;
    // Well below the request time-out: the child must not wait for the
    // network, even when the collector never answers.
    if (!finished.wait(10000))
        child.kill();
    child.waitForFinished(1000);
    result.exitedNormally = child.exitStatus() == QProcess::NormalExit;
    result.exitCode = child.exitCode();
    const QByteArray out = child.readAllStandardOutput();
    // The last one named is the one that got the report.
    QRegularExpressionMatchIterator matches
        = QRegularExpression(QStringLiteral("helper (-?\\d+)")).globalMatch(QString::fromLatin1(out));
    while (matches.hasNext()) {
        result.helper = matches.next().captured(1).toInt();
        if (result.helper > 0)
            m_helpers << result.helper;
    }
    return result;
}

void TestCrash::crash_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("exception");
    QTest::addColumn<bool>("silent");

    const auto row = [](const char *name, const char *kind, const char *signal, bool exception, bool silent) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(signal) << exception
                            << silent;
    };
    row("bad pointer", "segv", "segv", false, false);
    row("bad pointer, silent collector", "segv", "segv", false, true);
    row("uncaught exception", "exception", "abrt", true, false);
    row("uncaught exception, silent collector", "exception", "abrt", true, true);
    row("uncaught exception with a very long reason", "long", "abrt", true, false);
    row("closed socket", "pipe", "pipe", false, false);
    row("stack overflow", "stack", "segv", false, false);
    row("bad pointer on a worker thread", "thread", "segv", false, false);
    row("bad pointer on four threads at once", "threads", "segv", false, false);
    row("after the helper was replaced", "restart", "segv", false, false);
    row("fault inside the log writer", "logger", "segv", false, false);
    row("heap corruption", "heap", "abrt", false, false);
}

void TestCrash::crash()
{
    QFETCH(QString, kind);
    QFETCH(QString, signal);
    QFETCH(bool, exception);
    QFETCH(bool, silent);
#ifdef __SANITIZE_ADDRESS__
    if (kind == QLatin1String("heap"))
        QSKIP("The address sanitizer reports a double free itself and ends the process its own way");
#endif

    auto collector = std::make_unique<LocalHttpServer>();
    QVERIFY(collector->isListening());
    LocalHttpServer::Answer answer = LocalHttpServer::Answer::ok("{}");
    answer.hang = silent;
    collector->route("/public/collect/exception", answer);

    QTemporaryDir home;
    const Child child = run(kind, collector->url(QStringLiteral("/public/collect/")), home);
    QVERIFY(child.exitedNormally);
    QCOMPARE(child.exitCode, 255);
    QVERIFY(child.helper > 0);

    // The log: the exception report first when there is one, then the
    // signal report, each line in order.
    const QList<LoggedReport> reports = reportsIn(readLog(child.cacheHome));
    QCOMPARE(reports.size(), exception ? 2 : 1);
    const QString appLine = QStringLiteral("应用程序: Presenter 版本: ") + runningVersion();
    const QString osLine = QStringLiteral("操作系统: TestOS 版本: 7");
    for (qsizetype r = 0; r < reports.size(); ++r) {
        const QStringList &lines = reports[r].lines;
        const bool isException = exception && r == 0;
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join(u'\n')));
        QVERIFY(QRegularExpression(u'^' + Stamp + u'$').match(lines[0].left(20)).hasMatch());
        QCOMPARE(lines[0].mid(20),
            isException ? QStringLiteral("应用程序异常(Exception)") : QStringLiteral("应用程序异常(Signal)"));
        QCOMPARE(lines[1], appLine);
        QCOMPARE(lines[2], osLine);
        qsizetype frames = lines.size() - 4;
        if (isException && kind == QLatin1String("long")) {
            // A line is cut at 2048 bytes, the report goes on.
            QCOMPARE(lines[3], QString(2048, u'x'));
            QCOMPARE(lines[4], QStringLiteral("std::length_error"));
            --frames;
        } else if (isException) {
            QCOMPARE(lines[3], QStringLiteral("crash test: 未处理的异常"));
            QCOMPARE(lines[4], QStringLiteral("std::runtime_error"));
            --frames;
        } else {
            QCOMPARE(lines[3], QStringLiteral("异常信号: ") + signal);
        }
        QVERIFY(frames >= 1 && frames <= 64);
        // A deep stack is cut at the most frames a report holds.
        if (kind == QLatin1String("stack"))
            QCOMPARE(frames, 64);
    }
    // The faulting function is named in the signal report's frames.
    if (kind == QLatin1String("segv") || kind == QLatin1String("thread"))
        QVERIFY2(reports.last().lines.join(u'\n').contains(QLatin1String("writeThroughBadPointer")),
            qPrintable(reports.last().lines.join(u'\n')));

    // The collector: one request per report, the same lines, signed.
    QTRY_COMPARE_WITH_TIMEOUT(collector->requests.size(), reports.size(), 20000);
    const qint64 deviceId
        = CollectProtocol::deviceIdOf(CollectProtocol::readMachineId(CollectProtocol::machineIdPaths()));
    QList<QStringList> sent;
    for (const LocalHttpServer::Request &request : std::as_const(collector->requests)) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/public/collect/exception"));
        QCOMPARE(header(request, "Content-Type"), QByteArray("appliction/octet-stream"));
        QCOMPARE(header(request, "Origin"), QByteArray("127.0.0.1"));
        QCOMPARE(header(request, "Content-Length"), QByteArray::number(request.body.size()));
        const QByteArray token = QByteArray::fromBase64(header(request, "Authorization"));
        const QByteArray text = token.mid(20);
        QCOMPARE(token.left(20), QMessageAuthenticationCode::hash(text, TestKey, QCryptographicHash::Sha1));
        QVERIFY2(QRegularExpression(QStringLiteral("^t=\\d+&s=51&e=180&r=\\d+&u=%1&d=0$").arg(deviceId))
                     .match(QString::fromLatin1(text))
                     .hasMatch(),
            text.constData());

        const bool compressed = request.body.startsWith("\x1f\x8b");
        const QByteArray json = compressed ? gunzip(request.body) : request.body;
        QCOMPARE(compressed, json.size() > 511);
        QStringList lines;
        for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
            lines << value.toString();
        sent << lines;
    }
    // The reports travel side by side and may arrive in either order.
    for (const LoggedReport &report : reports)
        QVERIFY2(sent.contains(report.lines), qPrintable(report.lines.join(u'\n')));

    // The helper is done once the collector answered; a silent one is
    // closed here, which ends the helper's wait.
    if (silent)
        collector.reset();
    QTRY_VERIFY_WITH_TIMEOUT(ended(child.helper), 20000);
}

// The helper's run is bounded by the request time-out (shortened here) even
// when the collector keeps the connection open and never answers.
void TestCrash::helperGivesUpOnASilentCollector()
{
    LocalHttpServer collector;
    LocalHttpServer::Answer silent;
    silent.hang = true;
    collector.route("/public/collect/exception", silent);
    QTemporaryDir home;
    const Child child
        = run(QStringLiteral("segv"), collector.url(QStringLiteral("/public/collect/")), home, 1000);
    QCOMPARE(child.exitCode, 255);
    QVERIFY(child.helper > 0);
    QTRY_COMPARE_WITH_TIMEOUT(collector.requests.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ended(child.helper), 20000);
    QCOMPARE(collector.requests.size(), 1);
}

void TestCrash::normalEndSendsNothing()
{
    LocalHttpServer collector;
    collector.route("/public/collect/exception", LocalHttpServer::Answer::ok("{}"));
    QTemporaryDir home;
    const Child child = run(QStringLiteral("exit"), collector.url(QStringLiteral("/public/collect/")), home);
    QVERIFY(child.exitedNormally);
    QCOMPARE(child.exitCode, 0);
    QVERIFY(child.helper > 0);
    // The helper ends as soon as the application is gone, having sent nothing.
    QTRY_VERIFY_WITH_TIMEOUT(ended(child.helper), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(collector.connections, 0);
    QVERIFY(reportsIn(readLog(child.cacheHome)).isEmpty());
}

void TestCrash::withoutCollectorTheLogStillHoldsTheReport()
{
    QTemporaryDir home;
    const Child child = run(QStringLiteral("segv"), QString(), home);
    QVERIFY(child.exitedNormally);
    QCOMPARE(child.exitCode, 255);
    QCOMPARE(child.helper, -1);
    const QStringList log = readLog(child.cacheHome);
    const QList<LoggedReport> reports = reportsIn(log);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].lines.value(3), QStringLiteral("异常信号: segv"));
}

// An application that crashes at every start: while one helper is still
// sending (to a collector that does not answer), the helpers of the next
// crashes hand their reports over and end, and the sender posts them once
// its own request is over.
void TestCrash::crashLoopLeavesOneSendingHelper()
{
    auto silent = std::make_unique<LocalHttpServer>();
    LocalHttpServer::Answer hang;
    hang.hang = true;
    silent->route("/public/collect/exception", hang);
    LocalHttpServer answering;
    answering.route("/public/collect/exception", LocalHttpServer::Answer::ok("{}"));

    QTemporaryDir home;
    const Child first
        = run(QStringLiteral("segv"), silent->url(QStringLiteral("/public/collect/")), home, 60000);
    QCOMPARE(first.exitCode, 255);
    QTRY_COMPARE_WITH_TIMEOUT(silent->requests.size(), 1, 20000);
    QList<pid_t> later;
    for (int i = 0; i < 2; ++i) {
        const Child next
            = run(QStringLiteral("segv"), answering.url(QStringLiteral("/public/collect/")), home);
        QCOMPARE(next.exitCode, 255);
        QVERIFY(next.helper > 0);
        later << next.helper;
        QTRY_VERIFY_WITH_TIMEOUT(ended(next.helper), 20000);
    }
    QVERIFY(!ended(first.helper));
    QCOMPARE(answering.requests.size(), 0);
    // The silent collector goes: the sender's request ends, and it posts
    // what was handed over, each report to its own collector.
    silent.reset();
    QTRY_COMPARE_WITH_TIMEOUT(answering.requests.size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ended(first.helper), 20000);
    QVERIFY(QDir(home.filePath(QStringLiteral("runtime/presenter-crash-reports")))
                .entryList({QStringLiteral("*.report")}, QDir::Files)
                .isEmpty());
}

// A report written when the day's file is nearly full stops at its limit
// with the log writer's closing line; a closed day gets nothing more.
void TestCrash::reportCountsTowardTheDayLimit_data()
{
    QTest::addColumn<qint64>("room"); // bytes left under the limit before the run
    QTest::addColumn<bool>("closedBefore");
    QTest::newRow("room for a few lines") << qint64(600) << false;
    QTest::newRow("day already closed") << qint64(300) << true;
}

void TestCrash::reportCountsTowardTheDayLimit()
{
    QFETCH(qint64, room);
    QFETCH(bool, closedBefore);
    const qint64 limit = Logger::Limits().dayFileBytes;
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("cache/presenter"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder
        + QStringLiteral("/Presenter-%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QByteArray end
        = closedBefore ? QByteArray("2024-03-05 08:00:00 ") + logDayFullText + '\n' : QByteArray("filler\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(limit - room - end.size()));
        QVERIFY(file.seek(limit - room - end.size()));
        file.write(end);
    }
    const Child child = run(QStringLiteral("segv"), QString(), home);
    QCOMPARE(child.exitCode, 255);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.size() <= limit, qPrintable(QString::number(file.size() - limit)));
    QVERIFY(file.seek(limit - room - end.size()));
    const QByteArray tail = file.readAll();
    if (closedBefore) {
        QCOMPARE(tail, end);
    } else {
        QVERIFY2(tail.endsWith(QByteArray(logDayFullText) + '\n'), tail.constData());
        QCOMPARE(tail.count(logDayFullText), 1);
        QVERIFY(tail.contains("应用程序异常(Signal)"));
    }
}

PRESENTER_TEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
