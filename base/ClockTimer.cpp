#include "base/ClockTimer.h"

#include <algorithm>

namespace Presenter {

ClockTimer::ClockTimer(const Clock &clock, std::function<void()> timeout)
    : m_clock(clock)
    , m_timeout(std::move(timeout))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_timeout(); });
    m_driven = m_clock.drive(*this);
}

ClockTimer::~ClockTimer()
{
    if (m_driven)
        m_clock.release(*this);
}

void ClockTimer::start(int ms)
{
    if (!m_driven) {
        m_timer.start(ms);
        return;
    }
    m_deadline = m_clock.now().addMSecs(ms);
    m_pending = true;
}

void ClockTimer::stop()
{
    m_timer.stop();
    m_pending = false;
}

bool ClockTimer::isActive() const
{
    return m_driven ? m_pending : m_timer.isActive();
}

int ClockTimer::remainingTime() const
{
    if (!m_driven)
        return m_timer.remainingTime();
    if (!m_pending)
        return -1;
    return int(std::max<qint64>(0, m_clock.now().msecsTo(m_deadline)));
}

void ClockTimer::expire()
{
    m_pending = false;
    m_timeout();
}

void ManualClock::set(const QDateTime &when)
{
    // Steps from deadline to deadline, so a timeout sees the time it was due
    // and a timer it starts counts from there. A timeout may start, stop or
    // destroy timers: look again after each.
    for (;;) {
        ClockTimer *due = nullptr;
        for (ClockTimer *timer : std::as_const(m_timers)) {
            if (timer->m_pending && timer->m_deadline <= when
                && (!due || timer->m_deadline < due->m_deadline))
                due = timer;
        }
        if (!due)
            break;
        if (due->m_deadline > m_now)
            m_now = due->m_deadline;
        due->expire();
    }
    m_now = when;
}

bool ManualClock::drive(ClockTimer &timer) const
{
    m_timers.append(&timer);
    return true;
}

void ManualClock::release(ClockTimer &timer) const
{
    m_timers.removeOne(&timer);
}

} // namespace Presenter
