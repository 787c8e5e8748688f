#include "platform/x11/X11Connection.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace Presenter {

XcbConnection connectToToolkitDisplay()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    // The toolkit's display, whether from DISPLAY or its -display option.
    XcbConnection c(xcb_connect(x11->display() ? DisplayString(x11->display()) : nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return nullptr;
    return c;
}

} // namespace Presenter
