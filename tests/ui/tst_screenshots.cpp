/*
 * Each test puts its window over a fresh SettingsFixture, shows it, waits until it is exposed, and
 * renders it into a transparent image at twice the window's size. The image is saved under the
 * path from target(), and single pixels are then compared with expected colours. eachTab() runs
 * once for each row of eachTab_data() and reaches its page by clicking the tab, while
 * captureWindow() opens the key capture window of a settings view that is itself never shown.
 */
#include "ui/controls/TabButton.h"
#include "ui/settings/CustomWindowController.h"
#include "ui/settings/KeyTabViewController.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SupportTabViewController.h"

#include "SettingsFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

// Renders the settings window on every tab, and the key capture window, and
// checks the painted frames. The pictures go into the folder named by
// PRESENTER_SCREENSHOT_DIR for a person to look at, else into a temporary
// folder of the test's own.
class ScreenshotsTest : public QObject
{
    Q_OBJECT

private slots:
    void eachTab_data();
    void eachTab();
    void captureWindow();

private:
    QString target(const QString &name) const
    {
        // The fallback applies only when the variable is unset. Set but empty, it gives an empty
        // path, which QDir takes as the current directory.
        QDir folder(qEnvironmentVariable("PRESENTER_SCREENSHOT_DIR", m_shots.path()));
        // Creates the folder itself and any missing parents, because QImage::save() does not
        // create folders.
        folder.mkpath(QStringLiteral("."));
        return folder.filePath(QStringLiteral("%1.png").arg(name));
    }

    // Deleted with its contents when the test object goes, so pictures remain after a run only if
    // the variable names another folder.
    QTemporaryDir m_shots;
};

void ScreenshotsTest::eachTab_data()
{
    QTest::addColumn<int>("page");
    // The row name is also the file name of the picture, so two rows with one name would overwrite
    // each other.
    QTest::newRow("general") << int(SettingViewController::General);
    QTest::newRow("key") << int(SettingViewController::Key);
    QTest::newRow("share") << int(SettingViewController::Share);
    QTest::newRow("support") << int(SettingViewController::Support);
}

void ScreenshotsTest::eachTab()
{
    QFETCH(int, page);
    SettingsFixture fixture;
    fixture.device.deviceId = QStringLiteral("305419896");
    fixture.device.level = 4;
    SettingWindowController window(fixture.context());
    window.setHidesOnDeactivate(false);
    SettingViewController *view = window.contentViewController();
    // Replaces the page before the window is shown, so the support row paints one with both links
    // filled in.
    view->installPage(SettingViewController::Support,
        new SupportTabViewController(fixture.context(),
            {QUrl(
                 QStringLiteral("https://update.example/K720/Skarnoval/linux/presenter-linux-x86_64.tar.gz")),
                QStringLiteral("help@example.invalid")}));
    view->setFirmwareVersion(170);
    view->showIdInfo();
    view->deviceStatusRefresh();
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The general row clicks the tab that is already current, and must stay on it.
    QTest::mouseClick(view->tabButton(SettingViewController::Page(page)), Qt::LeftButton);
    QCOMPARE(view->currentPage(), page);

    // With a pixel ratio of 2, render() still paints in window coordinates and fills the whole
    // image. pixelColor() takes image pixels, so window point (20, 300) is read at (40, 600).
    QImage shot(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, and the corner check below needs alpha 0 wherever
    // nothing was painted.
    shot.fill(Qt::transparent);
    window.render(&shot, {}, {}, QWidget::DrawChildren);
    QVERIFY(shot.save(target(QString::fromLatin1(QTest::currentDataTag()))));

    // Rounded corners stay clear; title strip, navigation and work area
    // have their colours.
    QCOMPARE(shot.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(shot.pixelColor(2 * 20, 2 * 300), QColor(0x47, 0x4E, 0x65));
    if (page == SettingViewController::Share)
        QCOMPARE(shot.pixelColor(2 * 400, 2 * 300), QColor(0x3A, 0x41, 0x56));
    if (page == SettingViewController::Support) {
        // Below the last panel, and inside it.
        QCOMPARE(shot.pixelColor(2 * 400, 2 * 400), QColor(0x3A, 0x41, 0x56));
        QCOMPARE(shot.pixelColor(2 * 400, 2 * 300), QColor(0x46, 0x4C, 0x60));
    }
    // Compares window rows 1 and 38 of the title strip: its blue must fall from top to bottom,
    // whatever the exact shades.
    const QColor top = shot.pixelColor(2 * 300, 2);
    const QColor bottom = shot.pixelColor(2 * 300, 2 * 38);
    QVERIFY(top.blue() > bottom.blue());
}

void ScreenshotsTest::captureWindow()
{
    SettingsFixture fixture;
    SettingViewController view(fixture.context());
    CustomWindowController *capture = view.keyViewController()->customWindow();
    // start() comes first so that the key press goes to a capture in progress.
    capture->start(0);
    capture->keyDown(Qt::Key_C, Qt::MetaModifier | Qt::ShiftModifier);
    capture->show();
    QVERIFY(QTest::qWaitForWindowExposed(capture));
    // The Meta modifier is shown as Super and comes after Shift, although it was passed first.
    QCOMPARE(capture->shownText(), QStringLiteral("Shift+Super+C"));
    QImage shot(capture->size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::transparent);
    capture->render(&shot, {}, {}, QWidget::DrawChildren);
    const QString path = target(QStringLiteral("capture"));
    QVERIFY(shot.save(path));

    // What was saved is the painted window, not an empty picture.
    const QImage saved(path);
    QCOMPARE(saved.size(), capture->size() * 2);
    const QColor middle = saved.pixelColor(saved.width() / 2, saved.height() / 2);
    // The image began fully transparent, so an opaque middle can only come from painting.
    QCOMPARE(middle.alpha(), 255);
    capture->buttonCancelAction();
    QVERIFY(!capture->isVisible());
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file,
// not in a header.
PRESENTER_TEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
