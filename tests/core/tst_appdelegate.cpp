/*
 * Checks how the delegate turns device messages, keys, clicks, application events and instance
 * commands into calls on the overlays, the shell, the pointer and the window system. Tests build
 * their own Fixture, bring it into a state, and compare the recorded calls, the mode and the hide
 * count. Time moves only through the manual clock, so limits such as the 20 s alarm are tested to
 * the millisecond. Pointer warps are the exception: they need a real turn of the event loop, which
 * turnEventLoop() gives. The cursor position is shared by the whole process, so tests that depend
 * on it set it first.
 */
#include "../support/LogFile.h"
#include "tests/core/AppDelegateFixture.h"

#include "base/Clock.h"
#include "core/AppDelegate.h"
#include "core/AppShell.h"
#include "core/InstanceCommand.h"
#include "core/SceneOverlays.h"
#include "device/ClickerLink.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "platform/ScreenGeometry.h"
#include "platform/desktop/KeyGrab.h"
#include "platform/desktop/PointerHider.h"
#include "platform/desktop/PresentationPrograms.h"
#include "settings/LocalConfig.h"
#include "tests/support/TestMain.h"
#include "ui/settings/SettingsWindowInterface.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

// One turn of the event loop, which then would wait for more, as after the
// reports read at one wake-up.
void turnEventLoop()
{
    // The zero timer ends the nested loop as soon as it has run what is due, so a pending warp is
    // carried out and the test does not block.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Qt Test runs the private slots as tests; a slot named like another with "_data" added fills the
// table that the other runs through, one run for each row.
class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Sends QStandardPaths to its test locations, so that paths looked up there do not touch the
    // user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row is one message with the state before it and all that must follow. The device has
    // two columns because the link has already changed when its message arrives: for "clicker off
    // in a scene" the scene opens with the clicker on, and message 3 comes with the receiver
    // merely attached. An empty text in a call column means that no call may be made at all.
    void dispatcher_data()
    {
        // The values of a row must have exactly the type of their column, hence the LL and u
        // suffixes on the numbers below.
        QTest::addColumn<int>("deviceBefore");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("deviceAtMessage");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<quint32>("wParam");
        QTest::addColumn<quint32>("lParam");
        QTest::addColumn<QString>("overlays");
        QTest::addColumn<QString>("shell");
        // The mode after the message: 0 none, 1 prompt, 2 settings, 3 scene. The black screen and
        // markup leave it at 0; they are overlays without a mode of their own.
        QTest::addColumn<qint64>("mode");

        // What the shell sees when something covers the screen and no known program is in front:
        // the application takes the focus and both of its windows go.
        const QString hide = "activate;hideSetting;hidePrompt";
        QTest::newRow("motion outside a scene") << int(On) << "" << int(On) << 1LL << 0u << 0u << ""
                                                << "" << 0LL;
        // For code 1 a wParam of 0 is motion, 1 opens the scene named by lParam and 2 closes it.
        // Motion counts only while a scene is open.
        QTest::newRow("motion in a scene")
            << int(On) << "scene1" << int(On) << 1LL << 0u << 0u << "sceneRefresh"
            << "warp" << 3LL;
        // The second number of sceneOpen is the code of the program in front, 0 here because the
        // fixture starts with no front program.
        QTest::newRow("scene opens") << int(On) << "" << int(On) << 1LL << 1u << 2u
                                     << "makeKeyAndOrderFront;sceneOpen(2,0)" << hide << 3LL;
        // Opening the open scene again rebuilds nothing; the focus is merely taken once more.
        QTest::newRow("same scene again") << int(On) << "scene2" << int(On) << 1LL << 1u << 2u << ""
                                          << "activate" << 3LL;
        // One scene replaces another without a sceneClose between them.
        QTest::newRow("other scene while open") << int(On) << "scene1" << int(On) << 1LL << 1u << 3u
                                                << "makeKeyAndOrderFront;sceneOpen(3,0)" << hide << 3LL;
        // The overlay content closes before the window is ordered out, and later rows keep that
        // order.
        QTest::newRow("scene closes")
            << int(On) << "scene1" << int(On) << 1LL << 2u << 1u << "sceneClose;orderOut"
            << "" << 0LL;
        QTest::newRow("scene close without scene") << int(On) << "" << int(On) << 1LL << 2u << 1u << ""
                                                   << "" << 0LL;
        QTest::newRow("screen timer ran out") << int(On) << "" << int(On) << 2LL << 0u << 0u << ""
                                              << "sw.updateDevice(1)" << 0LL;
        // The tray state is set twice, once before and once after the windows are exchanged, and
        // the prompt goes before the settings appear.
        QTest::newRow("clicker on over the prompt")
            << int(Attached) << "prompt" << int(On) << 3LL << 1u << 0u << ""
            << "status(1,1);activate;hidePrompt;showSetting;status(1,1)" << 2LL;
        QTest::newRow("clicker on, nothing shown") << int(On) << "" << int(On) << 3LL << 1u << 0u << ""
                                                   << "status(1,1)" << 0LL;
        // The reverse way: settings give place to the prompt and the mode falls from 2 to 1.
        QTest::newRow("clicker off over settings")
            << int(On) << "settings" << int(Attached) << 3LL << 0u << 0u << ""
            << "status(0,1);activate;hideSetting;showPrompt;status(0,1)" << 1LL;
        // With a scene open no window comes up in its place, so the mode ends at 0 and not at 1.
        QTest::newRow("clicker off in a scene")
            << int(On) << "scene1" << int(Attached) << 3LL << 0u << 0u << "sceneClose;orderOut"
            << "status(0,1)" << 0LL;
        // A break screen outlasts the clicker: a key or a click ends it.
        QTest::newRow("clicker off during the black screen")
            << int(On) << "black" << int(Attached) << 3LL << 0u << 0u << ""
            << "status(0,1)" << 0LL;
        QTest::newRow("receiver removed during the black screen")
            << int(On) << "black" << int(Off) << 4LL << 0u << 0u << ""
            << "status(0,0)" << 0LL;
        // Unlike the black screen, markup does not survive the loss of the receiver.
        QTest::newRow("receiver removed during markup")
            << int(On) << "markup" << int(Off) << 4LL << 0u << 0u << "selfMarkupClose;orderOut"
            << "status(0,0)" << 0LL;
        QTest::newRow("receiver attached") << int(Off) << "" << int(Attached) << 4LL << 1u << 0u << ""
                                           << "status(0,1)" << 0LL;
        QTest::newRow("receiver removed over settings")
            << int(On) << "settings" << int(Off) << 4LL << 0u << 0u << ""
            << "status(0,0);activate;hideSetting;showPrompt;status(0,0)" << 1LL;
        QTest::newRow("receiver removed in a scene")
            << int(On) << "scene3" << int(Off) << 4LL << 0u << 0u << "sceneClose;orderOut"
            << "status(0,0)" << 0LL;
        // The battery message acts only with wParam 1; lParam is the type handed to the fly
        // window.
        QTest::newRow("battery low") << int(On) << "" << int(On) << 5LL << 1u << 2u << ""
                                     << "activate;fly(2)" << 0LL;
        QTest::newRow("battery message 0") << int(On) << "" << int(On) << 5LL << 0u << 2u << ""
                                           << "" << 0LL;
        // The flag turns round on the way: wParam 0 enlarges and reaches the settings window as 1,
        // wParam 1 shrinks and arrives as 0. The scene number goes along, so the size changes for
        // the open scene only.
        QTest::newRow("enlarge in a scene") << int(On) << "scene1" << int(On) << 6LL << 0u << 0u << ""
                                            << "sw.updateScale(1,1)" << 3LL;
        QTest::newRow("shrink in a scene") << int(On) << "scene2" << int(On) << 6LL << 1u << 0u << ""
                                           << "sw.updateScale(0,2)" << 3LL;
        QTest::newRow("aperture without scene") << int(On) << "" << int(On) << 6LL << 0u << 0u << ""
                                                << "" << 0LL;
        QTest::newRow("black screen key") << int(On) << "" << int(On) << 7LL << 1u << 0u
                                          << "makeKeyAndOrderFront;blackScreen(1,0,0)" << hide << 0LL;
        // Both rows send wParam 1, yet this one switches off: the key toggles what is shown.
        QTest::newRow("black screen key ignores wParam")
            << int(On) << "black" << int(On) << 7LL << 1u << 0u << "blackScreen(0,0,0);orderOut"
            << "" << 0LL;
        // Going from a scene to the black screen skips orderOut, since the overlays are needed
        // again at once. The markup rows below do the same.
        QTest::newRow("black screen key in a scene")
            << int(On) << "scene1" << int(On) << 7LL << 1u << 0u
            << "sceneClose;makeKeyAndOrderFront;blackScreen(1,0,0)" << hide << 0LL;
        // The version travels in lParam and must reach the window before the refresh and the share
        // code sync that follow it.
        QTest::newRow("identity") << int(On) << "" << int(On) << 8LL << 0u << 97u << ""
                                  << "sw.setFirmwareVersion(97);sw.updateDevice(0);sw.qrSync" << 0LL;
        QTest::newRow("bindings stored") << int(On) << "" << int(On) << 9LL << 0u << 0u << ""
                                         << "sw.reconfigureCustomKey" << 0LL;
        QTest::newRow("markup on") << int(On) << "" << int(On) << 10LL << 1u << 0u
                                   << "makeKeyAndOrderFront;selfMarkupOpen(1,0)" << hide << 0LL;
        QTest::newRow("markup over the black screen")
            << int(On) << "black" << int(On) << 10LL << 1u << 0u
            << "blackScreen(0,0,0);makeKeyAndOrderFront;selfMarkupOpen(1,0)" << hide << 0LL;
        QTest::newRow("markup in a scene")
            << int(On) << "scene1" << int(On) << 10LL << 1u << 0u
            << "sceneClose;makeKeyAndOrderFront;selfMarkupOpen(1,0)" << hide << 0LL;
        // Erasing goes straight to the overlays; with markup off it neither raises them nor hides
        // a window.
        QTest::newRow("markup erase while off")
            << int(On) << "" << int(On) << 10LL << 2u << 5u << "selfMarkupOpen(2,5)"
            << "" << 0LL;
        QTest::newRow("markup off") << int(On) << "markup" << int(On) << 10LL << 0u << 0u
                                    << "selfMarkupClose;orderOut"
                                    << "" << 0LL;
        // Codes just outside 1 to 10 must do nothing, even with parameters that would mean
        // something to other codes.
        QTest::newRow("code 0") << int(On) << "" << int(On) << 0LL << 1u << 1u << ""
                                << "" << 0LL;
        QTest::newRow("code 11") << int(On) << "" << int(On) << 11LL << 1u << 1u << ""
                                 << "" << 0LL;
    }
    void dispatcher()
    {
        QFETCH(int, deviceBefore);
        QFETCH(QString, prepare);
        QFETCH(int, deviceAtMessage);
        QFETCH(qint64, code);
        QFETCH(quint32, wParam);
        QFETCH(quint32, lParam);
        QFETCH(QString, overlays);
        QFETCH(QString, shell);
        QFETCH(qint64, mode);

        Fixture f;
        // The first state lets the preparation run as it would in use, the second sets what the
        // link reports when the message arrives. clear() comes last, so that only the message
        // itself is judged.
        f.setDevice(Device(deviceBefore));
        f.prepare(prepare);
        f.setDevice(Device(deviceAtMessage));
        f.clear();
        f.delegate.hidMessage(code, wParam, lParam);
        // The pointer moves once the batch of reports has been handled.
        turnEventLoop();
        QCOMPARE(f.overlays.calls.take(), overlays);
        QCOMPARE(f.shell.calls.take(), shell);
        QCOMPARE(f.delegate.mode(), mode);
        QVERIFY(!f.pointer.unbalanced);
    }

    // The pointer goes where the tracked position is, in Qt's coordinates.
    void motionWarpsPointer()
    {
        Fixture f;
        f.setDevice(On);
        // The expected points below rest on this screen; another platform plugin would fail here
        // first, with a clear reason.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800)); // offscreen
        // Set before the scene opens, because the tracked position is expected to start from where
        // the cursor is.
        QCursor::setPos(400, 300);
        f.delegate.sceneOpen(1);
        const QPoint start = cursorTarget(f.usbHid.spotPosition());
        QCOMPARE(start, QPoint(400, 300));
        f.usbHid.spotUpdate(30, -20); // y-up: 20 down
        f.delegate.hidMessage(1, 0, 0);
        turnEventLoop();
        // From (400,300): 30 to the right gives 430, and -20 in the upward axis gives 320 in Qt's
        // downward one.
        QCOMPARE(f.shell.lastWarp, QPoint(430, 320));
        QVERIFY(f.shell.lastWarp.x() >= start.x());
        QVERIFY(f.shell.lastWarp.y() >= start.y());
        QVERIFY(f.shell.lastWarp != start || f.usbHid.spotPosition() == QPointF());
    }

    // Reports handled in one turn of the event loop move the pointer once,
    // to the last position, before the loop waits for more; a warp still due
    // when the scene closes is dropped, one due from an earlier turn is not.
    // In the script "m" is a report moving the spot 10 to the right, "c"
    // the scene closing and "|" the loop turning.
    void motionBatchWarpsOnce_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<QPoint>>("warps");
        // All rows start from (400,300), so each "m" adds 10 to x and y stays at 300.
        QTest::newRow("one report") << "m|" << QList<QPoint>{{410, 300}};
        // Five reports reach 450 with a single warp; the points 410 to 440 on the way must not
        // appear.
        QTest::newRow("a batch of five") << "mmmmm|" << QList<QPoint>{{450, 300}};
        // Three reports lead to 430 and two more to 450. The position carries over from batch to
        // batch and does not start again.
        QTest::newRow("two batches") << "mmm|mm|" << QList<QPoint>{{430, 300}, {450, 300}};
        // The two reports before the close still count: one warp to 420 is expected, as in the
        // next row.
        QTest::newRow("the scene closes in the batch") << "mmc|" << QList<QPoint>{{420, 300}};
        QTest::newRow("the scene closes in the next batch") << "mm|c|" << QList<QPoint>{{420, 300}};
        // The second turn must not repeat the warp of the first.
        QTest::newRow("a turn without reports") << "m||" << QList<QPoint>{{410, 300}};
    }
    void motionBatchWarpsOnce()
    {
        QFETCH(QString, script);
        QFETCH(QList<QPoint>, warps);
        Fixture f;
        f.setDevice(On);
        QCursor::setPos(400, 300);
        f.delegate.sceneOpen(1);
        f.shell.calls.take();
        for (const QChar step : script) {
            if (step == u'm') {
                f.usbHid.spotUpdate(10, 0);
                f.delegate.hidMessage(1, 0, 0);
            } else if (step == u'c') {
                // The close message is sent as the device would send it, without a turn of the
                // loop first.
                f.delegate.hidMessage(1, 2, 1);
            } else {
                turnEventLoop();
            }
        }
        // Compares number, order and positions at once, so an extra warp to the right place fails
        // too.
        QCOMPARE(f.shell.warps, warps);
    }

    // The front program is read when the scene opens, decides whether the application takes the
    // focus, and gets the focus back when the scene closes.
    void sceneOpenRemembersFrontProgram()
    {
        Fixture f;
        f.setDevice(On);
        f.windows.front = program("wpp", 11);
        QCOMPARE(f.delegate.sceneOpen(1), 1);
        QCOMPARE(f.delegate.sceneAppType(), quint32(FrontAppWps));
        QVERIFY(!f.shell.calls.list.contains("activate")); // the program keeps the focus
        // The 3 is the code for WPS, found from the window class "wpp".
        QCOMPARE(f.overlays.calls.list.last(), QString("sceneOpen(1,3)"));
        // Opening it again replaces the remembered program, nothing else.
        f.windows.front = program("libreoffice-impress", 12);
        f.clear();
        QCOMPARE(f.delegate.sceneOpen(1), 1);
        QCOMPARE(f.overlays.calls.take(), QString());
        QCOMPARE(f.delegate.frontmostApp().window, 12u);
        f.delegate.sceneClose();
        // Window 12 gets the focus and 11 does not: the second opening replaced the remembered
        // program.
        QCOMPARE(f.windows.activated, QList<quint64>{12});
        QCOMPARE(f.delegate.sceneAppType(), 0u);
        QVERIFY(f.delegate.frontmostApp().isNull());
        // The scene number stays in the settings after the close, while the front program is
        // forgotten.
        QCOMPARE(f.config.lastScene(), 1);
    }

    // A Wayland window in front is no X window to activate: each mode ends
    // with the overlays (and the focus window with them) gone and nothing
    // activated, so the compositor hands the keyboard back itself.
    void foreignFrontIsNotActivated_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("end");
        QTest::newRow("spotlight") << "scene1"
                                   << "release";
        QTest::newRow("magnifier by a key") << "scene2"
                                            << "key";
        QTest::newRow("black screen") << "black"
                                      << "key";
        QTest::newRow("black screen by a click") << "black"
                                                 << "click";
        QTest::newRow("markup") << "markup"
                                << "markup off";
    }

    // Each way of ending runs twice on one fixture, first over a foreign window and then over an X
    // program, so a foreign mark left over from the first round would show in the second.
    void foreignFrontIsNotActivated()
    {
        QFETCH(QString, step);
        QFETCH(QString, end);
        Fixture f;
        f.setDevice(On);
        ActiveApplication wayland;
        wayland.foreign = true;
        f.windows.front = wayland;
        f.prepare(step);
        QVERIFY(f.delegate.frontmostApp().foreign);
        // Ends the overlay in the way the row names and checks that nothing is left showing; any
        // name not listed falls to switching markup off.
        auto finish = [&] {
            if (end == "release")
                f.delegate.hidMessage(1, 2, 1);
            else if (end == "key")
                f.input.keys(KeyStroke{Qt::Key_PageDown, {}});
            else if (end == "click")
                f.input.buttons(1);
            else
                f.delegate.selfMarkup(0, 0);
            QCOMPARE(f.delegate.activeOverlay(), AppDelegate::Overlay::None);
        };
        f.clear();
        finish();
        // The list was empty from the start and clear() does not touch it, so this covers opening
        // as well as ending.
        QVERIFY(f.windows.activated.isEmpty());
        QVERIFY(f.overlays.calls.list.contains("orderOut"));
        QVERIFY(!f.delegate.frontmostApp().foreign);
        // An X program in front later gets the focus back again.
        f.windows.front = program("evince", 9);
        f.prepare(step);
        finish();
        // Exactly one entry: the first round added nothing, and the second hands the focus back
        // once.
        QCOMPARE(f.windows.activated, QList<quint64>{9});
    }

    // Whoever listens hears every clicker identity, and may stop listening
    // as it hears one.
    void identityIsTold()
    {
        Fixture f;
        int heard = 0;
        // The listener replaces itself while it runs, so the delegate must not depend on the
        // stored function staying alive during the call. The second identity then finds nobody
        // listening, and heard stays at 1.
        f.delegate.setIdentityListener([&] {
            ++heard;
            f.delegate.setIdentityListener({});
        });
        f.delegate.hidMessage(8, 0, 160);
        f.delegate.hidMessage(8, 0, 160);
        QCOMPARE(heard, 1);
        // The settings window learns the version whether or not anyone listens.
        QVERIFY(f.shell.calls.list.contains("sw.setFirmwareVersion(160)"));
    }

    // Follows the number of hides the delegate owes the system. Each successful hide needs exactly
    // one show, or the pointer stays lost or the count falls below zero.
    void hideCount()
    {
        Fixture f;
        f.setDevice(On);
        f.delegate.sceneOpen(1);
        QCOMPARE(f.delegate.hideCount(), 1u);
        QCOMPARE(f.pointer.hidden, 1);
        // The black-screen key in a scene: shown by the close, hidden again.
        f.delegate.hidMessage(1, 2, 1);
        // The close gave one show and the black screen hides again: the count is back at 1 with
        // one show in all.
        f.delegate.hidMessage(7, 1, 0);
        QCOMPARE(f.delegate.hideCount(), 1u);
        QCOMPARE(f.pointer.shows, 1);
        // Markup over the black screen draws with the pointer.
        f.delegate.selfMarkup(1, 0);
        QCOMPARE(f.delegate.hideCount(), 0u);
        QCOMPARE(f.pointer.hidden, 0);
        f.delegate.selfMarkup(0, 0);
        // Three hides, three shows; one more show does nothing.
        f.delegate.blackScreen(true, false, false);
        // The black screen holds one hide, these two make three.
        f.delegate.hideMouseCursor();
        f.delegate.hideMouseCursor();
        QCOMPARE(f.delegate.hideCount(), 3u);
        const int showsBefore = f.pointer.shows;
        // One call gives back all that is owed, three shows for a count of 3. The next finds 0 and
        // must not reach the system.
        f.delegate.showMouseCursor();
        QCOMPARE(f.pointer.shows - showsBefore, 3);
        f.delegate.showMouseCursor();
        QCOMPARE(f.pointer.shows - showsBefore, 3);
        QCOMPARE(f.pointer.hidden, 0);
        QVERIFY(!f.pointer.unbalanced);
    }

    // However a scene ends, the pointer is visible again afterwards.
    void sceneEndShowsPointer_data()
    {
        // Three scenes with eight endings each, 24 rows, named like "scene 2, key".
        QTest::addColumn<qint64>("scene");
        QTest::addColumn<QString>("end");
        for (const qint64 scene : {1, 2, 3}) {
            const QByteArray name = "scene " + QByteArray::number(scene) + ", ";
            for (const char *end : {"close message", "key", "click", "clicker off", "receiver removed",
                     "markup", "another scene, then close message", "quit"})
                QTest::newRow(name + end) << scene << QString::fromLatin1(end);
        }
    }
    void sceneEndShowsPointer()
    {
        QFETCH(qint64, scene);
        QFETCH(QString, end);
        Fixture f;
        f.setDevice(On);
        QVERIFY(f.pointer.visible());
        f.delegate.sceneOpen(scene);
        // Confirms that the pointer was hidden at all; without this the checks at the end could
        // pass for a scene that never hid it.
        QVERIFY(!f.pointer.visible());
        if (end == "close message") {
            f.delegate.hidMessage(1, 2, 1);
        } else if (end == "key") {
            f.input.keys(KeyStroke{Qt::Key_P, {}});
        } else if (end == "click") {
            f.input.buttons(1);
        } else if (end == "clicker off") {
            // setDevice() keeps the delegate uninformed, so the message that belongs to the change
            // is sent by hand, here and for the removed receiver.
            f.setDevice(Attached);
            f.delegate.hidMessage(3, 0, 0);
        } else if (end == "receiver removed") {
            f.setDevice(Off);
            f.delegate.hidMessage(4, 0, 0);
        } else if (end == "markup") {
            f.delegate.selfMarkup(1, 0);
        } else if (end == "another scene, then close message") {
            // Picks the next scene in a ring: 1 to 2, 2 to 3, 3 to 1. The change must not leave a
            // second hide behind.
            f.delegate.sceneOpen(scene % 3 + 1);
            f.delegate.hidMessage(1, 2, 1);
        } else if (end == "quit") {
            f.delegate.applicationWillTerminate();
        }
        if (end != "quit") // the end of the program shows it in any mode
            QVERIFY(f.delegate.mode() != AppDelegate::ModeScene);
        QVERIFY(f.pointer.visible());
        QCOMPARE(f.pointer.hidden, 0);
        // A net count of 0 is not enough: shows and hides must match one for one.
        QCOMPARE(f.pointer.shows, f.pointer.hides);
        QVERIFY(f.pointer.hides >= 1);
        QVERIFY(!f.pointer.unbalanced);
    }

    // A refused hide owes no show. If the delegate counted it, closing the scene would show a
    // pointer it never hid.
    void hideFailureIsNotCounted()
    {
        Fixture f;
        f.pointer.works = false;
        f.delegate.sceneOpen(3);
        QCOMPARE(f.delegate.hideCount(), 0u);
        f.delegate.sceneClose();
        QCOMPARE(f.pointer.shows, 0);
    }

    // Tells which keys end a scene over which program. Without a known program each key but a lone
    // modifier does; the program's own drawing shortcuts are let through so that the scene stays.
    void keyDown_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("endsScene");
        const int ctrl = Qt::ControlModifier, none = Qt::NoModifier;
        QTest::newRow("any program, P") << "" << int(Qt::Key_P) << none << true;
        QTest::newRow("modifier alone") << "" << int(Qt::Key_Control) << ctrl << false;
        QTest::newRow("PowerPoint, Ctrl+P") << "powerpoint" << int(Qt::Key_P) << ctrl << false;
        QTest::newRow("PowerPoint, Ctrl+A") << "powerpoint" << int(Qt::Key_A) << ctrl << false;
        QTest::newRow("PowerPoint, Meta+U")
            << "powerpoint" << int(Qt::Key_U) << int(Qt::MetaModifier) << false;
        QTest::newRow("PowerPoint, Ctrl+I") << "powerpoint" << int(Qt::Key_I) << ctrl << false;
        QTest::newRow("PowerPoint, P alone") << "powerpoint" << int(Qt::Key_P) << none << true;
        QTest::newRow("PowerPoint, Ctrl+B") << "powerpoint" << int(Qt::Key_B) << ctrl << true;
        // For Keynote C passes, with or without modifiers, and P does not.
        QTest::newRow("Keynote, C") << "keynote" << int(Qt::Key_C) << none << false;
        QTest::newRow("Keynote, Ctrl+Shift+C")
            << "keynote" << int(Qt::Key_C) << int(ctrl | Qt::ShiftModifier) << false;
        QTest::newRow("Keynote, P") << "keynote" << int(Qt::Key_P) << none << true;
        // WPS and Impress have no such exceptions, although the clicks below do pass through for
        // them.
        QTest::newRow("WPS, Ctrl+P") << "wpp" << int(Qt::Key_P) << ctrl << true;
        QTest::newRow("Impress, C") << "libreoffice-impress" << int(Qt::Key_C) << none << true;
    }
    void keyDown()
    {
        QFETCH(QString, front);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, endsScene);
        Fixture f;
        if (!front.isEmpty())
            f.windows.front = program(front);
        // The front program has to be set before this line, since the scene remembers it on
        // opening.
        f.delegate.sceneOpen(1);
        f.input.keys(KeyStroke{key, Qt::KeyboardModifiers(modifiers)});
        QCOMPARE(f.delegate.mode() != AppDelegate::ModeScene, endsScene);
    }

    void keyEndsBlackScreenAndMarkup()
    {
        Fixture f;
        f.delegate.blackScreen(true, false, false);
        // A key ends the black screen and takes the monitor with it, so the next key is no longer
        // watched.
        f.input.keys(KeyStroke{Qt::Key_Space, {}});
        QVERIFY(!f.delegate.isBlackScreenEnabled());
        QVERIFY(!f.delegate.isEventMonitorOn());
        // Plain markup takes no monitors: keys go to the program below.
        f.delegate.selfMarkup(1, 0);
        f.input.keys(KeyStroke{Qt::Key_Space, {}});
        QVERIFY(f.delegate.isSelfMarkupEnabled());
        // Taking over from the black screen, markup takes its monitors away
        // too: the key still goes to the program below.
        f.delegate.selfMarkup(0, 0);
        f.delegate.blackScreen(true, false, false);
        // The black screen had its monitors on; switching to markup must end them, or the next key
        // would close the markup.
        f.delegate.selfMarkup(1, 0);
        QVERIFY(!f.delegate.isEventMonitorOn());
        f.clear();
        f.input.keys(KeyStroke{Qt::Key_Space, {}});
        QVERIFY(f.delegate.isSelfMarkupEnabled());
        QCOMPARE(f.overlays.calls.take(), QString());
    }

    // Over WPS and Impress a click belongs to the slide show and leaves the scene open. The black
    // screen covers those programs, so there a click ends it.
    void clicks_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing shown") << ""
                                       << "" << false;
        QTest::newRow("spotlight") << "scene1"
                                   << "" << true;
        QTest::newRow("laser") << "scene3"
                               << "" << true;
        QTest::newRow("spotlight over WPS passes through") << "scene1"
                                                           << "wpp" << false;
        QTest::newRow("magnifier over Impress passes through") << "scene2"
                                                               << "libreoffice-impress" << false;
        QTest::newRow("black screen") << "black"
                                      << "" << true;
        QTest::newRow("black screen over WPS") << "black"
                                               << "wpp" << true;
    }
    void clicks()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, front);
        QFETCH(bool, ends);
        Fixture f;
        if (!front.isEmpty())
            f.windows.front = program(front);
        f.prepare(prepare);
        // Markup and plain windows do not count here; "ends" means that a scene or the black
        // screen was on and is gone.
        const bool before = f.delegate.mode() == AppDelegate::ModeScene || f.delegate.isBlackScreenEnabled();
        // Button numbers follow X: 1 is the left one, 3 the right one.
        f.input.buttons(3); // right button: never
        f.input.buttons(1);
        const bool after = f.delegate.mode() == AppDelegate::ModeScene || f.delegate.isBlackScreenEnabled();
        QCOMPARE(before && !after, ends);
    }

    // Without a global monitor the application's own events count, once
    // per press even though each passes several receivers.
    void localEvents()
    {
        // First fixture: no global monitor, so the key event sent to a window has to be noticed
        // inside the application.
        Fixture f;
        f.input.available = false;
        // Called again because the fixture already did so while the monitor was available.
        f.delegate.idInfoHook();
        QWindow window;
        f.delegate.sceneOpen(1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        // One press gives one call, and it also ends the scene like any other key.
        QCOMPARE(f.shell.calls.list.count("sw.showIdInfo"), 1);
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeNone));
        // With the global monitor listening, local keys are not seen twice.
        Fixture g;
        QWindow other;
        g.delegate.sceneOpen(1);
        // The same event again, now with the global monitor on: it must change nothing for g,
        // whose own shell is asked.
        QCoreApplication::sendEvent(&other, &press);
        QCOMPARE(g.delegate.mode(), qint64(AppDelegate::ModeScene));
        QCOMPARE(g.shell.calls.list.count("sw.showIdInfo"), 0);
        // The global path brings the same result, the identity and the end of the scene.
        g.input.keys(KeyStroke{Qt::Key_F2, {}});
        QCOMPARE(g.shell.calls.list.count("sw.showIdInfo"), 1);
        QCOMPARE(g.delegate.mode(), qint64(AppDelegate::ModeNone));
    }

    // F2 works without an overlay; F3 stands for the keys that then do nothing.
    void identityKeyWithoutScene()
    {
        Fixture f;
        f.input.keys(KeyStroke{Qt::Key_F2, {}});
        f.input.keys(KeyStroke{Qt::Key_F3, {}});
        QCOMPARE(f.shell.calls.take(), QString("sw.showIdInfo"));
    }

    // Losing the clicker starts a 20 s wait, its return or the removal of the receiver ends it,
    // and only a full wait plays the sound.
    void antiLoss()
    {
        Fixture f;
        f.setDevice(On);
        f.config.setLossPrevention(true);
        f.delegate.hidMessage(3, 0, 0);
        QVERIFY(f.delegate.isAntiLossPending());
        QCOMPARE(f.delegate.antiLossRemainingMs(), 20000);
        f.shell.calls.take();
        // 19.9 s of the 20 have passed, so 100 ms are left and the alarm is still silent.
        f.clock.advanceMs(19900);
        QVERIFY(f.delegate.isAntiLossPending());
        QCOMPARE(f.delegate.antiLossRemainingMs(), 100);
        f.delegate.hidMessage(3, 0, 0); // restarts from 20 s
        QCOMPARE(f.delegate.antiLossRemainingMs(), 20000);
        // One millisecond before the end. Counted from the first loss the time would long be up,
        // so silence here proves the restart.
        f.clock.advanceMs(19999);
        QVERIFY(!f.shell.calls.list.contains("play"));
        f.shell.calls.take();
        f.clock.advanceMs(1);
        // An exact comparison: the end of the wait makes this one call and no other.
        QCOMPARE(f.shell.calls.take(), QString("play"));
        QVERIFY(!f.delegate.isAntiLossPending());
        QVERIFY(f.delegate.isSoundPlaying());
        f.delegate.hidMessage(3, 1, 0); // the clicker is back: silence
        QVERIFY(f.shell.calls.list.contains("stop"));
        QVERIFY(!f.delegate.isSoundPlaying());
        // Pulling the receiver out cancels a pending alarm.
        f.delegate.hidMessage(3, 0, 0);
        f.delegate.hidMessage(4, 0, 0);
        QVERIFY(!f.delegate.isAntiLossPending());
        // Without a sound device nothing counts as playing.
        f.shell.soundDevice = false;
        // Called directly, since the wait is not what is tested here. The shell records the
        // attempt and answers false, and the delegate must go by the answer.
        f.delegate.antiLossPlay();
        QVERIFY(!f.delegate.isSoundPlaying());
    }

    void antiLossOff()
    {
        Fixture f;
        f.config.setLossPrevention(false);
        f.delegate.hidMessage(3, 0, 0);
        QVERIFY(!f.delegate.isAntiLossPending());
        f.shell.calls.take();
        // The setting is looked at again when the sound is due, so even a direct call stays silent
        // with the alarm off.
        f.delegate.antiLossPlay();
        QVERIFY(!f.shell.calls.take().contains("play"));
    }

    void shareCode()
    {
        Fixture f;
        // With false as second argument the code is stored and the overlays refresh, but the black
        // screen does not open.
        f.delegate.setQrCode(QrCodeData{"https://s.example/f/1", "4321", QString(), 0}, false);
        QCOMPARE(f.overlays.calls.take(), QString("updateQrCode(0)"));
        QCOMPARE(f.config.getQrUrl(true), QString("https://s.example/f/1"));
        QCOMPARE(f.config.getQrPassword(true), QString("4321"));
        // No code this time, but the black screen is asked for: it opens without the timer and
        // with the "now" flag set.
        f.delegate.setQrCode(std::nullopt, true);
        QCOMPARE(f.overlays.calls.take(), QString("makeKeyAndOrderFront;blackScreen(1,0,1)"));
        QVERIFY(f.delegate.isBlackScreenEnabled());
    }

    // Whatever covers the screen is put back on top; nothing shown, nothing
    // is raised.
    void topmostCheckWhileCovering_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("raised");
        QTest::newRow("nothing shown") << "" << false;
        // The application's own window is not a cover, so the check must leave the order of
        // windows alone.
        QTest::newRow("settings") << "settings" << false;
        QTest::newRow("magnifier") << "scene2" << true;
        QTest::newRow("black screen") << "black" << true;
        QTest::newRow("markup") << "markup" << true;
    }

    void topmostCheckWhileCovering()
    {
        QFETCH(QString, step);
        QFETCH(bool, raised);
        Fixture f;
        f.setDevice(On);
        f.prepare(step);
        f.clear();
        f.delegate.sceneFrontmostCheck();
        QCOMPARE(f.overlays.calls.take(), raised ? QString("topmostCheck") : QString());
    }

    // Goes through a start in the order of a real one: launch, end of the splash, then activations
    // before and after the first three seconds.
    void startUp()
    {
        Fixture f;
        // Set to false so that the check below can see the start turn it to true.
        f.config.setFirstLaunch(false);
        f.delegate.applicationDidFinishLaunching();
        QVERIFY(f.shell.calls.list.contains("loading"));
        QVERIFY(f.shell.calls.list.contains("addStatusItem"));
        QVERIFY(f.delegate.timerScene().isActive());
        QVERIFY(f.config.firstLaunch());
        QVERIFY(QFile::exists(f.dir.filePath("autostart/presenter.desktop")));
        // The splash hands over in mode 0: both windows stay hidden.
        f.shell.calls.take();
        // Ends the splash by hand, as the fake shell only stored the callback.
        f.shell.loadingDone();
        QCOMPARE(f.shell.calls.take(), QString("status(0,0);hidePrompt;hideSetting"));
        // Activation shows a window only after the first three seconds.
        f.delegate.applicationDidBecomeActive();
        QCOMPARE(f.shell.calls.take(), QString());
        // 2999 ms are still too early; the next millisecond completes the three seconds.
        f.clock.advanceMs(2999);
        QVERIFY(!f.delegate.enableBecomeActive());
        f.delegate.applicationDidBecomeActive();
        QCOMPARE(f.shell.calls.take(), QString());
        f.clock.advanceMs(1);
        QVERIFY(f.delegate.enableBecomeActive());
        f.delegate.applicationDidBecomeActive();
        // No device is attached, so the window that opens is the prompt.
        QCOMPARE(f.shell.calls.take(), QString("status(0,0);activate;hideSetting;showPrompt"));
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModePrompt));
    }

    void guideAtTheFirstStart_data()
    {
        QTest::addColumn<bool>("storedFirstLaunch"); // what the settings file says
        QTest::addColumn<QString>("marker"); // "none": no marker path (a demo, a build tree)
        QTest::addColumn<bool>("opens");
        QTest::newRow("fresh install") << true << "absent" << true;
        QTest::newRow("guide opened before") << true << "present" << false;
        QTest::newRow("demo or build tree") << true << "none" << false;
        QTest::newRow("stored flag false, fresh") << false << "absent" << true;
        // A stored flag of false opens the guide even with the mark in place. The start sets the
        // flag to true, so the second start in the loop stays quiet.
        QTest::newRow("stored flag false, opened before") << false << "present" << true;
    }
    // The stored first-launch flag reads true from the start and stays as it
    // is; the application's own mark opens the guide once per installation.
    void guideAtTheFirstStart()
    {
        QFETCH(bool, storedFirstLaunch);
        QFETCH(QString, marker);
        QFETCH(bool, opens);
        Fixture f;
        f.config.setFirstLaunch(storedFirstLaunch);
        AppDelegate::Parts parts = f.parts();
        parts.helpDocument = QUrl(QStringLiteral("file:///usr/share/doc/presenter/presenter-guide-en.pdf"));
        const QString path = f.dir.filePath(QStringLiteral("data/presenter/guide-opened"));
        // With "none" the path stays as parts() left it, empty, and no mark may be written.
        if (marker != u"none")
            parts.guideMarker = path;
        if (marker == u"present") {
            // Opening a file does not create its directory, so the directory is made first.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Two starts over the same config and the same files. For a fresh install the first opens
        // the guide and leaves the mark, the second finds the mark and opens nothing.
        for (int start = 0; start < 2; ++start) {
            AppDelegate delegate(parts);
            delegate.applicationDidFinishLaunching();
            const QString calls = f.shell.calls.take();
            QCOMPARE(
                calls.count(QStringLiteral("open(file:///usr/share/doc/presenter/presenter-guide-en.pdf)")),
                start == 0 && opens ? 1 : 0);
            QVERIFY(f.config.firstLaunch());
            // The mark is there after each start in all rows that have a path, also where it was
            // missing at first.
            QCOMPARE(QFile::exists(path), marker != u"none");
        }
    }

    // A scene opened while the splash shows is left alone when it goes.
    void splashEndKeepsAScene()
    {
        Fixture f;
        f.config.setFirstLaunch(false);
        f.setDevice(On);
        f.delegate.applicationDidFinishLaunching();
        // Opens scene 1 by the message the device would send, while the splash still counts as
        // shown.
        f.delegate.hidMessage(1, 1, 1);
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeScene));
        f.shell.calls.take();
        f.shell.loadingDone();
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeScene));
        const QString calls = f.shell.calls.take();
        QVERIFY2(!calls.contains("showSetting") && !calls.contains("showPrompt"), qPrintable(calls));
        // The overlays must not be told to close either; the mode alone could hide a close
        // followed by a new opening.
        QVERIFY2(!f.overlays.calls.take().contains("sceneClose"), "the splash closed the scene");
    }

    // Start-up logs its own lines first; a receiver already in is asked for
    // its state at once and shows in the tray.
    void startUpWithReceiver()
    {
        Fixture f;
        // Attached before the delegate exists, so it can learn of the receiver only by looking for
        // it during its start.
        f.setDevice(Attached);
        AppDelegate::Parts parts = f.parts();
        parts.startupNotes = QStringList{"no tray on this desktop"};
        AppDelegate delegate(parts);
        // The number of reports sent so far; the start may add exactly one, the question for the
        // state.
        const std::size_t sent = f.link.outputs().size();
        const QStringList logged = messagesLoggedBy([&] { delegate.applicationDidFinishLaunching(); });
        // value() gives an empty string where a line is missing, so a short log fails with its
        // text shown and not with an index error.
        QVERIFY2(logged.value(0).startsWith("启动应用程序"), qPrintable(logged.join('\n')));
        QVERIFY2(logged.value(1).startsWith("操作系统"), qPrintable(logged.join('\n')));
        QCOMPARE(logged.value(2), QString("no tray on this desktop"));
        QCOMPARE(f.link.outputs().size(), sent + 1);
        QVERIFY2(f.shell.calls.take().contains("addStatusItem;status(0,1)"), "the tray shows no receiver");
        // This delegate is destroyed before the fixture's UsbHid, so the sink is cleared while
        // both still live.
        f.usbHid.setMessageSink(nullptr);
    }

    // The crash handlers are in place before the first start-up line.
    void logCollectionStartsBeforeTheStartUpLines()
    {
        Fixture f;
        Testing::LogTail tail;
        QStringList loggedBeforeIt = {QStringLiteral("<not started>")};
        // Built by hand and not by parts(), because the tenth member, left empty there, is the
        // callback under test. It notes what the log holds at the moment it is called.
        AppDelegate delegate({f.usbHid, f.config, f.overlays, f.shell, f.input, f.pointer, f.windows,
            f.dir.filePath("autostart/presenter.desktop"), "/usr/bin/presenter",
            [&] { loggedBeforeIt = tail.lines(); }, {}, {}, {}});
        delegate.applicationDidFinishLaunching();
        const auto startUpLines = [](const QStringList &lines) {
            return lines.filter(QRegularExpression(QStringLiteral("^(启动应用程序|操作系统): "))).size();
        };
        // Neither of the two start-up lines may be in the log when the callback runs; both are
        // there once the start is over.
        QCOMPARE(startUpLines(loggedBeforeIt), 0);
        QCOMPARE(startUpLines(tail.lines()), 2);
    }

    void autostartFollowsSetting_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // The entry file is written in both cases: switching autostart off marks it as hidden and
    // disabled and does not delete it.
    void autostartFollowsSetting()
    {
        QFETCH(bool, on);
        Fixture f;
        f.config.setAutoStart(on);
        f.delegate.applicationDidFinishLaunching();
        // A desktop entry has the layout of an INI file, so QSettings can read it with the section
        // name as group.
        QSettings entry(f.dir.filePath("autostart/presenter.desktop"), QSettings::IniFormat);
        QCOMPARE(entry.value("Desktop Entry/X-GNOME-Autostart-enabled").toBool(), on);
        QCOMPARE(entry.value("Desktop Entry/Hidden").toBool(), !on);
    }

    void displayChangeRebuildsOverlays()
    {
        Fixture f;
        f.delegate.applicationDidChangeScreenParameters();
        QCOMPARE(f.overlays.calls.take(), QString("updateScreen"));
    }

    // Losing the focus in a scene over no known program takes it back; with
    // a window shown the mode just drops to none.
    void resignActive()
    {
        Fixture f;
        f.delegate.sceneOpen(1);
        f.clear();
        // No known program is in front, so the scene needs the focus itself and takes it back.
        f.delegate.applicationDidResignActive();
        QCOMPARE(f.shell.calls.take(), QString("activate"));
        f.delegate.sceneClose();
        // Over WPS the slide show keeps the keyboard, and losing the focus calls for nothing.
        f.windows.front = program("wpp");
        f.delegate.sceneOpen(3);
        f.clear();
        f.delegate.applicationDidResignActive();
        QCOMPARE(f.shell.calls.take(), QString());
        f.delegate.sceneClose();
        f.delegate.displayMainUI();
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModePrompt));
        // With the prompt shown only the mode drops, from ModePrompt to ModeNone.
        f.delegate.applicationDidResignActive();
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeNone));
    }

    void reopenAndQuit()
    {
        Fixture f;
        // True says that a window is visible already: nothing is done and the answer is false.
        // Without one the settings open.
        QVERIFY(!f.delegate.applicationShouldHandleReopen(true));
        QCOMPARE(f.shell.calls.take(), QString());
        QVERIFY(f.delegate.applicationShouldHandleReopen(false));
        QCOMPARE(f.shell.calls.take(), QString("activate;showSetting"));
        // The wish to relaunch is only remembered here. quit() just asks to terminate, and the new
        // start happens in applicationWillTerminate().
        f.delegate.setAutoRelaunch(true);
        f.delegate.quit();
        QCOMPARE(f.shell.calls.take(), QString("terminate"));
        f.delegate.applicationWillTerminate();
        QCOMPARE(f.shell.calls.take(), QString("relaunch"));
    }

    // Any way the scene ends, pointer and focus come back.
    void detachRestoresEverything()
    {
        Fixture f;
        f.setDevice(On);
        f.windows.front = program("evince", 5);
        // Connects the real link to the delegate, which setDevice() had cut off, so that key press
        // and removal travel the whole way.
        f.usbHid.setMessageSink(&f.delegate);
        f.clicker.pressLaser();
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeScene));
        QCOMPARE(f.pointer.hidden, 1);
        // Detached directly: setDevice(Off) would drop the sink first, and the delegate would
        // never hear of it.
        f.link.detach(f.receiver);
        // Keeps the fixture's own record in step, as 0 stands for no receiver.
        f.receiver = 0;
        QCOMPARE(f.delegate.mode(), qint64(AppDelegate::ModeNone));
        QCOMPARE(f.pointer.hidden, 0);
        QCOMPARE(f.windows.activated, QList<quint64>{5});
        QVERIFY(!f.delegate.isEventMonitorOn());
    }

    // Asking for the screen timer never shows a frozen 00:00: a count-down
    // that is off or over starts afresh, one that runs or is paused stays.
    void screenTimerCountdown_data()
    {
        // With 420 s set, "off" and "over" start again at 420, while 100 s of running leave 320.
        // The settings window is told only in the rows that start again.
        QTest::addColumn<QString>("before");
        QTest::addColumn<quint32>("left");
        QTest::addColumn<bool>("paused");
        QTest::newRow("timer off") << "off" << 420u << false;
        QTest::newRow("ran out") << "over" << 420u << false;
        QTest::newRow("running") << "running" << 320u << false;
        QTest::newRow("paused") << "paused" << 320u << true;
    }

    void screenTimerCountdown()
    {
        QFETCH(QString, before);
        QFETCH(quint32, left);
        QFETCH(bool, paused);
        Fixture f;
        f.config.setTimerDuration(420);
        if (before == "off") {
            f.config.setTimerEnable(false);
        } else {
            QVERIFY(f.usbHid.restartAlarm());
            // 420 s use up the whole count-down, 100 s leave 320 for the running and the paused
            // row.
            f.clock.advance(before == "over" ? 420 : 100);
            if (before == "paused")
                QVERIFY(f.usbHid.pauseAlarm());
        }
        f.shell.calls.take();
        f.overlays.calls.take();
        // Asked for by name, as a later start of the program would do it.
        QVERIFY(dispatchInstanceCommand(f.delegate, "screen-timer"));
        QCOMPARE(f.usbHid.alarmRemaining(), left);
        QCOMPARE(f.usbHid.isAlarmPaused(), paused);
        QVERIFY(f.config.timerEnable());
        // The second 1 is the timer flag, which sets this apart from the plain black screen
        // (1,0,0).
        QVERIFY(f.overlays.calls.take().contains("blackScreen(1,1,0)"));
        // The General tab shows the switch on at once.
        QCOMPARE(f.shell.calls.take().contains("sw.updateDevice(1)"), left == 420u);
    }

    // The count-down verbs act as the tray's restart does and refresh the
    // settings window; one with nothing to do changes nothing.
    void countdownVerbs()
    {
        Fixture f;
        f.config.setTimerDuration(300);
        // Nothing runs yet: the verb is known and returns true, but the time left stays 0.
        QVERIFY(dispatchInstanceCommand(f.delegate, "timer-pause"));
        QCOMPARE(f.usbHid.alarmRemaining(), 0u);
        f.shell.calls.take();
        QVERIFY(dispatchInstanceCommand(f.delegate, "timer-restart"));
        QCOMPARE(f.usbHid.alarmRemaining(), 300u);
        QVERIFY(f.shell.calls.take().contains("sw.updateDevice(1)"));
        // 50 of 300 s pass before the pause, which leaves 250; the 500 s after it must not count.
        f.clock.advance(50);
        QVERIFY(dispatchInstanceCommand(f.delegate, "timer-pause"));
        f.clock.advance(500);
        QCOMPARE(f.usbHid.alarmRemaining(), 250u);
        QVERIFY(f.usbHid.isAlarmPaused());
        QVERIFY(dispatchInstanceCommand(f.delegate, "timer-resume"));
        // Runs on from 250, so 10 s later 240 are left.
        f.clock.advance(10);
        QCOMPARE(f.usbHid.alarmRemaining(), 240u);
        QVERIFY(!f.usbHid.isAlarmPaused());
        // The stored rest of a pause is cleared on resuming, so it cannot be taken for a pause
        // still in force.
        QCOMPARE(f.config.timerPausedRemaining(), 0);
    }

    // While markup is on the pens' keys are taken, change the pen (kept for
    // the next markup) or edit the strokes; other keys are not the pens'.
    void markupPens()
    {
        // Stands in for the system-wide key grab: it keeps the keys and the handler, so the test
        // can press a key as the grab would deliver it.
        struct Grab : KeyGrab
        {
            QList<KeyStroke> keys;
            Handler handler;
            int releases = 0;
            bool grab(const QList<KeyStroke> &k, Handler h) override
            {
                keys = k;
                handler = std::move(h);
                return true;
            }
            void release() override
            {
                // Counted, so the test can see that the end of markup gives the keys back exactly
                // once.
                ++releases;
                handler = nullptr;
            }
        } grab;
        Fixture f;
        AppDelegate::Parts parts = f.parts();
        parts.keyGrab = &grab;
        // A delegate of its own, since the fixture's was made without a key grab; it writes to the
        // same recorders and config.
        AppDelegate delegate(parts);

        QVERIFY(!delegate.markupKey({Qt::Key_R, {}})); // markup is off
        delegate.selfMarkup(1, 0);
        QCOMPARE(grab.keys.size(), markupToolKeys().size());
        QVERIFY(grab.handler);
        // The pen at the start has no chosen colour, hence the empty first place, and a width of
        // 3.
        QVERIFY(f.overlays.pens.take().contains("setMarkupPen(,3)"));

        // R chooses red and leaves the width alone. The bracket key then widens from 3 to 4 and
        // leaves the colour alone.
        grab.handler({Qt::Key_R, {}});
        QCOMPARE(f.overlays.pens.take(), QStringLiteral("setMarkupPen(#e53935,3)"));
        QVERIFY(delegate.markupKey({Qt::Key_BracketRight, {}}));
        QCOMPARE(f.overlays.pens.take(), QStringLiteral("setMarkupPen(#e53935,4)"));
        QVERIFY(delegate.markupKey({Qt::Key_Z, Qt::ControlModifier}));
        QCOMPARE(f.overlays.pens.take(), "markupEdit" + args({qint64(MarkupTool::Undo)}));
        // The result tells whether the key was one of the pens'. PageDown is not, and R with Alt
        // is another key than R; neither may change the pen or end the markup.
        QVERIFY(!delegate.markupKey({Qt::Key_PageDown, {}}));
        QVERIFY(!delegate.markupKey({Qt::Key_R, Qt::AltModifier}));
        QCOMPARE(f.overlays.pens.take(), QString());
        QVERIFY(delegate.isSelfMarkupEnabled());

        delegate.selfMarkup(0, 0);
        QCOMPARE(grab.releases, 1);
        // G would choose a pen during markup; after it the key is refused like any other.
        QVERIFY(!delegate.markupKey({Qt::Key_G, {}}));
        // The next markup starts with the pen chosen last.
        QCOMPARE(f.config.markupPenColor(), QStringLiteral("#e53935"));
        // Colour and width are in the settings, not just in this delegate, and the next markup
        // starts from them.
        QCOMPARE(f.config.markupPenWidth(), 4);
        f.overlays.pens.take();
        delegate.selfMarkup(1, 0);
        QVERIFY(f.overlays.pens.take().contains("setMarkupPen(#e53935,4)"));
    }

    // A later start hands its verb over; only known verbs act, and the
    // update check opens the upgrade window as the Support tab does.
    void instanceCommands_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("known");
        QTest::newRow("check for updates") << "check-update" << true;
        QTest::newRow("unknown") << "format-disk" << false;
    }

    void instanceCommands()
    {
        QFETCH(QString, verb);
        QFETCH(bool, known);
        Fixture f;
        int upgradeWindows = 0;
        f.delegate.setUpgradeWindow([&] { ++upgradeWindows; });
        // The result tells whether the verb was known. An unknown one is refused and must not open
        // the window.
        QCOMPARE(dispatchInstanceCommand(f.delegate, verb), known);
        QCOMPARE(upgradeWindows, known ? 1 : 0);
        // Verb and command must translate into each other, since one start of the program writes
        // the verb and another reads it.
        QCOMPARE(instanceCommandOf(verbOf(InstanceCommand::CheckUpdate)), InstanceCommand::CheckUpdate);
    }
};

// The moc file included after this holds the meta-object of the class above. It is needed because
// the class with Q_OBJECT stands in a source file and not in a header.
PRESENTER_TEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
