/*
 * Shows upgrade progress as one line of text and asks for a check once per showing. Activation,
 * whether it arrives as an event or is already there in showWindow(), leads to becameKey(), which
 * calls the request callback if m_asked is still clear. Hiding clears m_asked again, and both OK
 * and deactivation hide the window.
 */
#include "ui/windows/UpgradeWindowController.h"

#include "base/Localized.h"

#include "ui_UpdateWindowController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace Presenter {

UpgradeWindowController::UpgradeWindowController(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_ui(std::make_unique<Ui::UpdateWindowController>())
{
    m_ui->setupUi(this);
    okButton = m_ui->okButton;
    textPrompt = m_ui->textPrompt;
    windowDidLoad();
}

UpgradeWindowController::~UpgradeWindowController() = default;

void UpgradeWindowController::windowDidLoad()
{
    setObjectName(QStringLiteral("UpgradeWindow"));
    setWindowTitle(localized("UpgradeTitle", QStringLiteral("翻页笔")));
    // No minimise and no resizing.
    setFixedSize(size());
    okButton->setText(localized("PromptOk", QStringLiteral("好")));
    textPrompt->setText(localized("PromptLast", QStringLiteral("程序已经最新版本！")));
    connect(okButton, &QPushButton::clicked, this, &UpgradeWindowController::onOkClick);
}

void UpgradeWindowController::showWindow()
{
    // A window already on screen keeps its place. With 1920 by 1040 available, a frame of 400 by
    // 200 goes to (760, 420).
    if (!isVisible()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    // Already the active window (a platform that never took the focus
    // away): no activation will come to ask.
    if (isActiveWindow())
        becameKey();
}

void UpgradeWindowController::becameKey()
{
    if (m_asked)
        return;
    // Set before the callback runs, so an activation that arrives during it does not ask twice.
    m_asked = true;
    if (m_request)
        m_request();
}

void UpgradeWindowController::updatePrompt(const QString &text)
{
    // A null string keeps the current line, while an empty one that is not null clears it.
    if (!text.isNull())
        textPrompt->setText(text);
}

QString UpgradeWindowController::promptText() const
{
    return textPrompt->text();
}

void UpgradeWindowController::onOkClick()
{
    hide();
}

bool UpgradeWindowController::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        becameKey();
        break;
    case QEvent::Hide:
        m_asked = false;
        break;
    // hide() brings on the Hide event handled above, so the next showing asks again.
    case QEvent::WindowDeactivate:
        hide();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace Presenter
