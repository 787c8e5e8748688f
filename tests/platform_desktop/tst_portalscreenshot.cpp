#include "platform/desktop/NotificationService.h"
#include "platform/desktop/PortalScreenshot.h"
#include "tests/support/ReadyProcess.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Presenter;

// The screenshot portal's client against a stand-in portal on a private
// session bus of its own (the test runs under with-session-bus.sh).
class TestPortalScreenshot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;
    // Null while no portal runs, as in the "no portal" row; requestsSeen() needs it set.
    std::unique_ptr<QProcess> m_portal;

    // Starts the stand-in portal in a mode; false when it did not come up.
    bool startPortal(const QString &mode)
    {
        m_portal = std::make_unique<QProcess>();
        QStringList args{mode};
        if (mode == u"picture")
            args << m_picture;
        return Testing::startUntilReady(*m_portal, QStringLiteral(FAKE_PORTAL), args);
    }

    void stopPortal()
    {
        if (!m_portal)
            return;
        m_portal->terminate();
        m_portal->waitForFinished(5000);
        m_portal.reset();
    }

    // Counts requests printed since the last read: readAll() empties the buffer, so a second call
    // would report only newer ones.
    int requestsSeen()
    {
        m_portal->waitForReadyRead(100);
        return int(m_portal->readAll().count("request"));
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            PRESENTER_MISSING_TOOL(
                "no session bus of the test's own: run it under tests/support/with-session-bus.sh");
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("desktop.png"));
        QImage desktop(64, 40, QImage::Format_RGB32);
        desktop.fill(QColor(200, 30, 40));
        desktop.setPixelColor(3, 5, Qt::white);
        QVERIFY(desktop.save(m_picture));
    }

    // The tray's messages are seen only while someone owns the notification
    // service; on this bus only what the test starts owns a name.
    void notificationServiceOwner()
    {
        QVERIFY(!hasNotificationService());
        QDBusConnection daemon
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications"));
        QVERIFY(daemon.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(hasNotificationService());
        QVERIFY(daemon.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
        QTRY_VERIFY(!hasNotificationService());
    }

    void cleanup() { stopPortal(); }

    void answer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("refused");
        QTest::newRow("picture") << "picture" << true << false;
        QTest::newRow("failed") << "error" << false << false;
        QTest::newRow("denied by the user") << "denied" << false << true;
        QTest::newRow("no portal") << "" << false << false;
    }
    void answer()
    {
        QFETCH(QString, mode);
        QFETCH(bool, picture);
        QFETCH(bool, refused);
        if (!mode.isEmpty())
            QVERIFY(startPortal(mode));
        PortalScreenshot portal(QDBusConnection::sessionBus(), 5000);
        std::optional<QImage> got;
        portal.take([&got](const QImage &image) { got = image; });
        QVERIFY(!got); // never before take() returns
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 6000);
        QCOMPARE(!got->isNull(), picture);
        if (picture) {
            QCOMPARE(got->size(), QSize(64, 40));
            QCOMPARE(got->pixelColor(3, 5), QColor(Qt::white));
            QCOMPARE(got->pixelColor(10, 10), QColor(200, 30, 40));
        }
        QCOMPARE(portal.refused(), refused);
        QVERIFY(!portal.isBusy());
    }

    void askedTogetherAnsweredOnce()
    {
        // Every display of an opening asks; the portal is asked once.
        QVERIFY(startPortal(QStringLiteral("picture")));
        PortalScreenshot portal(QDBusConnection::sessionBus(), 5000);
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            portal.take([&answered](const QImage &image) { answered += image.isNull() ? 0 : 1; });
        // Null images add nothing to the count, so 3 means that each caller got the picture.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 6000);
        QCOMPARE(requestsSeen(), 1);
        // A later opening asks again.
        portal.take([&answered](const QImage &image) { answered += image.isNull() ? 0 : 1; });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 4, 6000);
    }

    void silentPortalTimesOut()
    {
        // A portal that takes the request and never answers: the caller
        // is not left waiting.
        QVERIFY(startPortal(QStringLiteral("silent")));
        // The client gives up after 300 ms; the 3000 ms below only leaves room for a slow machine.
        PortalScreenshot portal(QDBusConnection::sessionBus(), 300);
        std::optional<QImage> got;
        portal.take([&got](const QImage &image) { got = image; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 3000);
        QVERIFY(got->isNull());
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestPortalScreenshot)
#include "tst_portalscreenshot.moc"
