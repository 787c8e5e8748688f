// The command loop the Wayland injectors share: one command a line from
// stdin, "ready" once connected and "ok" once the compositor has each:
//   abs X Y | rel DX DY | down | up | click | key CODE (evdev)
#pragma once

#include <wayland-client.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

struct injector_ops
{
    void (*motion_absolute)(void *ctx, int x, int y);
    void (*motion)(void *ctx, int dx, int dy);
    void (*button)(void *ctx, int pressed);
    // NULL where the protocol has no keyboard.
    void (*key)(void *ctx, int code, int pressed);
};

static int injector_run(
    struct wl_display *display, const struct injector_ops *ops, void *ctx, const char *name)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ready\n");
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        char cmd[16] = "";
        int a = 0, b = 0;
        if (sscanf(line, "%15s %d %d", cmd, &a, &b) < 1)
            continue;
        const int click = !strcmp(cmd, "click"), key = !strcmp(cmd, "key") && ops->key;
        if (!strcmp(cmd, "abs"))
            ops->motion_absolute(ctx, a, b);
        else if (!strcmp(cmd, "rel"))
            ops->motion(ctx, a, b);
        else if (!strcmp(cmd, "down") || click)
            ops->button(ctx, 1);
        else if (key)
            ops->key(ctx, a, 1);
        else if (strcmp(cmd, "up"))
            fprintf(stderr, "%s: unknown command %s\n", name, cmd);
        if (click || key) {
            // A press and its release in one frame look like no press at all
            // to some clients.
            wl_display_roundtrip(display);
            usleep(30000);
        }
        if (!strcmp(cmd, "up") || click)
            ops->button(ctx, 0);
        else if (key)
            ops->key(ctx, a, 0);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "%s: connection lost\n", name);
            return 1;
        }
        printf("ok\n");
    }
    return 0;
}
