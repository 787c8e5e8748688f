#include "platform/ReceiverBackend.h"

#include "core/CommandLine.h"
#include "platform/HidrawManager.h"
#include "platform/SimulatedReceiver.h"

namespace Presenter {

std::unique_ptr<HidManager> createHidManager(const CommandLine &commandLine)
{
    if (commandLine.simulatedReceiver)
        return std::make_unique<SimulatedReceiver>(commandLine.simulatedInput, commandLine.simulatedOutput);
    return std::make_unique<HidrawManager>();
}

} // namespace Presenter
