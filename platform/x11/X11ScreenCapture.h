#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

namespace Presenter {

// Captures from the X server Qt is connected to through shared memory (the
// MIT-SHM extension), several times faster than reading the pixels over the
// connection. The segment lives for one capture only, so no display-sized
// buffer stays behind between scenes.
class X11ScreenCapture : public ScreenCapture
{
public:
    // Null when the application does not run on X11 or the server cannot
    // share memory with us (a remote display).
    static std::unique_ptr<X11ScreenCapture> create();
    ~X11ScreenCapture() override;

    QImage capture(QScreen &screen) override;

private:
    struct Segment;
    X11ScreenCapture() = default;
    void release();

    std::unique_ptr<Segment> m_segment;
};

} // namespace Presenter
