/*
 * Passes the commands for one display on to its overlay window and the content inside it. Opening
 * or closing a scene or markup, and the black screen, first set how the window treats the mouse
 * through setPolicy(); the other commands go straight to the content, if there is one. Motion
 * takes a detour: sceneRefresh() only tells the pacer, whose callback from the constructor
 * refreshes the content. The window is made on demand by window() with the geometry last stored,
 * and close() resets the state so that a later call makes a new one.
 */
#include "overlays/SceneWindowController.h"

#include "overlays/FramePacer.h"
#include "overlays/OverlaySource.h"
#include "overlays/SceneWindow.h"

#include <QScreen>

namespace Presenter {

SceneWindowController::SceneWindowController(
    OverlaySource &config, OverlayPlatform &platform, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_platform(platform)
    , m_pacing(std::make_unique<PacedRepaint>([this] {
        // Looked up when the callback runs, since there is no content before
        // setContentViewController() or after close().
        if (m_content)
            m_content->sceneRefresh();
    }))
{ }

// Defined here, where PacedRepaint and SceneWindow are complete types; the header only declares
// them, and the unique_ptr members need them whole to delete them.
SceneWindowController::~SceneWindowController() = default;

bool SceneWindowController::ignoresMouseEvents(PolicyCall call, qint64 scene, quint32 topApp, bool cursorShow)
{
    if (call != PolicyCall::SceneOpen)
        return false;
    if (topApp != 0)
        return true;
    // Reached only with no known program in front: scene 1 with a visible cursor answers true and
    // clicks pass through, with a hidden one false; scene 2 answers false either way.
    if (scene == 2 || scene == 3)
        return false;
    return cursorShow;
}

SceneWindow *SceneWindowController::window()
{
    if (!m_winCreated) {
        m_window = std::make_unique<SceneWindow>(m_winScreen.geometry);
        // Runs at once and again whenever the window renews its input flag, also after it has
        // rebuilt its native window.
        m_window->setMotionSelection(
            [this](QWidget &window, bool hears) { m_platform.setHearsPointerMotion(window, hears); });
        m_winCreated = true;
        m_pacing->watchRefreshes(m_platform, *m_window);
        setupWindow();
    }
    return m_window.get();
}

void SceneWindowController::setupWindow()
{
    // Frameless, unmovable, shadowless, on top and focus-free are the window's
    // own flags; what remains to take is the cursor setting.
    m_cursorShow = m_config.cursorShow();
}

void SceneWindowController::setContentViewController(SceneViewController *content)
{
    // The window becomes the Qt parent and so the owner; this pointer is valid only as long as the
    // window lives.
    m_content = content;
    window()->setContent(content);
    content->setWindowSystem(m_platform);
}

void SceneWindowController::updateScreen(const SceneDisplay &display)
{
    // Stored before window() is called, so that a window created here starts with this frame; an
    // existing one is moved by setGeometry().
    m_winScreen = display;
    m_pacing->setRefreshRate(display.screen ? display.screen->refreshRate() : 0);
    window()->setGeometry(display.geometry);
    if (m_content)
        m_content->updateScreen(display);
}

void SceneWindowController::setPolicy(PolicyCall call, qint64 scene, quint32 topApp)
{
    // Fetched before the policy is worked out: creating the window also loads m_cursorShow, which
    // is read below.
    SceneWindow *w = window();
    // In a scene the pointer moves where the clicker sends it, and nothing
    // listens to that over the overlay; markup draws with it.
    w->setHearsMotion(call != PolicyCall::SceneOpen);
    w->setIgnoresMouseEvents(ignoresMouseEvents(call, scene, topApp, m_cursorShow));
}

void SceneWindowController::sceneOpen(qint64 scene, quint32 topApp)
{
    setPolicy(PolicyCall::SceneOpen, scene, topApp);
    m_pacing->cancel();
    if (m_content)
        m_content->sceneOpen(scene);
}

void SceneWindowController::sceneClose()
{
    setPolicy(PolicyCall::SceneClose);
    m_pacing->cancel();
    if (m_content)
        m_content->sceneClose();
}

void SceneWindowController::blackScreen(bool on, bool screenTimer, bool immediately)
{
    setPolicy(PolicyCall::BlackScreen);
    if (m_content)
        m_content->blackScreen(on, screenTimer, immediately);
}

void SceneWindowController::selfMarkupOpen(quint32 mode, quint32 lParam)
{
    setPolicy(PolicyCall::SelfMarkupOpen);
    if (m_content)
        m_content->selfMarkupOpen(mode, lParam);
}

void SceneWindowController::selfMarkupClose()
{
    setPolicy(PolicyCall::SelfMarkupClose);
    if (m_content)
        m_content->selfMarkupClose();
}

void SceneWindowController::updateCursor(bool show)
{
    // Kept for the next sceneOpen(); the mouse policy of a scene already open does not change
    // here.
    m_cursorShow = show;
    if (m_content)
        m_content->updateCursor(show);
}

void SceneWindowController::sceneRefresh()
{
    m_pacing->motion();
}

void SceneWindowController::setRefreshEveryMotion(bool on)
{
    m_pacing->setEveryMotion(on);
}

void SceneWindowController::updateQrCode(bool force)
{
    if (m_content)
        m_content->updateQrCode(force);
}

void SceneWindowController::updateScale(qint64 level)
{
    if (m_content)
        m_content->updateScale(level);
}

void SceneWindowController::updateGray(qint64 level)
{
    if (m_content)
        m_content->updateGray(level);
}

void SceneWindowController::updateMagnification(qint64 factor)
{
    if (m_content)
        m_content->updateMagnification(factor);
}

void SceneWindowController::updateColor(const QColor &color)
{
    if (m_content)
        m_content->updateColor(color);
}

void SceneWindowController::orderOut(QObject *)
{
    // Hiding also starts the window's countdown to giving its buffers back.
    window()->hide();
}

void SceneWindowController::makeKeyAndOrderFront(QObject *)
{
    SceneWindow *w = window();
    w->show();
    w->raise();
    // Told after the raise, so that a view can lift its mouse catcher above the window again.
    if (m_content)
        m_content->windowRaised();
}

void SceneWindowController::topmostCheck(QObject *)
{
    // Asking the window server about the stacking waits for its answers,
    // which a busy server gives late: a frame due meanwhile goes first.
    m_pacing->afterDuePaint([this] {
        SceneWindow *w = window();
        // One window above is tolerated; two or more mean ours was covered.
        // Raising alone puts it back on top without unmapping it, which
        // would flash the desktop through the overlay.
        if (w->isVisible() && m_platform.windowsAbove(*w) >= 2) {
            w->raise();
            if (m_content)
                m_content->windowRaised();
        }
    });
}

void SceneWindowController::setComposited(bool composited)
{
    if (m_content)
        m_content->setComposited(composited);
}

void SceneWindowController::setStillPicture(const QImage &picture)
{
    if (m_content)
        m_content->setStillPicture(picture);
}

void SceneWindowController::close()
{
    // The pacer lets go of the window before it is destroyed. The content dies with the window as
    // its child, so the pointer is cleared too, and m_winCreated has window() build anew.
    if (m_window) {
        m_pacing->cancel();
        m_pacing->stopWatching();
        m_window->hide();
        m_window.reset();
        m_content = nullptr;
        m_winCreated = false;
    }
}

} // namespace Presenter
