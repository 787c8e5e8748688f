#include "base/Clock.h"

namespace Presenter {

namespace {
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 unixSeconds() const override { return QDateTime::currentSecsSinceEpoch(); }
};
} // namespace

const Clock &Clock::system()
{
    // Never destroyed: exit paths and crash reports still log after static
    // destructors have run.
    static const SystemClock *const clock = new SystemClock;
    return *clock;
}

} // namespace Presenter
