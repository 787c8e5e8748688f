#include "platform/desktop/DesktopLayer.h"

#include "platform/desktop/WaylandSession.h"
#include "platform/desktop/X11Session.h"

#include <QCursor>
#include <QGuiApplication>

namespace Presenter {

namespace {

class NoGlobalInput : public InputMonitor
{
public:
    void setHandlers(KeyHandler, ButtonHandler) override { }
    bool setListening(bool) override { return false; }
    bool isListening() const override { return false; }
};

class NoActiveWindows : public ActiveWindows
{
public:
    ActiveApplication activeApplication() override { return {}; }
    bool activate(const ActiveApplication &) override { return false; }
};

} // namespace

bool OverrideCursorHider::hidePointer()
{
    // An override cursor needs a GUI application. Without one the hide reports false, so the
    // caller owes no show.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Qt stacks override cursors: each hide pushes one and each show pops one.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    return true;
}

void OverrideCursorHider::showPointer()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

DesktopLayer::~DesktopLayer() = default;

std::optional<QPoint> DesktopLayer::pointerOverXWindow()
{
    return m_x11 ? m_x11->pointerOverXWindow() : std::nullopt;
}

std::unique_ptr<DesktopLayer> DesktopLayer::create()
{
    std::unique_ptr<DesktopLayer> layer(new DesktopLayer);
    std::shared_ptr<X11Session> x11;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        x11 = X11Session::open();
    if (x11) {
        layer->m_owner = x11;
        layer->m_x11 = x11.get();
        layer->m_windows = x11.get();
        if (WaylandSession::current()) {
            layer->m_missing << WaylandSession::limitsLogLine();
            x11->setForeignFront(true);
        }
        if (!x11->hasWindowManager())
            layer->m_missing << QStringLiteral("没有窗口管理器，无法得知前台程序，也不能交还焦点");
        if (x11->hasXInput2()) {
            layer->m_input = x11.get();
        } else {
            layer->m_missing << QStringLiteral("X服务器不支持XInput2，只能接收本程序窗口的按键");
        }
        if (x11->hasXFixes()) {
            layer->m_pointer = x11.get();
        } else {
            layer->m_missing << QStringLiteral("X服务器不支持XFixes，鼠标指针只在本程序窗口上隐藏");
        }
    } else {
        layer->m_missing << QStringLiteral("没有X11显示连接，不能监视全局按键和前台程序");
    }
    if (!layer->m_input) {
        layer->m_ownInput = std::make_unique<NoGlobalInput>();
        layer->m_input = layer->m_ownInput.get();
    }
    if (!layer->m_pointer) {
        layer->m_ownPointer = std::make_unique<OverrideCursorHider>();
        layer->m_pointer = layer->m_ownPointer.get();
    }
    if (!layer->m_windows) {
        layer->m_ownWindows = std::make_unique<NoActiveWindows>();
        layer->m_windows = layer->m_ownWindows.get();
    }
    return layer;
}

} // namespace Presenter
