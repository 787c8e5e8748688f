/*
 * Drives the settings view and its window through clicks, key presses and direct calls, over a new
 * SettingsFixture for each test that needs one. Tests change the fixture's device or config first,
 * then call the view or let its timer run, and compare what the view shows, what the config stores
 * and what the delegate was told. The battery and size level tests are tables, with one row for
 * each case. The last test swaps in a page that records its calls, to show which notices travel
 * from the window through the view to a page.
 */
#include "ui/controls/TabButton.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SettingsPage.h"

#include "SettingsFixture.h"
#include "tests/support/TestMain.h"

#include <QSettings>
#include <QTest>

#include <limits>

using namespace Presenter;

class SettingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void tabSelectionWithShareGated();
    void idLabelBeforeAndAfterIdentity();
    void batteryTable_data();
    void batteryTable();
    void batteryWarningBlinks();
    void sizeLevelSteps_data();
    void sizeLevelSteps();
    void escapeHidesOnlyTheSettingsWindow();
    void installedPageGetsTheNotices();
};

void SettingWindowTest::tabSelectionWithShareGated()
{
    SettingsFixture fixture;
    SettingViewController view(fixture.context());
    QCOMPARE(view.currentPage(), int(SettingViewController::General));
    QVERIFY(view.tabButton(SettingViewController::General)->selected());

    QTest::mouseClick(view.tabButton(SettingViewController::Key), Qt::LeftButton);
    QCOMPARE(view.currentPage(), int(SettingViewController::Key));
    QVERIFY(view.tabButton(SettingViewController::Key)->selected());
    QVERIFY(!view.tabButton(SettingViewController::General)->selected());

    TabButton *share = view.tabButton(SettingViewController::Share);
    // The Share tab is checked at the edges of its gate: 95 leaves it enabled, 96 turns it off,
    // and 160 turns it on again and clears the tooltip.
    view.setFirmwareVersion(95); // too old to say anything
    QVERIFY(share->isEnabled());
    view.setFirmwareVersion(96);
    QVERIFY(!share->isEnabled());
    QCOMPARE(share->toolTip(), QStringLiteral("当前型号翻页笔不支持该项功能"));

    QTest::mouseClick(share, Qt::LeftButton);
    // A disabled widget does not act on mouse clicks, so the click above cannot show whether the
    // handler refuses by itself. This call goes straight to it.
    view.tabButtonClick(share); // also when asked directly
    QCOMPARE(view.currentPage(), int(SettingViewController::Key));
    QVERIFY(!share->selected());
    QVERIFY(view.tabButton(SettingViewController::Key)->selected());

    view.setFirmwareVersion(160);
    QVERIFY(share->isEnabled());
    QVERIFY(share->toolTip().isEmpty());
    QTest::mouseClick(share, Qt::LeftButton);
    QCOMPARE(view.currentPage(), int(SettingViewController::Share));

    QTest::mouseClick(view.tabButton(SettingViewController::Support), Qt::LeftButton);
    QCOMPARE(view.currentPage(), int(SettingViewController::Support));
    // Counts over all four tabs, so a tab that stays marked after another is chosen is noticed
    // too.
    int selected = 0;
    for (auto page : {SettingViewController::General, SettingViewController::Key,
             SettingViewController::Share, SettingViewController::Support})
        selected += view.tabButton(page)->selected() ? 1 : 0;
    QCOMPARE(selected, 1);
}

void SettingWindowTest::idLabelBeforeAndAfterIdentity()
{
    SettingsFixture fixture;
    SettingViewController view(fixture.context());
    QVERIFY(!view.isLabelIdShown());
    // This text can be seen only before the event loop runs. The waiting compare below runs the
    // loop, which lets the first refresh happen.
    QCOMPARE(view.labelIdText(), QStringLiteral("ID:0"));
    // The first refresh replaces the start text.
    QTRY_COMPARE_WITH_TIMEOUT(view.labelIdText(), QStringLiteral("--------"), 1000);

    fixture.device.deviceId = QStringLiteral("-123456789");
    // With false the new ID is taken over at once, so no wait is needed. The leading minus sign is
    // part of the text and must be kept.
    view.updateDevice(false);
    QCOMPARE(view.labelIdText(), QStringLiteral("-123456789"));

    // Each call flips the label between shown and hidden.
    view.showIdInfo();
    QVERIFY(view.isLabelIdShown());
    view.showIdInfo();
    QVERIFY(!view.isLabelIdShown());
}

// The state is decided before the level. State 2 gives the full picture and state 1 the charging
// one, even at level 0. State 0 shows bars for levels 1 to 5, but blinks when the low flag is set
// or the level is outside that range: level 4 with the flag blinks instead of giving BatteryL4.
void SettingWindowTest::batteryTable_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("low");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");

    // Held as int because the kind column is of type int, which spares the enum a metatype
    // declaration.
    const int picture = BatteryPicture::Picture;
    const int blink = BatteryPicture::Blink;
    QTest::newRow("full while charging") << 5 << 2 << false << picture << "BatteryFull";
    QTest::newRow("charging") << 2 << 1 << false << picture << "BatteryCharging";
    QTest::newRow("charging ignores level 0") << 0 << 1 << false << picture << "BatteryCharging";
    QTest::newRow("three bars") << 3 << 0 << false << picture << "BatteryL3";
    QTest::newRow("one bar") << 1 << 0 << false << picture << "BatteryL1";
    QTest::newRow("five bars") << 5 << 0 << false << picture << "BatteryL5";
    QTest::newRow("low flag") << 4 << 0 << true << blink << "";
    QTest::newRow("level 0") << 0 << 0 << false << blink << "";
    QTest::newRow("level above 5") << 6 << 0 << false << blink << "";
    // Level 3 alone would give BatteryL3, so this row shows that the unknown state wins.
    QTest::newRow("unknown state") << 3 << 7 << false << int(BatteryPicture::Unchanged) << "";
}

void SettingWindowTest::batteryTable()
{
    QFETCH(int, level);
    QFETCH(int, state);
    QFETCH(bool, low);
    QFETCH(int, kind);
    QFETCH(QString, name);
    const BatteryPicture picture = BatteryPicture::forStatus(level, state, low);
    QCOMPARE(int(picture.kind), kind);
    QCOMPARE(picture.name, name);
}

void SettingWindowTest::batteryWarningBlinks()
{
    SettingsFixture fixture;
    fixture.device.level = 3;
    SettingViewController view(fixture.context());
    // The picture is already right after construction, before any refresh.
    QCOMPARE(view.batteryPictureName(), QStringLiteral("BatteryL3"));

    fixture.device.level = 0;
    // Each refresh moves the blink by one step, starting with the warning: four refreshes give
    // warning, empty, warning, empty.
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        view.deviceStatusRefresh();
        seen << view.batteryPictureName();
    }
    QCOMPARE(seen, QStringList({"BatteryWarning", "", "BatteryWarning", ""}));

    // An unknown state leaves the picture as it is.
    view.deviceStatusRefresh();
    // The fifth refresh, just above, brought the warning back. If state 9 moved the blink on, the
    // name would now be empty.
    fixture.device.state = 9;
    view.deviceStatusRefresh();
    QCOMPARE(view.batteryPictureName(), QStringLiteral("BatteryWarning"));

    // The refresh timer drives the blink by itself.
    fixture.device.state = 0;
    // No refresh is called here. The wait runs the event loop, and a timer tick within 1.2 seconds
    // must change the picture, since level 0 blinks again under state 0.
    const QString before = view.batteryPictureName();
    QTRY_VERIFY_WITH_TIMEOUT(view.batteryPictureName() != before, 1200);
}

// A stored level is first brought into 0 to 100, then moved by one and kept in that range. The
// largest qint64 counts as 100, so a step down stores 99; the smallest counts as 0, so a step up
// stores 1.
void SettingWindowTest::sizeLevelSteps_data()
{
    QTest::addColumn<qint64>("scene");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("increase");
    QTest::addColumn<int>("stored");
    // Set through the store's file instead of its setter.
    QTest::addColumn<bool>("inFile");

    // The extremes catch two mistakes: stepping before limiting would overflow, and narrowing the
    // largest value to int would usually give -1, so that a step down ended at 0 instead of 99.
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 least = std::numeric_limits<qint64>::min();
    QTest::newRow("spotlight up at 100 stays") << qint64(1) << qint64(100) << true << 100 << false;
    QTest::newRow("spotlight down at 0 stays") << qint64(1) << qint64(0) << false << 0 << false;
    QTest::newRow("spotlight up") << qint64(1) << qint64(50) << true << 51 << false;
    QTest::newRow("magnifier down") << qint64(2) << qint64(50) << false << 49 << false;
    QTest::newRow("magnifier up at 100") << qint64(2) << qint64(100) << true << 100 << false;
    QTest::newRow("laser down at 0") << qint64(3) << qint64(0) << false << 0 << false;
    QTest::newRow("laser up at 99") << qint64(3) << qint64(99) << true << 100 << false;
    QTest::newRow("damaged spotlight up") << qint64(1) << most << true << 100 << true;
    QTest::newRow("damaged magnifier up") << qint64(2) << most << true << 100 << true;
    QTest::newRow("damaged magnifier down") << qint64(2) << most << false << 99 << true;
    QTest::newRow("damaged laser down") << qint64(3) << least << false << 0 << true;
    QTest::newRow("damaged laser up") << qint64(3) << least << true << 1 << true;
}

void SettingWindowTest::sizeLevelSteps()
{
    QFETCH(qint64, scene);
    QFETCH(qint64, start);
    QFETCH(bool, increase);
    QFETCH(int, stored);
    QFETCH(bool, inFile);

    SettingsFixture fixture;
    LocalConfig &config = *fixture.config;
    // Reads the level back from the config, not from the view, so the check covers what was
    // stored.
    auto level = [&] {
        return scene == 1 ? config.scaleLevelSpotlight()
                          : (scene == 2 ? config.scaleLevelMagnifier() : config.scaleLevelLaser());
    };
    // The setters below are handed an int, which cannot hold the extreme values, so these go into
    // the settings as qint64. This happens before the view is built, so the view starts with the
    // damaged value in place.
    if (inFile) {
        const char *key
            = scene == 1 ? "ScaleLevelSpotlight" : (scene == 2 ? "ScaleLevelMagnifier" : "ScaleLevelLaser");
        config.deviceData().setValue(key, start);
        config.setDefault();
    } else if (scene == 1) {
        config.setScaleLevelSpotlight(int(start));
    } else if (scene == 2) {
        config.setScaleLevelMagnifier(int(start));
    } else {
        config.setScaleLevelLaser(int(start));
    }

    SettingViewController view(fixture.context());
    view.updateScale(increase, scene);
    QCOMPARE(level(), stored);
    // The delegate hears of the step exactly once, even when the level cannot move: up from 100
    // still reports 100.
    QCOMPARE(fixture.delegate.scales, QList<qint64>({stored}));

    // No scene, no step.
    view.updateScale(true, 0);
    view.updateScale(true, 4);
    // Scenes 0 and 4 lie just outside 1 to 3, so the list still holds only the entry from the
    // first step.
    QCOMPARE(fixture.delegate.scales.size(), 1);
}

void SettingWindowTest::escapeHidesOnlyTheSettingsWindow()
{
    SettingsFixture fixture;
    SettingWindowController window(fixture.context());
    // Keeps a change of focus between the two windows from hiding this one, so that Escape is the
    // only cause left.
    window.setHidesOnDeactivate(false);
    QWidget other;
    other.show();
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Escape in another window of the same application must not reach the settings window.
    QTest::keyClick(&other, Qt::Key_Escape);
    QVERIFY(window.isWindowVisible());

    // The keys go to a tab button, not to the window, so Escape has to work while a child has the
    // focus. The letter shows that other keys do not hide it.
    QTest::keyClick(window.contentViewController()->tabButton(SettingViewController::Key), Qt::Key_A);
    QVERIFY(window.isWindowVisible());
    QTest::keyClick(window.contentViewController()->tabButton(SettingViewController::Key), Qt::Key_Escape);
    QVERIFY(!window.isWindowVisible());
    QVERIFY(other.isVisible());

    // Shown again, it keeps the tab that was selected.
    QTest::mouseClick(window.contentViewController()->tabButton(SettingViewController::Key), Qt::LeftButton);
    // The tab was clicked while the window was hidden, and showing the window must not go back to
    // the General page.
    window.showWindow();
    QCOMPARE(window.contentViewController()->currentPage(), int(SettingViewController::Key));
}

// A page that records the notices it is given.
class RecordingPage : public SettingsPage
{
public:
    // One list for all three notices, so that a comparison checks their order and number as well.
    QStringList calls;
    void updateDevice() override { calls << QStringLiteral("updateDevice"); }
    void setFirmwareVersion(quint32 v) override { calls << QStringLiteral("firmware %1").arg(v); }
    void qrSync() override { calls << QStringLiteral("qrSync"); }
};

void SettingWindowTest::installedPageGetsTheNotices()
{
    SettingsFixture fixture;
    SettingWindowController window(fixture.context());
    SettingViewController *view = window.contentViewController();
    // Handed over to the view and not deleted here. The test keeps the pointer to read the calls
    // afterwards.
    auto *share = new RecordingPage;
    view->installPage(SettingViewController::Share, share);
    QCOMPARE(view->page(SettingViewController::Share), share);

    // The notices enter at the window, so this also covers the way from there through the view to
    // the page.
    window.qrSync();
    window.setFirmwareVersion(170);
    window.updateDevice(true); // the timer only: the Share page is not told
    window.updateDevice(false);
    // updateDevice was called twice on the window but appears once, for the call with false.
    QCOMPARE(share->calls, QStringList({"qrSync", "firmware 170", "updateDevice"}));
}

PRESENTER_TEST_MAIN(SettingWindowTest)
#include "tst_settingwindow.moc"
