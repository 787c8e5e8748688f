#include "platform/x11/X11RefreshSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace Presenter {

class X11RefreshSignals::Signal : public RefreshSignal
{
public:
    Signal(X11RefreshSignals &owner, QWidget &window, std::function<void()> refreshed)
        : m_owner(owner)
        , m_window(&window)
        , m_refreshed(std::move(refreshed))
    { }

    ~Signal() override
    {
        if (m_eid) {
            m_owner.m_signals.remove(m_eid);
            // A destroyed window took its event context along.
            if (m_window && m_window->internalWinId() == m_selected)
                xcb_present_select_input(m_owner.m_connection, m_eid, m_selected, 0);
        }
    }

    bool request() override
    {
        const auto window = m_window ? xcb_window_t(m_window->internalWinId()) : 0;
        if (!window)
            return false;
        xcb_connection_t *c = m_owner.m_connection;
        // The native window is made anew after its buffers were given back.
        if (window != m_selected) {
            if (m_eid)
                m_owner.m_signals.remove(m_eid);
            m_eid = xcb_generate_id(c);
            m_selected = window;
            m_owner.m_signals.insert(m_eid, this);
            xcb_present_select_input(c, m_eid, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        }
        // Target 0, divisor 1, remainder 0: the next refresh. (A divisor of
        // 0 means the current one to some servers.)
        xcb_present_notify_msc(c, window, ++m_serial, 0, 1, 0);
        xcb_flush(c);
        return true;
    }

    void completed(quint32 serial)
    {
        // Only the latest request counts; an earlier one was given up.
        if (serial == m_serial)
            m_refreshed();
    }

private:
    X11RefreshSignals &m_owner;
    QPointer<QWidget> m_window;
    std::function<void()> m_refreshed;
    quint32 m_eid = 0;
    xcb_window_t m_selected = 0;
    quint32 m_serial = 0;
};

std::unique_ptr<X11RefreshSignals> X11RefreshSignals::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    const xcb_query_extension_reply_t *present = xcb_get_extension_data(c, &xcb_present_id);
    if (!present || !present->present)
        return nullptr;
    xcb_present_query_version_reply_t *version
        = xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr);
    if (!version)
        return nullptr;
    std::free(version);
    return std::unique_ptr<X11RefreshSignals>(new X11RefreshSignals(c, present->major_opcode));
}

X11RefreshSignals::X11RefreshSignals(xcb_connection_t *connection, quint8 opcode)
    : m_connection(connection)
    , m_opcode(opcode)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11RefreshSignals::~X11RefreshSignals()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

std::unique_ptr<RefreshSignal> X11RefreshSignals::refreshSignal(
    QWidget &window, std::function<void()> refreshed)
{
    return std::make_unique<Signal>(*this, window, std::move(refreshed));
}

bool X11RefreshSignals::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_opcode || generic->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
        return false;
    const auto *complete = static_cast<const xcb_present_complete_notify_event_t *>(message);
    Signal *signal = m_signals.value(complete->event);
    if (!signal)
        return false;
    if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC)
        signal->completed(complete->serial);
    return true;
}

} // namespace Presenter
