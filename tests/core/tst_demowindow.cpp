/*
 * Two data-driven tests of the demo's window. The first passes a key, its modifiers and two flags
 * to isClickerKey, a static call that needs no window, and compares the answer. The second
 * installs one language's table, builds a DemoWindow over a link and a clicker, and then reads its
 * buttons and its MotionPad. The installed table outlives a test function, so English is put back
 * at the end.
 */
#include "base/Localized.h"
#include "core/DemoWindow.h"
#include "device/ClickerLink.h"
#include "device/VirtualClicker.h"

#include "tests/support/TestMain.h"

#include <QPushButton>
#include <QTest>

using namespace Presenter;

// Test data columns store their values by meta type, so the modifiers need one.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

// The demo's window: which keys are its clicker's, its buttons' mnemonics,
// and the pad's hint clear of its circle, in both languages.
class TestDemoWindow : public QObject
{
    Q_OBJECT

private slots:
    void clickerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("active"); // the demo window has the keyboard
        QTest::addColumn<bool>("held"); // its pad holds the laser
        QTest::addColumn<bool>("clicker"); // the clicker's, else it ends what is shown
        const Qt::KeyboardModifiers none, alt(Qt::AltModifier);
        QTest::newRow("space after a click on the window")
            << int(Qt::Key_Space) << none << true << false << false;
        QTest::newRow("a letter after a click on the window")
            << int(Qt::Key_P) << none << true << false << false;
        QTest::newRow("page down after a click on the window")
            << int(Qt::Key_PageDown) << none << true << false << false;
        // Plus, equals and minus need no modifier, but they do need the window to be active: the
        // same plus with active false is expected to give false below.
        QTest::newRow("plus on the window") << int(Qt::Key_Plus) << none << true << false << true;
        QTest::newRow("equals on the window") << int(Qt::Key_Equal) << none << true << false << true;
        QTest::newRow("minus on the window") << int(Qt::Key_Minus) << none << true << false << true;
        QTest::newRow("a mnemonic on the window") << int(Qt::Key_B) << alt << true << false << true;
        QTest::newRow("a mnemonic elsewhere") << int(Qt::Key_B) << alt << false << false << false;
        QTest::newRow("plus elsewhere") << int(Qt::Key_Plus) << none << false << false << false;
        // The hold outweighs the focus: Space gives true here with active false, though on the
        // active window without the hold it gives false.
        QTest::newRow("any key while the pad is held") << int(Qt::Key_Space) << none << false << true << true;
        QTest::newRow("escape on the window") << int(Qt::Key_Escape) << none << true << false << false;
        // Escape is the exception to the hold: with both flags true the answer is still false, so
        // held alone cannot decide.
        QTest::newRow("escape while the pad is held") << int(Qt::Key_Escape) << none << true << true << false;
    }
    void clickerKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, active);
        QFETCH(bool, held);
        QFETCH(bool, clicker);
        QCOMPARE(DemoWindow::isClickerKey(key, modifiers, active, held), clicker);
    }

    void inBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_CN") << "zh_CN";
    }
    // Every button has a mnemonic of its own; none takes the focus, which
    // would make Space press it again.
    void inBothLanguages()
    {
        QFETCH(QString, language);
        // Installed before the window is built, so that texts looked up during its construction
        // come from this language.
        QVERIFY(installLocalizableTable(QStringLiteral(":/i18n/presenter_%1.qm").arg(language)));
        ClickerLink link;
        VirtualClicker clicker;
        // The link and the clicker are declared first and so are destroyed after the window that
        // refers to them.
        DemoWindow window(link, clicker, {});
        QSet<QChar> mnemonics;
        const auto buttons = window.findChildren<QPushButton *>();
        // Without this, a window with no buttons would pass the loop below untested.
        QVERIFY(buttons.size() >= 10);
        for (const QPushButton *button : buttons) {
            const QString text = button->text();
            // In a text such as "Black (&B)" the ampersand is at 7 and the letter at 8. No
            // ampersand gives -1, and one at the very end has no letter after it; both fail before
            // text.at is called.
            const qsizetype at = text.indexOf(u'&');
            QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
            // Upper case makes "&b" and "&B" collide, as they are the same key with Alt.
            const QChar letter = text.at(at + 1).toUpper();
            QVERIFY2(!mnemonics.contains(letter), qPrintable(text));
            mnemonics.insert(letter);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        // The hint stays below the circle at the pad's smallest size.
        auto *pad = window.findChild<MotionPad *>();
        QVERIFY(pad);
        pad->resize(pad->minimumSize());
        const QRectF circle = pad->circleRect();
        const QRect hint = pad->hintRect();
        // An empty hint or a tiny circle would satisfy the gap check below and prove nothing.
        QVERIFY(hint.height() > 0);
        QVERIFY(circle.width() > 60);
        QVERIFY2(circle.bottom() < hint.top(),
            qPrintable(QStringLiteral("circle to %1, hint from %2").arg(circle.bottom()).arg(hint.top())));
        QVERIFY(QRectF(pad->rect()).contains(circle));
    }
    // The last language row leaves the Chinese table installed.
    void cleanupTestCase() { installLocalizableTable(QStringLiteral(":/i18n/presenter_en.qm")); }
};

PRESENTER_TEST_MAIN(TestDemoWindow)
#include "tst_demowindow.moc"
