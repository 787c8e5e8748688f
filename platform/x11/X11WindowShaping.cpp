/*
 * Tells whether a compositing manager runs, cuts windows to shapes and catches the mouse, over the
 * Xlib display Qt already has open. Selection notifications go to a hidden watcher window, reach
 * nativeEventFilter() through Qt's event loop and end in follow(), as do direct queries, so both
 * share one state and one signal. Mouse events take the same filter and are handed to a Catcher
 * looked up by its input window. Sizes and positions are converted between Qt's logical units and
 * device pixels on the way in and out.
 */
#include "platform/x11/X11WindowShaping.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace Presenter {

namespace {

// The XFixes selection notification as it arrives on the wire.
struct OwnerNotification
{
    // The top bit marks an event sent by another client, which is why the filter masks it off
    // before comparing types.
    uint8_t responseType;
    uint8_t subtype; // 0 new owner, 1 owner window destroyed, 2 owner client gone
    uint16_t sequence;
    uint32_t window;
    uint32_t owner;
    uint32_t selection;
    uint32_t timestamp;
    uint32_t selectionTimestamp;
};

// Scales the edges instead of the sizes, so neighbouring rectangles still meet after rounding. At
// ratio 1.5, x 0 to 2 becomes 0 to 4, and a neighbour starting at 3 starts at 5. QRect's right and
// bottom are inclusive, hence the +1 before scaling and the -1 after it.
std::vector<XRectangle> xRectangles(const QRegion &region, qreal ratio)
{
    std::vector<XRectangle> rects;
    rects.reserve(size_t(region.rectCount()));
    for (const QRect &r : region) {
        const QRect d = ratio == 1
            ? r
            : QRect(QPoint(qRound(r.left() * ratio), qRound(r.top() * ratio)),
                QPoint(qRound((r.right() + 1) * ratio) - 1, qRound((r.bottom() + 1) * ratio) - 1));
        rects.push_back({short(d.x()), short(d.y()), ushort(d.width()), ushort(d.height())});
    }
    return rects;
}

// An X cursor showing cursor's picture, through XRender; the pencil of the
// cursor font when the picture cannot be made.
Cursor makeCursor(Display *display, Window root, const QCursor &cursor)
{
    const QPixmap pixmap = cursor.pixmap();
    int event = 0, error = 0;
    if (pixmap.isNull() || !XRenderQueryExtension(display, &event, &error))
        return XCreateFontCursor(display, XC_pencil);
    XRenderPictFormat *format = XRenderFindStandardFormat(display, PictStandardARGB32);
    if (!format)
        return XCreateFontCursor(display, XC_pencil);
    // XRender expects colours already multiplied by alpha; plain ARGB would give wrong translucent
    // edges.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    Pixmap pix = XCreatePixmap(display, root, uint(w), uint(h), 32);
    GC gc = XCreateGC(display, pix, 0, nullptr);
    // The XImage borrows the QImage's pixels without copying, so image must stay alive and
    // unchanged until XPutImage has run.
    XImage *ximage = XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char *>(image.bits()),
        uint(w), uint(h), 32, int(image.bytesPerLine()));
    XPutImage(display, pix, gc, ximage, 0, 0, 0, 0, uint(w), uint(h));
    ximage->data = nullptr; // the QImage owns the pixels
    XDestroyImage(ximage);
    XFreeGC(display, gc);
    Picture picture = XRenderCreatePicture(display, pix, format, 0, nullptr);
    const Cursor made
        = XRenderCreateCursor(display, picture, uint(cursor.hotSpot().x()), uint(cursor.hotSpot().y()));
    // The server's cursor no longer needs the picture or the pixmap, so both can go as soon as it
    // is made.
    XRenderFreePicture(display, picture);
    XFreePixmap(display, pix);
    return made;
}

} // namespace

// The display belongs to Qt and is not closed here; the watcher window is ours and is destroyed
// with X11WindowShaping.
struct X11WindowShaping::Connection
{
    Display *display = nullptr;
    Window root = 0;
    Atom compositorSelection = 0;
    int fixesEventBase = 0;
    Window watcher = 0; // receives the selection notifications
};

// Owns one input-only window and its cursor. The caller of catchMouse() holds it, while the owner
// keeps a plain pointer for the event filter, so the destructor has to take itself out of that
// table.
class X11WindowShaping::Catcher : public MouseCatcher
{
public:
    Catcher(X11WindowShaping &owner, Window input, Cursor cursor, qreal ratio, MouseHandler handler)
        : m_owner(&owner)
        , m_display(owner.m_x->display)
        , m_input(input)
        , m_cursor(cursor)
        , m_ratio(ratio)
        , m_handler(std::move(handler))
    { }
    ~Catcher() override
    {
        // The pointer turns null once the shaping object is destroyed, and the table to leave is
        // gone with it.
        if (!m_owner)
            return;
        // Unregistered first, so events still queued for this window find no catcher.
        m_owner->m_catchers.remove(quint32(m_input));
        XDestroyWindow(m_display, m_input);
        if (m_cursor)
            XFreeCursor(m_display, m_cursor);
        XFlush(m_display);
    }
    void raise() override
    {
        if (!m_owner)
            return;
        XRaiseWindow(m_display, m_input);
        XFlush(m_display);
    }
    void deliver(CaughtMouse::Kind kind, int x, int y)
    {
        // X reports device pixels relative to the input window: at ratio 2, the point 300, 100 is
        // delivered as 150, 50.
        m_handler({kind, QPointF(x / m_ratio, y / m_ratio)});
    }

private:
    QPointer<X11WindowShaping> m_owner;
    Display *m_display;
    Window m_input;
    Cursor m_cursor;
    qreal m_ratio;
    MouseHandler m_handler;
};

std::unique_ptr<X11WindowShaping> X11WindowShaping::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    auto c = std::make_unique<Connection>();
    c->display = x11->display();
    c->root = DefaultRootWindow(c->display);
    int shapeEvent = 0, shapeError = 0, fixesError = 0;
    if (!XShapeQueryExtension(c->display, &shapeEvent, &shapeError)
        || !XFixesQueryExtension(c->display, &c->fixesEventBase, &fixesError))
        return nullptr;
    // XFixes wants the client to state its version before it makes other requests of the
    // extension.
    int major = 5, minor = 0;
    XFixesQueryVersion(c->display, &major, &minor);
    c->compositorSelection = XInternAtom(c->display, "_NET_WM_CM_S0", False);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    // The watcher is not mapped; it exists just to have an address for the notifications.
    c->watcher = XCreateWindow(
        c->display, c->root, -1, -1, 1, 1, 0, 0, InputOnly, nullptr, CWOverrideRedirect, &attributes);
    XFixesSelectSelectionInput(c->display, c->watcher, c->compositorSelection,
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
            | XFixesSelectionClientCloseNotifyMask);
    XFlush(c->display);
    return std::unique_ptr<X11WindowShaping>(new X11WindowShaping(std::move(c)));
}

X11WindowShaping::X11WindowShaping(std::unique_ptr<Connection> connection)
    : m_x(std::move(connection))
{
    // Asked after create() selected the notifications, so a change in between still arrives as an
    // event. Set directly, without the signal, since nobody can be connected yet.
    m_running = XGetSelectionOwner(m_x->display, m_x->compositorSelection) != 0;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowShaping::~X11WindowShaping()
{
    // The application object may already be gone at shutdown.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    XDestroyWindow(m_x->display, m_x->watcher);
    XFlush(m_x->display);
}

void X11WindowShaping::follow(bool running)
{
    if (running == m_running)
        return;
    // Stored before the signal, so a listener that asks compositorFollowed() gets the new state.
    // Repeated reports of the same state stop above.
    m_running = running;
    emit compositorChanged(running);
}

bool X11WindowShaping::compositorRunning()
{
    follow(XGetSelectionOwner(m_x->display, m_x->compositorSelection) != 0);
    return m_running;
}

bool X11WindowShaping::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const int type = event->response_type & 0x7f;
    if (type == m_x->fixesEventBase + XFixesSelectionNotify) {
        const auto *notify = static_cast<const OwnerNotification *>(message);
        // The two other subtypes report a lost owner, so they count as not running whatever the
        // owner field says.
        if (notify->selection == m_x->compositorSelection)
            follow(notify->subtype == XFixesSetSelectionOwnerNotify && notify->owner != 0);
        return false; // Qt follows the selection too
    }
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY) {
        // Press, release and motion share one layout.
        const auto *button = static_cast<const xcb_button_press_event_t *>(message);
        // Windows that are not in the table are left to Qt.
        Catcher *catcher = m_catchers.value(button->event);
        if (!catcher)
            return false;
        if (type == XCB_MOTION_NOTIFY) {
            // Motion counts as a drag while the left button is held; plain hovering is swallowed.
            if (button->state & XCB_BUTTON_MASK_1)
                catcher->deliver(CaughtMouse::Kind::Drag, button->event_x, button->event_y);
        } else if (button->detail == 1) {
            catcher->deliver(type == XCB_BUTTON_PRESS ? CaughtMouse::Kind::Press : CaughtMouse::Kind::Release,
                button->event_x, button->event_y);
        }
        // Other buttons and hovering end here too, since Qt has no widget for this window.
        return true;
    }
    return false;
}

void X11WindowShaping::setWindowShape(QWidget &window, const std::optional<QRegion> &shape)
{
    const Window w = Window(window.winId());
    // No shape and an empty shape differ: the first gives the window back its full rectangle, the
    // second sends zero rectangles and leaves nothing of it visible.
    if (!shape) {
        XShapeCombineMask(m_x->display, w, ShapeBounding, 0, 0, 0, ShapeSet);
    } else {
        std::vector<XRectangle> rects = xRectangles(*shape, window.devicePixelRatioF());
        XShapeCombineRectangles(
            m_x->display, w, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    }
    XFlush(m_x->display);
}

void X11WindowShaping::addWindowShape(QWidget &window, const QRegion &more)
{
    if (more.isEmpty())
        return;
    std::vector<XRectangle> rects = xRectangles(more, window.devicePixelRatioF());
    // Adds to the present shape. On a window without a shape, which counts as its full rectangle,
    // an area inside it changes nothing.
    XShapeCombineRectangles(m_x->display, Window(window.winId()), ShapeBounding, 0, 0, rects.data(),
        int(rects.size()), ShapeUnion, Unsorted);
    XFlush(m_x->display);
}

std::unique_ptr<MouseCatcher> X11WindowShaping::catchMouse(
    QWidget &window, const QCursor &cursor, MouseHandler handler)
{
    Display *d = m_x->display;
    // Where the window will be: a hidden window may not have been moved
    // there on the server yet.
    const qreal ratio = window.devicePixelRatioF();
    const QRect frame = window.geometry();
    const int rootX = qRound(frame.x() * ratio), rootY = qRound(frame.y() * ratio);
    const unsigned width = unsigned(qRound(frame.width() * ratio)),
                   height = unsigned(qRound(frame.height() * ratio));
    const Cursor shown = makeCursor(d, m_x->root, cursor);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    attributes.cursor = shown;
    // An input-only window draws nothing but takes mouse events and shows a cursor; X requires its
    // depth and border to be 0. Override-redirect keeps the window manager from framing or moving
    // it.
    const Window input = XCreateWindow(d, m_x->root, rootX, rootY, width, height, 0, 0, InputOnly, nullptr,
        CWOverrideRedirect | CWEventMask | CWCursor, &attributes);
    XMapRaised(d, input);
    XFlush(d);
    auto catcher
        = std::make_unique<Catcher>(*this, input, shown, window.devicePixelRatioF(), std::move(handler));
    // The table does not own the catcher; its destructor removes the entry.
    m_catchers.insert(quint32(input), catcher.get());
    return catcher;
}

} // namespace Presenter
