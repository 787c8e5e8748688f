#pragma once

#include "overlays/MarkupTools.h"

#include <QColor>
#include <QtGlobal>

#include <functional>

namespace Presenter {

// A forward declaration is enough for a reference member, and spares users of this header the
// overlay window headers.
class VirtualScene;

// The overlay windows of all displays, as the application delegate drives
// them. The real one is VirtualScene; tests record the calls.
class SceneOverlays
{
public:
    virtual ~SceneOverlays() = default;
    virtual void updateScreen() = 0;
    virtual void sceneOpen(qint64 scene, quint32 topApp) = 0;
    virtual void sceneClose() = 0;
    virtual void sceneRefresh() = 0;
    virtual void blackScreen(bool on, bool screenTimer, bool immediately) = 0;
    virtual void updateQrCode(bool force) = 0;
    virtual void selfMarkupOpen(quint32 mode, quint32 lParam) = 0;
    virtual void selfMarkupClose() = 0;
    virtual void setMarkupPen(const MarkupPen & /*pen*/) { }
    virtual void markupEdit(MarkupTool /*tool*/) { }
    virtual void setMarkupToolRequest(std::function<void(MarkupTool)> /*request*/) { }
    virtual void updateScale(qint64 level) = 0;
    virtual void updateGray(qint64 level) = 0;
    virtual void updateMagnification(qint64 factor) = 0;
    virtual void updateCursor(bool show) = 0;
    virtual void updateColor(const QColor &color) = 0;
    virtual void orderOut() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void topmostCheck() = 0;
};

// Passes every call on to the real overlay windows.
class VirtualSceneOverlays : public SceneOverlays
{
public:
    explicit VirtualSceneOverlays(VirtualScene &scene)
        : m_scene(scene)
    { }
    void updateScreen() override;
    void sceneOpen(qint64 scene, quint32 topApp) override;
    void sceneClose() override;
    void sceneRefresh() override;
    void blackScreen(bool on, bool screenTimer, bool immediately) override;
    void updateQrCode(bool force) override;
    void selfMarkupOpen(quint32 mode, quint32 lParam) override;
    void selfMarkupClose() override;
    void setMarkupPen(const MarkupPen &pen) override;
    void markupEdit(MarkupTool tool) override;
    void setMarkupToolRequest(std::function<void(MarkupTool)> request) override;
    void updateScale(qint64 level) override;
    void updateGray(qint64 level) override;
    void updateMagnification(qint64 factor) override;
    void updateCursor(bool show) override;
    void updateColor(const QColor &color) override;
    void orderOut() override;
    void makeKeyAndOrderFront() override;
    void topmostCheck() override;

private:
    // Not owned: the scene must outlive this object, as calls forwarded afterwards would use a
    // dangling reference.
    VirtualScene &m_scene;
};

} // namespace Presenter
