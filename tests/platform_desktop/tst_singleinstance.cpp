#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Presenter;

// Two real processes: this test is the first instance, the peer program the
// second.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    static QString runPeer(const QString &name, int *exitCode)
    {
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY), {name});
        // The peer blocks in its own wait while we serve it: keep our event
        // loop running meanwhile.
        QElapsedTimer timer;
        timer.start();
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
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        int exitCode = 0;
        QCOMPARE(
            runPeer(QStringLiteral("presenter-test-a"), &exitCode), QStringLiteral("second: first answered"));
        QCOMPARE(exitCode, 3);
        QCOMPARE(activations.size(), 1);
    }

    void instanceFreedWhenFirstEnds()
    {
        {
            SingleInstance first(QStringLiteral("presenter-test-b"));
            QVERIFY(first.claim());
        }
        int exitCode = -1;
        QCOMPARE(runPeer(QStringLiteral("presenter-test-b"), &exitCode), QStringLiteral("first"));
        QCOMPARE(exitCode, 0);
    }

    void sameProcessCannotClaimTwice()
    {
        SingleInstance first(QStringLiteral("presenter-test-c"));
        SingleInstance second(QStringLiteral("presenter-test-c"));
        QVERIFY(first.claim());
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
        QTest::qWait(200);
        QCOMPARE(activations.size(), 0);
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
