#pragma once

#include <QImage>

#include <functional>

class QScreen;

namespace Presenter {

// Still pictures of the screen, taken by whatever the session offers. Each
// way of capturing (the X server's shared memory, a desktop portal) is one
// implementation; callers fall back to the toolkit's own grab on a null
// picture.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;
    // The whole of screen in device pixels, opaque; null when this way
    // cannot take it.
    virtual QImage capture(QScreen &screen) = 0;
};

// A still picture of the whole desktop that arrives later, from a service
// of the session (the desktop portal) where the X server has none.
class DesktopCapture
{
public:
    virtual ~DesktopCapture() = default;
    // done gets the whole desktop in device pixels, or a null picture when
    // none could be had; never before this returns.
    virtual void takeDesktop(std::function<void(const QImage &)> done) = 0;
    // Whether the last picture was withheld because the user (or what the
    // desktop remembers of their answer) does not allow it.
    virtual bool refused() const { return false; }
};

} // namespace Presenter
