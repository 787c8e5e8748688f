/*
 * Wraps the settings content in a frameless window and supplies what a system frame would:
 * dragging, closing by key and a fixed size. A filter on the whole application sees key and mouse
 * events before the child widgets do, and picks out those of this window. Device notices and help
 * requests go straight on to the content widget.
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
    // Being a child, the content is deleted with the window. It must exist before windowDidLoad,
    // which reads its minimum size and connects its signals.
    m_content = new SettingViewController(context, this);
    m_ui->contentLayout->addWidget(m_content);
    windowDidLoad();
}

SettingWindowController::~SettingWindowController()
{
    // Taken off before the members and child widgets go, so no event is filtered through a
    // half-destroyed window.
    qApp->removeEventFilter(this);
}

void SettingWindowController::windowDidLoad()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(m_content->minimumSize());

    // Child widgets inherit this palette, which gives them white text on dark fields unless they
    // set their own colours.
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
    // Minimising can itself make the application inactive, so a minimised window is left alone. An
    // open modal dialog also keeps the window shown.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive && m_hidesOnDeactivate && isVisible() && !isMinimized()
            && !QApplication::activeModalWidget())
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
        break;
    default:
        return false;
    }
    // Qt also sends mouse and key events to QWindow objects, which are not widgets; this check
    // makes the cast below valid.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // For a widget in a dialog, window() is the dialog, so Escape there stays the dialog's own
    // business.
    if (widget->window() != this)
        return false;

    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // Returning true consumes the key, so the focused widget doesn't get it.
        hideWindow();
        return true;
    }

    // Dragging any background moves the window.
    if (qobject_cast<BackgroundView *>(widget)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        // The window moves itself. A window manager's move, asked for on
        // the press, outlives a quick click: it goes on with no button held
        // and takes the keyboard, and that lost focus would hide the window.
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                m_pressAt = mouse->globalPosition().toPoint();
                // The grip point within the frame: a press at (500, 300) with the frame at (400,
                // 280) gives (100, 20), so a pointer at (510, 300) later moves the window to (410,
                // 280).
                m_dragOffset = m_pressAt - frameGeometry().topLeft();
                m_pressed = true;
            }
            break;
        case QEvent::MouseMove:
            // Also ends a drag whose release never arrived here.
            if (!m_pressed || !(mouse->buttons() & Qt::LeftButton)) {
                m_pressed = m_dragging = false;
                break;
            }
            // A hand is never quite still: a click with a tremor stays a click.
            if (!m_dragging
                && (mouse->globalPosition().toPoint() - m_pressAt).manhattanLength()
                    >= QApplication::startDragDistance())
                m_dragging = true;
            // Once begun, the drag goes on even when the pointer returns close to the press point.
            if (m_dragging)
                move(mouse->globalPosition().toPoint() - m_dragOffset);
            break;
        case QEvent::MouseButtonRelease:
            m_pressed = m_dragging = false;
            break;
        default:
            break;
        }
    }
    // Mouse events are only watched, so the background still receives them.
    return false;
}

bool SettingWindowController::event(QEvent *event)
{
    // Each activation turns hiding on again, so setHidesOnDeactivate(false) lasts only until the
    // next one.
    if (event->type() == QEvent::WindowActivate)
        m_hidesOnDeactivate = true;
    return QWidget::event(event);
}

void SettingWindowController::showWindow()
{
    // show() alone would leave a minimised window minimised.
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

// Like the forwards below, this works while the window is hidden, because hiding keeps the content
// alive.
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
