#pragma once

#include <QObject>

#include <functional>

namespace Presenter {

// Runs work later on the main thread: the network retries, the weekly
// version re-check and the hold after an upgrade. Tests drive a manual one.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    // `task` runs once, `seconds` from now; never inside this call.
    virtual void after(qint64 seconds, std::function<void()> task) = 0;
};

// Real timers. Pending work is dropped with the scheduler.
class TimerScheduler : public QObject, public Scheduler
{
    Q_OBJECT

public:
    using QObject::QObject;
    void after(qint64 seconds, std::function<void()> task) override;
};

} // namespace Presenter
