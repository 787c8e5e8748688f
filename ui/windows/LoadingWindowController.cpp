#include "ui/windows/LoadingWindowController.h"

#include "ui/controls/BackgroundView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace Presenter {

LoadingWindowController::LoadingWindowController(std::function<void()> displayMain, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_displayMain(std::move(displayMain))
{
    setObjectName(QStringLiteral("LoadingWindowController"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_background = new BackgroundView(QPixmap(QStringLiteral(":/app/images/Loading.png")), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_background);
    resize(480, 300);
    windowDidLoad();
}

LoadingWindowController::~LoadingWindowController()
{
    if (m_eventMonitor)
        qApp->removeEventFilter(this);
}

void LoadingWindowController::windowDidLoad()
{
    m_closed = false;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LoadingWindowController::delayAction);
    m_timer.start(DisplayMs);
    m_background->setClickAction([this](BackgroundView *) { switchWindow(); }, this);
    qApp->installEventFilter(this);
    m_eventMonitor = true;
}

bool LoadingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWindowType()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        switchWindow();
    return false; // every event passes on
}

void LoadingWindowController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Losing the focus after having had it dismisses the splash.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        switchWindow();
}

void LoadingWindowController::delayAction()
{
    switchWindow();
}

void LoadingWindowController::switchWindow()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_eventMonitor) {
        qApp->removeEventFilter(this);
        m_eventMonitor = false;
    }
    m_timer.stop();
    close();
    if (m_displayMain)
        m_displayMain();
}

} // namespace Presenter
