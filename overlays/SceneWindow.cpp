#include "overlays/SceneWindow.h"

#include "base/FreedMemory.h"
#include "base/Localized.h"
#include "overlays/OverlayView.h"
#include "overlays/SceneViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace Presenter {

SceneWindow::SceneWindow(const QRect &frame)
    : QWidget(nullptr,
        // Only an override-redirect window stays above another program's
        // full-screen window; managed ones end up below it.
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::X11BypassWindowManagerHint | Qt::Tool | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(frame);
    // The native window must exist so that input pass-through can be switched
    // while the window is hidden.
    winId();
    watchHandle();
    m_release.setSingleShot(true);
    m_release.setInterval(ReleaseAfterMs);
    connect(&m_release, &QTimer::timeout, this, &SceneWindow::releaseBuffers);
}

void SceneWindow::setIgnoresMouseEvents(bool ignore)
{
    m_ignoresMouseEvents = ignore;
    applyInputFlag();
}

void SceneWindow::setHearsMotion(bool hears)
{
    m_hearsMotion = hears;
    applyInputFlag();
}

void SceneWindow::setMotionSelection(std::function<void(QWidget &, bool)> select)
{
    m_selectMotion = std::move(select);
    applyInputFlag();
}

void SceneWindow::applyInputFlag()
{
    if (QWindow *handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, m_ignoresMouseEvents && !m_learned);
    // The toolkit sets the window's whole event mask anew with that flag.
    if (m_selectMotion)
        m_selectMotion(*this, hearsMotion());
}

void SceneWindow::watchHandle()
{
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
}

void SceneWindow::learnPointer(std::function<void(QPoint)> learned)
{
    m_learned = std::move(learned);
    applyInputFlag();
}

void SceneWindow::stopLearningPointer()
{
    if (!m_learned)
        return;
    m_learned = nullptr;
    applyInputFlag();
}

bool SceneWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Not the crossing: it carries the server's old idea of the pointer, and
    // the first motion comes right after it with the real place.
    if (m_learned && watched == windowHandle() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const auto learned = std::move(m_learned);
        m_learned = nullptr;
        applyInputFlag();
        learned(at);
    }
    return QWidget::eventFilter(watched, event);
}

void SceneWindow::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void SceneWindow::showEvent(QShowEvent *event)
{
    m_release.stop();
    m_holdsBuffers = true;
    QWidget::showEvent(event);
}

void SceneWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_release.start();
}

void SceneWindow::releaseBuffers()
{
    if (isVisible())
        return;
    // The backing store, a whole display of pixels, goes with the native
    // window; a new native window gets one only when it is shown again.
    destroy();
    winId();
    watchHandle();
    applyInputFlag();
    // The still picture of an uncomposited scene is a display of pixels too.
    if (auto *views = qobject_cast<SceneViewController *>(m_content))
        views->setStillPicture({});
    for (OverlayView *view : findChildren<OverlayView *>())
        view->releaseCaches();
    m_holdsBuffers = false;
    returnFreedMemory();
}

void SceneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

FocusWindow::FocusWindow()
    // An ordinary window: some compositors never give the keyboard to a
    // utility or transient X window. Its fixed size has tiling window
    // managers float it instead of making room for it.
    : QWidget(
        nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(localized("AppName", QStringLiteral("Presenter")));
    setFixedSize(1, 1);
    m_releaseLimit.setSingleShot(true);
    m_releaseLimit.setInterval(2000);
    connect(&m_releaseLimit, &QTimer::timeout, this, &FocusWindow::finishRelease);
}

void FocusWindow::takeFocus()
{
    m_releasing = false;
    m_releaseLimit.stop();
    show();
    raise();
    activateWindow();
}

void FocusWindow::release()
{
    if (!isVisible() || m_releasing)
        return;
    QWindow *native = windowHandle();
    if (!native || native->isExposed()) {
        hide();
        return;
    }
    m_releasing = true;
    native->installEventFilter(this);
    // A window manager that never maps it does not keep it shown for good.
    m_releaseLimit.start();
}

bool FocusWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_releasing && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        // Not inside the window's own expose handling.
        QMetaObject::invokeMethod(this, &FocusWindow::finishRelease, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void FocusWindow::finishRelease()
{
    if (!m_releasing)
        return;
    m_releasing = false;
    m_releaseLimit.stop();
    if (QWindow *native = windowHandle())
        native->removeEventFilter(this);
    hide();
}

void FocusWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
}

} // namespace Presenter
