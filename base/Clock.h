#pragma once

#include <QDateTime>
#include <QList>

namespace Presenter {

class ClockTimer;

// Time as the logic sees it. Everything that depends on the wall clock takes
// a Clock so tests can put it at midnight, a given second, or a fixed
// scrambling key.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Virtual so the real clock can skip the local-time conversion, which
    // costs a time-zone lookup on every status report.
    virtual qint64 unixSeconds() const { return now().toSecsSinceEpoch(); }

    // The real clock, shared by the whole process.
    static const Clock &system();

protected:
    friend class ClockTimer;
    // True when this clock itself fires the timer once it reaches the
    // timer's deadline; the real clock leaves that to Qt's timers.
    virtual bool drive(ClockTimer &) const { return false; }
    virtual void release(ClockTimer &) const { }
};

// A clock that stands still until told otherwise. Moving it on fires the
// timers on it whose deadline it reaches, earliest first. It must outlive
// its timers.
class ManualClock : public Clock
{
public:
    // Without a start it stands at a fixed local time, so no test depends on
    // the day it runs.
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(12, 0)))
        : m_now(std::move(start))
    { }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &when);
    void setUnixSeconds(qint64 seconds) { set(QDateTime::fromSecsSinceEpoch(seconds)); }
    void advance(qint64 seconds) { set(m_now.addSecs(seconds)); }
    void advanceMs(qint64 ms) { set(m_now.addMSecs(ms)); }

protected:
    bool drive(ClockTimer &timer) const override;
    void release(ClockTimer &timer) const override;

private:
    QDateTime m_now;
    mutable QList<ClockTimer *> m_timers;
};

} // namespace Presenter
