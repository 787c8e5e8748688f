#pragma once

#include <QtGlobal>

namespace Presenter {

// The network retries of the update check and the download.
inline constexpr qint64 maxRetries = 3;

// The wait before retry n (0, 1, 2): 5 × (n + 1)² seconds and a random
// 0–4 more, so clients do not come back in step.
constexpr qint64 retryDelaySeconds(qint64 n, quint32 random)
{
    return 5 * (n + 1) * (n + 1) + qint64(random % 5);
}

} // namespace Presenter
