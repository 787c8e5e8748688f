// The keyboard's markup pens: which keys are theirs, what each does to the
// pen, and the strokes, undo, redo and boards through the real markup views
// of two displays, with and without a compositing manager.

#include "FakeOverlay.h"

#include "overlays/MarkupTools.h"
#include "overlays/SceneViewController.h"
#include "overlays/SceneWindowController.h"
#include "overlays/SelfMarkupView.h"
#include "overlays/StaticMethods.h"
#include "overlays/VirtualScene.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

// Lets the keys table carry an optional tool as a column; an empty one means that the key has no
// tool. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<MarkupTool>)

namespace {

// Plays the application's part around a real scene on fakes: it holds the current pen, turns tools
// into pen changes or stroke edits, and reads back what a view paints. The source and platform are
// declared before the scene, so they are built first and outlive it. The scene's callback captures
// this, so a Rig has to stay where it was built.
struct Rig
{
    FakeSource source;
    FakePlatform platform;
    std::unique_ptr<VirtualScene> scene;
    MarkupPen pen;

    explicit Rig(bool compositor)
    {
        source.colorIndex = 200; // the laser's blue
        platform.compositor = compositor;
        platform.screens = {SceneDisplay{QRect(0, 0, 400, 300)}, SceneDisplay{QRect(400, 0, 400, 300)}};
        scene = std::make_unique<VirtualScene>(source, platform);
        // Tools asked for inside a view, such as by the wheel, come back through here, so they
        // take the same path as a pen's key.
        scene->setMarkupToolRequest([this](MarkupTool tool) { apply(tool); });
        scene->makeKeyAndOrderFront();
        scene->selfMarkupOpen(1, 0);
    }
    // The index follows the scene's window list and is not range-checked: with the two screens set
    // above, pass 0 or 1.
    SelfMarkupView *view(int display) const
    {
        return static_cast<SelfMarkupView *>(
            scene->sceneWindows()[size_t(display)]->contentViewController()->views().selfMarkupView);
    }
    // As the application does with a pen's key.
    void apply(MarkupTool tool)
    {
        // These three change strokes the scene already holds and leave the pen alone. Every other
        // tool changes the pen for strokes still to come.
        if (tool == MarkupTool::Undo || tool == MarkupTool::Redo || tool == MarkupTool::Clear) {
            scene->markupEdit(tool);
            return;
        }
        // with() returns a changed copy, so the result has to be stored before the scene gets it.
        // Without that, two Thicker steps from 3 would both give 4.
        pen = pen.with(tool);
        scene->setMarkupPen(pen);
    }
    // Draws one level stroke from x 20 to x 200 in the view's own coordinates. It passes x 100,
    // the column that shownAt() samples; a shorter stroke could miss it.
    void draw(int display, int y)
    {
        SelfMarkupView *v = view(display);
        v->mouseDown(QPointF(20, y));
        for (int x = 30; x <= 200; x += 10)
            v->mouseDragged(QPointF(x, y));
        v->mouseUp();
    }
    // The colour painted at (100, y) of a display over white, as the screen
    // would show it.
    QRgb shownAt(int display, int y) const
    {
        // The white fill stands for the screen behind the window, so translucent ink blends with
        // it and unpainted places stay white. The mask drops the alpha byte, which is why callers
        // compare with 0xFFFFFF and not 0xFFFFFFFF.
        SelfMarkupView *v = view(display);
        QImage image(v->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        v->paint(painter, v->rect());
        painter.end();
        return image.pixel(100, y) & 0xFFFFFF;
    }
};

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The tests that
// need a scene build their own Rig, so no strokes or pen carry over from one row to the next.
class TestMarkupTools : public QObject
{
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<std::optional<MarkupTool>>("tool");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("R") << int(Qt::Key_R) << none << std::optional(MarkupTool::Red);
        // Modifiers have to match exactly: R alone is a pen's key, but R with Shift has no tool.
        QTest::newRow("Shift+R") << int(Qt::Key_R) << shift << std::optional<MarkupTool>();
        QTest::newRow("Y") << int(Qt::Key_Y) << none << std::optional(MarkupTool::Yellow);
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << std::optional(MarkupTool::Redo);
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << std::optional(MarkupTool::Undo);
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << std::optional(MarkupTool::Redo);
        QTest::newRow("Z") << int(Qt::Key_Z) << none << std::optional<MarkupTool>();
        QTest::newRow("E") << int(Qt::Key_E) << none << std::optional(MarkupTool::Clear);
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << ctrl << std::optional<MarkupTool>();
        QTest::newRow("[") << int(Qt::Key_BracketLeft) << none << std::optional(MarkupTool::Thinner);
        QTest::newRow("]") << int(Qt::Key_BracketRight) << none << std::optional(MarkupTool::Thicker);
        QTest::newRow("H") << int(Qt::Key_H) << none << std::optional(MarkupTool::Highlighter);
        QTest::newRow("Space") << int(Qt::Key_Space) << none << std::optional(MarkupTool::Whiteboard);
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << shift << std::optional(MarkupTool::Blackboard);
        // Keys without a tool have to stay out of the grab too, so that they still reach the
        // window in front.
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << std::optional<MarkupTool>();
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << std::optional<MarkupTool>();
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(std::optional<MarkupTool>, tool);
        QCOMPARE(markupToolForKey(key, Qt::KeyboardModifiers(modifiers)), tool);
        // A grab takes exactly the keys that have a tool.
        bool grabbed = false;
        // The lookup and the list of keys to grab are compared row by row, so a tested key added
        // to only one of them fails here.
        for (const MarkupKey &each : markupToolKeys())
            grabbed = grabbed || (each.key == key && each.modifiers == Qt::KeyboardModifiers(modifiers));
        QCOMPARE(grabbed, tool.has_value());
    }

    // Widths stay within 1-24 px; the toggles come back; a colour is stored
    // as it is written.
    void pen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<MarkupTool>("tool");
        QTest::addColumn<int>("widthAfter");
        QTest::newRow("thicker below the top") << 23 << MarkupTool::Thicker << 24;
        QTest::newRow("thicker at the top") << 24 << MarkupTool::Thicker << 24;
        QTest::newRow("thinner above the bottom") << 2 << MarkupTool::Thinner << 1;
        QTest::newRow("thinner at the bottom") << 1 << MarkupTool::Thinner << 1;
        QTest::newRow("a colour keeps the width") << 7 << MarkupTool::Green << 7;
    }

    void pen()
    {
        QFETCH(int, width);
        QFETCH(MarkupTool, tool);
        QFETCH(int, widthAfter);
        MarkupPen pen;
        pen.width = width;
        QCOMPARE(pen.with(tool).width, widthAfter);
    }

    void penToggles()
    {
        // A fresh pen has no colour of its own; strokes() shows that such a pen draws in the
        // laser's blue.
        const MarkupPen plain;
        QVERIFY(!plain.color.isValid());
        QCOMPARE(plain.width, 3);
        const MarkupPen marker = plain.with(MarkupTool::Highlighter);
        QVERIFY(marker.highlighter);
        // The highlighter triples the stroke, 3 x 3 = 9, while the pen's own width stays as it
        // was.
        QCOMPARE(marker.strokeWidth(), 9.0);
        // Alpha is stored in integer steps, so 0.35 is compared as a whole percentage.
        QCOMPARE(qRound(marker.strokeColor(Qt::red).alphaF() * 100), 35);
        QVERIFY(!marker.with(MarkupTool::Highlighter).highlighter);
        const MarkupPen white = plain.with(MarkupTool::Whiteboard);
        QCOMPARE(white.board, MarkupPen::Board::White);
        QCOMPARE(white.with(MarkupTool::Blackboard).board, MarkupPen::Board::Black);
        QCOMPARE(white.with(MarkupTool::Whiteboard).board, MarkupPen::Board::None);
        // Stored names: only what the pen writes reads back.
        const MarkupPen green = plain.with(MarkupTool::Green);
        QCOMPARE(MarkupPen::colorFromName(green.colorName()), green.color);
        QCOMPARE(plain.colorName(), QString());
        // QColor itself accepts a word such as "green", so the reader has to be stricter than
        // QColor. The others have five or seven digits, or digits that are not hexadecimal.
        for (const char *damaged : {"green", "#12345", "#1234567", "#zzzzzz", ""})
            QVERIFY2(!MarkupPen::colorFromName(QString::fromLatin1(damaged)).isValid(), damaged);
    }

    // Each stroke keeps its pen; undo and redo go by the newest stroke of
    // all displays; a clear takes every display's strokes.
    void strokes_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("composited") << true;
        QTest::newRow("no compositor") << false;
    }

    // Three strokes alternate between the displays (0, 1, 0), so an undo kept per display would
    // give other counts than one shared order.
    void strokes()
    {
        QFETCH(bool, compositor);
        Rig rig(compositor);
        rig.draw(0, 40); // laser blue
        rig.apply(MarkupTool::Red);
        rig.draw(1, 80);
        rig.apply(MarkupTool::Thicker);
        rig.draw(0, 120);
        QCOMPARE(rig.view(0)->pathArray().size(), 2);
        QCOMPARE(rig.view(1)->pathArray().size(), 1);
        // The first stroke still has no colour although the pen turned red later: each stroke
        // keeps a copy of the pen it was drawn with.
        QVERIFY(!rig.view(0)->pathPens()[0].color.isValid());
        QCOMPARE(rig.view(0)->pathPens()[1].color, QColor(0xE53935));
        QCOMPARE(rig.view(0)->pathPens()[1].width, 4);
        QVERIFY(qBlue(rig.shownAt(0, 40)) > 150 && qRed(rig.shownAt(0, 40)) < 100);
        // Limits leave room for blending at the stroke's edge. The red pen is E53935, so red is
        // 229 and blue 53, well inside both.
        QVERIFY(qRed(rig.shownAt(1, 80)) > 200 && qBlue(rig.shownAt(1, 80)) < 120);

        // The newest stroke is on display 0, the one before on display 1.
        rig.apply(MarkupTool::Undo);
        QCOMPARE(rig.view(0)->pathArray().size(), 1);
        rig.apply(MarkupTool::Undo);
        QCOMPARE(rig.view(1)->pathArray().size(), 0);
        QCOMPARE(rig.shownAt(1, 80), 0xFFFFFFu);
        // Redo brings the last one undone back first.
        rig.apply(MarkupTool::Redo);
        QCOMPARE(rig.view(1)->pathArray().size(), 1);
        // Display 0 stays at one stroke: its stroke at y 120 was undone first, so it would come
        // back second.
        QCOMPARE(rig.view(0)->pathArray().size(), 1);
        QVERIFY(qRed(rig.shownAt(1, 80)) > 200);
        if (!compositor) {
            // The window shows exactly the ink that is left.
            QVERIFY(rig.platform.shownPart.has_value());
            // The region is in the window's own coordinates: display 1 starts at x 400 of the
            // desktop, yet its stroke is found at x 100.
            QVERIFY(rig.platform.shownPart->contains(QPoint(100, 80)));
        }
        // A new stroke ends what could come back.
        rig.apply(MarkupTool::Undo);
        rig.draw(0, 200);
        rig.apply(MarkupTool::Redo);
        // Display 1's stroke was the last one undone, so a redo that still worked would show up in
        // this view.
        QCOMPARE(rig.view(1)->pathArray().size(), 0);

        // Clearing is not a step that can be undone: the undo that follows brings nothing back.
        rig.apply(MarkupTool::Clear);
        QCOMPARE(rig.view(0)->pathArray().size(), 0);
        QCOMPARE(rig.view(1)->pathArray().size(), 0);
        rig.apply(MarkupTool::Undo); // nothing left: nothing happens
        QCOMPARE(rig.view(0)->pathArray().size(), 0);
    }

    // The highlighter lets the screen through with a compositor; the
    // boards cover every display under the strokes.
    void highlighterAndBoards_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("composited") << true;
        QTest::newRow("no compositor") << false;
    }

    void highlighterAndBoards()
    {
        QFETCH(bool, compositor);
        Rig rig(compositor);
        rig.apply(MarkupTool::Highlighter);
        // Choosing a colour keeps the highlighter on, so the order of these two tools does not
        // matter to the stroke.
        rig.apply(MarkupTool::Black);
        rig.draw(0, 60);
        const QRgb marked = rig.shownAt(0, 60);
        if (compositor) {
            // Black at 0.35 over white.
            QVERIFY2(qAbs(qRed(marked) - 166) <= 3, qPrintable(QString::number(qRed(marked))));
            QCOMPARE(qRound(rig.view(0)->pathPens()[0].strokeColor(Qt::black).alphaF() * 100), 35);
        } else {
            // With no compositor the screen cannot show through, so the highlighter's ink is
            // solid.
            QCOMPARE(marked, 0u);
        }
        // 3x wide: still ink 4 px off the line.
        QVERIFY(rig.shownAt(0, 64) != 0xFFFFFFu);

        rig.apply(MarkupTool::Blackboard);
        // No stroke comes near y 250, and display 1 has none at all, so this colour is the board's
        // own.
        QCOMPARE(rig.shownAt(1, 250), 0u);
        if (!compositor)
            QCOMPARE(rig.platform.shownPart, std::optional<QRegion>());
        rig.apply(MarkupTool::Whiteboard);
        QCOMPARE(rig.shownAt(1, 250), 0xFFFFFFu);
        // The sampling image is white as well, so the pen's board is checked besides the colour.
        QCOMPARE(rig.view(1)->pen().board, MarkupPen::Board::White);
        rig.apply(MarkupTool::Whiteboard);
        QCOMPARE(rig.view(1)->pen().board, MarkupPen::Board::None);
        if (!compositor)
            QVERIFY(rig.platform.shownPart.has_value());
    }

    // The wheel over a view asks for the next width.
    void wheel()
    {
        Rig rig(true);
        // An angle delta of 120 is one notch of a usual wheel, here one width step.
        QWheelEvent up(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(rig.view(1), &up);
        QCOMPARE(rig.pen.width, 4);
        // The event went to display 1, yet display 0's pen changed too: the request goes through
        // the scene to the Rig, and the new pen goes back to both views.
        QCOMPARE(rig.view(0)->pen().width, 4);
        QWheelEvent down(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(rig.view(0), &down);
        QCoreApplication::sendEvent(rig.view(0), &down);
        // Two notches down from 4 give 3, then 2. sendEvent() delivers at once and does not take
        // the event over, so one object can be sent twice.
        QCOMPARE(rig.pen.width, 2);
    }
};

// The class with Q_OBJECT is defined in a source file, so moc's output has to be included below or
// the test would not link.
PRESENTER_TEST_MAIN(TestMarkupTools)
#include "tst_markuptools.moc"
