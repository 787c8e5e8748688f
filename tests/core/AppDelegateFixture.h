/*
 * Turns what the delegate does to its surroundings into text a test can compare. Each fake writes
 * its calls as strings into a Calls list, and Fixture owns the fakes, a manual clock, a temporary
 * directory and the real UsbHid, and hands them to the delegate through parts(). A test brings the
 * device and the delegate into a state with setDevice() and prepare(), drops the calls made so far
 * with clear(), acts, and then compares take() with one literal. Input runs the other way: the
 * test calls the handlers stored in FakeInput, or sends messages to the delegate itself.
 */
#pragma once

// The application delegate over recording stand-ins for everything around
// it, and the real device link driven by a virtual clicker.

#include "base/Clock.h"
#include "core/AppDelegate.h"
#include "core/AppShell.h"
#include "core/SceneOverlays.h"
#include "device/ClickerLink.h"
#include "device/UsbHid.h"
#include "device/VirtualClicker.h"
#include "platform/ScreenGeometry.h"
#include "platform/desktop/PointerHider.h"
#include "platform/desktop/PresentationPrograms.h"
#include "settings/LocalConfig.h"
#include "ui/settings/SettingsWindowInterface.h"

#include <QTemporaryDir>
#include <QTest>

namespace Presenter::Testing {

// Calls in the order made, "name(args)" each.
struct Calls
{
    // Open to tests that look for one call and leave the rest in place; take() is for comparing
    // the whole order.
    QStringList list;
    void add(const QString &call) { list << call; }
    // Empties the list as it reads it, so a second take() holds only what came after the first.
    // Two calls read as "activate;hideSetting", none as an empty string.
    QString take()
    {
        const QString all = list.join(u';');
        list.clear();
        return all;
    }
};

// Flags become 0 or 1 on the way to qint64: args({true, false, true}) gives "(1,0,1)", which is
// why the expected texts hold digits for booleans.
inline QString args(std::initializer_list<qint64> values)
{
    QStringList parts;
    for (qint64 v : values)
        parts << QString::number(v);
    return u'(' + parts.join(u',') + u')';
}

// Records every call; passes it on to the real overlays when given some.
class FakeOverlays : public SceneOverlays
{
public:
    // Kept apart from the pens, so that tests comparing the exact order of overlay calls need not
    // list the pen settings that come with markup.
    Calls calls;
    Calls pens; // the markup pens and edits
    // Not owned, null unless a test sets it. Each method records first and forwards second, so the
    // order in the list does not depend on what the real overlays do.
    SceneOverlays *forward = nullptr;

    void updateScreen() override
    {
        calls.add("updateScreen");
        if (forward)
            forward->updateScreen();
    }
    void sceneOpen(qint64 scene, quint32 topApp) override
    {
        calls.add("sceneOpen" + args({scene, topApp}));
        if (forward)
            forward->sceneOpen(scene, topApp);
    }
    void sceneClose() override
    {
        calls.add("sceneClose");
        if (forward)
            forward->sceneClose();
    }
    void sceneRefresh() override
    {
        calls.add("sceneRefresh");
        if (forward)
            forward->sceneRefresh();
    }
    void blackScreen(bool on, bool timer, bool now) override
    {
        calls.add("blackScreen" + args({on, timer, now}));
        if (forward)
            forward->blackScreen(on, timer, now);
    }
    void updateQrCode(bool force) override
    {
        calls.add("updateQrCode" + args({force}));
        if (forward)
            forward->updateQrCode(force);
    }
    void selfMarkupOpen(quint32 mode, quint32 p) override
    {
        calls.add("selfMarkupOpen" + args({mode, p}));
        if (forward)
            forward->selfMarkupOpen(mode, p);
    }
    void selfMarkupClose() override
    {
        calls.add("selfMarkupClose");
        if (forward)
            forward->selfMarkupClose();
    }
    // Goes to the pens list. A pen without a colour name leaves the first place empty, as in
    // "setMarkupPen(,3)".
    void setMarkupPen(const MarkupPen &pen) override
    {
        pens.add(QStringLiteral("setMarkupPen(%1,%2)").arg(pen.colorName()).arg(pen.width));
        if (forward)
            forward->setMarkupPen(pen);
    }
    void markupEdit(MarkupTool tool) override
    {
        pens.add("markupEdit" + args({qint64(tool)}));
        if (forward)
            forward->markupEdit(tool);
    }
    void updateScale(qint64 level) override
    {
        calls.add("updateScale" + args({level}));
        if (forward)
            forward->updateScale(level);
    }
    void updateGray(qint64 level) override
    {
        calls.add("updateGray" + args({level}));
        if (forward)
            forward->updateGray(level);
    }
    void updateMagnification(qint64 f) override
    {
        calls.add("updateMagnification" + args({f}));
        if (forward)
            forward->updateMagnification(f);
    }
    void updateCursor(bool show) override
    {
        calls.add("updateCursor" + args({show}));
        if (forward)
            forward->updateCursor(show);
    }
    // Only the fact of a change is recorded, not the colour.
    void updateColor(const QColor &color) override
    {
        calls.add("updateColor");
        if (forward)
            forward->updateColor(color);
    }
    void orderOut() override
    {
        calls.add("orderOut");
        if (forward)
            forward->orderOut();
    }
    void makeKeyAndOrderFront() override
    {
        calls.add("makeKeyAndOrderFront");
        if (forward)
            forward->makeKeyAndOrderFront();
    }
    void topmostCheck() override
    {
        calls.add("topmostCheck");
        if (forward)
            forward->topmostCheck();
    }
};

// Writes into the Calls of the shell that holds it, under the prefix "sw.", so that calls to the
// shell and to the settings window stand in one common order.
class FakeSettingWindow : public SettingsWindowInterface
{
public:
    explicit FakeSettingWindow(Calls &calls)
        : m_calls(calls)
    { }
    void updateScale(bool increase, qint64 scene) override
    {
        m_calls.add("sw.updateScale" + args({increase, scene}));
    }
    void updateDevice(bool flag) override { m_calls.add("sw.updateDevice" + args({flag})); }
    void setFirmwareVersion(quint32 v) override { m_calls.add("sw.setFirmwareVersion" + args({v})); }
    void qrSync() override { m_calls.add("sw.qrSync"); }
    void reconfigureCustomKey() override { m_calls.add("sw.reconfigureCustomKey"); }
    void showIdInfo() override { m_calls.add("sw.showIdInfo"); }
    void showHelp() override { m_calls.add("sw.showHelp"); }
    void showWindow() override { m_calls.add("sw.showWindow"); }
    void hideWindow() override { m_calls.add("sw.hideWindow"); }
    // Stays false even after showWindow(); the fake keeps no window state, only the record of
    // calls.
    bool isWindowVisible() const override { return false; }

private:
    // A reference to the list of the owner, which has to outlive this object.
    Calls &m_calls;
};

class FakeShell : public AppShell
{
public:
    // Declared before settings, which binds a reference to it.
    Calls calls;
    FakeSettingWindow settings{calls};
    // (-1,-1) until the first warp, a point outside the primary screen the tests expect.
    QPoint lastWarp{-1, -1};
    QList<QPoint> warps;
    // The answer of playAntiLoss(). The call is recorded as "play" either way, so a test can tell
    // an attempt from a sound that plays.
    bool soundDevice = true;
    // The end of the splash, held back until the test calls it; nothing here runs it alone.
    std::function<void()> loadingDone;

    SettingsWindowInterface &settingWindow() override { return settings; }
    void showSettingWindow() override { calls.add("showSetting"); }
    void hideSettingWindow() override { calls.add("hideSetting"); }
    void showPromptWindow() override { calls.add("showPrompt"); }
    void hidePromptWindow() override { calls.add("hidePrompt"); }
    bool hasVisibleWindow() const override { return false; }
    // Runs after each activation, when set.
    std::function<void()> onActivate;
    // Recorded before the hook runs, so calls made by the hook follow "activate" in the list.
    void activateApplication() override
    {
        calls.add("activate");
        if (onActivate)
            onActivate();
    }
    void showLoadingWindow(std::function<void()> done) override
    {
        calls.add("loading");
        loadingDone = std::move(done);
    }
    // The rectangle is dropped from the record; only the type shows, as "fly(2)".
    void popupFlyWindow(quint32 type, const QRect &) override { calls.add("fly" + args({type})); }
    void addStatusItem() override { calls.add("addStatusItem"); }
    void updateStatusItem(bool on, bool dongle) override { calls.add("status" + args({on, dongle})); }
    // The position goes into lastWarp and warps, not into the call text, so expected call lists
    // can say plain "warp" whatever the coordinates.
    void warpPointer(const QPoint &p) override
    {
        calls.add("warp");
        lastWarp = p;
        warps << p;
    }
    bool playAntiLoss() override
    {
        calls.add("play");
        return soundDevice;
    }
    void stopAntiLoss() override { calls.add("stop"); }
    void openUrl(const QUrl &url) override { calls.add("open(" + url.toString() + ")"); }
    void terminate() override { calls.add("terminate"); }
    void relaunch() override { calls.add("relaunch"); }
};

// Keeps the handlers it is given, so that a test plays a global key or click by calling keys or
// buttons. Such a call does not look at listening: it reaches the delegate even with the monitor
// off, and the delegate has to decide what to ignore.
class FakeInput : public InputMonitor
{
public:
    KeyHandler keys;
    ButtonHandler buttons;
    bool listening = false;
    bool available = true;
    void setHandlers(KeyHandler k, ButtonHandler b) override
    {
        keys = std::move(k);
        buttons = std::move(b);
    }
    // The result says whether monitoring is possible, not whether it is on: switching off returns
    // true as well while available is true. With available false, listening stays false whatever
    // is asked.
    bool setListening(bool on) override
    {
        listening = on && available;
        return available;
    }
    bool isListening() const override { return listening; }
    // The time the next button report carries.
    quint64 time = 0;
    quint64 buttonTime() const override { return time; }
};

// Counts like the X server: a show without a hide is an error.
class FakePointer : public PointerHider
{
public:
    // Hides minus shows, while hides and shows only grow. With works set to false a hide counts
    // nothing and returns false, so a show after it would drive this below zero.
    int hidden = 0;
    int hides = 0;
    int shows = 0;
    bool works = true;
    bool unbalanced = false;
    bool visible() const { return hidden <= 0; }
    bool hidePointer() override
    {
        if (works) {
            ++hidden;
            ++hides;
        }
        return works;
    }
    // Hide, show, show takes hidden from 1 over 0 to -1 and sets unbalanced. That flag is never
    // reset here, so a later hide cannot cover the mistake.
    void showPointer() override
    {
        ++shows;
        if (--hidden < 0)
            unbalanced = true;
    }
};

// Every activation succeeds and its window number is logged. The front program changes by itself
// only with focusFollows set; otherwise the test assigns front.
class FakeWindows : public ActiveWindows
{
public:
    ActiveApplication front;
    QList<quint64> activated;
    // Whether an activation brings the program to the front at once.
    bool focusFollows = false;
    ActiveApplication activeApplication() override { return front; }
    bool activate(const ActiveApplication &application) override
    {
        activated << application.window;
        if (focusFollows)
            front = application;
        return true;
    }
};

// Instance and class name get the same text, so a lookup by either of them finds the program.
inline ActiveApplication program(const QString &windowClass, quint64 window = 77)
{
    ActiveApplication application;
    application.window = window;
    application.instanceName = windowClass;
    application.className = windowClass;
    application.pid = 4242;
    return application;
}

// The states in rising order: no receiver, a receiver whose clicker is not on, and both present.
// Test tables store them as int and cast them back.
enum Device { Off, Attached, On };

// Members are built in the order written and destroyed in reverse. The delegate comes last because
// parts() hands it references to the members above, which then also outlive it.
struct Fixture
{
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30))};
    LocalConfig config{dir.filePath("config"), dir.filePath("cache"), clock};
    ClickerLink link;
    UsbHid usbHid{link, config, clock};
    VirtualClicker clicker;
    HidDeviceId receiver = 0;
    FakeOverlays overlays;
    FakeShell shell;
    FakeInput input;
    FakePointer pointer;
    FakeWindows windows;
    AppDelegate delegate{parts()};

    // What the delegate is made of, for tests that make one of their own.
    AppDelegate::Parts parts()
    {
        // References and pointers into this fixture: a delegate made from them shares its config,
        // clock and recorders, and must not outlive it.
        AppDelegate::Parts made{usbHid, config, overlays, shell, input, pointer, windows,
            dir.filePath("autostart/presenter.desktop"), "/usr/bin/presenter", {}, {}, {}, {}};
        // Codes 1 and 2 have no program on this desktop; tests name them by
        // window class here.
        made.frontAppCodeOf = [](const ActiveApplication &a) -> quint32 {
            if (a.className == "keynote")
                return FrontAppKeynote;
            if (a.className == "powerpoint")
                return FrontAppPowerPoint;
            return frontAppCode(a.instanceName, a.className);
        };
        made.clock = &clock;
        return made;
    }

    // Done for each fixture, since tests such as identityKeyWithoutScene press F2 without going
    // through the start-up of the application.
    Fixture() { delegate.idInfoHook(); }

    // Brings the real device link into a state without telling the
    // delegate.
    void setDevice(Device state)
    {
        // The sink is not put back afterwards. A test that wants live messages from the link sets
        // it again, as detachRestoresEverything does.
        usbHid.setMessageSink(nullptr);
        if (state == Off && receiver) {
            link.detach(receiver);
            receiver = 0;
        }
        // The receiver id doubles as the flag for "attached", 0 meaning none, so asking for the
        // same state twice attaches nothing twice.
        if (state != Off && !receiver)
            receiver = link.attach(20, 8, &clicker);
        if (state == Attached && usbHid.isDeviceOpen()) {
            clicker.powerOff();
            for (int i = 0; i < 30; ++i) // 3 s of ticks
                usbHid.onTimer();
        }
        // Stops at the first status report that opens the device. The limit of 10 keeps a link
        // that never opens from hanging the test; the checks below then report it.
        if (state == On) {
            clicker.powerOn();
            for (int i = 0; i < 10 && !usbHid.isDeviceOpen(); ++i)
                clicker.advance(VirtualClicker::StatusIntervalMs);
        }
        // A failed check marks the test as failed and returns from this helper alone; the calling
        // test runs on.
        QCOMPARE(usbHid.isDeviceInsert(), state != Off);
        QCOMPARE(usbHid.isDeviceOpen(), state == On);
    }

    // "prompt" and "settings" make the same call: the device state picks the window, settings with
    // the clicker on and the prompt without. An empty or unknown step does nothing.
    void prepare(const QString &step)
    {
        if (step == "scene1")
            delegate.sceneOpen(1);
        else if (step == "scene2")
            delegate.sceneOpen(2);
        else if (step == "scene3")
            delegate.sceneOpen(3);
        else if (step == "black")
            delegate.blackScreen(true, false, false);
        else if (step == "markup")
            delegate.selfMarkup(1, 0);
        else if (step == "prompt" || step == "settings")
            delegate.displayMainUI();
    }

    // Pens, warps and activated windows are kept; only the two ordered call lists start afresh.
    void clear()
    {
        overlays.calls.take();
        shell.calls.take();
    }
};

} // namespace Presenter::Testing
