#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QUrl>

#include <memory>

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
    virtual int windowsAbove(const QWidget &window) = 0;
    // Starts sound looping; null when it cannot play.
    virtual std::unique_ptr<PlayingSound> playLooping(const QUrl &sound) = 0;
};

// The real desktop through Qt; stacking comes from the window system layer
// when one is given.
class QtOverlayPlatform : public OverlayPlatform
{
public:
    explicit QtOverlayPlatform(WindowStacking *stacking = nullptr)
        : m_stacking(stacking)
    { }
    QList<SceneDisplay> displays() override;
    QImage captureDisplay(const SceneDisplay &display) override;
    int windowsAbove(const QWidget &window) override;
    std::unique_ptr<PlayingSound> playLooping(const QUrl &sound) override;

private:
    WindowStacking *m_stacking;
};

} // namespace Presenter
