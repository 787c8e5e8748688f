#include "overlays/QrCodeGenerator.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

// Decodes image with a real reader; a null text when none is installed.
static QString decode(const QImage &image, bool &available)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    available = !zbar.isEmpty();
    if (!available)
        return {};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    // A dark frame around it, as on the black screen.
    QImage framed(image.width() + 80, image.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::black);
    framed.setDevicePixelRatio(image.devicePixelRatio());
    QPainter(&framed).drawImage(QPointF(40 / image.devicePixelRatio(), 40 / image.devicePixelRatio()), image);
    framed.save(file);
    QProcess process;
    process.start(zbar, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class TestQrCode : public QObject
{
    Q_OBJECT
private slots:
    void decodesToTheLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withLogo");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("link") << QStringLiteral("https://share.example/d/Ab3xYz") << false << 1.0;
        QTest::newRow("link with logo") << QStringLiteral("https://share.example/d/Ab3xYz") << true << 1.0;
        QTest::newRow("unicode") << QStringLiteral("https://例子.example/文件?名=演示") << false << 1.0;
        QTest::newRow("long link, level M, logo")
            << QStringLiteral("https://share.example/d/") + QString(200, QLatin1Char('k')) << true << 1.0;
        QTest::newRow("dense display") << QStringLiteral("https://share.example/x") << true << 2.0;
    }
    void decodesToTheLink()
    {
        QFETCH(QString, text);
        QFETCH(bool, withLogo);
        QFETCH(qreal, ratio);
        QImage logo;
        if (withLogo) {
            logo = QImage(64, 64, QImage::Format_RGB32);
            logo.fill(Qt::red);
        }
        const QImage code = QrCodeGenerator::generateQRCodeWithData(text, logo, 480, ratio);
        QCOMPARE(code.size(), QSize(480, 480) * ratio);
        QCOMPARE(code.devicePixelRatio(), ratio);
        bool available = false;
        const QString decoded = decode(code, available);
        if (!available)
            PRESENTER_MISSING_TOOL("zbarimg (Debian package zbar-tools) is not installed");
        QCOMPARE(decoded, text);
    }

    void blackOnWhiteWithQuietZone()
    {
        const QImage code = QrCodeGenerator::generateQRCodeWithData(QStringLiteral("hello"), QImage(), 500);
        // Version 1 at level H: 21 modules plus the quiet zone on both sides.
        const qreal module = 500.0 / (21 + 2 * QrCodeGenerator::quietZone);
        for (int i = 0; i < int(QrCodeGenerator::quietZone * module) - 1; ++i) {
            QCOMPARE(code.pixel(i, i), qRgb(255, 255, 255));
            QCOMPARE(code.pixel(499 - i, 250), qRgb(255, 255, 255));
        }
        // The finder pattern's dark corner lies just inside the quiet zone.
        const int corner = int(QrCodeGenerator::quietZone * module + module / 2);
        QCOMPARE(code.pixel(corner, corner), qRgb(0, 0, 0));
        for (int y = 0; y < code.height(); y += 7) {
            for (int x = 0; x < code.width(); x += 7) {
                const QRgb p = code.pixel(x, y);
                QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            }
        }
    }

    void logoStampedInTheMiddle()
    {
        QImage logo(40, 40, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        const QImage code = QrCodeGenerator::generateQRCodeWithData(QStringLiteral("hello"), logo, 500);
        // Ratio 0.25 is capped at 0.2: a 100-unit square in the centre.
        QCOMPARE(code.pixel(250, 250), qRgb(0, 0, 255));
        QCOMPARE(code.pixel(210, 250), qRgb(0, 0, 255));
        QVERIFY(code.pixel(190, 250) != qRgb(0, 0, 255));
        // The outer half of the white border shows around the logo.
        QCOMPARE(code.pixel(250, 199), qRgb(255, 255, 255));
    }

    void correctionLevel_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<char>("level");
        QTest::newRow("127 bytes") << 127 << 'H';
        QTest::newRow("128 bytes") << 128 << 'M';
    }
    void correctionLevel()
    {
        QFETCH(int, bytes);
        QFETCH(char, level);
        QCOMPARE(QrCodeGenerator::correctionLevel(QByteArray(bytes, 'a')), level);
    }

    void levelChangesTheCodeSize()
    {
        // The quiet zone is a fixed number of modules, so its width in pixels
        // shrinks as the code needs more modules.
        auto quietZonePixels = [](int bytes) {
            const QImage code = QrCodeGenerator::generateQRCodeWithData(
                QString(bytes, QLatin1Char('a')), 1000, Qt::black, Qt::white);
            int dark = 0;
            while (dark < code.width() && code.pixel(dark, dark) != qRgb(0, 0, 0))
                ++dark;
            return dark;
        };
        // One byte more, yet fewer modules: the level dropped from H to M.
        QCOMPARE_LT(quietZonePixels(127), quietZonePixels(128));
    }

    void tooLongGivesNoCode()
    {
        // Level M holds 2331 bytes at most.
        QVERIFY(
            QrCodeGenerator::generateQRCodeWithData(QString(2400, QLatin1Char('a')), QImage(), 500).isNull());
        QVERIFY(QrCodeGenerator::generateQRCodeWithData(QString(), QImage(), 500).isNull());
    }
};

PRESENTER_TEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
