#include "ui/settings/SettingWindowController.h"
#include "ui/windows/PromptWindowController.h"

#include "SettingsFixture.h"
#include "tests/support/PrivateDisplay.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Presenter;

namespace {

// The pointer driven as the user would, through the X server, while the
// event loop runs: the window has to answer the press as the drag goes on.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 10000);
    QCOMPARE(process.exitCode(), 0);
}

// The X server's own word on whether the window is on the screen.
bool viewable(const QWidget &window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    if (!info.waitForFinished(5000))
        return false;
    return info.readAllStandardOutput().contains("Map State: IsViewable");
}

} // namespace

// The main windows under a real window manager (openbox, on the private X
// display of tests/support/with-xvfb.sh).
class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dragByTitleStrip_data();
    void dragByTitleStrip();
    void quickClickKeepsWindow_data();
    void quickClickKeepsWindow();
    void noFullScreenButton();
};

void WindowManagerTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void WindowManagerTest::dragByTitleStrip_data()
{
    QTest::addColumn<bool>("prompt"); // the prompt window, else the settings window
    QTest::addColumn<int>("holdMs"); // how long the button stays down mid-way
    QTest::newRow("settings, quick") << false << 0;
    // Longer than the toolkit waits before it calls a lost focus a change
    // of the active application.
    QTest::newRow("settings, slow") << false << 800;
    QTest::newRow("prompt, quick") << true << 0;
    QTest::newRow("prompt, slow") << true << 800;
}

// The window manager moves them; they stay on the screen.
void WindowManagerTest::dragByTitleStrip()
{
    QFETCH(bool, prompt);
    QFETCH(int, holdMs);
    SettingsFixture fixture;
    std::unique_ptr<QWidget> window;
    if (prompt)
        window = std::make_unique<PromptWindowController>(QUrl());
    else
        window = std::make_unique<SettingWindowController>(fixture.context());
    window->show();
    window->raise();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_VERIFY(viewable(*window));
    const QPoint start = window->frameGeometry().topLeft();
    // The settings window's title strip; the prompt window's picture band.
    const QPoint grab = window->mapToGlobal(QPoint(window->width() / 2, prompt ? 60 : 15));
    const QPoint delta(80, 60);
    xdotool(
        {"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1", "sleep", "0.2",
            "mousemove", QString::number(grab.x() + delta.x() / 2), QString::number(grab.y() + delta.y() / 2),
            "sleep", QString::number(holdMs / 1000.0), "mousemove", QString::number(grab.x() + delta.x()),
            QString::number(grab.y() + delta.y()), "sleep", "0.2", "mouseup", "1"});
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(window->frameGeometry().topLeft(), start + delta);
    QVERIFY(window->isVisible());
    QVERIFY(viewable(*window));
}

void WindowManagerTest::quickClickKeepsWindow_data()
{
    QTest::addColumn<QPoint>("where"); // in the window
    QTest::addColumn<int>("drift"); // pixels the pointer moves while the button is down
    QTest::newRow("title strip") << QPoint(340, 15) << 0;
    QTest::newRow("empty column") << QPoint(67, 320) << 0;
    QTest::newRow("page background") << QPoint(400, 430) << 0;
    // A hand is never still: a shake below the drag distance is a click too.
    QTest::newRow("title strip, shaky") << QPoint(340, 15) << 2;
}

// A tap is no move: the window stays where it is, on the screen, with the
// keyboard, after the toolkit's wait for a lost focus has passed.
void WindowManagerTest::quickClickKeepsWindow()
{
    QFETCH(QPoint, where);
    QFETCH(int, drift);
    SettingsFixture fixture;
    SettingWindowController window(fixture.context());
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(viewable(window));
    const QPoint start = window.frameGeometry().topLeft();
    const QPoint at = window.mapToGlobal(where);
    for (int tap = 0; tap < 3; ++tap) {
        if (drift)
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1",
                "mousemove", QString::number(at.x() + drift), QString::number(at.y()), "mouseup", "1"});
        else
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        if (QTest::currentTestFailed())
            return;
    }
    // Nothing comes to say that the window stays: wait longer than the
    // toolkit does before it calls a lost focus a change of application.
    QTest::qWait(1200);
    QVERIFY(window.isVisible());
    QVERIFY(viewable(window));
    QCOMPARE(window.frameGeometry().topLeft(), start);
    QTRY_VERIFY(window.isActiveWindow());
}

void WindowManagerTest::noFullScreenButton()
{
    SettingsFixture fixture;
    SettingWindowController window(fixture.context());
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPushButton *fullScreen = window.findChild<QPushButton *>(QStringLiteral("buttonFullscreen"));
    QVERIFY(fullScreen);
    QVERIFY(!fullScreen->isVisible());
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

PRESENTER_PRIVATE_DISPLAY_TEST_MAIN(WindowManagerTest)
#include "tst_windowmanager.moc"
