#pragma once

#include <QTimer>

#include "overlays/OverlayPlatform.h"
#include "overlays/OverlaySource.h"
#include "overlays/OverlayView.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <optional>

namespace Presenter {

// Plain values in place of the settings store and the device link.
class FakeSource : public OverlaySource
{
public:
    qint64 spotScale = 50, magnifierScale = 50, laserScale = 25, gray = 75, zoom = 2, colorIndex = 0;
    bool showCursor = false;
    qint64 duration = 420;
    QString url;
    qint64 mode = 0;
    QString password;
    QImage logo;
    QPointF position;
    quint32 remaining = 0;
    bool paused = false;

    qint64 scaleLevelSpotlight() override { return spotScale; }
    qint64 scaleLevelMagnifier() override { return magnifierScale; }
    qint64 scaleLevelLaser() override { return laserScale; }
    qint64 grayLevelSpotlight() override { return gray; }
    qint64 magnification() override { return zoom; }
    qint64 laserColor() override { return colorIndex; }
    bool cursorShow() override { return showCursor; }
    qint64 timerDuration() override { return duration; }
    QString qrUrl() override { return url; }
    qint64 qrMode() override { return mode; }
    QString qrPassword() override { return password; }
    QImage qrLogoImage() override { return logo; }
    QPointF spotPosition() override { return position; }
    quint32 getAlaramResTime() override { return remaining; }
    bool timerPaused() override { return paused; }
};

class FakeSound : public PlayingSound
{
public:
    explicit FakeSound(int &alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~FakeSound() override { --m_alive; }

private:
    int &m_alive;
};

// Displays, captures and stacking as a test sets them.
class FakePlatform : public OverlayPlatform
{
public:
    QList<SceneDisplay> screens;
    QImage picture;
    int captures = 0;
    int above = 0;
    int soundsStarted = 0;
    int soundsPlaying = 0;
    bool soundAvailable = true;
    // Without a compositing manager: shapes and catchers as asked for.
    bool compositor = true;
    std::function<void()> onCapture;
    QList<std::optional<QRegion>> shapes; // every shape set, in order
    QList<QRegion> shapeAdditions;
    int catchersAlive = 0;
    MouseHandler caughtMouse;

    QList<SceneDisplay> displays() override { return screens; }
    QImage captureDisplay(const SceneDisplay &) override
    {
        ++captures;
        if (onCapture)
            onCapture();
        return picture;
    }
    bool compositorRunning() override { return compositor; }
    // What the window shows now: all of it (nullopt) or its shape.
    std::optional<QRegion> shownPart;
    void setWindowShape(QWidget &, const std::optional<QRegion> &shape) override
    {
        shapes.append(shape);
        shownPart = shape;
    }
    void addWindowShape(QWidget &, const QRegion &more) override
    {
        shapeAdditions.append(more);
        if (shownPart)
            *shownPart += more;
    }
    std::unique_ptr<MouseCatcher> catchMouse(QWidget &, const QCursor &, MouseHandler handler) override
    {
        struct Catcher : MouseCatcher
        {
            FakePlatform &owner;
            explicit Catcher(FakePlatform &o)
                : owner(o)
            {
                ++owner.catchersAlive;
            }
            ~Catcher() override
            {
                --owner.catchersAlive;
                owner.caughtMouse = {};
            }
            void raise() override { }
        };
        caughtMouse = std::move(handler);
        return std::make_unique<Catcher>(*this);
    }
    // A picture that comes later, where the display's own is black; with
    // refused, the user does not allow it.
    std::optional<QImage> later;
    bool refused = false;
    bool captureDisplayLater(const SceneDisplay &, std::function<void(const QImage &)> done) override
    {
        if (!later)
            return false;
        QTimer::singleShot(0, [picture = *later, done = std::move(done)] { done(picture); });
        return true;
    }
    bool captureRefused() override { return refused; }
    // Whether the window was shown at each time it was kept out of the task bar.
    QList<bool> keptAside;
    void keepAside(QWidget &window) override { keptAside << window.isVisible(); }
    int windowsAbove(const QWidget &) override { return above; }
    // The window's pixels, premultiplied, into which server sprites draw as
    // the window server would; none are offered while null.
    QImage *serverFrame = nullptr;
    int serverDraws = 0;
    std::unique_ptr<ServerSprite> serverSprite(QWidget &) override
    {
        struct Sprite : ServerSprite
        {
            FakePlatform &owner;
            explicit Sprite(FakePlatform &o)
                : owner(o)
            { }
            bool draw(const QRegion &region, QRgb fill, const QImage &sprite, QPoint at) override
            {
                ++owner.serverDraws;
                QImage &frame = *owner.serverFrame;
                const QRect place(at, sprite.size());
                for (const QRect &r : region) {
                    for (int y = r.top(); y <= r.bottom(); ++y) {
                        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
                        for (int x = r.left(); x <= r.right(); ++x)
                            row[x] = place.contains(x, y)
                                ? reinterpret_cast<const QRgb *>(sprite.constScanLine(y - at.y()))[x - at.x()]
                                : fill;
                    }
                }
                return true;
            }
        };
        return serverFrame ? std::make_unique<Sprite>(*this) : nullptr;
    }
    std::unique_ptr<PlayingSound> playLooping(const QUrl &) override
    {
        if (!soundAvailable)
            return nullptr;
        ++soundsStarted;
        return std::make_unique<FakeSound>(soundsPlaying);
    }
};

// What a view paints over background, at the view's size.
inline QImage renderView(QWidget &view, const QColor &background = Qt::white)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// What a view paints through its own paint(), over a transparent frame.
inline QImage transparentRender(OverlayView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, view.rect());
    return image;
}

// What the window shows after painting only dirty over the previous frame:
// the backing store clears the dirty part of a translucent window first.
inline void repaintDirty(OverlayView &view, QImage &frame, const QRegion &dirty)
{
    QPainter painter(&frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : dirty)
        painter.fillRect(r, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRegion(dirty);
    view.paint(painter, dirty);
}

} // namespace Presenter
