/*
 * Builds the settings window's content, four stacked pages with a tab button each, and keeps its
 * device display current. A timer polls the device link for ID and battery; a battery report is
 * first turned into a BatteryPicture and then drawn, so the polling tick also drives the low
 * battery blink. Device notices arrive through the public update methods, which pass them to the
 * pages concerned. The stack's indices equal the Page values, and tab clicks, page lookup and page
 * replacement all rely on that.
 */
#include "ui/settings/SettingViewController.h"

#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/UiImages.h"
#include "ui/settings/GeneralTabViewController.h"
#include "ui/settings/KeyTabViewController.h"
#include "ui/settings/SettingsDelegate.h"
#include "ui/settings/SettingsDeviceLink.h"

#include "ui_SettingViewController.h"

#include <QDesktopServices>

namespace Presenter {

// State 2 or 1 decides alone, whatever the level. In state 0 a level of 1 to 5 without the low
// flag names a picture, so level 3 gives BatteryL3, while level 0, level 6 or a set low flag
// blinks. Any other state leaves the last picture standing.
BatteryPicture BatteryPicture::forStatus(int level, int state, bool low)
{
    switch (state) {
    case 2:
        return {Picture, QStringLiteral("BatteryFull")};
    case 1:
        return {Picture, QStringLiteral("BatteryCharging")};
    case 0:
        if (low || level < 1 || level > 5)
            return {Blink, {}};
        return {Picture, QStringLiteral("BatteryL%1").arg(level)};
    default:
        return {Unchanged, {}};
    }
}

SettingViewController::SettingViewController(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_ui(std::make_unique<Ui::SettingViewController>())
{
    m_ui->setupUi(this);
    m_ui->bgView->setClickAction([this](BackgroundView *) { bgClick(); }, this);
    m_ui->buttonHelp->setIcon(uiPixmap(QStringLiteral("Help")));
    m_ui->buttonMinimum->setIcon(uiPixmap(QStringLiteral("TitleMinimize")));
    // The pages have a fixed size: nothing to gain from full screen.
    m_ui->buttonFullscreen->hide();
    m_ui->buttonClose->setIcon(uiPixmap(QStringLiteral("TitleClose")));
    connect(m_ui->buttonHelp, &QPushButton::clicked, this, &SettingViewController::showHelp);
    connect(m_ui->buttonMinimum, &QPushButton::clicked, this, &SettingViewController::minimizeRequested);
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &SettingViewController::closeRequested);

    const struct
    {
        TabButton *button;
        const char *icon;
    } tabs[] = {{m_ui->tabGeneral, "TabGeneral"}, {m_ui->tabKey, "TabKey"}, {m_ui->tabShare, "TabShare"},
        {m_ui->tabSupport, "TabSupport"}};
    for (const auto &tab : tabs) {
        tab.button->setSelImage(uiImage(QLatin1String(tab.icon) + QStringLiteral("Sel")));
        tab.button->setUnselImage(uiImage(QLatin1String(tab.icon) + QStringLiteral("Unsel")));
        // The lambda outlives the loop and the local array, so it captures a copy of the pointer
        // and not the loop's reference.
        TabButton *button = tab.button;
        connect(button, &QPushButton::clicked, this, [this, button] { tabButtonClick(button); });
    }

    initView();
    loadResource();
    deviceStatusRefresh();
    loadResource();
    m_refreshTimer.setInterval(refreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SettingViewController::deviceStatusRefresh);
    m_refreshTimer.start();
}

// Defaulted here, where the generated Ui class is complete; unique_ptr cannot delete the type that
// the header only forward-declares.
SettingViewController::~SettingViewController() = default;

void SettingViewController::initView()
{
    // The pages are created without a parent; adding them to the stack gives it ownership. They
    // must be added in the order of the Page values, since the index is what links a tab to its
    // page.
    m_generalViewController = new GeneralTabViewController(m_context);
    m_keyViewController = new KeyTabViewController(m_context);
    m_shareViewController = new SettingsPage;
    m_supportViewController = new SettingsPage;
    for (SettingsPage *page : {static_cast<SettingsPage *>(m_generalViewController),
             static_cast<SettingsPage *>(m_keyViewController), m_shareViewController.data(),
             m_supportViewController.data()})
        m_ui->tabView->addWidget(page);

    m_ui->tabGeneral->setSelected(true);
    m_ui->tabKey->setSelected(false);
    m_ui->tabShare->setSelected(false);
    m_ui->tabSupport->setSelected(false);
    m_ui->tabView->setCurrentIndex(General);
    m_ui->labelId->hide();
}

// Swaps a page without shifting the others. For Share the new page goes in at 2, which pushes the
// placeholder to 3 and Support to 4; taking the placeholder out brings Support back to 3. General
// and Key are refused, as they are created once in initView.
void SettingViewController::installPage(Page index, SettingsPage *page)
{
    if (index != Share && index != Support)
        return;
    QPointer<SettingsPage> &slot = index == Share ? m_shareViewController : m_supportViewController;
    // Read before the stack changes: removing the page on show makes the stack pick another, so
    // the index is set again at the end.
    const bool current = m_ui->tabView->currentIndex() == index;
    m_ui->tabView->insertWidget(index, page);
    if (slot) {
        m_ui->tabView->removeWidget(slot);
        slot->deleteLater();
    }
    slot = page;
    if (current)
        m_ui->tabView->setCurrentIndex(index);
}

void SettingViewController::loadResource()
{
    m_ui->labelId->setText(QStringLiteral("ID:") + m_context.device.getDeviceId());
    m_ui->labelVendee->setText(localized("TitleVendee", QStringLiteral("Presenter")));
    m_ui->tabGeneral->setText(localized("TabpageGeneral", QStringLiteral("通用设置")));
    m_ui->tabKey->setText(localized("TabpageKey", QStringLiteral("按键设置")));
    m_ui->tabShare->setText(localized("TabpageShare", QStringLiteral("资料共享")));
    m_ui->tabSupport->setText(localized("TabpageSupport", QStringLiteral("支持和服务")));
}

void SettingViewController::deviceStatusRefresh()
{
    deviceIdUpdate();
    deviceStatusUpdate();
}

void SettingViewController::deviceIdUpdate()
{
    const QString id = m_context.device.getDeviceId();
    // An empty ID counts like "0": no clicker has identified itself, and dashes stand in.
    m_ui->labelId->setText(id.isEmpty() || id == QStringLiteral("0") ? QStringLiteral("--------") : id);
}

void SettingViewController::deviceStatusUpdate()
{
    int state = 0;
    bool low = false;
    const int level = m_context.device.getBatteryStatus(state, low);
    const BatteryPicture picture = BatteryPicture::forStatus(level, state, low);
    switch (picture.kind) {
    case BatteryPicture::Picture:
        setBatteryPicture(picture.name);
        break;
    case BatteryPicture::Blink:
        lowBatteryShow();
        break;
    case BatteryPicture::Unchanged:
        break;
    }
}

// Swaps warning and blank on each call. Called on every timer tick while the battery is low, it
// blinks once a second with the 500 ms interval. m_lowbatFlash is true after the warning was set
// and false after the blank.
void SettingViewController::lowBatteryShow()
{
    if (m_lowbatFlash) {
        setBatteryPicture(QString());
        m_lowbatFlash = false;
    } else {
        setBatteryPicture(QStringLiteral("BatteryWarning"));
        m_lowbatFlash = true;
    }
}

void SettingViewController::setBatteryPicture(const QString &name)
{
    // The timer repeats the same report twice a second; an unchanged name skips loading the pixmap
    // again.
    if (name == m_batteryPicture)
        return;
    m_batteryPicture = name;
    m_ui->imageBattery->setPixmap(name.isEmpty() ? QPixmap() : uiPixmap(name));
}

// Steps one scene's stored size level within 0 to 100 and pushes the result to the delegate: 99
// goes up to 100 and stays there, 0 stays 0 going down. An unknown scene returns before anything
// is stored or sent.
void SettingViewController::updateScale(bool increase, qint64 scene)
{
    LocalConfig &config = m_context.config;
    int level = 0;
    switch (scene) {
    case 1:
        level = config.scaleLevelSpotlight();
        break;
    case 2:
        level = config.scaleLevelMagnifier();
        break;
    case 3:
        level = config.scaleLevelLaser();
        break;
    default:
        return;
    }
    level = increase ? qMin(level + 1, 100) : qMax(level - 1, 0);
    // The switch let only scenes 1, 2 and 3 through, so the last branch means 3.
    if (scene == 1)
        config.setScaleLevelSpotlight(level);
    else if (scene == 2)
        config.setScaleLevelMagnifier(level);
    else
        config.setScaleLevelLaser(level);
    if (m_context.delegate)
        m_context.delegate->updateScale(level);
}

void SettingViewController::updateDevice(bool timerOnly)
{
    if (!timerOnly) {
        deviceIdUpdate();
        m_keyViewController->updateDevice();
        // The QPointer turns null when its page is destroyed, hence the test before the call.
        if (m_shareViewController)
            m_shareViewController->updateDevice();
        if (m_supportViewController)
            m_supportViewController->updateDevice();
    }
    m_generalViewController->updateDevice(timerOnly);
}

void SettingViewController::qrSync()
{
    if (m_shareViewController)
        m_shareViewController->qrSync();
}

void SettingViewController::showIdInfo()
{
    // isHidden reads the label's own flag. isVisible would also be false while the window is
    // hidden, and the toggle could then not hide the label.
    m_ui->labelId->setVisible(m_ui->labelId->isHidden());
}

void SettingViewController::showHelp()
{
    if (!m_context.helpUrl.isValid() || m_context.helpUrl.isEmpty()) {
        logWrite("帮助页面地址未配置");
        return;
    }
    QDesktopServices::openUrl(m_context.helpUrl);
}

// A version below 96 is ignored and no page hears of it. From 96 to 159 the pages get it but the
// Share tab is disabled; from 160 the tab is enabled.
void SettingViewController::setFirmwareVersion(quint32 version)
{
    if (version < 96)
        return;
    m_ui->tabShare->setEnabled(version >= 160);
    m_keyViewController->setFirmwareVersion(version);
    if (m_shareViewController)
        m_shareViewController->setFirmwareVersion(version);
    if (m_supportViewController)
        m_supportViewController->setFirmwareVersion(version);
    m_generalViewController->setFirmwareVersion(version);
}

void SettingViewController::reconfigureCustomKey()
{
    m_keyViewController->reconfigureCustomKey();
    m_generalViewController->reconfigureCustomKey();
}

void SettingViewController::tabButtonClick(TabButton *button)
{
    Page index;
    if (button == m_ui->tabGeneral)
        index = General;
    else if (button == m_ui->tabKey)
        index = Key;
    else if (button == m_ui->tabShare)
        index = Share;
    else if (button == m_ui->tabSupport)
        index = Support;
    else
        return;
    // A disabled button emits no click, but this method is public, so direct calls are checked
    // too.
    if (!button->isEnabled())
        return;
    for (Page each : {General, Key, Share, Support}) {
        tabButton(each)->setSelected(each == index);
        tabButton(each)->update();
    }
    m_ui->tabView->setCurrentIndex(index);
}

void SettingViewController::bgClick()
{
    if (QWidget *focus = window()->focusWidget())
        focus->clearFocus();
}

int SettingViewController::currentPage() const
{
    return m_ui->tabView->currentIndex();
}

SettingsPage *SettingViewController::page(Page index) const
{
    return qobject_cast<SettingsPage *>(m_ui->tabView->widget(index));
}

TabButton *SettingViewController::tabButton(Page index) const
{
    switch (index) {
    case General:
        return m_ui->tabGeneral;
    case Key:
        return m_ui->tabKey;
    case Share:
        return m_ui->tabShare;
    case Support:
        return m_ui->tabSupport;
    }
    return nullptr;
}

QString SettingViewController::labelIdText() const
{
    return m_ui->labelId->text();
}

bool SettingViewController::isLabelIdShown() const
{
    return !m_ui->labelId->isHidden();
}

void SettingViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title strip's buttons keep to the right edge and the pages fill
    // the work area.
    const int w = width();
    // At a width of 600 the buttons start at 568, 544 and 504, and the pages get 466 points
    // across, starting at 134.
    m_ui->buttonClose->move(w - 32, 12);
    m_ui->buttonMinimum->move(w - 56, 12);
    m_ui->buttonHelp->move(w - 96, 10);
    m_ui->tabView->setGeometry(SettingBackgroundView::navigateWidth, SettingBackgroundView::titleHeight,
        w - SettingBackgroundView::navigateWidth, height() - SettingBackgroundView::titleHeight);
}

} // namespace Presenter
