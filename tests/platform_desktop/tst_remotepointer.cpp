#include "platform/desktop/PortalRemoteDesktop.h"
#include "platform/desktop/WaylandPointer.h"
#include "platform/desktop/WlrVirtualPointer.h"
#include "tests/support/ReadyProcess.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

using namespace Presenter;

namespace {

class FakeX11Pointer : public PointerHider
{
public:
    int hidden = 0;
    bool hidePointer() override
    {
        ++hidden;
        return true;
    }
    void showPointer() override { --hidden; }
    bool warpPointer(const QPoint &) override { return false; }
};

class FakeMover : public RelativePointer
{
public:
    bool ready = true;
    QList<QPointF> moves;
    bool isReady() const override { return ready; }
    void moveBy(const QPointF &delta) override { moves << delta; }
};

} // namespace

// The pointer the user sees follows the clicker through the compositor: the
// warps become moves from the last place, and the portal's remote desktop
// session against a stand-in portal on a private session bus (the test runs
// on the sealed bus of tests/support/with-session-bus.sh).
class TestRemotePointer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QProcess> m_portal;
    QStringList m_said;

    bool startPortal(const QString &mode)
    {
        m_portal = std::make_unique<QProcess>();
        return Testing::startUntilReady(*m_portal, QStringLiteral(FAKE_REMOTE_DESKTOP), {mode});
    }

    // Everything the stand-in said so far, one call a line.
    QStringList said()
    {
        while (m_portal && m_portal->canReadLine())
            m_said << QString::fromUtf8(m_portal->readLine().trimmed());
        if (m_portal)
            m_portal->waitForReadyRead(50);
        while (m_portal && m_portal->canReadLine())
            m_said << QString::fromUtf8(m_portal->readLine().trimmed());
        return m_said;
    }

private slots:
    void cleanup()
    {
        if (m_portal) {
            m_portal->terminate();
            m_portal->waitForFinished(5000);
            m_portal.reset();
        }
        m_said.clear();
    }

    // Hides are the X server's; warps move the compositor's pointer by the
    // step from the place before, from where an opening put the spot.
    void warpsBecomeMoves()
    {
        FakeX11Pointer x11;
        QList<QPoint> told;
        WaylandPointer pointer(x11, [&told](const QPoint &at) { told << at; });
        QVERIFY(pointer.hidePointer());
        QCOMPARE(x11.hidden, 1);
        pointer.showPointer();
        QCOMPARE(x11.hidden, 0);

        // Nothing to move with yet: only told.
        QVERIFY(pointer.warpPointer(QPoint(100, 100)));
        QCOMPARE(told, QList<QPoint>{QPoint(100, 100)});

        FakeMover mover;
        pointer.setMover(&mover);
        pointer.followFrom(QPoint(500, 400));
        QVERIFY(pointer.warpPointer(QPoint(510, 395)));
        QVERIFY(pointer.warpPointer(QPoint(530, 395)));
        QCOMPARE(mover.moves, (QList<QPointF>{QPointF(10, -5), QPointF(20, 0)}));
        // A new opening elsewhere: no jump from the last place.
        pointer.followFrom(QPoint(50, 60));
        QVERIFY(pointer.warpPointer(QPoint(49, 60)));
        QCOMPARE(mover.moves.last(), QPointF(-1, 0));
        // No motion, no move; a mover not ready gets nothing.
        QVERIFY(pointer.warpPointer(QPoint(49, 60)));
        mover.ready = false;
        QVERIFY(pointer.warpPointer(QPoint(80, 60)));
        QCOMPARE(mover.moves.size(), 3);
        QCOMPARE(told.last(), QPoint(80, 60));
    }

    // The compositor's virtual pointer, from a stand-in compositor that
    // offers it: each move is one motion and a frame.
    void virtualPointer()
    {
        QVERIFY(!WlrVirtualPointer::open("presenter-no-such-display"));
        const QByteArray socket = "presenter-test-" + QByteArray::number(QCoreApplication::applicationPid());
        QProcess compositor;
        QVERIFY(Testing::startUntilReady(
            compositor, QStringLiteral(FAKE_VIRTUAL_POINTER), {QString::fromLatin1(socket)}));
        std::unique_ptr<WlrVirtualPointer> pointer = WlrVirtualPointer::open(socket);
        QVERIFY(pointer);
        QVERIFY(pointer->isReady());
        pointer->moveBy(QPointF(3.5, -2));
        pointer->moveBy(QPointF(0, 0));
        pointer->moveBy(QPointF(-640, 1));
        QStringList heard;
        QTRY_VERIFY_WITH_TIMEOUT(
            (compositor.waitForReadyRead(50),
                heard += QString::fromUtf8(compositor.readAll()).split(u'\n', Qt::SkipEmptyParts),
                heard.size() >= 5),
            5000);
        QCOMPARE(heard, (QStringList{"pointer", "motion 3.5 -2", "frame", "motion -640 1", "frame"}));
        pointer.reset();
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
    }

    void session_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        using State = PortalRemoteDesktop::State;
        QTest::newRow("started") << "allow" << int(State::Running)
                                 << QStringList{"create", "select 2", "start", "motion 12.5 -3"};
        QTest::newRow("refused by the user")
            << "refuse" << int(State::Refused) << QStringList{"create", "select 2", "start"};
        QTest::newRow("no working backend") << "fail" << int(State::Unavailable) << QStringList{"create"};
        QTest::newRow("no portal") << "" << int(State::Unavailable) << QStringList();
    }

    void session()
    {
        QFETCH(QString, mode);
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        if (!QDBusConnection::sessionBus().isConnected())
            PRESENTER_MISSING_TOOL(
                "no session bus of the test's own: run it under tests/support/with-session-bus.sh");
        if (!mode.isEmpty())
            QVERIFY(startPortal(mode));
        PortalRemoteDesktop remote(QDBusConnection::sessionBus(), 3000);
        std::optional<PortalRemoteDesktop::State> done;
        remote.start([&done](PortalRemoteDesktop::State s) { done = s; });
        QVERIFY(!done); // never before start() returns
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 5000);
        QCOMPARE(int(*done), state);
        QCOMPARE(remote.isReady(), *done == PortalRemoteDesktop::State::Running);
        // Moves reach the portal only in a running session.
        remote.moveBy(QPointF(12.5, -3));
        remote.moveBy(QPointF(0, 0));
        if (!mode.isEmpty())
            QTRY_COMPARE(said(), calls);
        // A second start starts nothing.
        bool again = false;
        remote.start([&again](PortalRemoteDesktop::State) { again = true; });
        QTest::qWait(100);
        QVERIFY(!again);
        if (!mode.isEmpty())
            QCOMPARE(said(), calls);
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestRemotePointer)
#include "tst_remotepointer.moc"
