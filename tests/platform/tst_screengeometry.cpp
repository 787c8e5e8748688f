/*
 * Checks the conversion between Qt's desktop coordinates, where y grows downwards, and design
 * coordinates, where y grows upwards from the bottom-left corner of the primary display. Some
 * tests feed made-up rectangles to the plain conversion functions; the live ones move QCursor and
 * ask for screens, frames and pointer over the three displays that main() describes to the
 * offscreen platform before the application starts. Whether the pointer is withheld, and its last
 * known place, outlive a single test, so the tests that change them switch withholding off again
 * at their end.
 */
#include "platform/PointerWatch.h"
#include "platform/ScreenGeometry.h"
#include "tests/support/TestMain.h"

#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace Presenter;

using Geometries = QList<QRect>;
using Frames = QList<QRectF>;

// Qt Test runs the private slots in the order declared, each once for every row its _data partner
// adds; framesUnion() has no partner and runs once. The last three tests rely on the display
// layout set up in main().
class TestScreenGeometry : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void points_data();
    void points();
    void framesUnion();
    void screenIndexAt_data();
    void screenIndexAt();
    void liveDisplays_data();
    void liveDisplays();
    void withheldPointer_data();
    void withheldPointer();
    void pointerWatch_data();
    void pointerWatch();
};

// The first rectangle is the primary and the others are placed relative to it: x loses the
// primary's left edge, and y becomes primary top + primary height - top - height. For the display
// at (-1280, 500), 1024 high, that is 0 + 1080 - 500 - 1024 = -444, its bottom edge below the
// primary's.
void TestScreenGeometry::frames_data()
{
    QTest::addColumn<Geometries>("qt");
    QTest::addColumn<Frames>("expected");

    QTest::newRow("one display") << Geometries{QRect(0, 0, 1920, 1080)} << Frames{QRectF(0, 0, 1920, 1080)};
    QTest::newRow("second display to the right, top-aligned") << Geometries{QRect(0, 0, 1920, 1080),
        QRect(1920, 0, 1280, 1024)} << Frames{QRectF(0, 0, 1920, 1080), QRectF(1920, 56, 1280, 1024)};
    QTest::newRow("second display above the primary") << Geometries{QRect(0, 0, 1920, 1080),
        QRect(0, -1080, 1920, 1080)} << Frames{QRectF(0, 0, 1920, 1080), QRectF(0, 1080, 1920, 1080)};
    QTest::newRow("second display left of the primary, reaching below it")
        << Geometries{QRect(0, 0, 1920, 1080), QRect(-1280, 500, 1280, 1024)}
        << Frames{QRectF(0, 0, 1920, 1080), QRectF(-1280, -444, 1280, 1024)};
    // The primary's own offset has to drop out, so its frame still starts at (0, 0). The second
    // display gets x = 0 - 1920 = -1920 and y = 1080 - 0 - 1200 = -120.
    QTest::newRow("primary not at the virtual desktop origin")
        << Geometries{QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1200), QRect(3840, 200, 800, 600)}
        << Frames{QRectF(0, 0, 1920, 1080), QRectF(-1920, -120, 1920, 1200), QRectF(1920, 280, 800, 600)};
    // With no first rectangle to take as primary, the result must be an empty list.
    QTest::newRow("no display") << Geometries{} << Frames{};
}

void TestScreenGeometry::frames()
{
    QFETCH(Geometries, qt);
    QFETCH(Frames, expected);
    QCOMPARE(designFrames(qt), expected);
}

// A point has no height to subtract, so only the flip remains: design y = primary top + primary
// height - y. Qt's top row 0 maps to 1080 and the bottom row 1079 to 1, not 0.
void TestScreenGeometry::points_data()
{
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QPointF>("qt");
    QTest::addColumn<QPointF>("design");

    const QRect primary(0, 0, 1920, 1080);
    QTest::newRow("top-left pixel") << primary << QPointF(0, 0) << QPointF(0, 1080);
    QTest::newRow("bottom row") << primary << QPointF(100, 1079) << QPointF(100, 1);
    QTest::newRow("on a display above") << primary << QPointF(50, -500) << QPointF(50, 1580);
    QTest::newRow("on a display to the left") << primary << QPointF(-300, 200) << QPointF(-300, 880);
    // Both offsets count here: x = 1280 - 1280 = 0 and y = 100 + 1080 - 1179 = 1.
    QTest::newRow("primary placed right of another display")
        << QRect(1280, 100, 1920, 1080) << QPointF(1280, 1179) << QPointF(0, 1);
}

void TestScreenGeometry::points()
{
    QFETCH(QRect, primary);
    QFETCH(QPointF, qt);
    QFETCH(QPointF, design);
    QCOMPARE(designPoint(qt, primary), design);
    // The way back must give the starting point again. It yields whole pixels, and the rows use
    // whole coordinates, so toPoint() loses nothing.
    QCOMPARE(qtGlobalPoint(design, primary), qt.toPoint());
}

void TestScreenGeometry::framesUnion()
{
    // The test slot has the same name as the function under test and hides it inside the class,
    // hence the Presenter:: prefix. No frames at all give a null rectangle.
    QCOMPARE(Presenter::framesUnion({}), QRectF());
    // The null rectangle in the middle must not disturb the result. The other two span x from -80
    // to 100 and y from 0 to 100, so the union is 180 wide and 100 high.
    QCOMPARE(Presenter::framesUnion({QRectF(0, 0, 100, 60), QRectF(), QRectF(-80, 60, 80, 40)}),
        QRectF(-80, 0, 180, 100));
}

// Points are in y-up design coordinates, tested against the two frames in screenIndexAt(): x 0 to
// 100 with y 0 to 60, and x 100 to 180 with y 0 to 50. A point on no frame falls back to index 0.
void TestScreenGeometry::screenIndexAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("index");

    QTest::newRow("on the primary") << QPointF(10, 10) << 0;
    QTest::newRow("on the second") << QPointF(150, 10) << 1;
    QTest::newRow("left edge of the second belongs to it") << QPointF(100, 10) << 1;
    QTest::newRow("in the gap above the second: main display") << QPointF(150, 55) << 0;
    QTest::newRow("right of everything: main display") << QPointF(500, 10) << 0;
    // The second frame ends at y = 50, which no longer counts as inside. The left edge does count,
    // so x = 100 goes to the second frame and not to the first, which ends there.
    QTest::newRow("top edge is outside") << QPointF(150, 50) << 0;
}

void TestScreenGeometry::screenIndexAt()
{
    QFETCH(QPointF, point);
    QFETCH(int, index);
    const Frames frames{QRectF(0, 0, 100, 60), QRectF(100, 0, 80, 50)};
    QCOMPARE(Presenter::screenIndexAt(frames, point), qsizetype(index));
    // The fallback to the main display needs a display to exist; with none the index is -1, which
    // callers must not use to look up a frame.
    QCOMPARE(Presenter::screenIndexAt({}, point), qsizetype(-1));
}

// The test's main sets up three displays (Qt geometries): the primary at
// the origin, one to its right reaching above it, one to its left reaching
// below it. Qt takes them in the order of their names, the first as primary.
const char displayLayout[] = R"({"screens": [
    {"name": "1 primary", "x": 0, "y": 0, "width": 1920, "height": 1080},
    {"name": "2 right", "x": 1920, "y": -200, "width": 1280, "height": 1024},
    {"name": "3 left", "x": -1024, "y": 600, "width": 1024, "height": 768}]})";

// The same place in both systems, flipped with the primary's height of 1080: Qt y -100 gives 1180
// and Qt y 1300 gives -220.
void TestScreenGeometry::liveDisplays_data()
{
    QTest::addColumn<QPoint>("qt");
    QTest::addColumn<QPointF>("design");
    QTest::addColumn<int>("index");

    QTest::newRow("on the primary") << QPoint(10, 1060) << QPointF(10, 20) << 0;
    QTest::newRow("on the right display, above the primary")
        << QPoint(2500, -100) << QPointF(2500, 1180) << 1;
    QTest::newRow("on the left display, below the primary") << QPoint(-500, 1300) << QPointF(-500, -220) << 2;
}

void TestScreenGeometry::liveDisplays()
{
    QFETCH(QPoint, qt);
    QFETCH(QPointF, design);
    QFETCH(int, index);

    const QList<QScreen *> screens = displayScreens();
    QCOMPARE(screens.size(), 3);
    QCOMPARE(screens.first(), QGuiApplication::primaryScreen());
    // Worked out from displayLayout: the right display's bottom is 1080 + 200 - 1024 = 256, the
    // left one's 1080 - 600 - 768 = -288.
    const Frames frames{
        QRectF(0, 0, 1920, 1080), QRectF(1920, 256, 1280, 1024), QRectF(-1024, -288, 1024, 768)};
    QCOMPARE(displayFrames(), frames);

    // Through the real pointer: a y-up target lands where it was asked for.
    QCursor::setPos(cursorTarget(design));
    QCOMPARE(QCursor::pos(), qt);
    QCOMPARE(mouseLocation(), design);

    // A scene tracks the pointer over all displays, not the primary alone.
    const SpotResetArguments arguments = spotReset();
    QCOMPARE(arguments.point, design);
    QCOMPARE(arguments.rects, frames);
    // The union of the three frames: x from -1024 to 1920 + 1280 = 3200, y from -288 to 256 + 1024
    // = 1280.
    QCOMPARE(arguments.rect, QRectF(-1024, -288, 4224, 1568));

    const DisplayHit hit = getScreen(design);
    QCOMPARE(hit.index, qsizetype(index));
    QCOMPARE(hit.screen, screens.at(index));
    QCOMPARE(hit.frame, frames.at(index));
    // A point far off every display still gets the main one.
    QCOMPARE(getScreen(QPointF(-1e6, -1e6)).index, qsizetype(0));
}

void TestScreenGeometry::withheldPointer_data()
{
    QTest::addColumn<bool>("withheld");
    QTest::addColumn<std::optional<QPoint>>("known");
    QTest::addColumn<QPointF>("location");

    // The toolkit's pointer sits on the right display throughout.
    QTest::newRow("told by the toolkit") << false << std::optional<QPoint>() << QPointF(2500, 1180);
    // Withheld, the toolkit's place is stale: the centre of the primary
    // display until a place is known.
    QTest::newRow("withheld, nothing known") << true << std::optional<QPoint>() << QPointF(960, 540);
    QTest::newRow("withheld, known on the left display")
        << true << std::optional<QPoint>(QPoint(-500, 1300)) << QPointF(-500, -220);
}

void TestScreenGeometry::withheldPointer()
{
    QFETCH(bool, withheld);
    QFETCH(std::optional<QPoint>, known);
    QFETCH(QPointF, location);

    QCursor::setPos(QPoint(2500, -100));
    // Switching comes before the known place is set, because each call to setPointerWithheld()
    // forgets that place; the other way round the third row would report the centre of the
    // primary.
    setPointerWithheld(withheld);
    setKnownPointer(known);
    QCOMPARE(isPointerWithheld(), withheld);
    QCOMPARE(mouseLocation(), location);
    QCOMPARE(spotReset().point, location);
    // Turning it off or on again forgets what was known.
    setPointerWithheld(true);
    QCOMPARE(mouseLocation(), QPointF(960, 540));
    setPointerWithheld(false);
    QCOMPARE(mouseLocation(), QPointF(2500, 1180));
}

// Each event one of our windows gets tells the place, in the order heard;
// the crossing that comes first after the window shows is the server's old
// idea and tells nothing.
void TestScreenGeometry::pointerWatch_data()
{
    // Each event is a word, followed by global Qt coordinates where it has a place; pointerWatch()
    // turns the words into real events.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<std::optional<QPoint>>("known");
    QTest::newRow("nothing") << QStringList() << std::optional<QPoint>();
    QTest::newRow("crossing as it shows") << QStringList{"show", "enter 100 200"} << std::optional<QPoint>();
    QTest::newRow("motion after it") << QStringList{"show", "enter 100 200", "move 300 400"}
                                     << std::optional<QPoint>(QPoint(300, 400));
    // The crossing counts here because a motion was heard between the show and it.
    QTest::newRow("a later crossing") << QStringList{"show", "move 300 400", "leave", "enter 700 -50"}
                                      << std::optional<QPoint>(QPoint(700, -50));
    QTest::newRow("a press") << QStringList{"show", "press 1500 900"}
                             << std::optional<QPoint>(QPoint(1500, 900));
    QTest::newRow("a release, shown again") << QStringList{"show", "move 5 5", "hide", "show", "enter 9 9",
        "release 20 30"} << std::optional<QPoint>(QPoint(20, 30));
}

void TestScreenGeometry::pointerWatch()
{
    QFETCH(QStringList, events);
    QFETCH(std::optional<QPoint>, known);
    // Starts from nothing known, whatever ran before.
    setPointerWithheld(true);
    // The watch is not handed the window; it has to notice the events by itself. They are sent
    // directly, so each has been handled when sendEvent() returns and no event loop is needed.
    PointerWatch watch;
    QWindow window;
    for (const QString &step : std::as_const(events)) {
        const QStringList parts = step.split(u' ');
        const QPointF at = parts.size() == 3 ? QPointF(parts[1].toInt(), parts[2].toInt()) : QPointF();
        const QPointF local = at - QPointF(window.position());
        if (parts[0] == "show") {
            QEvent event(QEvent::Show);
            QCoreApplication::sendEvent(&window, &event);
        } else if (parts[0] == "hide" || parts[0] == "leave") {
            QEvent event(parts[0] == "hide" ? QEvent::Hide : QEvent::Leave);
            QCoreApplication::sendEvent(&window, &event);
        } else if (parts[0] == "enter") {
            QEnterEvent event(local, local, at);
            QCoreApplication::sendEvent(&window, &event);
        } else {
            // Button state follows Qt's rules: a press lists the left button as held, a release
            // names it but no longer lists it, and a motion has neither.
            const QEvent::Type type = parts[0] == "move" ? QEvent::MouseMove
                : parts[0] == "press"                    ? QEvent::MouseButtonPress
                                                         : QEvent::MouseButtonRelease;
            QMouseEvent event(type, local, local, at,
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
        }
    }
    QCOMPARE(hasKnownPointer(), known.has_value());
    // Known places are kept in Qt coordinates and flipped on the way out: (700, -50) is reported
    // as (700, 1130).
    if (known)
        QCOMPARE(mouseLocation(), QPointF(known->x(), 1080 - known->y()));
    setPointerWithheld(false);
}

// Writes the display layout to a file and names it in QT_QPA_PLATFORM. Both must happen before
// QGuiApplication is constructed, since that is when Qt loads the platform plugin and the screens
// come into being.
int main(int argc, char *argv[])
{
    PRESENTER_PRIVATE_HOME
    const QString layout = QDir::home().filePath(QStringLiteral("displays.json"));
    QFile file(layout);
    if (!file.open(QIODevice::WriteOnly) || file.write(displayLayout) < 0)
        return 1;
    // Closing flushes the text to disk, so the plugin reads the whole layout.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(layout));
    QGuiApplication app(argc, argv);
    TestScreenGeometry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screengeometry.moc"
