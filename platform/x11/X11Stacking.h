#pragma once

#include "overlays/OverlayPlatform.h"

#include <QList>
#include <QRect>

#include <memory>

namespace Presenter {

// One child of the root window as the X server stacks them.
struct StackedWindow
{
    quint32 id = 0;
    bool viewable = false;
    bool inputOnly = false;
    QRect geometry;
};

// Windows above window in a bottom-to-top stacking list that someone would
// see over it: mapped, drawable and overlapping it. -1 when window is not in
// the list.
int countWindowsAbove(const QList<StackedWindow> &bottomToTop, quint32 window);

// Stacking order and compositing from the X server Qt is connected to.
// Override-redirect windows such as the overlays are children of the root
// window but never in the window manager's client list, so the order is
// taken from the root window's children.
class X11Stacking : public WindowStacking
{
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11Stacking> create();
    ~X11Stacking() override;

    int windowsAbove(const QWidget &window) override;
    void keepAside(QWidget &window) override;
    // Under XWayland a window kept aside is also moved off every output
    // once shown (see moveOffOutputs).
    void setAsideOffOutputs(bool on) { m_asideOffOutputs = on; }
    // Translucent windows need a compositing manager; without one the
    // spotlight paints its whole display black.
    bool compositorRunning() const;

private:
    void moveOffOutputs(quint32 window);

    struct Connection;
    explicit X11Stacking(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_x;
    bool m_asideOffOutputs = false;
};

} // namespace Presenter
