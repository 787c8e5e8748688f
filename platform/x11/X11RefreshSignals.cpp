#include "platform/x11/X11RefreshSignals.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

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
            if (m_window && m_window->internalWinId() == m_selected) {
                xcb_present_select_input(m_owner.m_connection.get(), m_eid, m_selected, 0);
                m_owner.flush();
            }
        }
    }

    bool request() override
    {
        const auto window = m_window ? xcb_window_t(m_window->internalWinId()) : 0;
        if (!window)
            return false;
        xcb_connection_t *c = m_owner.m_connection.get();
        // The native window is made anew after its buffers were given back.
        if (window != m_selected) {
            if (m_eid)
                m_owner.m_signals.remove(m_eid);
            // The toolkit may not have sent the new window to the server
            // yet; selecting on a window the server does not know yet would
            // leave it without notices for good.
            std::free(xcb_get_input_focus_reply(
                m_owner.m_toolkit, xcb_get_input_focus(m_owner.m_toolkit), nullptr));
            m_eid = xcb_generate_id(c);
            m_selected = window;
            m_owner.m_signals.insert(m_eid, this);
            xcb_present_select_input(c, m_eid, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        }
        // Target 0, divisor 1, remainder 0: the next refresh. (A divisor of
        // 0 means the current one to some servers.)
        xcb_present_notify_msc(c, window, ++m_serial, 0, 1, 0);
        m_owner.flush();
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
    XcbConnection c = connectToToolkitDisplay();
    if (!c)
        return nullptr;
    const xcb_query_extension_reply_t *present = xcb_get_extension_data(c.get(), &xcb_present_id);
    if (!present || !present->present)
        return nullptr;
    xcb_present_query_version_reply_t *version
        = xcb_present_query_version_reply(c.get(), xcb_present_query_version(c.get(), 1, 0), nullptr);
    if (!version)
        return nullptr;
    std::free(version);
    xcb_connection_t *toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    return std::unique_ptr<X11RefreshSignals>(
        new X11RefreshSignals(toolkit, std::move(c), present->major_opcode));
}

X11RefreshSignals::X11RefreshSignals(xcb_connection_t *toolkit, XcbConnection own, quint8 opcode)
    : m_toolkit(toolkit)
    , m_connection(std::move(own))
    , m_opcode(opcode)
    , m_notifier(std::make_unique<QSocketNotifier>(
          xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read))
{
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
}

X11RefreshSignals::~X11RefreshSignals() = default;

std::unique_ptr<RefreshSignal> X11RefreshSignals::refreshSignal(
    QWidget &window, std::function<void()> refreshed)
{
    return std::make_unique<Signal>(*this, window, std::move(refreshed));
}

void X11RefreshSignals::flush()
{
    xcb_flush(m_connection.get());
    if (m_reading)
        return; // the reading goes on through the queue
    // Sending may have read what had come meanwhile into the connection's
    // queue, out of the notifier's sight.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection.get()))
        m_queued.emplace_back(event);
    if (!m_queued.empty() && !m_readQueued) {
        m_readQueued = true;
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    }
}

void X11RefreshSignals::readEvents()
{
    m_readQueued = false;
    m_reading = true;
    // A notice may ask for the next refresh, and that may read more.
    for (const EventPointer &event : std::exchange(m_queued, {}))
        handle(event.get());
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection.get())) {
        handle(event);
        std::free(event);
    }
    m_reading = false;
    // The server went away: the stand-in timers count the refreshes.
    if (xcb_connection_has_error(m_connection.get()))
        m_notifier->setEnabled(false);
}

void X11RefreshSignals::handle(const xcb_generic_event_t *event)
{
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_opcode || generic->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
        return;
    const auto *complete = reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
    if (complete->kind != XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC)
        return;
    if (Signal *signal = m_signals.value(complete->event))
        signal->completed(complete->serial);
}

} // namespace Presenter
