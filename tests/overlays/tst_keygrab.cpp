// The markup pens' key grab on a private X display of the test's own: the
// pens' keys come to us, every other key still reaches the window in front,
// and after the release the pens' keys do too.

#include "X11TestDisplay.h"

#include "overlays/MarkupTools.h"
#include "platform/x11/X11KeyGrab.h"
#include "tests/support/TestMain.h"

#include <QKeyEvent>
#include <QProcess>
#include <QWidget>

using namespace Presenter;

namespace {

// The slide in front: records the keys it gets.
class Slide : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->keyCombination().toCombined(); }
};

QList<KeyStroke> penKeys()
{
    QList<KeyStroke> keys;
    for (const MarkupKey &each : markupToolKeys())
        keys << KeyStroke{each.key, each.modifiers};
    return keys;
}

} // namespace

class TestKeyGrab : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!X11TestDisplay::skipReason.isEmpty())
            QSKIP(qPrintable(X11TestDisplay::skipReason));
        QVERIFY2(X11TestDisplay::startError.isEmpty(), qPrintable(X11TestDisplay::startError));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (Debian package xdotool)");
    }

    void keysAsTheyShould()
    {
        Slide slide;
        slide.setWindowTitle(QStringLiteral("Slide"));
        slide.resize(400, 300);
        slide.show();
        // A loaded machine may take a while to map it.
        QVERIFY(QTest::qWaitForWindowExposed(&slide, 30000));
        slide.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(slide.isActiveWindow(), 30000);

        const auto type = [](const char *keys) {
            QCOMPARE(QProcess::execute(
                         QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}),
                0);
        };
        X11KeyGrab grab;
        QList<KeyStroke> taken;
        QVERIFY(grab.grab(penKeys(), [&](const KeyStroke &key) { taken << key; }));

        type("r");
        QTRY_COMPARE(taken.size(), 1);
        QCOMPARE(taken[0].key, int(Qt::Key_R));
        type("ctrl+z");
        QTRY_COMPARE(taken.size(), 2);
        QCOMPARE(taken[1].key, int(Qt::Key_Z));
        QCOMPARE(taken[1].modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
        // Caps Lock on changes nothing about which key it is.
        type("Caps_Lock");
        type("bracketright");
        QTRY_COMPARE(taken.size(), 3);
        type("Caps_Lock");

        // The page keys, and letters with other modifiers, are the slide's.
        type("Next");
        QTRY_VERIFY(slide.keys.contains(Qt::Key_PageDown));
        type("alt+r");
        QTRY_VERIFY(slide.keys.contains((Qt::AltModifier | Qt::Key_R).toCombined()));
        type("x");
        QTRY_VERIFY(slide.keys.contains(Qt::Key_X));
        QCOMPARE(taken.size(), 3);
        QVERIFY(!slide.keys.contains(Qt::Key_R));
        QVERIFY(!slide.keys.contains(Qt::Key_BracketRight));

        grab.release();
        type("r");
        QTRY_VERIFY(slide.keys.contains(Qt::Key_R));
        QCOMPARE(taken.size(), 3);
    }
};

int main(int argc, char **argv)
{
    PRESENTER_PRIVATE_HOME
    return X11TestDisplay::runOnDisplay<TestKeyGrab>(argc, argv, false);
}

#include "tst_keygrab.moc"
