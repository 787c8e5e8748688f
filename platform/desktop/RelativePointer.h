#pragma once

#include <QPointF>

namespace Presenter {

// Moves the pointer the user sees by relative amounts, through the
// compositor, where the X server's warp moves only its own idea of it
// (XWayland).
class RelativePointer
{
public:
    virtual ~RelativePointer() = default;
    // Whether moves go anywhere now.
    virtual bool isReady() const = 0;
    // By delta in logical pixels, x to the right, y downwards.
    virtual void moveBy(const QPointF &delta) = 0;
};

} // namespace Presenter
