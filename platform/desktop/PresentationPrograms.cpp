#include "platform/desktop/PresentationPrograms.h"

#include <array>

namespace Presenter {

namespace {

struct Program
{
    const char *windowClass;
    quint32 code;
};

// WPS Office's presentation program has its own class, or "wpsoffice" when
// it runs as a tab of the combined window.
constexpr std::array<Program, 3> programs{{
    {"wpp", FrontAppWps},
    {"wpsoffice", FrontAppWps},
    {"libreoffice-impress", FrontAppImpress},
}};

} // namespace

quint32 frontAppCode(const QString &instanceName, const QString &className)
{
    for (const Program &program : programs) {
        const QLatin1String name(program.windowClass);
        if (instanceName.compare(name, Qt::CaseInsensitive) == 0
            || className.compare(name, Qt::CaseInsensitive) == 0)
            return program.code;
    }
    return FrontAppOther;
}

} // namespace Presenter
