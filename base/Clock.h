#pragma once

#include <QDateTime>

namespace Presenter {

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
};

// A clock that stands still until told otherwise.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime())
        : m_now(std::move(start))
    { }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &when) { m_now = when; }
    void setUnixSeconds(qint64 seconds) { m_now = QDateTime::fromSecsSinceEpoch(seconds); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace Presenter
