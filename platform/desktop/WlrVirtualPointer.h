#pragma once

#include "platform/desktop/RelativePointer.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace Presenter {

// A virtual pointer device of the compositor's (wlroots' virtual pointer
// protocol, offered by sway and other wlroots compositors), over a Wayland
// connection of our own beside the X one.
class WlrVirtualPointer : public QObject, public RelativePointer
{
    Q_OBJECT

public:
    // Nothing when no Wayland display answers ($WAYLAND_DISPLAY when no
    // name is given) or it offers no virtual pointers.
    static std::unique_ptr<WlrVirtualPointer> open(const QByteArray &displayName = {});
    ~WlrVirtualPointer() override;

    bool isReady() const override;
    void moveBy(const QPointF &delta) override;

    struct Connection;

private:
    explicit WlrVirtualPointer(std::unique_ptr<Connection> connection);
    void dispatch();

    std::unique_ptr<Connection> m_wl;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Presenter
