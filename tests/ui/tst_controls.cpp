/*
 * Exercises the custom Qt controls one at a time, without showing a window: digit input, slider
 * geometry and painting, button states, the pop-up's text pattern and the bundled pictures.
 * Behaviour is driven by simulated keys and clicks. Looks are checked by rendering a control into
 * an image and reading single pixels, so the size given to resize() and the sampled coordinates
 * belong together, and changing one means working out the other again. The tests share no state;
 * each builds its own controls on the stack.
 */
#include "ui/controls/BRNumberField.h"
#include "ui/controls/BRNumberFormatter.h"
#include "ui/controls/BackgroundView.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/GradientPopUpButton.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/UiImages.h"

#include "tests/support/LogFile.h"
#include "tests/support/TestMain.h"

#include <QFontInfo>
#include <QIntValidator>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace Presenter;

// QtTest runs the private slots in the order declared here. A slot ending in _data is no test
// itself: it fills a table for the slot named without the suffix, which then runs once per row.
class ControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void formatterRules_data();
    void formatterRules();
    void numberFieldTyping_data();
    void numberFieldTyping();
    void numberFieldKeepsItsFormatter();

    void sliderCover_data();
    void sliderCover();
    void sliderPaintsTrackByMode_data();
    void sliderPaintsTrackByMode();

    void disabledGradientButton();
    void pressedGradientButtonIsHighlighted();
    void popUpPatternFollowsTitle();
    void backgroundViewClick();
    void tabButtonDisabledLook();
    void picturesExist();
};

// The rows describe one edit each: the text before it, the text it would lead to, the limit, and
// whether the edit may go through. Digits, an empty result and a value up to the limit pass; a
// lone zero, signs, blanks and letters do not.
void ControlsTest::formatterRules_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("partial");
    QTest::addColumn<quint64>("max");
    QTest::addColumn<bool>("accepted");

    const quint64 big = BRNumberFormatter::defaultMax;
    QTest::newRow("zero into empty") << ""
                                     << "0" << big << false;
    QTest::newRow("seven into empty") << ""
                                      << "7" << big << true;
    // The cast matters, because QtTest checks that a cell has exactly the type its column was
    // declared with, and a plain 100 is an int. 123 is above 100 and is refused; the next row
    // shows that 100 itself still passes.
    QTest::newRow("third digit above max") << "12"
                                           << "123" << quint64(100) << false;
    QTest::newRow("third digit at max") << "10"
                                        << "100" << quint64(100) << true;
    // An empty result must pass although it is no number, or a user could not clear the field
    // before typing a new value.
    QTest::newRow("delete to empty") << "12"
                                     << "" << quint64(100) << true;
    QTest::newRow("delete one digit") << "123"
                                      << "13" << quint64(100) << true;
    QTest::newRow("letter into empty") << ""
                                       << "a" << big << false;
    QTest::newRow("letter after digits") << "12"
                                         << "12a" << big << false;
    QTest::newRow("sign") << ""
                          << "-5" << big << false;
    QTest::newRow("blank") << "5"
                           << "5 " << big << false;
    QTest::newRow("decimal point") << "5"
                                   << "5." << big << false;
    QTest::newRow("paste digits") << ""
                                  << "420" << big << true;
    QTest::newRow("paste mixed") << ""
                                 << "4a0" << big << false;
    // A zero in front is accepted when a value is left, so "05" stands for 5. The next row has
    // nothing but zeros and is refused like the single zero of the first row.
    QTest::newRow("leading zero kept value") << "5"
                                             << "05" << big << true;
    QTest::newRow("all zeros") << "0"
                               << "00" << big << false;
    // 9223372036854775807 is 2^63 - 1. This row and the next pin the border to the exact unit, and
    // the one after has 23 digits, more than 64 bits can hold, so it must be refused and not wrap
    // round to a small number.
    QTest::newRow("largest signed 64-bit") << ""
                                           << "9223372036854775807" << big << true;
    QTest::newRow("one above it") << ""
                                  << "9223372036854775808" << big << false;
    QTest::newRow("beyond 64 bits") << ""
                                    << "99999999999999999999999" << big << false;
    // Replacing a selection changes several characters at once: "12" selected in "123" and
    // overwritten by a key gives "a3" or "93". The whole resulting text is judged, not just its
    // last character.
    QTest::newRow("selection replaced by letter") << "123"
                                                  << "a3" << big << false;
    QTest::newRow("selection replaced by digit") << "123"
                                                 << "93" << big << true;
}

void ControlsTest::formatterRules()
{
    QFETCH(QString, original);
    QFETCH(QString, partial);
    QFETCH(quint64, max);
    QFETCH(bool, accepted);
    // The call takes the new text first and the old text second, the reverse of the column order.
    // Both are QStrings, so swapping them would still compile.
    QCOMPARE(BRNumberFormatter::isPartialStringValid(partial, original, max), accepted);
}

// The limit for these rows is the 100 set in the test body. A refused key leaves the text as it
// was: "12" plus "3" would be 123, so "12" stays.
void ControlsTest::numberFieldTyping_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("zero refused") << ""
                                  << "0"
                                  << "";
    QTest::newRow("digits taken") << ""
                                  << "42"
                                  << "42";
    QTest::newRow("third digit over max") << "12"
                                          << "3"
                                          << "12";
    QTest::newRow("letter refused") << ""
                                    << "x"
                                    << "";
    // Keys are judged one by one, so a refused letter does not stop the digit after it: "b" is
    // dropped, then "2" makes "42".
    QTest::newRow("letter among digits") << "4"
                                         << "b2"
                                         << "42";
}

void ControlsTest::numberFieldTyping()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    BRNumberField field;
    field.setMax(100);
    field.setText(start);
    // Keys go in at the cursor, which has to stand at the end for "4" and "2" to give "42" and not
    // "24".
    field.setCursorPosition(int(start.size()));
    QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), shown);

    // Deleting always works, down to nothing.
    for (qsizetype i = 0; i < shown.size(); ++i)
        QTest::keyClick(&field, Qt::Key_Backspace);
    // One Backspace was sent per character shown. For rows that show nothing the loop does not
    // run, and this just confirms the empty field.
    QCOMPARE(field.text(), QString());
}

// The formatter a field is born with holds its input rules, so attempts to replace it are refused
// by both routes and logged. QLineEdit::setValidator() is not virtual; the refusal checked here is
// that of a call made on the BRNumberField type.
void ControlsTest::numberFieldKeepsItsFormatter()
{
    Testing::LogTail log;
    BRNumberField field;
    BRNumberFormatter *own = field.formatter();
    QIntValidator other;
    field.setFormatter(&other);
    field.setValidator(&other);
    QCOMPARE(field.validator(), own);
    // count() matches whole messages, so the text must be equal to the last character. Two are
    // expected, one from each refused setter.
    QCOMPARE(log.take().count(QStringLiteral("Can't change formatter")), 2);
}

void ControlsTest::sliderCover_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<qreal>("coverX");
    QTest::addColumn<qreal>("coverWidth");

    // Width 200, height 20, knob 16: the knob's centre runs from 8 to 192.
    QTest::newRow("minimum covers all right of the knob") << 0 << 8.0 << 189.0;
    // The knob's centre has 200 - 16 = 184 pixels to travel, so value 50 of 100 puts it at 8 + 92
    // = 100. The cover ends at 197 in all three rows, which leaves 97 here, 189 at the minimum and
    // 5 at the maximum.
    QTest::newRow("middle") << 50 << 100.0 << 97.0;
    QTest::newRow("maximum leaves the gradient to the knob") << 100 << 192.0 << 5.0;
}

void ControlsTest::sliderCover()
{
    QFETCH(int, value);
    QFETCH(qreal, coverX);
    QFETCH(qreal, coverWidth);

    // Arguments are the width, height and knob size, then the value with its minimum and maximum.
    // The cover is a band 3 high centred in the height of 20, from 8.5 to 11.5.
    const QRectF cover = GradientSliderGeometry::gradientCover(200, 20, 16, value, 0, 100);
    QCOMPARE(cover.x(), coverX);
    QCOMPARE(cover.width(), coverWidth);
    QCOMPARE(cover.y(), 8.5);
    QCOMPARE(cover.height(), 3.0);
    // The cover ends where the track ends.
    QCOMPARE(cover.right(), GradientSliderGeometry::gradientBar(200, 20).right() + 1);
    // And starts at the knob's centre.
    QCOMPARE(GradientSliderGeometry::knob(200, 20, 16, value, 0, 100).center().x(), coverX);
}

// The cell for a side hidden by the knob is not compared: leftTrack at value 0 and rightCover at
// value 100. Those two cells have no effect on the result.
void ControlsTest::sliderPaintsTrackByMode_data()
{
    QTest::addColumn<bool>("color");
    QTest::addColumn<bool>("gradient");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("leftTrack"); // a track colour left of the knob
    QTest::addColumn<bool>("rightCover"); // the dark cover right of it

    QTest::newRow("neither mode: knob only") << false << false << 50 << false << false;
    QTest::newRow("gradient at minimum") << false << true << 0 << false << true;
    QTest::newRow("gradient at maximum") << false << true << 100 << true << false;
    QTest::newRow("spectrum") << true << false << 50 << true << false;
}

void ControlsTest::sliderPaintsTrackByMode()
{
    QFETCH(bool, color);
    QFETCH(bool, gradient);
    QFETCH(int, value);
    QFETCH(bool, leftTrack);
    QFETCH(bool, rightCover);

    GradientSlider slider;
    slider.setRange(0, 100);
    slider.setColorSlider(color);
    slider.setGradientSlider(gradient);
    slider.setValue(value);
    slider.resize(200, 20);
    QImage image(slider.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the widget's own background, so a pixel
    // the slider does not paint keeps the transparent fill.
    slider.render(&image, {}, {}, QWidget::DrawChildren);

    const QRectF knob = slider.currentKnobRect();
    QCOMPARE(knob.width(), GradientSlider::knobSize);
    // Row 10 lies wholly inside the cover's band of 8.5 to 11.5. On a partly covered row,
    // antialiasing would mix colours and the exact comparison with coverColor would fail.
    auto trackPixel = [&](int x) { return image.pixelColor(x, 10); };
    const int left = 5;
    const int right = 194;
    QVERIFY(knob.left() > left || value == 0);
    // At value 0 the knob lies over x = 5, and at value 100 it lies over x = 194, so the sample on
    // that side would show the knob and is skipped.
    if (value != 0)
        QCOMPARE(trackPixel(left).alpha() > 200, leftTrack);
    if (value != 100)
        QCOMPARE(trackPixel(right) == GradientSlider::coverColor, rightCover);
    // The comparisons above are weak when false is expected: they allow a faint track or another
    // colour. With neither mode on, both samples must be fully transparent.
    if (!color && !gradient) {
        QCOMPARE(trackPixel(left).alpha(), 0);
        QCOMPARE(trackPixel(right).alpha(), 0);
    }
}

void ControlsTest::disabledGradientButton()
{
    GradientButton button;
    button.setContent(QStringLiteral("OK"));
    button.resize(100, 30);
    button.setEnabled(false);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);

    const QImage image = button.grab().toImage();
    // Both samples lie 14 pixels in from an end, at half the height, and well away from the short
    // centred title.
    const QColor start = image.pixelColor(14, 15); // inside the rounded ends
    const QColor end = image.pixelColor(86, 15);
    QCOMPARE(start.red(), start.blue()); // grey, not blue
    QVERIFY(start.red() > end.red()); // light to dark, left to right

    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    const QColor blue = button.grab().toImage().pixelColor(86, 15);
    QVERIFY(blue.blue() > blue.red() + 100);
}

void ControlsTest::pressedGradientButtonIsHighlighted()
{
    GradientButton button(QStringLiteral("OK"));
    button.resize(100, 30);
    const QColor normal = button.grab().toImage().pixelColor(86, 15);
    // setDown() sets the pressed look without sending clicked(), so the two grabs differ in that
    // state alone and the same pixel can be compared.
    button.setDown(true);
    const QColor pressed = button.grab().toImage().pixelColor(86, 15);
    QVERIFY(pressed.red() > normal.red());
    QVERIFY(pressed.green() > normal.green());
}

void ControlsTest::popUpPatternFollowsTitle()
{
    GradientPopUpButton button;
    // A font every build machine has, so the widths are known.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    button.setFont(font);
    // QFontInfo tells which font is really in use, whereas QFont repeats the one asked for. A
    // substituted font is caught here and not as a puzzling width further down.
    QCOMPARE(QFontInfo(button.font()).family(), QStringLiteral("DejaVu Sans"));
    button.addItem(QStringLiteral("Copy"));
    button.sizeToFit();
    QCOMPARE(button.fontMetrics().horizontalAdvance(QStringLiteral("Copy")), 33);
    QCOMPARE(button.textColor().width(), 33 + 32); // the title and 32

    button.setItemText(0, QStringLiteral("A much longer title"));
    // The title is changed before the size is fitted again; the pattern then grows from 33 + 32 =
    // 65 to 124 + 32 = 156 pixels.
    button.sizeToFit();
    QCOMPARE(button.fontMetrics().horizontalAdvance(QStringLiteral("A much longer title")), 124);
    QCOMPARE(button.textColor().width(), 124 + 32);
    QVERIFY(button.width() > button.fontMetrics().horizontalAdvance(QStringLiteral("A much longer title")));

    // The pattern runs cyan to blue.
    const QImage pattern = button.textColor();
    QCOMPARE(pattern.pixelColor(0, 0), QColor(0x4E, 0xF5, 0xF3));
    QVERIFY(pattern.pixelColor(pattern.width() - 1, 0).blue() > 0xF0);
}

// The click action is tied to a target object and ends with it. Three clicks show this: before an
// action is set, while the target lives, and after its scope has closed, with just the second one
// counted.
void ControlsTest::backgroundViewClick()
{
    BackgroundView view;
    view.resize(50, 50);
    int calls = 0;
    BackgroundView *sender = nullptr;
    QTest::mouseClick(&view, Qt::LeftButton); // nothing set: nothing happens
    {
        QObject target;
        // The lambda captures by reference, so calls and sender are declared outside the block and
        // outlive the target.
        view.setClickAction(
            [&](BackgroundView *v) {
                ++calls;
                sender = v;
            },
            &target);
        QTest::mouseClick(&view, Qt::LeftButton);
        QCOMPARE(calls, 1);
        QCOMPARE(sender, &view);
    }
    QTest::mouseClick(&view, Qt::LeftButton); // the target is gone
    QCOMPARE(calls, 1);

    view.setFill(QColor(Qt::red));
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // rounded corner
}

void ControlsTest::tabButtonDisabledLook()
{
    TabButton tab;
    tab.resize(134, 40);
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the icon is handed on. It fills pixels 4 to 11 both ways: (8, 8) is inside the square, (1,
    // 1) outside.
    QPainter(&icon).fillRect(4, 4, 8, 8, Qt::white);
    tab.setUnselImage(icon);
    QCOMPARE(tab.imageDisable().pixelColor(8, 8), QColor(0x8E, 0x8E, 0x93));
    QCOMPARE(tab.imageDisable().pixelColor(1, 1).alpha(), 0); // the shape only

    QVERIFY(tab.toolTip().isEmpty());
    tab.setEnabled(false);
    // The tool tip says that the current clicker model does not support the function. It exists
    // just while the tab is disabled and has to be cleared when the tab is enabled again.
    QCOMPARE(tab.toolTip(), QStringLiteral("当前型号翻页笔不支持该项功能"));
    tab.setEnabled(true);
    QVERIFY(tab.toolTip().isEmpty());

    tab.setSelected(true);
    QCOMPARE(tab.grab().toImage().pixelColor(2, 2), QColor(0x3A, 0x41, 0x56));
    tab.setSelected(false);
    QCOMPARE(tab.grab().toImage().pixelColor(2, 2), QColor(0x47, 0x4E, 0x65));
}

void ControlsTest::picturesExist()
{
    const char *names[] = {"SwitchOn", "SwitchOff", "RadioButtonOn", "RadioButtonOff", "CheckButtonOn",
        "CheckButtonOff", "BatteryFull", "BatteryCharging", "BatteryWarning", "BatteryL1", "BatteryL5",
        "SpotLight", "Presenter", "TabGeneralSel", "TabSupportUnsel"};
    for (const char *name : names) {
        const QImage image = uiImage(QLatin1String(name));
        QVERIFY2(!image.isNull(), name);
        // A ratio of 2 means that two image pixels make one logical pixel. The logical size of 77
        // by 339.5 checked below is thus a picture of 154 by 679 pixels.
        QCOMPARE(image.devicePixelRatio(), 2.0);
    }
    QCOMPARE(uiImage(QStringLiteral("Presenter")).deviceIndependentSize(), QSizeF(77, 339.5));
    QVERIFY(uiImage(QStringLiteral("NoSuchPicture")).isNull());
}

// A Q_OBJECT class declared in a source file needs its generated .moc included in that same file,
// below the class.
PRESENTER_TEST_MAIN(ControlsTest)
#include "tst_controls.moc"
