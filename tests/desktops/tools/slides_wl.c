// A native Wayland window standing in for the slides: it fills its surface
// with a gradient whose colour tells the place (red grows to the right,
// green downwards), and reports on stdout, one line each, what reaches it:
//   keyboard enter | keyboard leave | key CODE (evdev, on press)
//   pointer X Y (surface coordinates, on enter and motion)
// Usage: slides_wl TITLE [fullscreen]
#define _GNU_SOURCE
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// The state the listeners share: each registration that needs it passes a pointer to it as data.
// It lives on main's stack, which is enough because callbacks run only inside main's roundtrip and
// dispatch calls.
struct slides
{
    struct wl_display *display;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct wl_seat *seat;
    struct xdg_wm_base *wm;
    struct wl_surface *surface;
    struct xdg_surface *xdg;
    struct xdg_toplevel *toplevel;
    // The buffer attached last, NULL until the first configure has been painted.
    struct wl_buffer *buffer;
    // The size of the current buffer in pixels, compared with each new configure to decide whether
    // to repaint.
    int width, height;
    // The size from the latest toplevel configure, held until surface_configure applies it. Zero
    // means the compositor leaves the choice to the client.
    int pending_width, pending_height;
    // Set just before the dispatch loop and cleared by toplevel_close, which ends the loop.
    int running;
};

// Events the checks do not need; each listener slot must hold a function.
static void keyboard_modifiers(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t depressed,
    uint32_t latched, uint32_t locked, uint32_t group)
{
    (void)data, (void)k, (void)serial, (void)depressed, (void)latched, (void)locked, (void)group;
}
static void keyboard_repeat(void *data, struct wl_keyboard *k, int32_t rate, int32_t delay)
{
    (void)data, (void)k, (void)rate, (void)delay;
}
static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *surface)
{
    (void)data, (void)p, (void)serial, (void)surface;
}
static void pointer_button(
    void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button, uint32_t state)
{
    (void)data, (void)p, (void)serial, (void)time, (void)button, (void)state;
}
static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value)
{
    (void)data, (void)p, (void)time, (void)axis, (void)value;
}
static void pointer_frame(void *data, struct wl_pointer *p)
{
    (void)data, (void)p;
}
static void pointer_axis_source(void *data, struct wl_pointer *p, uint32_t source)
{
    (void)data, (void)p, (void)source;
}
static void pointer_axis_stop(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis)
{
    (void)data, (void)p, (void)time, (void)axis;
}
static void pointer_axis_discrete(void *data, struct wl_pointer *p, uint32_t axis, int32_t discrete)
{
    (void)data, (void)p, (void)axis, (void)discrete;
}
static void seat_name(void *data, struct wl_seat *seat, const char *name)
{
    (void)data, (void)seat, (void)name;
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

// Draws the gradient at s->width by s->height into fresh shared memory and returns a buffer the
// caller must destroy. The size has to be set first. A failure to get the memory ends the program,
// so there is no NULL for the caller to handle.
static struct wl_buffer *paint(struct slides *s)
{
    // Four bytes a pixel without padding: 800 x 600 gives a stride of 3200 and a size of 1920000
    // bytes.
    const int stride = s->width * 4, size = stride * s->height;
    int fd = memfd_create("slides", MFD_CLOEXEC);
    // A new memfd is empty. Without the ftruncate, writing through the mapping would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, size) < 0) {
        perror("slides_wl: memfd");
        exit(1);
    }
    uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        perror("slides_wl: mmap");
        exit(1);
    }
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            // Multiplying before dividing keeps the integer steps fine. With a width of 800, x = 0
            // gives 40, x = 400 gives 140 and x = 799 gives 239, so a channel stays within one
            // byte and the place can be worked back from the colour.
            const uint32_t r = 40 + 200 * x / s->width, g = 40 + 200 * y / s->height;
            // Blue is constant. The middle of an 800 x 600 window, with both channels at 140
            // (0x8c), becomes 0xff8c8cc0; XRGB8888 ignores the top byte.
            pixels[y * s->width + x] = 0xff000000u | r << 16 | g << 8 | 0xc0;
        }
    // Only this process's view goes away; the descriptor still holds the pixels for the pool.
    munmap(pixels, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(s->shm, fd, size);
    struct wl_buffer *buffer
        = wl_shm_pool_create_buffer(pool, 0, s->width, s->height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so neither the pool object nor the local
    // descriptor is needed once it exists.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// A compositor may treat a client that leaves pings unanswered as hung, so the serial goes
// straight back.
static void wm_ping(void *data, struct xdg_wm_base *wm, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(wm, serial);
}
static const struct xdg_wm_base_listener wm_listener = {wm_ping};

// Ends a configure sequence: acknowledges it, settles the size and repaints if that size is new.
// The first call also puts the window on screen, since no buffer has been attached before it.
static void surface_configure(void *data, struct xdg_surface *xdg, uint32_t serial)
{
    struct slides *s = data;
    // The acknowledgement has to precede the commit that answers this configure, so it comes
    // before any painting.
    xdg_surface_ack_configure(xdg, serial);
    const int width = s->pending_width > 0 ? s->pending_width : 800;
    const int height = s->pending_height > 0 ? s->pending_height : 600;
    // A configure may change only a state, such as activation. With the same size the attached
    // picture is still right and nothing is painted.
    if (s->buffer && width == s->width && height == s->height)
        return;
    // Each size gets a memfd of its own, so the old pixels are not overwritten by the new picture.
    if (s->buffer)
        wl_buffer_destroy(s->buffer);
    s->width = width;
    s->height = height;
    s->buffer = paint(s);
    // Attach and damage are pending state; the commit applies both together.
    wl_surface_attach(s->surface, s->buffer, 0, 0);
    wl_surface_damage(s->surface, 0, 0, width, height);
    wl_surface_commit(s->surface);
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

// Only notes the size. The compositor closes the sequence with an xdg_surface configure, and
// surface_configure does the work there.
static void toplevel_configure(
    void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height, struct wl_array *states)
{
    (void)toplevel;
    (void)states;
    struct slides *s = data;
    s->pending_width = width;
    s->pending_height = height;
}
static void toplevel_close(void *data, struct xdg_toplevel *toplevel)
{
    (void)toplevel;
    ((struct slides *)data)->running = 0;
}
static const struct xdg_toplevel_listener toplevel_listener
    = {.configure = toplevel_configure, .close = toplevel_close};

// The descriptor belongs to the receiver. The keymap is not used, but without the close each newly
// taken keyboard would leak one.
static void keyboard_keymap(void *data, struct wl_keyboard *k, uint32_t format, int32_t fd, uint32_t size)
{
    (void)data;
    (void)k;
    (void)format;
    (void)size;
    close(fd);
}
static void keyboard_enter(
    void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *surface, struct wl_array *keys)
{
    (void)data;
    (void)k;
    (void)serial;
    (void)surface;
    (void)keys;
    printf("keyboard enter\n");
}
static void keyboard_leave(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *surface)
{
    (void)data;
    (void)k;
    (void)serial;
    (void)surface;
    printf("keyboard leave\n");
}
// Reports presses and drops releases. The code is printed as it comes, without the offset of 8
// that X adds, so evdev key 30 reads "key 30" here and in slides_x.
static void keyboard_key(
    void *data, struct wl_keyboard *k, uint32_t serial, uint32_t time, uint32_t key, uint32_t state)
{
    (void)data;
    (void)k;
    (void)serial;
    (void)time;
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        printf("key %u\n", key);
}
static const struct wl_keyboard_listener keyboard_listener = {.keymap = keyboard_keymap,
    .enter = keyboard_enter,
    .leave = keyboard_leave,
    .key = keyboard_key,
    .modifiers = keyboard_modifiers,
    .repeat_info = keyboard_repeat};

static void pointer_enter(
    void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *surface, wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)p;
    (void)serial;
    (void)surface;
    // Surface coordinates come as 24.8 fixed point and lose their fraction: 100.75 prints as 100.
    printf("pointer %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)p;
    (void)time;
    printf("pointer %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
// Seat version 5 at most: no events past axis_discrete.
static const struct wl_pointer_listener pointer_listener = {.enter = pointer_enter,
    .leave = pointer_leave,
    .motion = pointer_motion,
    .button = pointer_button,
    .axis = pointer_axis,
    .frame = pointer_frame,
    .axis_source = pointer_axis_source,
    .axis_stop = pointer_axis_stop,
    .axis_discrete = pointer_axis_discrete};

// Virtual keyboards (sway's wtype) come and go: the keyboard is taken anew
// each time the seat gains one.
static void seat_capabilities(void *data, struct wl_seat *seat, uint32_t caps)
{
    // Static, so that each event can be compared with what is already held. One pair is enough
    // because global() binds a single seat.
    static struct wl_keyboard *keyboard;
    static struct wl_pointer *pointer;
    // The event carries the full set of capabilities, not a change. Without the check for a held
    // keyboard, a later event would add a second one and each key would be printed twice.
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, data);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard) {
        wl_keyboard_release(keyboard);
        // Back to NULL, so that the next event with the keyboard bit takes a new one.
        keyboard = NULL;
    }
    // The pointer follows the same rule independently, so one device can go while the other stays.
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointer_listener, data);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer) {
        wl_pointer_release(pointer);
        pointer = NULL;
    }
}
static const struct wl_seat_listener seat_listener = {.capabilities = seat_capabilities, .name = seat_name};

static void global(
    void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    struct slides *s = data;
    if (!strcmp(interface, wl_compositor_interface.name))
        s->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (!strcmp(interface, wl_shm_interface.name))
        s->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (!strcmp(interface, wl_seat_interface.name) && !s->seat) {
        // Binds the lower of the offered version and 5: a seat at 9 is bound at 5, one at 3 stays
        // at 3. A higher version could send pointer events for which pointer_listener has no
        // function, and libwayland aborts on an empty slot.
        s->seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(s->seat, &seat_listener, s);
    } else if (!strcmp(interface, xdg_wm_base_interface.name)) {
        s->wm = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(s->wm, &wm_listener, s);
    }
}
static const struct wl_registry_listener registry_listener
    = {.global = global, .global_remove = global_remove};

int main(int argc, char **argv)
{
    struct slides s = {0};
    // Line buffering hands each report to a reader at once, even when stdout is a pipe.
    setvbuf(stdout, NULL, _IOLBF, 0);
    s.display = wl_display_connect(NULL);
    if (!s.display) {
        fprintf(stderr, "slides_wl: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(s.display), &registry_listener, &s);
    // Runs global() for the globals announced so far, which fills the fields tested next.
    wl_display_roundtrip(s.display);
    // The seat is not required: without one the window still shows, but reports no input.
    if (!s.compositor || !s.shm || !s.wm) {
        fprintf(stderr, "slides_wl: the compositor lacks xdg_wm_base or wl_shm\n");
        return 1;
    }
    s.surface = wl_compositor_create_surface(s.compositor);
    s.xdg = xdg_wm_base_get_xdg_surface(s.wm, s.surface);
    xdg_surface_add_listener(s.xdg, &surface_listener, &s);
    s.toplevel = xdg_surface_get_toplevel(s.xdg);
    xdg_toplevel_add_listener(s.toplevel, &toplevel_listener, &s);
    xdg_toplevel_set_title(s.toplevel, argc > 1 ? argv[1] : "slides");
    xdg_toplevel_set_app_id(s.toplevel, "slides_wl");
    if (argc > 2 && !strcmp(argv[2], "fullscreen"))
        xdg_toplevel_set_fullscreen(s.toplevel, NULL);
    // A commit without a buffer asks for the first configure. The protocol forbids attaching one
    // before that, so painting waits for surface_configure.
    wl_surface_commit(s.surface);
    s.running = 1;
    // Sleeps until events come and runs their listeners. It ends on a close request or when the
    // connection fails.
    while (s.running && wl_display_dispatch(s.display) >= 0) { }
    return 0;
}
