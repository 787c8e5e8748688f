/*
 * Drives three small windows through their public widgets, signals and a clock the test can move,
 * and checks what the user would see. The loading window must call its handover callback exactly
 * once, whether a click, Escape or the three-second limit ends it. The low-battery popup picks its
 * texts by device type and its place from the screen rectangle it is given. The prompt window
 * shows a help link only when it has an address, and hides when the application is deactivated.
 * Application state and link clicks are simulated by emitting the Qt signals directly, so no real
 * focus change or browser is involved.
 */
#include "base/Clock.h"
#include "tests/support/TestMain.h"
#include "ui/controls/BackgroundView.h"
#include "ui/controls/GradientButton.h"
#include "ui/windows/FlyWindowController.h"
#include "ui/windows/LoadingWindowController.h"
#include "ui/windows/PromptWindowController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace Presenter;

// Stands in for the browser: records what the application asks to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in call order, so a comparison with the whole list also catches an address opened
    // twice.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds the handler by its name as text, so this has to stay an invokable
    // slot named "open" that takes a QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TestSmallWindows : public QObject
{
    Q_OBJECT

    const QDateTime splashStart{QDate(2024, 3, 5), QTime(9, 30)};

private slots:
    // A click on the background ends the splash at once. The clock then runs past the three-second
    // limit to show that the time-out, still ahead at the click, does not hand over a second time.
    void loadingClickHandsOverOnce()
    {
        int handovers = 0;
        ManualClock clock(splashStart);
        LoadingWindowController loading([&] { ++handovers; }, clock);
        loading.show();
        auto *background = loading.findChild<BackgroundView *>();
        QVERIFY(background);
        QTest::mouseClick(background, Qt::LeftButton);
        QCOMPARE(handovers, 1);
        QVERIFY(loading.isClosed());
        QVERIFY(!loading.isVisible());
        clock.advanceMs(3300); // the timer does nothing now
        QCOMPARE(handovers, 1);
    }

    // The second Escape reaches a window that is already finished and must not run the callback
    // again. The keys go to the native window handle, which exists only once the window has been
    // shown.
    void loadingEscapeTwice()
    {
        int handovers = 0;
        LoadingWindowController loading([&] { ++handovers; });
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading));
        QTest::keyClick(loading.windowHandle(), Qt::Key_Escape);
        QTest::keyClick(loading.windowHandle(), Qt::Key_Escape);
        QCOMPARE(handovers, 1);
    }

    void loadingTimesOut()
    {
        int handovers = 0;
        ManualClock clock(splashStart);
        LoadingWindowController loading([&] { ++handovers; }, clock);
        loading.show();
        QTest::keyClick(loading.windowHandle(), Qt::Key_A); // other keys do nothing
        QCOMPARE(handovers, 0);
        // One millisecond short of the limit, so the next step of 1 ms lands exactly on 3000 and
        // shows that the limit itself counts as expired.
        clock.advanceMs(2999);
        QCOMPARE(handovers, 0);
        QVERIFY(loading.isVisible());
        clock.advanceMs(1); // three seconds
        QCOMPARE(handovers, 1);
        QVERIFY(loading.isClosed());
        clock.advanceMs(3000);
        QCOMPARE(handovers, 1);
    }

    void flyPopup_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("picture");
        QTest::newRow("mouse") << 0u << "低电量设备信息 低电量警告信息"
                               << "DeviceTypeMouse";
        QTest::newRow("keyboard") << 1u << "低电量设备信息 低电量警告信息"
                                  << "DeviceTypeKeyboard";
        QTest::newRow("presenter") << 2u << "低电量设备信息 低电量警告信息"
                                   << "DeviceTypePresenter";
        // Unknown kinds only move the window.
        QTest::newRow("type 7") << 7u << "低电量窗口标题"
                                << "";
    }
    void flyPopup()
    {
        QFETCH(quint32, type);
        QFETCH(QString, title);
        QFETCH(QString, picture);
        FlyWindowController fly;
        // A second screen to the right of the first and higher up, so a popup placed without the
        // screen's own offset would fail. Here the right edge must be at 1920 + 1280 - 50 = 3150
        // and the top at -200 + 30 = -170.
        const QRect secondary(1920, -200, 1280, 1024);
        fly.popup(type, secondary);
        QCOMPARE(fly.labelTitle->text(), title);
        QCOMPARE(fly.deviceTypeKey(), picture);
        // QRect::right() is left + width - 1, hence the + 1 on both sides to compare true edges.
        QCOMPARE(fly.geometry().right() + 1, secondary.right() + 1 - 50);
        QCOMPARE(fly.geometry().top(), secondary.top() + 30);
        // Holds for the unknown type too, which has an empty key but still shows a picture.
        QVERIFY(!fly.imageDevice->pixmap().isNull());
        QCOMPARE(fly.buttonCancel->text(), QStringLiteral("关闭"));
    }

    void flyKeepsPreviousTextsForUnknownType()
    {
        FlyWindowController fly;
        fly.popup(1, QRect(0, 0, 800, 600));
        // The unknown type leaves the keyboard's key in place while the window moves to the second
        // rectangle, whose right edge is 800 + 800 = 1600.
        fly.popup(7, QRect(800, 0, 800, 600));
        QCOMPARE(fly.deviceTypeKey(), QStringLiteral("DeviceTypeKeyboard"));
        QCOMPARE(fly.geometry().right() + 1, 1600 - 50);
        fly.show();
        fly.buttonCancel->click();
        QVERIFY(!fly.isVisible());
    }

    void promptTexts()
    {
        PromptWindowController prompt(QUrl(QStringLiteral("https://help.example/")));
        PromptViewController *view = prompt.contentViewController();
        QCOMPARE(view->labelTitle->text(), QStringLiteral("数码翻页笔"));
        QVERIFY(view->labelContent->text().startsWith(QStringLiteral("请把接收器")));
        QVERIFY(view->lableHelp->text().contains(QStringLiteral("href=\"https://help.example/\"")));
        QVERIFY(view->lableHelp->text().contains(QStringLiteral("使用说明")));
        // The link itself is in the system font at size 30.
        QTextDocument document;
        document.setHtml(view->lableHelp->text());
        QTextCursor cursor(&document);
        // charFormat() describes the character before the cursor, so the cursor steps over the
        // first character of the text, which belongs to the link.
        cursor.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat link = cursor.charFormat();
        QCOMPARE(link.anchorHref(), QStringLiteral("https://help.example/"));
        QCOMPARE(link.font().pixelSize(), 30);
        QCOMPARE(link.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QVERIFY(view->lableHelp->sizeHint().height() >= 30);
        // No help address configured: no dead link.
        PromptWindowController bare{QUrl()};
        // A child of a hidden window is never visible, so without this show() the next check would
        // pass even with a dead link.
        bare.show();
        QVERIFY(!bare.contentViewController()->lableHelp->isVisible());
    }

    void promptHelpLinkOpensTheHelpAddress()
    {
        UrlRecorder browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        PromptWindowController prompt(QUrl(QStringLiteral("https://help.example/")));
        emit prompt.contentViewController()->lableHelp->linkActivated(
            QStringLiteral("https://help.example/"));
        // Unset before the comparison, because a failed QCOMPARE returns at once and would leave
        // the handler pointing at a destroyed local object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://help.example/"))});
    }

    void promptHidesWhenApplicationDeactivates()
    {
        // Braces are needed here: with parentheses the line would declare a function that returns
        // a PromptWindowController.
        PromptWindowController prompt{QUrl()};
        prompt.show();
        // Becoming active must not hide the window; only the inactive state below does.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(prompt.isVisible());
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!prompt.isVisible());
        // Shown again, it stays until the next deactivation.
        prompt.show();
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(prompt.isVisible());
    }
};

PRESENTER_TEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
