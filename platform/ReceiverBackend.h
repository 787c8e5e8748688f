#pragma once

#include "device/HidManager.h"

#include <QString>

#include <memory>

namespace Presenter {

// How the receiver is reached, as the command line chose it.
struct ReceiverChoice
{
    bool simulated = false;
    QString simulatedInput;
    QString simulatedOutput;
};

// The one place that chooses how the receiver is reached: the simulated
// receiver when asked for, else hidraw through libudev.
std::unique_ptr<HidManager> createHidManager(const ReceiverChoice &choice);

} // namespace Presenter
