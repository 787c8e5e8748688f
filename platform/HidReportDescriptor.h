#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

namespace Presenter {

// What a HID report descriptor says about the device as a whole.
struct HidDescriptorSummary
{
    // Of the first top-level Application collection; 0 when there is none.
    quint32 usagePage = 0;
    quint32 usage = 0;
    // The longest report in each direction in bytes, including the
    // report-number byte when the device numbers its reports.
    quint32 maxInputReportSize = 0;
    quint32 maxOutputReportSize = 0;
    bool numberedReports = false;
};

// Nothing when the descriptor is cut off in the middle of an item.
std::optional<HidDescriptorSummary> parseHidReportDescriptor(std::span<const quint8> descriptor);

} // namespace Presenter
