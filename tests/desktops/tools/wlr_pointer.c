// A persistent injector for wlroots compositors (sway) through their virtual
// pointer protocol. Reads one command a line from stdin and answers "ok" once
// the compositor has it:  abs X Y | rel DX DY | down | up | click
// Usage: wlr_pointer WIDTH HEIGHT (the extent absolute motion maps onto)
#include "virtual-pointer-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct wl_seat *seat;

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

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char **argv)
{
    const uint32_t width = argc > 2 ? (uint32_t)atoi(argv[1]) : 1920;
    const uint32_t height = argc > 2 ? (uint32_t)atoi(argv[2]) : 1080;
    setvbuf(stdout, NULL, _IOLBF, 0);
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
    wl_display_roundtrip(display);
    printf("ready\n");
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        char cmd[16] = "";
        int a = 0, b = 0;
        if (sscanf(line, "%15s %d %d", cmd, &a, &b) < 1)
            continue;
        if (!strcmp(cmd, "abs"))
            zwlr_virtual_pointer_v1_motion_absolute(
                pointer, now_ms(), (uint32_t)a, (uint32_t)b, width, height);
        else if (!strcmp(cmd, "rel"))
            zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(a), wl_fixed_from_int(b));
        else if (!strcmp(cmd, "down") || !strcmp(cmd, "click"))
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        if (!strcmp(cmd, "click")) {
            // A press and its release in one frame look like no press at all
            // to some clients.
            wl_display_roundtrip(display);
            usleep(30000);
        }
        if (!strcmp(cmd, "up") || !strcmp(cmd, "click")) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "wlr_pointer: connection lost\n");
            return 1;
        }
        printf("ok\n");
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    return 0;
}
