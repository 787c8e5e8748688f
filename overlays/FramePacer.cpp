#include "overlays/FramePacer.h"

#include "overlays/OverlayPlatform.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>
#include <utility>

namespace Presenter {

qint64 FramePacer::intervalOf(qreal hz)
{
    if (!(hz >= 1 && hz <= 1000))
        return DefaultIntervalUs;
    return qint64(std::lround(1e6 / hz));
}

FramePacer::FramePacer(qint64 intervalUs)
{
    setInterval(intervalUs);
}

FramePacer::Step FramePacer::painted(qint64 nowUs)
{
    m_awaits = true;
    m_waiting = false;
    m_paintedUs = nowUs;
    return {true, nowUs + m_interval};
}

FramePacer::Step FramePacer::motion(qint64 nowUs)
{
    if (m_awaits && nowUs - m_paintedUs < m_interval) {
        m_waiting = true;
        return {};
    }
    return painted(nowUs);
}

FramePacer::Step FramePacer::refreshed(qint64 nowUs)
{
    if (!m_awaits)
        return {};
    m_awaits = false;
    // Nothing moved: the next motion paints as it comes, and no refresh is
    // asked for until then.
    if (!m_waiting)
        return {};
    return painted(nowUs);
}

void FramePacer::cancel()
{
    m_awaits = false;
    m_waiting = false;
}

PacedRepaint::PacedRepaint(std::function<void()> paint, std::function<qint64()> clockUs, QObject *parent)
    : QObject(parent)
    , m_paint(std::move(paint))
    , m_clockUs(std::move(clockUs))
{
    m_clock.start();
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &PacedRepaint::refreshed);
}

PacedRepaint::~PacedRepaint() = default;

void PacedRepaint::watchRefreshes(OverlayPlatform &platform, QWidget &window)
{
    m_signal = platform.refreshSignal(window, [this] { refreshed(); });
}

void PacedRepaint::stopWatching()
{
    m_signal.reset();
}

void PacedRepaint::motion()
{
    if (m_everyMotion) {
        m_paint();
        return;
    }
    act(m_pacer.motion(nowUs()));
}

void PacedRepaint::cancel()
{
    m_pacer.cancel();
    m_due.stop();
    m_afterPaint = nullptr;
}

namespace {
const QEvent::Type AfterPaint = QEvent::Type(QEvent::registerEventType());
}

void PacedRepaint::afterDuePaint(std::function<void()> check)
{
    if (!m_pacer.motionWaits() || m_everyMotion) {
        m_afterPaint = nullptr;
        check();
        return;
    }
    m_afterPaint = std::move(check);
}

bool PacedRepaint::event(QEvent *event)
{
    if (event->type() != AfterPaint)
        return QObject::event(event);
    if (auto check = std::exchange(m_afterPaint, nullptr))
        check();
    return true;
}

void PacedRepaint::refreshed()
{
    m_due.stop();
    act(m_pacer.refreshed(nowUs()));
}

void PacedRepaint::act(const FramePacer::Step &step)
{
    if (step.refreshDueUs >= 0) {
        // The display's signal, where it comes, is the refresh; the timer
        // stands in when it cannot be asked for or comes late. One interval
        // after a paint the next refresh has gone by whatever the signal
        // says, so waiting longer only leaves a refresh without a frame.
        if (m_signal)
            m_signal->request();
        const qint64 waitUs = step.refreshDueUs - nowUs();
        m_due.start(int(std::max<qint64>(0, (waitUs + 999) / 1000)));
    }
    if (step.paint) {
        m_paint();
        // The paint itself comes with the toolkit's update request, posted
        // at low priority: behind it.
        if (m_afterPaint)
            QCoreApplication::postEvent(this, new QEvent(AfterPaint), Qt::LowEventPriority);
    }
}

} // namespace Presenter
