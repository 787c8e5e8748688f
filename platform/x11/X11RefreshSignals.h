#pragma once

#include "overlays/OverlayPlatform.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <memory>

struct xcb_connection_t;

namespace Presenter {

// Refresh notices from the X Present extension: a PresentNotifyMSC on the
// window completes at the next refresh of the display it is on.
class X11RefreshSignals : public RefreshSignals, public QAbstractNativeEventFilter
{
public:
    // Null when the application does not run on X11 or the server lacks Present.
    static std::unique_ptr<X11RefreshSignals> create();
    ~X11RefreshSignals() override;

    std::unique_ptr<RefreshSignal> refreshSignal(QWidget &window, std::function<void()> refreshed) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    class Signal;
    X11RefreshSignals(xcb_connection_t *connection, quint8 opcode);

    xcb_connection_t *m_connection;
    quint8 m_opcode;
    QHash<quint32, Signal *> m_signals; // by Present event context
};

} // namespace Presenter
