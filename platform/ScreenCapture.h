#pragma once

#include <QImage>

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

} // namespace Presenter
