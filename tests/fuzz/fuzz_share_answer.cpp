// Any bytes as an answer of the share service.
#include "base/Clock.h"
#include "share/UploadResponse.h"

#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Presenter;
    // Called for its effect alone; the result is not needed here.
    Fuzz::environment();
    // Both readings get the same fixed time, so a value reckoned from the clock cannot make them
    // differ.
    static const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const UploadResponse first = UploadResponse::initWithString(text, clock);
    // The same answer reads the same.
    const UploadResponse second = UploadResponse::initWithString(text, clock);
    // The four fields are compared one by one, and any difference counts as a crash.
    if (first.downloadUrl != second.downloadUrl || first.securityCode != second.securityCode
        || first.fileSize != second.fileSize || first.expired != second.expired)
        std::abort();
    return 0;
}
