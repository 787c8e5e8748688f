/* A stand-in Wayland compositor for tests that offers only a seat and the
 * wlroots virtual pointer: "fake_virtual_pointer SOCKET" listens on SOCKET
 * under $XDG_RUNTIME_DIR, prints "ready", then "pointer" for each virtual
 * pointer made and "motion DX DY" and "frame" for what it is sent; it ends
 * after a minute. */
#include "virtual-pointer-server.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>
#include <wayland-server.h>

/* Flushes after each line, because output to a pipe is held back in full blocks and a test waiting
   for one word would otherwise not see it until the process ends. */
static void say(const char *line)
{
    puts(line);
    fflush(stdout);
}

/* The deltas arrive as 24.8 fixed point, so a raw 384 is 384 / 256 and prints as 1.5. The format
   drops trailing zeros: a whole step of 10 prints as "10". */
static void motion(
    struct wl_client *client, struct wl_resource *resource, uint32_t time, wl_fixed_t dx, wl_fixed_t dy)
{
    (void)client, (void)resource, (void)time;
    printf("motion %g %g\n", wl_fixed_to_double(dx), wl_fixed_to_double(dy));
    fflush(stdout);
}
/* The handlers with empty bodies have to exist: libwayland aborts the process when a request meets
   a null entry in its table. */
static void motion_absolute(
    struct wl_client *c, struct wl_resource *r, uint32_t t, uint32_t x, uint32_t y, uint32_t xe, uint32_t ye)
{
    (void)c, (void)r, (void)t, (void)x, (void)y, (void)xe, (void)ye;
}
static void button(struct wl_client *c, struct wl_resource *r, uint32_t t, uint32_t b, uint32_t s)
{
    (void)c, (void)r, (void)t, (void)b, (void)s;
}
static void axis(struct wl_client *c, struct wl_resource *r, uint32_t t, uint32_t a, wl_fixed_t v)
{
    (void)c, (void)r, (void)t, (void)a, (void)v;
}
static void frame(struct wl_client *c, struct wl_resource *r)
{
    (void)c, (void)r;
    say("frame");
}
static void axis_source(struct wl_client *c, struct wl_resource *r, uint32_t s)
{
    (void)c, (void)r, (void)s;
}
static void axis_stop(struct wl_client *c, struct wl_resource *r, uint32_t t, uint32_t a)
{
    (void)c, (void)r, (void)t, (void)a;
}
static void axis_discrete(
    struct wl_client *c, struct wl_resource *r, uint32_t t, uint32_t a, wl_fixed_t v, int32_t d)
{
    (void)c, (void)r, (void)t, (void)a, (void)v, (void)d;
}
/* Serves both the pointer's and the manager's table, as the two requests have the same signature.
   The library does not free the object by itself on such a request. */
static void destroy(struct wl_client *c, struct wl_resource *r)
{
    (void)c;
    wl_resource_destroy(r);
}

/* Filled by position, so the order must stay that of the protocol's requests. It is static because
   each resource keeps the address, not a copy. */
static const struct zwlr_virtual_pointer_v1_interface pointer_impl
    = {motion, motion_absolute, button, axis, frame, axis_source, axis_stop, axis_discrete, destroy};

/* The new object takes the id the client chose and the version its manager was bound with. The
   seat is not looked at. */
static void create_virtual_pointer(
    struct wl_client *client, struct wl_resource *manager, struct wl_resource *seat, uint32_t id)
{
    (void)seat;
    struct wl_resource *pointer = wl_resource_create(
        client, &zwlr_virtual_pointer_v1_interface, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(pointer, &pointer_impl, NULL, NULL);
    say("pointer");
}

static const struct zwlr_virtual_pointer_manager_v1_interface manager_impl
    = {create_virtual_pointer, destroy};

/* Runs for each bind, so every client gets a manager resource of its own. */
static void bind_manager(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    (void)data;
    struct wl_resource *manager
        = wl_resource_create(client, &zwlr_virtual_pointer_manager_v1_interface, version, id);
    wl_resource_set_implementation(manager, &manager_impl, NULL, NULL);
}

static void seat_release(struct wl_client *c, struct wl_resource *r)
{
    (void)c;
    wl_resource_destroy(r);
}
static void seat_get(struct wl_client *c, struct wl_resource *r, uint32_t id)
{
    (void)c, (void)r, (void)id;
}
/* Pointer, keyboard and touch requests share one signature and so one handler. */
static const struct wl_seat_interface seat_impl = {seat_get, seat_get, seat_get, seat_release};

/* No capabilities event is sent, so the client hears of no pointer, keyboard or touch on this
   seat. */
static void bind_seat(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    (void)data;
    struct wl_resource *seat = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(seat, &seat_impl, NULL, NULL);
}

/* Called from the event loop, not from a signal handler, so library calls are allowed here. It
   only makes wl_display_run return; main does the cleaning up. */
static int quit(int signal, void *data)
{
    (void)signal;
    wl_display_terminate(data);
    return 0;
}

static int timeout(void *data)
{
    wl_display_terminate(data);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: fake_virtual_pointer SOCKET\n", stderr);
        return 2;
    }
    struct wl_display *display = wl_display_create();
    /* Fails, for instance, when XDG_RUNTIME_DIR is unset or another server holds the socket's
       lock. */
    if (!display || wl_display_add_socket(display, argv[1]) != 0) {
        fputs("fake_virtual_pointer: cannot listen\n", stderr);
        return 1;
    }
    /* Both globals are offered at version 1, so requests added in later versions cannot reach the
       tables above. */
    wl_global_create(display, &wl_seat_interface, 1, NULL, bind_seat);
    wl_global_create(display, &zwlr_virtual_pointer_manager_v1_interface, 1, NULL, bind_manager);
    struct wl_event_loop *loop = wl_display_get_event_loop(display);
    wl_event_loop_add_signal(loop, SIGTERM, quit, display);
    struct wl_event_source *timer = wl_event_loop_add_timer(loop, timeout, display);
    /* A new timer is unarmed until this call; the delay is in milliseconds and fires once. */
    wl_event_source_timer_update(timer, 60000);
    /* Said only after the socket and both globals exist, so a client started on this word can
       connect; it is served once the loop runs. */
    say("ready");
    wl_display_run(display);
    /* Also removes the socket file, which is why SIGTERM goes through the loop. */
    wl_display_destroy(display);
    return 0;
}
