/*
 * Keeps one window controller per display and forwards scene, markup, colour and level commands to
 * all of them in platform order. Bringing windows up is split in two: makeKeyAndOrderFront() shows
 * them at once, or, when some are hidden and no compositor runs, only marks them pending. The
 * opening that follows then prepares the windows, passes its command on and calls
 * showPendingFront(), with a zero timer as fallback. The pen, tool request and repaint setting are
 * also stored here, because updateScreen() replaces the windows and buildWindows() must give them
 * to the new ones.
 */
#include "overlays/VirtualScene.h"

#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace Presenter {

VirtualScene::VirtualScene(
    OverlaySource &source, OverlayPlatform &platform, SceneViewFactory views, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_platform(platform)
    , m_views(views ? std::move(views) : SceneViewController::standardViews(source, platform))
{
    buildWindows();
    orderOut(this);
}

VirtualScene::~VirtualScene() = default;

void VirtualScene::setPointerLearning(std::function<void()> opening, std::function<void(QPoint)> learned)
{
    m_pointerOpening = std::move(opening);
    m_pointerLearned = std::move(learned);
}

bool VirtualScene::learnsPointer() const
{
    // Asks only windows that are already created; the check has to stay left of the window() call.
    for (const auto &w : m_sceneWindows) {
        if (w->winCreated() && w->window()->learnsPointer())
            return true;
    }
    return false;
}

void VirtualScene::setTakesFocus(bool on)
{
    // Turning this on creates nothing yet: the focus window is made by the next comingUp().
    // Turning it off destroys it at once.
    m_takesFocus = on;
    if (!on)
        m_focusWindow.reset();
}

void VirtualScene::setPaintEveryReport(bool on)
{
    m_paintEveryReport = on;
    for (const auto &w : m_sceneWindows)
        w->setRefreshEveryMotion(on);
}

void VirtualScene::comingUp()
{
    // Without a learned callback, opening is not called either. It runs before any window starts
    // listening.
    if (m_pointerLearned) {
        if (m_pointerOpening)
            m_pointerOpening();
        for (const auto &w : m_sceneWindows)
            w->window()->learnPointer([this](QPoint at) { pointerLearned(at); });
    }
    // A window of ours that has the keyboard already brings the keys; taking
    // it away would close the splash, and the splash's end the scene.
    const QWindow *focused = QGuiApplication::focusWindow();
    // Our focus window on its way out still has it: it stays.
    const bool leaving
        = m_focusWindow && m_focusWindow->releasing() && focused == m_focusWindow->windowHandle();
    // Focus is taken when no window of this application has it, when the one that has it is not
    // visible, or when it is the focus window being released. A visible splash with the keyboard
    // therefore blocks it.
    if (m_takesFocus && !(focused && focused->isVisible() && !leaving)) {
        if (!m_focusWindow)
            m_focusWindow = std::make_unique<FocusWindow>();
        // Read once before takeFocus(), so both keepAside() calls go by the state from before it.
        const bool shown = m_focusWindow->isVisible();
        if (!shown)
            m_platform.keepAside(*m_focusWindow);
        m_focusWindow->takeFocus();
        if (!shown)
            m_platform.keepAside(*m_focusWindow);
    }
}

void VirtualScene::pointerLearned(QPoint at)
{
    // One window heard it first; the others go back to their policy.
    for (const auto &w : m_sceneWindows)
        w->window()->stopLearningPointer();
    // Checked again because setPointerLearning() may have emptied the callback since the windows
    // began to listen.
    if (m_pointerLearned)
        m_pointerLearned(at);
}

// Appends to m_sceneWindows, so a caller that rebuilds must clear the list first.
void VirtualScene::buildWindows()
{
    for (const SceneDisplay &display : m_platform.displays()) {
        auto controller = std::make_unique<SceneWindowController>(m_source, m_platform);
        controller->setContentViewController(new SceneViewController(m_views));
        controller->setRefreshEveryMotion(m_paintEveryReport);
        controller->updateScreen(display);
        m_sceneWindows.push_back(std::move(controller));
    }
    // Comes after the loop because markupViews() finds the views through m_sceneWindows.
    for (SelfMarkupView *view : markupViews()) {
        view->setPen(m_markupPen);
        view->setToolRequest(m_markupToolRequest);
    }
}

void VirtualScene::updateScreen()
{
    // A front still pending was meant for the old windows; dropping it keeps the new ones hidden
    // when the queued timer fires.
    m_frontPending = false;
    for (const auto &controller : m_sceneWindows)
        controller->close();
    m_sceneWindows.clear();
    buildWindows();
}

bool VirtualScene::prepareOpening(bool needsPicture)
{
    const bool composited = m_platform.compositorRunning();
    bool shown = false;
    // One visible window is enough to stop the capture for all: with two displays and one window
    // showing, neither gets a new picture.
    for (const auto &w : m_sceneWindows)
        shown = shown || w->window()->isVisible();
    for (const auto &w : m_sceneWindows) {
        w->setComposited(composited);
        if (composited)
            w->setStillPicture({});
        // Taken while the windows are not on the screen, so the picture never
        // holds them; a scene switched while they show keeps its picture.
        else if (needsPicture && !shown)
            w->setStillPicture(m_platform.captureDisplay(w->winScreen()));
    }
    return composited;
}

void VirtualScene::showPendingFront()
{
    if (!m_frontPending)
        return;
    // Cleared first, so whichever comes second, the opening or the timer, finds nothing left to
    // do.
    m_frontPending = false;
    for (const auto &w : m_sceneWindows)
        w->makeKeyAndOrderFront(this);
}

void VirtualScene::sceneOpen(qint64 scene, quint32 topApp)
{
    // Every scene takes the picture: one may switch into another while shown.
    prepareOpening(scene >= 1 && scene <= 3);
    // The scene is set before pending windows are fronted, so they come up already holding it.
    for (const auto &w : m_sceneWindows)
        w->sceneOpen(scene, topApp);
    showPendingFront();
}

void VirtualScene::sceneClose()
{
    for (const auto &w : m_sceneWindows)
        w->sceneClose();
}

void VirtualScene::sceneRefresh()
{
    for (const auto &w : m_sceneWindows)
        w->sceneRefresh();
}

void VirtualScene::blackScreen(bool on, bool screenTimer, bool immediately)
{
    for (const auto &w : m_sceneWindows)
        w->blackScreen(on, screenTimer, immediately);
    showPendingFront();
}

void VirtualScene::updateQrCode(bool force)
{
    for (const auto &w : m_sceneWindows)
        w->updateQrCode(force);
}

void VirtualScene::selfMarkupOpen(quint32 mode, quint32 lParam)
{
    // Only mode 1 prepares the windows, and without capturing a picture. Other modes, such as the
    // 2 that clears strokes, leave that setup alone.
    if (mode == 1)
        prepareOpening(false);
    for (const auto &w : m_sceneWindows)
        w->selfMarkupOpen(mode, lParam);
    showPendingFront();
}

void VirtualScene::selfMarkupClose()
{
    for (const auto &w : m_sceneWindows)
        w->selfMarkupClose();
}

QList<SelfMarkupView *> VirtualScene::markupViews() const
{
    QList<SelfMarkupView *> views;
    for (const auto &w : m_sceneWindows) {
        // Windows without content, or whose factory supplied another kind of view, are skipped, so
        // the list can be shorter than m_sceneWindows. The pointers must not be kept across
        // updateScreen().
        if (SceneViewController *content = w->contentViewController()) {
            if (auto *view = qobject_cast<SelfMarkupView *>(content->views().selfMarkupView))
                views << view;
        }
    }
    return views;
}

void VirtualScene::setMarkupPen(const MarkupPen &pen)
{
    m_markupPen = pen;
    for (SelfMarkupView *view : markupViews())
        view->setPen(pen);
}

void VirtualScene::setMarkupToolRequest(std::function<void(MarkupTool)> request)
{
    m_markupToolRequest = std::move(request);
    for (SelfMarkupView *view : markupViews())
        view->setToolRequest(m_markupToolRequest);
}

void VirtualScene::markupEdit(MarkupTool tool)
{
    const QList<SelfMarkupView *> views = markupViews();
    switch (tool) {
    case MarkupTool::Clear:
        // Goes straight to the views rather than through selfMarkupOpen(), so clearing does not
        // front pending windows.
        for (SelfMarkupView *view : views)
            view->open(2, 0);
        return;
    case MarkupTool::Undo:
    case MarkupTool::Redo: {
        const bool undo = tool == MarkupTool::Undo;
        SelfMarkupView *newest = nullptr;
        quint64 order = 0;
        for (SelfMarkupView *view : views) {
            const quint64 each = undo ? view->newestStroke() : view->newestUndone();
            // Order numbers of 4, 7 and 0 raise order to 4, then 7, and the second view is chosen.
            // Since 0 means none and never exceeds the start value, newest stays null when there
            // is nothing to undo or redo.
            if (each > order) {
                order = each;
                newest = view;
            }
        }
        if (newest)
            undo ? newest->undoStroke() : newest->redoStroke();
        return;
    }
    default:
        return;
    }
}

void VirtualScene::updateScale(qint64 level)
{
    for (const auto &w : m_sceneWindows)
        w->updateScale(level);
}

void VirtualScene::updateGray(qint64 level)
{
    for (const auto &w : m_sceneWindows)
        w->updateGray(level);
}

void VirtualScene::updateMagnification(qint64 factor)
{
    for (const auto &w : m_sceneWindows)
        w->updateMagnification(factor);
}

void VirtualScene::updateCursor(bool show)
{
    for (const auto &w : m_sceneWindows)
        w->updateCursor(show);
}

void VirtualScene::updateColor(const QColor &color)
{
    for (const auto &w : m_sceneWindows)
        w->updateColor(color);
}

void VirtualScene::orderOut(QObject *sender)
{
    // Cancels a pending front, or the queued timer would bring the windows back after they were
    // ordered out.
    m_frontPending = false;
    for (const auto &w : m_sceneWindows) {
        w->window()->stopLearningPointer();
        w->orderOut(sender);
    }
    // Released but not destroyed, so the next comingUp() can reuse it and may find it still
    // releasing.
    if (m_focusWindow)
        m_focusWindow->release();
}

void VirtualScene::makeKeyAndOrderFront(QObject *sender)
{
    // Without a compositing manager an opening may need a still picture of
    // the screen, taken before the windows map. The opening that follows at
    // once shows them; nothing else following, the end of this turn does.
    bool hidden = false;
    for (const auto &w : m_sceneWindows)
        hidden = hidden || !w->window()->isVisible();
    // While a front is pending the windows are still hidden; the second test keeps a repeated call
    // from running comingUp() twice for one opening.
    if (hidden && !m_frontPending)
        comingUp();
    if (hidden && !m_platform.compositorRunning()) {
        if (!m_frontPending) {
            m_frontPending = true;
            // Passing this as context drops the call if the scene is destroyed before the event
            // loop gets to it.
            QTimer::singleShot(0, this, [this] { showPendingFront(); });
        }
        return;
    }
    for (const auto &w : m_sceneWindows)
        w->makeKeyAndOrderFront(sender);
}

void VirtualScene::topmostCheck(QObject *sender)
{
    for (const auto &w : m_sceneWindows)
        w->topmostCheck(sender);
}

} // namespace Presenter
