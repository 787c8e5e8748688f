// Any bytes as a hidraw report descriptor.
#include "platform/HidReportDescriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto summary = Presenter::parseHidReportDescriptor(std::span(data, size));
    // The sizes are what the device link later allocates and compares.
    if (summary && (summary->maxInputReportSize > 0x7FFFFFFF || summary->maxOutputReportSize > 0x7FFFFFFF))
        std::abort();
    return 0;
}
