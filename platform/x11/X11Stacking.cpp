#include "platform/x11/X11Stacking.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace Presenter {

int countWindowsAbove(const QList<StackedWindow> &bottomToTop, quint32 window)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < bottomToTop.size(); ++i) {
        if (bottomToTop[i].id == window)
            index = i;
    }
    if (index < 0)
        return -1;
    const QRect ours = bottomToTop[index].geometry;
    int above = 0;
    // For a list of ours, a hidden window and a viewable one overlapping ours, this counts 1.
    // Rectangles that merely touch at an edge do not intersect.
    for (qsizetype i = index + 1; i < bottomToTop.size(); ++i) {
        const StackedWindow &w = bottomToTop[i];
        if (w.viewable && !w.inputOnly && w.geometry.intersects(ours))
            ++above;
    }
    return above;
}

namespace {
// Owns a reply that xcb allocated with malloc and frees it at the end of the scope. It cannot be
// copied, or the reply would be freed twice; test it before using the arrow, as a failed request
// leaves it null.
template <typename T> struct Reply
{
    T *value;
    explicit Reply(T *v)
        : value(v)
    { }
    ~Reply() { std::free(value); }
    Reply(const Reply &) = delete;
    T *operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};
} // namespace

struct X11Stacking::Connection
{
    xcb_connection_t *connection = nullptr; // the toolkit's
    xcb_window_t root = 0;
    xcb_atom_t compositorSelection = 0;
    // Where the stacking is asked about, ten times a second in a scene;
    // the toolkit's connection where no other can be opened.
    XcbConnection own;
    xcb_connection_t *questions = nullptr;
};

std::unique_ptr<X11Stacking> X11Stacking::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    auto c = std::make_unique<Connection>();
    c->connection = x11->connection();
    // Qt talks to the display's default screen.
    const xcb_setup_t *setup = xcb_get_setup(c->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    c->root = screens.data->root;
    c->own = connectToToolkitDisplay();
    c->questions = c->own ? c->own.get() : c->connection;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c->connection, xcb_intern_atom(c->connection, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (atom)
        c->compositorSelection = atom->atom;
    return std::unique_ptr<X11Stacking>(new X11Stacking(std::move(c)));
}

X11Stacking::X11Stacking(std::unique_ptr<Connection> connection)
    : m_x(std::move(connection))
{ }

X11Stacking::~X11Stacking() = default;

void X11Stacking::keepAside(QWidget &window)
{
    xcb_connection_t *c = m_x->connection;
    auto intern = [c](const QByteArray &name) -> xcb_atom_t {
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
        return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t state = intern(QByteArrayLiteral("_NET_WM_STATE"));
    const xcb_atom_t skip[] = {intern(QByteArrayLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
        intern(QByteArrayLiteral("_NET_WM_STATE_SKIP_PAGER"))};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;
    const auto id = xcb_window_t(window.winId());
    if (!window.isVisible()) {
        // Set on the unmapped window, where the client owns the property:
        // the toolkit keeps what it finds there and adds its own states as
        // it maps the window.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, 2, skip);
    } else {
        // The window manager may clear the property late for the unmap
        // before a quick show again: once mapped, it is asked to add them.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = skip[0];
        event.data.data32[2] = skip[1];
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, m_x->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
        if (m_asideOffOutputs)
            moveOffOutputs(id);
    }
    xcb_flush(c);
}

void X11Stacking::moveOffOutputs(quint32 window)
{
    // KWin keeps a full-screen window above its panel only while the active
    // window is that one or lies on another output; ours, active for the
    // keyboard, then lies on none. Asked as a pager would ask, as a window
    // manager pulls an application's own move back into the work area.
    xcb_connection_t *c = m_x->connection;
    const QByteArray name = QByteArrayLiteral("_NET_MOVERESIZE_WINDOW");
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom)
        return;
    constexpr uint32_t staticGravity = 10, xGiven = 1 << 8, yGiven = 1 << 9, fromPager = 2 << 12;
    constexpr int32_t outside = -16; // every output lies at or right of and below the root's origin
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom->atom;
    event.data.data32[0] = staticGravity | xGiven | yGiven | fromPager;
    event.data.data32[1] = uint32_t(outside);
    event.data.data32[2] = uint32_t(outside);
    xcb_send_event(c, 0, m_x->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

bool X11Stacking::compositorRunning() const
{
    if (!m_x->compositorSelection)
        return false;
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_x->connection, xcb_get_selection_owner(m_x->connection, m_x->compositorSelection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

int X11Stacking::windowsAbove(const QWidget &window)
{
    xcb_connection_t *c = m_x->questions;
    // What the toolkit holds back yet, such as a raise, goes out first. The
    // server may still answer before it has handled that: the next check
    // sees it, and a raise too many changes nothing.
    xcb_flush(m_x->connection);
    // Nothing else reads our connection: errors (a window gone meanwhile)
    // would pile up in its queue.
    const auto discardErrors = qScopeGuard([this, c] {
        if (m_x->own) {
            while (xcb_generic_event_t *error = xcb_poll_for_queued_event(c))
                std::free(error);
        }
    });
    // The root's children are asked for along with the window's parent.
    const xcb_query_tree_cookie_t rootTree = xcb_query_tree(c, m_x->root);
    // A managed window sits in a frame of the window manager; the frame is
    // what is stacked among the root's children.
    xcb_window_t top = xcb_window_t(window.winId());
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree) {
            xcb_discard_reply(c, rootTree.sequence);
            return 0;
        }
        if (tree->parent == m_x->root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }

    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, rootTree, nullptr));
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.value);
    const int count = xcb_query_tree_children_length(tree.value);

    // Only our window and what lies above it matter; ask for all of them at
    // once, then collect the answers.
    int first = count;
    for (int i = 0; i < count; ++i) {
        if (children[i] == top)
            first = i;
    }
    if (first == count)
        return 0;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = first; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    QList<StackedWindow> stack;
    for (int i = first; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[size_t(i - first)], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[size_t(i - first)], nullptr));
        if (!a || !g)
            continue; // gone meanwhile
        stack.append(
            {children[i], a->map_state == XCB_MAP_STATE_VIEWABLE, a->_class == XCB_WINDOW_CLASS_INPUT_ONLY,
                QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width)});
    }
    return std::max(0, countWindowsAbove(stack, top));
}

} // namespace Presenter
