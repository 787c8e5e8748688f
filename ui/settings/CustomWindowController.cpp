/*
 * Records one key combination for a slot and stores it when OK is pressed. start() shows the
 * slot's stored combination and installs an application-wide event filter; key presses then run
 * from eventFilter() through keyDown() to previewKeyDown(), which replaces the pending description
 * and the text shown. The settings stay untouched until OK, and cancelling drops the pending
 * description. Both endings and the destructor take the filter off again.
 */
#include "ui/settings/CustomWindowController.h"

#include "base/Localized.h"
#include "device/HotKey.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"
#include "ui/settings/KeyNames.h"

#include "ui_CustomWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace Presenter {

CustomWindowController::CustomWindowController(LocalConfig &config, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_config(config)
    , m_ui(std::make_unique<Ui::CustomWindowController>())
{
    m_ui->setupUi(this);
    windowDidLoad();
}

CustomWindowController::~CustomWindowController()
{
    monitorStop();
}

void CustomWindowController::windowDidLoad()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_keyDescription = QStringLiteral("None");
    m_keyIndex = 0;
    m_ui->labelPrompt->setText(localized("LabelCustomKey", QStringLiteral("输入按键")));
    m_ui->labelPrompt->adjustSize();
    m_ui->buttonCancel->setContent(localized("ButtonCancel", QStringLiteral("取消")));
    m_ui->buttonOk->setContent(localized("ButtonOk", QStringLiteral("确定")));
    m_ui->textInput->setText(localized("PromptCustomKey", QStringLiteral("(按键组合)")));
    connect(m_ui->buttonOk, &QPushButton::clicked, this, &CustomWindowController::buttonOkAction);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &CustomWindowController::buttonCancelAction);
}

void CustomWindowController::start(int slot)
{
    m_keyDescription = m_config.getCustomKey(slot);
    if (m_keyDescription == QStringLiteral("None")) {
        m_ui->textInput->setText(localized("PromptCustomKey", QStringLiteral("(按键组合)")));
    } else {
        m_ui->textInput->setText(KeyNames::displayText(m_keyDescription));
        logWrite("快捷键%u原始值: %@", unsigned(slot + 1), m_keyDescription);
    }
    // Remembered for buttonOkAction(), which writes to this slot. Slots count from 0, while the
    // log line above counts from 1.
    m_keyIndex = slot;
    monitorStart();
}

void CustomWindowController::monitorStart()
{
    if (m_monitoring)
        return;
    // A filter on the application object sees events before their receivers do, so recording does
    // not depend on which widget has the focus.
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void CustomWindowController::monitorStop()
{
    if (!m_monitoring)
        return;
    qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool CustomWindowController::eventFilter(QObject *, QEvent *event)
{
    // Every key of the application is the combination being recorded;
    // Escape and Return included, so nothing ends the capture but the buttons.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // One stroke can arrive as ShortcutOverride and then as KeyPress. Only the second is
        // recorded, and repeats of a held key are swallowed without being recorded.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            keyDown(key->key(), key->modifiers(), key->nativeScanCode());
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyRelease)
        return true;
    return false;
}

void CustomWindowController::keyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    // A modifier pressed alone leaves the description as it is; it counts once an ordinary key
    // arrives with it.
    if (KeyNames::isModifierKey(key))
        return;
    previewKeyDown(KeyNames::usageOf(key, modifiers, nativeScanCode), modifiers);
}

QString CustomWindowController::getKeyName(qint64 usage)
{
    return usage == 0 ? QString() : HotKey::keyToString(usage);
}

void CustomWindowController::previewKeyDown(qint64 usage, Qt::KeyboardModifiers modifiers)
{
    const QString prefix = KeyNames::modifierPrefix(modifiers);
    // Each press starts afresh, so combinations do not add up. A key without a name leaves just
    // the modifier prefix.
    m_keyDescription = prefix;
    const QString name = getKeyName(usage);
    if (!name.isEmpty())
        m_keyDescription = prefix + name;
    m_ui->textInput->setText(KeyNames::displayText(m_keyDescription));
}

void CustomWindowController::buttonOkAction()
{
    const HotKey key = HotKey::initWithDescription(QStringLiteral("Customized"), m_keyDescription);
    // What gets stored is the name the HotKey returns, not the description itself.
    m_config.setCustomKey(m_keyIndex, key.getCustomizedName());
    monitorStop();
    hide();
    done(1);
}

void CustomWindowController::buttonCancelAction()
{
    monitorStop();
    hide();
    done(0);
}

// Overridden so that this way out also removes the application-wide filter.
void CustomWindowController::reject()
{
    // Closing the window by other means is a cancel.
    buttonCancelAction();
}

QString CustomWindowController::shownText() const
{
    return m_ui->textInput->text();
}

void CustomWindowController::mousePressEvent(QMouseEvent *event)
{
    // Frameless, so it is moved by its background.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

} // namespace Presenter
