#include "platform/desktop/X11Session.h"
#include "tests/support/PrivateDisplay.h"

#include <QCursor>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <algorithm>

#include <unistd.h>

using namespace Presenter;

// The desktop layer against a real X server (a private Xvfb with openbox),
// with xdotool standing in for the user.
class TestX11Session : public QObject
{
    Q_OBJECT

private:
    static void xdotool(const QStringList &arguments)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    }

    // Whether the screen shows the pointer near (x, y): black or white
    // pixels over the plain grey root. Xvfb keeps its screen, pointer drawn
    // in, as an XWD file in the folder the display wrapper names.
    static bool pointerShownAt(int x, int y)
    {
        QFile file(qEnvironmentVariable("XVFB_FBDIR") + QStringLiteral("/Xvfb_screen0"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = file.readAll();
        auto field = [&](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
        if (data.size() < 100 || field(11) != 32) // 32 bits a pixel
            return false;
        const qsizetype start = qsizetype(field(0)) + 12 * qsizetype(field(19)); // header, colours
        const int width = int(field(4)), height = int(field(5)), stride = int(field(12));
        const bool lsbFirst = field(7) == 0;
        for (int py = std::max(0, y - 12); py < std::min(height, y + 12); ++py) {
            for (int px = std::max(0, x - 12); px < std::min(width, x + 12); ++px) {
                const char *pixel = data.constData() + start + qsizetype(py) * stride + 4 * px;
                if (pixel + 4 > data.constData() + data.size())
                    return false;
                const quint32 rgb
                    = (lsbFirst ? qFromLittleEndian<quint32>(pixel) : qFromBigEndian<quint32>(pixel))
                    & 0xFFFFFF;
                if (rgb == 0xFFFFFF || rgb == 0)
                    return true;
            }
        }
        return false;
    }

    std::unique_ptr<X11Session> m_session;

private slots:
    void initTestCase()
    {
        m_session = X11Session::open();
        QVERIFY(m_session);
        QVERIFY(m_session->hasXInput2());
        QVERIFY(m_session->hasXFixes());
    }

    void keysFromAnywhere()
    {
        QList<KeyStroke> keys;
        m_session->setHandlers([&](const KeyStroke &key) { keys << key; }, {});
        QVERIFY(m_session->setListening(true));
        xdotool({"key", "ctrl+p"});
        QTRY_VERIFY(keys.size() >= 2);
        // The modifier arrives on its own, then the key with it held, once
        // each (master devices only).
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[0].key, int(Qt::Key_Control));
        QCOMPARE(keys[1].key, int(Qt::Key_P));
        QVERIFY(keys[1].modifiers & Qt::ControlModifier);
        keys.clear();
        xdotool({"key", "F2"});
        QTRY_COMPARE(keys.size(), 1);
        QCOMPARE(keys[0].key, int(Qt::Key_F2));
        QCOMPARE(keys[0].modifiers, Qt::KeyboardModifiers());
        // Not listening: nothing arrives.
        QVERIFY(m_session->setListening(false));
        keys.clear();
        xdotool({"key", "a"});
        QTest::qWait(300);
        QVERIFY(keys.isEmpty());
    }

    void buttons()
    {
        QList<int> buttons;
        m_session->setHandlers({}, [&](int button) { buttons << button; });
        m_session->setListening(true);
        xdotool({"mousemove", "300", "300", "click", "1", "click", "3"});
        QTRY_COMPARE(buttons, (QList<int>{1, 3}));
        m_session->setListening(false);
    }

    void activeWindowAndActivation()
    {
        QWidget first, second;
        first.setWindowTitle(QStringLiteral("first"));
        second.setWindowTitle(QStringLiteral("second"));
        first.setGeometry(50, 50, 200, 100);
        second.setGeometry(300, 50, 200, 100);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        second.activateWindow();
        QTRY_COMPARE(m_session->activeApplication().window, quint64(second.winId()));
        const ActiveApplication front = m_session->activeApplication();
        QCOMPARE(front.pid, qint64(::getpid()));
        QVERIFY(!front.className.isEmpty());

        ActiveApplication target = front;
        target.window = first.winId();
        QVERIFY(m_session->activate(target));
        QTRY_COMPARE(m_session->activeApplication().window, quint64(first.winId()));
    }

    // No active window: on X11 the brief gap while the focus moves, bridged
    // with the window before; under XWayland a Wayland window in front,
    // which is nothing to activate.
    void noActiveWindow_data()
    {
        QTest::addColumn<bool>("foreignFront");
        QTest::newRow("X11") << false;
        QTest::newRow("XWayland") << true;
    }

    void noActiveWindow()
    {
        QFETCH(bool, foreignFront);
        QWidget window;
        window.setGeometry(50, 50, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_COMPARE(m_session->activeApplication().window, quint64(window.winId()));
        m_session->setForeignFront(foreignFront);
        QCOMPARE(QProcess::execute(QStringLiteral("xprop"),
                     {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", "0"}),
            0);
        const ActiveApplication front = m_session->activeApplication();
        m_session->setForeignFront(false);
        QCOMPARE(front.foreign, foreignFront);
        QCOMPARE(front.window, foreignFront ? quint64(0) : quint64(window.winId()));
    }

    // The server counts hides: the pointer comes back with the last show.
    void pointerHideCounts()
    {
        xdotool({"mousemove", "500", "400"});
        QTRY_VERIFY(pointerShownAt(500, 400));
        QVERIFY(m_session->hidePointer());
        QVERIFY(m_session->hidePointer());
        QTRY_VERIFY(!pointerShownAt(500, 400));
        m_session->showPointer();
        m_session->hasWindowManager(); // a round trip: the show has been handled
        QVERIFY(!pointerShownAt(500, 400));
        m_session->showPointer();
        QTRY_VERIFY(pointerShownAt(500, 400));
    }

    void warpPointer_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("inside") << QPoint(300, 200) << QPoint(300, 200);
        QTest::newRow("corner") << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("last pixel") << QPoint(1023, 767) << QPoint(1023, 767);
        // The server keeps the pointer on the screen.
        QTest::newRow("beyond") << QPoint(5000, -40) << QPoint(1023, 0);
    }

    void warpPointer()
    {
        QFETCH(QPoint, target);
        QFETCH(QPoint, expected);
        QVERIFY(m_session->warpPointer(target));
        QTRY_COMPARE(QCursor::pos(), expected);
    }
};

PRESENTER_PRIVATE_DISPLAY_TEST_MAIN(TestX11Session)
#include "tst_x11session.moc"
