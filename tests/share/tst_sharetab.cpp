/*
 * Drives the share tab of the settings window against a share service running in the test itself,
 * checking widgets, stored settings, log lines, alerts and delegate calls. TabFixture ties the
 * parts together: the tab reads and writes the fixture's config, talks to LocalShareService over
 * HttpClient and reports to StoringDelegate, which puts the service's answer back into the same
 * config. Tests set the config first, then call updateDevice() so the widgets pick it up, then
 * click; whatever depends on a network answer is awaited with the QTRY macros. The last test
 * follows a file from the chooser to a QR code decoded from the rendered black screen.
 */
#include "net/HttpClient.h"
#include "overlays/BlackScreenView.h"
#include "share/ShareTabBackgroundView.h"
#include "share/ShareTabViewController.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/GradientPopUpButton.h"
#include "ui/controls/TabButton.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"

#include "tests/overlays/FakeOverlay.h"
#include "tests/support/LocalShareService.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"
#include "tests/ui/SettingsFixture.h"

#include "tests/support/TestMain.h"
#include "ui_ShareTabViewController.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Presenter;
using namespace Presenter::Testing;

using Kind = LocalShareService::Kind;
using Mode = LocalShareService::Mode;

namespace {

// The application delegate's part in a share: store what the service handed
// out and refresh the black screen, recorded.
class StoringDelegate : public FakeSettingsDelegate
{
public:
    // Only a reference is kept, so the config must outlive the delegate; TabFixture ensures that
    // by declaring its settings first.
    explicit StoringDelegate(LocalConfig &config)
        : m_config(config)
    { }
    // The base class records the call before anything is stored, so tests can count refreshes as
    // well as answers. A call without a response is a plain refresh and leaves the store
    // untouched. The flag true selects the local share's slot of link and code; the online slot is
    // never written here.
    void setQrCode(const std::optional<QrCodeData> &response, bool immediately) override
    {
        FakeSettingsDelegate::setQrCode(response, immediately);
        if (response) {
            m_config.setQrUrl(true, response->downloadUrl);
            m_config.setQrPassword(true, response->securityCode);
            m_config.setQrLogo(response->logoUrl);
            m_config.setQrExpired(response->expired);
        }
    }

private:
    LocalConfig &m_config;
};

// The black screen's view of the settings store.
class StoreSource : public FakeSource
{
public:
    // Each getter asks the config anew, so a link stored after construction shows up the next time
    // the screen queries its source.
    explicit StoreSource(LocalConfig &config)
        : m_config(config)
    { }
    QString qrUrl() override { return m_config.qrUrl(); }
    qint64 qrMode() override { return m_config.qrMode(); }
    QString qrPassword() override { return m_config.qrPassword(); }

private:
    LocalConfig &m_config;
};

struct Alert
{
    // The heading of the alert, "警告" in these tests; the reason for it is in text.
    QString message;
    QString text;
};

// A tab on a fresh store, talking to a local share service.
struct TabFixture
{
    // Member order matters. The delegate binds to *settings.config while the fixture is being
    // built, so settings comes first; the tab comes after the service, the client and the
    // delegate, so it is destroyed while they still exist.
    SettingsFixture settings;
    StoringDelegate delegate{*settings.config};
    LocalShareService service;
    HttpClient http;
    std::unique_ptr<ShareTabViewController> tab;
    QList<Alert> alerts;
    // Read at the moment the tab asks for a file, so a test may set it any time before the click.
    QString chosen; // what the file chooser answers; empty: cancel

    // The default "service" is not an address but a marker for the local service's own URL. Any
    // other text is used as it stands; an empty string gives an empty URL, which the tests use for
    // a tab with no share service configured.
    explicit TabFixture(const QString &url = QStringLiteral("service"))
    {
        // The device id and the service's clock are set before the tab is built. statusQuery()
        // holds a share under this same id, so changing it here means changing it there.
        settings.device.deviceId = QStringLiteral("-12345");
        service.now = SettingsFixture::now;
        tab = std::make_unique<ShareTabViewController>(context(), http,
            ShareServiceAddress{QUrl(url == u"service" ? service.url() : url), LocalShareService::testKey});
        wire(*tab);
    }
    // Returns the settings fixture's context with only the delegate replaced. It points into this
    // fixture, so a window or page built from it must not outlive the fixture.
    SettingsContext context()
    {
        SettingsContext c = settings.context();
        c.delegate = &delegate;
        return c;
    }
    // Alerts are collected and the chooser answered from memory, so no dialog waits for a user.
    // Both callbacks capture this, so the fixture has to stay at its address while a wired page
    // can still call them. A test that builds its own page must wire it too.
    void wire(ShareTabViewController &page)
    {
        page.setAlert([this](const QString &message, const QString &text) {
            alerts << Alert{message, text};
        });
        page.setFileChooser([this](const QString &, const QString &) { return chosen; });
    }
    Ui::ShareTabViewController &ui() { return tab->ui(); }
    LocalConfig &config() { return *settings.config; }

    // Creates the file in the settings folder, replacing one of the same name, and returns its
    // full path. The QFile closes on return, so the content is on disk before the tab looks at it.
    QString file(const QString &name, qint64 size)
    {
        const QString path = settings.folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        // Up to 4096 bytes get a fixed pattern, so every run writes the same content: byte 19 is
        // 247, byte 20 is 260 % 256 = 4. The array starts uninitialized, so the loop has to fill
        // every byte before the write.
        if (size <= 4096) {
            QByteArray content(size, Qt::Uninitialized);
            for (qint64 i = 0; i < size; ++i)
                content[i] = char(i * 13 % 256);
            out.write(content);
        } else {
            out.resize(size); // sparse: big without writing it all
        }
        return path;
    }
};

// Makes the file modes bind this thread even as root, by dropping from its
// effective capabilities the two that bypass them; restore() (or the end of
// the scope) takes them back.
class FileModesApply
{
public:
    // Three outcomes: not wanted, nothing is touched and apply() is false; wanted without an
    // effective root user, nothing is touched and apply() is true; wanted as root, apply() is true
    // only if the capabilities really were dropped. A failing capget or capset therefore leaves
    // apply() false, and the caller can skip.
    explicit FileModesApply(bool wanted)
    {
        if (!wanted || ::geteuid() != 0) {
            m_applies = wanted;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // The change is made on a copy so that m_saved keeps the full set for restore(). Only the
        // effective bits are cleared; the permitted ones stay, and they are what allows the thread
        // to raise the capabilities again.
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        // Both capabilities have numbers below 32, so their bits lie in the first of the two
        // structs. With CAP_DAC_OVERRIDE 1 and CAP_DAC_READ_SEARCH 2 the cleared mask is 2 | 4 =
        // 6.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
        m_applies = m_dropped;
    }
    ~FileModesApply() { restore(); }
    bool apply() const { return m_applies; }
    // May be called repeatedly: clearing m_dropped turns later calls, the destructor's included,
    // into no-ops. It has to run on the thread that built the object, since Linux keeps
    // capabilities per thread.
    void restore()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
        m_dropped = false;
    }

private:
    // A pid of 0 means the calling thread. Version 3 of the interface carries 64 capability bits
    // in two 32-bit structs, which is why m_saved has two elements.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_applies = false;
    bool m_dropped = false;
};

// Writes the image to a temporary PNG and returns what zbarimg reads from it. The result is empty
// both when the tool is missing and when no code is found, so callers must look at available
// before judging the text.
QString decodeQr(const QImage &image, bool &available)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    available = !zbar.isEmpty();
    if (!available)
        return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.png"));
    image.save(path);
    QProcess process;
    // With --raw the tool prints just the payload, without a symbology prefix, and trimmed()
    // removes the newline after it, so the result can be compared directly with a link.
    process.start(zbar, {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt Test runs each slot that has a _data partner once per row. The tab tests build a new
// TabFixture every time, so settings, recorded calls and service state do not carry over; m_home
// is the exception and lasts for the whole run.
class tst_ShareTab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before this test first asks for the logger, so that whatever is resolved from the
        // cache location ends up in the temporary folder and not in the user's own cache.
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        Logger::sharedManager();
    }

    void background_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QList<QRectF>>("panels");
        // A 60-point strip 10 below the top, the source's 80-point panel 80
        // below the top, both 10 in from the sides.
        const QList<QRectF> expected{QRectF(10, 10, 526, 60), QRectF(10, 80, 526, 80)};
        QTest::newRow("local") << true << expected;
        QTest::newRow("online") << false << expected;
    }
    void background()
    {
        QFETCH(bool, local);
        QFETCH(QList<QRectF>, panels);
        // The width of 526 is the view's 546 less 10 on either side. Both rows expect the same
        // rectangles, because the shown source gets the large panel whichever one it is.
        QCOMPARE(ShareTabBackgroundView::panels(546, 410, local, !local), panels);
        ShareTabBackgroundView view;
        // A new view shows neither source; the flags have to be set before it is rendered.
        QVERIFY(!view.showLocal() && !view.showOnline());
        view.resize(546, 410);
        view.setShowLocal(local);
        view.setShowOnline(!local);
        const QImage image = renderView(view);
        // The sample points follow from the rectangles. The strip covers y 10 to 70 and the panel
        // 80 to 160, so y 40 and y 120 have the panel colour, while the corner, y 75 in the gap
        // and y 200 below have the background colour.
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(0x3A, 0x41, 0x56));
        QCOMPARE(QColor(image.pixel(20, 40)), QColor(0x46, 0x4C, 0x60));
        QCOMPARE(QColor(image.pixel(20, 120)), QColor(0x46, 0x4C, 0x60));
        QCOMPARE(QColor(image.pixel(20, 75)), QColor(0x3A, 0x41, 0x56));
        QCOMPARE(QColor(image.pixel(20, 200)), QColor(0x3A, 0x41, 0x56));
    }

    void loadResource_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("localCode");
        QTest::addColumn<QString>("localLink");
        QTest::addColumn<QString>("onlineLink");
        QTest::addColumn<QString>("localPath");
        QTest::newRow("new clicker") << true << 0 << ""
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("local share with code") << true << 0 << "1234"
                                               << "https://share.example/d/1"
                                               << ""
                                               << "/home/u/talk.pdf";
        QTest::newRow("online, hidden code") << false << 2 << ""
                                             << ""
                                             << "https://talks.example/t"
                                             << "";
        // A local path is present while the online source, which has no link, is shown. The cloud
        // must still report no file, which fails if it looks at the wrong source's field.
        QTest::newRow("online, chosen file not shared") << false << 0 << ""
                                                        << ""
                                                        << ""
                                                        << "/home/u/talk.pdf";
    }
    void loadResource()
    {
        QFETCH(bool, local);
        QFETCH(int, mode);
        QFETCH(QString, localCode);
        QFETCH(QString, localLink);
        QFETCH(QString, onlineLink);
        QFETCH(QString, localPath);
        TabFixture f;
        LocalConfig &config = f.config();
        // Everything is stored before updateDevice(), which loads the config into the widgets. The
        // true and false calls fill the local and the online slot separately, so a mix-up between
        // them shows in the fields below.
        config.setQrLocalSource(local);
        config.setQrMode(mode);
        config.setQrUrl(true, localLink);
        config.setQrPassword(true, localCode);
        config.setQrUrl(false, onlineLink);
        config.setQrPassword(false, QStringLiteral("pw"));
        config.setQrOnlinePasswordEnabled(!local);
        config.setQrLocalPath(localPath);
        f.tab->updateDevice();

        Ui::ShareTabViewController &ui = f.ui();
        QCOMPARE(ui.labelQrMode->text(), QStringLiteral("黑屏显示分享码"));
        QCOMPARE(ui.buttonQrMode->count(), 2);
        QCOMPARE(ui.buttonQrMode->itemText(0), QStringLiteral("是"));
        QCOMPARE(ui.buttonQrMode->itemText(1), QStringLiteral("否"));
        // The stored mode is not the list index: mode 0 is entry 0, "是", and mode 2 is entry 1,
        // "否".
        QCOMPARE(ui.buttonQrMode->currentIndex(), mode ? 1 : 0);
        QCOMPARE(ui.buttonDispLocal->content(), QStringLiteral("立刻显示"));
        QCOMPARE(ui.buttonDispOnline->content(), QStringLiteral("立刻显示"));
        QCOMPARE(ui.labelSourceLocal->text(), QStringLiteral("本地资料"));
        QCOMPARE(ui.labelSourceOnline->text(), QStringLiteral("在线资料"));
        QCOMPARE(ui.textLocalPath->text(), localPath);
        QCOMPARE(ui.textOnlinePath->text(), onlineLink);
        QCOMPARE(ui.textOnlinPassword->text(), QStringLiteral("pw"));
        // The box has no stored flag of its own at load time; it is ticked when the local share
        // has a code, as with "1234" in the second row.
        QCOMPARE(ui.buttonLocalPassword->isChecked(), !localCode.isEmpty());
        QCOMPARE(ui.buttonLocalPassword->text(), QStringLiteral("提取密码"));
        QVERIFY(ui.buttonLocalPassword->toolTip().startsWith(
            QStringLiteral("本选项改变后，需要再次点击\"分享\"")));
        QCOMPARE(ui.buttonOnlinePassword->isChecked(), !local);
        QCOMPARE(ui.buttonShareLocal->content(), QStringLiteral("分享"));
        QCOMPARE(ui.buttonShareOnline->content(), QStringLiteral("分享"));

        // The tab is never shown here, so isVisible() would be false for both boxes. isVisibleTo()
        // asks whether the box would appear if the tab did.
        QCOMPARE(ui.boxLocal->isVisibleTo(f.tab.get()), local);
        QCOMPARE(ui.boxOnline->isVisibleTo(f.tab.get()), !local);
        // The shown source's box sits at y 80, the top of the large panel that background()
        // expects, and the other one at 170, just below it. Moving the panel means moving the
        // boxes as well.
        QCOMPARE((local ? ui.boxLocal : ui.boxOnline)->y(), 80);
        QCOMPARE((local ? ui.boxOnline : ui.boxLocal)->y(), 170);
        QCOMPARE(ui.backgroudView->showLocal(), local);
        QCOMPARE(ui.backgroudView->showOnline(), !local);
        QVERIFY(ui.labelDescription->text().startsWith(
            local ? QStringLiteral("本地资料分享使用说明\n") : QStringLiteral("在线资料分享使用说明\n")));
        QVERIFY((local ? ui.labelSourceLocal : ui.labelSourceOnline)->styleSheet().contains("#4EF5F3"));
        QVERIFY((local ? ui.labelSourceOnline : ui.labelSourceLocal)->styleSheet().contains("#ACACAC"));

        // The cloud follows the field of the shown source, not its link.
        const QString field = local ? localPath : onlineLink;
        QCOMPARE(f.tab->imageCloudName(),
            field.isEmpty() ? QStringLiteral("ImgCloudNoFile") : QStringLiteral("ImgCloudHaveFile"));
        QCOMPARE(ui.imgCloudFile->toolTip(),
            field.isEmpty() ? QStringLiteral("无分享文件") : QStringLiteral("当前分享文件:  ") + field);
    }

    void sourceSwitch()
    {
        TabFixture f;
        // A fresh store starts on the local source, so the first click leads to online and the
        // second one back.
        QVERIFY(f.config().qrLocalSource());
        LogTail log;
        QTest::mouseClick(f.ui().buttonSource, Qt::LeftButton);
        QVERIFY(!f.config().qrLocalSource());
        QVERIFY(f.ui().boxOnline->isVisibleTo(f.tab.get()));
        QTest::mouseClick(f.ui().buttonSource, Qt::LeftButton);
        QVERIFY(f.config().qrLocalSource());
        QVERIFY(f.ui().boxLocal->isVisibleTo(f.tab.get()));
        // The whole list is compared, so an extra log line fails the test as surely as a missing
        // one.
        QCOMPARE(log.take(), (QStringList{"分享: 在线资料", "分享: 本地文件"}));
        QCOMPARE(f.delegate.qrCodes.size(), 2);
        // Switching only asks for a refresh: no response is passed, and the screen is not to open
        // at once.
        QVERIFY(!f.delegate.qrCodes.first().response && !f.delegate.qrCodes.first().immediately);
    }

    void displayMode()
    {
        TabFixture f;
        LogTail log;
        // Setting the index of a combo box in code does not emit activated(), which stands for a
        // user's pick, so the test sends the signal itself. Index 1 must store mode 2 and index 0
        // mode 0.
        f.ui().buttonQrMode->setCurrentIndex(1);
        emit f.ui().buttonQrMode->activated(1);
        QCOMPARE(f.config().qrMode(), 2);
        f.ui().buttonQrMode->setCurrentIndex(0);
        emit f.ui().buttonQrMode->activated(0);
        QCOMPARE(f.config().qrMode(), 0);
        QCOMPARE(log.take(), (QStringList{"二维码显示方式: 否", "二维码显示方式: 是"}));
        QCOMPARE(f.delegate.qrCodes.size(), 2);
    }

    void fileChoice_data()
    {
        QTest::addColumn<qint64>("size"); // -1: the chooser is cancelled; -2 a FIFO, -3 a folder is chosen
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("logged");
        QTest::newRow("cancelled") << qint64(-1) << ""
                                   << "放弃分享文件";
        QTest::newRow("empty") << qint64(0) << "文件内容不能为空"
                               << "文件内容为空: ";
        QTest::newRow("one byte") << qint64(1) << ""
                                  << "";
        // The limit is exclusive. 10 MiB is 10 * 1024 * 1024 = 10485760 bytes; one byte less is
        // accepted, and that exact size is refused in the next row.
        QTest::newRow("one byte under 10 MiB") << qint64(10485759) << ""
                                               << "";
        QTest::newRow("exactly 10 MiB") << qint64(10485760) << "文件太大"
                                        << "文件超过允许大小: ";
        QTest::newRow("a FIFO") << qint64(-2) << "只能分享普通文件，不能分享文件夹、管道或设备"
                                << "不是普通文件: ";
        QTest::newRow("a folder") << qint64(-3) << "只能分享普通文件，不能分享文件夹、管道或设备"
                                  << "不是普通文件: ";
    }
    void fileChoice()
    {
        QFETCH(qint64, size);
        QFETCH(QString, alert);
        QFETCH(QString, logged);
        TabFixture f;
        // An earlier choice is in place, so the test can tell a refused or cancelled choice, which
        // must keep it, from an accepted one, which replaces it.
        f.config().setQrLocalPath(QStringLiteral("/earlier/talk.pdf"));
        f.tab->updateDevice();
        // For -2 and -3 the size is raised to 0, so an empty regular file is created first. It
        // only supplies the path and is removed again, since mkfifo() and mkdir() fail if the name
        // is taken.
        f.chosen = size == -1 ? QString() : f.file(QStringLiteral("chosen.pdf"), std::max<qint64>(size, 0));
        if (size < -1) {
            QVERIFY(QFile::remove(f.chosen));
            if (size == -2)
                QCOMPARE(::mkfifo(QFile::encodeName(f.chosen).constData(), 0600), 0);
            else
                QVERIFY(QDir().mkdir(f.chosen));
        }
        LogTail log;
        QTest::mouseClick(f.ui().buttonLocalFile, Qt::LeftButton);
        const QStringList lines = log.take();
        const bool accepted = size > 0 && alert.isEmpty();
        QCOMPARE(f.config().qrLocalPath(), accepted ? f.chosen : QStringLiteral("/earlier/talk.pdf"));
        QCOMPARE(f.ui().textLocalPath->text(), f.config().qrLocalPath());
        // Any actual choice is logged first, before it is judged, and a refusal adds its reason
        // with the path as the last line. Cancelling logs a line without a path.
        if (size != -1)
            QCOMPARE(lines.value(0), "选择分享文件：" + f.chosen);
        if (!logged.isEmpty())
            QCOMPARE(lines.last(), logged + (size == -1 ? QString() : f.chosen));
        QCOMPARE(f.alerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(f.alerts.first().message, QStringLiteral("警告"));
            QCOMPARE(f.alerts.first().text, alert);
        }
        // Choosing uploads nothing and leaves the share code alone.
        QCOMPARE(f.service.seen.size(), 0);
        QCOMPARE(f.delegate.qrCodes.size(), 0);
        // The field is never empty at this point: it holds either the new file or the earlier one,
        // so the cloud shows a file even after a refusal.
        QCOMPARE(f.tab->imageCloudName(), QStringLiteral("ImgCloudHaveFile"));
    }

    void showNow_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("link");
        QTest::newRow("local, no link") << true << "";
        QTest::newRow("local, a link") << true << "https://share.example/d/1";
        QTest::newRow("online, no link") << false << "";
        QTest::newRow("online, a link") << false << "https://talks.example/t/7";
    }
    // Either source's button opens the black screen with its code.
    void showNow()
    {
        QFETCH(bool, local);
        QFETCH(QString, link);
        TabFixture f;
        f.config().setQrLocalSource(local);
        f.config().setQrUrl(local, link);
        // The source that is not shown always has a link. In the rows without a link this catches
        // a button that looks at the other source: it would open the screen instead of raising the
        // alert.
        f.config().setQrUrl(!local, QStringLiteral("https://other.example/source"));
        f.tab->updateDevice();
        QTest::mouseClick(local ? f.ui().buttonDispLocal : f.ui().buttonDispOnline, Qt::LeftButton);
        if (link.isEmpty()) {
            QCOMPARE(f.alerts.size(), 1);
            QCOMPARE(f.alerts.first().message, QStringLiteral("警告"));
            QCOMPARE(f.alerts.first().text, QStringLiteral("请先分享文件"));
            QCOMPARE(f.delegate.qrCodes.size(), 0);
        } else {
            QCOMPARE(f.alerts.size(), 0);
            QCOMPARE(f.delegate.qrCodes.size(), 1);
            // The screen is told to open at once, and no response is passed because the link is
            // already in the store.
            QVERIFY(!f.delegate.qrCodes.first().response && f.delegate.qrCodes.first().immediately);
        }
    }

    void noShareService_data()
    {
        QTest::addColumn<bool>("local");
        QTest::newRow("local") << true;
        QTest::newRow("online") << false;
    }
    // The tab says why nothing can be shared; what is shared already still
    // shows.
    void noShareService()
    {
        QFETCH(bool, local);
        // An empty address is what makes the tab treat the service as not configured.
        TabFixture f{QString()};
        f.config().setQrLocalSource(local);
        f.config().setQrUrl(local, QStringLiteral("https://share.example/d/1"));
        f.tab->updateDevice();
        Ui::ShareTabViewController &ui = f.ui();
        QVERIFY2(ui.labelDescription->text().startsWith(QStringLiteral("未配置分享服务")),
            qPrintable(ui.labelDescription->text()));
        // Both share buttons are off whichever source is shown, while the display button of the
        // shown source keeps working with the stored link.
        QVERIFY(!ui.buttonShareLocal->isEnabled());
        QVERIFY(!ui.buttonShareOnline->isEnabled());
        QVERIFY((local ? ui.buttonDispLocal : ui.buttonDispOnline)->isEnabled());
        QTest::mouseClick(local ? ui.buttonDispLocal : ui.buttonDispOnline, Qt::LeftButton);
        QCOMPARE(f.delegate.qrCodes.size(), 1);
        // With one, the help comes back.
        TabFixture on;
        QVERIFY(on.ui().buttonShareLocal->isEnabled());
        QVERIFY(on.ui().buttonShareOnline->isEnabled());
        QVERIFY(on.ui().labelDescription->text().startsWith(QStringLiteral("本地资料分享使用说明")));
    }

    void securityCodeBox()
    {
        TabFixture f;
        QVERIFY(!f.ui().buttonLocalPassword->isChecked());
        QTest::mouseClick(f.ui().buttonLocalPassword, Qt::LeftButton);
        QVERIFY(f.ui().buttonLocalPassword->isChecked());
        // Read when the share starts, never stored.
        QCOMPARE(f.config().getQrPassword(true), QString());
        QCOMPARE(f.delegate.qrCodes.size(), 0);
    }

    void onlinePassword()
    {
        TabFixture f;
        // Switches to the online source before the log is followed, so its log line is not among
        // the two expected below.
        f.tab->buttonSourceAction();
        LogTail log;
        QTest::mouseClick(f.ui().buttonOnlinePassword, Qt::LeftButton);
        QVERIFY(f.config().qrOnlinePasswordEnabled());
        QTest::mouseClick(f.ui().buttonOnlinePassword, Qt::LeftButton);
        QVERIFY(!f.config().qrOnlinePasswordEnabled());
        QCOMPARE(log.take(), (QStringList{"在线资料分享开启密码", "在线资料分享关闭密码"}));
        // One refresh comes from the source switch above and one from each of the two clicks.
        QCOMPARE(f.delegate.qrCodes.size(), 3);
    }

    void onlineShare_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("cloud");
        QTest::newRow("an address") << "https://talks.example/t/7"
                                    << "ImgCloudHaveFile";
        QTest::newRow("empty") << ""
                               << "ImgCloudNoFile";
    }
    void onlineShare()
    {
        QFETCH(QString, address);
        QFETCH(QString, cloud);
        TabFixture f;
        // A local link is stored so that the checks below can show that sharing online leaves it
        // alone.
        f.config().setQrUrl(true, QStringLiteral("https://share.example/d/local"));
        f.tab->buttonSourceAction();
        f.ui().textOnlinePath->setText(address);
        f.ui().textOnlinPassword->setText(QStringLiteral("secret"));
        QTest::mouseClick(f.ui().buttonShareOnline, Qt::LeftButton);
        // No waiting is needed: the address and password are in the store as soon as the click
        // returns. An empty address is stored too, which clears the online share.
        QCOMPARE(f.config().getQrUrl(false), address);
        QCOMPARE(f.config().getQrPassword(false), QStringLiteral("secret"));
        // Without an argument the config answers for the source in use, online here; getQrUrl()
        // names the slot explicitly.
        QCOMPARE(f.config().qrUrl(), address);
        QCOMPARE(f.config().getQrUrl(true), QStringLiteral("https://share.example/d/local"));
        QCOMPARE(f.ui().buttonShareOnline->content(), QStringLiteral("分享"));
        QCOMPARE(f.tab->imageCloudName(), cloud);
        QVERIFY(!f.delegate.qrCodes.last().response);
    }

    void statusQuery()
    {
        TabFixture f;
        // The service already holds a share for the fixture's device id. Its file name differs
        // from the stored path on purpose, so that the takeover is visible.
        f.service.holdShare(QStringLiteral("-12345"), {"https://share.example/d/held", "77", "talk.pdf", 10});
        f.config().setQrLocalPath(QStringLiteral("/home/u/other.pdf"));
        f.tab->updateDevice();
        f.tab->qrSync();
        // The answer arrives through the event loop, so the recorded call has to be awaited;
        // everything after it can be checked directly.
        QTRY_COMPARE(f.delegate.qrCodes.size(), 1);
        QCOMPARE(
            f.delegate.qrCodes.first().response->downloadUrl, QStringLiteral("https://share.example/d/held"));
        QVERIFY(!f.delegate.qrCodes.first().immediately);
        QCOMPARE(f.config().getQrUrl(true), QStringLiteral("https://share.example/d/held"));
        QCOMPARE(f.config().getQrPassword(true), QStringLiteral("77"));
        // The held share's name replaces the stored path, and it is a bare name without a folder.
        // The "stored name only" row of localShareFailures() covers pressing Share in that state.
        QCOMPARE(f.ui().textLocalPath->text(), QStringLiteral("talk.pdf"));
        QCOMPARE(f.config().qrLocalPath(), QStringLiteral("talk.pdf"));
        QCOMPARE(f.ui().buttonShareLocal->content(), QStringLiteral("已分享/重新分享"));
        const QList<LocalShareService::Seen> seen = f.service.seen;
        // Asking for the status must cause exactly one request, so no upload may follow from it.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().kind, Kind::Status);
    }

    void localShareFailures_data()
    {
        // Names what is done to the file or the service before the click; it is empty when the
        // fault lies in the service's answer alone. Kind and mode describe that fault, and rows
        // without one use Invalid with Normal.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QStringList>("logged"); // in order, other lines between them allowed
        const QString error = QStringLiteral("文件分享错误");
        const QStringList failed{QStringLiteral("上传文件失败")};
        QTest::newRow("file cannot be opened")
            << "stored name only" << Kind::Invalid << Mode::Normal << "共享文件不存在" << QStringList();
        // The delayed cache check leaves time to delete the file between the click and the upload.
        QTest::newRow("file gone before the upload")
            << "gone" << Kind::CacheCheck << Mode::Delay << "不支持的文件类型" << QStringList();
        QTest::newRow("transfer cannot be created")
            << "no service" << Kind::Invalid << Mode::Normal << error
            << QStringList{QStringLiteral("HTTP请求失败"), QStringLiteral("上传文件失败")};
        QTest::newRow("upload status 500") << "" << Kind::Upload << Mode::Fail << error << failed;
        QTest::newRow("upload answer unreadable")
            << "" << Kind::Upload << Mode::Garbage << error
            << QStringList{
                   QStringLiteral("节点状态内容错误: <html>not json</html>"), QStringLiteral("上传文件失败")};
        QTest::newRow("upload answer without link") << "" << Kind::Upload << Mode::NoLink << error << failed;
        QTest::newRow("upload answer too large") << "" << Kind::Upload << Mode::Huge << error << failed;
        QTest::newRow("upload refused by the service")
            << "wrong key" << Kind::Invalid << Mode::Normal << error << failed;
        // Whatever took the chosen file's place before Share was pressed is
        // judged then, without waiting on it.
        const QString notRegular = QStringLiteral("只能分享普通文件，不能分享文件夹、管道或设备");
        QTest::newRow("swapped for a FIFO") << "fifo" << Kind::Invalid << Mode::Normal << notRegular
                                            << QStringList{QStringLiteral("不是普通文件: ")};
        QTest::newRow("swapped for a folder") << "folder" << Kind::Invalid << Mode::Normal << notRegular
                                              << QStringList{QStringLiteral("不是普通文件: ")};
        QTest::newRow("emptied") << "emptied" << Kind::Invalid << Mode::Normal << "文件内容不能为空"
                                 << QStringList{QStringLiteral("文件内容为空: ")};
        QTest::newRow("grown to 10 MiB") << "grown" << Kind::Invalid << Mode::Normal << "文件太大"
                                         << QStringList{QStringLiteral("文件超过允许大小: ")};
        QTest::newRow("not readable")
            << "unreadable" << Kind::Invalid << Mode::Normal << "无法读取该文件，请检查文件的读取权限"
            << QStringList{QStringLiteral("文件无法读取: ")};
    }
    void localShareFailures()
    {
        QFETCH(QString, situation);
        QFETCH(Kind, kind);
        QFETCH(Mode, mode);
        QFETCH(QString, alert);
        QFETCH(QStringList, logged);
        TabFixture f(situation == u"no service" ? QString() : QStringLiteral("service"));
        // The tab was built with testKey, so changing the key on the service's side makes it
        // refuse the upload.
        if (situation == u"wrong key")
            f.service.key = "another-key-000000";
        f.service.setMode(kind, mode, 200);
        LocalConfig &config = f.config();
        // Old values in every slot let the checks at the end tell what a failed share clears, the
        // local link, from what it must leave alone: the code, the expiry and the online address.
        config.setQrUrl(true, QStringLiteral("https://share.example/d/old"));
        config.setQrPassword(true, QStringLiteral("old"));
        config.setQrExpired(1'800'000'000);
        config.setQrUrl(false, QStringLiteral("https://talks.example/t"));
        const QString path = f.file(QStringLiteral("talk.pdf"), 2000);
        config.setQrLocalPath(situation == u"stored name only" ? QStringLiteral("talk.pdf") : path);
        // The tab loads the path while it still names a regular file of 2000 bytes. The swaps
        // below come afterwards, so only a check made when Share is pressed can notice them.
        f.tab->updateDevice();
        const QByteArray name = QFile::encodeName(path);
        if (situation == u"fifo") {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (situation == u"folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else if (situation == u"emptied") {
            QCOMPARE(::truncate(name.constData(), 0), 0);
        } else if (situation == u"grown") {
            // Extends the file from 2000 bytes to 10485760, the smallest size that is refused.
            QCOMPARE(::truncate(name.constData(), 10485760), 0);
        } else if (situation == u"unreadable") {
            QCOMPARE(::chmod(name.constData(), 0), 0);
        }
        // Root reads a file whatever its mode unless it gives up that right,
        // on this thread, for the click.
        FileModesApply modes(situation == u"unreadable");
        // QSKIP returns from the function, and at this point no thread has been started; leaving
        // with a joinable std::thread would end the program.
        if (situation == u"unreadable" && !modes.apply())
            QSKIP("root cannot give up reading files whatever their mode here");

        // The main thread answers throughout: were it stuck opening the
        // FIFO, a writer opening it after 2 s sets it free, and counts. A
        // blocking open never returns by itself, so the bound only needs to
        // outlast a loaded machine, not to time the click.
        std::mutex mutex;
        std::condition_variable answered;
        // Guarded by the mutex, whereas stuck is atomic because the rescuer sets it without regard
        // to the lock's other uses.
        bool done = false;
        std::atomic<bool> stuck = false;
        std::thread rescuer([&] {
            std::unique_lock lock(mutex);
            // The predicate is checked before sleeping and after each wake-up, so neither a
            // notification sent before the wait begins nor a spurious wake-up gives a wrong
            // result. True means the click came back in time.
            if (answered.wait_for(lock, std::chrono::milliseconds(2000), [&] { return done; }))
                return;
            stuck = true;
            if (situation == u"fifo") {
                // Opening the write end releases a reader blocked in open(). With O_NONBLOCK the
                // call fails at once if nobody is reading, so the rescuer cannot hang on the FIFO
                // itself.
                const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
        });
        LogTail log;
        if (situation == u"no service") {
            // The button is off then (noShareService); the action itself
            // still fails in order.
            QVERIFY(!f.ui().buttonShareLocal->isEnabled());
            f.tab->buttonLocalShareAction();
        } else {
            QTest::mouseClick(f.ui().buttonShareLocal, Qt::LeftButton);
        }
        // The capabilities return as soon as the click is over, so the rest of the test and the
        // cleanup run with the usual rights.
        modes.restore();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        // The rescuer is woken and joined before the verdict, because a failing QVERIFY2 returns
        // from the function and must not leave the thread running.
        answered.notify_all();
        rescuer.join();
        QVERIFY2(!stuck, "the click did not return within 2 s");
        // The cache check has reached the service but its answer is held back, so the file
        // vanishes after the share has started and before the upload needs it.
        if (situation == u"gone") {
            QVERIFY(!f.ui().buttonShareLocal->isEnabled());
            QTRY_COMPARE(f.service.seen.size(), 1);
            QVERIFY(QFile::remove(path));
        }
        // Some rows fail within the click and others only after an answer from the service;
        // waiting for the alert covers both.
        QTRY_COMPARE_WITH_TIMEOUT(f.alerts.size(), 1, 5000);
        QCOMPARE(f.alerts.first().message, QStringLiteral("警告"));
        QCOMPARE(f.alerts.first().text, alert);

        // The failed share is forgotten, nothing of it stored, and the
        // button ready for another try; the online address stays.
        QCOMPARE(config.getQrUrl(true), QString());
        QCOMPARE(config.getQrUrl(false), QStringLiteral("https://talks.example/t"));
        QCOMPARE(config.getQrPassword(true), QStringLiteral("old"));
        QCOMPARE(config.qrExpired(), 1'800'000'000);
        QCOMPARE(f.ui().buttonShareLocal->content(), QStringLiteral("分享"));
        QCOMPARE(f.ui().buttonShareLocal->isEnabled(), situation != u"no service");
        QVERIFY(!f.tab->client().isSharing());
        // Refreshes are allowed during a failed share, but none may carry a response, since the
        // delegate would store it.
        for (const auto &call : f.delegate.qrCodes)
            QVERIFY(!call.response);

        const QStringList lines = log.take();
        // The position only moves forward, so the expected lines must appear in the given order
        // with any others between them. For the unreadable answer, the line with the content has
        // to come before "上传文件失败".
        qsizetype at = 0;
        for (const QString &line : logged) {
            // A line ending in ": " is followed by the path.
            const bool prefix = line.endsWith(QStringLiteral(": "));
            while (at < lines.size() && !(prefix ? lines.at(at) == line + path : lines.at(at) == line))
                ++at;
            QVERIFY2(at < lines.size(), qPrintable(line + QStringLiteral(" not in: ") + lines.join(" | ")));
        }
        // A row without expected lines demands silence, not merely that nothing particular was
        // found.
        if (logged.isEmpty())
            QCOMPARE(lines, QStringList());
        // The key given to the tab must not appear in any log line, whatever the failure.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(LocalShareService::testKey), qPrintable(line));
    }

    // The whole road: the real settings window with the Share page, a
    // file chosen and shared through the local service, its link on the
    // black screen as a code a phone can read.
    void shareReachesTheBlackScreen()
    {
        TabFixture f;
        // Declared after the fixture and so destroyed before it, while the config, client and
        // delegate that the window and page refer to still exist.
        SettingWindowController window(f.context());
        // This page stands beside the fixture's own tab and shares its config, client and service,
        // so the fixture's recorded alerts and requests can be used for it.
        auto *page = new ShareTabViewController(
            f.context(), f.http, ShareServiceAddress{QUrl(f.service.url()), LocalShareService::testKey});
        f.wire(*page);
        window.contentViewController()->installPage(SettingViewController::Share, page);
        SettingViewController &view = *window.contentViewController();
        QCOMPARE(view.page(SettingViewController::Share), page);

        // The firmware gate of the window.
        view.setFirmwareVersion(120);
        QVERIFY(!view.tabButton(SettingViewController::Share)->isEnabled());
        view.setFirmwareVersion(160);
        QVERIFY(view.tabButton(SettingViewController::Share)->isEnabled());
        QTest::mouseClick(view.tabButton(SettingViewController::Share), Qt::LeftButton);
        QCOMPARE(view.currentPage(), int(SettingViewController::Share));

        // The clicker identifies itself: the status query finds nothing.
        view.qrSync();
        // Waiting for the status request here keeps it apart from the share that follows.
        QTRY_COMPARE(f.service.seenOf(Kind::Status).size(), 1);

        f.chosen = f.file(QStringLiteral("年会 talk.pptx"), 0);
        // Reopened to hold real content in place of a sparse file: 600 blocks of 1000 bytes,
        // 600000 in all, with the letter changing per block and starting over at block 26. Closing
        // flushes the buffer, so the full size is on disk before the file is chosen.
        QFile grow(f.chosen);
        QVERIFY(grow.open(QIODevice::WriteOnly));
        for (int i = 0; i < 600; ++i)
            grow.write(QByteArray(1000, char('a' + i % 26)));
        grow.close();
        QTest::mouseClick(page->ui().buttonLocalFile, Qt::LeftButton);
        QCOMPARE(f.config().qrLocalPath(), f.chosen);

        QStringList titles;
        // Slots run in the order they were connected, so this reads the button's title after any
        // handler connected earlier has dealt with the same percentage.
        connect(&page->client(), &ShareClient::uploadPercent, this,
            [&] { titles << page->ui().buttonShareLocal->content(); });
        LogTail log;
        QTest::mouseClick(page->ui().buttonShareLocal, Qt::LeftButton);
        QVERIFY(!page->ui().buttonShareLocal->isEnabled());
        // The button comes back after a failure too, so its return only marks the end of the
        // share; the empty alert list and the new title tell that it succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(page->ui().buttonShareLocal->isEnabled(), 10000);
        QCOMPARE(f.alerts.size(), 0);
        QCOMPARE(page->ui().buttonShareLocal->content(), QStringLiteral("已分享/重新分享"));
        QVERIFY(!titles.isEmpty());
        QCOMPARE(titles.last(), QStringLiteral("正在上传文件...(100)"));
        QCOMPARE(f.service.seenOf(Kind::CacheCheck).size(), 1);
        QCOMPARE(f.service.seenOf(Kind::Upload).size(), 1);
        const QString link = QStringLiteral("https://share.example/d/1");
        QCOMPARE(f.config().getQrUrl(true), link);
        QVERIFY(log.take().contains("文件上传完成: " + link));
        QCOMPARE(page->imageCloudName(), QStringLiteral("ImgCloudHaveFile"));

        // The screen gets the link only from the store, so the decoded text shows that the
        // upload's answer went through the delegate into the config.
        StoreSource source(f.config());
        FakePlatform platform;
        BlackScreenView screen(source, platform);
        screen.viewDidLoad();
        screen.updateScreen(SceneDisplay{QRect(0, 0, 960, 540)});
        screen.blackScreen(true, false, false);
        bool available = false;
        const QString decoded = decodeQr(renderView(screen, Qt::black), available);
        // Checked as late as possible, so that a machine without the tool still runs every step
        // before the decoding.
        if (!available)
            PRESENTER_MISSING_TOOL("zbarimg (Debian package zbar-tools) is not installed");
        QCOMPARE(decoded, link);
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
PRESENTER_TEST_MAIN(tst_ShareTab)
#include "tst_sharetab.moc"
