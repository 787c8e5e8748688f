#pragma once

#include <QPoint>

namespace Presenter {

// Hides the system pointer everywhere, also over other programs' windows.
// Hides are counted by the system: every successful hide needs one show.
class PointerHider
{
public:
    virtual ~PointerHider() = default;
    // True when the pointer is now hidden one more time.
    virtual bool hidePointer() = 0;
    // Undoes one successful hide; never call it more often than hide succeeded.
    virtual void showPointer() = 0;
    // Moves the pointer to a point in the toolkit's global coordinates
    // without waiting for an answer; false when this desktop cannot, and the
    // caller moves it the slow way. True without a move where the session
    // keeps the pointer to itself and nothing should try.
    virtual bool warpPointer(const QPoint &) { return false; }
};

} // namespace Presenter
