#pragma once

#include "overlays/OverlayPlatform.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace Presenter {

class OverlaySource;
class OverlayView;

// The five views of one scene window, bottom to top.
struct SceneViews
{
    OverlayView *spotlightView = nullptr;
    OverlayView *magnifierView = nullptr;
    OverlayView *laserView = nullptr;
    OverlayView *blackScreenView = nullptr;
    OverlayView *selfMarkupView = nullptr;
};
// Makes the five views as children of parent.
using SceneViewFactory = std::function<SceneViews(QWidget *parent)>;

// Root view of a scene window: carries each command to the right view.
class SceneViewController : public QWidget
{
    Q_OBJECT
public:
    explicit SceneViewController(const SceneViewFactory &factory, QWidget *parent = nullptr);
    // The real views, reading source.
    static SceneViewFactory standardViews(OverlaySource &source, OverlayPlatform &platform);

    void viewDidLoad();
    void updateScreen(const SceneDisplay &display);
    void sceneOpen(qint64 scene);
    void sceneClose();
    void sceneRefresh();
    void updateScale(qint64 level);
    void updateGray(qint64 level);
    void updateMagnification(qint64 factor);
    void updateCursor(bool show);
    void updateColor(const QColor &color);
    void blackScreen(bool on, bool screenTimer, bool immediately);
    void updateQrCode(bool force);
    void selfMarkupOpen(quint32 mode, quint32 lParam);
    void selfMarkupClose();

    // The window system behind this window's shapes and mouse catchers.
    void setWindowSystem(OverlayPlatform &platform);
    // Whether what follows is blended by a compositing manager; told before
    // each opening.
    void setComposited(bool composited);
    bool composited() const { return m_composited; }
    // The still picture of the display under the opaque scenes; null to drop it.
    void setStillPicture(const QImage &picture);
    const QImage &stillPicture() const { return m_stillPicture; }
    void windowRaised();

    qint64 scene() const { return m_scene; }
    bool blackScreenEnabled() const { return m_blackScreenEnabled; }
    bool selfMarkupEnabled() const { return m_selfMarkupEnabled; }
    const SceneViews &views() const { return m_views; }

private:
    // The effect view of a scene number, null for any other number.
    OverlayView *sceneView(qint64 scene) const;
    void forEachView(const std::function<void(OverlayView *)> &call) const;
    // The whole window shows again; a view that shows less says so itself.
    void unshapeWindow();

    SceneViews m_views;
    qint64 m_scene = 0;
    bool m_blackScreenEnabled = false;
    bool m_selfMarkupEnabled = false;
    bool m_composited = true;
    QImage m_stillPicture;
    OverlayPlatform *m_windowSystem = nullptr;
};

} // namespace Presenter
