// A persistent injector for wlroots compositors (sway) through their virtual
// pointer protocol (commands in injector.h; no keys: wtype types).
// Usage: wlr_pointer WIDTH HEIGHT (the extent absolute motion maps onto)
#include "injector.h"
#include "virtual-pointer-client-protocol.h"

#include <linux/input-event-codes.h>

#include <stdlib.h>
#include <time.h>

// Filled by global() during the first roundtrip. Main insists on the manager but not on the seat,
// which the protocol allows to be NULL when the virtual pointer is created.
static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct wl_seat *seat;
// The extent sent with each absolute motion. The compositor scales by it: x = 960 of 1920 is the
// middle, whatever the output's real size.
static uint32_t width = 1920, height = 1080;

static void global(
    void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (!strcmp(interface, wl_seat_interface.name) && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

// Event time in milliseconds from a clock that does not jump with the wall clock: 12 s and
// 345678901 ns give 12345. The cast wraps after about 49.7 days.
static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}
// Here ctx is the virtual pointer main created, handed through injector_run.
static void motion_absolute(void *ctx, int x, int y)
{
    zwlr_virtual_pointer_v1_motion_absolute(ctx, now_ms(), (uint32_t)x, (uint32_t)y, width, height);
    // A frame closes the group of events that belong together, so each op ends with one.
    zwlr_virtual_pointer_v1_frame(ctx);
}
static void motion(void *ctx, int dx, int dy)
{
    zwlr_virtual_pointer_v1_motion(ctx, now_ms(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    zwlr_virtual_pointer_v1_frame(ctx);
}
static void button(void *ctx, int pressed)
{
    zwlr_virtual_pointer_v1_button(ctx, now_ms(), BTN_LEFT,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(ctx);
}

int main(int argc, char **argv)
{
    // Both numbers are needed; with fewer arguments the defaults hold.
    if (argc > 2) {
        width = (uint32_t)atoi(argv[1]);
        height = (uint32_t)atoi(argv[2]);
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlr_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "wlr_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer
        = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    // Lets the compositor create the pointer before "ready" is printed.
    wl_display_roundtrip(display);
    // With NULL for key, injector_run reports "key" as an unknown command but still answers "ok".
    const struct injector_ops ops = {motion_absolute, motion, button, NULL};
    const int status = injector_run(display, &ops, pointer, "wlr_pointer");
    zwlr_virtual_pointer_v1_destroy(pointer);
    // The destroy request is only queued until this roundtrip sends it.
    wl_display_roundtrip(display);
    return status;
}
