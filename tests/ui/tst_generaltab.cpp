/*
 * Drives the General page of the settings window with simulated keys, clicks and slider moves and
 * checks what comes out at its other ends. A test first puts values into the fixture's store, then
 * builds the page, which reads them while it is constructed, and only then acts on the controls.
 * Results are looked for in the store, in the calls recorded by the fake device and delegate, in
 * the page's own widgets and in the log. Building the page already sends the device an alarm, so
 * tests of later alarms clear the record in between.
 */
#include "overlays/LaserColorView.h"
#include "overlays/StaticMethods.h"
#include "ui/controls/BRNumberField.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/GradientSlider.h"
#include "ui/settings/GeneralTabViewController.h"
#include "ui/settings/MaskView.h"
#include "ui/settings/ScenePreview.h"

#include "SettingsFixture.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"
#include "ui_GeneralTabViewController.h"

#include <QSettings>
#include <QTest>

#include <limits>

using namespace Presenter;

// Qt Test runs the private slots in the order they are declared and feeds a slot the rows of the
// one with the same name and _data at its end. Each test makes its own fixture, so no stored value
// passes from one to the next.
class GeneralTabTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyDurationShowsOne_data();
    void emptyDurationShowsOne();
    void arrowsStopAtTheLimits_data();
    void arrowsStopAtTheLimits();
    void commitRearmsTheCountDown();
    void unchangedCommitKeepsTheCountDown();
    void timerSwitch_data();
    void timerSwitch();
    void timerThatRanOutIsOff();
    void damagedNumbersLoad();
    void slidersPushLive();
    void zoomButtons_data();
    void zoomButtons();
    void antiLossSwitch();
    void screenTimerButton();
    void maskPreview();
    void sizeRow_data();
    void sizeRow();
};

// The colour tells whether the shown minutes differ from the stored ones. Emptying the field gives
// 1: against 420 stored seconds (7 minutes) that is an edit, against 60 seconds it equals what is
// stored and keeps the committed colour.
void GeneralTabTest::emptyDurationShowsOne_data()
{
    QTest::addColumn<int>("storedSeconds");
    QTest::addColumn<QColor>("color");
    QTest::newRow("7 minutes stored: edited") << 420 << GeneralTabViewController::editedColor;
    QTest::newRow("1 minute stored: as stored") << 60 << GeneralTabViewController::committedColor;
}

void GeneralTabTest::emptyDurationShowsOne()
{
    QFETCH(int, storedSeconds);
    QFETCH(QColor, color);
    SettingsFixture fixture;
    fixture.config->setTimerDuration(storedSeconds);
    GeneralTabViewController page(fixture.context());
    BRNumberField *field = page.ui().textAlarmDuration;
    QCOMPARE(field->text(), QString::number(storedSeconds / 60));
    QCOMPARE(page.durationTextColor(), GeneralTabViewController::committedColor);

    // With the whole text selected a single Backspace empties the field, and the page is expected
    // to fill in 1 at once, before any commit.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("1"));
    QCOMPARE(page.durationTextColor(), color);
}

// The range is 1 to 999 minutes. The last column is what doCommand() returns: true when the key
// moved the number, false at a limit, where the text stays as it was. 998 and 2 are the last
// values from which a step still succeeds.
void GeneralTabTest::arrowsStopAtTheLimits_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("handled");
    QTest::newRow("up") << "5" << int(Qt::Key_Up) << "6" << true;
    QTest::newRow("down") << "5" << int(Qt::Key_Down) << "4" << true;
    QTest::newRow("up to the maximum") << "998" << int(Qt::Key_Up) << "999" << true;
    QTest::newRow("up at the maximum") << "999" << int(Qt::Key_Up) << "999" << false;
    QTest::newRow("down at 1") << "1" << int(Qt::Key_Down) << "1" << false;
    QTest::newRow("down at 2") << "2" << int(Qt::Key_Down) << "1" << true;
}

void GeneralTabTest::arrowsStopAtTheLimits()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(bool, handled);
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    BRNumberField *field = page.ui().textAlarmDuration;
    QCOMPARE(field->max(), quint64(999));
    field->setText(start);
    // The command is called directly first, because a key click does not give back whether the key
    // was handled. The text is then reset for the run through the keyboard, or the second step
    // would start from the first one's result.
    QCOMPARE(page.doCommand(key), handled);
    QCOMPARE(field->text(), shown);

    // The same through the keyboard.
    field->setText(start);
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(field->text(), shown);
    // Nothing is stored before a commit.
    QCOMPARE(fixture.config->timerDuration(), 420);
}

// Return commits the typed minutes and starts the count-down afresh from the present moment.
// Typing 30 stores 30 * 60 = 1800 seconds, and the device gets exactly one alarm with the new
// start.
void GeneralTabTest::commitRearmsTheCountDown()
{
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    page.show();
    BRNumberField *field = page.ui().textAlarmDuration;
    // Forgets the alarm sent while the page was opened. The clock then moves on by 100 seconds, so
    // a start taken at opening could not pass for one taken at the commit.
    fixture.device.alarms.clear();
    fixture.clock.advance(100);
    const qint64 now = SettingsFixture::now + 100;

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("30"));
    QCOMPARE(field->text(), QStringLiteral("30"));
    QCOMPARE(page.durationTextColor(), GeneralTabViewController::editedColor);
    QTest::keyClick(field, Qt::Key_Return);

    QCOMPARE(fixture.config->timerDuration(), 1800);
    QCOMPARE(fixture.config->timerStart(), now);
    QCOMPARE(fixture.device.alarms, QList<FakeDeviceLink::Alarm>({{true, now, 1800}}));
    QCOMPARE(page.durationTextColor(), GeneralTabViewController::committedColor);
    QVERIFY(!field->hasFocus());
}

// Both ways in which an edit can end are called without any change of the text. No alarm may
// follow, since arming again would restart a count-down that is already running.
void GeneralTabTest::unchangedCommitKeepsTheCountDown()
{
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    fixture.device.alarms.clear();
    page.textAlarmDurationAction();
    page.controlTextDidEndEditing();
    QVERIFY(fixture.device.alarms.isEmpty());
}

void GeneralTabTest::timerSwitch_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("default 7 minutes") << 7;
    QTest::newRow("30 minutes") << 30;
}

// Switches the timer on and off again from a store that has it off. Both clicks must reach the
// device with the current time as start and the stored duration, so the alarm for off carries the
// duration too.
void GeneralTabTest::timerSwitch()
{
    QFETCH(int, minutes);
    SettingsFixture fixture;
    fixture.config->setTimerEnable(false);
    fixture.config->setTimerDuration(minutes * 60);
    GeneralTabViewController page(fixture.context());
    Ui::GeneralTabViewController &ui = page.ui();
    // The page is not shown in this test, so isVisible() would be false for all its widgets;
    // isHidden() tells whether the field itself was hidden.
    QVERIFY(ui.textAlarmDuration->isHidden());
    QVERIFY(!ui.buttonScreenTimer->isEnabled());
    fixture.device.alarms.clear();

    QTest::mouseClick(ui.buttonAlarm, Qt::LeftButton);
    QVERIFY(fixture.config->timerEnable());
    QCOMPARE(fixture.config->timerStart(), SettingsFixture::now);
    QVERIFY(!ui.textAlarmDuration->isHidden());
    QVERIFY(ui.buttonScreenTimer->isEnabled());
    QCOMPARE(fixture.device.alarms,
        QList<FakeDeviceLink::Alarm>({{true, SettingsFixture::now, quint32(minutes * 60)}}));

    // Five seconds later the start in the alarm must be five higher, which tells the time of this
    // click from that of the first.
    fixture.clock.advance(5);
    QTest::mouseClick(ui.buttonAlarm, Qt::LeftButton);
    QVERIFY(!fixture.config->timerEnable());
    QVERIFY(ui.textAlarmDuration->isHidden());
    QVERIFY(!ui.buttonScreenTimer->isEnabled());
    QCOMPARE(fixture.device.alarms.last(),
        FakeDeviceLink::Alarm({false, SettingsFixture::now + 5, quint32(minutes * 60)}));
}

// A stored count-down is judged when the page is built. Here it began 1000 seconds ago and lasts
// 420, so it ended 580 seconds ago: the setting is turned off and the device is told so with the
// old start. The second fixture began 60 seconds ago, has 360 seconds left and stays on.
void GeneralTabTest::timerThatRanOutIsOff()
{
    SettingsFixture fixture;
    const qint64 start = SettingsFixture::now - 1000;
    fixture.config->setTimerEnable(true);
    fixture.config->setTimerStart(start);
    fixture.config->setTimerDuration(420);
    GeneralTabViewController page(fixture.context());
    QVERIFY(!fixture.config->timerEnable());
    QCOMPARE(fixture.device.alarms.first(), FakeDeviceLink::Alarm({false, start, 420}));
    QVERIFY(page.ui().textAlarmDuration->isHidden());
    QVERIFY(!page.ui().buttonScreenTimer->isEnabled());

    // Still running: armed as stored.
    SettingsFixture running;
    running.config->setTimerStart(SettingsFixture::now - 60);
    GeneralTabViewController other(running.context());
    QVERIFY(running.config->timerEnable());
    QCOMPARE(running.device.alarms.first(), FakeDeviceLink::Alarm({true, SettingsFixture::now - 60, 420}));
}

void GeneralTabTest::damagedNumbersLoad()
{
    // As a hand-edited file may hold them: every number at an end of its type.
    SettingsFixture fixture;
    // Writing to the QSettings object goes past the setters of LocalConfig, so the page has to
    // cope with whatever numbers lie there.
    QSettings &stored = fixture.config->deviceData();
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 least = std::numeric_limits<qint64>::min();
    stored.setValue("TimerEnable", true);
    stored.setValue("TimerStart", most);
    stored.setValue("TimerDuration", most);
    stored.setValue("GrayLevelSpotlight", most);
    stored.setValue("SpeedLevel", least);
    stored.setValue("LaserColor", most);
    stored.setValue("Maginification", least);
    fixture.config->setDefault();

    GeneralTabViewController page(fixture.context());
    Ui::GeneralTabViewController &ui = page.ui();
    // The latest start the page may pass on is the last second of the year 9999 in UTC. That lies
    // in the future, so the timer counts as still running and the alarm stays enabled. The
    // duration ends at 999 minutes, which is 59940 seconds; the sliders stop at their own ends.
    const qint64 latest = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
    QCOMPARE(fixture.device.alarms.first(), FakeDeviceLink::Alarm({true, latest, 999 * 60}));
    QCOMPARE(ui.textAlarmDuration->text(), "999");
    QCOMPARE(ui.sliderGray->value(), 100);
    QCOMPARE(ui.sliderSpeed->value(), 0);
    QCOMPARE(ui.sliderColor->value(), ui.sliderColor->maximum());
}

// A moved slider must take effect at once in the store, in the preview beside it and at the
// receiver: gray and colour go to the delegate, speed goes to the device.
void GeneralTabTest::slidersPushLive()
{
    // Opened before the sliders move, so that take() further down has their lines.
    Testing::LogTail log;
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    Ui::GeneralTabViewController &ui = page.ui();
    // Filling the page pushed nothing.
    QVERIFY(fixture.delegate.grays.isEmpty());
    QVERIFY(fixture.device.speeds.isEmpty());
    QCOMPARE(ui.sliderGray->value(), 75);
    // Without tracking a QSlider being dragged reports its value on release, so the device is not
    // sent every step on the way. setValue() still reports at once, which is why the speed check
    // below needs no release.
    QVERIFY(!ui.sliderSpeed->hasTracking());

    ui.sliderGray->setValue(40);
    QCOMPARE(fixture.config->grayLevelSpotlight(), 40);
    QCOMPARE(ui.maskView->gray(), 40);
    QCOMPARE(fixture.delegate.grays, QList<qint64>({40}));

    ui.sliderColor->setValue(150);
    QCOMPARE(fixture.config->laserColor(), 150);
    QCOMPARE(fixture.delegate.colors, QList<QColor>({StaticMethods::laserNSColor(150)}));
    QCOMPARE(ui.laserColor->color(), StaticMethods::laserNSColor(150));

    ui.sliderSpeed->setValue(80);
    QCOMPARE(fixture.config->speedLevel(), 80);
    QCOMPARE(fixture.device.speeds, QList<quint8>({80}));

    const QStringList lines = log.take();
    QVERIFY(lines.contains(QStringLiteral("当前灰度系数: 40")));
    QVERIFY(lines.contains(QStringLiteral("当前颜色系数: 150")));
    QVERIFY(lines.contains(QStringLiteral("当前移动速度系数: 80")));
}

// Button i stands for the factor i + 2, so a stored 4 marks button 2. A factor that has no button,
// such as 9, marks the first.
void GeneralTabTest::zoomButtons_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("marked"); // index of the marked button
    QTest::newRow("2x") << 2 << 0;
    QTest::newRow("3x") << 3 << 1;
    QTest::newRow("4x") << 4 << 2;
    QTest::newRow("5x") << 5 << 3;
    QTest::newRow("out of range") << 9 << 0;
}

void GeneralTabTest::zoomButtons()
{
    QFETCH(int, stored);
    QFETCH(int, marked);
    Testing::LogTail log;
    SettingsFixture fixture;
    fixture.config->setMagnification(stored);
    auto page = std::make_unique<GeneralTabViewController>(fixture.context());
    // Looks the buttons up anew at each call, because the page is replaced further down and
    // pointers taken from the first one would then dangle.
    const auto buttons = [&page] {
        Ui::GeneralTabViewController &ui = page->ui();
        return QList<QPushButton *>{
            ui.buttonMaginifer0, ui.buttonMaginifer1, ui.buttonMaginifer2, ui.buttonMaginifer3};
    };
    // The page opens with the stored factor marked.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buttons()[i]->isChecked(), i == marked);

    // Picks the next button round, so the click always changes something: for a stored 5 the
    // marked index is 3, the other is (3 + 1) % 4 = 0, and the factor to expect is 2.
    const int other = (marked + 1) % 4;
    QTest::mouseClick(buttons()[other], Qt::LeftButton);
    QCOMPARE(fixture.config->magnification(), other + 2);
    QCOMPARE(fixture.delegate.magnifications, QList<qint64>({other + 2}));
    QVERIFY(log.take().contains(QStringLiteral("放大倍数: %1").arg(other + 2)));

    // After a restart: a new store on the same folder, a new page.
    page.reset();
    // The page is already gone at this point, as it was built on the store that this assignment
    // destroys. The same two paths make the new store read what the old one left behind.
    fixture.config = std::make_unique<LocalConfig>(fixture.folder.filePath(QStringLiteral("config")),
        fixture.folder.filePath(QStringLiteral("cache")), fixture.clock);
    // A fresh context is needed here, as the earlier one was made from the former store.
    page = std::make_unique<GeneralTabViewController>(fixture.context());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buttons()[i]->isChecked(), i == other);
}

// The switch is on in a new store, so two clicks turn it off and on again. The filter keeps just
// the lines about this switch, in order, and other messages of the page do not disturb the
// comparison.
void GeneralTabTest::antiLossSwitch()
{
    Testing::LogTail log;
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    QVERIFY(fixture.config->lossPrevention());
    QTest::mouseClick(page.ui().buttonLossPrevent, Qt::LeftButton);
    QVERIFY(!fixture.config->lossPrevention());
    QTest::mouseClick(page.ui().buttonLossPrevent, Qt::LeftButton);
    QVERIFY(fixture.config->lossPrevention());
    const QStringList lines = log.take();
    QCOMPARE(lines.filter(QStringLiteral("防丢开关")),
        QStringList({QStringLiteral("防丢开关: 关"), QStringLiteral("防丢开关: 开")}));
}

// Relies on the timer being on in a new store: with the timer off this button is disabled, and the
// click would do nothing.
void GeneralTabTest::screenTimerButton()
{
    SettingsFixture fixture;
    GeneralTabViewController page(fixture.context());
    QTest::mouseClick(page.ui().buttonScreenTimer, Qt::LeftButton);
    QCOMPARE(fixture.delegate.screenTimers, 1);
    QCOMPARE(page.ui().buttonScreenTimer->content(), QStringLiteral("屏幕计时"));
}

// Checks the preview by its pixels and by its path. The mask darkens everything outside a centred
// disc, and the gray level sets how opaque that darkness is.
void GeneralTabTest::maskPreview()
{
    SettingsFixture fixture;
    fixture.config->setGrayLevelSpotlight(100);
    GeneralTabViewController page(fixture.context());
    MaskView *mask = page.ui().maskView;
    QCOMPARE(mask->scale(), 62);
    QCOMPARE(mask->gray(), 100);

    QImage image(mask->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so a pixel the mask does not paint
    // keeps the transparency of the fill and reads as alpha 0.
    mask->render(&image, {}, {}, QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 0); // the clear disc
    QCOMPARE(image.pixelColor(2, 2).alpha(), 255); // fully dark at level 100

    mask->updateGray(0);
    // Painting blends over what is there, so the fully dark picture has to be wiped before the
    // lighter one is drawn. Level 0 still darkens by a tenth: 0.1 * 255 = 25.5, rounded to 26.
    image.fill(Qt::transparent);
    mask->render(&image, {}, {}, QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(2, 2).alpha(), qRound(0.1 * 255));

    // The disc: (0.05 + 0.95 * 62 / 100) of the height, centred.
    const QRectF disc = MaskView::maskPath(QSizeF(272, 186), 62).boundingRect();
    QCOMPARE(disc, QRectF(0, 0, 272, 186)); // the outer rectangle bounds it
    // 0.05 + 0.95 * 0.62 = 0.639, and 0.639 * 186 gives a diameter of about 118.9 and a radius of
    // about 59.4. From the centre (136, 93) a point one pixel inside that radius lies in the hole,
    // and one pixel beyond it lies in the mask.
    const qreal d = (0.05 + 0.95 * 0.62) * 186;
    QVERIFY(!MaskView::maskPath(QSizeF(272, 186), 62).contains(QPointF(136 + d / 2 - 1, 93)));
    QVERIFY(MaskView::maskPath(QSizeF(272, 186), 62).contains(QPointF(136 + d / 2 + 1, 93)));
}

// The size row shows the chosen scene's stored level, and the slider stores
// it where the aperture keys do, through the delegate when there is one.
void GeneralTabTest::sizeRow_data()
{
    // Scene numbers start at 1 and the choices of the row at 0, so scene is index + 1. The last
    // row builds the page without a delegate, when the page has to store the level itself.
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("scene");
    QTest::addColumn<bool>("withDelegate");
    QTest::newRow("spotlight") << 0 << qint64(1) << true;
    QTest::newRow("magnifier") << 1 << qint64(2) << true;
    QTest::newRow("laser dot") << 2 << qint64(3) << true;
    QTest::newRow("magnifier, no delegate yet") << 1 << qint64(2) << false;
}

void GeneralTabTest::sizeRow()
{
    QFETCH(int, index);
    QFETCH(qint64, scene);
    QFETCH(bool, withDelegate);
    SettingsFixture fixture;
    // Three different levels, so that the value shown also tells which scene it was read from.
    fixture.config->setScaleLevelSpotlight(11);
    fixture.config->setScaleLevelMagnifier(22);
    fixture.config->setScaleLevelLaser(33);
    fixture.config->setLastScene(3);
    SettingsContext context = fixture.context();
    if (!withDelegate)
        context.delegate = nullptr;
    GeneralTabViewController page(context);
    // It opens on the scene used last.
    QCOMPARE(page.sizeScene(), qint64(3));
    QCOMPARE(page.ui().sliderSize->value(), 33);

    page.buttonSizeSceneAction(index);
    QCOMPARE(page.sizeScene(), scene);
    const int stored[] = {11, 22, 33};
    QCOMPARE(page.ui().sliderSize->value(), stored[index]);
    QCOMPARE(page.ui().scenePreview->level(), qint64(stored[index]));
    QVERIFY(fixture.delegate.sceneSizes.isEmpty()); // showing is no change

    page.ui().sliderSize->setValue(100);
    QCOMPARE(page.ui().scenePreview->level(), qint64(100));
    QCOMPARE(page.ui().scenePreview->scene(), scene);
    // With a delegate the change is looked for in its record. Without one it must be in the store,
    // at the chosen scene alone, while the other two keep their levels.
    if (withDelegate) {
        QCOMPARE(fixture.delegate.sceneSizes, (QList<std::pair<qint64, int>>{{scene, 100}}));
    } else {
        const int levels[] = {fixture.config->scaleLevelSpotlight(), fixture.config->scaleLevelMagnifier(),
            fixture.config->scaleLevelLaser()};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(levels[i], i == index ? 100 : stored[i]);
    }
    // The slider ends at the stored range.
    page.ui().sliderSize->setValue(101);
    // 101 is cut to the slider's maximum of 100.
    QCOMPARE(page.ui().sliderSize->value(), 100);
}

// The test class is declared in this .cpp file, so the output of moc has to be included here,
// after the class; without it the Q_OBJECT parts would be undefined when linking.
PRESENTER_TEST_MAIN(GeneralTabTest)
#include "tst_generaltab.moc"
