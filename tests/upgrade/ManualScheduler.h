#pragma once

#include "base/Clock.h"
#include "upgrade/Scheduler.h"

#include <QList>

#include <algorithm>

// Delayed work against a manual clock: nothing runs until the test moves
// the clock past it.
class ManualScheduler : public Presenter::Scheduler
{
public:
    explicit ManualScheduler(Presenter::ManualClock &clock)
        : m_clock(clock)
    { }

    void after(qint64 seconds, std::function<void()> task) override
    {
        delays << seconds;
        m_tasks.append({m_clock.unixSeconds() + seconds, m_next++, std::move(task)});
    }

    // Moves the clock on and runs, in time order, what fell due.
    void advance(qint64 seconds)
    {
        const qint64 until = m_clock.unixSeconds() + seconds;
        for (;;) {
            auto due = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task &a, const Task &b) {
                return std::pair(a.at, a.order) < std::pair(b.at, b.order);
            });
            if (due == m_tasks.end() || due->at > until)
                break;
            Task task = std::move(*due);
            m_tasks.erase(due);
            m_clock.setUnixSeconds(task.at);
            task.run();
        }
        m_clock.setUnixSeconds(until);
    }

    qsizetype pending() const { return m_tasks.size(); }
    void clear() { m_tasks.clear(); }

    QList<qint64> delays; // every delay asked for, in order

private:
    struct Task
    {
        qint64 at;
        qint64 order;
        std::function<void()> run;
    };
    Presenter::ManualClock &m_clock;
    QList<Task> m_tasks;
    qint64 m_next = 0;
};
