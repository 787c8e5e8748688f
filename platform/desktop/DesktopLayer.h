#pragma once

#include "platform/desktop/ActiveWindows.h"
#include "platform/desktop/InputMonitor.h"
#include "platform/desktop/PointerHider.h"

#include <QStringList>

#include <memory>

namespace Presenter {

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

    // What this desktop lacks, one line each, for the log.
    const QStringList &missing() const { return m_missing; }

private:
    DesktopLayer() = default;
    std::shared_ptr<void> m_owner;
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
