// Paint cost of one motion step of each scene, whole view against the old and
// new circle only. Prints median and spread in microseconds.
#include "tests/overlays/FakeOverlay.h"

#include "overlays/LaserView.h"
#include "overlays/MagnifierView.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/SpotlightView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Presenter;

namespace {

// Microseconds per step, with the median and the 10th and 90th percentiles showing the spread.
struct Figures
{
    double median, p10, p90, max;
};

// Takes its own copy to sort and picks existing samples without interpolating: 400 values give
// index 199 for the median and 359 for p90. There must be at least one sample, as size() - 1 would
// wrap round on an empty vector.
Figures figures(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[size_t(q * double(us.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9), us.back()};
}

// Moves the pointer along a slow loop around the display centre, as a hand
// does, in whole points like the tracked pointer.
QPointF stepPosition(int step, QSize size)
{
    // 400 steps cover 8 radians, a little more than one turn across. The factor 1.3 puts the
    // vertical swing out of step with the horizontal one, and the amplitude of 0.3 keeps the point
    // between 20% and 80% of each side, x from 384 to 1536 at a width of 1920.
    const double t = step * 0.02;
    return QPointF(std::round(size.width() * (0.5 + 0.3 * std::cos(t))),
        std::round(size.height() * (0.5 + 0.3 * std::sin(1.3 * t))));
}

Figures measure(
    OverlayView &view, FakeSource &source, const std::function<QRectF()> &shape, bool partial, int steps)
{
    // The same frame is kept for the whole run: a partial repaint relies on the pixels the earlier
    // steps left outside the dirty area.
    QImage frame = transparentRender(view);
    std::vector<double> us;
    us.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        // Has to be read before the pointer moves and the view refreshes, because the dirty area
        // needs the old outline as well as the new one.
        const QRectF before = shape();
        source.position = stepPosition(i, view.size());
        QElapsedTimer timer;
        timer.start();
        view.sceneRefresh();
        // The magnifier's content moves inside its circle, so it repaints
        // both boxes; the others only the bands along the discs' edges.
        QRegion dirty = view.rect();
        if (partial && dynamic_cast<MagnifierView *>(&view))
            dirty = OverlayGeometry::motionDirtyRect(
                OverlayGeometry::paintedRect(before), OverlayGeometry::paintedRect(shape()), view.rect());
        else if (partial)
            dirty = OverlayGeometry::discMotionRegion(before, shape(), view.rect());
        repaintDirty(view, frame, dirty);
        // The time includes the refresh and working out the dirty area, not just the painting.
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return figures(std::move(us));
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, which is when Qt chooses its platform plugin. A value
    // given by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = 400;

    std::printf("%-10s %-10s %-8s %10s %10s %10s %10s\n", "scene", "display", "repaint", "median us",
        "p10 us", "p90 us", "max us");
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        for (int scene = 1; scene <= 3; ++scene) {
            for (const bool partial : {false, true}) {
                // Source and platform are declared before view, so they are destroyed after the
                // view that was built on them.
                FakeSource source;
                source.position = stepPosition(0, size);
                FakePlatform platform;
                std::unique_ptr<OverlayView> view;
                // The lambdas capture the raw pointer that view then owns, so shape can be called
                // only while that view lives.
                std::function<QRectF()> shape;
                if (scene == 1) {
                    auto *v = new SpotlightView(source);
                    shape = [v] { return v->circle(); };
                    view.reset(v);
                } else if (scene == 2) {
                    platform.picture = QImage(size, QImage::Format_RGB32);
                    // The gradient covers the whole image, whose pixels start out uninitialised.
                    // The temporary painter ends with the statement, so nothing is still painting
                    // on the picture when the view is built.
                    QPainter(&platform.picture)
                        .fillRect(
                            QRect(QPoint(0, 0), size), QLinearGradient(0, 0, size.width(), size.height()));
                    auto *v = new MagnifierView(source, platform);
                    shape = [v] { return v->circle(); };
                    view.reset(v);
                } else {
                    auto *v = new LaserView(source);
                    shape = [v] { return v->dot(); };
                    view.reset(v);
                }
                view->viewDidLoad();
                view->updateScreen(SceneDisplay{QRect(QPoint(0, 0), size)});
                view->sceneOpen(scene);
                if (auto *m = dynamic_cast<MagnifierView *>(view.get())) {
                    // Capturing comes before any measured step, so this call stays out of the
                    // motion figures.
                    m->setCaptureStatus(2);
                    m->screenCapture();
                }
                // The result is dropped, and the measured run starts again from step 0 with a new
                // frame.
                measure(*view, source, shape, partial, 20); // warm up
                const Figures f = measure(*view, source, shape, partial, steps);
                // Scenes count from 1, so the first name is only a filler.
                static const char *names[] = {"", "spotlight", "magnifier", "laser"};
                std::printf("%-10s %4dx%-5d %-8s %10.1f %10.1f %10.1f %10.1f\n", names[scene], size.width(),
                    size.height(), partial ? "partial" : "full", f.median, f.p10, f.p90, f.max);
            }
        }
    }
    return 0;
}
