/*
 * Checks one-shot timers on a manual clock, which a test moves forward by hand, and on the system
 * clock, which needs the Qt event loop. The manual cases advance the clock and then look at what
 * the callbacks recorded, so deadlines are tested to the millisecond without waiting. Clocks are
 * declared before the timers that use them, so the timers are destroyed first.
 */
#include "base/ClockTimer.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <memory>

using namespace Presenter;

// One-shot timers on the real clock and on a manual one.
class TestClockTimer : public QObject
{
    Q_OBJECT

    const QDateTime epoch{QDate(2024, 3, 5), QTime(9, 30)};

private slots:
    void manualClockFiresAtTheDeadline_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QList<int>>("steps");
        // Running total after the step at the same index, so both lists need the same length.
        QTest::addColumn<QList<int>>("firedAfter");
        QTest::newRow("in one step") << 20000 << QList<int>{20000} << QList<int>{1};
        // 19900 + 99 = 19999 leaves one millisecond to go, and the step of 1 fires it. The last
        // 5000 must not fire it again.
        QTest::newRow("just before, then on the dot")
            << 20000 << QList<int>{19900, 99, 1, 5000} << QList<int>{0, 0, 1, 1};
        QTest::newRow("past it") << 3000 << QList<int>{2999, 60000} << QList<int>{0, 1};
        // Even a zero timeout waits for the clock: start(0) leaves the timer active until the
        // advance by 0.
        QTest::newRow("at once") << 0 << QList<int>{0} << QList<int>{1};
    }
    void manualClockFiresAtTheDeadline()
    {
        QFETCH(int, ms);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, firedAfter);
        ManualClock clock(epoch);
        int fired = 0;
        ClockTimer timer(clock, [&] { ++fired; });
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingTime(), -1);
        timer.start(ms);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.remainingTime(), ms);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            clock.advanceMs(steps[i]);
            QCOMPARE(fired, firedAfter[i]);
            QCOMPARE(timer.isActive(), fired == 0);
        }
    }

    void restartStopAndOrder()
    {
        ManualClock clock(epoch);
        QStringList fired;
        ClockTimer late(clock, [&] { fired << "late"; });
        ClockTimer early(clock, [&] { fired << "early"; });
        late.start(500);
        early.start(200);
        clock.advanceMs(100);
        early.start(300); // from now: due at 400
        QCOMPARE(early.remainingTime(), 300);
        // One jump from 100 to 1100 passes both deadlines. Callbacks must follow the deadlines,
        // 400 before 500, not the order of creation, and the replaced deadline at 200 must not add
        // a second "early".
        clock.advanceMs(1000);
        QCOMPARE(fired, (QStringList{"early", "late"}));

        fired.clear();
        late.start(100);
        late.stop();
        clock.advanceMs(1000);
        QVERIFY(fired.isEmpty());
        QCOMPARE(late.remainingTime(), -1);

        // A timer gone before its deadline is forgotten by the clock.
        auto gone = std::make_unique<ClockTimer>(clock, [&] { fired << "gone"; });
        gone->start(10);
        gone.reset();
        clock.advanceMs(100);
        QVERIFY(fired.isEmpty());
    }

    // A timeout that starts its own timer again fires once per deadline.
    void restartFromItsTimeout()
    {
        ManualClock clock(epoch);
        int fired = 0;
        std::unique_ptr<ClockTimer> timer;
        timer = std::make_unique<ClockTimer>(clock, [&] {
            if (++fired < 3)
                timer->start(100);
        });
        timer->start(100);
        // Deadlines fall at 100, 200 and 300. The restart inside this single advance must count
        // from 100, not from 250, or the second callback would be missed.
        clock.advanceMs(250);
        QCOMPARE(fired, 2);
        clock.advanceMs(50);
        QCOMPARE(fired, 3);
        QVERIFY(!timer->isActive());
    }

    void realClockUsesQtTimers()
    {
        int fired = 0;
        ClockTimer timer(Clock::system(), [&] { ++fired; });
        timer.start(20000);
        QVERIFY(timer.isActive());
        // The bound leaves a second for a slow machine.
        QVERIFY(timer.remainingTime() > 19000);
        timer.stop();
        QVERIFY(!timer.isActive());
        timer.start(1);
        QTRY_COMPARE(fired, 1);
        QVERIFY(!timer.isActive());
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestClockTimer)
#include "tst_clocktimer.moc"
