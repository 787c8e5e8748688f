/*
 * Wraps the settings content in a frameless window and passes the device notices on to it. An
 * event filter on the whole application catches Escape and drags on background areas in this
 * window. A left press first asks the window manager to do the move and otherwise moves the window
 * by hand. m_systemMove marks the first case, because the application may turn inactive during
 * such a move and would then hide the window.
 */
#include "ui/settings/SettingWindowController.h"

#include "ui/controls/BackgroundView.h"
#include "ui/settings/SettingViewController.h"

#include "ui_SettingWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace Presenter {

SettingWindowController::SettingWindowController(const SettingsContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::SettingWindowController>())
{
    m_ui->setupUi(this);
    m_content = new SettingViewController(context, this);
    m_ui->contentLayout->addWidget(m_content);
    windowDidLoad();
}

SettingWindowController::~SettingWindowController()
{
    // Taken off before the members and child widgets are destroyed, so that events sent during
    // teardown no longer reach this object.
    qApp->removeEventFilter(this);
}

void SettingWindowController::windowDidLoad()
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The size comes from the content's minimum size, and the user cannot change it.
    setFixedSize(m_content->minimumSize());

    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::ButtonText, Qt::white);
    colours.setColor(QPalette::Base, QColor(0x2E, 0x34, 0x45));
    colours.setColor(QPalette::Window, QColor(0x3A, 0x41, 0x56));
    colours.setColor(QPalette::Highlight, QColor(0x3A, 0x94, 0xF6));
    colours.setColor(QPalette::ToolTipBase, QColor(0x47, 0x4E, 0x65));
    colours.setColor(QPalette::ToolTipText, Qt::white);
    setPalette(colours);

    connect(m_content, &SettingViewController::closeRequested, this, &SettingWindowController::hideWindow);
    connect(m_content, &SettingViewController::minimizeRequested, this, &QWidget::showMinimized);
    // A minimised window is left as it is, and an open modal dialog keeps the window on screen
    // behind it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The window manager takes the keyboard while it moves the window;
        // that is no turning elsewhere.
        if (state == Qt::ApplicationInactive && m_hidesOnDeactivate && !m_systemMove && isVisible()
            && !isMinimized() && !QApplication::activeModalWidget())
            hide();
    });
    addEventListener();
}

void SettingWindowController::addEventListener()
{
    qApp->installEventFilter(this);
}

bool SettingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: look only at keys and
    // the mouse, and only in this window.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Enter:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Dialogs and popups are windows of their own, so their keys and mouse events stay untouched.
    if (widget->window() != this)
        return false;

    // The pointer is back with us: the window manager's move is over.
    if (m_systemMove
        && (event->type() == QEvent::Enter
            || (event->type() == QEvent::MouseMove
                && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)))
        m_systemMove = false;
    if (event->type() == QEvent::Enter)
        return false;

    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // Reporting the key as handled keeps it from the focused widget.
        hideWindow();
        return true;
    }

    // Dragging any background moves the window.
    if (qobject_cast<BackgroundView *>(widget)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                // windowHandle is null until the native window exists, and startSystemMove returns
                // false where the platform cannot do it; either way the manual drag takes over.
                m_systemMove = windowHandle() && windowHandle()->startSystemMove();
                m_manualDrag = !m_systemMove;
                // The pointer's place within the window: a press at (500, 300) on a window at
                // (400, 200) stores (100, 100), and dragging to (520, 310) puts the window at
                // (420, 210).
                m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            break;
        case QEvent::MouseMove:
            if (m_manualDrag && (mouse->buttons() & Qt::LeftButton))
                move(mouse->globalPosition().toPoint() - m_dragOffset);
            break;
        case QEvent::MouseButtonRelease:
            m_manualDrag = false;
            m_systemMove = false;
            break;
        default:
            break;
        }
    }
    // Mouse events are only observed, so the background still receives its own presses and
    // releases.
    return false;
}

bool SettingWindowController::event(QEvent *event)
{
    // Activation turns hiding back on, so setHidesOnDeactivate(false) holds only until the window
    // is next activated. It also ends a system move whose release did not arrive here.
    if (event->type() == QEvent::WindowActivate) {
        m_hidesOnDeactivate = true;
        m_systemMove = false;
    }
    return QWidget::event(event);
}

void SettingWindowController::showWindow()
{
    // show alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void SettingWindowController::hideWindow()
{
    hide();
}

void SettingWindowController::updateScale(bool increase, qint64 scene)
{
    m_content->updateScale(increase, scene);
}

void SettingWindowController::updateDevice(bool timerOnly)
{
    m_content->updateDevice(timerOnly);
}

void SettingWindowController::qrSync()
{
    m_content->qrSync();
}

void SettingWindowController::showHelp()
{
    m_content->showHelp();
}

void SettingWindowController::setFirmwareVersion(quint32 version)
{
    m_content->setFirmwareVersion(version);
}

void SettingWindowController::reconfigureCustomKey()
{
    m_content->reconfigureCustomKey();
}

void SettingWindowController::showIdInfo()
{
    m_content->showIdInfo();
}

} // namespace Presenter
