#include "overlays/VirtualScene.h"

#include "overlays/SceneWindowController.h"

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

void VirtualScene::buildWindows()
{
    for (const SceneDisplay &display : m_platform.displays()) {
        auto controller = std::make_unique<SceneWindowController>(m_source, m_platform);
        controller->setContentViewController(new SceneViewController(m_views));
        controller->updateScreen(display);
        m_sceneWindows.push_back(std::move(controller));
    }
}

void VirtualScene::updateScreen()
{
    for (const auto &controller : m_sceneWindows)
        controller->close();
    m_sceneWindows.clear();
    buildWindows();
}

void VirtualScene::sceneOpen(qint64 scene, quint32 topApp)
{
    for (const auto &w : m_sceneWindows)
        w->sceneOpen(scene, topApp);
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
}

void VirtualScene::updateQrCode(bool force)
{
    for (const auto &w : m_sceneWindows)
        w->updateQrCode(force);
}

void VirtualScene::selfMarkupOpen(quint32 mode, quint32 lParam)
{
    for (const auto &w : m_sceneWindows)
        w->selfMarkupOpen(mode, lParam);
}

void VirtualScene::selfMarkupClose()
{
    for (const auto &w : m_sceneWindows)
        w->selfMarkupClose();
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
    for (const auto &w : m_sceneWindows)
        w->orderOut(sender);
}

void VirtualScene::makeKeyAndOrderFront(QObject *sender)
{
    for (const auto &w : m_sceneWindows)
        w->makeKeyAndOrderFront(sender);
}

void VirtualScene::topmostCheck(QObject *sender)
{
    for (const auto &w : m_sceneWindows)
        w->topmostCheck(sender);
}

} // namespace Presenter
