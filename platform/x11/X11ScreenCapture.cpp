#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace Presenter {

// Must keep its address while the image lives, because the XImage points back to info; moving the
// unique_ptr does not disturb that.
struct X11ScreenCapture::Segment
{
    Display *display = nullptr;
    XShmSegmentInfo info = {};
    XImage *image = nullptr;
    int width = 0;
    int height = 0;
};

X11ScreenCapture::X11ScreenCapture()
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(KeepSegmentMs);
    QObject::connect(&m_idle, &QTimer::timeout, &m_idle, [this] { release(true); });
}

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !XShmQueryExtension(x11->display()))
        return nullptr;
    Display *d = x11->display();
    // Only the common true-colour layout is copied as it stands.
    Visual *visual = DefaultVisual(d, DefaultScreen(d));
    if (DefaultDepth(d, DefaultScreen(d)) < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00
        || visual->blue_mask != 0xff)
        return nullptr;
    return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture);
}

X11ScreenCapture::~X11ScreenCapture()
{
    release(false);
}

void X11ScreenCapture::release(bool inBackground)
{
    if (!m_segment)
        return;
    XShmDetach(m_segment->display, &m_segment->info);
    XFlush(m_segment->display);
    // The image's data is the segment, not the heap's.
    m_segment->image->data = nullptr;
    XDestroyImage(m_segment->image);
    // Unmapping a display of pixels takes the thread some 10 ms at
    // 3840x2160: on the main thread that is a lost frame of a scene still
    // showing. Either side may let go first; the segment was marked for
    // removal when it was made.
    void *pixels = m_segment->info.shmaddr;
    m_segment.reset();
    if (inBackground)
        QThreadPool::globalInstance()->start([pixels] { shmdt(pixels); });
    else
        shmdt(pixels);
}

QImage X11ScreenCapture::capture(QScreen &screen)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *d = x11 ? x11->display() : nullptr;
    if (!d)
        return {};
    const qreal ratio = screen.devicePixelRatio();
    const QRect area(QPoint(qRound(screen.geometry().x() * ratio), qRound(screen.geometry().y() * ratio)),
        screen.geometry().size() * ratio);
    if (!m_segment || m_segment->width != area.width() || m_segment->height != area.height()) {
        release(false);
        auto s = std::make_unique<Segment>();
        s->display = d;
        const int scr = DefaultScreen(d);
        s->image = XShmCreateImage(d, DefaultVisual(d, scr), uint(DefaultDepth(d, scr)), ZPixmap, nullptr,
            &s->info, uint(area.width()), uint(area.height()));
        if (!s->image)
            return {};
        if (s->image->bits_per_pixel != 32) {
            XDestroyImage(s->image);
            return {};
        }
        s->info.shmid = shmget(
            IPC_PRIVATE, size_t(s->image->bytes_per_line) * size_t(s->image->height), IPC_CREAT | 0600);
        if (s->info.shmid < 0) {
            XDestroyImage(s->image);
            return {};
        }
        s->info.shmaddr = s->image->data = static_cast<char *>(shmat(s->info.shmid, nullptr, 0));
        s->info.readOnly = False;
        const bool attached = s->info.shmaddr != reinterpret_cast<char *>(-1) && XShmAttach(d, &s->info);
        XSync(d, False);
        // Marked for removal at once: the kernel frees it when both sides let go.
        shmctl(s->info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (s->info.shmaddr != reinterpret_cast<char *>(-1))
                shmdt(s->info.shmaddr);
            s->image->data = nullptr;
            XDestroyImage(s->image);
            return {};
        }
        s->width = area.width();
        s->height = area.height();
        m_segment = std::move(s);
    }
    if (!XShmGetImage(d, DefaultRootWindow(d), m_segment->image, area.x(), area.y(), AllPlanes)) {
        release(false);
        return {};
    }
    // The server leaves the unused byte as it likes; the picture is opaque.
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const auto *from = reinterpret_cast<const quint32 *>(
            m_segment->image->data + qsizetype(y) * m_segment->image->bytes_per_line);
        auto *to = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            to[x] = from[x] | 0xff000000u;
    }
    picture.setDevicePixelRatio(ratio);
    // A new segment costs more than the copy (some 45 ms at 3840x2160), so
    // openings in quick succession share one; an idle one is given back.
    m_idle.start();
    return picture;
}

} // namespace Presenter
