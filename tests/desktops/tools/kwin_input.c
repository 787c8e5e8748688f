// A persistent injector for KWin through its fake-input protocol (commands
// in injector.h). KWin offers the protocol only to programs a desktop file
// names in X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input.
#include "fake-input-client-protocol.h"
#include "injector.h"

#include <linux/input-event-codes.h>

// Bound by global() during the first roundtrip in main, which stops if it is still NULL, so the
// four ops use it without a check. They ignore ctx, and main passes NULL for it.
static struct org_kde_kwin_fake_input *input;

static void global(
    void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    // Binding a higher version than the compositor advertises is a protocol error that ends the
    // connection. An older global is therefore passed over, input stays NULL and main reports it.
    if (!strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void motion_absolute(void *ctx, int x, int y)
{
    (void)ctx;
    // The protocol takes 24.8 fixed-point numbers: x = 100 travels as 25600.
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x), wl_fixed_from_int(y));
}
static void motion(void *ctx, int dx, int dy)
{
    (void)ctx;
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(dx), wl_fixed_from_int(dy));
}
static void button(void *ctx, int pressed)
{
    (void)ctx;
    org_kde_kwin_fake_input_button(input, BTN_LEFT, pressed);
}
static void key(void *ctx, int code, int pressed)
{
    (void)ctx;
    org_kde_kwin_fake_input_keyboard_key(input, code, pressed);
}

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_input: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    // Globals arrive as events, so input can be judged only after this roundtrip has run global().
    wl_display_roundtrip(display);
    if (!input) {
        fprintf(stderr, "kwin_input: KWin offers no org_kde_kwin_fake_input v4 to this program\n");
        return 1;
    }
    // Authentication goes out ahead of all input requests, and the roundtrip after it lets KWin
    // handle it before injector_run prints "ready".
    org_kde_kwin_fake_input_authenticate(input, "presenter tests", "drives the desktop in a test");
    wl_display_roundtrip(display);
    const struct injector_ops ops = {motion_absolute, motion, button, key};
    return injector_run(display, &ops, NULL, "kwin_input");
}
