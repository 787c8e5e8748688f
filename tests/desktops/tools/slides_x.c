// An X window standing in for the slides, the twin of slides_wl: the same
// gradient and the same lines on stdout (key codes as evdev codes):
//   keyboard enter | keyboard leave | key CODE | pointer X Y (root coordinates)
// Usage: slides_x TITLE [fullscreen]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "slides_x: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
    const int fullscreen = argc > 2 && !strcmp(argv[2], "fullscreen");
    const int w = fullscreen ? width : width / 3, h = fullscreen ? height : height / 3;
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, w, h, 0, 0, 0);
    XStoreName(dpy, win, argc > 1 ? argv[1] : "slides");
    XClassHint cls = {"slides_x", "slides_x"};
    XSetClassHint(dpy, win, &cls);
    XWMHints hints = {.flags = InputHint, .input = True};
    XSetWMHints(dpy, win, &hints);
    if (fullscreen) {
        Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
        Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(dpy, win, state, XA_ATOM, 32, PropModeReplace, (unsigned char *)&full, 1);
    }
    // The gradient lives in the window's background, so the server repaints it.
    Pixmap bg = XCreatePixmap(dpy, win, width, height, DefaultDepth(dpy, screen));
    GC gc = XCreateGC(dpy, bg, 0, NULL);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const unsigned long r = 40 + 200 * x / width, g = 40 + 200 * y / height;
            XSetForeground(dpy, gc, r << 16 | g << 8 | 0xc0);
            XFillRectangle(dpy, bg, gc, x, y, 4, 4);
        }
    XSetWindowBackgroundPixmap(dpy, win, bg);
    XSelectInput(dpy, win, KeyPressMask | FocusChangeMask | PointerMotionMask | EnterWindowMask);
    XMapWindow(dpy, win);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case FocusIn:
            if (ev.xfocus.detail != NotifyPointer)
                printf("keyboard enter\n");
            break;
        case FocusOut:
            if (ev.xfocus.detail != NotifyPointer)
                printf("keyboard leave\n");
            break;
        case KeyPress:
            printf("key %u\n", ev.xkey.keycode - 8);
            break;
        case MotionNotify:
            printf("pointer %d %d\n", ev.xmotion.x_root, ev.xmotion.y_root);
            break;
        case EnterNotify:
            printf("pointer %d %d\n", ev.xcrossing.x_root, ev.xcrossing.y_root);
            break;
        }
    }
}
