// The settings window is made only when something needs it; what a
// clicker's identity tells it before then reaches it as it is made.
#include "core/QtAppShell.h"
#include "tests/support/TestMain.h"
#include "tests/ui/SettingsFixture.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SettingsPage.h"

#include <QTest>

using namespace Presenter;

namespace {

class RecordingPage : public SettingsPage
{
public:
    explicit RecordingPage(QStringList &calls)
        : m_calls(calls)
    { }
    void updateDevice() override { m_calls << QStringLiteral("updateDevice"); }
    void setFirmwareVersion(quint32 v) override { m_calls << QStringLiteral("firmware %1").arg(v); }
    void qrSync() override { m_calls << QStringLiteral("qrSync"); }

private:
    QStringList &m_calls;
};

struct Rig
{
    SettingsFixture fixture;
    SettingsContext context = fixture.context();
    QStringList calls;
    int made = 0;
    std::unique_ptr<QtAppShell> shell;

    explicit Rig(const ServicesConfig &services = {})
    {
        shell = std::make_unique<QtAppShell>(services, [this] {
            ++made;
            auto window = std::make_unique<SettingWindowController>(context);
            window->contentViewController()->installPage(
                SettingViewController::Share, new RecordingPage(calls));
            return window;
        });
    }
    // What the dispatcher does when a clicker identifies itself and then
    // reports its stored bindings.
    void identity(quint32 firmware)
    {
        SettingsWindowInterface &window = shell->settingWindow();
        window.setFirmwareVersion(firmware);
        window.updateDevice(false);
        window.qrSync();
        shell->settingWindow().reconfigureCustomKey();
    }
};

} // namespace

class TestDeferredSettings : public QObject
{
    Q_OBJECT
private slots:
    void identityWaitsForTheWindow()
    {
        Rig rig;
        rig.identity(170);
        rig.shell->settingWindow().updateDevice(true);
        QCOMPARE(rig.made, 0);
        QVERIFY(!rig.shell->settingWindowMade());
        QVERIFY(!rig.shell->settingWindow().isWindowVisible());
        rig.shell->hideSettingWindow();
        QCOMPARE(rig.made, 0);

        // Made, the window hears what it missed, in order, once; no status
        // query, as there is no share service to ask.
        rig.shell->showSettingWindow();
        QCOMPARE(rig.made, 1);
        QCOMPARE(rig.calls, QStringList({"firmware 170", "updateDevice"}));
        rig.calls.clear();
        rig.identity(171);
        QCOMPARE(rig.calls, QStringList({"firmware 171", "updateDevice", "qrSync"}));
        QCOMPARE(rig.made, 1);
    }

    // With a share service the status query goes out as the clicker
    // identifies itself, which needs the window.
    void shareServiceMakesTheWindowForItsQuery()
    {
        ServicesConfig services;
        services.share.url = QUrl(QStringLiteral("https://share.example/uld/"));
        Rig rig(services);
        rig.identity(170);
        QCOMPARE(rig.made, 1);
        QCOMPARE(rig.calls, QStringList({"firmware 170", "updateDevice", "qrSync"}));
    }

    // What acts on the settings or shows the window makes it at once.
    void actionsMakeTheWindow_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("aperture key") << 0;
        QTest::newRow("F2") << 1;
        QTest::newRow("show") << 2;
    }
    void actionsMakeTheWindow()
    {
        QFETCH(int, action);
        Rig rig;
        SettingsWindowInterface &window = rig.shell->settingWindow();
        if (action == 0)
            window.updateScale(true, 1);
        else if (action == 1)
            window.showIdInfo();
        else
            window.showWindow();
        QCOMPARE(rig.made, 1);
        QVERIFY(rig.shell->settingWindowMade());
    }
};

PRESENTER_TEST_MAIN(TestDeferredSettings)
#include "tst_deferredsettings.moc"
