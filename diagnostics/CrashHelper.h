#pragma once

#include "diagnostics/LogCollect.h"

namespace Presenter {

// The hidden option that makes the executable the crash report helper.
inline constexpr char CrashHelperOption[] = "--crash-report-helper";

// The helper's whole run: reads the application's stream on standard input
// until the application ends, then posts each report it received, one after
// the other, within the request time-out in all. Answers the exit status.
// Without a sender the reports go through the HTTP layer.
int runCrashHelper(int argc, char **argv, LogCollect::Sender sender = {});

} // namespace Presenter
