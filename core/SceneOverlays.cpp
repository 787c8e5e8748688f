#include "core/SceneOverlays.h"

#include "overlays/VirtualScene.h"

namespace Presenter {

void VirtualSceneOverlays::updateScreen()
{
    m_scene.updateScreen();
}
void VirtualSceneOverlays::sceneOpen(qint64 scene, quint32 topApp)
{
    m_scene.sceneOpen(scene, topApp);
}
void VirtualSceneOverlays::sceneClose()
{
    m_scene.sceneClose();
}
void VirtualSceneOverlays::sceneRefresh()
{
    m_scene.sceneRefresh();
}
void VirtualSceneOverlays::blackScreen(bool on, bool screenTimer, bool immediately)
{
    m_scene.blackScreen(on, screenTimer, immediately);
}
void VirtualSceneOverlays::updateQrCode(bool force)
{
    m_scene.updateQrCode(force);
}
void VirtualSceneOverlays::selfMarkupOpen(quint32 mode, quint32 lParam)
{
    m_scene.selfMarkupOpen(mode, lParam);
}
void VirtualSceneOverlays::selfMarkupClose()
{
    m_scene.selfMarkupClose();
}
void VirtualSceneOverlays::setMarkupPen(const MarkupPen &pen)
{
    m_scene.setMarkupPen(pen);
}
void VirtualSceneOverlays::markupEdit(MarkupTool tool)
{
    m_scene.markupEdit(tool);
}
void VirtualSceneOverlays::setMarkupToolRequest(std::function<void(MarkupTool)> request)
{
    m_scene.setMarkupToolRequest(std::move(request));
}
void VirtualSceneOverlays::updateScale(qint64 level)
{
    m_scene.updateScale(level);
}
void VirtualSceneOverlays::updateGray(qint64 level)
{
    m_scene.updateGray(level);
}
void VirtualSceneOverlays::updateMagnification(qint64 factor)
{
    m_scene.updateMagnification(factor);
}
void VirtualSceneOverlays::updateCursor(bool show)
{
    m_scene.updateCursor(show);
}
void VirtualSceneOverlays::updateColor(const QColor &color)
{
    m_scene.updateColor(color);
}
void VirtualSceneOverlays::orderOut()
{
    m_scene.orderOut();
}
void VirtualSceneOverlays::makeKeyAndOrderFront()
{
    m_scene.makeKeyAndOrderFront();
}
void VirtualSceneOverlays::topmostCheck()
{
    m_scene.topmostCheck();
}

} // namespace Presenter
