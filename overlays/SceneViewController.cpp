/*
 * Routes the commands for one scene window to its five stacked views and keeps track of the scene
 * number and the black screen and markup states. Effect scenes 1 to 3 replace one another, while
 * black screen and markup are switched separately on top. The window shape is shared by all views,
 * so it is reset to the full window before an opening view may narrow it, and again after closing.
 * Commands reach the window system once setWindowSystem() has been called.
 */
#include "overlays/SceneViewController.h"

#include "overlays/BlackScreenView.h"
#include "overlays/LaserView.h"
#include "overlays/MagnifierView.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/SpotlightView.h"

namespace Presenter {

// The factory runs while this object is still being constructed, so it should use the pointer just
// as a parent. The views belong to it as Qt children, and viewDidLoad() needs all five pointers
// filled in.
SceneViewController::SceneViewController(const SceneViewFactory &factory, QWidget *parent)
    : QWidget(parent)
    , m_views(factory(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    viewDidLoad();
}

SceneViewFactory SceneViewController::standardViews(OverlaySource &source, OverlayPlatform &platform)
{
    // Both references are captured, so source and platform must outlive the returned factory.
    return [&source, &platform](QWidget *parent) {
        SceneViews views;
        // Later children lie above earlier ones, so the order of creation is the stacking order.
        views.spotlightView = new SpotlightView(source, parent);
        views.magnifierView = new MagnifierView(source, platform, parent);
        views.laserView = new LaserView(source, parent);
        views.blackScreenView = new BlackScreenView(source, platform, parent);
        views.selfMarkupView = new SelfMarkupView(source, parent);
        return views;
    };
}

void SceneViewController::forEachView(const std::function<void(OverlayView *)> &call) const
{
    for (OverlayView *view : {m_views.spotlightView, m_views.magnifierView, m_views.laserView,
             m_views.blackScreenView, m_views.selfMarkupView})
        call(view);
}

OverlayView *SceneViewController::sceneView(qint64 scene) const
{
    switch (scene) {
    case 1:
        return m_views.spotlightView;
    case 2:
        return m_views.magnifierView;
    case 3:
        return m_views.laserView;
    default:
        return nullptr;
    }
}

void SceneViewController::viewDidLoad()
{
    m_scene = 0;
    m_blackScreenEnabled = false;
    m_selfMarkupEnabled = false;
    forEachView([](OverlayView *view) { view->viewDidLoad(); });
    // An explicit hide keeps a child hidden when its parent window is shown; each view then
    // appears when its own command shows it.
    forEachView([](OverlayView *view) { view->hide(); });
}

void SceneViewController::updateScreen(const SceneDisplay &display)
{
    setGeometry(0, 0, display.geometry.width(), display.geometry.height());
    forEachView([&display](OverlayView *view) { view->updateScreen(display); });
}

void SceneViewController::setWindowSystem(OverlayPlatform &platform)
{
    m_windowSystem = &platform;
    forEachView([&platform](OverlayView *view) { view->setWindowSystem(&platform); });
}

void SceneViewController::setComposited(bool composited)
{
    m_composited = composited;
    forEachView([composited](OverlayView *view) { view->setComposited(composited); });
}

// Spotlight and magnifier get the picture as their backdrop. QImage shares its pixels, so the
// copies held here and there cost one buffer, which is freed when the last of them is dropped.
void SceneViewController::setStillPicture(const QImage &picture)
{
    m_stillPicture = picture;
    m_views.spotlightView->setBackdrop(picture);
    m_views.magnifierView->setBackdrop(picture);
}

void SceneViewController::windowRaised()
{
    m_views.selfMarkupView->windowRaised();
}

void SceneViewController::unshapeWindow()
{
    if (m_windowSystem)
        m_windowSystem->setWindowShape(*window(), std::nullopt);
}

void SceneViewController::sceneOpen(qint64 scene)
{
    unshapeWindow();
    m_views.blackScreenView->hide();
    m_views.selfMarkupView->hide();
    OverlayView *chosen = sceneView(scene);
    // The chosen view is left alone, so opening the same scene again does not hide it in between.
    // Scene 2 hides 1 and 3; a number outside 1 to 3 hides all three and shows none.
    for (qint64 n = 1; n <= 3; ++n) {
        if (n != scene)
            sceneView(n)->hide();
    }
    if (chosen) {
        chosen->show();
        chosen->sceneOpen(scene);
    }
    // Set last: while the view's sceneOpen() runs, scene() still answers the previous number.
    m_scene = scene;
}

void SceneViewController::sceneClose()
{
    m_views.spotlightView->sceneClose();
    m_views.magnifierView->sceneClose();
    m_views.laserView->sceneClose();
    forEachView([](OverlayView *view) { view->hide(); });
    // Comes after the views have closed, so a shape set while closing does not outlast the scene.
    unshapeWindow();
}

void SceneViewController::sceneRefresh()
{
    // Black screen comes before markup and markup before the effect: with both enabled, just the
    // black screen is refreshed.
    if (m_blackScreenEnabled)
        m_views.blackScreenView->sceneRefresh();
    else if (m_selfMarkupEnabled)
        m_views.selfMarkupView->sceneRefresh();
    else if (OverlayView *view = sceneView(m_scene))
        view->sceneRefresh();
}

void SceneViewController::updateScale(qint64 level)
{
    if (OverlayView *view = sceneView(m_scene))
        view->updateScale(level);
}

// Unlike the scale, which goes to the current scene's view, the gray level goes to all three
// effect views, hidden ones included.
void SceneViewController::updateGray(qint64 level)
{
    for (qint64 n = 1; n <= 3; ++n)
        sceneView(n)->updateGray(level);
}

void SceneViewController::updateMagnification(qint64 factor)
{
    m_views.magnifierView->updateMagnification(factor);
}

void SceneViewController::updateCursor(bool show)
{
    for (qint64 n = 1; n <= 3; ++n)
        sceneView(n)->updateCursor(show);
}

void SceneViewController::updateColor(const QColor &color)
{
    m_views.laserView->updateColor(color);
    m_views.selfMarkupView->updateColor(color);
}

void SceneViewController::blackScreen(bool on, bool screenTimer, bool immediately)
{
    // Done for both on and off, and before the view gets the command, so that a shape it sets then
    // stays in force.
    unshapeWindow();
    m_views.blackScreenView->setVisible(on);
    m_blackScreenEnabled = on;
    m_views.blackScreenView->blackScreen(on, screenTimer, immediately);
}

void SceneViewController::updateQrCode(bool force)
{
    m_views.blackScreenView->updateQrCode(force);
}

void SceneViewController::selfMarkupOpen(quint32 mode, quint32 lParam)
{
    // Other modes keep the shape the window already has.
    if (mode == 1)
        unshapeWindow();
    m_selfMarkupEnabled = true;
    m_views.selfMarkupView->show();
    m_views.selfMarkupView->open(mode, lParam);
}

void SceneViewController::selfMarkupClose()
{
    m_selfMarkupEnabled = false;
    m_views.selfMarkupView->hide();
    m_views.selfMarkupView->closeMarkup();
    // Last, so that whatever shape the markup left is lifted after closeMarkup() has run.
    unshapeWindow();
}

} // namespace Presenter
