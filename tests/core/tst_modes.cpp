// Scene, black screen and markup meeting each other: every way into one from
// every other, and every way out, over the real device link and the real
// overlay windows. After each step exactly the active mode's monitors,
// pointer hide, overlay views, timers and sounds are in force, and nothing of
// them once all is idle.
#include "tests/core/AppDelegateFixture.h"
#include "tests/overlays/FakeOverlay.h"

#include "core/ConfigOverlaySource.h"
#include "overlays/BlackScreenView.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/VirtualScene.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

enum class Mode { Idle, Scene1, Scene2, Scene3, ClickerBlack, TimerBlack, Markup };
enum class Leave { Key, Click, Clicker, Silence, Removal };

QString modeName(Mode mode)
{
    switch (mode) {
    case Mode::Idle:
        return "idle";
    case Mode::Scene1:
        return "spotlight";
    case Mode::Scene2:
        return "magnifier";
    case Mode::Scene3:
        return "laser";
    case Mode::ClickerBlack:
        return "clicker black screen";
    case Mode::TimerBlack:
        return "screen timer";
    case Mode::Markup:
        return "markup";
    }
    return {};
}

QString leaveName(Leave leave)
{
    switch (leave) {
    case Leave::Key:
        return "key";
    case Leave::Click:
        return "click";
    case Leave::Clicker:
        return "clicker";
    case Leave::Silence:
        return "silence";
    case Leave::Removal:
        return "receiver removed";
    }
    return {};
}

qint64 sceneOf(Mode mode)
{
    switch (mode) {
    case Mode::Scene1:
        return 1;
    case Mode::Scene2:
        return 2;
    case Mode::Scene3:
        return 3;
    default:
        return 0;
    }
}

bool isBlack(Mode mode)
{
    return mode == Mode::ClickerBlack || mode == Mode::TimerBlack;
}

BlackScreenView *blackView(const SceneWindowController &window)
{
    return static_cast<BlackScreenView *>(window.contentViewController()->views().blackScreenView);
}

// Stands in for the settings window: counts the presses that reach it.
class ProbeWindow : public QWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A left click; time is the X server time it carries.
void click(QWindow *window, quint64 time = 0)
{
    const QPointF at(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(time);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(time);
    QCoreApplication::sendEvent(window, &release);
}

// The delegate over the real overlay windows of two displays, a clicker
// that is on, and a PDF viewer in front.
struct Rig
{
    Fixture f;
    FakePlatform platform;
    ConfigOverlaySource source{f.config, f.usbHid};
    std::unique_ptr<VirtualScene> scene;
    std::unique_ptr<VirtualSceneOverlays> overlays;
    ProbeWindow settingsWindow;
    const ActiveApplication viewer = program("evince", 5);
    // The clicker fell silent while its receiver stayed in.
    bool silent = false;

    Rig()
    {
        platform.screens = {SceneDisplay{QRect(0, 0, 640, 480)}, SceneDisplay{QRect(640, 0, 800, 600)}};
        scene = std::make_unique<VirtualScene>(source, platform);
        overlays = std::make_unique<VirtualSceneOverlays>(*scene);
        f.overlays.forward = overlays.get();
        f.config.setLossPrevention(true);
        f.windows.front = viewer;
        f.windows.focusFollows = true;
        ActiveApplication self;
        self.window = 1;
        self.pid = qint64(::getpid());
        f.shell.onActivate = [this, self] { f.windows.front = self; };
        f.setDevice(On);
        f.usbHid.setMessageSink(&f.delegate);
    }

    QList<BlackScreenView *> blackViews() const
    {
        QList<BlackScreenView *> views;
        for (const auto &window : scene->sceneWindows())
            views << blackView(*window);
        return views;
    }

    void enter(Mode mode)
    {
        switch (mode) {
        case Mode::Idle:
            return;
        case Mode::Scene1:
        case Mode::Scene2:
        case Mode::Scene3: {
            const qint64 number = sceneOf(mode);
            if (f.delegate.mode() == AppDelegate::ModeScene) {
                // Another scene while one is open.
                f.delegate.hidMessage(qint64(DeviceMessage::Scene), 1, quint32(number));
                return;
            }
            // The double press steps the scene number, and ends nothing
            // outside a scene.
            while (f.usbHid.currentScene() != number)
                f.clicker.doublePressLaser();
            f.clicker.pressLaser();
            return;
        }
        case Mode::ClickerBlack:
            f.clicker.pressBlackScreen();
            return;
        case Mode::TimerBlack:
            // As the General tab starts it.
            f.usbHid.setAlarm(true, 0, 60);
            f.delegate.openScreenTimer();
            // One tick while time is left, then it runs out: the alarm sounds.
            for (BlackScreenView *view : blackViews())
                view->timerRefresh();
            f.clock.advance(61 * 1000);
            for (BlackScreenView *view : blackViews())
                view->timerRefresh();
            return;
        case Mode::Markup:
            f.clicker.markup(VirtualClicker::Markup::On);
            return;
        }
    }

    void leave(Leave how, Mode current)
    {
        switch (how) {
        case Leave::Key:
            f.input.keys(KeyStroke{Qt::Key_Space, {}});
            return;
        case Leave::Click:
            if (current == Mode::Idle)
                click(&settingsWindow);
            else
                click(scene->sceneWindows().front()->window()->windowHandle());
            return;
        case Leave::Clicker:
            if (sceneOf(current))
                f.clicker.releaseLaser();
            else if (isBlack(current))
                f.clicker.pressBlackScreen();
            else if (current == Mode::Markup)
                f.clicker.markup(VirtualClicker::Markup::Off);
            return;
        case Leave::Silence:
            f.clicker.powerOff();
            for (quint32 i = 0; i < UsbHid::SilentTicksOff; ++i)
                f.usbHid.onTimer();
            silent = true;
            return;
        case Leave::Removal:
            f.link.detach(f.receiver);
            f.receiver = 0;
            return;
        }
    }

    // Everything in force is what mode needs, and only that.
    void check(Mode mode)
    {
        AppDelegate &d = f.delegate;
        const qint64 number = sceneOf(mode);
        const bool black = isBlack(mode);
        const bool markup = mode == Mode::Markup;

        const int active = int(d.mode() == AppDelegate::ModeScene) + int(d.isBlackScreenEnabled())
            + int(d.isSelfMarkupEnabled());
        QVERIFY2(active <= 1, "more than one mode at once");
        QCOMPARE(d.mode() == AppDelegate::ModeScene, number != 0);
        if (number)
            QCOMPARE(d.scene(), number);
        QCOMPARE(d.isBlackScreenEnabled(), black);
        QCOMPARE(d.isSelfMarkupEnabled(), markup);

        // Scenes and the black screen take every key and click; markup
        // draws with the mouse under a visible pointer.
        QCOMPARE(d.isEventMonitorOn(), number != 0 || black);
        QCOMPARE(f.pointer.hidden > 0, number != 0 || black);
        QCOMPARE(int(d.hideCount()), f.pointer.hidden);
        QVERIFY(!f.pointer.unbalanced);

        for (const auto &window : scene->sceneWindows()) {
            QCOMPARE(window->window()->isVisible(), mode != Mode::Idle);
            const SceneViews &views = window->contentViewController()->views();
            QCOMPARE(!views.spotlightView->isHidden(), number == 1);
            QCOMPARE(!views.magnifierView->isHidden(), number == 2);
            QCOMPARE(!views.laserView->isHidden(), number == 3);
            QCOMPARE(!views.blackScreenView->isHidden(), black);
            QCOMPARE(!views.selfMarkupView->isHidden(), markup);
            QCOMPARE(blackView(*window)->timerRunning(), mode == Mode::TimerBlack);
            QCOMPARE(blackView(*window)->soundPlaying(), mode == Mode::TimerBlack);
        }
        QCOMPARE(platform.soundsPlaying, mode == Mode::TimerBlack ? int(scene->sceneWindows().size()) : 0);
        // The anti-loss alarm waits only for a clicker gone silent.
        QCOMPARE(d.isAntiLossPending(), silent);
        QVERIFY(!d.isSoundPlaying());

        if (mode == Mode::Idle || markup) {
            const int before = settingsWindow.presses;
            click(&settingsWindow);
            QVERIFY2(settingsWindow.presses == before + 1, "a click on our window was swallowed");
        }
        if (mode == Mode::Idle) {
            QCOMPARE(f.windows.front.window, viewer.window);
            f.shell.calls.take();
            d.displayMainUI();
            const QString shown = f.shell.calls.take();
            QVERIFY2(shown.contains("showSetting") || shown.contains("showPrompt"), qPrintable(shown));
            d.hideMain();
            f.windows.front = viewer;
        } else {
            // Over a program that is no presentation program, the overlays
            // hold the focus.
            QCOMPARE(f.windows.front.pid, qint64(::getpid()));
        }
    }
};

// What entering to from from leaves on.
Mode entered(Mode from, Mode to)
{
    // The black-screen key toggles the application's own black screen.
    if (from == Mode::TimerBlack && to == Mode::ClickerBlack)
        return Mode::Idle;
    return to;
}

Mode afterLeaving(Mode mode, Leave how)
{
    // Markup takes no key or click: they go to the program and the strokes.
    if (mode == Mode::Markup && (how == Leave::Key || how == Leave::Click))
        return Mode::Markup;
    // A break screen and its count-down outlast a clicker gone silent or
    // unplugged; a key or click still ends them.
    if (isBlack(mode) && (how == Leave::Silence || how == Leave::Removal))
        return mode;
    return Mode::Idle;
}

} // namespace

Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Leave)

class TestModes : public QObject
{
    Q_OBJECT

    static inline QtMessageHandler previousHandler = nullptr;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The offscreen platform cannot raise windows and says so each time
        // the overlays come to the front.
        previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (!message.contains(QLatin1String("does not support raise()")))
                    previousHandler(type, context, message);
            });
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Over the application's own screen timer the clicker's black-screen key
    // ends the black screen and the log says so; the next press opens it.
    // Before the transitions, which log the same lines more often in one
    // second than the log writes them out.
    void clickerKeyOverTheScreenTimer()
    {
        Rig rig;
        rig.f.usbHid.setAlarm(true, 0, 600);
        rig.f.delegate.openScreenTimer();
        QVERIFY(rig.f.delegate.isBlackScreenEnabled());
        QStringList logged = messagesLoggedBy([&] { rig.f.clicker.pressBlackScreen(); });
        QVERIFY2(logged.contains("退出黑屏模式"), qPrintable(logged.join('\n')));
        rig.check(Mode::Idle);
        if (QTest::currentTestFailed())
            return;
        logged = messagesLoggedBy([&] { rig.f.clicker.pressBlackScreen(); });
        QVERIFY2(logged.contains("开启黑屏模式"), qPrintable(logged.join('\n')));
        rig.check(Mode::ClickerBlack);
    }

    void transitions_data()
    {
        QTest::addColumn<Mode>("from");
        QTest::addColumn<Mode>("to");
        QTest::addColumn<Leave>("leave");
        const Mode modes[] = {Mode::Idle, Mode::Scene1, Mode::Scene2, Mode::Scene3, Mode::ClickerBlack,
            Mode::TimerBlack, Mode::Markup};
        const Leave leaves[] = {Leave::Key, Leave::Click, Leave::Clicker, Leave::Silence, Leave::Removal};
        for (Mode from : modes) {
            for (Mode to : modes) {
                if (to == Mode::Idle || to == from)
                    continue;
                for (Leave leave : leaves) {
                    const QString name = modeName(from) + " -> " + modeName(to) + ", " + leaveName(leave);
                    QTest::newRow(qPrintable(name)) << from << to << leave;
                }
            }
        }
    }
    void transitions()
    {
        QFETCH(Mode, from);
        QFETCH(Mode, to);
        QFETCH(Leave, leave);
        Rig rig;
        rig.check(Mode::Idle);
        if (QTest::currentTestFailed())
            return;
        rig.enter(from);
        rig.check(from);
        if (QTest::currentTestFailed())
            return;
        rig.enter(to);
        const Mode now = entered(from, to);
        rig.check(now);
        if (QTest::currentTestFailed())
            return;
        rig.leave(leave, now);
        const Mode left = afterLeaving(now, leave);
        rig.check(left);
        if (QTest::currentTestFailed())
            return;
        if (left != Mode::Idle) {
            rig.leave(isBlack(left) ? Leave::Key : Leave::Clicker, left);
            rig.check(Mode::Idle);
        }
    }

    // The click on the General tab's button that starts the screen timer
    // may reach the desktop's monitor only after the black screen is up: it
    // is the same press, and ends nothing. The next one does.
    void startingClickReportedLate()
    {
        Rig rig;
        rig.settingsWindow.show();
        click(&rig.settingsWindow, 4711);
        rig.enter(Mode::TimerBlack);
        rig.f.input.time = 4711;
        rig.f.input.buttons(1);
        rig.check(Mode::TimerBlack);
        if (QTest::currentTestFailed())
            return;
        rig.f.input.time = 4900;
        rig.f.input.buttons(1);
        rig.check(Mode::Idle);
    }

    // The demo's window is the clicker in the hand: pressing its keys ends
    // nothing, whatever is shown, neither as it reaches the window nor when
    // the desktop's monitor reports it afterwards.
    void clickerWindowEndsNothing_data()
    {
        QTest::addColumn<Mode>("mode");
        for (Mode mode : {Mode::Scene1, Mode::Scene3, Mode::ClickerBlack, Mode::TimerBlack, Mode::Markup})
            QTest::newRow(qPrintable(modeName(mode))) << mode;
    }
    void clickerWindowEndsNothing()
    {
        QFETCH(Mode, mode);
        Rig rig;
        PressCounter pad;
        pad.setGeometry(900, 100, 100, 200);
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        pad.windowHandle()->setProperty(AppDelegate::ClickerWindowProperty, true);
        rig.enter(mode);
        click(pad.windowHandle(), 5000);
        rig.f.input.time = 5000;
        rig.f.input.buttons(1);
        QCOMPARE(pad.presses, 1);
        rig.check(mode);
        if (QTest::currentTestFailed())
            return;
        // Anywhere else the click is the user's.
        rig.f.input.time = 5100;
        rig.f.input.buttons(1);
        rig.check(afterLeaving(mode, Leave::Click));
    }
};

PRESENTER_TEST_MAIN(TestModes)
#include "tst_modes.moc"
