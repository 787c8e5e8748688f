// Costs of the scenes drawn without a compositing manager: the still picture
// taken at each opening, a motion step over it against the translucent way,
// and one markup piece with its window shape. The opening figures need an X
// display; run by still_scenes.sh at 1920x1080 and 3840x2160.
#include "tests/overlays/FakeOverlay.h"

#include "overlays/MagnifierView.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/SpotlightView.h"
#include "overlays/VirtualScene.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11Stacking.h"
#include "platform/x11/X11WindowShaping.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Presenter;

namespace {

// Carries no unit: the callers fill it with milliseconds or microseconds and name the unit when
// printing.
struct Figures
{
    double median, p10, p90;
};

// Sorts its own copy and rounds the rank down: the 8 first paints give indices 3, 0 and 6 for
// median, p10 and p90. An empty vector is not allowed.
Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[size_t(q * double(v.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9)};
}

// The unit is only printed, so the caller must already have scaled the values to match it.
void print(const char *what, QSize size, const char *way, const Figures &f, const char *unit)
{
    std::printf("%-22s %4dx%-5d %-12s %10.2f %10.2f %10.2f %s\n", what, size.width(), size.height(), way,
        f.median, f.p10, f.p90, unit);
}

// Depends on nothing but the step and the size, so the translucent and the still way are measured
// over exactly the same path.
QPointF stepPosition(int step, QSize size)
{
    const double t = step * 0.02;
    return QPointF(std::round(size.width() * (0.5 + 0.3 * std::cos(t))),
        std::round(size.height() * (0.5 + 0.3 * std::sin(1.3 * t))));
}

QImage testPicture(QSize size)
{
    // The pixels start out uninitialised; the fill must cover the full size. The temporary painter
    // is gone before the picture is returned.
    QImage picture(size, QImage::Format_RGB32);
    QPainter(&picture).fillRect(
        QRect(QPoint(0, 0), size), QLinearGradient(0, 0, size.width(), size.height()));
    return picture;
}

// One motion step as the window paints it: the backing store clears the
// dirty part of a translucent window, then the view paints it.
Figures motion(OverlayView &view, FakeSource &source, const std::function<QRectF()> &shape, bool magnifier)
{
    // Kept from step to step, since each repaint touches only the dirty part and the rest must
    // still show the earlier state.
    QImage frame = transparentRender(view);
    std::vector<double> us;
    // The first 20 steps are not recorded, which leaves 400 samples.
    for (int i = 0; i < 420; ++i) {
        // The old outline must be taken before the source moves, or the area the shape leaves
        // would not be repainted.
        const QRectF before = shape();
        source.position = stepPosition(i, view.size());
        QElapsedTimer timer;
        timer.start();
        view.sceneRefresh();
        // The dirty area is worked out while the timer runs, so its cost counts as part of the
        // step.
        const QRegion dirty = magnifier
            ? QRegion(OverlayGeometry::motionDirtyRect(
                OverlayGeometry::paintedRect(before), OverlayGeometry::paintedRect(shape()), view.rect()))
            : OverlayGeometry::discMotionRegion(before, shape(), view.rect());
        repaintDirty(view, frame, dirty);
        if (i >= 20) // warmed up
            us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return figures(std::move(us));
}

void motionSteps(QSize size)
{
    // Both ways and both scenes work from this one picture, which keeps their figures comparable.
    const QImage picture = testPicture(size);
    for (const bool composited : {true, false}) {
        const char *way = composited ? "translucent" : "still";
        {
            FakeSource source;
            source.position = stepPosition(0, size);
            SpotlightView view(source);
            view.viewDidLoad();
            view.updateScreen(SceneDisplay{QRect(QPoint(0, 0), size)});
            // The way of drawing and its backdrop are set before the scene opens; the translucent
            // way gets a null picture.
            view.setComposited(composited);
            view.setBackdrop(composited ? QImage() : picture);
            view.sceneOpen(1);
            // The first paint of an opening, a new picture each time.
            std::vector<double> first;
            for (int i = 0; i < 8; ++i) {
                // Allocating and clearing the frame happens before the timer starts and is not
                // counted.
                QImage frame(size, QImage::Format_ARGB32_Premultiplied);
                frame.fill(Qt::transparent);
                QElapsedTimer t;
                t.start();
                // Handing over the picture is inside the timed stretch, so any work the view does
                // on receiving it counts towards the first paint.
                view.setBackdrop(composited ? QImage() : picture);
                repaintDirty(view, frame, view.rect());
                first.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            print("spotlight first paint", size, way, figures(first), "ms");
            // Motion copies the picture darkened on a worker thread meanwhile.
            view.sceneOpen(1);
            // Without this wait the first motion steps could be timed before the darkened copy is
            // ready. The translucent way has no picture to darken and goes straight on.
            while (!composited && !view.shadedReady())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            print("spotlight motion", size, way,
                motion(
                    view, source, [&view] { return view.circle(); }, false),
                "us");
        }
        {
            FakeSource source;
            source.position = stepPosition(0, size);
            FakePlatform platform;
            platform.picture = picture;
            MagnifierView view(source, platform);
            view.viewDidLoad();
            view.updateScreen(SceneDisplay{QRect(QPoint(0, 0), size)});
            view.setComposited(composited);
            view.setBackdrop(composited ? QImage() : picture);
            view.sceneOpen(2);
            // Only the translucent way captures here; the still way already has its picture as the
            // backdrop.
            if (composited) {
                view.setCaptureStatus(2);
                view.screenCapture();
            }
            print("magnifier motion", size, way,
                motion(
                    view, source, [&view] { return view.circle(); }, true),
                "us");
        }
    }
}

// Waits until window has painted and the server has done all we asked.
void waitPainted(OverlayView &view)
{
    bool painted = false;
    // Needs no Q_OBJECT, as it only overrides a virtual function and has no signals or slots of
    // its own.
    struct Watch : QObject
    {
        bool *flag;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *flag = true;
            // False passes the event on, so the view still paints. The flag is set before that
            // painting, but processEvents() returns only after the event has been delivered.
            return false;
        }
    } watch;
    watch.flag = &painted;
    view.installEventFilter(&watch);
    QElapsedTimer limit;
    limit.start();
    // Gives up after two seconds without a paint and reports nothing, so such a round shows up as
    // a figure of about 2000 ms.
    while (!painted && limit.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The filter and its flag live on this stack frame, so the view must let go of them before the
    // return.
    view.removeEventFilter(&watch);
    QCoreApplication::processEvents(); // the flush
    // The X server handles the requests of one connection in order, so once the pixel arrives the
    // drawing sent before it has been processed.
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1, 1); // a round trip
}

// Measures in real windows: first the two ways of capturing the screen, then whole openings of
// both scenes, then markup. Everything runs on the primary screen.
void onTheDisplay()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Geometry is in device-independent points; the ratio turns it into pixels, so 1920x1080 at a
    // ratio of 2 is printed as 3840x2160.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    std::unique_ptr<X11Stacking> stacking = X11Stacking::create();
    std::unique_ptr<X11WindowShaping> shaping = X11WindowShaping::create();
    std::unique_ptr<X11ScreenCapture> capture = X11ScreenCapture::create();
    if (!shaping || !capture) {
        std::printf("no X display with shared memory: no opening figures\n");
        return;
    }
    {
        // The two ways take turns within each round, so a change in the load on the machine
        // affects both alike.
        std::vector<double> shm, grab;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer t;
            t.start();
            const QImage a = capture->capture(*screen);
            shm.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            // toImage() is part of the timing because the other way also ends with a QImage.
            const QImage b = screen->grabWindow(0).toImage();
            grab.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        print("capture", size, "shared mem", figures(shm), "ms");
        print("capture", size, "Qt grab", figures(grab), "ms");
    }

    // Gets plain pointers. The owners are declared earlier in this function and so outlive both
    // the platform and the scenes built on it.
    QtOverlayPlatform platform(stacking.get(), shaping.get(), capture.get());
    FakeSource source;
    source.position = screen->geometry().center();
    for (const qint64 sceneNumber : {1, 2}) {
        VirtualScene scene(source, platform);
        // Only the view in the first scene window is watched and timed.
        auto *views = &scene.sceneWindows()[0]->contentViewController()->views();
        OverlayView *view = sceneNumber == 1 ? views->spotlightView : views->magnifierView;
        // The first showing makes the native surfaces; it is not measured.
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(sceneNumber, 0);
        waitPainted(*view);
        scene.sceneClose();
        scene.orderOut();
        std::vector<double> ms, opened;
        for (int i = 0; i < 12; ++i) {
            // Handles what closing the previous round left in the queue, so that it is not charged
            // to this opening.
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            scene.makeKeyAndOrderFront();
            scene.sceneOpen(sceneNumber, 0);
            // Read from the same running timer as the full figure below, so this is the share
            // spent before the calls return, and the rest is waiting for the paint.
            opened.push_back(double(t.nsecsElapsed()) / 1e6);
            waitPainted(*view);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // Closed and hidden again, so every round starts from a window that is not showing.
            scene.sceneClose();
            scene.orderOut();
        }
        print(sceneNumber == 1 ? "spotlight opening" : "magnifier opening", size, "still", figures(ms), "ms");
        print("  of which the call", size, "still", figures(opened), "ms");
    }

    // Markup pieces drawn by hand speed: about 8 points apart.
    {
        VirtualScene scene(source, platform);
        auto *view = static_cast<SelfMarkupView *>(
            scene.sceneWindows()[0]->contentViewController()->views().selfMarkupView);
        scene.makeKeyAndOrderFront();
        scene.selfMarkupOpen(1, 0);
        waitPainted(*view);
        std::vector<double> us;
        view->mouseDown(QPointF(100, 100));
        for (int i = 1; i <= 600; ++i) {
            // At a width of 1920 x runs from 106 up to 1816 at i = 286, then wraps to 102 at i =
            // 287, which draws one long piece back across the screen. The sine keeps y between 100
            // and 900.
            const QPointF at(100 + i * 6 % (size.width() - 200), 100 + 400 * std::sin(i * 0.05) + 400);
            QElapsedTimer t;
            t.start();
            view->mouseDragged(at);
            QCoreApplication::processEvents(); // its paint and flush
            us.push_back(double(t.nsecsElapsed()) / 1000.0);
        }
        view->mouseUp();
        // The round trip comes after the loop, so the figures hold the cost on this side without
        // waiting for the server on every piece.
        QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1, 1);
        print("markup piece + shape", size, "still", figures(us), "us");
        scene.selfMarkupClose();
        scene.orderOut();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication loads its platform plugin. A value from the caller wins;
    // otherwise DISPLAY decides between a real X connection and offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    std::printf("%-22s %-10s %-12s %10s %10s %10s\n", "what", "display", "way", "median", "p10", "p90");
    // These steps paint into images in memory, so both sizes can be measured whatever the screen
    // is.
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)})
        motionSteps(size);
    // Asks for the plugin actually in use, since the caller may have chosen another one even with
    // DISPLAY set.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        onTheDisplay();
    return 0;
}
