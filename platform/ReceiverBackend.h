#pragma once

#include "device/HidManager.h"

#include <memory>

namespace Presenter {

struct CommandLine;

// The one place that chooses how the receiver is reached: the simulated
// receiver when the command line asks for it, else hidraw through libudev.
std::unique_ptr<HidManager> createHidManager(const CommandLine &commandLine);

} // namespace Presenter
