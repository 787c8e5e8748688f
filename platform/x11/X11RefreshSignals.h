#pragma once

#include "overlays/OverlayPlatform.h"
#include "platform/x11/X11Connection.h"

#include <QHash>

#include <cstdlib>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace Presenter {

// Refresh notices from the X Present extension: a PresentNotifyMSC on the
// window completes at the next refresh of the display it is on. They come
// on a connection of their own, read on the main thread: on the toolkit's
// connection each one would wake its reader thread and then the main thread.
class X11RefreshSignals : public RefreshSignals
{
public:
    // Null when the application does not run on X11 or the server lacks Present.
    static std::unique_ptr<X11RefreshSignals> create();
    ~X11RefreshSignals() override;

    std::unique_ptr<RefreshSignal> refreshSignal(QWidget &window, std::function<void()> refreshed) override;

private:
    class Signal;
    X11RefreshSignals(xcb_connection_t *toolkit, XcbConnection own, quint8 opcode);
    void flush();
    void readEvents();
    void handle(const xcb_generic_event_t *event);

    xcb_connection_t *m_toolkit; // where the windows are made
    XcbConnection m_connection; // ours
    quint8 m_opcode;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct FreeEvent
    {
        void operator()(xcb_generic_event_t *event) const { std::free(event); }
    };
    using EventPointer = std::unique_ptr<xcb_generic_event_t, FreeEvent>;
    std::vector<EventPointer> m_queued; // read while sending
    bool m_readQueued = false;
    bool m_reading = false;
    QHash<quint32, Signal *> m_signals; // by Present event context
};

} // namespace Presenter
