/*
 * Drives UsbHid through whole exchanges with a simulated clicker, in one process and without
 * hardware. Reports go from the clicker, or from Rig::send, through the link into UsbHid; the
 * tests then compare the messages in the sink, the unscrambled output reports, the log and the
 * settings. Messages read as code/wParam/lParam, and take() empties the sink, so a comparison
 * covers what came since the last one. Time moves by hand on three separate paths:
 * clicker.advance() for status reports, ticks() for the device timer and clock.advance() for the
 * count-down. Settings and link results that must count from the start are set before rig.start().
 */
#include "UsbHidRig.h"

#include "device/HotKey.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

using namespace Presenter;
using namespace Presenter::Testing;

namespace {

// Writes the leading bytes as "5A 60 00". The default of six leaves the last two of the eight
// bytes out of comparisons; a bad checksum still shows, because Rig::sent() then sets the first
// byte to 0.
QString hex(const PlainOutput &report, int count = 6)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(report.data()), count).toHex(' ').toUpper());
}

// The expected lines appear in this order (other lines may come between).
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    // Where the search for the next expected line begins.
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0)
            return false;
        // Steps past the match, so a line expected twice must occur twice. blackScreenDuringScene
        // relies on this for its two scene-closing lines.
        ++at;
    }
    return true;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows, and its
// partner runs once for each. Each run builds its own Rig, so no settings or device state carry
// over.
class TestUsbHid : public QObject
{
    Q_OBJECT

private slots:
    void apertureKeys_data();
    void apertureKeys();
    void creation_data();
    void creation();
    void initialState_data();
    void initialState();
    void exchangeAfterAttach();
    void openAsksAtOnce();
    void statusBeforeIdentity();
    void replug();
    void secondReceiverIgnored();
    void silence();
    void silenceClearsModes();
    void blackScreenDuringScene();
    void sceneEndsBlackAndMarkup();
    void sceneBeforePowerOn();
    void switchScene_data();
    void switchScene();
    void aperture_data();
    void aperture();
    void motion();
    void markup_data();
    void markup();
    void speed_data();
    void speed();
    void battery_data();
    void battery();
    void batteryLowMessage();
    void initAlarm_data();
    void initAlarm();
    void alarmExpiry();
    void countdownControls_data();
    void countdownControls();
    void selfMarkupFirmware_data();
    void selfMarkupFirmware();
    void perClickerSettings();
    void keyQueryAnswer_data();
    void keyQueryAnswer();
    void keyChangeReachesClicker();
    void storedBindings_data();
    void storedBindings();
    void outputSize_data();
    void outputSize();
    void inputLengths_data();
    void inputLengths();
    void droppedReports();
};

// Covers the three results of opening the manager. An empty logLine means the log is not compared
// for that row.
void TestUsbHid::creation_data()
{
    QTest::addColumn<HidManager::OpenResult>("result");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("ticking");

    QTest::newRow("opened") << HidManager::OpenResult::Ok << QString() << true;
    QTest::newRow("manager not created")
        << HidManager::OpenResult::CreateFailed << QStringLiteral("创建IO管理器失败!") << false;
    QTest::newRow("manager not opened")
        << HidManager::OpenResult::OpenFailed << QStringLiteral("打开设备失败!") << false;
}

void TestUsbHid::creation()
{
    QFETCH(HidManager::OpenResult, result);
    QFETCH(QString, logLine);
    QFETCH(bool, ticking);

    Rig rig;
    rig.link.setOpenResult(result);
    // Created before start(), so that it catches what is logged while UsbHid is being set up.
    const LogTail log;
    UsbHid &hid = rig.start();

    QCOMPARE(hid.isTickRunning(), ticking);
    if (!logLine.isEmpty())
        QCOMPARE(log.lines(), QStringList{logLine});
    // Without a working manager nothing is heard of a receiver.
    rig.plugClicker();
    // 4/1/0 announces a receiver. In the failing rows plugging one in must stay without any
    // message.
    QCOMPARE(rig.sink.take(), ticking ? QStringLiteral("4/1/0") : QString());
}

// Stored values may be out of range. A scene outside 1 to 3 falls back to 1, so 0, 4 and 7 all
// give 1. The speed is clamped to 0 to 100 instead: 150 and 101 give 100, -1 gives 0.
void TestUsbHid::initialState_data()
{
    QTest::addColumn<int>("lastScene");
    QTest::addColumn<int>("speedLevel");
    QTest::addColumn<qint64>("scene");
    QTest::addColumn<int>("speed");

    QTest::newRow("no scene yet") << 0 << 50 << qint64(1) << 50;
    QTest::newRow("magnifier") << 2 << 0 << qint64(2) << 0;
    QTest::newRow("laser dot") << 3 << 100 << qint64(3) << 100;
    QTest::newRow("stored values out of range") << 7 << 150 << qint64(1) << 100;
    QTest::newRow("scene 4 and speed 101, one past") << 4 << 101 << qint64(1) << 100;
    QTest::newRow("speed -1, one below") << 3 << -1 << qint64(3) << 0;
}

// Checks the state before any receiver is plugged in: scene and speed come from the settings, and
// both the identity and the clicker's bindings count as still to be fetched.
void TestUsbHid::initialState()
{
    QFETCH(int, lastScene);
    QFETCH(int, speedLevel);
    QFETCH(qint64, scene);
    QFETCH(int, speed);

    Rig rig;
    rig.config->setLastScene(lastScene);
    rig.config->setSpeedLevel(speedLevel);
    UsbHid &hid = rig.start();

    QCOMPARE(hid.currentScene(), scene);
    QCOMPARE(int(hid.currentSpeed()), speed);
    QVERIFY(!hid.isDeviceInsert());
    QVERIFY(hid.isNotGotID());
    QVERIFY(hid.isUnGetPresenterKeys());
    QCOMPARE(hid.getDeviceId(), QStringLiteral("0"));
    QCOMPARE(hid.spotPosition(), QPointF(0, 0));
}

void TestUsbHid::exchangeAfterAttach()
{
    Rig rig;
    // The four bytes differ, so a wrong byte order would show. 0x01020304 is 16777216 + 131072 +
    // 768 + 4 = 16909060, the decimal text the settings use as the device ID.
    rig.clicker.setDeviceId(0x01020304);
    rig.clicker.setFirmwareVersion(97);
    const LogTail log;
    UsbHid &hid = rig.start();

    rig.plugClicker();
    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0"));
    QCOMPARE(hid.maxOutputLength(), 8u);

    // The first status report is answered with a request for identity and
    // stored bindings; the clicker sends both, identity first.
    rig.clicker.advance(0);
    // 8/0/97 carries the firmware version and 9/0/0 says that the stored bindings have arrived.
    // There is no 3/1/0 yet, because the status report came before the identity was known.
    QCOMPARE(rig.sink.take(), QStringLiteral("8/0/97 9/0/0"));
    QVERIFY(!hid.isDeviceOpen());
    QCOMPARE(rig.config->deviceId(), QStringLiteral("16909060"));

    // The next status report turns the clicker on.
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QCOMPARE(rig.sink.take(), QStringLiteral("3/1/0"));
    QVERIFY(hid.isDeviceOpen());

    const QList<PlainOutput> sent = rig.sent();
    QCOMPARE(sent.size(), 2);
    // The second byte holds request bits. 0x60 is 0x20 for the identity plus 0x40 for the stored
    // bindings; once both have arrived it falls to 0. The 0x32 further on is the default speed of
    // 50.
    QCOMPARE(hex(sent[0]), QStringLiteral("5A 60 00 00 32 01"));
    QCOMPARE(hex(sent[1]), QStringLiteral("5A 00 00 00 32 01"));

    QVERIFY(inOrder(log.lines(),
        {QStringLiteral("接收器插入"), QStringLiteral("USB设备ID接收成功"),
            QStringLiteral("USB自定义按键接收成功"), QStringLiteral("设备电源开启")}));

    // Nothing more is asked once both have arrived.
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QCOMPARE(rig.sink.take(), QString());
    QCOMPARE(hex(rig.sent().last()), QStringLiteral("5A 00 00 00 32 01"));
}

// open() sends a request itself instead of waiting for the clicker's next status report. Without a
// receiver it has nowhere to send one, and the outputs stay empty.
void TestUsbHid::openAsksAtOnce()
{
    Rig rig;
    UsbHid &hid = rig.start();
    hid.open();
    QVERIFY(rig.link.outputs().empty());

    rig.plugClicker();
    hid.open();
    QCOMPARE(rig.sent().size(), 1);
    QCOMPARE(hex(rig.sent()[0]), QStringLiteral("5A 60 00 00 32 01"));
    rig.clicker.flush();
    // The text starts with 4/1/0 because the sink has not been emptied since plugging. 3/1/0 is
    // absent: the clicker counts as on only with a status report that follows its identity.
    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0 8/0/97 9/0/0"));
}

void TestUsbHid::statusBeforeIdentity()
{
    Rig rig;
    UsbHid &hid = rig.start();
    // Attached without a clicker behind it, so the requests stay unanswered and the identity
    // remains unknown.
    rig.device = rig.link.attach();
    rig.send(ReportStatus, {0x04, 10, 0, 0, 0, 0});
    rig.send(ReportStatus, {0x04, 10, 0, 0, 0, 0});

    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0"));
    QVERIFY(!hid.isDeviceOpen());
    // Each status report is answered with the same full request. Two reports give two outputs, so
    // a lost answer is asked for again.
    QCOMPARE(rig.sent().size(), 2);
    QCOMPARE(hex(rig.sent()[1]), QStringLiteral("5A 60 00 00 32 01"));
}

void TestUsbHid::apertureKeys_data()
{
    // In scene messages the middle number tells the step: 1 opens, 0 updates an open scene and 2
    // closes. 6/0/0 is the enlarging itself and comes first.
    QTest::addColumn<bool>("laserHeld");
    QTest::addColumn<QString>("messages");
    // A press alone changes the size; the release closes what it opened.
    QTest::newRow("alone") << false << "6/0/0 1/1/1 1/2/1";
    // With the laser held the scene stays open.
    QTest::newRow("laser held") << true << "6/0/0 1/0/0 1/0/0";
}

// The clicker's aperture key: a report with its bit, then one without.
void TestUsbHid::apertureKeys()
{
    QFETCH(bool, laserHeld);
    QFETCH(QString, messages);
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    if (laserHeld)
        rig.clicker.pressLaser();
    // Drops the messages of the bring-up and of the laser press, leaving those of the aperture key
    // alone.
    rig.sink.take();
    rig.clicker.aperture(true);
    QCOMPARE(rig.sink.take(), messages);
    QCOMPARE(hid.isSceneOpen(), laserHeld);
}

// Follows a receiver through removal and return, and checks which state is dropped at once, which
// is kept until the return and which is asked for again.
void TestUsbHid::replug()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    // Puts the device into states that removal treats differently: markup on, and, through the
    // double-click setting, changed bindings and the laser-only scene.
    rig.clicker.markup(VirtualClicker::Markup::On);
    rig.config->setDigiLaserKeyDClickFunc(true);
    hid.setSelfDefinedKey();
    QVERIFY(hid.isSceneOnlyLaser());
    QVERIFY(hid.isSelfMarkup());
    rig.sink.take();

    const LogTail log;
    rig.link.detach(rig.device);
    // Powering off is reported before the removal, so a listener sees the clicker go before its
    // receiver.
    QCOMPARE(rig.sink.take(), QStringLiteral("3/0/0 4/0/0"));
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("设备电源关闭"), QStringLiteral("接收器拔出")}));
    QVERIFY(!hid.isDeviceInsert());
    QVERIFY(!hid.isDeviceOpen());
    QVERIFY(!hid.isSelfMarkup());
    QCOMPARE(hid.maxOutputLength(), 0u);
    // Kept across the re-plug: the bindings still to send, the stored ones
    // already fetched, and the laser-only scene.
    QVERIFY(hid.isNotGotID());
    QVERIFY(hid.isKeyDirty());
    QVERIFY(!hid.isUnGetPresenterKeys());
    QVERIFY(hid.isSceneOnlyLaser());

    // Emptied so that index 0 below is the first request after the return.
    rig.link.clearOutputs();
    rig.plugClicker();
    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0"));
    // The laser-only scene ends with the plugging itself, before any report has come in.
    QVERIFY(!hid.isSceneOnlyLaser());

    // Identity again and the key query, but the clicker's bindings no more.
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    // 0x30 is 0x20 for the identity plus 0x10 for the key query. The 0x40 of a first contact is
    // missing because the stored bindings were already fetched, and so no 9/0/0 follows. The
    // second output is the answer to the clicker's query.
    QCOMPARE(hex(rig.sent()[0]).left(5), QStringLiteral("5A 30"));
    QCOMPARE(rig.sent()[1][0], quint8(ReportKeyConfiguration));
    QCOMPARE(rig.sink.take(), QStringLiteral("8/0/97"));
    QVERIFY(!hid.isKeyDirty());
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QCOMPARE(rig.sink.take(), QStringLiteral("3/1/0"));
}

// While one receiver is in use, a second one must neither raise messages nor be answered, and its
// removal must not switch off the first.
void TestUsbHid::secondReceiverIgnored()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.sink.take();
    rig.link.clearOutputs();

    VirtualClicker other(7);
    other.setDeviceId(42);
    // Kept apart from rig.device, which still names the first receiver.
    const HidDeviceId second = rig.link.attach(20, 8, &other);
    other.advance(0);
    other.pressLaser();
    QCOMPARE(rig.sink.take(), QString());
    // The other clicker has run and pressed a key by now; no request went out to it.
    QVERIFY(rig.link.outputs().empty());
    QCOMPARE(hid.getDeviceRef(), rig.device);

    rig.link.detach(second);
    QCOMPARE(rig.sink.take(), QString());
    QVERIFY(hid.isDeviceOpen());
    QCOMPARE(hid.getDeviceId(), rig.config->deviceId());

    // The first clicker still opens a scene, so ignoring the second has not disturbed it.
    rig.clicker.pressLaser();
    QCOMPARE(rig.sink.take(), QStringLiteral("1/1/1"));
}

// The device counts timer ticks without a report, ten to the second, and takes the clicker for off
// at the 30th.
void TestUsbHid::silence()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.sink.take();
    const LogTail log;

    // A report resets the count.
    rig.ticks(20);
    rig.clicker.pressLaser();
    QCOMPARE(rig.sink.take(), QStringLiteral("1/1/1"));
    // Together with the 20 ticks above this makes 49. Had the laser press not reset the count, the
    // limit would have been passed at the 10th of these.
    rig.ticks(29); // 2.9 s of silence, one tick short
    QCOMPARE(rig.sink.take(), QString());

    rig.ticks(1); // the 30th tick: 3 s
    QCOMPARE(rig.sink.take(), QStringLiteral("3/0/0"));
    QVERIFY(!hid.isDeviceOpen());
    QVERIFY(!hid.isSceneOpen());
    // Continued silence must not repeat the message or the log line; the count of 1 below checks
    // the latter.
    rig.ticks(100);
    QCOMPARE(rig.sink.take(), QString());
    QCOMPARE(log.lines().count(QStringLiteral("设备电源关闭")), 1);

    // Back again: its identity is known, so the next status report turns it on.
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    // No 8/0/97 this time: the identity outlives a power-off, unlike a removal, after which it is
    // asked for again.
    QCOMPARE(rig.sink.take(), QStringLiteral("3/1/0"));

    // Switched off at the clicker: the same after 3 s of ticks.
    rig.clicker.powerOff();
    rig.ticks(30);
    QCOMPARE(rig.sink.take(), QStringLiteral("3/0/0"));
    rig.clicker.powerOn();
    // Switching on reports the status at once, so no advance() is needed.
    QCOMPARE(rig.sink.take(), QStringLiteral("3/1/0"));
}

void TestUsbHid::silenceClearsModes()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.config->setDigiLaserKeyDClickFunc(true);
    hid.setSelfDefinedKey();
    // The order matters: opening a scene ends black screen and markup, so the laser has to be
    // pressed before the other two are turned on.
    rig.clicker.pressLaser();
    rig.clicker.pressBlackScreen();
    rig.clicker.markup(VirtualClicker::Markup::On);
    QVERIFY(hid.isSceneOpen() && hid.isBlackScreen() && hid.isSelfMarkup() && hid.isSceneOnlyLaser());
    rig.sink.take();

    // Uses the class's own limit, while silence() counts to 30 in plain numbers and so pins its
    // value.
    rig.ticks(UsbHid::SilentTicksOff);
    QCOMPARE(rig.sink.take(), QStringLiteral("3/0/0"));
    QVERIFY(!hid.isSceneOpen());
    QVERIFY(!hid.isBlackScreen());
    QVERIFY(!hid.isSceneOnlyLaser());
    QVERIFY(hid.isSelfMarkup()); // markup outlives a power-off
    QVERIFY(hid.isDeviceInsert());
}

// Black screen pressed while the laser key is held. The scene closes on screen but stays marked
// open until the key is released.
void TestUsbHid::blackScreenDuringScene()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.sink.take();
    const LogTail log;

    rig.clicker.pressLaser();
    rig.clicker.pressBlackScreen();
    // Opened by the laser (1/1/1), closed for the black screen (1/2/1), then black screen on
    // (7/1/0).
    QCOMPARE(rig.sink.take(), QStringLiteral("1/1/1 1/2/1 7/1/0"));
    // Still marked open, so the held key does not reopen the scene.
    QVERIFY(hid.isSceneOpen());
    QVERIFY(hid.isBlackScreen());

    rig.clicker.releaseLaser();
    // The release finds the scene still marked open and closes it once more, so 1/2/1 is sent a
    // second time.
    QCOMPARE(rig.sink.take(), QStringLiteral("1/2/1"));
    QVERIFY(!hid.isSceneOpen());

    rig.clicker.pressBlackScreen();
    // The same key toggles back. No scene is open any more, so 7/0/0 comes alone.
    QCOMPARE(rig.sink.take(), QStringLiteral("7/0/0"));
    QVERIFY(inOrder(log.lines(),
        {QStringLiteral("打开场景1"), QStringLiteral("黑屏命令"), QStringLiteral("关闭场景1"),
            QStringLiteral("开启黑屏模式"), QStringLiteral("关闭场景1"), QStringLiteral("退出黑屏模式")}));

    // A black-screen report without the toggle bit changes nothing.
    rig.send(ReportBlack, {0, 0, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), QString());
}

void TestUsbHid::sceneEndsBlackAndMarkup()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.clicker.pressBlackScreen();
    rig.clicker.markup(VirtualClicker::Markup::On);
    rig.sink.take();
    const LogTail log;

    rig.clicker.pressLaser();
    // Opening a scene first ends the two other modes, black screen (7/0/0) and then markup
    // (10/0/0), so they are gone before 1/1/1 arrives.
    QCOMPARE(rig.sink.take(), QStringLiteral("7/0/0 10/0/0 1/1/1"));
    QVERIFY(!hid.isBlackScreen());
    QVERIFY(!hid.isSelfMarkup());
    QVERIFY(inOrder(log.lines(), {QStringLiteral("关闭黑屏模式"), QStringLiteral("关闭全时标注模式")}));

    // The application may leave either mode itself; the clicker's next
    // toggle then starts from off.
    rig.clicker.pressBlackScreen();
    hid.quitBlackScreen();
    rig.clicker.markup(VirtualClicker::Markup::On);
    hid.quitSelfMarkup();
    rig.sink.take();
    QVERIFY(!hid.isBlackScreen() && !hid.isSelfMarkup());
    rig.clicker.pressBlackScreen();
    // Had quitBlackScreen() left the mode on, this press would have given 7/0/0. The leading 1/2/1
    // comes from the laser, which is still held from above, so its scene is closed first.
    QCOMPARE(rig.sink.take(), QStringLiteral("1/2/1 7/1/0"));
}

void TestUsbHid::sceneBeforePowerOn()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.plugClicker();
    // A scene opens even though the clicker has sent no status report and does not yet count as
    // on.
    rig.clicker.pressLaser();
    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0 1/1/1"));

    rig.clicker.advance(0);
    QCOMPARE(rig.sink.take(), QStringLiteral("8/0/97 9/0/0"));
    // Turning on resets the scene; it is closed, not silently forgotten.
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QCOMPARE(rig.sink.take(), QStringLiteral("1/2/1 3/1/0"));
    QVERIFY(!hid.isSceneOpen());
    // The scene was closed by the power-on, so the release must not send a second 1/2/1.
    rig.clicker.releaseLaser();
    QCOMPARE(rig.sink.take(), QString());
}

// A double press moves through the scenes 1, 2, 3 and back to 1. An open scene is closed with
// 1/2/1 whatever its number: the last figure of a closing message is 1 for scenes 2 and 3 too.
// With no scene open the switch raises no message.
void TestUsbHid::switchScene_data()
{
    QTest::addColumn<int>("lastScene");
    QTest::addColumn<bool>("laserOnly");
    QTest::addColumn<bool>("sceneOpen");
    QTest::addColumn<qint64>("sceneAfter");
    QTest::addColumn<QString>("messages");

    QTest::newRow("spotlight to magnifier, open scene closes")
        << 1 << false << true << qint64(2) << QStringLiteral("1/1/1 1/2/1");
    QTest::newRow("magnifier to laser") << 2 << false << true << qint64(3) << QStringLiteral("1/1/2 1/2/1");
    QTest::newRow("laser back to spotlight")
        << 3 << false << true << qint64(1) << QStringLiteral("1/1/3 1/2/1");
    QTest::newRow("no scene open") << 1 << false << false << qint64(2) << QString();
    QTest::newRow("laser only stays") << 1 << true << true << qint64(3) << QStringLiteral("1/1/3 1/2/1");
}

void TestUsbHid::switchScene()
{
    QFETCH(int, lastScene);
    QFETCH(bool, laserOnly);
    QFETCH(bool, sceneOpen);
    QFETCH(qint64, sceneAfter);
    QFETCH(QString, messages);

    Rig rig;
    rig.config->setLastScene(lastScene);
    UsbHid &hid = rig.start();
    rig.bringUp();
    // The setting takes effect only through setSelfDefinedKey(). From then on the scene is 3,
    // whatever lastScene holds.
    if (laserOnly) {
        rig.config->setDigiLaserKeyDClickFunc(true);
        hid.setSelfDefinedKey();
    }
    rig.sink.take();
    const LogTail log;

    if (sceneOpen)
        rig.clicker.pressLaser();
    rig.clicker.doublePressLaser();
    QCOMPARE(rig.sink.take(), messages);
    QCOMPARE(hid.currentScene(), sceneAfter);
    QVERIFY(!hid.isSceneOpen());
    // In laser-only mode nothing is switched, so the log line has to be absent.
    QCOMPARE(log.lines().contains(QStringLiteral("场景切换到%1").arg(sceneAfter)), !laserOnly);

    // The next press shows that the new scene is really used and not merely reported.
    rig.clicker.pressLaser();
    QCOMPARE(rig.sink.take(), QStringLiteral("1/1/%1").arg(sceneAfter));
}

// The state byte combines bits: 0x01 for the laser key, 0x08 to enlarge and 0x10 to shrink. With
// both size bits set (0x18) enlarging wins, and 0x09 is enlarging with the laser held. The size
// message comes first, followed by 1/1/1 if a scene had to be opened or 1/0/0 if one was open.
void TestUsbHid::aperture_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<bool>("sceneOpen");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("enlarge opens a scene")
        << quint8(0x08) << false << QStringLiteral("6/0/0 1/1/1") << QStringLiteral("光圈放大");
    QTest::newRow("shrink opens a scene")
        << quint8(0x10) << false << QStringLiteral("6/1/0 1/1/1") << QStringLiteral("光圈缩小");
    QTest::newRow("both bits enlarge")
        << quint8(0x18) << false << QStringLiteral("6/0/0 1/1/1") << QStringLiteral("光圈放大");
    QTest::newRow("enlarge while held")
        << quint8(0x09) << true << QStringLiteral("6/0/0 1/0/0") << QStringLiteral("光圈放大");
    QTest::newRow("shrink with the key up keeps the scene")
        << quint8(0x10) << true << QStringLiteral("6/1/0 1/0/0") << QStringLiteral("光圈缩小");
}

void TestUsbHid::aperture()
{
    QFETCH(quint8, state);
    QFETCH(bool, sceneOpen);
    QFETCH(QString, messages);
    QFETCH(QString, logLine);

    Rig rig;
    UsbHid &hid = rig.start();
    // No clicker stands behind the receiver, so the report bytes are exactly those of the row.
    // Scene reports are handled even though the identity is unknown.
    rig.device = rig.link.attach();
    if (sceneOpen)
        rig.send(ReportScene, {0x01, 0, 0, 0, 0, 0});
    rig.sink.take();
    const LogTail log;

    rig.send(ReportScene, {state, 0, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), messages);
    // One report with a size bit leaves the scene open in all rows, even without the laser bit.
    // apertureKeys() covers the report that follows and closes it.
    QVERIFY(hid.isSceneOpen());
    QVERIFY(log.lines().contains(logLine));
}

void TestUsbHid::motion()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    // Two displays side by side, the pointer on the first.
    hid.spotReset(QRectF(0, 0, 3840, 1080), {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080)},
        QPointF(100.7, 500.2), 1.0);
    // The starting point loses its fraction: 100.7 and 500.2 become 100 and 500.
    QCOMPARE(hid.spotPosition(), QPointF(100, 500));

    rig.clicker.pressLaser();
    rig.sink.take();
    // Positive dy on the wire moves down, that is towards smaller y.
    rig.clicker.move(30, 20);
    QCOMPARE(rig.sink.take(), QStringLiteral("1/0/0"));
    // 100 + 30 = 130 across, and 500 - 20 = 480 for the downward move.
    QCOMPARE(hid.spotPosition(), QPointF(130, 480));
    rig.clicker.move(-300, -10);
    // A move this long is split by the clicker into three reports, each with its own update
    // message.
    QCOMPARE(rig.sink.take(), QStringLiteral("1/0/0 1/0/0 1/0/0"));
    // 130 - 300 would be -170, so the spot stops at the left edge, 0. The vertical part is
    // unaffected: 480 + 10 = 490.
    QCOMPARE(hid.spotPosition(), QPointF(0, 490));
    double factor = 0;
    hid.spotPosition(&factor);
    // The scale comes back as spotReset() received it in its last argument.
    QCOMPARE(factor, 1.0);
}

// The two low bits choose the action: 0 off, 1 on, 2 erase, 3 nothing. 0xFD ends in binary 01 and
// so turns markup on. Turning it off is reported even when it is off already, whereas erasing
// needs it to be on.
void TestUsbHid::markup_data()
{
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<quint8>("value");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<bool>("onAfter");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("on") << false << quint8(1) << QStringLiteral("10/1/0") << true
                        << QStringLiteral("开启全时标注模式");
    QTest::newRow("off") << true << quint8(0) << QStringLiteral("10/0/0") << false
                         << QStringLiteral("退出全时标注模式");
    QTest::newRow("off while off") << false << quint8(0) << QStringLiteral("10/0/0") << false
                                   << QStringLiteral("退出全时标注模式");
    QTest::newRow("erase while on") << true << quint8(2) << QStringLiteral("10/2/0") << true
                                    << QStringLiteral("擦除全时标注");
    QTest::newRow("erase while off does nothing") << false << quint8(2) << QString() << false << QString();
    QTest::newRow("value 3 is ignored") << true << quint8(3) << QString() << true << QString();
    QTest::newRow("only bits 0-1 count")
        << false << quint8(0xFD) << QStringLiteral("10/1/0") << true << QStringLiteral("开启全时标注模式");
}

void TestUsbHid::markup()
{
    QFETCH(bool, onBefore);
    QFETCH(quint8, value);
    QFETCH(QString, messages);
    QFETCH(bool, onAfter);
    QFETCH(QString, logLine);

    Rig rig;
    UsbHid &hid = rig.start();
    rig.device = rig.link.attach();
    if (onBefore)
        rig.send(ReportSelfMarkup, {1, 0, 0, 0, 0, 0});
    rig.sink.take();
    const LogTail log;

    rig.send(ReportSelfMarkup, {value, 0, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), messages);
    QCOMPARE(hid.isSelfMarkup(), onAfter);
    // The command itself is logged first for each report, even one that changes nothing. The whole
    // log is compared, so an extra line fails the row.
    QStringList expected{QStringLiteral("全时标注命令")};
    if (!logLine.isEmpty())
        expected << logLine;
    QCOMPARE(log.lines(), expected);
}

// A new speed above 100 is ignored and the old 50 stays. This differs from a stored value at
// start, which initialState() shows being clamped.
void TestUsbHid::speed_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("speed");

    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("101 ignored") << 101 << 50;
    QTest::newRow("255 ignored") << 255 << 50;
}

void TestUsbHid::speed()
{
    QFETCH(int, value);
    QFETCH(int, speed);

    Rig rig;
    UsbHid &hid = rig.start();
    rig.plugClicker();
    hid.setSpeed(quint8(value));
    QCOMPARE(int(hid.currentSpeed()), speed);
    // The first status report draws a request, and that request carries the speed to the clicker.
    // The value there proves it was sent and not just stored.
    rig.clicker.advance(0);
    QCOMPARE(int(rig.clicker.desktopStatus().speed), speed);
}

// Flag 0x01 means low, 0x02 charging and 0x04 full. The level is held to 1 to 10 and two levels
// make a bar, rounded up: 7 gives 4, 5 gives 3, 0 counts as 1 and gives 1. Status 2 needs charging
// and full together; full alone stays 0. Low is not reported while charging.
void TestUsbHid::battery_data()
{
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<quint8>("level");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("low");

    QTest::newRow("level 7 gives 4 bars") << quint8(0x00) << quint8(7) << 4 << 0 << false;
    QTest::newRow("level 10 gives 5 bars") << quint8(0x04) << quint8(10) << 5 << 0 << false;
    QTest::newRow("level 1") << quint8(0x00) << quint8(1) << 1 << 0 << false;
    QTest::newRow("level 0 reads as 1") << quint8(0x00) << quint8(0) << 1 << 0 << false;
    QTest::newRow("level 11 reads as 10") << quint8(0x00) << quint8(11) << 5 << 0 << false;
    QTest::newRow("charging") << quint8(0x02) << quint8(5) << 3 << 1 << false;
    QTest::newRow("charging and full") << quint8(0x06) << quint8(10) << 5 << 2 << false;
    QTest::newRow("full without charging") << quint8(0x04) << quint8(9) << 5 << 0 << false;
    QTest::newRow("low") << quint8(0x01) << quint8(2) << 1 << 0 << true;
    QTest::newRow("low while charging") << quint8(0x03) << quint8(2) << 1 << 1 << false;
}

void TestUsbHid::battery()
{
    QFETCH(quint8, flags);
    QFETCH(quint8, level);
    QFETCH(int, bars);
    QFETCH(int, status);
    QFETCH(bool, low);

    Rig rig;
    UsbHid &hid = rig.start();
    // Both start with values other than the expected ones, so the call has to write them. Before
    // any report the battery reads as five bars, not charging and not low.
    int statusOut = -1;
    bool lowOut = true;
    QCOMPARE(hid.getBatteryStatus(statusOut, lowOut), 5);
    QCOMPARE(statusOut, 0);
    QCOMPARE(lowOut, false);

    rig.device = rig.link.attach();
    rig.send(ReportStatus, {flags, level, 0, 0, 0, 0});
    QCOMPARE(hid.getBatteryStatus(statusOut, lowOut), bars);
    QCOMPARE(statusOut, status);
    QCOMPARE(lowOut, low);
}

void TestUsbHid::batteryLowMessage()
{
    Rig rig;
    rig.start();
    rig.device = rig.link.attach();
    rig.sink.take();
    const LogTail log;

    rig.send(ReportStatus, {0x01, 2, 0, 0, 0, 0});
    // The warning belongs to the change from normal to low. The identical report that follows
    // raises nothing.
    QCOMPARE(rig.sink.take(), QStringLiteral("5/1/2"));
    rig.send(ReportStatus, {0x01, 2, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), QString());
    rig.send(ReportStatus, {0x00, 3, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), QString());
    // Recovery is logged but sends no message.
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("电池电量不足"), QStringLiteral("电池电量恢复正常")}));

    // Turning low while on the charger is not worth a warning.
    rig.send(ReportStatus, {0x03, 2, 0, 0, 0, 0});
    QCOMPARE(rig.sink.take(), QString());
    // The count covers the whole test: still 1, so the low flag on the charger was not logged
    // either.
    QCOMPARE(log.lines().count(QStringLiteral("电池电量不足")), 1);
}

// The seconds left are start + duration - now: a start 60 s ago with 420 s leaves 360, one 419 s
// ago leaves 1, and at 420 s the time is up. A start in the future is refused, although the same
// sum would give 480.
void TestUsbHid::initAlarm_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("startOffset");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("running");
    QTest::addColumn<quint32>("secondsLeft");

    QTest::newRow("running") << true << qint64(-60) << 420 << true << 360u;
    QTest::newRow("last second") << true << qint64(-419) << 420 << true << 1u;
    QTest::newRow("ran out") << true << qint64(-420) << 420 << false << 0u;
    QTest::newRow("start in the future") << true << qint64(60) << 420 << false << 0u;
    QTest::newRow("disabled") << false << qint64(-60) << 420 << false << 0u;
}

void TestUsbHid::initAlarm()
{
    QFETCH(bool, enabled);
    QFETCH(qint64, startOffset);
    QFETCH(int, duration);
    QFETCH(bool, running);
    QFETCH(quint32, secondsLeft);

    Rig rig;
    rig.config->setTimerEnable(enabled);
    // Counted from the manual clock, which stands still here, so the seconds left are exact.
    rig.config->setTimerStart(rig.clock.unixSeconds() + startOffset);
    rig.config->setTimerDuration(duration);
    UsbHid &hid = rig.start();
    hid.initAlarm();

    QCOMPARE(hid.isAlarmRunning(), running);
    QCOMPARE(hid.getAlaramResTime(), secondsLeft);
    // True in all rows, the disabled one included, so this does not mirror setTimerEnable().
    QVERIFY(hid.isAlarmEnable());
}

// The presenter's restart, pause and resume, step by step on a manual clock.
// Each step answers "result left" (result: 1 changed, 0 refused, - none),
// with the messages it raised; "wait N" lets N seconds pass with a tick,
// "init" restores the count-down from the settings as a new start does.
void TestUsbHid::countdownControls_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("restart from nothing")
        << 420 << QStringList{"restart", "wait 100"} << QStringList{"1 420", "- 320"};
    // 420 - 100 leaves 320. The 1000 s spent paused cost nothing, and the 20 s after the resume
    // bring it to 300.
    QTest::newRow("pause holds the seconds")
        << 420 << QStringList{"restart", "wait 100", "pause", "wait 1000", "resume", "wait 20"}
        << QStringList{"1 420", "- 320", "1 320", "- 320", "1 320", "- 300"};
    QTest::newRow("nothing to pause or resume")
        << 420 << QStringList{"pause", "resume"} << QStringList{"0 0", "0 0"};
    QTest::newRow("pause twice") << 420 << QStringList{"restart", "pause", "pause"}
                                 << QStringList{"1 420", "1 420", "0 420"};
    QTest::newRow("restart while paused")
        << 420 << QStringList{"restart", "wait 60", "pause", "restart", "wait 1"}
        << QStringList{"1 420", "- 360", "1 360", "1 420", "- 419"};
    // initAlarm() keeps a paused count-down paused with its 360 s, although 5000 s have gone by
    // since the start.
    QTest::newRow("paused across a new start")
        << 420 << QStringList{"restart", "wait 60", "pause", "wait 5000", "init", "wait 10"}
        << QStringList{"1 420", "- 360", "1 360", "- 360", "- 360", "- 360"};
    // 400 s are held, but the duration now allows only 300, so the resume takes the smaller of the
    // two.
    QTest::newRow("resume within a shortened duration")
        << 420 << QStringList{"restart", "wait 20", "pause", "duration 300", "resume"}
        << QStringList{"1 420", "- 400", "1 400", "- 400", "1 300"};
    // 60 s are held over the long wait, then 59 and 1 use them up. The tick at zero raises 2/0/0.
    QTest::newRow("a resumed count-down runs out")
        << 120 << QStringList{"restart", "wait 60", "pause", "wait 600", "resume", "wait 59", "wait 1"}
        << QStringList{"1 120", "- 60", "1 60", "- 60", "1 60", "- 1", "- 0 2/0/0"};
}

void TestUsbHid::countdownControls()
{
    QFETCH(int, duration);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    Rig rig;
    UsbHid &hid = rig.start();
    // Set after start(): the duration is read when a count-down is restarted or resumed, not just
    // once at the beginning.
    rig.config->setTimerDuration(duration);
    QStringList seen;
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        QString result = QStringLiteral("-");
        if (words[0] == "restart")
            result = QString::number(hid.restartAlarm());
        else if (words[0] == "pause")
            result = QString::number(hid.pauseAlarm());
        else if (words[0] == "resume")
            result = QString::number(hid.resumeAlarm());
        else if (words[0] == "init")
            hid.initAlarm();
        else if (words[0] == "duration")
            rig.config->setTimerDuration(words[1].toInt());
        else if (words[0] == "wait") {
            // The clock moves before the tick, so the tick sees the new time. One tick is enough
            // for any wait, because the seconds left come from the clock and not from counting
            // ticks.
            rig.clock.advance(words[1].toInt());
            rig.ticks(1);
        } else
            QFAIL(qPrintable("unknown step " + step));
        QString line = result + u' ' + QString::number(hid.alarmRemaining());
        if (const QString messages = rig.sink.take(); !messages.isEmpty())
            line += u' ' + messages;
        // Collected and compared as one list at the end, so a failure can be read against the
        // whole course of steps.
        seen << line;
        // Held seconds never run down in the device.
        if (hid.isAlarmPaused())
            QVERIFY2(!hid.isAlarmRunning(), qPrintable(step));
    }
    QCOMPARE(seen, expected);
}

// Takes a two-minute count-down to its end and checks what the clicker is told on the way.
void TestUsbHid::alarmExpiry()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.sink.take();
    QVERIFY(hid.setAlarm(true, 0, 120));
    QCOMPARE(hid.getAlaramResTime(), 120u);

    const auto nextRequest = [&rig] {
        rig.clicker.advance(VirtualClicker::StatusIntervalMs);
        return hex(rig.sent().last());
    };
    // Bit 0x01 says that a count-down is running, and the two bytes after it hold the minutes
    // left, high byte first: 120 s are 2.
    QCOMPARE(nextRequest(), QStringLiteral("5A 01 00 02 32 01"));
    rig.clock.advance(61);
    // 59 s are left and are sent as 1, so minutes are rounded up and 0 is kept for the end.
    QCOMPARE(nextRequest(), QStringLiteral("5A 01 00 01 32 01"));
    QCOMPARE(hid.alarmRestMinutesSent(), quint16(1));

    // 61 + 58 = 119 s, one short of the end. The status intervals above do not count, since
    // clicker.advance() leaves the rig's clock alone.
    rig.clock.advance(58);
    rig.ticks(1);
    QCOMPARE(rig.sink.take(), QString());
    rig.clock.advance(1);
    rig.ticks(1);
    QCOMPARE(rig.sink.take(), QStringLiteral("2/0/0"));
    QVERIFY(!hid.isAlarmRunning());
    QVERIFY(hid.isAlarmOverdue());
    QCOMPARE(hid.getAlaramResTime(), 0u);
    // The expiry is announced once; later ticks stay silent.
    rig.ticks(10);
    QCOMPARE(rig.sink.take(), QString());

    // The overtime bit goes out until the clicker acknowledges it.
    const LogTail log;
    // 0x02 has taken the place of the running bit and the minutes are 0. The clicker acknowledges
    // this request, which is why the next one carries 0.
    QCOMPARE(nextRequest(), QStringLiteral("5A 02 00 00 32 01"));
    QCOMPARE(nextRequest(), QStringLiteral("5A 00 00 00 32 01"));
    QVERIFY(!hid.isAlarmOverdue());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("清除闹铃事件")});
}

// Markup depends on the firmware version the clicker reports with its identity; 97 is the first
// that has it.
void TestUsbHid::selfMarkupFirmware_data()
{
    QTest::addColumn<quint8>("firmware");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("96 lacks it") << quint8(96) << false;
    QTest::newRow("97 has it") << quint8(97) << true;
    QTest::newRow("255 has it") << quint8(255) << true;
}

void TestUsbHid::selfMarkupFirmware()
{
    QFETCH(quint8, firmware);
    QFETCH(bool, enabled);

    Rig rig;
    rig.clicker.setFirmwareVersion(firmware);
    UsbHid &hid = rig.start();
    // False before the identity has arrived, even for a clicker whose firmware supports it.
    QVERIFY(!hid.isSelfMarkupEnabled());
    rig.bringUp();
    QVERIFY(rig.sink.take().contains(QStringLiteral("8/0/%1").arg(firmware)));
    QCOMPARE(hid.isSelfMarkupEnabled(), enabled);

    bool offered = false;
    // The function must also appear among the predefined hot keys exactly when it is enabled, so
    // that it is not offered for a clicker that lacks it.
    for (const HotKey &key : rig.config->getPredefineHotKeys())
        offered |= key.Name() == QLatin1String("SelfMarkup");
    QCOMPARE(offered, enabled);
}

// Settings are kept per device ID. The test changes a value for one clicker, plugs in another and
// returns to the first.
void TestUsbHid::perClickerSettings()
{
    Rig rig;
    rig.clicker.setDeviceId(1001);
    UsbHid &hid = rig.start();
    rig.bringUp();
    QCOMPARE(rig.config->deviceId(), QStringLiteral("1001"));
    QCOMPARE(hid.getDeviceId(), QStringLiteral("1001"));
    rig.config->setScaleLevelLaser(80);
    rig.link.detach(rig.device);

    // Another clicker with all ID bits set: its own, fresh store.
    VirtualClicker other(3);
    other.setDeviceId(0xFFFFFFFF);
    const HidDeviceId second = rig.link.attach(20, 8, &other);
    other.advance(0);
    // The ID is read as a signed 32-bit number, so all bits set give -1, in the device and in the
    // settings alike.
    QCOMPARE(hid.getDeviceId(), QStringLiteral("-1"));
    QCOMPARE(rig.config->deviceId(), QStringLiteral("-1"));
    // The 80 stored for clicker 1001 must not show here; the fresh store has its default of 25.
    QCOMPARE(rig.config->scaleLevelLaser(), 25);
    rig.link.detach(second);

    rig.plugClicker();
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QCOMPARE(rig.config->deviceId(), QStringLiteral("1001"));
    // The first clicker's value is back as soon as its identity has been received again.
    QCOMPARE(rig.config->scaleLevelLaser(), 80);
    QVERIFY(QFile::exists(rig.dir.filePath(QStringLiteral("config/1001.conf"))));
}

// After 7A comes a flag byte, then two bytes for each slot. The flag byte holds the kind of slot 0
// in bits 0-1 and that of slot 1 in bits 2-3: kinds 1 and 2 give 1 + 2 * 4 = 0x09. The red laser
// adds 0x10, making 0x19, and the double click adds 0x20, so 3 becomes 0x23. If one binding cannot
// be resolved, all of these bytes are zero, the valid slot's too.
void TestUsbHid::keyQueryAnswer_data()
{
    QTest::addColumn<QString>("slot0");
    QTest::addColumn<QString>("slot1");
    QTest::addColumn<bool>("redLaser");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("answer");

    QTest::newRow("copy and volume up") << QStringLiteral("Copy") << QStringLiteral("VolumeUp") << false
                                        << false << QStringLiteral("7A 09 08 06 E9 00");
    QTest::newRow("red laser") << QStringLiteral("Copy") << QStringLiteral("VolumeUp") << true << false
                               << QStringLiteral("7A 19 08 06 E9 00");
    QTest::newRow("double click") << QStringLiteral("Laser") << QStringLiteral("None") << false << true
                                  << QStringLiteral("7A 23 06 00 00 00");
    QTest::newRow("unresolvable binding is still answered")
        << QStringLiteral("NoSuchFunction") << QStringLiteral("VolumeUp") << false << false
        << QStringLiteral("7A 00 00 00 00 00");
}

void TestUsbHid::keyQueryAnswer()
{
    QFETCH(QString, slot0);
    QFETCH(QString, slot1);
    QFETCH(bool, redLaser);
    QFETCH(bool, doubleClick);
    QFETCH(QString, answer);

    Rig rig;
    rig.config->setShortcut(0, slot0);
    rig.config->setShortcut(1, slot1);
    rig.config->setDigiLaserKeyFunc(redLaser);
    rig.config->setDigiLaserKeyDClickFunc(doubleClick);
    UsbHid &hid = rig.start();
    hid.setSelfDefinedKey();
    rig.device = rig.link.attach();
    const LogTail log;

    // An empty payload is enough: the type alone asks for the bindings, and the answer goes out at
    // once.
    rig.send(ReportKeyQuery, {});
    QCOMPARE(rig.sent().size(), 1);
    QCOMPARE(hex(rig.sent()[0]), answer);
    // Answering clears the mark for unsent bindings, even in the row whose answer is all zeros.
    QVERIFY(!hid.isKeyDirty());
    QCOMPARE(hid.isSceneOnlyLaser(), doubleClick);
    QCOMPARE(log.lines().first(), QStringLiteral("USB查询键值信息"));
}

void TestUsbHid::keyChangeReachesClicker()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.bringUp();
    rig.config->setShortcut(0, QStringLiteral("Copy"));
    rig.config->setShortcut(1, QStringLiteral("VolumeUp"));
    // Only marks the bindings as changed. They leave with the exchange that the clicker's next
    // status report starts.
    hid.setSelfDefinedKey();
    QVERIFY(hid.isKeyDirty());

    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    // The flags and slot bytes of the first row of keyQueryAnswer(), now as the clicker has stored
    // them. One status interval covers the whole round: request, query and answer.
    const VirtualClicker::Bindings expected{0x09, {0x08, 0x06}, {0xE9, 0x00}};
    QVERIFY(rig.clicker.bindings() == expected);
    QVERIFY(!hid.isKeyDirty());
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    // With the bindings delivered, the next request asks for nothing more.
    QCOMPARE(rig.clicker.desktopStatus().flags, quint8(0));

    // A resync from the receiver asks for both directions again.
    rig.clicker.requestResync();
    rig.clicker.advance(VirtualClicker::StatusIntervalMs);
    QVERIFY(!hid.isKeyDirty());
    QVERIFY(!hid.isUnGetPresenterKeys());
    // The resync fetches the clicker's bindings again, hence 9/0/0 at the end. The clicker holds
    // what was sent to it before, so Copy survives the trip back.
    QVERIFY(rig.sink.take().endsWith(QStringLiteral("9/0/0")));
    QCOMPARE(rig.config->getShortcut(0), QStringLiteral("Copy"));
}

// The opposite direction, using the same layout: 0x13 is kind 3 in slot 0 plus 0x10 for the red
// laser, and 0x21 is kind 1 plus 0x20 for the double click.
void TestUsbHid::storedBindings_data()
{
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<QByteArray>("slotBytes");
    QTest::addColumn<QString>("slot0");
    QTest::addColumn<QString>("slot1");
    QTest::addColumn<QString>("customKey0");
    QTest::addColumn<bool>("redLaser");
    QTest::addColumn<bool>("doubleClick");

    QTest::newRow("copy and volume up") << quint8(0x09) << QByteArray::fromHex("0806E900") << "Copy"
                                        << "VolumeUp"
                                        << "None" << false << false;
    QTest::newRow("laser function, red laser") << quint8(0x13) << QByteArray::fromHex("06000000") << "Laser"
                                               << "None"
                                               << "None" << true << false;
    // Bytes that match no predefined function are kept as a custom key. In HID terms 05 is Control
    // (01) plus Option (04), and usage 04 is the letter A.
    QTest::newRow("own shortcut, double click")
        << quint8(0x21) << QByteArray::fromHex("05040000") << "Customized"
        << "None" << QStringLiteral("⌃⌥A") << false << true;
    // 0x0F gives both slots kind 3. The unknown function in slot 0 becomes None without spoiling
    // slot 1, whereas an unresolvable binding on the way out empties the whole answer.
    QTest::newRow("unknown function") << quint8(0x0F) << QByteArray::fromHex("63000200") << "None"
                                      << "MouseLeft"
                                      << "None" << false << false;
}

void TestUsbHid::storedBindings()
{
    QFETCH(quint8, flags);
    QFETCH(QByteArray, slotBytes);
    QFETCH(QString, slot0);
    QFETCH(QString, slot1);
    QFETCH(QString, customKey0);
    QFETCH(bool, redLaser);
    QFETCH(bool, doubleClick);

    Rig rig;
    // Set to the opposite of the expected value, so the comparison below passes only if the
    // clicker's flag was really written to the settings.
    rig.config->setDigiLaserKeyFunc(!redLaser);
    rig.clicker.setBindings(
        {flags, {quint8(slotBytes[0]), quint8(slotBytes[1])}, {quint8(slotBytes[2]), quint8(slotBytes[3])}});
    UsbHid &hid = rig.start();
    rig.bringUp();

    // The complete order of a first contact: receiver in, identity, stored bindings, clicker on.
    QCOMPARE(rig.sink.take(), QStringLiteral("4/1/0 8/0/97 9/0/0 3/1/0"));
    QVERIFY(!hid.isUnGetPresenterKeys());
    QCOMPARE(rig.config->getShortcut(0), slot0);
    QCOMPARE(rig.config->getShortcut(1), slot1);
    QCOMPARE(rig.config->getCustomKey(0), customKey0);
    QCOMPARE(rig.config->digiLaserKeyFunc(), redLaser);
    QCOMPARE(rig.config->digiLaserKeyDClickFunc(), doubleClick);
}

// A report needs 8 bytes, so for any smaller size nothing is sent, though 7 is still stored.
// Missing, zero and negative sizes are stored as 0, and 16384 is the upper limit. The last row, 2
// to the power of 40, would become 0 if it were cut to 32 bits before being capped.
void TestUsbHid::outputSize_data()
{
    QTest::addColumn<qint64>("maxOutput"); // -1: the property is missing
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("sentLength");

    QTest::newRow("missing") << qint64(-1) << 0 << 0;
    QTest::newRow("zero") << qint64(0) << 0 << 0;
    QTest::newRow("7") << qint64(7) << 7 << 0;
    QTest::newRow("8") << qint64(8) << 8 << 8;
    QTest::newRow("64") << qint64(64) << 64 << 64;
    QTest::newRow("negative") << qint64(-5) << 0 << 0;
    QTest::newRow("16384, the cap") << qint64(16384) << 16384 << 16384;
    QTest::newRow("16385 is capped") << qint64(16385) << 16384 << 16384;
    QTest::newRow("absurd size is capped") << (qint64(1) << 40) << 16384 << 16384;
}

void TestUsbHid::outputSize()
{
    QFETCH(qint64, maxOutput);
    QFETCH(int, stored);
    QFETCH(int, sentLength);

    Rig rig;
    UsbHid &hid = rig.start();
    rig.device = rig.link.attach(20, maxOutput == -1 ? std::nullopt : std::optional<qint64>(maxOutput));
    // Two reports that each call for an answer, one a status request and the other a key
    // configuration. Hence two outputs, or none if the receiver's size is too small.
    rig.send(ReportStatus, {0x04, 10, 0, 0, 0, 0});
    rig.send(ReportKeyQuery, {});

    QCOMPARE(hid.maxOutputLength(), quint32(stored));
    QCOMPARE(rig.link.outputs().size(), std::size_t(sentLength ? 2 : 0));
    const QList<PlainOutput> plain = rig.sent();
    for (int i = 0; i < plain.size(); ++i) {
        const QByteArray &bytes = rig.link.outputs()[i].bytes;
        QCOMPARE(bytes.size(), sentLength);
        QVERIFY(plain[i][0] == ReportStatusRequest || plain[i][0] == ReportKeyConfiguration);
        // Reports go out at the receiver's full length with zeros after the eighth byte; at a
        // length of 8 this compares two empty arrays.
        QCOMPARE(bytes.mid(8), QByteArray(sentLength - 8, '\0'));
    }
}

// Nine bytes are the least that is handled. Longer reports are accepted and the rest is ignored,
// even when the length exceeds the buffer or the size the receiver claims.
void TestUsbHid::inputLengths_data()
{
    QTest::addColumn<qint64>("maxInput");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("handled");

    QTest::newRow("empty") << qint64(20) << 0 << false;
    QTest::newRow("8 bytes") << qint64(20) << 8 << false;
    QTest::newRow("9 bytes") << qint64(20) << 9 << true;
    QTest::newRow("20 bytes") << qint64(20) << 20 << true;
    QTest::newRow("21 bytes, one past the buffer") << qint64(20) << 21 << true;
    QTest::newRow("64 bytes from a larger receiver") << qint64(64) << 64 << true;
    QTest::newRow("more than the receiver claims") << qint64(9) << 64 << true;
}

void TestUsbHid::inputLengths()
{
    QFETCH(qint64, maxInput);
    QFETCH(int, length);
    QFETCH(bool, handled);

    Rig rig;
    UsbHid &hid = rig.start();
    rig.device = rig.link.attach(maxInput, 8);
    quint32 bufferLength = 0;
    QVERIFY(hid.reportInputBuff(bufferLength));
    // The buffer follows the receiver's size but never exceeds InputReportBufferSize, so a
    // receiver claiming 64 does not enlarge it beyond that.
    QCOMPARE(bufferLength, quint32(std::min<qint64>(maxInput, InputReportBufferSize)));

    // A status report, padded with bytes that would spoil it if read.
    const auto wire = VirtualClicker::encodeInput(ReportStatus, {0x04, 10, 0, 0, 0, 0}, 0x33);
    QByteArray report(length, char(0xEE));
    // Copies no more than fits: the 8-byte row gets a truncated report, the empty row nothing at
    // all.
    std::copy_n(wire.begin(), std::min<int>(length, int(wire.size())), report.begin());
    rig.link.deliver(rig.device, report);
    // A status report that is handled always draws a request, so the number of outputs tells
    // whether this one was read.
    QCOMPARE(rig.link.outputs().size(), std::size_t(handled ? 1 : 0));
}

void TestUsbHid::droppedReports()
{
    Rig rig;
    UsbHid &hid = rig.start();
    rig.device = rig.link.attach();
    rig.sink.take();
    const LogTail log;

    // Unknown types are logged and dropped.
    for (quint8 type : {quint8(0xA2), quint8(0xA4), quint8(0xA9), quint8(0x00)})
        rig.send(type, {0x01, 0x01, 0, 0, 0, 0});
    QCOMPARE(log.lines(),
        (QStringList{QStringLiteral("无法识别到命令：0xA2"), QStringLiteral("无法识别到命令：0xA4"),
            QStringLiteral("无法识别到命令：0xA9"), QStringLiteral("无法识别到命令：0x00")}));

    // A bad checksum is dropped without a word.
    auto wire = VirtualClicker::encodeInput(ReportScene, {0x01, 0, 0, 0, 0, 0}, 0x10);
    // Changed after encoding, so the checksum no longer fits the contents.
    wire[8] ^= 0x01;
    rig.link.deliver(rig.device, wire.data(), wire.size());
    // Still the four lines of the unknown types: the bad report added none.
    QCOMPARE(log.lines().size(), 4);

    // Reports after the receiver left, however they arrive, are dropped.
    const HidDeviceId gone = rig.device;
    rig.link.detach(gone);
    rig.sink.take();
    wire = VirtualClicker::encodeInput(ReportScene, {0x01, 0, 0, 0, 0, 0}, 0x10);
    // These calls go straight to UsbHid, past the link, as late callbacks would. Input from a
    // receiver that has left is ignored on both routes, and a second removal does not send another
    // 4/0/0.
    hid.hidInputReport(gone, wire.data(), wire.size());
    hid.reportInput(wire.data(), wire.size());
    hid.hidDeviceRemoved(gone);
    QCOMPARE(rig.sink.take(), QString());
    QVERIFY(!hid.isSceneOpen());
    // Covers the whole test, as the outputs were never cleared: none of the dropped reports was
    // answered.
    QVERIFY(rig.link.outputs().empty());
}

// Supplies the main() that runs the class. The moc file has to be included after it because a
// Q_OBJECT class defined in a .cpp file gets its generated code that way.
PRESENTER_TEST_GUILESS_MAIN(TestUsbHid)
#include "tst_usbhid.moc"
