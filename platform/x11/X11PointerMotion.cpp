#include "platform/x11/X11PointerMotion.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Presenter {

namespace {

constexpr quint32 CoreMotion = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION;

// The core mask: a window that takes no input has no button events, and
// gets no motion back either.
void selectCore(xcb_connection_t *c, xcb_window_t window, bool hears)
{
    xcb_get_window_attributes_reply_t *attributes
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attributes)
        return;
    const quint32 was = attributes->your_event_mask;
    std::free(attributes);
    quint32 mask = was & ~CoreMotion;
    if (hears && (was & XCB_EVENT_MASK_BUTTON_PRESS))
        mask |= CoreMotion;
    if (mask != was)
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

// The XInput2 masks, per device as the toolkit chose them; one without
// button events stays without motion.
void selectXInput(xcb_connection_t *c, xcb_window_t window, bool hears)
{
    xcb_input_xi_get_selected_events_reply_t *selected
        = xcb_input_xi_get_selected_events_reply(c, xcb_input_xi_get_selected_events(c, window), nullptr);
    if (!selected)
        return;
    // Each changed mask as the request carries it: its head, then its words.
    std::vector<quint32> changed;
    quint16 count = 0;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(selected); it.rem;
         xcb_input_event_mask_next(&it)) {
        const quint16 words = it.data->mask_len;
        if (words < 1)
            continue;
        const quint32 *mask = xcb_input_event_mask_mask(it.data);
        // The first word holds every pointer event.
        quint32 first = mask[0] & ~quint32(XCB_INPUT_XI_EVENT_MASK_MOTION);
        if (hears && (mask[0] & XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS))
            first |= XCB_INPUT_XI_EVENT_MASK_MOTION;
        if (first == mask[0])
            continue;
        xcb_input_event_mask_t head{it.data->deviceid, words};
        quint32 headWord = 0;
        static_assert(sizeof head == sizeof headWord);
        std::memcpy(&headWord, &head, sizeof head);
        changed.push_back(headWord);
        changed.push_back(first);
        changed.insert(changed.end(), mask + 1, mask + words);
        ++count;
    }
    std::free(selected);
    // Selecting replaces the masks of the devices named, and only those.
    if (count)
        xcb_input_xi_select_events(
            c, window, count, reinterpret_cast<const xcb_input_event_mask_t *>(changed.data()));
}

} // namespace

std::unique_ptr<X11PointerMotion> X11PointerMotion::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t *c = x11->connection();
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    return std::unique_ptr<X11PointerMotion>(new X11PointerMotion(c, xinput && xinput->present));
}

X11PointerMotion::X11PointerMotion(xcb_connection_t *connection, bool xinput)
    : m_connection(connection)
    , m_xinput(xinput)
{ }

void X11PointerMotion::setHearsPointerMotion(QWidget &window, bool hears)
{
    const auto id = xcb_window_t(window.internalWinId());
    if (!id)
        return;
    selectCore(m_connection, id, hears);
    if (m_xinput)
        selectXInput(m_connection, id, hears);
    xcb_flush(m_connection);
}

} // namespace Presenter
