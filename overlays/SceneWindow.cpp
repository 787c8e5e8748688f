#include "overlays/SceneWindow.h"

#include "overlays/OverlayView.h"
#include "overlays/SceneViewController.h"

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
    m_release.setSingleShot(true);
    m_release.setInterval(ReleaseAfterMs);
    connect(&m_release, &QTimer::timeout, this, &SceneWindow::releaseBuffers);
}

void SceneWindow::setIgnoresMouseEvents(bool ignore)
{
    m_ignoresMouseEvents = ignore;
    if (QWindow *handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ignore);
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
    setIgnoresMouseEvents(m_ignoresMouseEvents);
    // The still picture of an uncomposited scene is a display of pixels too.
    if (auto *views = qobject_cast<SceneViewController *>(m_content))
        views->setStillPicture({});
    for (OverlayView *view : findChildren<OverlayView *>())
        view->releaseCaches();
    m_holdsBuffers = false;
}

void SceneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

} // namespace Presenter
