#pragma once

#include "overlays/OverlayPlatform.h"

#include <memory>

struct xcb_connection_t;

namespace Presenter {

// Selects the pointer's motion on a window of the toolkit, as core and as
// XInput2 events, without touching the other events it takes.
class X11PointerMotion : public PointerMotionSelection
{
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11PointerMotion> create();

    void setHearsPointerMotion(QWidget &window, bool hears) override;

private:
    X11PointerMotion(xcb_connection_t *connection, bool xinput);

    xcb_connection_t *m_connection;
    bool m_xinput; // the toolkit takes its mouse events from XInput2
};

} // namespace Presenter
