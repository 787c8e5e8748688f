/*
 * Drives a BlackScreenView against a fake source and a fake platform and judges it mostly by the
 * pixels it paints. Tests that open the black screen set the source's values, call blackScreen(),
 * then render the view into an image and measure which pixels are lit. Time is advanced mostly by
 * calling timerRefresh() by hand, so a count-down can reach its end without waiting, while one
 * test lets the view's own timer run. Sounds exist only as counters in the fake platform, which
 * tell how many were started and how many are still alive.
 */
#include "FakeOverlay.h"

#include "overlays/BlackScreenView.h"
#include "overlays/OverlayGeometry.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

namespace {

// Bounding box of the pixels that are not black.
QRect litArea(const QImage &image)
{
    // Starts as a null rectangle: uniting it with the first lit pixel gives just that pixel, and
    // an image without lit pixels returns it still null, which callers test with isNull(). The
    // mask drops alpha, so only colour counts.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A view on a display of its own, 960x540 unless told otherwise. The view is declared last, so the
// source and platform exist before it is constructed and outlive it; a sound it still holds then
// counts itself down in a platform that is still there.
struct Fixture
{
    FakeSource source;
    FakePlatform platform;
    BlackScreenView view{source, platform};
    explicit Fixture(QSize size = QSize(960, 540))
    {
        view.viewDidLoad();
        view.updateScreen(SceneDisplay{QRect(QPoint(0, 0), size)});
    }
    // The red background makes gaps visible: a pixel the view leaves unpainted stays red and
    // litArea() counts it, so a null area proves that the whole view was painted black.
    QImage render() { return renderView(view, Qt::red); }
};

} // namespace

class TestBlackScreen : public QObject
{
    Q_OBJECT
private slots:
    // What the black screen shows of the share link: nothing unless there
    // is a link that fits into a code and may be shown (or is asked for).
    void screenStaysBlackUnlessShared_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<bool>("immediately");
        QTest::addColumn<bool>("lit");
        const QString link = QStringLiteral("https://share.example/d/x1");
        // 22 characters plus 3000 lower-case letters make 3022 bytes, more than the 2953 that the
        // largest QR code can hold.
        const QString tooLong = QStringLiteral("https://share.example/") + QString(3000, QLatin1Char('q'));
        QTest::newRow("nothing to share") << QString() << 0LL << false << false;
        QTest::newRow("nothing to share, asked for") << QString() << 0LL << true << false;
        QTest::newRow("link") << link << 0LL << false << true;
        QTest::newRow("link, hidden") << link << qrModeHidden << false << false;
        // Being asked for outweighs the hidden mode; the row above has the same link and mode and
        // stays black.
        QTest::newRow("link, hidden, asked for") << link << qrModeHidden << true << true;
        QTest::newRow("link too long for a code") << tooLong << 0LL << true << false;
    }
    void screenStaysBlackUnlessShared()
    {
        QFETCH(QString, url);
        QFETCH(qint64, mode);
        QFETCH(bool, immediately);
        QFETCH(bool, lit);
        Fixture f;
        f.source.url = url;
        f.source.mode = mode;
        f.view.blackScreen(true, false, immediately);
        const QImage image = f.render();
        QCOMPARE(!litArea(image).isNull(), lit);
        QCOMPARE(!f.view.qrCode().isNull(), lit);
        // The corner must be black in every row, including those where a code is shown.
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    }

    void progressBar()
    {
        Fixture f;
        // 900 of 3600 seconds are left, so 2700 have passed and the grey part should be 2700 /
        // 3600 = 0.75 of the bar.
        f.source.duration = 3600;
        f.source.remaining = 900;
        f.view.blackScreen(true, true, false);
        const QImage image = f.render();
        // The bar's row: grey from the left, then green.
        const QFontMetricsF metrics(f.view.screenTimerFont());
        // 270 is the middle of the 540-high view; the bar is looked for below it, past half the
        // height of the count-down text.
        const int row = int(270 + metrics.height() / 2 + 6 + 12);
        int grey = 0, green = 0, first = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, row);
            if (p == qRgb(128, 128, 128) || p == qRgb(127, 127, 127)) {
                ++grey;
                // No green may have been seen yet, so a grey pixel to the right of the green part
                // fails the test.
                QCOMPARE(green, 0);
                if (first < 0)
                    first = x;
            } else if (p == qRgb(0, 255, 0)) {
                ++green;
            }
        }
        QVERIFY(grey > 0 && green > 0);
        QCOMPARE_LE(qAbs(qreal(grey) / (grey + green) - 0.75), 0.01);
        // As wide as the count-down text, centred.
        const qreal width = metrics.horizontalAdvance(QStringLiteral("15:00"));
        QCOMPARE_LE(qAbs(grey + green - width), 2.0);
        QCOMPARE_LE(qAbs(first - (960 - width) / 2), 1.0);
        f.view.blackScreen(false, false, false);
    }

    void countdownIsDrawn()
    {
        Fixture f;
        // 3725 = 1 * 3600 + 2 * 60 + 5, which gives a text with hours, unlike the 15:00 of
        // progressBar().
        f.source.remaining = 3725;
        f.view.blackScreen(true, true, false);
        const QRect lit = litArea(f.render());
        // The widest part is "01:02:05", centred.
        const qreal width
            = QFontMetricsF(f.view.screenTimerFont()).horizontalAdvance(QStringLiteral("01:02:05"));
        // The drawn glyphs need not fill their advance width exactly, hence the tolerance of a
        // tenth.
        QCOMPARE_LE(qAbs(lit.width() - width), width * 0.1);
        QCOMPARE_LE(qAbs(lit.center().x() - 480), 3);
    }

    void shareCodeCentred_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("raise");
        QTest::newRow("no security code") << QString() << 0;
        QTest::newRow("security code") << QStringLiteral("4821") << 40;
    }
    void shareCodeCentred()
    {
        QFETCH(QString, password);
        QFETCH(int, raise);
        Fixture f;
        f.source.url = QStringLiteral("https://share.example/d/x1");
        f.source.password = password;
        f.view.blackScreen(true, false, true);
        const QImage image = f.render();
        // The code's white square: 360 high on a 540-high display.
        const QRect code = litArea(image.copy(0, 0, 960, 450 - raise + 1));
        QCOMPARE(code.width(), 360);
        QCOMPARE(code.left(), 300);
        QCOMPARE(code.top(), 90 - raise);
        QCOMPARE(f.view.qrPasswd(), password);
        // Starts 10 rows below the code's last row, where only the security code can be lit.
        const QRect below = litArea(image.copy(0, 460 - raise, 960, 540 - (460 - raise)));
        QCOMPARE(below.isNull(), password.isEmpty());
    }

    void hiddenCodeComesAndGoesWhenForced()
    {
        Fixture f;
        f.source.url = QStringLiteral("https://share.example/d/x1");
        f.source.mode = qrModeHidden;
        f.view.blackScreen(true, false, false);
        QVERIFY(litArea(f.render()).isNull());
        f.view.updateQrCode(true);
        QVERIFY(!litArea(f.render()).isNull());
        // Ends the forcing; the source's mode is still hidden, so the code has to go again.
        f.view.updateQrCode(false);
        QVERIFY(f.view.qrCode().isNull());
        QVERIFY(litArea(f.render()).isNull());
    }

    void codeMadeOncePerChange()
    {
        Fixture f;
        f.source.url = QStringLiteral("https://share.example/d/x1");
        f.view.blackScreen(true, false, false);
        f.render();
        // The cache key changes when a new image is made, so an equal key after closing and
        // reopening shows that the code was kept, not rebuilt from the same link.
        const qint64 made = f.view.qrCode().cacheKey();
        f.render();
        f.view.blackScreen(false, false, false);
        f.view.blackScreen(true, false, false);
        f.render();
        QCOMPARE(f.view.qrCode().cacheKey(), made);
    }

    void arrivingLogoRedrawsTheCode()
    {
        Fixture f;
        f.source.url = QStringLiteral("https://share.example/d/x1");
        f.view.blackScreen(true, false, true);
        // (480, 270) is the centre of the view and of the code. Checking it before the logo is set
        // makes sure that the blue found later comes from the logo.
        QVERIFY(f.render().pixel(480, 270) != qRgb(0, 0, 255));
        f.source.logo = QImage(20, 20, QImage::Format_RGB32);
        f.source.logo.fill(Qt::blue);
        // Assigning the fake's field notifies nobody, so the signal has to be emitted by hand.
        emit f.source.qrLogoChanged();
        QCOMPARE(f.render().pixel(480, 270), qRgb(0, 0, 255));
    }

    void tickAndSound()
    {
        // Lines of the daily log telling that the count-down ran out.
        const Testing::LogTail log;
        auto alertLines = [&] { return int(log.lines().count(QStringLiteral("屏幕计时时间到"))); };
        Fixture f;
        f.source.remaining = 0;
        f.view.blackScreen(true, true, false);
        QVERIFY(f.view.timerRunning());
        // Already at 0 when opened: no alert.
        f.view.timerRefresh();
        QCOMPARE(f.platform.soundsStarted, 0);
        QCOMPARE(alertLines(), 0);
        // The alert needs a step from a nonzero count to 0, so one tick must see 1 before the next
        // sees 0.
        f.source.remaining = 1;
        f.view.timerRefresh();
        QCOMPARE(f.view.screenTimerCount(), 1u);
        QCOMPARE(f.platform.soundsStarted, 0);
        f.source.remaining = 0;
        f.view.timerRefresh();
        QCOMPARE(f.platform.soundsStarted, 1);
        QCOMPARE(f.platform.soundsPlaying, 1);
        QCOMPARE(alertLines(), 1);
        // It keeps looping; later ticks at 0 start nothing new.
        f.view.timerRefresh();
        QCOMPARE(f.platform.soundsStarted, 1);
        f.view.blackScreen(false, false, false);
        // Closing destroys the sound object, whose destructor lowers this counter; soundsStarted
        // never goes down.
        QCOMPARE(f.platform.soundsPlaying, 0);
        QVERIFY(!f.view.timerRunning());
    }

    void soundFromTheTimerItself()
    {
        Fixture f;
        f.source.remaining = 2;
        f.view.blackScreen(true, true, false);
        // Waits in the event loop for the view's own timer to tick. The count of 2 must have been
        // seen before the source drops to 0, or there would be no step to 0 to raise the alert.
        QTRY_COMPARE(f.view.screenTimerCount(), 2u);
        f.source.remaining = 0;
        QTRY_COMPARE(f.platform.soundsStarted, 1);
        // Reopening the timer restarts the count from 0: no second alert.
        f.view.openScreenTimer();
        QCOMPARE(f.view.screenTimerCount(), 0u);
        // Long enough for the reopened timer to tick at 0 several times.
        QTest::qWait(3 * BlackScreenView::refreshIntervalMs);
        QCOMPARE(f.platform.soundsStarted, 1);
        f.view.closeScreenTimer();
    }

    void noAudioDeviceKeepsCounting()
    {
        Fixture f;
        // playLooping() now returns null and leaves soundsStarted untouched.
        f.platform.soundAvailable = false;
        f.source.remaining = 1;
        f.view.blackScreen(true, true, false);
        f.view.timerRefresh();
        f.source.remaining = 0;
        f.view.timerRefresh();
        QVERIFY(!f.view.soundPlaying());
        QCOMPARE(f.platform.soundsStarted, 0);
        // The count-down goes on showing, its timer still running.
        QVERIFY(f.view.timerRunning());
        f.view.timerRefresh();
        QVERIFY(f.view.timerRunning());
    }

    // The count-down's face: red in the last minute; at its end without a
    // sound it flashes with a note; paused says so.
    void timerFace_data()
    {
        QTest::addColumn<quint32>("remaining");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("silentTimeUp");
        QTest::addColumn<int>("tick");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("note");
        const QColor white(Qt::white), red(Qt::red);
        QTest::newRow("61 s left") << 61u << false << false << 0 << white << true << "";
        QTest::newRow("60 s left") << 60u << false << false << 0 << red << true << "";
        QTest::newRow("last second") << 1u << false << false << 0 << red << true << "";
        // With a sound nothing flashes, so the count-down stays white and shown even at a later
        // tick.
        QTest::newRow("over, the sound says so") << 0u << false << false << 4 << white << true << "";
        QTest::newRow("over, silent, first tick") << 0u << false << true << 0 << red << true << "时间到";
        QTest::newRow("over, silent, third tick") << 0u << false << true << 2 << red << true << "时间到";
        QTest::newRow("over, silent, fourth tick") << 0u << false << true << 3 << red << false << "时间到";
        QTest::newRow("over, silent, seventh tick") << 0u << false << true << 6 << red << true << "时间到";
        // Pausing takes precedence over the red that 30 seconds would otherwise bring.
        QTest::newRow("paused in the last minute") << 30u << true << false << 0 << white << true << "已暂停";
    }

    void timerFace()
    {
        QFETCH(quint32, remaining);
        QFETCH(bool, paused);
        QFETCH(bool, silentTimeUp);
        QFETCH(int, tick);
        const OverlayGeometry::TimerFace face
            = OverlayGeometry::timerFace(remaining, paused, silentTimeUp, tick);
        QTEST(face.color, "color");
        QTEST(face.countdownShown, "shown");
        QTEST(face.note, "note");
    }

    // Without a sound device the end shows on the screen: red pixels come
    // and go with the count-down; with a sound nothing flashes.
    void silentEndFlashes_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("no sound device") << false;
        QTest::newRow("sound") << true;
    }

    void silentEndFlashes()
    {
        QFETCH(bool, sound);
        Fixture f;
        f.platform.soundAvailable = sound;
        f.source.duration = 60;
        f.source.remaining = 1;
        f.view.blackScreen(true, true, false);
        f.view.timerRefresh();
        f.source.remaining = 0;
        f.view.timerRefresh();
        QCOMPARE(f.view.silentTimeUp(), !sound);
        const auto redPixels = [&f] {
            const QImage image = renderView(f.view, Qt::black);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
            return count;
        };
        const int shown = redPixels();
        // Moves the flashing on by one phase, from count-down shown to count-down hidden.
        for (int i = 0; i < OverlayGeometry::timerFlashTicks; ++i)
            f.view.timerRefresh();
        const int hidden = redPixels();
        if (sound) {
            QCOMPARE(shown, 0);
            QCOMPARE(hidden, 0);
        } else {
            QVERIFY(hidden > 0); // the note stays
            // The note is in both pictures, so the surplus in the first is the count-down's
            // digits, which must outweigh the note.
            QVERIFY2(shown > 2 * hidden, qPrintable(QStringLiteral("%1 / %2").arg(shown).arg(hidden)));
        }
        f.view.blackScreen(false, false, false);
        QVERIFY(!f.view.silentTimeUp());
    }

    void alertSoundIsShipped()
    {
        // The fake platform ignores the URL it is given, so the other tests would pass without the
        // file. The leading colon turns the URL's path into a Qt resource path.
        QVERIFY(QFile::exists(QLatin1Char(':') + BlackScreenView::alertSound().path()));
    }
};

PRESENTER_TEST_MAIN(TestBlackScreen)
#include "tst_blackscreen.moc"
