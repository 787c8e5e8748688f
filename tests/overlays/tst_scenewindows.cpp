#include "FakeOverlay.h"

#include "overlays/OverlayView.h"
#include "overlays/SceneViewController.h"
#include "overlays/SceneWindow.h"
#include "overlays/SceneWindowController.h"
#include "overlays/VirtualScene.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace Presenter;

namespace {

// A view that notes every command it gets.
class RecordingView : public OverlayView
{
public:
    // The name goes into objectName, which is how received and visible tell the five views apart
    // in their results.
    RecordingView(QString name, QWidget *parent)
        : OverlayView(parent)
    {
        setObjectName(name);
    }
    // Calls in order of arrival. They pile up until forget clears them, so a test that skips
    // forget also sees the calls of its own setup.
    QStringList calls;

    void viewDidLoad() override { calls << QStringLiteral("viewDidLoad"); }
    void updateScreen(const SceneDisplay &display) override
    {
        // The base class still gets the display here, unlike in the overrides that merely record.
        // The display itself is not written down, so a test can tell that the call came but not
        // with which geometry.
        OverlayView::updateScreen(display);
        calls << QStringLiteral("updateScreen");
    }
    void sceneOpen(qint64 scene) override { calls << QStringLiteral("sceneOpen %1").arg(scene); }
    void sceneClose() override { calls << QStringLiteral("sceneClose"); }
    void sceneRefresh() override { calls << QStringLiteral("sceneRefresh"); }
    void updateScale(qint64 level) override { calls << QStringLiteral("updateScale %1").arg(level); }
    // Numbers are written in decimal, and a bool further down as 1 or 0, so updateGray(9) gives
    // "updateGray 9" and updateCursor(true) gives "updateCursor 1". The expected lists rely on
    // this exact spelling.
    void updateGray(qint64 level) override { calls << QStringLiteral("updateGray %1").arg(level); }
    void updateMagnification(qint64 f) override { calls << QStringLiteral("updateMagnification %1").arg(f); }
    void updateCursor(bool show) override { calls << QStringLiteral("updateCursor %1").arg(show); }
    // QColor::name gives lower-case #rrggbb without the alpha, so Qt::red is noted as "updateColor
    // #ff0000" and a change of opacity alone would not show.
    void updateColor(const QColor &c) override { calls << QStringLiteral("updateColor ") + c.name(); }
    void blackScreen(bool on, bool timer, bool now) override
    {
        calls << QStringLiteral("blackScreen %1 %2 %3").arg(on).arg(timer).arg(now);
    }
    void updateQrCode(bool force) override { calls << QStringLiteral("updateQrCode %1").arg(force); }
    void open(quint32 mode, quint32 p) override { calls << QStringLiteral("open %1 %2").arg(mode).arg(p); }
    void closeMarkup() override { calls << QStringLiteral("close"); }
    void paint(QPainter &, const QRegion &) override { }
};

// The order matters: the factory picks names by index, and viewsOf lists the views in the same
// order, so results come out as spotlight, magnifier, laser, blackScreen, selfMarkup.
const QStringList viewNames{QStringLiteral("spotlight"), QStringLiteral("magnifier"), QStringLiteral("laser"),
    QStringLiteral("blackScreen"), QStringLiteral("selfMarkup")};

// The factory keeps no state, so one of them can serve several displays, and every call makes five
// new views. They are children of the given parent, which deletes them.
SceneViewFactory recordingViews()
{
    return [](QWidget *parent) {
        SceneViews v;
        v.spotlightView = new RecordingView(viewNames[0], parent);
        v.magnifierView = new RecordingView(viewNames[1], parent);
        v.laserView = new RecordingView(viewNames[2], parent);
        v.blackScreenView = new RecordingView(viewNames[3], parent);
        v.selfMarkupView = new RecordingView(viewNames[4], parent);
        return v;
    };
}

// The casts are unchecked, so this is valid just for a controller built with recordingViews. With
// other views the result would be undefined behaviour rather than a failed test.
QList<RecordingView *> viewsOf(const SceneViewController &c)
{
    const SceneViews &v = c.views();
    return {static_cast<RecordingView *>(v.spotlightView), static_cast<RecordingView *>(v.magnifierView),
        static_cast<RecordingView *>(v.laserView), static_cast<RecordingView *>(v.blackScreenView),
        static_cast<RecordingView *>(v.selfMarkupView)};
}

void forget(const SceneViewController &c)
{
    for (RecordingView *v : viewsOf(c))
        v->calls.clear();
}

// "name: call" for every view that got something, in view order.
QStringList received(const SceneViewController &c)
{
    // Lines are grouped by view, not by time. The order of calls within one view can be checked,
    // but not which of two views was told first.
    QStringList all;
    for (RecordingView *v : viewsOf(c))
        for (const QString &call : v->calls)
            all << v->objectName() + QStringLiteral(": ") + call;
    return all;
}

QStringList visible(const SceneViewController &c)
{
    QStringList names;
    // isHidden rather than isVisible, since a child is not visible until its parents are shown,
    // and many tests never show the controller. isHidden gives the view's own state in either
    // case.
    for (RecordingView *v : viewsOf(c))
        if (!v->isHidden())
            names << v->objectName();
    return names;
}

QList<SceneDisplay> threeDisplays()
{
    // The sizes all differ, and the third display lies left of the origin with a negative x, so a
    // mixed-up order or a lost offset shows in the geometry checks.
    return {SceneDisplay{QRect(0, 0, 1920, 1080)}, SceneDisplay{QRect(1920, 0, 1280, 1024)},
        SceneDisplay{QRect(-800, 200, 800, 600)}};
}

} // namespace

class TestSceneWindows : public QObject
{
    Q_OBJECT
private slots:
    // Building the controller is enough to load the views. Comparing the whole list also proves
    // that loading sends nothing besides a single viewDidLoad to each view.
    void loadHidesAllFive()
    {
        SceneViewController c(recordingViews());
        QCOMPARE(c.scene(), 0);
        QVERIFY(!c.blackScreenEnabled() && !c.selfMarkupEnabled());
        QVERIFY(visible(c).isEmpty());
        for (RecordingView *v : viewsOf(c))
            QCOMPARE(v->calls, QStringList{QStringLiteral("viewDidLoad")});
    }

    void distribution_data()
    {
        QTest::addColumn<int>("before"); // scene opened first, 0 for none
        // The column type and the type named in QFETCH have to be the same, so distribution spells
        // out this std::function in full. The alias F below is just for the rows.
        QTest::addColumn<std::function<void(SceneViewController &)>>("call");
        QTest::addColumn<QStringList>("expected");
        using F = std::function<void(SceneViewController &)>;
        QTest::newRow("open 2") << 0 << F([](auto &c) { c.sceneOpen(2); })
                                << QStringList{"magnifier: sceneOpen 2"};
        // A scene number without a view is accepted quietly: no view is told to open, and none is
        // told to close.
        QTest::newRow("open 7 reaches none") << 0 << F([](auto &c) { c.sceneOpen(7); }) << QStringList{};
        // Closing is sent to all three scene views, although scene 1 was the one open.
        QTest::newRow("close") << 1 << F([](auto &c) {
            c.sceneClose();
        }) << QStringList{"spotlight: sceneClose", "magnifier: sceneClose", "laser: sceneClose"};
        QTest::newRow("refresh goes to the scene")
            << 3 << F([](auto &c) { c.sceneRefresh(); }) << QStringList{"laser: sceneRefresh"};
        QTest::newRow("refresh without scene reaches none")
            << 0 << F([](auto &c) { c.sceneRefresh(); }) << QStringList{};
        QTest::newRow("scale before any scene is dropped")
            << 0 << F([](auto &c) { c.updateScale(30); }) << QStringList{};
        // sceneClose keeps the scene number, so a later scale still finds the magnifier. The
        // forget inside the call drops the three sceneClose lines, which would otherwise be part
        // of the result.
        QTest::newRow("scale after close reaches the closed scene") << 2 << F([](auto &c) {
            c.sceneClose();
            forget(c);
            c.updateScale(30);
        }) << QStringList{"magnifier: updateScale 30"};
        // Scene 3 is open here, yet the other two scene views get the level as well. The scale, by
        // contrast, goes to the current scene alone.
        QTest::newRow("gray reaches all three")
            << 3 << F([](auto &c) { c.updateGray(9); })
            << QStringList{"spotlight: updateGray 9", "magnifier: updateGray 9", "laser: updateGray 9"};
        QTest::newRow("magnification") << 0 << F([](auto &c) { c.updateMagnification(4); })
                                       << QStringList{"magnifier: updateMagnification 4"};
        QTest::newRow("cursor") << 0 << F([](auto &c) {
            c.updateCursor(true);
        }) << QStringList{"spotlight: updateCursor 1", "magnifier: updateCursor 1", "laser: updateCursor 1"};
        QTest::newRow("colour to laser and markup")
            << 0 << F([](auto &c) { c.updateColor(Qt::red); })
            << QStringList{"laser: updateColor #ff0000", "selfMarkup: updateColor #ff0000"};
        // The three digits are on, timer and now in that order, so the mixed values true, true,
        // false would reveal the last one being swapped with another.
        QTest::newRow("black screen") << 0 << F([](auto &c) { c.blackScreen(true, true, false); })
                                      << QStringList{"blackScreen: blackScreen 1 1 0"};
        QTest::newRow("qr code") << 0 << F([](auto &c) { c.updateQrCode(false); })
                                 << QStringList{"blackScreen: updateQrCode 0"};
        QTest::newRow("markup") << 0 << F([](auto &c) { c.selfMarkupOpen(2, 5); })
                                << QStringList{"selfMarkup: open 2 5"};
        QTest::newRow("markup close")
            << 0 << F([](auto &c) { c.selfMarkupClose(); }) << QStringList{"selfMarkup: close"};
    }
    // Defined below the class. Qt Test runs it once for each row of distribution_data.
    void distribution();

    // A refresh goes to one view: the black screen if it is on, else the markup if it is open,
    // else the current scene. The test switches on all three and takes them away from the top.
    void refreshOrder()
    {
        SceneViewController c(recordingViews());
        c.sceneOpen(1);
        c.selfMarkupOpen(1, 0);
        c.blackScreen(true, false, false);
        forget(c);
        c.sceneRefresh();
        QCOMPARE(received(c), QStringList{"blackScreen: sceneRefresh"});
        c.blackScreen(false, false, false);
        // Switching the black screen off is itself noted by its view, so the notes are cleared
        // again before each refresh.
        forget(c);
        c.sceneRefresh();
        QCOMPARE(received(c), QStringList{"selfMarkup: sceneRefresh"});
        c.selfMarkupClose();
        forget(c);
        c.sceneRefresh();
        QCOMPARE(received(c), QStringList{"spotlight: sceneRefresh"});
    }

    // The enabled flags and what is shown are separate: opening a scene hides the black screen and
    // the markup without switching either of them off.
    void visibility()
    {
        SceneViewController c(recordingViews());
        c.blackScreen(true, false, false);
        c.selfMarkupOpen(1, 0);
        QCOMPARE(visible(c), (QStringList{"blackScreen", "selfMarkup"}));
        c.sceneOpen(3);
        QCOMPARE(visible(c), QStringList{"laser"});
        // The flags stay as they were.
        QVERIFY(c.blackScreenEnabled() && c.selfMarkupEnabled());
        // Scene 0 means none. Opening it hides the views and resets the number, whereas sceneClose
        // below hides them but leaves the number at 2.
        c.sceneOpen(0);
        QVERIFY(visible(c).isEmpty());
        QCOMPARE(c.scene(), 0);
        c.sceneOpen(2);
        c.sceneClose();
        QVERIFY(visible(c).isEmpty());
        QCOMPARE(c.scene(), 2);
    }

    void mousePolicy_data()
    {
        using P = SceneWindowController::PolicyCall;
        // Qt Test wants each value to have exactly the type of its column, hence qint64(2) and 1u
        // in the rows. A plain 2 would be an int and be refused.
        QTest::addColumn<P>("call");
        QTest::addColumn<qint64>("scene");
        QTest::addColumn<quint32>("topApp");
        QTest::addColumn<bool>("cursorShow");
        QTest::addColumn<bool>("ignores");
        // With a nonzero topApp an opened scene lets the mouse through, even the magnifier, which
        // takes it when topApp is 0.
        QTest::newRow("presentation program in front") << P::SceneOpen << qint64(2) << 1u << false << true;
        QTest::newRow("spotlight over it too") << P::SceneOpen << qint64(1) << 3u << false << true;
        QTest::newRow("magnifier, none in front") << P::SceneOpen << qint64(2) << 0u << true << false;
        QTest::newRow("laser, none in front") << P::SceneOpen << qint64(3) << 0u << true << false;
        // This row and the next differ in cursorShow alone: with nothing in front, the spotlight
        // lets the mouse through just when the cursor is shown. The magnifier and laser rows above
        // take it in spite of a shown cursor.
        QTest::newRow("spotlight, cursor hidden") << P::SceneOpen << qint64(1) << 0u << false << false;
        QTest::newRow("spotlight, cursor shown") << P::SceneOpen << qint64(1) << 0u << true << true;
        QTest::newRow("scene 0, cursor shown") << P::SceneOpen << qint64(0) << 0u << true << true;
        // From here on topApp is 1 and the cursor is shown, either of which would let the mouse
        // through on opening scene 1. The false results therefore come from the kind of call.
        QTest::newRow("close") << P::SceneClose << qint64(1) << 1u << true << false;
        QTest::newRow("black screen") << P::BlackScreen << qint64(1) << 1u << true << false;
        QTest::newRow("markup") << P::SelfMarkupOpen << qint64(1) << 1u << true << false;
        QTest::newRow("markup close") << P::SelfMarkupClose << qint64(1) << 1u << true << false;
    }
    void mousePolicy()
    {
        QFETCH(SceneWindowController::PolicyCall, call);
        QFETCH(qint64, scene);
        QFETCH(quint32, topApp);
        QFETCH(bool, cursorShow);
        QFETCH(bool, ignores);
        QCOMPARE(SceneWindowController::ignoresMouseEvents(call, scene, topApp, cursorShow), ignores);
    }

    void fanOutToEveryDisplay()
    {
        FakeSource source;
        FakePlatform platform;
        platform.screens = threeDisplays();
        VirtualScene scene(source, platform, recordingViews());
        QCOMPARE(scene.sceneWindows().size(), size_t(3));
        // Windows are matched to displays by index, so the controllers have to keep the order of
        // the platform's list. They start hidden: building the scene shows nothing.
        for (size_t i = 0; i < 3; ++i) {
            SceneWindowController &w = *scene.sceneWindows()[i];
            QCOMPARE(w.winScreen(), platform.screens[i]);
            QCOMPARE(w.window()->geometry(), platform.screens[i].geometry);
            QCOMPARE(w.contentViewController()->size(), platform.screens[i].geometry.size());
            QVERIFY(!w.window()->isVisible());
        }

        scene.makeKeyAndOrderFront();
        scene.sceneOpen(3, 0);
        for (const auto &w : scene.sceneWindows()) {
            QVERIFY(w->window()->isVisible());
            QCOMPARE(visible(*w->contentViewController()), QStringList{"laser"});
            // Takes the mouse, and says so to the window system.
            QVERIFY(!w->window()->ignoresMouseEvents());
            // ignoresMouseEvents is the window's own record, while this flag on the QWindow is
            // what the window system acts on. Both are checked, as the two can differ while the
            // pointer is being learned.
            QVERIFY(!(w->window()->windowHandle()->flags() & Qt::WindowTransparentForInput));
        }
        // Scene 1 with a nonzero second argument: the windows are already up, so the flag has to
        // change on shown windows, on each display.
        scene.sceneOpen(1, 2);
        for (const auto &w : scene.sceneWindows())
            QVERIFY(w->window()->windowHandle()->flags() & Qt::WindowTransparentForInput);
        // Closing makes the windows take the mouse again. Without that, the flag of the last scene
        // would still be set on the hidden windows checked below.
        scene.sceneClose();
        scene.orderOut();
        for (const auto &w : scene.sceneWindows()) {
            QVERIFY(!w->window()->isVisible());
            QVERIFY(!(w->window()->windowHandle()->flags() & Qt::WindowTransparentForInput));
        }
    }

    void overlayWindowsNeverTakeFocus()
    {
        FakeSource source;
        FakePlatform platform;
        platform.screens = threeDisplays();
        VirtualScene scene(source, platform, recordingViews());
        const Qt::WindowFlags flags = scene.sceneWindows()[0]->window()->windowFlags();
        // The bypass hint keeps the window manager from placing, decorating or stacking the
        // overlay, so it can cover a whole display.
        QVERIFY(flags & Qt::X11BypassWindowManagerHint);
        QVERIFY(flags & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(flags & Qt::FramelessWindowHint);
        // Needed for the desktop to show through wherever a view paints nothing or paints with
        // alpha.
        QVERIFY(scene.sceneWindows()[0]->window()->testAttribute(Qt::WA_TranslucentBackground));
    }

    void learnsThePointerAsTheWindowsComeUp()
    {
        FakeSource source;
        source.showCursor = true; // the spotlight then lets the mouse through
        FakePlatform platform;
        platform.screens = threeDisplays();
        VirtualScene scene(source, platform, recordingViews());
        int openings = 0;
        QList<QPoint> learned;
        // The first callback runs when learning starts, as the windows come up, and the second
        // gets the pointer's place once it is known. Both are set before the windows are shown, so
        // the first opening is counted.
        scene.setPointerLearning([&openings] { ++openings; }, [&learned](QPoint at) { learned << at; });
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 0);
        QCOMPARE(openings, 1);
        for (const auto &w : scene.sceneWindows()) {
            // The policy stands, but until the pointer is known the window
            // takes the mouse.
            QVERIFY(w->window()->ignoresMouseEvents());
            QVERIFY(!(w->window()->windowHandle()->flags() & Qt::WindowTransparentForInput));
        }
        QWindow *second = scene.sceneWindows()[1]->window()->windowHandle();
        // A crossing carries the server's old idea of the pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(1925, 5));
        // sendEvent delivers at once, without the event loop, so the result can be checked on the
        // next line.
        QCoreApplication::sendEvent(second, &enter);
        QVERIFY(learned.isEmpty());
        // The positions are local, scene and global. The second display starts at x 1920, so local
        // 80 is global 2000, and it is the global point that must be learned.
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 100), QPointF(80, 100), QPointF(2000, 100),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(second, &move);
        QCOMPARE(learned, QList<QPoint>{QPoint(2000, 100)});
        // One move on one window settles it for all: the windows on the other displays now let the
        // mouse through as well, as the policy asked.
        for (const auto &w : scene.sceneWindows())
            QVERIFY(w->window()->windowHandle()->flags() & Qt::WindowTransparentForInput);
        QVERIFY(!scene.learnsPointer());
        QMouseEvent again(QEvent::MouseMove, QPointF(90, 100), QPointF(90, 100), QPointF(2010, 100),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(second, &again);
        // Still one entry: after the first move the windows report no further ones.
        QCOMPARE(learned.size(), 1);

        // A switch while up learns nothing new; coming up again does.
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(3, 0);
        QCOMPARE(openings, 1);
        scene.sceneClose();
        scene.orderOut();
        scene.makeKeyAndOrderFront();
        QCOMPARE(openings, 2);
        QVERIFY(scene.learnsPointer());
        // Learning also ends when the windows go down before the pointer has moved.
        scene.orderOut();
        QVERIFY(!scene.learnsPointer());
    }

    void holdsTheKeyboardWhileUp()
    {
        FakeSource source;
        FakePlatform platform;
        platform.screens = threeDisplays();
        VirtualScene scene(source, platform, recordingViews());
        scene.makeKeyAndOrderFront();
        // Without setTakesFocus no focus window is made at all, so the pointer is null.
        QVERIFY(!scene.focusWindow());
        scene.orderOut();
        // Set while the windows are down; the focus window then comes up with the next
        // makeKeyAndOrderFront.
        scene.setTakesFocus(true);
        scene.makeKeyAndOrderFront();
        QVERIFY(scene.focusWindow());
        QVERIFY(scene.focusWindow()->isVisible());
        // It shows nothing and is no overlay: it must not stand out.
        QCOMPARE(scene.focusWindow()->size(), QSize(1, 1));
        // Equal minimum and maximum pin the size, so a window manager that honours size hints does
        // not stretch it.
        QCOMPARE(scene.focusWindow()->minimumSize(), scene.focusWindow()->maximumSize());
        QVERIFY(!(scene.focusWindow()->windowFlags() & Qt::WindowDoesNotAcceptFocus));
        // Kept out of the task bar as it is about to show and once shown,
        // as the window manager may forget it in between; not again while up.
        QCOMPARE(platform.keptAside, (QList<bool>{false, true}));
        scene.makeKeyAndOrderFront();
        QCOMPARE(platform.keptAside.size(), 2);
        scene.orderOut();
        // The focus window need not be gone as soon as orderOut returns, so this keeps checking
        // while events are processed, until it is hidden or the time runs out.
        QTRY_VERIFY(!scene.focusWindow()->isVisible());
        scene.makeKeyAndOrderFront();
        // The list keeps growing, so the second showing adds another false and true to the first
        // pair.
        QCOMPARE(platform.keptAside, (QList<bool>{false, true, false, true}));
        scene.orderOut();
    }

    void cursorShowDecidesTheSpotlightPolicy()
    {
        FakeSource source;
        source.showCursor = true;
        FakePlatform platform;
        platform.screens = threeDisplays();
        VirtualScene scene(source, platform, recordingViews());
        scene.sceneOpen(1, 0);
        QVERIFY(scene.sceneWindows()[1]->window()->ignoresMouseEvents());
        // The policy is worked out when a scene is opened, so scene 1 is opened again after the
        // change. The first opening used the value taken from the source.
        scene.updateCursor(false);
        scene.sceneOpen(1, 0);
        QVERIFY(!scene.sceneWindows()[1]->window()->ignoresMouseEvents());
    }

    void displayChangeRebuildsHidden()
    {
        FakeSource source;
        FakePlatform platform;
        platform.screens = threeDisplays().mid(0, 1);
        VirtualScene scene(source, platform, recordingViews());
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 0);
        // A freed controller's address may be handed out again: its life
        // tells whether it was replaced.
        const QPointer<SceneWindowController> old = scene.sceneWindows()[0].get();
        platform.screens = threeDisplays().mid(0, 2);
        // Reads the platform's list anew and builds fresh controllers, even for the display that
        // was there before. Pointers to windows or controllers taken earlier must not be used
        // after this.
        scene.updateScreen();
        QCOMPARE(scene.sceneWindows().size(), size_t(2));
        QVERIFY(old.isNull());
        for (const auto &w : scene.sceneWindows()) {
            // The new windows neither come up by themselves nor take over scene 1, so whoever
            // changes the displays has to show them and open the scene again.
            QVERIFY(!w->window()->isVisible());
            QCOMPARE(w->contentViewController()->scene(), 0);
        }
        scene.makeKeyAndOrderFront();
        QVERIFY(scene.sceneWindows()[1]->window()->isVisible());
    }

    void noDisplayDoesNothing()
    {
        FakeSource source;
        FakePlatform platform;
        // The platform's display list is left empty, so each call below has to cope with having no
        // window to work on.
        VirtualScene scene(source, platform, recordingViews());
        QVERIFY(scene.sceneWindows().empty());
        scene.makeKeyAndOrderFront();
        scene.sceneOpen(1, 0);
        scene.sceneOpen(2, 0); // the magnifier would capture the display
        scene.sceneRefresh();
        scene.topmostCheck();
        // No window made or shown, no display captured.
        QVERIFY(scene.sceneWindows().empty());
        QCOMPARE(platform.captures, 0);
        // Looks through all top-level widgets of the program, which also finds a window the scene
        // made but does not list in sceneWindows.
        for (const QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }

    void topmostCheck_data()
    {
        QTest::addColumn<int>("above");
        QTest::addColumn<bool>("raised");
        QTest::newRow("none above") << 0 << false;
        QTest::newRow("one above is tolerated") << 1 << false;
        QTest::newRow("two above") << 2 << true;
    }
    void topmostCheck()
    {
        QFETCH(int, above);
        QFETCH(bool, raised);
        FakeSource source;
        FakePlatform platform;
        platform.screens = threeDisplays().mid(0, 1);
        VirtualScene scene(source, platform, recordingViews());
        scene.makeKeyAndOrderFront();
        SceneWindow *window = scene.sceneWindows()[0]->window();
        // Set once the window is up, so that the count matters to the check below and not to the
        // showing.
        platform.above = above;
        // The offscreen platform cannot stack windows; it says so each time a
        // window is raised, which tells whether the check raised ours.
        if (raised)
            QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        else
            QTest::failOnWarning("This plugin does not support raise()");
        // The expectation is in place just before this call, so warnings from showing the window
        // do not count. ignoreMessage fails the test if the message never comes, and failOnWarning
        // fails it if it does, so both outcomes are really tested.
        scene.topmostCheck();
        QVERIFY(window->isVisible());
    }
};

void TestSceneWindows::distribution()
{
    QFETCH(int, before);
    QFETCH(std::function<void(SceneViewController &)>, call);
    QFETCH(QStringList, expected);
    SceneViewController c(recordingViews());
    // Zero skips the call instead of opening scene 0, so those rows run on a controller that never
    // had a scene.
    if (before)
        c.sceneOpen(before);
    // Drops viewDidLoad and whatever opening the first scene sent, which leaves the effect of the
    // row's own call.
    forget(c);
    call(c);
    QCOMPARE(received(c), expected);
}

// The class has Q_OBJECT inside a .cpp, so moc's output is included below, after the class it
// needs to see in full.
PRESENTER_TEST_MAIN(TestSceneWindows)
#include "tst_scenewindows.moc"
