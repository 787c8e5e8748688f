/*
 * Checks the Support page of the settings window, from its texts and links to its start-at-login
 * switch, its update button and the panels painted behind them, and also the separate upgrade
 * window. The page is built from the fixture's context and a set of links, and its clicks end in
 * the store, the fake delegate and the log. The update button is followed as far as the delegate's
 * counter; the upgrade window is made and driven directly. Texts are compared with the Chinese
 * source strings, except where a translator is installed for the length of one page's
 * construction.
 */
#include "base/Version.h"
#include "ui/controls/GradientButton.h"
#include "ui/settings/SupportTabBackgroundView.h"
#include "ui/settings/SupportTabViewController.h"
#include "ui/windows/UpgradeWindowController.h"

#include "SettingsFixture.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"
#include "ui_SupportTabViewController.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

using namespace Presenter;

namespace {

// Placeholder addresses that are compared with the links on the page; no test opens them.
const SupportTabViewController::Links links{
    QUrl(QStringLiteral("https://update.example/K720/Skarnoval/linux/presenter-linux-x86_64.tar.gz")),
    QStringLiteral("help@example.invalid")};

} // namespace

// The Support page and the upgrade window it opens.
class SupportTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts();
    void withoutAddresses();
    void autoStartSwitch();
    void updateDeviceFollowsTheSetting();
    void autoStartUnavailable();
    void updateButton();
    void translatedLinkKeepsItsTarget();
    void panels();
    void upgradeWindow();

private:
    // Removed with its contents when the test object is destroyed, which is after the last test
    // has run.
    QTemporaryDir m_logs;
};

// Qt Test calls this once before the other slots. The variable must be set this early, so that
// cache paths Qt works out from it lead into the temporary folder and not into the user's own
// cache.
void SupportTabTest::initTestCase()
{
    QVERIFY(m_logs.isValid());
    qputenv("XDG_CACHE_HOME", m_logs.path().toUtf8());
}

void SupportTabTest::texts()
{
    SettingsFixture fixture;
    SupportTabViewController page(fixture.context(), links);
    Ui::SupportTabViewController &ui = page.ui();
    QCOMPARE(ui.labelAutoStartTitle->text(), QStringLiteral("开机自动启动"));
    QCOMPARE(ui.labelVersionTitle->text(), QStringLiteral("软件版本"));
    QCOMPARE(ui.labelVersion->text(), runningVersion());
    // The version has to begin to the right of its title, or the two would overlap.
    QVERIFY(ui.labelVersion->x() > ui.labelVersionTitle->geometry().right());
    QCOMPARE(ui.buttonUpdate->content(), QStringLiteral("检查更新"));
    QCOMPARE(ui.labelDownloadTitle->text(), QStringLiteral("下载地址"));
    QCOMPARE(ui.labelVendeeTitle->text(), QStringLiteral("开发商"));
    QCOMPARE(ui.labelAddressTitle->text(), QStringLiteral("地址"));
    QCOMPARE(ui.labelEmailTitle->text(), QStringLiteral("软件网站"));
    const QString download = ui.labelDownload->text();
    QVERIFY2(download.contains(QStringLiteral("href=\"%1\"").arg(links.download.toString())),
        qPrintable(download));
    QVERIFY(download.contains(QStringLiteral(">点击下载</a>")));
    QVERIFY(download.contains(QStringLiteral("font-size:14px;")));
    // With this flag QLabel opens a clicked link itself; without it the label would just emit a
    // signal.
    QVERIFY(ui.labelDownload->openExternalLinks());
    const QString mail = ui.labelEmail->text();
    QVERIFY2(mail.contains(QStringLiteral("href=\"mailto:help@example.invalid\"")), qPrintable(mail));
    QVERIFY(mail.contains(QStringLiteral(">发送邮件</a>")));
}

void SupportTabTest::withoutAddresses()
{
    // No update site and no mail address: the texts stay, without links.
    SettingsFixture fixture;
    SupportTabViewController page(fixture.context(), {});
    QCOMPARE(page.ui().labelDownload->text(), QStringLiteral("点击下载"));
    QCOMPARE(page.ui().labelEmail->text(), QStringLiteral("发送邮件"));
}

void SupportTabTest::autoStartSwitch()
{
    // Two clicks bring the setting, the picture and the registration back,
    // with one line for each.
    SettingsFixture fixture;
    fixture.config->setAutoStart(false);
    SupportTabViewController page(fixture.context(), links);
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOff"));
    // A check that fails inside the lambda returns from the lambda alone, so the comparisons after
    // it still run.
    const QStringList lines = Testing::messagesLoggedBy([&] {
        QTest::mouseClick(page.ui().buttonAutoStart, Qt::LeftButton);
        QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOn"));
        QVERIFY(fixture.config->autoStart());
        QTest::mouseClick(page.ui().buttonAutoStart, Qt::LeftButton);
    });
    QCOMPARE(lines, QStringList({"开机自动启动：开", "开机自动启动：关"}));
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOff"));
    QVERIFY(!fixture.config->autoStart());
    // One registration call per click, with the new state: on first, then off.
    QCOMPARE(fixture.delegate.launchAgents, QList<bool>({true, false}));
}

// The setting is changed behind the page's back, and updateDevice() must bring the switch in line
// with it.
void SupportTabTest::updateDeviceFollowsTheSetting()
{
    SettingsFixture fixture;
    fixture.config->setAutoStart(false);
    SupportTabViewController page(fixture.context(), links);
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOff"));
    fixture.config->setAutoStart(true);
    page.updateDevice();
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOn"));
}

// A demo or a build tree's run writes no entry: the switch shows it off,
// says why and takes no click, whatever the setting says.
void SupportTabTest::autoStartUnavailable()
{
    SettingsFixture fixture;
    fixture.config->setAutoStart(true);
    fixture.delegate.launchAgentsOff = QStringLiteral("演示模式或从构建目录运行时不可用");
    SupportTabViewController page(fixture.context(), links);
    Ui::SupportTabViewController &ui = page.ui();
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOff"));
    QCOMPARE(
        ui.labelAutoStartTitle->text(), QStringLiteral("开机自动启动（演示模式或从构建目录运行时不可用）"));
    QVERIFY(!ui.buttonAutoStart->isEnabled());
    // A click on a disabled button is dropped, so the stored wish to start at login stays true and
    // nothing is registered. That is what lets the switch come back on below once the reason is
    // cleared.
    QTest::mouseClick(ui.buttonAutoStart, Qt::LeftButton);
    QVERIFY(fixture.config->autoStart());
    QVERIFY(fixture.delegate.launchAgents.isEmpty());
    // Once the run can, the switch follows the setting again.
    fixture.delegate.launchAgentsOff.clear();
    page.updateDevice();
    QCOMPARE(page.autoStartPicture(), QStringLiteral("SwitchOn"));
    QCOMPARE(ui.labelAutoStartTitle->text(), QStringLiteral("开机自动启动"));
    QVERIFY(ui.buttonAutoStart->isEnabled());
}

// One click gives one log line and one request to the delegate, which here counts it and opens no
// window.
void SupportTabTest::updateButton()
{
    SettingsFixture fixture;
    SupportTabViewController page(fixture.context(), links);
    const QStringList lines
        = Testing::messagesLoggedBy([&] { QTest::mouseClick(page.ui().buttonUpdate, Qt::LeftButton); });
    QCOMPARE(lines, QStringList{"检查软件更新"});
    QCOMPARE(fixture.delegate.upgradeWindows, 1);
}

// Translating the link's words must leave its address alone. The page takes its texts while it is
// built, so the translator is needed just for that moment.
void SupportTabTest::translatedLinkKeepsItsTarget()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/presenter_en.qm")));
    QCoreApplication::installTranslator(&english);
    SettingsFixture fixture;
    SupportTabViewController page(fixture.context(), links);
    // Taken out before the checks, because a failing check leaves the function at once and the
    // tests after this one expect the Chinese texts.
    QCoreApplication::removeTranslator(&english);
    const QString download = page.ui().labelDownload->text();
    QVERIFY2(!download.contains(QStringLiteral("点击下载")), qPrintable(download));
    QVERIFY(download.contains(QStringLiteral("href=\"%1\"").arg(links.download.toString())));
    QCOMPARE(page.ui().buttonUpdate->content(), QStringLiteral("Check for updates"));
}

void SupportTabTest::panels()
{
    // Panels keep 10 pixels from the sides and from one another: 546 - 2 * 10 = 526 wide, the
    // second starts at 10 + 60 + 10 = 80, the third at 80 + 80 + 10 = 170 and ends at 270.
    const QList<QRectF> areas = SupportTabBackgroundView::panels(546);
    QCOMPARE(
        areas, QList<QRectF>({QRectF(10, 10, 526, 60), QRectF(10, 80, 526, 80), QRectF(10, 170, 526, 100)}));
    SupportTabBackgroundView view;
    view.resize(546, 410);
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    // The points lie in turn in the margin, in the first panel, in the gap between 70 and 80, near
    // the end of the third panel and below it. Margin, gap and the space below share the
    // background colour.
    QCOMPARE(image.pixelColor(5, 5), QColor(0x3A, 0x41, 0x56));
    QCOMPARE(image.pixelColor(100, 40), QColor(0x46, 0x4C, 0x60));
    QCOMPARE(image.pixelColor(100, 75), QColor(0x3A, 0x41, 0x56));
    QCOMPARE(image.pixelColor(100, 265), QColor(0x46, 0x4C, 0x60));
    QCOMPARE(image.pixelColor(100, 300), QColor(0x3A, 0x41, 0x56));
}

void SupportTabTest::upgradeWindow()
{
    // Every time it comes to the front it asks for a check; OK hides it.
    UpgradeWindowController window;
    int requests = 0;
    window.setRequest([&] { ++requests; });
    QCOMPARE(window.windowTitle(), QStringLiteral("翻页笔"));
    QCOMPARE(window.okButton->text(), QStringLiteral("好"));
    QCOMPARE(window.promptText(), QStringLiteral("程序已经最新版本！"));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    window.showWindow();
    // Activation may arrive through the event loop some time after showing, so the count is waited
    // for.
    QTRY_COMPARE(requests, 1);
    window.updatePrompt(QStringLiteral("正在获取最新程序信息，请稍候！"));
    // An empty prompt must leave the last text standing.
    window.updatePrompt(QString());
    QCOMPARE(window.promptText(), QStringLiteral("正在获取最新程序信息，请稍候！"));
    // Waiting above ran the event loop, where a real loss of focus may already have hidden the
    // window; OK is clicked only if it is still up.
    if (window.isVisible()) {
        QTest::mouseClick(window.okButton, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // The next showing asks again when the window becomes active, once.
    window.showWindow();
    // The event is sent by hand and handled before sendEvent() returns, so the count does not hang
    // on the desktop giving the window focus. The second activation during the same showing must
    // add no request.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    QCOMPARE(requests, 2);
    QCoreApplication::sendEvent(&window, &activate);
    QCOMPARE(requests, 2);
    // Losing the focus hides it.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window, &deactivate);
    QVERIFY(!window.isVisible());
}

PRESENTER_TEST_MAIN(SupportTabTest)
#include "tst_supporttab.moc"
