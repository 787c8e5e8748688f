// Any bytes as the update site's version file.
#include "upgrade/VersionFile.h"

#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace Presenter;
    Fuzz::environment();
    ReleaseInfo info;
    const QList<VersionFileEvent> events
        = parseVersionFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), info);
    // Nothing follows an error.
    for (qsizetype i = 0; i + 1 < events.size(); ++i) {
        if (events[i].kind == VersionFileEvent::Error)
            std::abort();
    }
    // Numbers read from the file stay in the signed 32-bit range.
    if (info.appCode < -2147483648LL || info.appCode > 2147483647LL || info.appSize < -2147483648LL
        || info.appSize > 2147483647LL)
        std::abort();
    return 0;
}
