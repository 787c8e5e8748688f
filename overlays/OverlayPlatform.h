#pragma once

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace Presenter {

// One display as the overlays see it: its frame in Qt's global logical
// coordinates and, for the real desktop, the screen behind it.
struct SceneDisplay
{
    QRect geometry;
    QScreen *screen = nullptr;
    qreal devicePixelRatio = 1;
    bool operator==(const SceneDisplay &) const = default;
};

// A sound that plays until it is destroyed.
class PlayingSound
{
public:
    virtual ~PlayingSound() = default;
};

// Stacking questions only the window system can answer.
class WindowStacking
{
public:
    virtual ~WindowStacking() = default;
    // Visible windows stacked above window and overlapping it.
    virtual int windowsAbove(const QWidget &window) = 0;
    // Keeps a managed window out of the task bar and the pager: asked
    // before it shows and again once shown.
    virtual void keepAside(QWidget & /*window*/) { }
};

// A mouse event taken by a mouse catcher, in the logical coordinates of the
// window it lies over.
struct CaughtMouse
{
    enum class Kind { Press, Drag, Release };
    Kind kind = Kind::Press;
    QPointF position;
};
using MouseHandler = std::function<void(const CaughtMouse &)>;

// Takes the mouse over a whole window while it lives, whatever part of the
// window is shown.
class MouseCatcher
{
public:
    virtual ~MouseCatcher() = default;
    // Puts it back above its window after the window was raised.
    virtual void raise() = 0;
};

// The display's notice that one of its refreshes went by.
class RefreshSignal
{
public:
    virtual ~RefreshSignal() = default;
    // Asks for one notice at the next refresh, in place of any earlier one
    // still due; false when it cannot be asked now.
    virtual bool request() = 0;
};

// Refresh notices per window, where the window system gives them.
class RefreshSignals
{
public:
    virtual ~RefreshSignals() = default;
    // refreshed runs at each notice asked for; null when none can come.
    virtual std::unique_ptr<RefreshSignal> refreshSignal(QWidget &window, std::function<void()> refreshed)
        = 0;
};

// Whether a window hears the pointer move over it, where the window system
// lets that be chosen apart from its clicks.
class PointerMotionSelection
{
public:
    virtual ~PointerMotionSelection() = default;
    virtual void setHearsPointerMotion(QWidget &window, bool hears) = 0;
};

// A picture the window server keeps and draws into a window itself, so that
// moving it sends a few requests and no pixels.
class ServerSprite
{
public:
    virtual ~ServerSprite() = default;
    // Draws one frame into the window, in its device pixels: within region,
    // the sprite (premultiplied ARGB) with its top left at at, and fill
    // (premultiplied) where the sprite does not lie, both replacing what was
    // there. False when the window system cannot now; nothing was drawn then.
    virtual bool draw(const QRegion &region, QRgb fill, const QImage &sprite, QPoint at) = 0;
};

// Server sprites per window, where the window system draws them.
class ServerSprites
{
public:
    virtual ~ServerSprites() = default;
    // Null when it cannot draw into this window.
    virtual std::unique_ptr<ServerSprite> serverSprite(QWidget &window) = 0;
};

// What the window system offers the overlays when no compositing manager
// blends translucent windows with the screen below them.
class WindowShaping
{
public:
    virtual ~WindowShaping() = default;
    // Whether a compositing manager runs; asked again each time.
    virtual bool compositorRunning() = 0;
    // Limits what window shows of itself to shape, in its logical
    // coordinates; nullopt shows all of it, an empty shape nothing.
    virtual void setWindowShape(QWidget &window, const std::optional<QRegion> &shape) = 0;
    // Adds more to what window shows, leaving the rest of its shape.
    virtual void addWindowShape(QWidget &window, const QRegion &more) = 0;
    // Takes the mouse over window for handler, showing cursor; null when
    // this window system cannot.
    virtual std::unique_ptr<MouseCatcher> catchMouse(
        QWidget &window, const QCursor &cursor, MouseHandler handler)
        = 0;
};

// Everything the overlays need of the desktop, so that tests can stand in for it.
class OverlayPlatform
{
public:
    virtual ~OverlayPlatform() = default;
    // Displays in platform order, primary first.
    virtual QList<SceneDisplay> displays() = 0;
    // A still picture of the whole display in device pixels; null when none.
    virtual QImage captureDisplay(const SceneDisplay &display) = 0;
    // Where the display's own picture fails, another that arrives later:
    // false when there is no such way (done is then never called), else
    // done gets the picture, null when none could be had.
    virtual bool captureDisplayLater(
        const SceneDisplay & /*display*/, std::function<void(const QImage &)> /*done*/)
    {
        return false;
    }
    // Whether the last picture that came later was withheld because the
    // user does not allow the capture.
    virtual bool captureRefused() { return false; }
    virtual int windowsAbove(const QWidget &window) = 0;
    virtual void keepAside(QWidget & /*window*/) { }
    // Starts sound looping; null when it cannot play.
    virtual std::unique_ptr<PlayingSound> playLooping(const QUrl &sound) = 0;

    // Without a compositing manager translucent pixels show black, so the
    // overlays paint opaque and show only part of their windows. Where the
    // window system does not tell, translucency is taken to work.
    virtual bool compositorRunning() { return true; }
    virtual void setWindowShape(QWidget & /*window*/, const std::optional<QRegion> & /*shape*/) { }
    virtual void addWindowShape(QWidget & /*window*/, const QRegion & /*more*/) { }
    virtual std::unique_ptr<MouseCatcher> catchMouse(QWidget &, const QCursor &, MouseHandler)
    {
        return nullptr;
    }
    // Where null, motion is paced by a timer at the display's refresh rate.
    virtual std::unique_ptr<RefreshSignal> refreshSignal(QWidget &, std::function<void()>) { return nullptr; }
    // Off, the pointer moving over window, as each warp of ours moves it,
    // wakes nothing of ours; clicks and crossings still come.
    virtual void setHearsPointerMotion(QWidget & /*window*/, bool /*hears*/) { }
    // Where null, the toolkit paints each frame and sends its pixels.
    virtual std::unique_ptr<ServerSprite> serverSprite(QWidget & /*window*/) { return nullptr; }
};

class ScreenCapture;
class DesktopCapture;

// The real desktop through Qt; stacking, shaping and capture come from the
// window system layer when it is given, otherwise from Qt alone.
class QtOverlayPlatform : public OverlayPlatform
{
public:
    explicit QtOverlayPlatform(WindowStacking *stacking = nullptr, WindowShaping *shaping = nullptr,
        ScreenCapture *capture = nullptr)
        : m_stacking(stacking)
        , m_shaping(shaping)
        , m_capture(capture)
    { }
    QList<SceneDisplay> displays() override;
    QImage captureDisplay(const SceneDisplay &display) override;
    bool captureDisplayLater(const SceneDisplay &display, std::function<void(const QImage &)> done) override;
    bool captureRefused() override;
    // The later way: one picture of the whole desktop per opening, shared by
    // the displays that ask for it together.
    void setDesktopCapture(DesktopCapture *capture) { m_desktopCapture = capture; }
    void setRefreshSignals(RefreshSignals *source) { m_refreshSignals = source; }
    std::unique_ptr<RefreshSignal> refreshSignal(QWidget &window, std::function<void()> refreshed) override;
    void setPointerMotion(PointerMotionSelection *selection) { m_pointerMotion = selection; }
    void setHearsPointerMotion(QWidget &window, bool hears) override;
    void setServerSprites(ServerSprites *sprites) { m_serverSprites = sprites; }
    std::unique_ptr<ServerSprite> serverSprite(QWidget &window) override;
    int windowsAbove(const QWidget &window) override;
    void keepAside(QWidget &window) override;
    std::unique_ptr<PlayingSound> playLooping(const QUrl &sound) override;
    bool compositorRunning() override;
    void setWindowShape(QWidget &window, const std::optional<QRegion> &shape) override;
    void addWindowShape(QWidget &window, const QRegion &more) override;
    std::unique_ptr<MouseCatcher> catchMouse(
        QWidget &window, const QCursor &cursor, MouseHandler handler) override;

private:
    WindowStacking *m_stacking;
    WindowShaping *m_shaping;
    ScreenCapture *m_capture;
    DesktopCapture *m_desktopCapture = nullptr;
    RefreshSignals *m_refreshSignals = nullptr;
    PointerMotionSelection *m_pointerMotion = nullptr;
    ServerSprites *m_serverSprites = nullptr;
    struct LaterRequest
    {
        SceneDisplay display;
        std::function<void(const QImage &)> done;
    };
    std::vector<LaterRequest> m_later;
    QImage m_desktop;
    qint64 m_desktopTakenMs = -1;
    QTimer m_forgetDesktop; // no display-sized picture stays between scenes
};

} // namespace Presenter
