/*
 * Checks that one process holds a named instance and that later ones reach it through a local
 * socket. The test process plays the first instance, while runPeer() starts the second and returns
 * what it printed. Both sides must make progress at once, so waiting is done with the event loop
 * running. Tests use separate instance names, and data rows that share one rely on the previous
 * object having gone out of scope.
 */
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Presenter;

// Two real processes: this test is the first instance, the peer program the
// second.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // Returns the peer's trimmed output and puts its exit code in exitCode; extra arguments follow
    // the instance name.
    static QString runPeer(const QString &name, int *exitCode, const QStringList &more = {})
    {
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY), QStringList{name} + more);
        // The peer blocks in its own wait while we serve it: keep our event
        // loop running meanwhile.
        QElapsedTimer timer;
        timer.start();
        // waitForFinished() would block this thread, and the first instance living in it could not
        // answer. After 10 s the loop ends anyway, and the QProcess destructor kills a peer still
        // running.
        while (peer.state() != QProcess::NotRunning && timer.elapsed() < 10000)
            QTest::qWait(20);
        *exitCode = peer.exitCode();
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }

private slots:
    void secondInstanceBringsFirstForward()
    {
        SingleInstance first(QStringLiteral("presenter-test-a"));
        QVERIFY(first.claim());
        // The spy must exist before the peer starts, as it records only signals emitted after its
        // creation.
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        int exitCode = 0;
        QCOMPARE(
            runPeer(QStringLiteral("presenter-test-a"), &exitCode), QStringLiteral("second: first answered"));
        // 3 is the exit code of a peer that found a first instance and got its answer; a peer that
        // becomes first exits with 0.
        QCOMPARE(exitCode, 3);
        QCOMPARE(activations.size(), 1);
    }

    // A command reaches the first instance as its verb; a bare activation
    // stays what it was.
    void commandsReachFirst_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("taken");
        // The rows accept lower-case letters, a hyphen and a digit, and refuse a capital or a
        // blank.
        QTest::newRow("check for updates") << "check-update" << true;
        QTest::newRow("digits") << "verb2" << true;
        QTest::newRow("upper case") << "Check" << false;
        QTest::newRow("blank inside") << "check update" << false;
    }

    void commandsReachFirst()
    {
        QFETCH(QString, verb);
        QFETCH(bool, taken);
        SingleInstance first(QStringLiteral("presenter-test-e"));
        QVERIFY(first.claim());
        QSignalSpy commands(&first, &SingleInstance::commandReceived);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        int exitCode = 0;
        const QString said
            = runPeer(QStringLiteral("presenter-test-e"), &exitCode, {QStringLiteral("command"), verb});
        // A refused verb looks to the peer like no answer at all, not like an error reply.
        QCOMPARE(said, taken ? QStringLiteral("second: command taken") : QStringLiteral("second: no answer"));
        QCOMPARE(commands.size(), taken ? 1 : 0);
        // The outer first() is the first emission, the inner one its first argument.
        if (taken)
            QCOMPARE(commands.first().first().toString(), verb);
        QCOMPARE(activations.size(), 0);
    }

    // A malformed command line over the socket is not taken.
    void malformedCommandRefused()
    {
        SingleInstance first(QStringLiteral("presenter-test-f"));
        QVERIFY(first.claim());
        QSignalSpy commands(&first, &SingleInstance::commandReceived);
        // Writing to the socket directly leaves the peer program out, so the refusal has to come
        // from the first instance.
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("command ../../x\n");
        socket.flush();
        // The disconnect shows that the line has been dealt with; counting commands earlier would
        // prove nothing. The macro also runs the event loop the first instance needs.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(commands.size(), 0);
    }

    // A process that waits for the lock takes over once the first ends,
    // instead of calling itself the second.
    void awaitTakesOverWhenFirstEnds()
    {
        // Held by pointer so that the instance can be ended in the middle of the test.
        auto first = std::make_unique<SingleInstance>(QStringLiteral("presenter-test-g"));
        QVERIFY(first->claim());
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY),
            {QStringLiteral("presenter-test-g"), QStringLiteral("await"), QStringLiteral("10000")});
        // The lock may be released only after the peer says it is waiting. Otherwise the peer
        // might find the name free at once and the takeover would go untested.
        QTRY_VERIFY(peer.canReadLine());
        QCOMPARE(peer.readLine().trimmed(), QByteArray("waiting"));
        first.reset();
        QVERIFY(peer.waitForFinished(15000));
        QCOMPARE(peer.readAllStandardOutput().trimmed(), QByteArray("first"));
        QCOMPARE(peer.exitCode(), 0);
    }

    void instanceFreedWhenFirstEnds()
    {
        {
            SingleInstance first(QStringLiteral("presenter-test-b"));
            QVERIFY(first.claim());
        }
        // Starts at -1 so that the 0 checked below must come from the peer.
        int exitCode = -1;
        QCOMPARE(runPeer(QStringLiteral("presenter-test-b"), &exitCode), QStringLiteral("first"));
        QCOMPARE(exitCode, 0);
    }

    void sameProcessCannotClaimTwice()
    {
        SingleInstance first(QStringLiteral("presenter-test-c"));
        SingleInstance second(QStringLiteral("presenter-test-c"));
        QVERIFY(first.claim());
        // The claim belongs to the object, not to the process: a second object with the same name
        // is refused here too.
        QVERIFY(!second.claim());
    }

    // A stranger writing garbage to the socket is dropped and nothing is
    // brought forward.
    void garbageIgnored()
    {
        SingleInstance first(QStringLiteral("presenter-test-d"));
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("hello there\n");
        socket.flush();
        // There is no signal to wait for when nothing should happen, so a fixed 200 ms gives a
        // wrong activation time to show up.
        QTest::qWait(200);
        QCOMPARE(activations.size(), 0);
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
