#pragma once

#include "platform/desktop/ActiveWindows.h"
#include "platform/desktop/InputMonitor.h"
#include "platform/desktop/PointerHider.h"

#include <QPoint>
#include <QStringList>

#include <memory>
#include <optional>

namespace Presenter {

class X11Session;

// The one place that decides how this desktop offers global input, pointer
// hiding and the front program: X11 when a display can be reached,
// otherwise what works inside the application alone.
class DesktopLayer
{
public:
    static std::unique_ptr<DesktopLayer> create();
    ~DesktopLayer();

    InputMonitor &input() { return *m_input; }
    PointerHider &pointer() { return *m_pointer; }
    ActiveWindows &windows() { return *m_windows; }

    // Where the pointer is when it is over an X window (nothing otherwise,
    // or without X).
    std::optional<QPoint> pointerOverXWindow();

    // What this desktop lacks, one line each, for the log.
    const QStringList &missing() const { return m_missing; }

private:
    DesktopLayer() = default;
    std::shared_ptr<void> m_owner;
    X11Session *m_x11 = nullptr;
    std::unique_ptr<InputMonitor> m_ownInput;
    std::unique_ptr<PointerHider> m_ownPointer;
    std::unique_ptr<ActiveWindows> m_ownWindows;
    InputMonitor *m_input = nullptr;
    PointerHider *m_pointer = nullptr;
    ActiveWindows *m_windows = nullptr;
    QStringList m_missing;
};

// Hides the pointer over the application's own windows only.
class OverrideCursorHider : public PointerHider
{
public:
    bool hidePointer() override;
    void showPointer() override;
};

} // namespace Presenter
