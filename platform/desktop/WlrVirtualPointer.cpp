/*
 * Moves the pointer by sending relative motion to the compositor over a private Wayland
 * connection. Opening it binds the globals the registry lists, creates the virtual device and only
 * then hands the connection to the object, so a failure on the way frees everything through
 * Connection's destructor. From then on a socket notifier reads events, while moves are written
 * and flushed at once. Both paths share the broken flag: once it is set, isReady() is false and
 * moves are ignored.
 */
#include "platform/desktop/WlrVirtualPointer.h"

#include "virtual-pointer-client.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace Presenter {

struct WlrVirtualPointer::Connection
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
    zwlr_virtual_pointer_v1 *pointer = nullptr;
    bool broken = false;
    QElapsedTimer clock;

    ~Connection()
    {
        // Objects go before the display they belong to: disconnecting frees the connection that
        // their destroy requests are written to.
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

namespace {

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *c = static_cast<WlrVirtualPointer::Connection *>(data);
    // The first manager and the first seat are kept; later ones of the same kind are ignored. Both
    // are bound at version 1.
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !c->manager)
        c->manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
        c->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void globalRemoved(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

} // namespace

std::unique_ptr<WlrVirtualPointer> WlrVirtualPointer::open(const QByteArray &displayName)
{
    auto c = std::make_unique<Connection>();
    // Given null, libwayland takes the name from WAYLAND_DISPLAY itself.
    c->display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!c->display)
        return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &registryListener, c.get());
    // One round trip lists the globals.
    if (wl_display_roundtrip(c->display) < 0 || !c->manager)
        return nullptr;
    // The seat may still be null here; the protocol allows that and leaves the choice to the
    // compositor. The second round trip makes a refusal show up now instead of at the first move.
    c->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c->manager, c->seat);
    if (wl_display_roundtrip(c->display) < 0)
        return nullptr;
    c->clock.start();
    return std::unique_ptr<WlrVirtualPointer>(new WlrVirtualPointer(std::move(c)));
}

WlrVirtualPointer::WlrVirtualPointer(std::unique_ptr<Connection> connection)
    : m_wl(std::move(connection))
{
    // The compositor's events (pings of the display, errors) are read as
    // they come, so its socket never fills up.
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_wl->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WlrVirtualPointer::dispatch);
}

WlrVirtualPointer::~WlrVirtualPointer() = default;

bool WlrVirtualPointer::isReady() const
{
    return !m_wl->broken;
}

void WlrVirtualPointer::dispatch()
{
    if (wl_display_dispatch(m_wl->display) < 0) {
        m_wl->broken = true;
        // A closed socket stays readable, so the notifier would fire without end.
        m_notifier->setEnabled(false);
    }
}

void WlrVirtualPointer::moveBy(const QPointF &delta)
{
    if (m_wl->broken || delta.isNull())
        return;
    // Milliseconds since opening; the protocol's 32 bits wrap after about 49 days.
    const auto time = uint32_t(m_wl->clock.elapsed());
    zwlr_virtual_pointer_v1_motion(
        m_wl->pointer, time, wl_fixed_from_double(delta.x()), wl_fixed_from_double(delta.y()));
    // The frame marks the motion as complete, so the compositor can apply both axes as one event.
    zwlr_virtual_pointer_v1_frame(m_wl->pointer);
    // EAGAIN means only that the socket is full: the requests stay buffered and go out with a
    // later flush.
    if (wl_display_flush(m_wl->display) < 0 && errno != EAGAIN)
        m_wl->broken = true;
}

} // namespace Presenter
