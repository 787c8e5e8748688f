#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Presenter {

// The integer properties a HID manager answers for one device.
struct HidDeviceProperties
{
    quint32 vendorId = 0;
    quint32 productId = 0;
    quint32 usagePage = 0;
    quint32 usage = 0;
    quint32 maxInputReportSize = 0;
    quint32 maxOutputReportSize = 0;

    // By the names HidManager::deviceProperty takes; nothing for any other.
    std::optional<qint64> value(const QString &name) const
    {
        if (name == QLatin1String("VendorID"))
            return vendorId;
        if (name == QLatin1String("ProductID"))
            return productId;
        if (name == QLatin1String("PrimaryUsagePage"))
            return usagePage;
        if (name == QLatin1String("PrimaryUsage"))
            return usage;
        if (name == QLatin1String("MaxInputReportSize"))
            return maxInputReportSize;
        if (name == QLatin1String("MaxOutputReportSize"))
            return maxOutputReportSize;
        return std::nullopt;
    }
};

} // namespace Presenter
