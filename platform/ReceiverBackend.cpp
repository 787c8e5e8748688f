/*
 * Makes the simulated receiver from its two strings when the choice asks for it, and otherwise the
 * hidraw manager on the system's own devices.
 */
#include "platform/ReceiverBackend.h"

#include "platform/HidrawManager.h"
#include "platform/SimulatedReceiver.h"

namespace Presenter {

std::unique_ptr<HidManager> createHidManager(const ReceiverChoice &choice)
{
    if (choice.simulated)
        return std::make_unique<SimulatedReceiver>(choice.simulatedInput, choice.simulatedOutput);
    return std::make_unique<HidrawManager>();
}

} // namespace Presenter
