#include "platform/desktop/X11Session.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <atomic>

namespace Presenter {

namespace {

// Xlib's error handler is one per process and its default ends the process.
// Errors on our own connection (a window that vanished meanwhile) are noted
// and ignored; everything else goes to the handler that was there before.
std::atomic<Display *> ourDisplay{nullptr};
// Counted rather than flagged, so describe() can compare before and after without resetting it.
std::atomic<int> ourErrors{0};
XErrorHandler previousHandler = nullptr;

int onXError(Display *display, XErrorEvent *event)
{
    if (display == ourDisplay.load()) {
        ++ourErrors;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

bool isModifierKeysym(KeySym sym)
{
    return (sym >= XK_Shift_L && sym <= XK_Hyper_R) || sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch
        || sym == XK_Num_Lock || sym == XK_ISO_Level5_Shift;
}

// Letters, digits and function keys are consecutive in both numberings, so an offset is enough:
// XK_c is 2 past XK_a and gives Key_A + 2, which is Key_C. A keysym without a case becomes
// Key_unknown and still reaches the key handler.
int qtKey(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return Qt::Key_A + int(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z)
        return Qt::Key_A + int(sym - XK_A);
    if (sym >= XK_0 && sym <= XK_9)
        return Qt::Key_0 + int(sym - XK_0);
    if (sym >= XK_F1 && sym <= XK_F35)
        return Qt::Key_F1 + int(sym - XK_F1);
    switch (sym) {
    case XK_Escape:
        return Qt::Key_Escape;
    case XK_space:
        return Qt::Key_Space;
    case XK_Return:
        return Qt::Key_Return;
    case XK_KP_Enter:
        return Qt::Key_Enter;
    case XK_Tab:
        return Qt::Key_Tab;
    case XK_BackSpace:
        return Qt::Key_Backspace;
    case XK_Left:
        return Qt::Key_Left;
    case XK_Right:
        return Qt::Key_Right;
    case XK_Up:
        return Qt::Key_Up;
    case XK_Down:
        return Qt::Key_Down;
    case XK_Prior:
        return Qt::Key_PageUp;
    case XK_Next:
        return Qt::Key_PageDown;
    case XK_Home:
        return Qt::Key_Home;
    case XK_End:
        return Qt::Key_End;
    case XK_Shift_L:
    case XK_Shift_R:
        return Qt::Key_Shift;
    case XK_Control_L:
    case XK_Control_R:
        return Qt::Key_Control;
    case XK_Alt_L:
    case XK_Alt_R:
        return Qt::Key_Alt;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return Qt::Key_Meta;
    case XK_Caps_Lock:
    case XK_Shift_Lock:
        return Qt::Key_CapsLock;
    case XK_Num_Lock:
        return Qt::Key_NumLock;
    case XK_Hyper_L:
    case XK_Hyper_R:
        return Qt::Key_Hyper_L;
    default:
        // The run from Shift_L to Hyper_R and Num_Lock have cases above, so what turns into AltGr
        // here is ISO_Level3_Shift, Mode_switch or ISO_Level5_Shift.
        return isModifierKeysym(sym) ? Qt::Key_AltGr : Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return {};
    }
}

// Reads the core protocol's state mask, taking Mod1 as Alt and Mod4 as Meta: 9 is ShiftMask (1)
// plus Mod1Mask (8), so Shift and Alt. Lock and mouse button bits are dropped.
Qt::KeyboardModifiers qtModifiers(unsigned int mask)
{
    Qt::KeyboardModifiers result;
    if (mask & ShiftMask)
        result |= Qt::ShiftModifier;
    if (mask & ControlMask)
        result |= Qt::ControlModifier;
    if (mask & Mod1Mask)
        result |= Qt::AltModifier;
    if (mask & Mod4Mask)
        result |= Qt::MetaModifier;
    return result;
}

} // namespace

struct X11Session::Connection
{
    Display *display = nullptr;
    Window root = 0;

    ~Connection()
    {
        if (display) {
            // The address may be handed to a later Display, so onXError() must stop taking it for
            // ours.
            ourDisplay = nullptr;
            XCloseDisplay(display);
        }
    }
};

bool X11Session::displayReachable(const QByteArray &displayName)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

std::unique_ptr<X11Session> X11Session::open(const QByteArray &displayName)
{
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!connection->display)
        return nullptr;
    connection->root = DefaultRootWindow(connection->display);
    ourDisplay = connection->display;
    XErrorHandler before = XSetErrorHandler(onXError);
    // On a second open() the handler found is onXError itself; stored as the previous one, it
    // would call itself without end for errors on other connections.
    if (before != onXError)
        previousHandler = before;
    return std::unique_ptr<X11Session>(new X11Session(std::move(connection)));
}

X11Session::X11Session(std::unique_ptr<Connection> connection)
    : m_x(std::move(connection))
{
    Display *dpy = m_x->display;
    int event = 0, error = 0, opcode = 0;
    if (XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) {
        int major = 2, minor = 0;
        // The opcode is stored only once the version exchange succeeds; otherwise it stays -1 and
        // setListening() refuses.
        if (XIQueryVersion(dpy, &major, &minor) == Success)
            m_xiOpcode = opcode;
    }
    int fixesEvent = 0, fixesError = 0;
    if (XFixesQueryExtension(dpy, &fixesEvent, &fixesError)) {
        int major = 4, minor = 0;
        XFixesQueryVersion(dpy, &major, &minor);
        // Hiding the cursor came with XFixes 4; the query has replaced major with what the server
        // offers.
        m_hasXFixes = major >= 4;
    }
    // Follow the active window, so the brief None while focus changes can
    // be bridged with the window that was in front just before.
    XSelectInput(dpy, m_x->root, PropertyChangeMask);
    m_lastActive = readWindowProperty(m_x->root, "_NET_ACTIVE_WINDOW");
    XFlush(dpy);

    m_notifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Session::processEvents);
}

X11Session::~X11Session() = default;

void X11Session::setHandlers(KeyHandler keys, ButtonHandler buttons)
{
    m_keys = std::move(keys);
    m_buttons = std::move(buttons);
}

bool X11Session::setListening(bool on)
{
    if (m_xiOpcode < 0)
        return false;
    if (on == m_listening)
        return true;
    // Left at zero when listening stops, which replaces the earlier selection with none.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
    }
    // Master devices only: selecting all devices would deliver every press
    // twice, once from the physical device and once from its master.
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_x->display, m_x->root, &mask, 1);
    // Raw events carry no modifier state: follow the modifier keys from
    // here on, starting from what is held now.
    m_heldModifiers.clear();
    m_baseModifiers = {};
    if (on) {
        Window rootReturn = 0, childReturn = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int state = 0;
        XQueryPointer(
            m_x->display, m_x->root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &state);
        // Keys already down sent their press before we listened, so their modifiers come from the
        // mask of the pointer query.
        m_baseModifiers = qtModifiers(state);
    }
    XFlush(m_x->display);
    // Set before the queued drain runs, so raw events still waiting after switching off are thrown
    // away.
    m_listening = on;
    drainSoon();
    return true;
}

bool X11Session::hasWindowManager()
{
    return readWindowProperty(m_x->root, "_NET_SUPPORTING_WM_CHECK") != 0;
}

bool X11Session::hidePointer()
{
    if (!m_hasXFixes)
        return false;
    // The server counts hides per connection, so each one needs its own showPointer().
    XFixesHideCursor(m_x->display, m_x->root);
    XFlush(m_x->display);
    return true;
}

void X11Session::showPointer()
{
    if (!m_hasXFixes)
        return;
    XFixesShowCursor(m_x->display, m_x->root);
    XFlush(m_x->display);
}

std::optional<QPoint> X11Session::pointerOverXWindow()
{
    Window rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    const bool here = XQueryPointer(
        m_x->display, m_x->root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &state);
    drainSoon();
    if (!here || childReturn == None)
        return std::nullopt;
    const QPoint native(rootX, rootY);
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect nativeRect(logical.topLeft(), logical.size() * ratio);
        if (nativeRect.contains(native))
            return logical.topLeft() + (native - logical.topLeft()) / ratio;
    }
    return native;
}

bool X11Session::warpPointer(const QPoint &position)
{
    // The toolkit's own warp asks where the pointer is first: a round trip
    // per motion report. Ours is one request, flushed, never awaited.
    const QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // Scaled screens keep their native top-left corner; only the distance
    // from it scales.
    const QPoint origin = screen->geometry().topLeft();
    // With origin (1920, 0) and ratio 2, position (2020, 50) lies (100, 50) from the corner and
    // becomes native (2120, 100).
    const QPoint native = origin + (position - origin) * screen->devicePixelRatio();
    XWarpPointer(m_x->display, None, m_x->root, 0, 0, 0, 0, native.x(), native.y());
    XFlush(m_x->display);
    return true;
}

// Returns the property's single 32-bit item, or 0 when it is missing, has another format or the
// window is gone; onXError() swallows the error a vanished window causes. Callers therefore read 0
// as no window or no pid.
quint64 X11Session::readWindowProperty(quint64 window, const char *atomName)
{
    Display *dpy = m_x->display;
    const Atom atom = XInternAtom(dpy, atomName, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    quint64 value = 0;
    if (XGetWindowProperty(
            dpy, Window(window), atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data) {
        // Xlib hands out format 32 items as unsigned long, 8 bytes each on 64-bit Linux, hence the
        // cast.
        if (format == 32 && count == 1)
            value = quint64(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    drainSoon();
    return value;
}

// The window can close midway through these requests, which shows as a raised error count. A
// window without a class is still described, with empty names.
ActiveApplication X11Session::describe(quint64 window)
{
    ActiveApplication application;
    if (window == 0)
        return application;
    const int errorsBefore = ourErrors;
    XClassHint hint{nullptr, nullptr};
    const bool named = XGetClassHint(m_x->display, Window(window), &hint) != 0;
    if (named) {
        application.instanceName = QString::fromLocal8Bit(hint.res_name);
        application.className = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const quint64 pid = readWindowProperty(window, "_NET_WM_PID");
    // After this the errors for everything sent so far have arrived, so the comparison misses
    // none.
    XSync(m_x->display, False);
    if (ourErrors != errorsBefore)
        return {}; // the window is gone
    application.window = window;
    application.pid = pid ? qint64(pid) : -1;
    return application;
}

ActiveApplication X11Session::activeApplication()
{
    quint64 window = readWindowProperty(m_x->root, "_NET_ACTIVE_WINDOW");
    if (window) {
        m_lastActive = window;
    } else if (m_foreignFront) {
        ActiveApplication foreign;
        foreign.foreign = true;
        return foreign;
    } else {
        window = m_lastActive;
    }
    return describe(window);
}

bool X11Session::activate(const ActiveApplication &application)
{
    if (application.isNull())
        return false;
    Display *dpy = m_x->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = dpy;
    event.xclient.window = Window(application.window);
    event.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // source: a pager, which the window manager obeys
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    // Sent to the root window with these masks, the message reaches the window manager, which does
    // the raising. True means that it was sent, not that the window came forward.
    const Status sent
        = XSendEvent(dpy, m_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
    return sent != 0;
}

void X11Session::drainSoon()
{
    // Round trips may have read events into Xlib's queue without leaving
    // anything on the socket for the notifier.
    if (m_drainQueued)
        return;
    m_drainQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_drainQueued = false;
        processEvents();
    });
}

void X11Session::processEvents()
{
    Display *dpy = m_x->display;
    // XPending() looks at Xlib's queue first and then reads the socket, so the loop ends with both
    // empty.
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == PropertyNotify) {
            continue; // the active window is read when asked for
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
            continue;
        // Data fetched here must be freed on each path below, and the fields needed are copied
        // first because raw dies with it.
        if (!XGetEventData(dpy, &event.xcookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
        if (m_listening
            && (event.xcookie.evtype == XI_RawKeyPress || event.xcookie.evtype == XI_RawKeyRelease)) {
            const bool press = event.xcookie.evtype == XI_RawKeyPress;
            const bool repeat = raw->flags & XIKeyRepeat;
            const int keycode = raw->detail;
            // Group 0, level 0 is the first layout's unshifted symbol, so Shift+A is seen as XK_a
            // with Shift held.
            const KeySym sym = XkbKeycodeToKeysym(dpy, KeyCode(keycode), 0, 0);
            XFreeEventData(dpy, &event.xcookie);
            const int key = qtKey(sym);
            const Qt::KeyboardModifiers modifier = modifierOfKey(key);
            // Held modifiers are kept by keycode so that two keys of one kind count apart: with
            // both Shift keys pressed, releasing one leaves Shift held. The base modifiers do not
            // know their key, so the first release of that kind clears them.
            if (modifier) {
                if (press)
                    m_heldModifiers.insert(keycode, int(modifier));
                else
                    m_heldModifiers.remove(keycode);
                if (!press)
                    m_baseModifiers &= ~modifier;
            }
            // Releases and repeats serve only the bookkeeping above; a key kept down gives one
            // stroke.
            if (!press || repeat)
                continue;
            Qt::KeyboardModifiers held = m_baseModifiers;
            for (int bits : std::as_const(m_heldModifiers))
                held |= Qt::KeyboardModifiers(bits);
            if (modifier)
                held &= ~modifier; // a modifier key alone is not held "with" itself
            if (m_keys)
                m_keys(KeyStroke{key, held});
            continue;
        }
        if (m_listening && event.xcookie.evtype == XI_RawButtonPress) {
            const int button = raw->detail;
            // The server time can be read through buttonTime() only while the handler runs.
            m_buttonTime = raw->time;
            XFreeEventData(dpy, &event.xcookie);
            if (m_buttons)
                m_buttons(button);
            m_buttonTime = 0;
            continue;
        }
        XFreeEventData(dpy, &event.xcookie);
    }
}

} // namespace Presenter
