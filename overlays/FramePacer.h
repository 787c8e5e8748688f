#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

class QWidget;

#include <functional>
#include <memory>

namespace Presenter {

class OverlayPlatform;
class RefreshSignal;

// Turns a stream of motion into at most one paint per refresh of a display,
// each showing the newest position: motion after a refresh that painted
// nothing paints at once, motion during a painted refresh waits for the next
// one. A notice that comes late does not hold motion back longer than one
// interval. The caller brings the time and the refreshes and acts on each
// step, so the effect never trails the pointer by more than one refresh.
class FramePacer
{
public:
    static constexpr qint64 DefaultIntervalUs = 16667; // 60 Hz
    // The refresh interval of a rate in Hz; 60 Hz when the rate is unknown.
    static qint64 intervalOf(qreal hz);

    struct Step
    {
        bool paint = false; // paint the newest position now
        // Ask for the next refresh; when none comes, count one at this time.
        qint64 refreshDueUs = -1;
    };

    explicit FramePacer(qint64 intervalUs = DefaultIntervalUs);
    void setInterval(qint64 us) { m_interval = us > 0 ? us : DefaultIntervalUs; }
    qint64 interval() const { return m_interval; }

    // The spot moved at now.
    Step motion(qint64 nowUs);
    // The refresh asked for went by at now; one nobody asked for is ignored.
    Step refreshed(qint64 nowUs);
    // Forgets waiting motion, as when the scene ends.
    void cancel();

    bool awaitsRefresh() const { return m_awaits; }
    bool motionWaits() const { return m_waiting; }

private:
    Step painted(qint64 nowUs);

    qint64 m_interval;
    qint64 m_paintedUs = 0;
    bool m_awaits = false; // a paint went out in the refresh underway
    bool m_waiting = false; // motion came since
};

// The pacer at work with timers for one window: the display's own refresh
// signal where there is one, and a timer one refresh after each paint that
// counts the refresh when no signal came by then.
class PacedRepaint : public QObject
{
    Q_OBJECT
public:
    // clockUs gives the time in microseconds; the monotonic clock when empty.
    explicit PacedRepaint(
        std::function<void()> paint, std::function<qint64()> clockUs = {}, QObject *parent = nullptr);
    ~PacedRepaint() override;

    // Follows the refreshes of window's display where platform can tell them.
    void watchRefreshes(OverlayPlatform &platform, QWidget &window);
    void stopWatching();
    void setRefreshRate(qreal hz) { m_pacer.setInterval(FramePacer::intervalOf(hz)); }
    // Paints on every motion, as without pacing: to compare.
    void setEveryMotion(bool on) { m_everyMotion = on; }

    void motion();
    void cancel();
    // Runs check right after the paint that motion waits for, so that a check
    // which waits on the window system does not hold that paint back; at
    // once when no paint is due. A later check replaces one still waiting.
    void afterDuePaint(std::function<void()> check);
    // In how many ms the timer counts a refresh should no notice come first;
    // -1 when none is awaited.
    int standInDueMs() const { return m_due.isActive() ? m_due.interval() : -1; }

protected:
    bool event(QEvent *event) override;

private:
    void act(const FramePacer::Step &step);
    void refreshed();
    qint64 nowUs() const { return m_clockUs ? m_clockUs() : m_clock.nsecsElapsed() / 1000; }

    std::function<void()> m_paint;
    FramePacer m_pacer;
    std::unique_ptr<RefreshSignal> m_signal;
    bool m_everyMotion = false;
    std::function<qint64()> m_clockUs;
    QElapsedTimer m_clock;
    QTimer m_due; // the refresh when the signal does not come
    std::function<void()> m_afterPaint;
};

} // namespace Presenter
