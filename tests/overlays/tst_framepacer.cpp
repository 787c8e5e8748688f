#include "overlays/FramePacer.h"
#include "overlays/OverlayPlatform.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <vector>

using namespace Presenter;

namespace {

// Motion at fixed times against a display that refreshes when asked, on a
// clock the run moves itself; records what each paint showed.
struct Run
{
    struct Paint
    {
        qint64 at;
        int shows; // index of the newest motion at that time
    };
    std::vector<qint64> motions;
    std::vector<Paint> paints;
    bool asksAfterEnd = false;

    // Refreshes come when due, or early by early (a display that does not
    // wait a whole interval after being asked).
    static Run of(qint64 intervalUs, const std::vector<qint64> &motions, qint64 early = 0)
    {
        Run run;
        run.motions = motions;
        FramePacer pacer(intervalUs);
        qint64 due = -1;
        int newest = -1;
        const auto act = [&](const FramePacer::Step &step, qint64 now) {
            if (step.paint)
                run.paints.push_back({now, newest});
            if (step.refreshDueUs >= 0)
                due = std::max(now, step.refreshDueUs - early);
        };
        size_t next = 0;
        while (next < motions.size() || due >= 0) {
            if (due >= 0 && (next == motions.size() || due <= motions[next])) {
                const qint64 now = due;
                due = -1;
                act(pacer.refreshed(now), now);
                continue;
            }
            const qint64 now = motions[next];
            newest = int(next++);
            act(pacer.motion(now), now);
        }
        run.asksAfterEnd = pacer.awaitsRefresh();
        return run;
    }
};

std::vector<qint64> steady(qint64 periodUs, qint64 untilUs, qint64 from = 0)
{
    std::vector<qint64> times;
    for (qint64 t = from; t < untilUs; t += periodUs)
        times.push_back(t);
    return times;
}

class FakeSignal : public RefreshSignal
{
public:
    explicit FakeSignal(int &requests)
        : m_requests(requests)
    { }
    bool request() override
    {
        ++m_requests;
        return true;
    }

private:
    int &m_requests;
};

class SignalPlatform : public OverlayPlatform
{
public:
    QList<SceneDisplay> displays() override { return {}; }
    QImage captureDisplay(const SceneDisplay &) override { return {}; }
    int windowsAbove(const QWidget &) override { return 0; }
    std::unique_ptr<PlayingSound> playLooping(const QUrl &) override { return nullptr; }
    std::unique_ptr<RefreshSignal> refreshSignal(QWidget &, std::function<void()> refreshed) override
    {
        this->refreshed = std::move(refreshed);
        return std::make_unique<FakeSignal>(requests);
    }
    std::function<void()> refreshed;
    int requests = 0;
};

// Records its paints beside what else happens.
class Recorder : public QWidget
{
public:
    explicit Recorder(QStringList &log)
        : m_log(log)
    { }

protected:
    void paintEvent(QPaintEvent *) override { m_log << QStringLiteral("painted"); }

private:
    QStringList &m_log;
};

} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT
private slots:
    // However fast the reports, no two paints share a refresh, every motion
    // is painted within one refresh by itself or a newer one, and the last
    // one is painted.
    void onePaintPerRefreshWithinOne_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("reportPeriod");
        QTest::addColumn<qint64>("early");
        QTest::newRow("60 Hz, 125 reports/s") << qint64(16667) << qint64(8000) << qint64(0);
        QTest::newRow("60 Hz, 1000 reports/s") << qint64(16667) << qint64(1000) << qint64(0);
        QTest::newRow("144 Hz, 125 reports/s") << qint64(6944) << qint64(8000) << qint64(0);
        QTest::newRow("60 Hz, reports at the refresh rate") << qint64(16667) << qint64(16667) << qint64(0);
        QTest::newRow("60 Hz, refresh comes early") << qint64(16667) << qint64(1000) << qint64(9000);
    }
    void onePaintPerRefreshWithinOne()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, reportPeriod);
        QFETCH(qint64, early);
        const Run run = Run::of(interval, steady(reportPeriod, 1'000'000), early);

        QVERIFY(!run.paints.empty());
        for (size_t i = 1; i < run.paints.size(); ++i)
            QVERIFY2(run.paints[i].at - run.paints[i - 1].at >= interval - early,
                qPrintable(QStringLiteral("paints at %1 and %2 us")
                               .arg(run.paints[i - 1].at)
                               .arg(run.paints[i].at)));
        // At most one paint per refresh, and no fewer than the motion needs.
        const qint64 span = run.motions.back() - run.motions.front();
        QVERIFY(qint64(run.paints.size()) <= span / (interval - early) + 2);
        if (reportPeriod <= interval && early == 0)
            QVERIFY(qint64(run.paints.size()) >= span / interval);
        for (size_t m = 0; m < run.motions.size(); ++m) {
            const auto shown = std::find_if(
                run.paints.begin(), run.paints.end(), [&](const Run::Paint &p) { return p.shows >= int(m); });
            QVERIFY2(shown != run.paints.end(), qPrintable(QStringLiteral("motion %1 never painted").arg(m)));
            QVERIFY2(shown->at - run.motions[m] <= interval,
                qPrintable(
                    QStringLiteral("motion at %1 us painted at %2 us").arg(run.motions[m]).arg(shown->at)));
        }
        QCOMPARE(run.paints.back().shows, int(run.motions.size()) - 1);
    }

    // Each paint shows the newest motion of its time, never an older one.
    void paintsTheNewestPosition()
    {
        const Run run = Run::of(16667, {0, 1000, 2000, 3000, 20000, 20500});
        QCOMPARE(run.paints.size(), size_t(3));
        QCOMPARE(run.paints[0].at, qint64(0));
        QCOMPARE(run.paints[0].shows, 0);
        // The three that came during the first refresh: only the last.
        QCOMPARE(run.paints[1].at, qint64(16667));
        QCOMPARE(run.paints[1].shows, 3);
        QCOMPARE(run.paints[2].at, qint64(33334));
        QCOMPARE(run.paints[2].shows, 5);
    }

    // Motion after a quiet refresh paints at once; a refresh without motion
    // paints nothing and asks for no more.
    void noPaintWithoutMotion()
    {
        FramePacer pacer(16667);
        FramePacer::Step step = pacer.motion(0);
        QVERIFY(step.paint);
        QCOMPARE(step.refreshDueUs, qint64(16667));
        step = pacer.refreshed(16667);
        QVERIFY(!step.paint);
        QCOMPARE(step.refreshDueUs, qint64(-1));
        QVERIFY(!pacer.awaitsRefresh());
        // Nobody asked for this one.
        step = pacer.refreshed(33334);
        QVERIFY(!step.paint);
        QCOMPARE(step.refreshDueUs, qint64(-1));
        step = pacer.motion(50000);
        QVERIFY(step.paint);
        QCOMPARE(step.refreshDueUs, qint64(66667));

        const Run run = Run::of(16667, {0});
        QCOMPARE(run.paints.size(), size_t(1));
        QVERIFY(!run.asksAfterEnd);
    }

    // A notice that is late, or lost, holds motion back one interval at most.
    void lateNoticeHoldsMotionOneIntervalAtMost()
    {
        FramePacer pacer(16667);
        QVERIFY(pacer.motion(0).paint);
        QVERIFY(!pacer.motion(16666).paint);
        const FramePacer::Step step = pacer.motion(16667);
        QVERIFY(step.paint);
        QCOMPARE(step.refreshDueUs, qint64(33334));
        // The refresh that paint asks for is awaited as before. (A notice
        // of an earlier request never comes: the signal gives only the
        // latest.)
        QVERIFY(!pacer.motion(20000).paint);
        QVERIFY(pacer.refreshed(33334).paint);
    }

    // The scene ended: what waited is not painted.
    void cancelForgetsWaitingMotion()
    {
        FramePacer pacer(16667);
        QVERIFY(pacer.motion(0).paint);
        QVERIFY(!pacer.motion(4000).paint);
        QVERIFY(pacer.motionWaits());
        pacer.cancel();
        QVERIFY(!pacer.refreshed(16667).paint);
        // The next motion is the first of a new run.
        QVERIFY(pacer.motion(17000).paint);
    }

    void intervalOfRate_data()
    {
        QTest::addColumn<qreal>("hz");
        QTest::addColumn<qint64>("interval");
        QTest::newRow("60 Hz") << qreal(60) << qint64(16667);
        QTest::newRow("59.94 Hz") << qreal(59.94) << qint64(16683);
        QTest::newRow("144 Hz") << qreal(144) << qint64(6944);
        QTest::newRow("1 Hz, the slowest") << qreal(1) << qint64(1'000'000);
        QTest::newRow("0.5 Hz is unknown") << qreal(0.5) << qint64(16667);
        QTest::newRow("0 Hz is unknown") << qreal(0) << qint64(16667);
        QTest::newRow("1000 Hz, the fastest") << qreal(1000) << qint64(1000);
        QTest::newRow("1001 Hz is unknown") << qreal(1001) << qint64(16667);
    }
    void intervalOfRate()
    {
        QFETCH(qreal, hz);
        QFETCH(qint64, interval);
        QCOMPARE(FramePacer::intervalOf(hz), interval);
    }

    // The timer that stands in for a notice is due one refresh after a
    // paint, notice asked for or not: by then the next refresh has gone by,
    // and a notice that comes later would leave that refresh without the
    // waiting motion.
    void standInDueOneIntervalAfterPaint_data()
    {
        QTest::addColumn<qreal>("hz");
        QTest::addColumn<bool>("notices");
        QTest::addColumn<int>("dueMs");
        QTest::newRow("60 Hz, notices asked for") << qreal(60) << true << 17;
        QTest::newRow("60 Hz, no notices") << qreal(60) << false << 17;
        QTest::newRow("144 Hz, notices asked for") << qreal(144) << true << 7;
        QTest::newRow("unknown rate, notices asked for") << qreal(0) << true << 17;
    }
    void standInDueOneIntervalAfterPaint()
    {
        QFETCH(qreal, hz);
        QFETCH(bool, notices);
        QFETCH(int, dueMs);
        SignalPlatform platform;
        QWidget window;
        qint64 now = 5000;
        int paints = 0;
        PacedRepaint paced([&paints] { ++paints; }, [&now] { return now; });
        if (notices)
            paced.watchRefreshes(platform, window);
        paced.setRefreshRate(hz);
        QCOMPARE(paced.standInDueMs(), -1);

        paced.motion();
        QCOMPARE(paints, 1);
        QCOMPARE(platform.requests, notices ? 1 : 0);
        QCOMPARE(paced.standInDueMs(), dueMs);
        // Within the refresh the motion waits; the stand-in stays as it was.
        now += 1000;
        paced.motion();
        QCOMPARE(paints, 1);
        QCOMPARE(paced.standInDueMs(), dueMs);
        // One interval after the paint, with no notice yet, motion paints.
        now = 5000 + FramePacer::intervalOf(hz);
        paced.motion();
        QCOMPARE(paints, 2);
        paced.cancel();
        QCOMPARE(paced.standInDueMs(), -1);
    }

    // A check that waits on the window system runs after the paint that
    // motion waits for, behind the toolkit's own repaint of the window; with
    // no paint due it runs at once, and ending the scene drops it.
    void checkRunsAfterDuePaint()
    {
        SignalPlatform platform;
        QStringList log;
        Recorder window(log);
        window.resize(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents();
        log.clear();
        qint64 now = 0;
        PacedRepaint paced(
            [&] {
                log << QStringLiteral("paint");
                window.update();
            },
            [&now] { return now; });
        paced.watchRefreshes(platform, window);
        const auto check = [&log](const QString &name) { return [&log, name] { log << name; }; };

        paced.afterDuePaint(check(QStringLiteral("idle check")));
        QCOMPARE(log, QStringList({"idle check"}));
        log.clear();

        paced.motion();
        QCoreApplication::sendPostedEvents();
        now = 4000;
        paced.motion();
        paced.afterDuePaint(check(QStringLiteral("first check")));
        paced.afterDuePaint(check(QStringLiteral("check")));
        QCOMPARE(log, QStringList({"paint", "painted"}));
        platform.refreshed();
        QCOMPARE(log, QStringList({"paint", "painted", "paint"}));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList({"paint", "painted", "paint", "painted", "check"}));
        log.clear();

        now = 8000;
        paced.motion();
        paced.afterDuePaint(check(QStringLiteral("dropped check")));
        paced.cancel();
        platform.refreshed();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log, QStringList());
    }

    // On the real clock: the display's own notice drives the paints, one
    // asked for per painted refresh and none while nothing moves.
    void displaySignalDrivesPaints()
    {
        SignalPlatform platform;
        QWidget window;
        int paints = 0;
        PacedRepaint paced([&paints] { ++paints; });
        paced.watchRefreshes(platform, window);
        QVERIFY(platform.refreshed);

        paced.motion();
        QCOMPARE(paints, 1);
        QCOMPARE(platform.requests, 1);
        paced.motion();
        paced.motion();
        QCOMPARE(paints, 1);
        platform.refreshed();
        QCOMPARE(paints, 2);
        QCOMPARE(platform.requests, 2);
        platform.refreshed();
        QCOMPARE(paints, 2);
        QCOMPARE(platform.requests, 2);

        // Compared against painting each report: no notices asked for.
        paced.setEveryMotion(true);
        paced.motion();
        paced.motion();
        QCOMPARE(paints, 4);
        QCOMPARE(platform.requests, 2);
    }
};

PRESENTER_TEST_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
