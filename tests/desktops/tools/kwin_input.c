// A persistent injector for KWin through its fake-input protocol. Reads one
// command a line from stdin and answers "ok" once KWin has it:
//   abs X Y | rel DX DY | down | up | click | key CODE (evdev)
// KWin offers the protocol only to programs a desktop file names in
// X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input.
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static struct org_kde_kwin_fake_input *input;

static void global(
    void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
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

int main(void)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_input: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!input) {
        fprintf(stderr, "kwin_input: KWin offers no org_kde_kwin_fake_input v4 to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "presenter tests", "drives the desktop in a test");
    wl_display_roundtrip(display);
    printf("ready\n");
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        char cmd[16] = "";
        int a = 0, b = 0;
        if (sscanf(line, "%15s %d %d", cmd, &a, &b) < 1)
            continue;
        if (!strcmp(cmd, "abs"))
            org_kde_kwin_fake_input_pointer_motion_absolute(
                input, wl_fixed_from_int(a), wl_fixed_from_int(b));
        else if (!strcmp(cmd, "rel"))
            org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(a), wl_fixed_from_int(b));
        else if (!strcmp(cmd, "down") || !strcmp(cmd, "click"))
            org_kde_kwin_fake_input_button(input, BTN_LEFT, 1);
        else if (!strcmp(cmd, "key"))
            org_kde_kwin_fake_input_keyboard_key(input, a, 1);
        if (!strcmp(cmd, "click") || !strcmp(cmd, "key")) {
            // A press and its release in one frame look like no press at all
            // to some clients.
            wl_display_roundtrip(display);
            usleep(30000);
        }
        if (!strcmp(cmd, "up") || !strcmp(cmd, "click"))
            org_kde_kwin_fake_input_button(input, BTN_LEFT, 0);
        else if (!strcmp(cmd, "key"))
            org_kde_kwin_fake_input_keyboard_key(input, a, 0);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "kwin_input: connection lost\n");
            return 1;
        }
        printf("ok\n");
    }
    return 0;
}
