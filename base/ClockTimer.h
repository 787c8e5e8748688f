#pragma once

#include "base/Clock.h"

#include <QDateTime>
#include <QTimer>

#include <functional>

namespace Presenter {

// A one-shot timer that runs on a Clock. On the real clock it is a precise
// Qt timer; on a manual clock it fires when the clock is moved to or past
// its deadline, so tests step through delays without waiting.
class ClockTimer
{
public:
    ClockTimer(const Clock &clock, std::function<void()> timeout);
    ~ClockTimer();
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;

    // (Re)starts it to fire once, ms from now.
    void start(int ms);
    void stop();
    bool isActive() const;
    // Until it fires; -1 when it is not active.
    int remainingTime() const;

private:
    friend class ManualClock;
    // Called by a driving clock at the deadline.
    void expire();

    const Clock &m_clock;
    const std::function<void()> m_timeout;
    QTimer m_timer; // on the real clock
    bool m_driven = false; // by the clock itself
    bool m_pending = false; // when driven
    QDateTime m_deadline; // when driven
};

} // namespace Presenter
