/*
 * Connects the General page's controls to the stored settings, the previews, the delegate and the
 * device. Loading goes from the settings to the controls with slider signals blocked; a user
 * action goes the other way, storing the value first and then passing it on. The timer part has
 * its own path: the duration field is committed through controlTextDidEndEditing, and setAlarm
 * decides whether the device counts down. Most actions end with textAlarmDurationBlur, so a
 * duration still being typed is committed as soon as another control is used.
 */
#include "ui/settings/GeneralTabViewController.h"

#include "base/Clock.h"
#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/StaticMethods.h"
#include "settings/LocalConfig.h"
#include "ui/controls/UiImages.h"
#include "ui/settings/SettingsDelegate.h"
#include "ui/settings/SettingsDeviceLink.h"

#include "ui_GeneralTabViewController.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace Presenter {

// The slider connections exist before loadResource runs, and valueChanged also fires for values
// set by code, which is why the loading functions block the sliders' signals.
GeneralTabViewController::GeneralTabViewController(const SettingsContext &context, QWidget *parent)
    : SettingsPage(parent)
    , m_context(context)
    , m_ui(std::make_unique<Ui::GeneralTabViewController>())
{
    m_ui->setupUi(this);
    m_ui->bgView->setClickAction([this](BackgroundView *) { textAlarmDurationBlur(); }, this);
    // The filter lets eventFilter see the field's key presses before the line edit does, and its
    // loss of focus.
    m_ui->textAlarmDuration->installEventFilter(this);

    connect(m_ui->sliderGray, &QSlider::valueChanged, this, &GeneralTabViewController::sliderGrayAction);
    connect(m_ui->sliderColor, &QSlider::valueChanged, this, &GeneralTabViewController::sliderColorAction);
    connect(m_ui->sliderSpeed, &QSlider::valueChanged, this, &GeneralTabViewController::sliderSpeedAction);
    for (QPushButton *button : zoomButtons())
        connect(button, &QPushButton::clicked, this, [this, button] { buttonMaginifierAction(button); });
    connect(m_ui->buttonLossPrevent, &QPushButton::clicked, this,
        &GeneralTabViewController::buttonLossPreventAction);
    connect(m_ui->buttonAlarm, &QPushButton::clicked, this, &GeneralTabViewController::buttonAlarmAction);
    connect(m_ui->buttonScreenTimer, &QPushButton::clicked, this,
        &GeneralTabViewController::buttonScreenCountDownAction);
    // textEdited reports typing only, not setText, so updateTimerText can rewrite the field
    // without calling itself again.
    connect(m_ui->textAlarmDuration, &QLineEdit::textEdited, this,
        &GeneralTabViewController::controlTextDidChange);
    connect(
        m_ui->buttonSizeScene, &QComboBox::activated, this, &GeneralTabViewController::buttonSizeSceneAction);
    connect(m_ui->sliderSize, &QSlider::valueChanged, this, &GeneralTabViewController::sliderSizeAction);

    // Runs only between showEvent and hideEvent; the page owns it as its parent.
    m_timeLeftTimer = new QTimer(this);
    m_timeLeftTimer->setInterval(timeLeftIntervalMs);
    connect(m_timeLeftTimer, &QTimer::timeout, this, &GeneralTabViewController::updateTimeLeft);

    loadResource();
    loadAlarm();
}

GeneralTabViewController::~GeneralTabViewController() = default;

// The position in this list carries the zoom factor: index 0 stands for 2, index 3 for 5.
// loadResource and buttonMaginifierAction both rely on the order.
QList<QPushButton *> GeneralTabViewController::zoomButtons() const
{
    return {m_ui->buttonMaginifer0, m_ui->buttonMaginifer1, m_ui->buttonMaginifer2, m_ui->buttonMaginifer3};
}

// Can run again at any time through updateDevice, so lists are cleared before they are filled. It
// also sets the size row back to the last scene in the settings, whatever scene the user had
// picked there.
void GeneralTabViewController::loadResource()
{
    LocalConfig &config = m_context.config;
    m_ui->maskView->updateScale(previewScale);
    m_ui->maskView->updateGray(config.grayLevelSpotlight());

    // Filling the controls is no user action: nothing is stored or pushed.
    {
        const QSignalBlocker color(m_ui->sliderColor);
        const QSignalBlocker gray(m_ui->sliderGray);
        const QSignalBlocker speed(m_ui->sliderSpeed);
        m_ui->sliderColor->setValue(config.laserColor());
        m_ui->laserColor->updateColor(StaticMethods::laserNSColor(config.laserColor()));
        m_ui->sliderGray->setValue(config.grayLevelSpotlight());
        m_ui->sliderSpeed->setValue(config.speedLevel());
        // Without tracking the slider reports its value on release, not during the drag, so
        // sliderSpeedAction stores the speed and sends it to the device once per drag.
        m_ui->sliderSpeed->setTracking(false);
    }

    {
        const QSignalBlocker sizes(m_ui->buttonSizeScene);
        m_ui->buttonSizeScene->clear();
        m_ui->buttonSizeScene->addItem(localized("ItemSceneSpotlight", QStringLiteral("聚光灯")));
        m_ui->buttonSizeScene->addItem(localized("ItemSceneMagnifier", QStringLiteral("放大镜")));
        m_ui->buttonSizeScene->addItem(localized("ItemSceneLaser", QStringLiteral("激光点")));
        const qint64 last = config.lastScene();
        // Scenes count from 1 and the list from 0: scene 3 selects index 2. A stored scene outside
        // 1 to 3, such as 0, becomes 1.
        m_sizeScene = last >= 1 && last <= 3 ? last : 1;
        m_ui->buttonSizeScene->setCurrentIndex(int(m_sizeScene - 1));
        m_ui->buttonSizeScene->sizeToFit();
    }
    m_ui->sliderSize->setToolTip(localized("ToolTipSceneSize", QStringLiteral("所选场景的圆圈大小")));
    m_ui->scenePreview->setGray(config.grayLevelSpotlight());
    m_ui->scenePreview->setLaserColor(StaticMethods::laserNSColor(config.laserColor()));
    loadSize();

    // The switch is a plain button with two pictures; its state lives in the settings, not in the
    // button.
    m_ui->buttonLossPrevent->setIcon(
        uiPixmap(config.lossPrevention() ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOff")));
    // The stored factor is the one in use; 2 stands for one out of range.
    radioButtonInit(zoomButtons().value(config.magnification() - 2, m_ui->buttonMaginifer0));

    const struct
    {
        QLabel *label;
        const char *key;
        const char *text;
    } captions[] = {{m_ui->labelSpotlight, "LabelSpotLightSetting", "聚光灯设置"},
        {m_ui->labelMagnifier, "LabelMagnifierSetting", "放大镜设置"},
        {m_ui->labelLossPrevent, "LabelAntiLossSetting", "防丢设置"},
        {m_ui->labelLaser, "LabelLaserSetting", "数码激光设置"},
        {m_ui->labelSpeed, "LabelSpeedSetting", "移动速度设置"},
        {m_ui->labelAlarm, "LabelTimerSwith", "定时器"},
        {m_ui->labelAlarmDuration, "LabelTimerInterval", "定时时间"}};
    for (const auto &caption : captions) {
        // The size is adjusted after the text is set, because the width depends on the
        // translation.
        caption.label->setText(localized(caption.key, QString::fromUtf8(caption.text)));
        caption.label->adjustSize();
    }
    m_ui->labelSpeedSlow->setText(localized("LabelSpeedSlow", QStringLiteral("慢")));
    m_ui->labelSpeedFast->setText(localized("LabelSpeedFast", QStringLiteral("快")));
    m_ui->labelMinute->setText(localized("LabelTimerMinute", QStringLiteral("分钟")));
    m_ui->buttonScreenTimer->setContent(localized("ButtonScreenTimer", QStringLiteral("屏幕计时")));
    m_ui->buttonScreenTimer->setToolTip(
        localized("ToolTipButtonScreenTimer", QStringLiteral("ToolTip:屏幕计时")));
}

// Brings the timer row and the device in line with the settings.
void GeneralTabViewController::loadAlarm()
{
    LocalConfig &config = m_context.config;
    setAlarm(config.timerEnable(), config.timerStart(), config.timerDuration());
    // Read after setAlarm, which switches the timer off in the settings when the count-down is
    // over. With start 1000, 600 seconds and the clock at 1700, the row has to show "off" although
    // the timer was enabled a moment before.
    const bool on = config.timerEnable();

    m_ui->buttonAlarm->setEnabled(true);
    m_ui->labelAlarm->setEnabled(true);
    m_ui->labelAlarmDuration->setEnabled(true);
    m_ui->buttonScreenTimer->setEnabled(on);

    m_ui->buttonAlarm->setIcon(uiPixmap(on ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOff")));
    m_ui->textAlarmDuration->setVisible(on);
    m_ui->labelMinute->setVisible(on);
    // The settings hold seconds, the field shows whole minutes: 300 appears as 5.
    m_ui->textAlarmDuration->setText(QString::number(config.timerDuration() / 60));
    setDurationColor(committedColor);

    updateTimeLeft();
    // Runs from the event loop after loading has finished. With this page as context, the call is
    // dropped if the page is destroyed first.
    QTimer::singleShot(10, this, &GeneralTabViewController::textAlarmDurationBlur);
}

// Polls the device for the seconds left. With none left, or with the timer switched off, the text
// stays empty and the label goes blank.
void GeneralTabViewController::updateTimeLeft()
{
    const quint32 left = m_context.device.alarmRemaining();
    const bool paused = m_context.device.isAlarmPaused();
    QString text;
    if (left > 0 && m_context.config.timerEnable()) {
        text = OverlayGeometry::countdownText(left);
        if (paused)
            text = localized("LabelTimerPaused", QStringLiteral("已暂停")) + QLatin1Char(' ') + text;
    }
    // This runs twice a second, so the label is touched only when its text differs.
    if (m_ui->labelTimeLeft->text() != text)
        m_ui->labelTimeLeft->setText(text);
}

void GeneralTabViewController::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    // Reads the size again, so a level stored while the page was hidden appears on the slider. The
    // chosen scene stays as it was.
    loadSize();
    updateTimeLeft();
    m_timeLeftTimer->start();
}

void GeneralTabViewController::hideEvent(QHideEvent *event)
{
    m_timeLeftTimer->stop();
    SettingsPage::hideEvent(event);
}

// Scene 2 is the magnifier and 3 the laser; 1 and any other number fall to the spotlight, matching
// the last branch of sliderSizeAction.
int GeneralTabViewController::sizeLevel(qint64 scene) const
{
    const LocalConfig &config = m_context.config;
    switch (scene) {
    case 2:
        return config.scaleLevelMagnifier();
    case 3:
        return config.scaleLevelLaser();
    default:
        return config.scaleLevelSpotlight();
    }
}

void GeneralTabViewController::loadSize()
{
    const int level = sizeLevel(m_sizeScene);
    {
        // Without the blocker, setting the slider would run sliderSizeAction and store the level
        // just read. The preview misses that signal too, so it is updated by hand below.
        const QSignalBlocker blocker(m_ui->sliderSize);
        m_ui->sliderSize->setValue(level);
    }
    m_ui->scenePreview->setScene(m_sizeScene, level);
}

void GeneralTabViewController::buttonSizeSceneAction(int index)
{
    // Turns the list index into a scene number within 1 to 3: index 1 gives 2, and -1 (no
    // selection) gives 1. The choice is not stored; it only decides which size the slider edits.
    m_sizeScene = qBound(1, index + 1, 3);
    loadSize();
}

void GeneralTabViewController::sliderSizeAction()
{
    const int level = m_ui->sliderSize->value();
    // With a delegate the new size goes to it alone and this page writes no setting; without one
    // the page stores the level itself.
    if (m_context.delegate) {
        m_context.delegate->setSceneSize(m_sizeScene, level);
    } else if (m_sizeScene == 2) {
        m_context.config.setScaleLevelMagnifier(level);
    } else if (m_sizeScene == 3) {
        m_context.config.setScaleLevelLaser(level);
    } else {
        m_context.config.setScaleLevelSpotlight(level);
    }
    m_ui->scenePreview->setScene(m_sizeScene, level);
}

// With timerOnly the sliders, zoom buttons and captions are left alone, and only the timer row is
// reloaded.
void GeneralTabViewController::updateDevice(bool timerOnly)
{
    if (!timerOnly)
        loadResource();
    loadAlarm();
}

void GeneralTabViewController::sliderGrayAction()
{
    const qint64 v = m_ui->sliderGray->value();
    logWrite("当前灰度系数: %ld", long(v));
    m_context.config.setGrayLevelSpotlight(int(v));
    m_ui->maskView->updateGray(v);
    m_ui->scenePreview->setGray(v);
    if (m_context.delegate)
        m_context.delegate->updateGray(v);
    // Commits a duration still being typed. It also takes the keyboard focus from whichever widget
    // of the window has it.
    textAlarmDurationBlur();
}

void GeneralTabViewController::sliderColorAction()
{
    const qint64 v = m_ui->sliderColor->value();
    logWrite("当前颜色系数: %ld", long(v));
    // The slider position is stored, not the colour; laserNSColor turns the position into the
    // colour that the previews and the delegate receive.
    m_context.config.setLaserColor(int(v));
    const QColor color = StaticMethods::laserNSColor(v);
    m_ui->laserColor->updateColor(color);
    m_ui->scenePreview->setLaserColor(color);
    if (m_context.delegate)
        m_context.delegate->updateColor(color);
    textAlarmDurationBlur();
}

void GeneralTabViewController::sliderSpeedAction()
{
    const qint64 v = m_ui->sliderSpeed->value();
    logWrite("当前移动速度系数: %ld", long(v));
    m_context.config.setSpeedLevel(int(v));
    // The device takes the speed as one byte, so only the low eight bits are passed.
    m_context.device.setSpeed(quint8(v & 0xFF));
    textAlarmDurationBlur();
}

void GeneralTabViewController::buttonMaginifierAction(QPushButton *sender)
{
    // A checkable button toggles itself when clicked, so clicking the selected one would uncheck
    // it. Setting the whole group again restores the check mark.
    radioButtonInit(sender);
    const int index = int(zoomButtons().indexOf(sender));
    const int factor = index >= 0 ? index + 2 : 2;
    m_context.config.setMagnification(factor);
    logWrite("放大倍数: %d", factor);
    if (m_context.delegate)
        m_context.delegate->updateMagnification(factor);
    textAlarmDurationBlur();
}

void GeneralTabViewController::buttonLossPreventAction()
{
    const bool on = !m_context.config.lossPrevention();
    m_ui->buttonLossPrevent->setIcon(uiPixmap(on ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOff")));
    logWrite("防丢开关: %@", on ? QStringLiteral("开") : QStringLiteral("关"));
    m_context.config.setLossPrevention(on);
    textAlarmDurationBlur();
}

// Flips the stored switch. Either way the start time becomes now, so switching on begins a full
// count-down instead of continuing an earlier one.
void GeneralTabViewController::buttonAlarmAction()
{
    LocalConfig &config = m_context.config;
    const bool old = config.timerEnable();
    const bool on = !old;
    m_ui->buttonAlarm->setIcon(uiPixmap(on ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOff")));
    m_ui->textAlarmDuration->setVisible(on);
    m_ui->labelMinute->setVisible(on);
    m_ui->buttonScreenTimer->setEnabled(on);
    config.setTimerEnable(on);
    // Has to be cleared before setAlarm, which would otherwise take the timer as paused and disarm
    // the device.
    config.setTimerPausedRemaining(0);
    const qint64 now = m_context.clock.unixSeconds();
    config.setTimerStart(now);
    setAlarm(on, now, config.timerDuration());
    updateTimeLeft();
}

void GeneralTabViewController::buttonScreenCountDownAction()
{
    // A typed duration is committed before the delegate opens the screen timer.
    textAlarmDurationBlur();
    if (m_context.delegate)
        m_context.delegate->openScreenTimer();
}

void GeneralTabViewController::textAlarmDurationAction()
{
    setDurationColor(committedColor);
    textAlarmDurationBlur();
}

// Runs on each edit by the user. Emptying the field reads as 0, which updateTimerText immediately
// turns into a shown 1.
void GeneralTabViewController::controlTextDidChange()
{
    updateTimerText(durationValue());
}

// Stores the field's duration, at least one minute, and restarts the count-down if it changed.
void GeneralTabViewController::controlTextDidEndEditing()
{
    // textAlarmDurationBlur below calls back into this method, both directly and through the
    // focus-out event, so without this guard the two would recurse without end.
    if (m_committing)
        return;
    m_committing = true;
    LocalConfig &config = m_context.config;
    const qint64 seconds = qMax<qint64>(1, durationValue()) * 60;
    // An unchanged duration must not restart the timer, since moving a slider also leads here.
    // With 300 stored, a field showing 5 changes nothing; one showing 10 stores 600 and starts
    // again from now.
    if (seconds != config.timerDuration()) {
        config.setTimerDuration(int(seconds));
        const qint64 now = m_context.clock.unixSeconds();
        config.setTimerStart(now);
        config.setTimerPausedRemaining(0);
        setAlarm(config.timerEnable(), now, seconds);
        updateTimeLeft();
    }
    // What the field shows is stored now.
    setDurationColor(committedColor);
    textAlarmDurationBlur();
    m_committing = false;
}

// False leaves the key to the line edit. The arrows change only the shown text, between 1 and the
// field's maximum; the value is stored when editing ends.
bool GeneralTabViewController::doCommand(int key)
{
    const qint64 value = durationValue();
    switch (key) {
    case Qt::Key_Up:
        if (quint64(value) >= m_ui->textAlarmDuration->max())
            return false;
        updateTimerText(value + 1);
        return true;
    case Qt::Key_Down:
        if (value < 2)
            return false;
        updateTimerText(value - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Since true is returned, Tab does not move on to the next control: the field is committed
        // and the focus cleared.
        textAlarmDurationAction();
        return true;
    default:
        return false;
    }
}

void GeneralTabViewController::updateTimerText(qint64 minutes)
{
    // Zero is shown as 1, the shortest duration that can be committed. The edited colour then
    // stays until a commit sets the other one.
    const qint64 shown = minutes == 0 ? 1 : minutes;
    if (shown != m_context.config.timerDuration() / 60)
        setDurationColor(editedColor);
    const QString text = QString::number(shown);
    // setText moves the cursor to the end, so text that already matches is left alone while the
    // user types.
    if (m_ui->textAlarmDuration->text() != text)
        m_ui->textAlarmDuration->setText(text);
}

void GeneralTabViewController::textAlarmDurationBlur()
{
    if (QWidget *focus = window()->focusWidget())
        focus->clearFocus();
    // Ending the editing commits the field, also when it never had the
    // keyboard focus (the focus-out above then never comes).
    controlTextDidEndEditing();
}

// May change the settings as well as the device, so callers that show the switch have to read
// timerEnable afterwards. Callers that start a new count-down clear the paused seconds first, or
// the branch below would disarm it.
void GeneralTabViewController::setAlarm(bool enabled, qint64 start, qint64 seconds)
{
    // A paused count-down keeps its seconds in the settings, not in the
    // device, however long ago it started.
    if (m_context.config.timerPausedRemaining() > 0) {
        m_context.device.setAlarm(false, 0, 0);
        return;
    }
    const qint64 now = m_context.clock.unixSeconds();
    // A start of 0 is not treated as a finished count-down. Otherwise the end second itself counts
    // as over: start 1000 with 300 seconds is still armed at 1299 and switched off at 1300.
    if (start != 0 && start + seconds <= now) {
        m_context.config.setTimerStart(0);
        m_context.config.setTimerEnable(false);
        enabled = false;
    }
    // The bound keeps the conversion to 32 bits from wrapping: a negative duration becomes 0.
    m_context.device.setAlarm(enabled, start, quint32(qBound<qint64>(0, seconds, UINT32_MAX)));
}

// Exclusive selection is done by hand here. setChecked does not emit clicked, so this cannot
// trigger buttonMaginifierAction.
void GeneralTabViewController::radioButtonInit(QPushButton *button)
{
    for (QPushButton *each : zoomButtons()) {
        each->setCheckable(true);
        each->setChecked(each == button);
        each->setIcon(
            uiPixmap(each == button ? QStringLiteral("RadioButtonOn") : QStringLiteral("RadioButtonOff")));
    }
}

void GeneralTabViewController::setDurationColor(const QColor &color)
{
    // Kept besides the style sheet so that durationTextColor can report it without parsing the
    // sheet.
    m_durationColor = color;
    m_ui->textAlarmDuration->setStyleSheet(
        QStringLiteral("QLineEdit { background: #2E3445; border: 1px solid #606987; border-radius: 4px;"
                       " font-size: 13px; color: %1; }")
            .arg(color.name()));
}

// The minutes in the field; empty text or text that is no number gives 0, which the callers raise
// to 1 or refuse to lower.
qint64 GeneralTabViewController::durationValue() const
{
    return m_ui->textAlarmDuration->text().toLongLong();
}

bool GeneralTabViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->textAlarmDuration) {
        if (event->type() == QEvent::KeyPress && doCommand(static_cast<QKeyEvent *>(event)->key()))
            return true;
        // The focus-out is acted on but not consumed, so the line edit still gets it.
        if (event->type() == QEvent::FocusOut)
            controlTextDidEndEditing();
    }
    return SettingsPage::eventFilter(watched, event);
}

void GeneralTabViewController::keyPressEvent(QKeyEvent *event)
{
    // Return pressed elsewhere on the page starts editing the duration. In the field itself,
    // eventFilter has already consumed the key and ended the editing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_ui->textAlarmDuration->setFocus();
        return;
    }
    SettingsPage::keyPressEvent(event);
}

} // namespace Presenter
