#include "upgrade/Scheduler.h"

#include <QTimer>

#include <limits>

namespace Presenter {

void TimerScheduler::after(qint64 seconds, std::function<void()> task)
{
    // A week fits a QTimer's int milliseconds; anything longer waits as
    // long as a timer can.
    const qint64 ms = qBound<qint64>(0, seconds * 1000, qint64(std::numeric_limits<int>::max()));
    QTimer::singleShot(std::chrono::milliseconds(ms), this, std::move(task));
}

} // namespace Presenter
