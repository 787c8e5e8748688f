/*
 * Plays a user who picks key functions on the key page, and checks the menus, the stored shortcuts
 * and how often the device is told. Slot 0 belongs to the long press of Up and slot 1 to that of
 * Down. Markup functions take both slots, so a pick in one menu can rewrite the other. A pick of a
 * custom combination opens the capture window and returns after it has closed. Combinations have
 * two spellings, symbols such as ⌘⇧C in the config and words such as Shift+Super+C on screen.
 */
#include "ui/controls/GradientPopUpButton.h"
#include "ui/settings/CustomWindowController.h"
#include "ui/settings/KeyNames.h"
#include "ui/settings/KeyTabViewController.h"

#include "SettingsFixture.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"
#include "ui_KeyTabViewController.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace Presenter;

class KeyTabTest : public QObject
{
    Q_OBJECT

private slots:
    void markupOnUpPairsDown();
    void selfMarkupOnDownPairsUp();
    void storedMarkupPairsOnLoad();
    void storedChoiceMissingFallsBack();
    void cancelledCaptureSendsNothing();
    void capturedCombinationIsStored();
    void captureDescriptions_data();
    void captureDescriptions();
    void captureTakesEveryKey();
    void redLightHidesDoubleClick();

private:
    // Picks an item by its title, as a user choosing it from the menu.
    static void choose(GradientPopUpButton *button, const QString &title)
    {
        // The title has to match an item's text. If it is not found, the failed check leaves this
        // helper, but the calling test goes on.
        const int index = button->findText(title);
        QVERIFY2(index >= 0, qPrintable(title));
        button->setCurrentIndex(index);
        // Setting the index in code does not send activated(), which stands for a user's choice,
        // so it is emitted by hand. The page's handling has run by the time this returns.
        emit button->activated(index);
    }
};

// Markup on one key needs the other key as well. Picking it on Up writes both slots, and picking
// something else on Up frees Down again, which then holds "None".
void KeyTabTest::markupOnUpPairsDown()
{
    Testing::LogTail log;
    SettingsFixture fixture;
    KeyTabViewController page(fixture.context());
    Ui::KeyTabViewController &ui = page.ui();
    QCOMPARE(ui.buttonPressUp->currentText(), QStringLiteral("None"));
    QVERIFY(ui.labelSelectMarkup->isHidden());

    choose(ui.buttonPressUp, QStringLiteral("Markup"));
    QCOMPARE(fixture.config->getShortcut(0), QStringLiteral("Markup"));
    QCOMPARE(fixture.config->getShortcut(1), QStringLiteral("Markup"));
    QCOMPARE(ui.buttonPressDown->currentText(), QStringLiteral("Markup"));
    QVERIFY(!ui.labelSelectMarkup->isHidden());
    QCOMPARE(ui.labelSelectMarkup->text(), QStringLiteral("PPT标注"));
    // The pair is sent to the device in one call, although two slots changed.
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 1);
    // take() also uses up the lines read so far, so the check at the end sees what was logged
    // after this point.
    QVERIFY(log.take().contains(QStringLiteral("长按上键: Markup")));

    choose(ui.buttonPressUp, QStringLiteral("Copy"));
    QCOMPARE(fixture.config->getShortcut(0), QStringLiteral("Copy"));
    // Down is reset because its "Markup" came from the pair. The picks further down show that a
    // function chosen for Down on its own survives a change on Up.
    QCOMPARE(fixture.config->getShortcut(1), QStringLiteral("None"));
    QCOMPARE(ui.buttonPressDown->currentText(), QStringLiteral("None"));
    QVERIFY(ui.labelSelectMarkup->isHidden());
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 2);

    // A function other than markup leaves the other slot alone.
    choose(ui.buttonPressDown, QStringLiteral("VolumeUp"));
    choose(ui.buttonPressUp, QStringLiteral("Paste"));
    QCOMPARE(fixture.config->getShortcut(1), QStringLiteral("VolumeUp"));
    QVERIFY(log.take().contains(QStringLiteral("长按下键: VolumeUp")));
}

void KeyTabTest::selfMarkupOnDownPairsUp()
{
    SettingsFixture fixture;
    // The query is set before the page is built. With support reported, the menus offer
    // "SelfMarkup"; without it the item is absent.
    fixture.config->setSelfMarkupQuery([] { return true; });
    KeyTabViewController page(fixture.context());
    Ui::KeyTabViewController &ui = page.ui();
    choose(ui.buttonPressDown, QStringLiteral("SelfMarkup"));
    QCOMPARE(fixture.config->getShortcut(0), QStringLiteral("SelfMarkup"));
    QCOMPARE(ui.buttonPressUp->currentText(), QStringLiteral("SelfMarkup"));
    QCOMPARE(ui.labelSelectMarkup->text(), QStringLiteral("全时标注"));
    QVERIFY(!ui.labelSelectMarkup->isHidden());
}

// A stored pair that does not match is put right while the page loads. Up holds "Markup", so the
// "Copy" stored for Down is overwritten in the config and in the menu.
void KeyTabTest::storedMarkupPairsOnLoad()
{
    SettingsFixture fixture;
    fixture.config->setShortcut(0, QStringLiteral("Markup"));
    fixture.config->setShortcut(1, QStringLiteral("Copy"));
    KeyTabViewController page(fixture.context());
    // On load the label has a different wording from the one set after a pick, which is "PPT标注".
    QCOMPARE(page.ui().labelSelectMarkup->text(), QStringLiteral("一键标注"));
    QCOMPARE(fixture.config->getShortcut(1), QStringLiteral("Markup"));
    QCOMPARE(page.ui().buttonPressDown->currentText(), QStringLiteral("Markup"));
    // Loading tells the clicker nothing.
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 0);
}

// A stored function may have no menu item, for example when self-markup is no longer supported. Up
// then shows "Markup", and Down is brought into line as for a real markup choice.
void KeyTabTest::storedChoiceMissingFallsBack()
{
    SettingsFixture fixture; // no self-markup support
    fixture.config->setShortcut(0, QStringLiteral("SelfMarkup"));
    KeyTabViewController page(fixture.context());
    QCOMPARE(page.ui().buttonPressUp->findText(QStringLiteral("SelfMarkup")), -1);
    QCOMPARE(page.ui().buttonPressUp->currentText(), QStringLiteral("Markup"));
    // The markup shown on Up is paired on Down.
    QCOMPARE(page.ui().buttonPressDown->currentText(), QStringLiteral("Markup"));
}

// Cancelling must leave everything as it was, even after a key has been pressed: the stored
// function, the stored combination and the device. The menu also has to go back, because the pick
// had already moved it to "Ctrl+A".
void KeyTabTest::cancelledCaptureSendsNothing()
{
    SettingsFixture fixture;
    fixture.config->setShortcut(0, QStringLiteral("Copy"));
    fixture.config->setCustomKey(0, QStringLiteral("⌃A"));
    KeyTabViewController page(fixture.context());
    CustomWindowController *capture = page.customWindow();
    // The steps are queued before the pick, since the pick does not return until the capture
    // window is closed. The zero timer fires in the event loop that runs while the window is open.
    QTimer::singleShot(0, capture, [capture] {
        QVERIFY(capture->isVisible());
        QCOMPARE(capture->shownText(), QStringLiteral("Ctrl+A"));
        capture->keyDown(Qt::Key_X, Qt::ControlModifier);
        capture->buttonCancelAction();
    });
    // The custom item has the stored combination as its title, so ⌃A is found as "Ctrl+A".
    choose(page.ui().buttonPressUp, QStringLiteral("Ctrl+A"));

    QVERIFY(!capture->isVisible());
    // Closing the window must also end the key monitoring, or later keystrokes would still be
    // taken by the capture.
    QVERIFY(!capture->isMonitoring());
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 0);
    QCOMPARE(fixture.config->getShortcut(0), QStringLiteral("Copy"));
    QCOMPARE(fixture.config->getCustomKey(0), QStringLiteral("⌃A"));
    QCOMPARE(page.ui().buttonPressUp->currentText(), QStringLiteral("Copy"));
}

// Follows a combination from the key press to the config, the menu title and the log, then opens
// the window once more to see that the stored text comes back.
void KeyTabTest::capturedCombinationIsStored()
{
    Testing::LogTail log;
    SettingsFixture fixture;
    fixture.config->setShortcut(1, QStringLiteral("Markup"));
    KeyTabViewController page(fixture.context());
    CustomWindowController *capture = page.customWindow();
    QTimer::singleShot(0, capture, [capture] {
        // With no combination stored, the window shows a hint in place of one. Slot 0 tells it
        // that the capture is for Up.
        QCOMPARE(capture->shownText(), QStringLiteral("(按键组合)"));
        QCOMPARE(capture->keyIndex(), 0);
        QTest::keyClick(capture, Qt::Key_Shift, Qt::ShiftModifier); // a modifier alone captures nothing
        QCOMPARE(capture->shownText(), QStringLiteral("(按键组合)"));
        QTest::keyClick(capture, Qt::Key_C, Qt::MetaModifier | Qt::ShiftModifier);
        // The window has its own order of modifiers, with Shift ahead of Super, while the stored
        // text below puts ⌘ ahead of ⇧.
        QCOMPARE(capture->shownText(), QStringLiteral("Shift+Super+C"));
        capture->buttonOkAction();
    });
    choose(page.ui().buttonPressUp, QStringLiteral("Customized"));

    QCOMPARE(fixture.config->getShortcut(0), QStringLiteral("Customized"));
    QCOMPARE(fixture.config->getCustomKey(0), QStringLiteral("⌘⇧C"));
    // The item's title changes from "Customized" to the combination, so the second pick below has
    // to look for the new title.
    QCOMPARE(page.ui().buttonPressUp->currentText(), QStringLiteral("Shift+Super+C"));
    // The markup pair of the other slot is undone.
    QCOMPARE(fixture.config->getShortcut(1), QStringLiteral("None"));
    QVERIFY(page.ui().labelSelectMarkup->isHidden());
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 1);
    QVERIFY(log.take().contains(QStringLiteral("长按上键: Customized")));

    // Opened again, it shows and logs what is stored.
    QTimer::singleShot(0, capture, [capture] {
        QCOMPARE(capture->shownText(), QStringLiteral("Shift+Super+C"));
        capture->buttonCancelAction();
    });
    choose(page.ui().buttonPressUp, QStringLiteral("Shift+Super+C"));
    // The log counts slots from 1, so "1" here is slot 0. It records the stored symbols and not
    // the words on screen.
    QVERIFY(log.take().contains(QStringLiteral("快捷键1原始值: ⌘⇧C")));
}

// A non-zero scan code names the physical key and wins over the key value; 0 means that the key
// value is used. The columns description and stored differ in the last row alone, where an empty
// text is stored as "None".
void KeyTabTest::captureDescriptions_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("description"); // as stored
    QTest::addColumn<QString>("shown"); // as the window shows it
    QTest::addColumn<QString>("stored");

    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int meta = Qt::MetaModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("super shift C") << int(Qt::Key_C) << (meta | shift) << 0u << "⌘⇧C"
                                   << "Shift+Super+C"
                                   << "⌘⇧C";
    QTest::newRow("control alt F1") << int(Qt::Key_F1) << (ctrl | alt) << 0u << "⌃⌥F1"
                                    << "Ctrl+Alt+F1"
                                    << "⌃⌥F1";
    // The flags are combined with OR and carry no order, so the order of the symbols is made by
    // the capture: ⌃, ⌥, ⌘, ⇧. The words on screen follow as Ctrl, Alt, Shift, Super.
    QTest::newRow("all four in order") << int(Qt::Key_A) << (shift | meta | alt | ctrl) << 0u << "⌃⌥⌘⇧A"
                                       << "Ctrl+Alt+Shift+Super+A"
                                       << "⌃⌥⌘⇧A";
    // Shift turns the key value into an exclamation mark, but scan code 10 leads back to the
    // digit, so the result is ⇧1 and not ⇧!.
    QTest::newRow("shifted digit") << int(Qt::Key_Exclam) << shift << 10u << "⇧1"
                                   << "Shift+1"
                                   << "⇧1";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << 0u << "Backspace"
                               << "Backspace"
                               << "Backspace";
    QTest::newRow("forward delete") << int(Qt::Key_Delete) << 0 << 0u << "Delete"
                                    << "Delete"
                                    << "Delete";
    QTest::newRow("keypad five") << int(Qt::Key_5) << keypad << 0u << "Num5"
                                 << "Num5"
                                 << "Num5";
    // The key value says Left, which is what a keypad 4 may send. Scan code 83 identifies the key,
    // and the result is "Num4" and not an arrow.
    QTest::newRow("keypad by scan code") << int(Qt::Key_Left) << keypad << 83u << "Num4"
                                         << "Num4"
                                         << "Num4";
    QTest::newRow("grave") << int(Qt::Key_QuoteLeft) << ctrl << 0u << "⌃`"
                           << "Ctrl+`"
                           << "⌃`";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 0u << "PageDown"
                               << "PageDown"
                               << "PageDown";
    QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << 0u << "Insert"
                            << "Insert"
                            << "Insert";
    // Escape is recorded like other keys; it does not cancel the capture.
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << 0u << "Escape"
                            << "Escape"
                            << "Escape";
    // The layout reports Q, while scan code 38 stands for the key named A.
    QTest::newRow("physical key wins over the layout") << int(Qt::Key_Q) << ctrl << 38u << "⌃A"
                                                       << "Ctrl+A"
                                                       << "⌃A";
    // A key without a name adds nothing, so the modifier stands alone. In the next row the keypad
    // flag adds no symbol either, and the text is empty.
    QTest::newRow("key without a name keeps the prefix") << int(Qt::Key_Menu) << ctrl << 0u << "⌃"
                                                         << "Ctrl"
                                                         << "⌃";
    QTest::newRow("keypad enter has no name") << int(Qt::Key_Enter) << keypad << 0u << ""
                                              << ""
                                              << "None";
}

void KeyTabTest::captureDescriptions()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(QString, description);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    SettingsFixture fixture;
    CustomWindowController capture(*fixture.config);
    // The slot given here is the one the OK action writes to, so the check at the end reads slot
    // 1.
    capture.start(1);
    capture.keyDown(key, Qt::KeyboardModifiers(modifiers), scanCode);
    QCOMPARE(capture.keyDescription(), description);
    QCOMPARE(capture.shownText(), shown);
    capture.buttonOkAction();
    // What is stored is the normalised text of the same combination.
    QCOMPARE(fixture.config->getCustomKey(1), stored);
}

// While a capture runs it receives keys meant for other widgets of the program too. Once it is
// cancelled, the same key reaches the line edit again.
void KeyTabTest::captureTakesEveryKey()
{
    SettingsFixture fixture;
    CustomWindowController capture(*fixture.config);
    QLineEdit other;
    other.show();
    capture.start(0);
    QTest::keyClick(&other, Qt::Key_K);
    QCOMPARE(other.text(), QString()); // the capture took it
    // A captured letter is named in upper case, whereas the line edit below receives the typed
    // lower-case "k".
    QCOMPARE(capture.keyDescription(), QStringLiteral("K"));
    capture.buttonCancelAction();
    QTest::keyClick(&other, Qt::Key_K);
    QCOMPARE(other.text(), QStringLiteral("k"));
    QCOMPARE(capture.keyDescription(), QStringLiteral("K"));
}

// With the traditional red light picked, the double-click choice has no use and is hidden along
// with the zoom label, and a note takes its place. The choice itself is kept and shown again on
// return.
void KeyTabTest::redLightHidesDoubleClick()
{
    Testing::LogTail log;
    SettingsFixture fixture;
    fixture.config->setDigiLaserKeyDClickFunc(true);
    KeyTabViewController page(fixture.context());
    int alerts = 0;
    // The alert is replaced by a counter. It must go up on the change to red light and stay put on
    // the change back.
    page.setRedLightAlert([&alerts] { ++alerts; });
    Ui::KeyTabViewController &ui = page.ui();
    QVERIFY(!ui.buttonLaserDClick->isHidden());
    QCOMPARE(ui.buttonLaserDClick->currentIndex(), 1);

    choose(ui.buttonLaserMode, QStringLiteral("传统红光"));
    // True stands for red light here, so the digital laser stored by the second pick is false.
    QVERIFY(fixture.config->digiLaserKeyFunc());
    QCOMPARE(alerts, 1);
    QVERIFY(ui.buttonLaserDClick->isHidden());
    QVERIFY(ui.labelZoomCircle->isHidden());
    QVERIFY(!ui.labelDigiDisable->isHidden());
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 1);

    choose(ui.buttonLaserMode, QStringLiteral("数字激光"));
    QVERIFY(!fixture.config->digiLaserKeyFunc());
    QCOMPARE(alerts, 1);
    QVERIFY(!ui.buttonLaserDClick->isHidden());
    QVERIFY(ui.labelDigiDisable->isHidden());
    // Index 1 is the double-click setting stored at the start, unchanged by being hidden in
    // between.
    QCOMPARE(ui.buttonLaserDClick->currentIndex(), 1);

    choose(ui.buttonLaserDClick, QStringLiteral("切换数码场景"));
    QVERIFY(!fixture.config->digiLaserKeyDClickFunc());
    // One call for each of the three picks. Showing and hiding the double-click menu added none.
    QCOMPARE(fixture.device.selfDefinedKeyCalls, 3);
    const QStringList lines = log.take();
    QVERIFY(lines.contains(QStringLiteral("数码激光模式: 传统红光")));
    QVERIFY(lines.contains(QStringLiteral("激光按钮双击: 切换数码场景")));
}

PRESENTER_TEST_MAIN(KeyTabTest)
#include "tst_keytab.moc"
