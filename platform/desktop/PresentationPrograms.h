#pragma once

#include <QString>
#include <QtGlobal>

namespace Presenter {

// Front-application codes: which presentation program a scene was opened
// over. The non-zero codes let the overlays pass the mouse through and keep
// the focus where it is.
enum FrontAppCode : quint32 {
    FrontAppOther = 0,
    FrontAppKeynote = 1,
    FrontAppPowerPoint = 2,
    FrontAppWps = 3,
    // LibreOffice Impress: recognised like the others, without key
    // exceptions of its own.
    FrontAppImpress = 4,
};

// The code of a program from the two parts of its window class, compared
// without regard to case.
quint32 frontAppCode(const QString &instanceName, const QString &className);

} // namespace Presenter
