// Draws the settings window's pictures at twice their size in points and
// writes them as PNG files into the folder given on the command line.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

// Paints a fixed set of interface pictures in code and saves each as a PNG with transparency. The
// list in main pairs a name and a size in points with a painting function; draw() prepares an
// image enlarged by this factor, lets the function paint in plain points and saves the result. The
// folder and the count of failed saves are shared by all calls, so main sets the folder before the
// first picture and turns the count into the exit status at the end.
constexpr qreal scale = 2.0;

// Start of the accent gradient; blue is its end and also the plain colour of selected items.
const QColor cyan(0x4E, 0xF5, 0xF3);
const QColor blue(0x3A, 0x94, 0xF6);
const QColor panel(0x3A, 0x41, 0x56);
const QColor navigation(0x47, 0x4E, 0x65);
// Marks the inactive state: the empty cloud and the outlines of buttons that are off.
const QColor muted(0x8A, 0x93, 0xAD);

// Set once by main, before the first call of draw().
QString outputDir;
// Counted instead of stopping at once, so one run reports every picture that could not be saved.
int failures = 0;

// The painting function gets a fresh painter each time, so pens, brushes and clips left behind by
// one picture cannot reach the next. It is called before draw() returns, which makes captures by
// reference fine.
void draw(const QString &name, QSizeF points, const std::function<void(QPainter &, QSizeF)> &paint)
{
    // The enlarged size is rounded to whole pixels: 16 by 16 becomes 32 by 32, and 77.2 by 339.6
    // becomes 154 by 679.
    QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the unpainted areas would show garbage
    // instead of being clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    paint(painter, points);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = QDir(outputDir).filePath(name + QStringLiteral(".png"));
    // The format follows from the .png suffix.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

// The two points are in the coordinates of the picture being painted. Areas beyond them keep the
// colour of the nearer end.
QLinearGradient accent(QPointF from, QPointF to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, cyan);
    gradient.setColorAt(1, blue);
    return gradient;
}

// --- navigation icons, 16 x 16 -------------------------------------------

void gear(QPainter &p, const QColor &c)
{
    QPainterPath teeth;
    const QPointF centre(8, 8);
    for (int i = 0; i < 8; ++i) {
        // The transform called last acts first: a tooth is turned about the origin and then moved
        // to the centre. For i = 2 the turn is 90 degrees, and the middle of the tooth goes from
        // (0, -6.1) to (14.1, 8), on the right side.
        QTransform t;
        t.translate(8, 8);
        t.rotate(i * 45);
        // A tooth reaches inwards to 4.6 from the centre, inside the disc's radius of 5.4, so no
        // gap opens between them.
        teeth.addPolygon(t.map(QPolygonF(QRectF(-1.6, -7.6, 3.2, 3.0))));
    }
    teeth.addEllipse(centre, 5.4, 5.4);
    QPainterPath hole;
    hole.addEllipse(centre, 2.3, 2.3);
    // Simplifying merges teeth and disc into one outline. Left as they are, the overlaps would
    // count as outside under the default odd-even rule and appear as notches.
    p.fillPath(teeth.simplified().subtracted(hole), c);
}

void keycap(QPainter &p, const QColor &c)
{
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0.8, 2.8, 14.4, 10.4), 2, 2);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(2.2, 4.2, 11.6, 7.6), 1.2, 1.2);
    // Taking the inner rectangle from the outer one leaves a frame 1.4 points thick.
    p.fillPath(outer.subtracted(inner), c);
    // Two rows of four small keys. The columns start at 3.4, 6.0, 8.6 and 11.2, so the last one
    // ends at 12.8, inside the frame's inner edge at 13.8.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(QRectF(3.4 + col * 2.6, 5.3 + row * 2.2, 1.6, 1.4), c);
    p.fillRect(QRectF(5.2, 9.8, 5.6, 1.0), c);
}

void share(QPainter &p, const QColor &c)
{
    // The lines come first so that the discs cover their ends.
    p.setPen(QPen(c, 1.4));
    p.drawLine(QPointF(4, 8), QPointF(12, 3.5));
    p.drawLine(QPointF(4, 8), QPointF(12, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(3.6, 8), 2.6, 2.6);
    p.drawEllipse(QPointF(12.4, 3.4), 2.6, 2.6);
    p.drawEllipse(QPointF(12.4, 12.6), 2.6, 2.6);
}

// Also serves as the larger help button, for which main scales the painter; the coordinates assume
// a 16 by 16 field.
void support(QPainter &p, const QColor &c)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(8, 8), 7.2, 7.2);
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 5.8, 5.8);
    p.fillPath(ring.subtracted(hole), c);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    // The sign is turned into an outline so it can be centred by its visible shape. Centring by
    // the font's line height would leave it slightly off the middle of the ring.
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    const QRectF box = mark.boundingRect();
    p.fillPath(mark.translated(8 - box.center().x(), 8 - box.center().y()), c);
}

// --- switches, radio and check buttons -----------------------------------

// A two-way switch is lit in both positions; an on/off switch only when on.
void switchPicture(QPainter &p, QSizeF s, bool on, bool lit)
{
    // One point stays free on every side. At 36 by 20 the track is 34 by 18, and its ends are half
    // circles of radius 9.
    const QRectF track(1, 1, s.width() - 2, s.height() - 2);
    const qreal r = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, r, r);
    if (lit)
        p.fillPath(path, accent(track.topLeft(), track.topRight()));
    else
        p.fillPath(path, QColor(0x5A, 0x61, 0x78));
    const qreal knob = track.height() - 4;
    // The knob is 4 points smaller than the track and keeps 2 from its end. At 36 by 20 it is 14
    // across, with its centre at x = 26 when on and x = 10 when off.
    const QPointF centre(on ? track.right() - 2 - knob / 2 : track.left() + 2 + knob / 2, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A faint shadow, 0.6 points lower; the knob drawn next covers all but its lower rim.
    p.drawEllipse(centre + QPointF(0, 0.6), knob / 2, knob / 2);
    p.setBrush(lit ? QColor(Qt::white) : QColor(0xC8, 0xCD, 0xDA));
    p.drawEllipse(centre, knob / 2, knob / 2);
}

// --- the share page's cloud, 96 x 72 --------------------------------------

void cloudPicture(QPainter &p, bool haveFile)
{
    QPainterPath cloud;
    // The parts overlap, and under the odd-even rule the overlaps would be holes.
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(34, 38), 16, 16);
    cloud.addEllipse(QPointF(54, 30), 20, 20);
    cloud.addEllipse(QPointF(72, 42), 13, 13);
    cloud.addRoundedRect(QRectF(18, 40, 68, 18), 9, 9);
    // Leaves just the outer contour. The dashed version strokes this path, and without the step it
    // would also show the edges of the parts inside the cloud.
    cloud = cloud.simplified();
    if (haveFile) {
        // The gradient runs between opposite corners of the cloud's bounding box, from 18, 10 to
        // 86, 58.
        p.fillPath(cloud, accent(QPointF(18, 10), QPointF(86, 58)));
        // A page with a folded corner and an arrow going up into the cloud.
        QPainterPath page;
        page.moveTo(44, 26);
        page.lineTo(56, 26);
        page.lineTo(62, 32);
        page.lineTo(62, 52);
        page.lineTo(44, 52);
        page.closeSubpath();
        p.fillPath(page, Qt::white);
        p.setPen(QPen(blue, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The fold meets the slanted edge of the page at both ends, so the two form the small
        // triangle of the turned corner.
        p.drawPolyline(QPolygonF({QPointF(56, 26), QPointF(56, 32), QPointF(62, 32)}));
        p.drawLine(QPointF(53, 48), QPointF(53, 36));
        p.drawPolyline(QPolygonF({QPointF(49, 40), QPointF(53, 36), QPointF(57, 40)}));
        p.setPen(Qt::NoPen);
        p.setBrush(cyan);
        p.drawEllipse(QPointF(80, 60), 7, 7);
        p.setPen(QPen(panel, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick uses the dark panel colour to stand out from the cyan badge, and stays within
        // its radius of 7.
        p.drawPolyline(QPolygonF({QPointF(76.8, 60.2), QPointF(79.2, 62.6), QPointF(83.4, 57.6)}));
    } else {
        p.setPen(QPen(muted, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(cloud);
        p.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap));
        // The cross is 14 points wide and high, centred at 53, 43.
        p.drawLine(QPointF(46, 36), QPointF(60, 50));
        p.drawLine(QPointF(60, 36), QPointF(46, 50));
    }
}

void radioPicture(QPainter &p, bool on)
{
    const QPointF centre(8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on ? blue : muted, 1.4));
    // With the pen's half width of 0.7 the ring reaches 7.3 from the centre and so stays inside
    // the 16 point field.
    p.drawEllipse(centre, 6.6, 6.6);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent(QPointF(4, 4), QPointF(12, 12)));
        p.drawEllipse(centre, 3.8, 3.8);
    }
}

void checkPicture(QPainter &p, bool on)
{
    const QRectF box(1.5, 1.5, 13, 13);
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    if (on) {
        p.fillPath(path, accent(box.topLeft(), box.bottomRight()));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.6, 8.2), QPointF(7, 10.6), QPointF(11.6, 5.4)}));
    } else {
        p.setPen(QPen(muted, 1.4));
        // Only the outline appears: the painter from draw() is new and starts without a brush.
        p.drawPath(path);
    }
}

// --- battery, 30 x 14 -----------------------------------------------------

enum class Battery { Level, Charging, Full, Warning };

void batteryPicture(QPainter &p, Battery kind, int bars)
{
    const QRectF body(1, 1.5, 25, 11);
    const QColor outline = kind == Battery::Warning ? QColor(0xFF, 0x5A, 0x4F) : QColor(0xE6, 0xE9, 0xF2);
    p.setPen(QPen(outline, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2.4, 2.4);
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawRoundedRect(QRectF(26.6, 4.8, 2.2, 4.4), 1, 1);

    // The interior is 21 by 7 points. Five bars with four gaps of 1 between them give (21 - 4) / 5
    // = 3.4 per bar, so a full row ends exactly at the inner edge.
    const QRectF inside = body.adjusted(2, 2, -2, -2);
    const qreal gap = 1.0;
    const qreal bar = (inside.width() - 4 * gap) / 5;
    QColor fill = kind == Battery::Full ? QColor(0x4C, 0xD9, 0x64) : blue;
    // The last remaining bar turns orange as an early sign, ahead of the red of the warning
    // picture.
    if (kind == Battery::Level && bars == 1)
        fill = QColor(0xFF, 0x9F, 0x0A);
    if (kind == Battery::Warning)
        fill = QColor(0xFF, 0x5A, 0x4F);
    const int shown = kind == Battery::Level ? bars : kind == Battery::Warning ? 1 : 5;
    for (int i = 0; i < shown; ++i) {
        const QRectF r(inside.left() + i * (bar + gap), inside.top(), bar, inside.height());
        // The gradient spans the whole interior and not the single bar, so each bar shows its own
        // slice: two bars stay near the cyan end, and five run through to blue.
        if (kind == Battery::Level && bars > 1)
            p.fillRect(r, accent(QPointF(inside.left(), 0), QPointF(inside.right(), 0)));
        else
            p.fillRect(r, fill);
    }
    if (kind == Battery::Charging || kind == Battery::Full) {
        QPainterPath bolt;
        // The first point is repeated at the end so that the dark outline closes. The bolt is
        // painted after the bars because it lies on top of them.
        bolt.addPolygon(QPolygonF({QPointF(14.6, 1.8), QPointF(9.4, 7.8), QPointF(12.8, 7.8),
            QPointF(11.2, 12.4), QPointF(16.6, 6.2), QPointF(13.2, 6.2), QPointF(14.6, 1.8)}));
        p.setPen(QPen(QColor(0x2C, 0x31, 0x42), 1.2));
        p.setBrush(Qt::white);
        p.drawPath(bolt);
    }
    if (kind == Battery::Warning) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        font.setBold(true);
        p.setPen(outline);
        p.setFont(font);
        // Moving the left edge by 6 shifts the centred sign 3 points to the right, clear of the
        // single bar on the left.
        p.drawText(body.adjusted(6, 0, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
    }
}

// --- title strip buttons, 16 x 16; help, 20 x 20 --------------------------

void titleButton(QPainter &p, QSizeF s, const QColor &base, const std::function<void(QPainter &)> &glyph)
{
    const QRectF circle(1, 1, s.width() - 2, s.height() - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawEllipse(circle);
    p.setPen(QPen(QColor(0x2C, 0x31, 0x42), 1.4, Qt::SolidLine, Qt::RoundCap));
    glyph(p);
}

// --- the spotlight sample: a presentation slide, 272 x 186 -----------------

void spotlightSample(QPainter &p, QSizeF s)
{
    const QRectF slide(0, 0, s.width(), s.height());
    QLinearGradient sky(slide.topLeft(), slide.bottomRight());
    sky.setColorAt(0, QColor(0xF4, 0xF7, 0xFC));
    sky.setColorAt(1, QColor(0xDC, 0xE6, 0xF5));
    QPainterPath clip;
    clip.addRoundedRect(slide, 4, 4);
    // The clip stays active for the rest of the picture, so the header band is rounded at the
    // corners along with the background.
    p.setClipPath(clip);
    p.fillRect(slide, sky);

    // Header band with a title and a subtitle.
    p.fillRect(QRectF(0, 0, s.width(), 34), accent(QPointF(0, 0), QPointF(s.width(), 0)));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(13);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(
        QRectF(14, 0, s.width() - 28, 34), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Q3 Review"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(s.width() - 80, 14, 60, 6), 3, 3);

    // A bar chart on the left.
    const QRectF chart(18, 50, 130, 112);
    p.setPen(QPen(QColor(0xB4, 0xC0, 0xD6), 1));
    // Five grid lines, 26 points apart, rise from the bottom of the chart at y = 162 up to y = 58.
    for (int i = 0; i <= 4; ++i)
        p.drawLine(
            QPointF(chart.left(), chart.bottom() - i * 26), QPointF(chart.right(), chart.bottom() - i * 26));
    const qreal values[] = {0.35, 0.55, 0.48, 0.78, 0.92};
    for (int i = 0; i < 5; ++i) {
        // A value is a share of 100 points: 0.92 makes a bar 92 high whose top is at 162 - 92 =
        // 70. The last bar is the one highlighted in orange.
        const qreal h = values[i] * 100;
        const QRectF bar(chart.left() + 8 + i * 24, chart.bottom() - h, 14, h);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, i == 4 ? QColor(0xFF, 0x9F, 0x0A) : blue);
        g.setColorAt(1, i == 4 ? QColor(0xFF, 0xC8, 0x5A) : cyan);
        p.fillRect(bar, g);
    }

    // A pie and a few text lines on the right.
    const QRectF pie(170, 52, 64, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from the right. The slices
    // cover 90 to 310, 310 to 400, which is 40 again, and 40 to 90; together 220 + 90 + 50 = 360,
    // so changing one slice means adjusting another.
    p.drawPie(pie, 90 * 16, 220 * 16);
    p.setBrush(cyan);
    p.drawPie(pie, 310 * 16, 90 * 16);
    p.setBrush(QColor(0xFF, 0x9F, 0x0A));
    p.drawPie(pie, 40 * 16, 50 * 16);
    p.setBrush(QColor(0x8A, 0x93, 0xAD));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(164, 130 + i * 12, i == 2 ? 58 : 88, 5), 2.5, 2.5);
}

// --- the clicker, 77.2 x 339.6 ---------------------------------------------
// The key tab's callouts end at the keys: Up at 41.6, Down at 76.6 and the
// laser key at 111.6 points from the top; the side keys on the right edge
// at 48.6 and 64.6.

void clicker(QPainter &p, QSizeF s)
{
    const qreal w = s.width();
    const QRectF body(8, 2, w - 16, s.height() - 4);
    QPainterPath shell;
    shell.addRoundedRect(body, 26, 26);

    // Side keys first: the shell covers their inner half.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9A, 0xA3, 0xB8));
    p.drawRoundedRect(QRectF(body.right() - 3, 42, 6, 12), 2.5, 2.5);
    p.drawRoundedRect(QRectF(body.right() - 3, 58.6, 6, 12), 2.5, 2.5);

    // The lightest tone lies just left of the middle and both edges are dark, which makes the flat
    // shape look rounded.
    QLinearGradient metal(body.topLeft(), body.topRight());
    metal.setColorAt(0, QColor(0x2A, 0x2F, 0x3D));
    metal.setColorAt(0.45, QColor(0x4A, 0x51, 0x66));
    metal.setColorAt(1, QColor(0x22, 0x26, 0x32));
    p.fillPath(shell, metal);
    p.setPen(QPen(QColor(0x6D, 0x76, 0x8F), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shell);

    // Face plate holding the keys.
    const QRectF face(body.left() + 6, 22, body.width() - 12, 108);
    QPainterPath plate;
    plate.addRoundedRect(face, 20, 20);
    p.fillPath(plate, QColor(0x1B, 0x1F, 0x29));

    // Leaves the painter with a thin pen and no brush, so code that follows sets both again before
    // filling a shape.
    auto key = [&p](const QRectF &r, qreal radius) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x5C, 0x64, 0x7C));
        g.setColorAt(1, QColor(0x3C, 0x42, 0x55));
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, g);
        p.setPen(QPen(QColor(0x7E, 0x88, 0xA3), 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    auto arrow = [&p](QPointF centre, bool up) {
        // The sign flips the triangle. For the upper key at 41.6 the tip is at 37.6 and the base
        // at 44.6; for the lower one the tip points down.
        const qreal d = up ? -1 : 1;
        QPainterPath tri;
        tri.addPolygon(QPolygonF({centre + QPointF(-5, -d * 3), centre + QPointF(5, -d * 3),
            centre + QPointF(0, d * 4), centre + QPointF(-5, -d * 3)}));
        p.fillPath(tri, QColor(0xE6, 0xE9, 0xF2));
    };
    const qreal cx = w / 2;
    // A key 24 points high that starts at 29.6 has its centre at 41.6; the one starting at 64.6
    // has it at 76.6. These are the callout heights, so top and height may only change together.
    key(QRectF(23, 29.6, w - 46, 24), 10);
    arrow(QPointF(cx, 41.6), true);
    key(QRectF(20, 64.6, w - 40, 24), 10);
    arrow(QPointF(cx, 76.6), false);

    // Laser key: a round key with a glowing blue ring.
    const QPointF laser(cx, 111.6);
    QRadialGradient glow(laser, 16);
    // The key drawn over the glow has a radius of 13, so only the ring from 13 to 16 remains
    // visible. There the alpha falls from about 100 to zero.
    glow.setColorAt(0.7, QColor(0x3A, 0x94, 0xF6, 160));
    glow.setColorAt(1, QColor(0x3A, 0x94, 0xF6, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(laser, 16, 16);
    key(QRectF(laser.x() - 13, laser.y() - 13, 26, 26), 13);
    p.setBrush(accent(laser - QPointF(5, 5), laser + QPointF(5, 5)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(laser, 4.5, 4.5);

    // Status light, brand mark and the receiver's slot at the far end.
    p.setBrush(QColor(0x4C, 0xD9, 0x64));
    p.drawEllipse(QPointF(cx, 14), 1.8, 1.8);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(7);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.save();
    // After the quarter turn the text reads from bottom to top. Its 80 point box runs along the
    // body, from 270 up to 190 points from the top.
    p.translate(cx + 3, 230);
    p.rotate(-90);
    p.setFont(font);
    p.setPen(QColor(0x9A, 0xA3, 0xB8));
    p.drawText(QRectF(-40, -8, 80, 12), Qt::AlignCenter, QStringLiteral("PRESENTER"));
    p.restore();
    p.setPen(QPen(QColor(0x12, 0x15, 0x1C), 1.2));
    p.drawLine(QPointF(body.left() + 14, s.height() - 30), QPointF(body.right() - 14, s.height() - 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x15, 0x1C));
    p.drawRoundedRect(QRectF(cx - 9, s.height() - 20, 18, 5), 2, 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Text cannot be drawn without this object, because Qt's font handling depends on it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    // The result is not tested here. If the folder cannot be made, the saves fail one by one and
    // are reported and counted in draw().
    QDir().mkpath(outputDir);

    const QSizeF icon(16, 16);
    // Every entry gives two pictures, one in blue with the suffix Sel and one in white with Unsel.
    // A new icon function needs the same signature to fit the table.
    const struct
    {
        const char *name;
        void (*paint)(QPainter &, const QColor &);
    } tabs[] = {{"TabGeneral", gear}, {"TabKey", keycap}, {"TabShare", share}, {"TabSupport", support}};
    for (const auto &tab : tabs) {
        draw(QStringLiteral("%1Sel").arg(QLatin1String(tab.name)), icon,
            [&](QPainter &p, QSizeF) { tab.paint(p, blue); });
        draw(QStringLiteral("%1Unsel").arg(QLatin1String(tab.name)), icon,
            [&](QPainter &p, QSizeF) { tab.paint(p, Qt::white); });
    }

    draw(
        QStringLiteral("SwitchOn"), {36, 20}, [](QPainter &p, QSizeF s) { switchPicture(p, s, true, true); });
    draw(QStringLiteral("SwitchOff"), {36, 20},
        [](QPainter &p, QSizeF s) { switchPicture(p, s, false, false); });
    // The knob is on the left as in SwitchOff, but the track is lit, because this switch chooses
    // between two active modes. Its other position can use SwitchOn.
    draw(QStringLiteral("SwitchOnline"), {36, 20},
        [](QPainter &p, QSizeF s) { switchPicture(p, s, false, true); });
    draw(QStringLiteral("ImgCloudHaveFile"), {96, 72}, [](QPainter &p, QSizeF) { cloudPicture(p, true); });
    draw(QStringLiteral("ImgCloudNoFile"), {96, 72}, [](QPainter &p, QSizeF) { cloudPicture(p, false); });
    draw(QStringLiteral("RadioButtonOn"), icon, [](QPainter &p, QSizeF) { radioPicture(p, true); });
    draw(QStringLiteral("RadioButtonOff"), icon, [](QPainter &p, QSizeF) { radioPicture(p, false); });
    draw(QStringLiteral("CheckButtonOn"), icon, [](QPainter &p, QSizeF) { checkPicture(p, true); });
    draw(QStringLiteral("CheckButtonOff"), icon, [](QPainter &p, QSizeF) { checkPicture(p, false); });

    const QSizeF battery(30, 14);
    // Gives BatteryL1 to BatteryL5; there is no picture for zero bars.
    for (int bars = 1; bars <= 5; ++bars)
        draw(QStringLiteral("BatteryL%1").arg(bars), battery,
            [bars](QPainter &p, QSizeF) { batteryPicture(p, Battery::Level, bars); });
    draw(QStringLiteral("BatteryCharging"), battery,
        [](QPainter &p, QSizeF) { batteryPicture(p, Battery::Charging, 0); });
    draw(QStringLiteral("BatteryFull"), battery,
        [](QPainter &p, QSizeF) { batteryPicture(p, Battery::Full, 5); });
    draw(QStringLiteral("BatteryWarning"), battery,
        [](QPainter &p, QSizeF) { batteryPicture(p, Battery::Warning, 1); });

    draw(QStringLiteral("TitleClose"), icon, [](QPainter &p, QSizeF s) {
        titleButton(p, s, QColor(0xFF, 0x5F, 0x57), [](QPainter &q) {
            q.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            q.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        });
    });
    draw(QStringLiteral("TitleMinimize"), icon, [](QPainter &p, QSizeF s) {
        titleButton(
            p, s, QColor(0xFE, 0xBC, 0x2E), [](QPainter &q) { q.drawLine(QPointF(5, 8), QPointF(11, 8)); });
    });
    draw(QStringLiteral("TitleFullscreen"), icon, [](QPainter &p, QSizeF s) {
        titleButton(p, s, QColor(0x28, 0xC8, 0x40), [](QPainter &q) {
            // Two corner brackets facing each other, the second being the first turned half round
            // the centre at 8, 8.
            q.drawPolyline(QPolygonF({QPointF(5, 8.5), QPointF(5, 5), QPointF(8.5, 5)}));
            q.drawPolyline(QPolygonF({QPointF(11, 7.5), QPointF(11, 11), QPointF(7.5, 11)}));
        });
    });
    draw(QStringLiteral("Help"), {20, 20}, [](QPainter &p, QSizeF) {
        // Stretches the 16 point icon to 20 by a factor of 1.25. It multiplies with the scale set
        // in draw(), so the file is 40 by 40 pixels.
        p.scale(20.0 / 16, 20.0 / 16);
        support(p, QColor(0xE6, 0xE9, 0xF2));
    });

    draw(QStringLiteral("SpotLight"), {272, 186}, spotlightSample);
    draw(QStringLiteral("Presenter"), {77.2, 339.6}, clicker);

    // Answers 1 if even a single picture failed; the others have been written all the same.
    return failures == 0 ? 0 : 1;
}
