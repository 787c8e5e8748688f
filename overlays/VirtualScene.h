#pragma once

#include "overlays/MarkupTools.h"
#include "overlays/OverlayPlatform.h"
#include "overlays/SceneViewController.h"

#include <QColor>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Presenter {

class OverlaySource;
class SceneWindowController;
class FocusWindow;
class SelfMarkupView;

// The overlay windows of all displays, one per display in platform order.
// Every command goes to each window in that order.
class VirtualScene : public QObject
{
    Q_OBJECT
public:
    // Builds the windows hidden. views makes the five views of each window;
    // the real ones by default.
    VirtualScene(OverlaySource &source, OverlayPlatform &platform, SceneViewFactory views = {},
        QObject *parent = nullptr);
    ~VirtualScene() override;

    // The display configuration changed: all windows are replaced, hidden
    // until the next makeKeyAndOrderFront().
    void updateScreen();

    void sceneOpen(qint64 scene, quint32 topApp);
    void sceneClose();
    void sceneRefresh();
    void blackScreen(bool on, bool screenTimer, bool immediately);
    void updateQrCode(bool force);
    void selfMarkupOpen(quint32 mode, quint32 lParam);
    void selfMarkupClose();
    // The keyboard's pens: the pen of every display's next strokes, and undo,
    // redo or clear, which act on the newest stroke of all displays or on all.
    void setMarkupPen(const MarkupPen &pen);
    void markupEdit(MarkupTool tool);
    // Where a view's own request for a tool (the wheel) goes.
    void setMarkupToolRequest(std::function<void(MarkupTool)> request);
    void updateScale(qint64 level);
    void updateGray(qint64 level);
    void updateMagnification(qint64 factor);
    void updateCursor(bool show);
    void updateColor(const QColor &color);
    void orderOut(QObject *sender = nullptr);
    void makeKeyAndOrderFront(QObject *sender = nullptr);
    void topmostCheck(QObject *sender = nullptr);

    const std::vector<std::unique_ptr<SceneWindowController>> &sceneWindows() const { return m_sceneWindows; }

    // Whether the windows wait to be shown by the opening that follows.
    bool frontPending() const { return m_frontPending; }

    // Where the toolkit's idea of the pointer goes stale (XWayland while the
    // pointer is over Wayland windows): windows brought up from hidden take
    // the mouse until the pointer's first move over them tells where it is.
    // opening runs as they come up, learned then gets the place in Qt global
    // coordinates. Empty functions turn it off.
    void setPointerLearning(std::function<void()> opening, std::function<void(QPoint)> learned);
    bool learnsPointer() const;
    // Where the compositor gives keys only to a window it activates: while
    // the windows are up, a window of our own holds the keyboard.
    void setTakesFocus(bool on);
    // Paints every motion report instead of once per refresh: to compare.
    void setPaintEveryReport(bool on);
    FocusWindow *focusWindow() const { return m_focusWindow.get(); }

private:
    void buildWindows();
    QList<SelfMarkupView *> markupViews() const;
    void showPendingFront();
    // The windows came up from hidden.
    void comingUp();
    void pointerLearned(QPoint at);
    // Tells every window how the opening that follows is drawn.
    bool prepareOpening(bool needsPicture);

    OverlaySource &m_source;
    OverlayPlatform &m_platform;
    SceneViewFactory m_views;
    MarkupPen m_markupPen;
    std::function<void(MarkupTool)> m_markupToolRequest;
    std::vector<std::unique_ptr<SceneWindowController>> m_sceneWindows;
    bool m_frontPending = false;
    std::function<void()> m_pointerOpening;
    std::function<void(QPoint)> m_pointerLearned;
    bool m_takesFocus = false;
    bool m_paintEveryReport = false;
    std::unique_ptr<FocusWindow> m_focusWindow;
};

} // namespace Presenter
