/*
 * Shows a splash and ends it through one exit. The timer, a click on the picture, Escape and the
 * loss of activation all lead to switchWindow(), which takes down the event filter and the timer,
 * closes the window and calls the hand-over callback. m_closed lets the first of them win, so
 * later ones do nothing.
 */
#include "ui/windows/LoadingWindowController.h"

#include "ui/controls/BackgroundView.h"

#include "ui_LoadingWindowController.h"

#include <QApplication>
#include <QKeyEvent>

namespace Presenter {

LoadingWindowController::LoadingWindowController(
    std::function<void()> displayMain, const Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_displayMain(std::move(displayMain))
    , m_ui(std::make_unique<Ui::LoadingWindowController>())
    , m_timer(clock, [this] { delayAction(); })
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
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
    m_ui->contentView->setImage(QPixmap(QStringLiteral(":/app/images/Loading.png")));
    m_timer.start(DisplayMs);
    m_ui->contentView->setClickAction([this](BackgroundView *) { switchWindow(); }, this);
    qApp->installEventFilter(this);
    m_eventMonitor = true;
}

bool LoadingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application, so it sees keys going to other windows too;
    // isWindowType() picks the delivery to the QWindow and skips the further ones to widgets.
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
    // Set before close(), because closing can change the activation and come back here through
    // changeEvent().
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
