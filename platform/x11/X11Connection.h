#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace Presenter {

struct XcbDisconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// A connection of our own to the display the toolkit talks to, read on the
// main thread: answers and events on the toolkit's own wake its reader
// thread as well. Null when the application does not run on X11 or the
// display cannot be reached.
XcbConnection connectToToolkitDisplay();

} // namespace Presenter
