#pragma once

#include "overlays/OverlayPlatform.h"
#include "overlays/SceneViewController.h"

#include <QObject>

#include <memory>

namespace Presenter {

class OverlaySource;
class PacedRepaint;
class SceneWindow;

// The overlay window of one display and its content.
class SceneWindowController : public QObject
{
    Q_OBJECT
public:
    SceneWindowController(OverlaySource &config, OverlayPlatform &platform, QObject *parent = nullptr);
    ~SceneWindowController() override;

    // The calls that set the window's mouse-event policy first.
    enum class PolicyCall { SceneOpen, SceneClose, BlackScreen, SelfMarkupOpen, SelfMarkupClose };
    // Whether the window lets mouse events through for call. Over a known
    // presentation program the scenes never catch the mouse; with none in
    // front the magnifier and the laser do, the spotlight only without a
    // visible cursor.
    static bool ignoresMouseEvents(PolicyCall call, qint64 scene, quint32 topApp, bool cursorShow);

    // The window, created on first call.
    SceneWindow *window();
    void setupWindow();
    void setContentViewController(SceneViewController *content);
    SceneViewController *contentViewController() const { return m_content; }

    void updateScreen(const SceneDisplay &display);
    void sceneOpen(qint64 scene, quint32 topApp);
    void sceneClose();
    // Motion reaches the content at most once per refresh of the display,
    // at the newest position; see FramePacer.
    void sceneRefresh();
    // Every motion straight to the content, as before pacing: to compare.
    void setRefreshEveryMotion(bool on);
    void blackScreen(bool on, bool screenTimer, bool immediately);
    void updateQrCode(bool force);
    void selfMarkupOpen(quint32 mode, quint32 lParam);
    void selfMarkupClose();
    void updateScale(qint64 level);
    void updateGray(qint64 level);
    void updateMagnification(qint64 factor);
    void updateCursor(bool show);
    void updateColor(const QColor &color);
    void orderOut(QObject *sender);
    void makeKeyAndOrderFront(QObject *sender);
    void topmostCheck(QObject *sender);
    void close();
    // How the next opening is drawn: see SceneViewController.
    void setComposited(bool composited);
    void setStillPicture(const QImage &picture);

    const SceneDisplay &winScreen() const { return m_winScreen; }
    bool winCreated() const { return m_winCreated; }
    bool cursorShow() const { return m_cursorShow; }

private:
    void setPolicy(PolicyCall call, qint64 scene = 0, quint32 topApp = 0);

    OverlaySource &m_config;
    OverlayPlatform &m_platform;
    SceneDisplay m_winScreen;
    bool m_winCreated = false;
    bool m_cursorShow = false;
    std::unique_ptr<SceneWindow> m_window;
    SceneViewController *m_content = nullptr; // owned by the window
    std::unique_ptr<PacedRepaint> m_pacing;
};

} // namespace Presenter
