#pragma once

#include "platform/ScreenCapture.h"

#include <QTimer>

#include <memory>

namespace Presenter {

// Captures from the X server Qt is connected to through shared memory (the
// MIT-SHM extension), several times faster than reading the pixels over the
// connection. The segment is kept a few seconds for the next capture, then
// given back, so no display-sized buffer stays behind an idle application.
class X11ScreenCapture : public ScreenCapture
{
public:
    // Null when the application does not run on X11 or the server cannot
    // share memory with us (a remote display).
    static std::unique_ptr<X11ScreenCapture> create();
    ~X11ScreenCapture() override;

    QImage capture(QScreen &screen) override;

    static constexpr int KeepSegmentMs = 3000;
    // Whether a segment is kept for the next capture.
    bool holdsSegment() const { return bool(m_segment); }

private:
    struct Segment;
    X11ScreenCapture();
    // Gives the segment back; its pages are unmapped on a worker thread when
    // inBackground.
    void release(bool inBackground);

    std::unique_ptr<Segment> m_segment;
    QTimer m_idle;
};

} // namespace Presenter
