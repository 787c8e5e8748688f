/*
 * Takes keys away from other programs by grabbing them on the root window, and calls the handler
 * when one is pressed. grab() turns each Qt key into a keycode and a modifier mask and records
 * what the server granted; nativeEventFilter() looks incoming key events up in that record, and
 * release() undoes it. Everything goes through Qt's own connection, since the grabbed events come
 * back on the connection that asked. Without X11 the connection stays null and grab() returns
 * false.
 */
#include "platform/x11/X11KeyGrab.h"

#include "diagnostics/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace Presenter {

namespace {

// Caps Lock and Num Lock change nothing about which key was meant.
constexpr quint16 lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// An event's state also carries lock and button bits, which must not spoil the comparison: Control
// with Num Lock arrives as 0x14 and is reduced to 0x04.
constexpr quint16 meaningfulMasks
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

} // namespace

X11KeyGrab::X11KeyGrab()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrab::~X11KeyGrab()
{
    release();
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

quint32 X11KeyGrab::keysymOf(int key)
{
    // Printable Latin-1 keys: the keysym is the character, letters lower case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    // Letters were handled above, so this leaves digits, space and punctuation, whose Qt codes
    // equal their keysyms. Other keys, such as F1 or the arrows, give 0 and cannot be grabbed.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key);
    return 0;
}

quint16 X11KeyGrab::maskOf(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Replaces any earlier grab. True means at least one key was taken, not all of them; a key the
// layout does not have is skipped without counting as refused.
bool X11KeyGrab::grab(const QList<KeyStroke> &keys, Handler handler)
{
    release();
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!m_connection || !x11 || !x11->display())
        return false;
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    m_handler = std::move(handler);
    int refused = 0;
    for (const KeyStroke &key : keys) {
        const quint32 keysym = keysymOf(key.key);
        const KeyCode keycode = keysym ? XKeysymToKeycode(x11->display(), keysym) : 0;
        if (keycode == 0)
            continue;
        const quint16 mask = maskOf(key.modifiers);
        bool taken = false;
        // X matches modifiers exactly, so a key needs one grab for each lock state. A key counts
        // as taken if any of the four succeeds.
        for (quint16 lock : lockMasks) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                connection, 0, m_root, mask | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Waits for the server's verdict; an error usually means another client already holds
            // this combination.
            if (xcb_generic_error_t *error = xcb_request_check(connection, cookie))
                free(error);
            else
                taken = true;
        }
        if (taken)
            m_grabbed.append(Grabbed{keycode, mask, key});
        else
            ++refused;
    }
    if (refused > 0)
        logWrite("标注工具按键被其他程序占用: %d", refused);
    return !m_grabbed.isEmpty();
}

void X11KeyGrab::release()
{
    if (!m_connection || m_grabbed.isEmpty()) {
        m_handler = nullptr;
        return;
    }
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    for (const Grabbed &grabbed : std::as_const(m_grabbed)) {
        // Repeats the four combinations of grab(), including any that were refused; ungrabbing
        // those does nothing.
        for (quint16 lock : lockMasks)
            xcb_ungrab_key(connection, grabbed.keycode, m_root, grabbed.mask | lock);
    }
    // xcb only buffers requests; unflushed, the keys could stay grabbed for a while.
    xcb_flush(connection);
    m_grabbed.clear();
    m_handler = nullptr;
}

bool X11KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_grabbed.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->event != m_root)
        return false;
    const quint16 mask = key->state & meaningfulMasks;
    for (const Grabbed &grabbed : std::as_const(m_grabbed)) {
        if (grabbed.keycode == key->detail && grabbed.mask == mask) {
            if (type == XCB_KEY_PRESS && m_handler) {
                const Handler handler = m_handler; // it may release the grab
                handler(grabbed.key);
            }
            // Releases are swallowed too, without calling the handler, so Qt never sees half a
            // keystroke.
            return true;
        }
    }
    return false;
}

} // namespace Presenter
