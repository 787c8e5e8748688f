/*
 * Walks a HID report descriptor once, front to back, and reduces it to the identity of the device
 * and its longest reports. Global items update a running state, and each Input or Output item
 * multiplies the size and count in force and adds the bits to its report number. The first
 * top-level Application collection supplies page and usage. Byte lengths are worked out only after
 * the last item, since a report number may turn up anywhere.
 */
#include "platform/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Presenter {

namespace {

enum ItemType : quint8 { Main = 0, Global = 1, Local = 2 };

// Tags of the items that matter here.
enum MainTag : quint8 { Input = 0x8, Output = 0x9, Collection = 0xA, EndCollection = 0xC };
enum GlobalTag : quint8 {
    UsagePage = 0x0,
    ReportSize = 0x7,
    ReportId = 0x8,
    ReportCount = 0x9,
    Push = 0xA,
    Pop = 0xB
};
enum LocalTag : quint8 { Usage = 0x0 };

constexpr quint8 LongItemPrefix = 0xFE;
constexpr quint32 ApplicationCollection = 1;
// Sums capped at this stay far below 64 bits: adding two capped values gives at most 2^41, and
// even the largest product of two 32-bit factors fits before the cap.
constexpr quint64 BitsLimit = quint64(1) << 40;

struct GlobalState
{
    quint32 usagePage = 0;
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

// The longest report of one direction, over all report numbers.
quint32 longestReport(const std::map<quint32, quint64> &bitsPerReport, bool numbered)
{
    quint64 longest = 0;
    for (const auto &[id, bits] : bitsPerReport) {
        // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2, or 3 with the report number. A
        // report without bits is skipped, so the number byte alone never counts as a report.
        if (bits)
            longest = std::max(longest, (bits + 7) / 8 + (numbered ? 1 : 0));
    }
    return quint32(std::min<quint64>(longest, 0x7FFFFFFF));
}

} // namespace

std::optional<HidDescriptorSummary> parseHidReportDescriptor(std::span<const quint8> descriptor)
{
    HidDescriptorSummary summary;
    GlobalState global;
    std::vector<GlobalState> stack;
    // The first Usage since the last main item, and whether it named its
    // own page (a four-byte usage carries the page in its high half).
    // A plain value and flag: GCC's optimiser misreads std::optional here.
    quint32 firstUsage = 0;
    bool haveFirstUsage = false;
    bool firstUsageExtended = false;
    int depth = 0;
    bool primaryFound = false;
    std::map<quint32, quint64> inputBits;
    std::map<quint32, quint64> outputBits;

    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const quint8 prefix = descriptor[pos];
        if (prefix == LongItemPrefix) {
            // Long items carry nothing we use; skip size, tag and data.
            if (pos + 3 > descriptor.size())
                return std::nullopt;
            const std::size_t length = descriptor[pos + 1];
            if (pos + 3 + length > descriptor.size())
                return std::nullopt;
            pos += 3 + length;
            continue;
        }

        // Splits the prefix: 0x95 has size 1, type 1 (Global) and tag 9 (ReportCount). Size code 3
        // stands for four bytes.
        const std::size_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        const quint8 type = (prefix >> 2) & 0x3;
        const quint8 tag = prefix >> 4;
        if (pos + 1 + size > descriptor.size())
            return std::nullopt;
        // Little-endian; an item without data bytes reads as 0.
        quint32 data = 0;
        for (std::size_t i = 0; i < size; ++i)
            data |= quint32(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        switch (type) {
        case Main:
            if (tag == Input || tag == Output) {
                auto &bits = tag == Input ? inputBits : outputBits;
                // Saturates well above any real report, so that a hostile
                // descriptor cannot wrap the sum.
                const quint64 itemBits = std::min(quint64(global.reportSize) * global.reportCount, BitsLimit);
                bits[global.reportId] = std::min(bits[global.reportId] + itemBits, BitsLimit);
            } else if (tag == Collection) {
                // A four-byte usage such as 0x000C0001 gives page 0x000C and usage 1; a shorter
                // one takes the page in force here. Nested collections and later top-level ones
                // leave the summary alone.
                if (depth == 0 && !primaryFound && data == ApplicationCollection) {
                    primaryFound = true;
                    const quint32 usage = haveFirstUsage ? firstUsage : 0;
                    summary.usagePage = firstUsageExtended ? usage >> 16 : global.usagePage;
                    summary.usage = firstUsageExtended ? usage & 0xFFFF : usage;
                }
                ++depth;
            } else if (tag == EndCollection) {
                // A surplus EndCollection must not push depth below 0, or the next top-level
                // collection would fail the depth test.
                depth = std::max(0, depth - 1);
            }
            // A usage applies only up to the next main item, so every main item clears it,
            // whatever its tag.
            haveFirstUsage = false;
            firstUsageExtended = false;
            break;
        case Global:
            switch (tag) {
            case UsagePage:
                global.usagePage = data;
                break;
            case ReportSize:
                global.reportSize = data;
                break;
            case ReportId:
                global.reportId = data;
                summary.numberedReports = true;
                break;
            case ReportCount:
                global.reportCount = data;
                break;
            case Push:
                stack.push_back(global);
                break;
            case Pop:
                // A Pop without a matching Push keeps the current state.
                if (!stack.empty()) {
                    global = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
            break;
        case Local:
            if (tag == Usage && !haveFirstUsage) {
                haveFirstUsage = true;
                firstUsage = data;
                firstUsageExtended = size == 4;
            }
            break;
        default:
            break;
        }
    }

    summary.maxInputReportSize = longestReport(inputBits, summary.numberedReports);
    summary.maxOutputReportSize = longestReport(outputBits, summary.numberedReports);
    return summary;
}

} // namespace Presenter
