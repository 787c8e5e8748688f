/*
 * Lets the user choose what the clicker's keys do. Slot 0 is the long press of the up key and slot
 * 1 that of the down key; their lists are built from the settings, and m_buttonItems maps each
 * shown title back to its entry. A choice is stored, the lists are rebuilt from the settings, and
 * the device is told last through setSelfDefinedKey. The two mark-up functions occupy both slots
 * together, so changing one slot can change the other. The laser key has its own two lists, where
 * the list index is the stored value.
 */
#include "ui/settings/KeyTabViewController.h"

#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"
#include "ui/controls/Alert.h"
#include "ui/controls/GradientPopUpButton.h"
#include "ui/settings/CustomWindowController.h"
#include "ui/settings/KeyNames.h"
#include "ui/settings/SettingsDeviceLink.h"

#include "ui_KeyTabViewController.h"

#include <QMessageBox>

#include <memory>

namespace Presenter {

// Entry names as the settings store them. They are compared with Name() and are independent of the
// translated titles.
static const QString markupName = QStringLiteral("Markup");
static const QString selfMarkupName = QStringLiteral("SelfMarkup");
static const QString customizedName = QStringLiteral("Customized");
static const QString noneName = QStringLiteral("None");

// The lists are connected through activated, which fires for the user's choices only, so
// loadResource can fill and select entries without running the actions.
KeyTabViewController::KeyTabViewController(const SettingsContext &context, QWidget *parent)
    : SettingsPage(parent)
    , m_context(context)
    , m_ui(std::make_unique<Ui::KeyTabViewController>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonPressUp, &QComboBox::activated, this, &KeyTabViewController::buttonPressUpAction);
    connect(m_ui->buttonPressDown, &QComboBox::activated, this, &KeyTabViewController::buttonPressDownAction);
    connect(m_ui->buttonLaserMode, &QComboBox::activated, this, &KeyTabViewController::buttonLaserModeAction);
    connect(
        m_ui->buttonLaserDClick, &QComboBox::activated, this, &KeyTabViewController::buttonLaserDclickAction);

    loadResource();
    // Created once, hidden, and reused for each capture; this page owns it as its parent.
    m_customWindow = new CustomWindowController(m_context.config, this);
    m_customWindow->hide();
}

KeyTabViewController::~KeyTabViewController() = default;

GradientPopUpButton *KeyTabViewController::slotButton(int slot) const
{
    return slot == 0 ? m_ui->buttonPressUp : m_ui->buttonPressDown;
}

// Finds the entry behind the shown title; null for a slot other than 0 and 1 or a title not in the
// map. The pointer goes into m_buttonItems, so it must not be used after shortcutConfiguration has
// rebuilt that slot.
const HotKey *KeyTabViewController::selectedEntry(int slot) const
{
    if (slot != 0 && slot != 1)
        return nullptr;
    const auto found = m_buttonItems[slot].constFind(slotButton(slot)->currentText());
    return found == m_buttonItems[slot].cend() ? nullptr : &found.value();
}

// Rebuilds a slot's list and its title map from the settings and selects the stored function. It
// writes no setting, even when it has to select a fallback.
void KeyTabViewController::shortcutConfiguration(GradientPopUpButton *button, int slot)
{
    const QList<HotKey> list = m_context.config.getHotKeys(slot);
    // With no entries to offer, the button and the map keep what they had.
    if (list.isEmpty())
        return;
    const QString stored = m_context.config.getShortcut(slot);
    button->clear();
    m_buttonItems[slot].clear();
    int selected = -1;
    int selfMarkup = -1;
    int markup = -1;
    for (const HotKey &entry : list) {
        QString title = entry.getResourceName();
        // A captured combination stands for itself, in the names Linux users
        // know; the slot's narrow button has no room for more.
        const bool combination = entry.Name() == customizedName && entry.getCustomizedName() != noneName;
        if (combination)
            title = KeyNames::displayText(entry.getCustomizedName());
        // The title is the key, so a second entry with the same title would replace the first in
        // the map while both stay in the list.
        m_buttonItems[slot].insert(title, entry);
        button->addItem(title);
        const int index = button->count() - 1;
        if (combination) {
            // The function's name moves to the tooltip. If the resource name ends with the
            // combination in brackets, that part is cut off: "Name(⌃⇧K)" leaves "Name", while the
            // button itself shows "Ctrl+Shift+K".
            QString kind = entry.getResourceName();
            const QString symbols = u'(' + entry.getCustomizedName() + u')';
            if (kind.endsWith(symbols))
                kind.chop(symbols.size());
            button->setItemData(index, kind, Qt::ToolTipRole);
        }
        if (entry.Name() == stored)
            selected = index;
        if (entry.Name() == selfMarkupName && selfMarkup < 0)
            selfMarkup = index;
        if (entry.Name() == markupName && markup < 0)
            markup = index;
    }
    // Used when no entry has the stored name: self mark-up first, then mark-up, then the first
    // entry.
    const int fallback = selfMarkup >= 0 ? selfMarkup : (markup >= 0 ? markup : 0);
    button->setCurrentIndex(selected >= 0 ? selected : fallback);
    button->sizeToFit();
}

// Gives a slot the mark-up function its partner has. It does nothing if the slot has it already,
// and leaves telling the device to the caller.
void KeyTabViewController::syncMarkup(GradientPopUpButton *button, int slot, const QString &markup)
{
    const HotKey *entry = selectedEntry(slot);
    if (entry && entry->Name() == markup)
        return;
    m_context.config.setShortcut(slot, markup);
    shortcutConfiguration(button, slot);
    button->sizeToFit();
}

// Takes a mark-up function away from a slot whose partner no longer has it. Other functions stay,
// so a slot set to a page key or a captured combination is not lost.
void KeyTabViewController::resetMarkup(GradientPopUpButton *button, int slot)
{
    const HotKey *entry = selectedEntry(slot);
    if (!entry || (entry->Name() != markupName && entry->Name() != selfMarkupName))
        return;
    m_context.config.setShortcut(slot, noneName);
    shortcutConfiguration(button, slot);
    button->sizeToFit();
}

void KeyTabViewController::showMarkupLabel(const char *key, const QString &defaultText)
{
    m_ui->labelSelectMarkup->setText(localized(key, defaultText));
    m_ui->labelSelectMarkup->adjustSize();
    m_ui->labelSelectMarkup->show();
}

// Fills the whole page from the settings. It can also write to them, because the end of the
// function brings the down slot in line with the up slot.
void KeyTabViewController::loadResource()
{
    shortcutConfiguration(m_ui->buttonPressUp, 0);
    shortcutConfiguration(m_ui->buttonPressDown, 1);

    // The order matters: index 0 is the digital laser and 1 the red light, and both
    // buttonLaserModeAction and loadLaserResource depend on it.
    m_ui->buttonLaserMode->clear();
    m_ui->buttonLaserMode->addItem(localized("buttonLaserModeDigital", QStringLiteral("数字激光")));
    m_ui->buttonLaserMode->addItem(localized("buttonLaserModeLaser", QStringLiteral("传统红光")));
    // Here too the index is the stored value: 0 switches scenes, 1 is the left mouse double click.
    m_ui->buttonLaserDClick->clear();
    m_ui->buttonLaserDClick->addItem(localized("KeyDigiLaserSwitchScene", QStringLiteral("切换数码场景")));
    m_ui->buttonLaserDClick->setItemData(0,
        localized("ToolTipKeySelectSwitchScene",
            QStringLiteral("选择此项，将有三种数码场景：聚光灯，放大镜，数码光点。双击此键切换数码场景。")),
        Qt::ToolTipRole);
    m_ui->buttonLaserDClick->addItem(localized("KeyDigiLaserLeftMouse", QStringLiteral("鼠标左键双击")));
    m_ui->buttonLaserDClick->setItemData(1,
        localized("ToolTipKeySelectMouseLeftDClick",
            QStringLiteral("选择此项就意味着关闭了聚光灯和放大镜功能，只剩下数码光点一种数码场景。")),
        Qt::ToolTipRole);

    const QString click = QStringLiteral("点击");
    const QString press = QStringLiteral("长按");
    const struct
    {
        QLabel *label;
        const char *key;
        QString text;
    } captions[] = {
        {m_ui->labelUpClick, "LabelClickUp", click},
        {m_ui->labelDownClick, "LabelClickDown", click},
        {m_ui->labelDigiClick, "LabelClickDigi", click},
        {m_ui->labelSideUpClick, "LabelClickSideUp", click},
        {m_ui->labelSideDownClick, "LabelClickSideDown", click},
        {m_ui->labelUpPress, "LabelPressUp", press},
        {m_ui->labelDownPress, "LabelPressDown", press},
        {m_ui->labelDigiPress, "LabelPressDigi", press},
        {m_ui->labelSideUpPress, "LabelPressSideUp", press},
        {m_ui->labelSideDownPress, "LabelPressSideDown", press},
        {m_ui->labelDigiDClick, "LabelDClickDigi", QStringLiteral("双击")},
        {m_ui->labelDigiDisable, "LabelOpenLaser", QStringLiteral("打开传统激光")},
        {m_ui->labelZoomCircle, "LabelZoomCircle", QStringLiteral("光圈改变大小提示")},
        // What the keys with a fixed function do.
        {m_ui->labelUpClickFunc, "KeyFuncPageUp", QStringLiteral("上一页")},
        {m_ui->labelDownClickFunc, "KeyFuncPageDown", QStringLiteral("下一页")},
        {m_ui->labelDigiClickFunc, "KeyFuncDigiClick", QStringLiteral("鼠标左键单击")},
        {m_ui->labelDigiPressFunc, "KeyFuncDigiPress", QStringLiteral("打开数码激光")},
        {m_ui->labelSideUpClickFunc, "KeyFuncSideUpClick", QStringLiteral("光圈放大")},
        {m_ui->labelSideUpPressFunc, "KeyFuncSideUpPress", QStringLiteral("黑屏")},
        {m_ui->labelSideDownClickFunc, "KeyFuncSideDownClick", QStringLiteral("光圈缩小")},
        {m_ui->labelSideDownPressFunc, "KeyFuncSideDownPress", QStringLiteral("全时标注")},
    };
    for (const auto &caption : captions)
        caption.label->setText(localized(caption.key, caption.text));

    // The up slot decides. If it holds "Markup", the down slot is set to "Markup" as well; if it
    // holds something else, or has no entry, a mark-up function left in the down slot is reset to
    // "None". The slots must be filled before this point, as selectedEntry reads the buttons.
    const HotKey *up = selectedEntry(0);
    const QString upName = up ? up->Name() : QString();
    if (upName == markupName) {
        showMarkupLabel("LabelMarkup", QStringLiteral("一键标注"));
        syncMarkup(m_ui->buttonPressDown, 1, markupName);
    } else if (upName == selfMarkupName) {
        showMarkupLabel("LabelSelfMarkup", QStringLiteral("全时标注"));
        syncMarkup(m_ui->buttonPressDown, 1, selfMarkupName);
    } else {
        m_ui->labelSelectMarkup->hide();
        resetMarkup(m_ui->buttonPressDown, 1);
    }
    loadLaserResource();
}

// Shows the laser key's part for the stored mode: the digital functions or the red light label,
// not both. It reads the settings, so a new mode has to be stored before the call.
void KeyTabViewController::loadLaserResource()
{
    const bool redLight = m_context.config.digiLaserKeyFunc();
    m_ui->buttonLaserMode->setCurrentIndex(redLight ? 1 : 0);
    for (QWidget *digital : std::initializer_list<QWidget *>{m_ui->labelDigiClick, m_ui->labelDigiPress,
             m_ui->labelDigiDClick, m_ui->buttonLaserDClick, m_ui->labelZoomCircle, m_ui->labelDigiClickFunc,
             m_ui->labelDigiPressFunc})
        digital->setVisible(!redLight);
    m_ui->labelDigiDisable->setVisible(redLight);
    // The double click list is hidden in red light mode, so its selection is refreshed only when
    // it shows.
    if (!redLight) {
        m_ui->buttonLaserDClick->setCurrentIndex(m_context.config.digiLaserKeyDClickFunc() ? 1 : 0);
        m_ui->buttonLaserDClick->sizeToFit();
    }
    m_ui->buttonLaserMode->sizeToFit();
}

void KeyTabViewController::updateDevice()
{
    loadResource();
}

// Refreshes the key lists and the laser part without touching the captions or bringing the two
// slots in line.
void KeyTabViewController::reconfigureCustomKey()
{
    shortcutConfiguration(m_ui->buttonPressUp, 0);
    shortcutConfiguration(m_ui->buttonPressDown, 1);
    loadLaserResource();
}

// Returns the dialog's result once the user has closed it; slotChoice takes 1 as accepted.
int KeyTabViewController::runModalCustomWindow(int slot)
{
    QWidget *settings = window();
    const QRect frame = settings->frameGeometry();
    // Centres the window on the settings window's frame: a frame at x 100, 800 wide, puts a 300
    // wide dialog at 100 + 250 = 350.
    m_customWindow->move(frame.x() + (frame.width() - m_customWindow->width()) / 2,
        frame.y() + (frame.height() - m_customWindow->height()) / 2);
    m_customWindow->raise();
    // The slot has to be set first, because exec does not return until the dialog closes.
    m_customWindow->start(slot);
    return m_customWindow->exec();
}

void KeyTabViewController::buttonPressUpAction()
{
    slotChoice(0);
}

void KeyTabViewController::buttonPressDownAction()
{
    slotChoice(1);
}

// Applies the entry just picked for a slot, adjusts the partner slot and then informs the device.
// A cancelled capture changes neither slot's function here and returns before the device is told.
void KeyTabViewController::slotChoice(int slot)
{
    const HotKey *selected = selectedEntry(slot);
    if (!selected)
        return;
    // A copy, because shortcutConfiguration clears the map that selected points into, and the
    // entry is still needed for the comparisons and the log.
    const HotKey entry = *selected;
    GradientPopUpButton *button = slotButton(slot);
    const int other = 1 - slot;
    GradientPopUpButton *otherButton = slotButton(other);
    LocalConfig &config = m_context.config;

    if (entry.Name() == customizedName) {
        button->sizeToFit();
        if (runModalCustomWindow(slot) != 1) {
            // The button already shows the entry the user clicked; rebuilding it from the settings
            // brings back the earlier choice.
            shortcutConfiguration(button, slot);
            return;
        }
        // Stored before the list is rebuilt, since the rebuild selects by the stored name. A
        // captured combination is no mark-up function, so the partner gives up its own.
        config.setShortcut(slot, customizedName);
        shortcutConfiguration(button, slot);
        resetMarkup(otherButton, other);
        m_ui->labelSelectMarkup->hide();
    } else {
        // Picking a ready-made function discards the combination captured earlier for this slot.
        config.setCustomKey(slot, noneName);
        config.setShortcut(slot, entry.Name());
        if (slot == 1)
            shortcutConfiguration(button, slot);
        if (entry.Name() == markupName) {
            // The partner follows into mark-up here and leaves it in the last branch. Picking
            // "Markup" for slot 0 stores it for slot 1 too; picking a different function later
            // resets slot 1 to "None".
            syncMarkup(otherButton, other, markupName);
            showMarkupLabel("LabelMarkup", QStringLiteral("PPT标注"));
        } else if (entry.Name() == selfMarkupName) {
            syncMarkup(otherButton, other, selfMarkupName);
            showMarkupLabel("LabelSelfMarkup", QStringLiteral("全时标注"));
        } else {
            resetMarkup(otherButton, other);
            m_ui->labelSelectMarkup->hide();
        }
    }
    button->sizeToFit();
    // Called once both slots have their final values, so the device does not get a state where
    // only one of them holds a mark-up function.
    m_context.device.setSelfDefinedKey();
    if (slot == 0)
        logWrite("长按上键: %@", entry.getResourceName());
    else
        logWrite("长按下键: %@", entry.getResourceName());
}

void KeyTabViewController::buttonLaserModeAction()
{
    logWrite("数码激光模式: %@", m_ui->buttonLaserMode->currentText());
    const bool redLight = m_ui->buttonLaserMode->currentIndex() != 0;
    // Has to come before loadLaserResource, which takes the mode from the settings and not from
    // the list.
    m_context.config.setDigiLaserKeyFunc(redLight);
    // The alert is modal: the page is rearranged and the device told only after the user has
    // dismissed it.
    if (redLight)
        showRedLightAlert();
    m_ui->buttonLaserMode->sizeToFit();
    loadLaserResource();
    m_context.device.setSelfDefinedKey();
}

void KeyTabViewController::buttonLaserDclickAction()
{
    logWrite("激光按钮双击: %@", m_ui->buttonLaserDClick->currentText());
    // Index 0 stores false (switch scenes) and index 1 stores true (left mouse double click).
    m_context.config.setDigiLaserKeyDClickFunc(m_ui->buttonLaserDClick->currentIndex() != 0);
    m_ui->buttonLaserDClick->sizeToFit();
    m_context.device.setSelfDefinedKey();
}

void KeyTabViewController::showRedLightAlert()
{
    // If a handler is set, it takes the place of the dialog, and nothing blocks here beyond the
    // handler itself.
    if (m_redLightAlert) {
        m_redLightAlert();
        return;
    }
    // The box is deleted when the function returns; with only this page as its parent it would
    // stay until the page is destroyed.
    const std::unique_ptr<QMessageBox> alert(
        newAlert(QMessageBox::NoIcon, localized("Info", QStringLiteral("警告")),
            localized("SelectLaserTransmitter", QStringLiteral("选择传统红光提示")), this));
    alert->exec();
}

} // namespace Presenter
