// Writes the illustrated user guide as PDF, one file per language:
// help-guide OUTPUT_DIR writes OUTPUT_DIR/presenter-guide-en.pdf and
// OUTPUT_DIR/presenter-guide-zh_CN.pdf. The pictures are drawn here, so the
// guide builds on a machine without a display or a running application.

#include <QDir>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Page geometry in points (A4).
constexpr qreal pageWidth = 595;
// The painter in writeGuide is scaled to these units, so every length in the drawing and layout
// code is in points, whatever the resolution of the PDF.
constexpr qreal pageHeight = 842;
// Used on the left and right of the text, which leaves 595 - 2 * 54 = 487 points for a full-width
// paragraph.
constexpr qreal margin = 54;

const QColor ink(0x26, 0x2B, 0x3B);
const QColor accent(0x3A, 0x94, 0xF6);
const QColor slideBack(0xF4, 0xF6, 0xFA);

// Each value needs a case in drawPicture. None also steers the layout: writeGuide then sets the
// text across the full width instead of beside a picture.
enum class Picture {
    None,
    Spotlight,
    Magnifier,
    Laser,
    BlackScreen,
    Markup,
    MarkupPens,
    Countdown,
    Clicker,
    Tray
};

// The guides fill this by position, in the order heading, text, picture, caption. Reordering or
// inserting a field shifts the meaning of every entry in both languages.
struct Block
{
    QString heading; // empty for a plain paragraph
    QString text;
    Picture picture = Picture::None;
    // Drawn only together with a picture; writeGuide does not look at it when the picture is None.
    QString caption;
};

// One entry makes exactly one PDF page. The layout never breaks a page by itself, so the blocks
// must be short enough to end above the footer.
struct Page
{
    QString title;
    std::vector<Block> blocks;
};

// Everything that differs between languages is held here, so writeGuide needs no knowledge of the
// language it is writing.
struct Guide
{
    // Becomes part of the output file name in main, as in presenter-guide-en.pdf, so it must be
    // unique among the guides or one file would overwrite another.
    QString language;
    // Must name a family that covers the guide's script. Qt falls back to another font when it is
    // not installed, which changes the text widths and with them the line breaks.
    QString fontFamily;
    QString documentTitle;
    QString footer; // "%1" is the page number
    std::vector<Page> pages;
};

// ---- Pictures -------------------------------------------------------------------

// A slide as a presentation program shows it: a title bar and a few lines.
void drawSlide(QPainter &p, const QRectF &r)
{
    p.fillRect(r, slideBack);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.18), accent);
    // The pen and brush set here stay on the painter after the return. Callers that draw on top of
    // the slide have to set both again.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xC2, 0xD6));
    for (int i = 0; i < 4; ++i) {
        // The four lines start at 0.30, 0.45, 0.60 and 0.75 of the height. Even ones are 0.75 of
        // the width long and odd ones 0.55, which gives the ragged look of text.
        const qreal y = r.top() + r.height() * (0.3 + 0.15 * i);
        p.drawRoundedRect(
            QRectF(r.left() + r.width() * 0.1, y, r.width() * (i % 2 ? 0.55 : 0.75), r.height() * 0.06), 2,
            2);
    }
    p.setBrush(QColor(0xF5, 0xA6, 0x23));
    // Width and height are both taken from the slide's height, so the disc stays round in any
    // slide shape. On a 200 by 120 slide it is 36 points across and starts 56 points from the
    // right edge.
    p.drawEllipse(QRectF(
        r.right() - r.width() * 0.28, r.top() + r.height() * 0.55, r.height() * 0.3, r.height() * 0.3));
}

// Places nearly everything by fractions of the rectangle, so a picture can be resized in
// writeGuide alone. The outer save and restore keep the clip, font, pen and brush of one picture
// from leaking into the page text or the next picture. After the switch, every kind gets the same
// thin frame.
void drawPicture(QPainter &p, const QRectF &r, Picture picture)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Strokes and shapes that reach past the rectangle are cut off at its edge instead of running
    // into the text beside it.
    p.setClipRect(r);
    // The common centre of the spotlight, the lens and the laser dot. In the 200 by 120 rectangle
    // that writeGuide passes, it lies 84 points from the left and 60 from the top, and the radius
    // below is 28.8.
    const QPointF focus(r.left() + r.width() * 0.42, r.top() + r.height() * 0.5);
    const qreal radius = r.height() * 0.24;
    switch (picture) {
    case Picture::None:
        break;
    case Picture::Spotlight: {
        drawSlide(p, r);
        QPainterPath shade;
        shade.addRect(r);
        shade.addEllipse(focus, radius, radius);
        // With the odd-even rule, a point inside both the rectangle and the circle is enclosed
        // twice and stays unfilled. That leaves the hole through which the slide shows at full
        // brightness, while the rest gets black at 190 of 255.
        shade.setFillRule(Qt::OddEvenFill);
        p.fillPath(shade, QColor(0, 0, 0, 190));
        break;
    }
    case Picture::Magnifier: {
        drawSlide(p, r);
        QPainterPath lens;
        lens.addEllipse(focus, radius * 1.2, radius * 1.2);
        p.save();
        // Intersecting keeps the picture's own clip in force. The lens clip is set before the
        // scaling below, so the lens keeps its size and only the slide inside it grows.
        p.setClipPath(lens, Qt::IntersectClip);
        // The three steps map a point to focus + 2 * (point - focus). The focus stays where it is
        // and a point 10 to its right lands 20 to its right. With scale alone the slide would grow
        // away from the page's origin and slide out of the lens.
        p.translate(focus);
        p.scale(2, 2);
        p.translate(-focus);
        drawSlide(p, r);
        // Ends the enlargement and the lens clip before the rim is drawn. Otherwise the rim would
        // be twice as large and thick, and the clip would cut it.
        p.restore();
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(focus, radius * 1.2, radius * 1.2);
        break;
    }
    case Picture::Laser: {
        drawSlide(p, r);
        QRadialGradient glow(focus, radius * 0.5);
        glow.setColorAt(0, QColor(255, 40, 40, 255));
        // The dot stays almost opaque for the inner 35 percent of the radius and then fades to
        // full transparency at the edge, so the circle drawn below shows no hard outline.
        glow.setColorAt(0.35, QColor(255, 40, 40, 220));
        glow.setColorAt(1, QColor(255, 40, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(focus, radius * 0.5, radius * 0.5);
        break;
    }
    case Picture::BlackScreen: {
        p.fillRect(r, Qt::black);
        QFont font = p.font();
        // A pixel size must be a whole number, so 120 * 0.28 = 33.6 becomes 33. Like all lengths
        // here it counts in the painter's scaled units.
        font.setPixelSize(int(r.height() * 0.28));
        p.setFont(font);
        p.setPen(Qt::white);
        // Raising only the top edge by a tenth of the height moves the centre of the box up by a
        // twentieth, 6 points of 120, which makes room for the bar below the digits.
        p.drawText(r.adjusted(0, -r.height() * 0.1, 0, 0), Qt::AlignCenter, QStringLiteral("09:58"));
        p.fillRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.72, r.width() * 0.5,
                       r.height() * 0.05),
            QColor(0x2E, 0xD1, 0x4B));
        break;
    }
    case Picture::Markup: {
        drawSlide(p, r);
        p.setPen(QPen(QColor(0xE5, 0x25, 0x25), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawSlide leaves its orange brush set. Without this line drawPath would fill the area
        // under the stroke and the ellipse would hide what it is meant to circle.
        p.setBrush(Qt::NoBrush);
        QPainterPath stroke;
        stroke.moveTo(r.left() + r.width() * 0.08, r.top() + r.height() * 0.42);
        stroke.cubicTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.3, r.left() + r.width() * 0.6,
            r.top() + r.height() * 0.55, r.left() + r.width() * 0.88, r.top() + r.height() * 0.4);
        p.drawPath(stroke);
        // Sized to go round the slide's orange disc. On a 200 by 120 picture the disc spans 144 to
        // 180 across and 66 to 102 down, the ellipse 132 to 182.4 and 60 to 108. Moving the disc
        // in drawSlide means moving this too.
        p.drawEllipse(QRectF(
            r.left() + r.width() * 0.66, r.top() + r.height() * 0.5, r.height() * 0.42, r.height() * 0.4));
        break;
    }
    case Picture::MarkupPens: {
        // A whiteboard with strokes in three pens and a highlighter's band.
        p.fillRect(r, Qt::white);
        // Draws one wavy stroke; y is the fraction of the height at which it starts. For 0.5 on a
        // height of 120 it starts at 60, is pulled towards 45.6 and then 72, and ends at 55.2. No
        // brush is set here: the painter has to arrive without one, as it does from writeGuide, or
        // the curves would be filled.
        const auto line = [&](qreal y, const QColor &color, qreal width) {
            p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath stroke;
            stroke.moveTo(r.left() + r.width() * 0.1, r.top() + r.height() * y);
            stroke.cubicTo(r.left() + r.width() * 0.35, r.top() + r.height() * (y - 0.12),
                r.left() + r.width() * 0.6, r.top() + r.height() * (y + 0.1), r.left() + r.width() * 0.9,
                r.top() + r.height() * (y - 0.04));
            p.drawPath(stroke);
        };
        // The highlighter comes first so that the blue pen, which follows the same curve at 0.5,
        // lies on top of it. Its alpha of 90 lets the white board shine through, and its width is
        // 14.4 points on a height of 120.
        line(0.5, QColor(0xFD, 0xD8, 0x35, 90), r.height() * 0.12);
        line(0.25, QColor(0xE5, 0x39, 0x35), 3);
        line(0.5, QColor(0x1E, 0x88, 0xE5), 3);
        line(0.75, QColor(0x43, 0xA0, 0x47), 6);
        break;
    }
    case Picture::Countdown: {
        p.fillRect(r, Qt::black);
        QFont font = p.font();
        font.setPixelSize(int(r.height() * 0.28));
        p.setFont(font);
        p.setPen(Qt::red);
        p.drawText(r.adjusted(0, -r.height() * 0.1, 0, 0), Qt::AlignCenter, QStringLiteral("00:42"));
        const QRectF bar(
            r.left() + r.width() * 0.25, r.top() + r.height() * 0.72, r.width() * 0.5, r.height() * 0.05);
        // Nine tenths of the bar are grey for the time gone and the last tenth is green for the
        // time left. On a picture 200 wide that is 90 and 10 points, and the two parts meet
        // without a gap or an overlap.
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * 0.9, bar.height()), QColor(0x80, 0x80, 0x80));
        p.fillRect(QRectF(bar.left() + bar.width() * 0.9, bar.top(), bar.width() * 0.1, bar.height()),
            QColor(0x2E, 0xD1, 0x4B));
        break;
    }
    case Picture::Clicker: {
        p.fillRect(r, QColor(0xEE, 0xF1, 0xF7));
        // Both sides come from the height, so the clicker keeps its upright shape in a wide
        // rectangle. For a height of 120 it is 38.4 by 105.6 points, centred across and 7.2 points
        // from the top and the bottom.
        const QRectF body(r.center().x() - r.height() * 0.16, r.top() + r.height() * 0.06, r.height() * 0.32,
            r.height() * 0.88);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(body, body.width() * 0.45, body.width() * 0.45);
        p.setBrush(QColor(0xE5, 0x25, 0x25));
        p.drawEllipse(QPointF(body.center().x(), body.top() + body.height() * 0.18), body.width() * 0.22,
            body.width() * 0.22);
        p.setBrush(QColor(0x8A, 0x93, 0xAD));
        // Each fraction is the middle of a key along the body. The key is 0.28 of the body's width
        // high, so half of that, 0.14, is taken off to get its top edge.
        for (qreal f : {0.42, 0.6, 0.78})
            p.drawRoundedRect(
                QRectF(body.left() + body.width() * 0.2, body.top() + body.height() * f - body.width() * 0.14,
                    body.width() * 0.6, body.width() * 0.28),
                4, 4);
        break;
    }
    case Picture::Tray: {
        p.fillRect(r, QColor(0x3A, 0x41, 0x56));
        const QRectF bar(r.left(), r.top(), r.width(), r.height() * 0.16);
        p.fillRect(bar, QColor(0x1E, 0x22, 0x2E));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(bar.right() - bar.height() * 1.6, bar.center().y()), bar.height() * 0.32,
            bar.height() * 0.32);
        // Hangs 4 points under the bar. Its left edge is 0.42 of the width from the right and it
        // is 0.38 wide, so 0.04 remains free on the right, 8 points of 200.
        const QRectF menu(
            bar.right() - r.width() * 0.42, bar.bottom() + 4, r.width() * 0.38, r.height() * 0.5);
        p.setBrush(QColor(0xF4, 0xF6, 0xFA));
        p.drawRoundedRect(menu, 4, 4);
        p.setBrush(QColor(0xB8, 0xC2, 0xD6));
        // In a menu 60 points high the rows start 10, 28 and 46 points below its top and are 6
        // high. The insets of 8 and 10 are fixed points, not fractions, so a much smaller picture
        // would push the last row out of the menu.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(menu.left() + 8, menu.top() + 10 + i * menu.height() * 0.3,
                                  menu.width() * 0.7, menu.height() * 0.1),
                2, 2);
        break;
    }
    }
    // The clip must go before the frame is drawn: the frame's pen is centred on the rectangle's
    // edge, and the outer half of it would be cut away.
    p.restore();
    p.save();
    p.setPen(QPen(QColor(0xB8, 0xC2, 0xD6), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.restore();
}

// ---- Layout ---------------------------------------------------------------------

QFont fontOf(const Guide &guide, int pixels, bool bold = false)
{
    QFont font(guide.fontFamily);
    // Pixel sizes follow the painter's scale and so mean points on the page here. A size set in
    // points would be converted with the writer's 300 dpi and then enlarged by the scale once
    // more.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws text wrapped to the width at y; answers the y below it.
qreal drawParagraph(
    QPainter &p, const QFont &font, const QColor &color, const QString &text, qreal y, qreal left = margin)
{
    p.setFont(font);
    p.setPen(color);
    // The right edge is always the page margin, whatever the left one is. Beside a picture the
    // text starts at 54 + 200 + 16 = 270 and gets 595 - 54 - 270 = 271 points. The height only has
    // to be generous: it is not a limit at the page's bottom, and nothing moves on to a new page
    // from here.
    const QRectF box(left, y, pageWidth - margin - left, pageHeight);
    // Measures with the same font, box and flags as the drawing below. If they differed, the
    // returned y would not match the lines on the page and the next block would overlap or drift
    // away. Line feeds in the text start new lines, which the sample of the services file needs.
    const QRectF used = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return y + used.height();
}

// Lays out one guide from top to bottom, with y as the running position that each drawParagraph
// call hands on to the next. Answers false when painting cannot start or cannot be finished; main
// turns that into an error message and exit code.
bool writeGuide(const Guide &guide, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the paper. The coloured band can then
    // reach the edges, and the layout keeps its own margin.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Has to agree with the scale set on the painter below, and has to be set before painting
    // begins.
    writer.setResolution(300);
    writer.setTitle(guide.documentTitle);
    writer.setCreator(QStringLiteral("Presenter"));
    // Declared after the writer so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter p;
    // Beginning to paint opens the output file, so a path that cannot be written shows up here.
    if (!p.begin(&writer))
        return false;
    // One point is 1/72 inch, so at 300 dots per inch it takes 300/72 dots, about 4.17. The page
    // width of 595 points becomes about 2479 dots. The scale stays in force over newPage, so it is
    // set only once.
    p.scale(300.0 / 72.0, 300.0 / 72.0);
    int number = 0;
    for (const Page &page : guide.pages) {
        // Painting starts on a first page that already exists, so a new one is asked for only from
        // the second on; otherwise the PDF would open with a blank sheet. The increment also makes
        // the number count from 1 for the footer.
        if (number++ > 0)
            writer.newPage();
        p.fillRect(QRectF(0, 0, pageWidth, 36), accent);
        p.setFont(fontOf(guide, 11, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(margin, 0, pageWidth - 2 * margin, 36), Qt::AlignVCenter | Qt::AlignLeft,
            guide.documentTitle);
        // The title starts at 60, which leaves 24 points under the coloured band, 36 high.
        qreal y = drawParagraph(p, fontOf(guide, 22, true), ink, page.title, 60);
        y += 12;
        for (const Block &block : page.blocks) {
            // An empty heading is skipped altogether, so an opening paragraph does not leave a
            // blank line and its 4 points of spacing above it.
            if (!block.heading.isEmpty())
                y = drawParagraph(p, fontOf(guide, 14, true), accent, block.heading, y) + 4;
            if (block.picture != Picture::None) {
                // The 2 points bring the picture's upper edge closer to the top of the letters in
                // the text beside it, which starts at y itself.
                const QRectF picture(margin, y + 2, 200, 120);
                drawPicture(p, picture, block.picture);
                // The y that drawParagraph returns is not used. The caption has to fit on one
                // line, since only the 16 points added under the picture below are kept free for
                // it.
                if (!block.caption.isEmpty())
                    drawParagraph(
                        p, fontOf(guide, 8), QColor(0x6B, 0x73, 0x8A), block.caption, picture.bottom() + 3);
                const qreal textBottom
                    = drawParagraph(p, fontOf(guide, 11), ink, block.text, y, picture.right() + 16);
                // The next block starts below whichever reaches lower. With y at 200 the picture
                // ends at 322 and its caption space at 338: a text ending at 300 gives 350, a text
                // ending at 400 gives 412.
                y = std::max(textBottom, picture.bottom() + 16) + 12;
            } else {
                y = drawParagraph(p, fontOf(guide, 11), ink, block.text, y) + 10;
            }
        }
        p.setFont(fontOf(guide, 8));
        p.setPen(QColor(0x6B, 0x73, 0x8A));
        // The footer has a fixed place, 806 to 826 points from the top, and does not depend on
        // where the blocks ended.
        p.drawText(QRectF(margin, pageHeight - 36, pageWidth - 2 * margin, 20), Qt::AlignCenter,
            guide.footer.arg(number));
    }
    // Ending explicitly finishes the PDF and gives a result to report; leaving that to the
    // destructor would lose the result.
    return p.end();
}

// ---- Contents -------------------------------------------------------------------

Guide english()
{
    // The texts are compiled in, so the tool reads no files. The Chinese guide has the same six
    // pages with the same blocks and pictures in the same order; a change to one usually needs its
    // counterpart in the other.
    Guide g;
    g.language = QStringLiteral("en");
    g.fontFamily = QStringLiteral("DejaVu Sans");
    g.documentTitle = QStringLiteral("Presenter user guide");
    // Filled in by writeGuide through arg, which replaces %1 with the page number; the placeholder
    // has to survive any rewording.
    g.footer = QStringLiteral("Presenter user guide \u2014 page %1");
    // The outer braces list pages, each a title and its blocks, and the inner ones list blocks. An
    // empty pair in the first place of a block is a missing heading, in the last place a missing
    // caption. Adjacent string literals join without a separator, so the space between words must
    // stand inside one of them.
    g.pages = {
        {QStringLiteral("Getting started"),
            {{{},
                 QStringLiteral(
                     "Presenter turns a wireless presentation clicker into a spotlight, a magnifier and a "
                     "laser dot drawn over the whole screen, a black screen with a presentation timer, "
                     "and free-hand markup. It runs in the tray of your desktop next to your "
                     "presentation program."),
                 Picture::None, {}},
                {QStringLiteral("First run"),
                    QStringLiteral(
                        "Start Presenter from the application menu (Office). Its icon appears in the tray; "
                        "click it for the menu: the settings, the vendor's stores and Quit. Plug the USB "
                        "receiver in and switch the clicker on: the prompt window closes and the settings "
                        "window shows the clicker's battery and keys. The first start of an installed "
                        "Presenter opens this guide, once."),
                    Picture::Tray, QStringLiteral("The tray icon and its menu")},
                {QStringLiteral("Only one instance"),
                    QStringLiteral(
                        "Starting Presenter again brings the running instance forward. From a terminal or "
                        "a keyboard shortcut, 'presenter --command VERB' drives it: settings, black-screen, "
                        "screen-timer, markup, quit, check-update, and for the countdown timer-restart, "
                        "timer-pause and timer-resume. Scripts reach the same through D-Bus: the name "
                        "io.github.presenter.Presenter offers each verb as a method, the clicker, mode, "
                        "scene "
                        "and countdown as properties, and SetSceneSize for the circle sizes."),
                    Picture::None, {}}}},
        {QStringLiteral("The scenes"),
            {{QStringLiteral("Spotlight"),
                 QStringLiteral(
                     "Hold the laser button: everything but a bright disc around the pointer is darkened. "
                     "Move the clicker to move the disc; release the button to end the scene. The side "
                     "keys change the size of the disc while it shows; the size row and the darkness are "
                     "on the General tab."),
                 Picture::Spotlight, QStringLiteral("Spotlight")},
                {QStringLiteral("Magnifier"),
                    QStringLiteral(
                        "A round lens enlarges the part of the screen under the pointer. The enlarge and "
                        "shrink keys change its size while it is open; the magnification is set on the "
                        "General tab."),
                    Picture::Magnifier, QStringLiteral("Magnifier")},
                {QStringLiteral("Laser dot"),
                    QStringLiteral(
                        "A glowing dot follows the clicker's motion, in the colour of your choice (General "
                        "tab); the side keys or the General tab's size row change its size. Pressing the "
                        "laser button twice switches "
                        "between the three "
                        "scenes; a key press or a mouse click also ends a scene."),
                    Picture::Laser, QStringLiteral("Laser dot")}}},
        {QStringLiteral("Black screen, timer and markup"),
            {{QStringLiteral("Black screen and screen timer"),
                 QStringLiteral(
                     "Holding the clicker's upper side key blacks out every display, and doing it again "
                     "brings the slides back. The screen timer counts a presentation down on black, with a "
                     "bar "
                     "for the time left and a sound when it is over; its length is set on the General "
                     "tab."),
                 Picture::BlackScreen, QStringLiteral("Screen timer")},
                {QStringLiteral("Markup"),
                    QStringLiteral(
                        "Holding the lower side key starts markup: draw on the screen with the mouse "
                        "while your slides stay below; the clicker can wipe the strokes, and holding the "
                        "key again ends it."),
                    Picture::Markup, QStringLiteral("Markup")},
                {QStringLiteral("Markup pens"),
                    QStringLiteral(
                        "While markup is on, a few keys choose the pen: R, G, B, Y, O, P, K and W for red, "
                        "green, blue, yellow, orange, pink, black and white; [ and ] (or the mouse wheel) "
                        "for a thinner or thicker line; H for a see-through highlighter. Ctrl+Z takes the "
                        "last stroke away, Ctrl+Shift+Z or Ctrl+Y brings it back, E wipes every display. "
                        "Space puts a whiteboard under the strokes, Shift+Space a blackboard; the same key "
                        "again takes it away. Every other key, the page keys too, still goes to your "
                        "slides. The pen and its width are kept for the next markup."),
                    Picture::MarkupPens, QStringLiteral("Pens, a highlighter and a whiteboard")},
                {QStringLiteral("Controlling the count-down"),
                    QStringLiteral(
                        "Start the count-down when the talk starts: the tray menu's 'Restart the "
                        "count-down' or 'presenter --command timer-restart' sets it to its full length. "
                        "'presenter --command timer-pause' holds it (the black screen says so) and "
                        "'timer-resume' lets it run on. The General tab shows the time left beside the "
                        "timer switch; in the last minute the time turns red, and when it is over without "
                        "a sound device the time flashes with 'Time is up'."),
                    Picture::Countdown, QStringLiteral("The last minute")}}},
        {QStringLiteral("Keys and settings"),
            {{QStringLiteral("The clicker's keys"),
                 QStringLiteral(
                     "Round laser button: hold for the scene, click for a left click, press twice to "
                     "switch the scene. Side keys: a click resizes the circle; holding the upper one "
                     "blacks the screen, holding the lower one starts markup. Page keys: previous and "
                     "next slide; their long presses do what you bind on the Key tab. Without the "
                     "clicker, 'presenter --demo' shows a virtual one."),
                 Picture::Clicker, QStringLiteral("The clicker")},
                {QStringLiteral("The settings window"),
                    QStringLiteral(
                        "General: each scene's size, the spotlight's darkness, the magnification, the laser "
                        "colour, the pointer speed, the screen timer and the anti-loss alarm. Key: the laser "
                        "button's "
                        "mode and the two bindable keys. Share: send a file to your audience through a QR "
                        "code shown on the black screen (needs the share service). Support: start at login, "
                        "the version, the update check and the contact. The '?' button opens this guide."),
                    Picture::None, {}}}},
        {QStringLiteral("Files and the services file"),
            {{QStringLiteral("Where things live"),
                 QStringLiteral(
                     "Settings: ~/.config/presenter/. Daily logs: ~/.cache/presenter/Presenter-YYYYMMDD.log "
                     "(attach them to a report). Start at login: ~/.config/autostart/presenter.desktop, "
                     "written at every start of an installed Presenter to follow the switch on the Support "
                     "tab (on at first); a demo or a build tree writes none."),
                 Picture::None, {}},
                {QStringLiteral("The services file"),
                    QStringLiteral(
                        "The network services are off until ~/.config/presenter/services.conf names them "
                        "(or a file given with --services). It is an INI file; every address must be "
                        "https:\n\n[share]\nurl=https://share.example.org/\nkey=...\n[update]\n"
                        "url=https://updates.example.org/\n[collect]\nurl=https://crash.example.org/\n"
                        "key=...\n[links]\nhelp=https://example.org/help\nmail=support@example.org\n\n"
                        "Without [links] help, the help buttons open this guide."),
                    Picture::None, {}}}},
        {QStringLiteral("Troubleshooting"),
            {{QStringLiteral("The receiver is not found (permissions)"),
                 QStringLiteral(
                     "The receiver is opened through hidraw. The package installs the udev rule "
                     "/usr/lib/udev/rules.d/70-presenter.rules, which gives the user at the seat access. "
                     "From the release archive, copy lib/udev/rules.d/70-presenter.rules into "
                     "/etc/udev/rules.d as root. Then run 'udevadm control --reload' as root and plug the "
                     "receiver in again. The log names the rule when access is denied."),
                 Picture::None, {}},
                {QStringLiteral("No compositing manager"),
                    QStringLiteral(
                        "The spotlight and the magnifier are see-through only under a compositing "
                        "manager (most desktops have one; on a bare window manager start picom). Without "
                        "one they show a still picture of the screen taken when the scene opens, and "
                        "Presenter says so once."),
                    Picture::None, {}},
                {QStringLiteral("Wayland"),
                    QStringLiteral(
                        "Presenter draws its overlays through X11. In a Wayland session it runs under "
                        "XWayland: the scenes cover the screen and open where the pointer was last seen. "
                        "To let the pointer follow the clicker, Presenter asks the desktop for remote "
                        "interaction once a clicker is there; GNOME asks you to allow it, and without it "
                        "only the pointer stays where it is. The magnifier's first screenshot is asked "
                        "for at the start, so the desktop's question never comes up in a scene. Wayland "
                        "programs are not recognised as presentation programs. For the full experience "
                        "choose an X11 session at login."),
                    Picture::None, {}}}},
    };
    return g;
}

Guide chinese()
{
    // Follows the page and block order of english(). Product terms such as command verbs, paths
    // and configuration keys stay untranslated, since the reader has to type them exactly.
    Guide g;
    g.language = QStringLiteral("zh_CN");
    // DejaVu Sans, used for the English guide, has no Chinese characters, so this guide names a
    // family that has them. The same family also sets the Latin words and paths in the text.
    g.fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    g.documentTitle = QStringLiteral("数码翻页笔使用指南");
    // The number stands in the middle of the phrase here, which is why the footer is a pattern and
    // not a text with the number appended.
    g.footer = QStringLiteral("数码翻页笔使用指南 \u2014 第 %1 页");
    // Chinese text has few spaces to wrap at. Qt's word wrap also breaks between such characters,
    // so the literals carry no line breaks except where a new line is wanted.
    g.pages = {
        {QStringLiteral("开始使用"),
            {{{},
                 QStringLiteral(
                     "数码翻页笔程序把无线演示翻页笔变成覆盖整个屏幕的聚光灯、放大镜和激光点，"
                     "还提供带演示计时的黑屏和自由标注。它在桌面的系统托盘中运行，与演示程序配合使用。"),
                 Picture::None, {}},
                {QStringLiteral("首次运行"),
                    QStringLiteral(
                        "从应用程序菜单（办公）启动程序，图标出现在系统托盘中；点击图标打开菜单：翻页笔配置、"
                        "官方旗舰店和退出。插入USB接收器并打开翻页笔电源后，提示窗口关闭，配置窗口显示"
                        "翻页笔的电量和按键。安装后第一次启动时会打开本指南，只打开一次。"),
                    Picture::Tray, QStringLiteral("托盘图标和菜单")},
                {QStringLiteral("只运行一个实例"),
                    QStringLiteral(
                        "再次启动程序会把正在运行的实例带到前面。在终端或键盘快捷键中可用"
                        "“presenter --command 命令”控制它：settings、black-screen、screen-timer、"
                        "markup、quit、check-update，以及控制倒计时的 timer-restart、"
                        "timer-pause 和 timer-resume。脚本也可以通过 D-Bus 控制："
                        "io.github.presenter.Presenter 把每个命令作为方法提供，并以属性给出翻页笔、"
                        "模式、场景和倒计时的状态，SetSceneSize 设置圆圈大小。"),
                    Picture::None, {}}}},
        {QStringLiteral("场景"),
            {{QStringLiteral("聚光灯"),
                 QStringLiteral(
                     "按住激光键：除指针周围的明亮圆圈外，屏幕其余部分变暗。移动翻页笔即可移动圆圈，"
                     "松开按键结束场景。场景显示时用侧键调整圆圈大小；大小和暗度也可在“通用设置”中调整。"),
                 Picture::Spotlight, QStringLiteral("聚光灯")},
                {QStringLiteral("放大镜"),
                    QStringLiteral("圆形镜头放大指针下方的屏幕内容。打开时可用放大和缩小键调整镜头大小；"
                                   "放大倍数在“通用设置”中调整。"),
                    Picture::Magnifier, QStringLiteral("放大镜")},
                {QStringLiteral("激光点"),
                    QStringLiteral(
                        "发光的圆点跟随翻页笔移动，颜色在“通用设置”中选择，大小用侧键或“通用设置”调整。双击激"
                        "光键在三个场景之间切换；"
                        "按任意键或点击鼠标也会结束场景。"),
                    Picture::Laser, QStringLiteral("激光点")}}},
        {QStringLiteral("黑屏、计时和标注"),
            {{QStringLiteral("黑屏和演示计时"),
                 QStringLiteral(
                     "长按翻页笔的上侧键让所有显示器变黑，再长按一次恢复幻灯片。演示计时在黑屏上倒计时，"
                     "用进度条显示剩余时间，时间到时发出提示音；时长在“通用设置”中设置。"),
                 Picture::BlackScreen, QStringLiteral("演示计时")},
                {QStringLiteral("标注"),
                    QStringLiteral(
                        "长按下侧键开始标注：用鼠标在屏幕上书写，幻灯片留在下面；翻页笔可以擦除笔迹，"
                        "再长按一次结束标注。"),
                    Picture::Markup, QStringLiteral("标注")},
                {QStringLiteral("标注画笔"),
                    QStringLiteral(
                        "标注时可以用键盘选择画笔：R、G、B、Y、O、P、K、W 分别为红、绿、蓝、黄、橙、"
                        "粉、黑、白；[ 和 ]（或鼠标滚轮）让线条变细或变粗；H 为半透明荧光笔。"
                        "Ctrl+Z 撤销上一笔，Ctrl+Shift+Z 或 Ctrl+Y 恢复，E 清除所有显示器上的笔迹。"
                        "空格键在笔迹下方放一块白板，Shift+空格放一块黑板，再按一次取消。其他按键"
                        "（包括翻页键）仍然交给幻灯片。画笔和粗细会保留到下次标注。"),
                    Picture::MarkupPens, QStringLiteral("画笔、荧光笔和白板")},
                {QStringLiteral("控制倒计时"),
                    QStringLiteral("演讲开始时启动倒计时：托盘菜单的“重新开始倒计时”或"
                                   "“presenter --command timer-restart”把它设为完整时长。"
                                   "“presenter --command timer-pause”暂停（黑屏上会显示已暂停），"
                                   "“timer-resume”继续。“通用设置”在定时器开关旁显示剩余时间；最后一分钟"
                                   "时间变为红色，时间到而没有声音设备时，时间闪烁并显示“时间到”。"),
                    Picture::Countdown, QStringLiteral("最后一分钟")}}},
        {QStringLiteral("按键和设置"),
            {{QStringLiteral("翻页笔的按键"),
                 QStringLiteral(
                     "圆形激光键：按住打开场景，单击为鼠标左键，双击切换场景。侧键：单击调整圆圈大小；"
                     "长按上侧键黑屏，长按下侧键开始标注。翻页键：上一页和下一页；长按的功能在"
                     "“按键设置”中绑定。没有翻页笔时，“presenter --demo”会显示一个虚拟翻页笔。"),
                 Picture::Clicker, QStringLiteral("翻页笔")},
                {QStringLiteral("配置窗口"),
                    QStringLiteral("通用设置：各场景的大小、聚光灯暗度、放大倍数、激光颜色、指针速度、演示计"
                                   "时和防丢提醒。"
                                   "按键设置：激光键的模式和两个可绑定的按键。资料共享：通过黑屏上显示的二维"
                                   "码把文件发给听众"
                                   "（需要共享服务）。支持和服务：开机启动、版本、检查更新和联系方式。“?"
                                   "”按钮打开本指南。"),
                    Picture::None, {}}}},
        {QStringLiteral("文件和服务配置"),
            {{QStringLiteral("文件位置"),
                 QStringLiteral(
                     "设置：~/.config/presenter/。每日日志：~/.cache/presenter/Presenter-YYYYMMDD.log"
                     "（报告问题时请附上）。开机启动：~/.config/autostart/presenter.desktop，"
                     "安装后的程序每次启动时按“支持和服务”中的开关写入（默认打开）；演示模式和构建目录中的程"
                     "序不写。"),
                 Picture::None, {}},
                {QStringLiteral("服务配置文件"),
                    QStringLiteral("网络服务默认关闭，直到 ~/.config/presenter/services.conf（或用 "
                                   "--services 指定的文件）"
                                   "写明它们。这是一个 INI 文件，所有地址必须是 https：\n\n[share]\n"
                                   "url=https://share.example.org/\nkey=...\n[update]\nurl=https://"
                                   "updates.example.org/\n"
                                   "[collect]\nurl=https://crash.example.org/\nkey=...\n[links]\n"
                                   "help=https://example.org/help\nmail=support@example.org\n\n"
                                   "没有 [links] help 时，帮助按钮打开本指南。"),
                    Picture::None, {}}}},
        {QStringLiteral("故障排除"),
            {{QStringLiteral("找不到接收器（权限）"),
                 QStringLiteral(
                     "接收器通过 hidraw 打开。软件包安装 udev 规则 /usr/lib/udev/rules.d/70-presenter.rules，"
                     "让当前座席的用户可以访问。使用发布压缩包时，请以 root 身份把 "
                     "lib/udev/rules.d/70-presenter.rules 复制到 /etc/udev/rules.d。然后以 root 身份运行"
                     "“udevadm control --reload”，并重新插入接收器。访问被拒绝时，日志会写明规则的位置。"),
                 Picture::None, {}},
                {QStringLiteral("没有合成管理器"),
                    QStringLiteral(
                        "只有在合成管理器下聚光灯和放大镜才是透明的（大多数桌面都有；只用窗口管理器时请启动 "
                        "picom）。没有合成管理器时，它们显示场景打开时屏幕的静态画面，程序会提示一次。"),
                    Picture::None, {}},
                {QStringLiteral("Wayland"),
                    QStringLiteral(
                        "程序通过 X11 绘制覆盖层。在 Wayland 会话中它通过 XWayland 运行：场景可以覆盖屏幕，"
                        "并在最后看到鼠标指针的地方打开。为了让指针跟随翻页笔，翻页笔连接后程序向桌面请求"
                        "“远程交互”，GNOME 会询问您是否允许；不允许时只是指针不动。放大镜的第一次截屏在启动时"
                        "请求，桌面的询问不会出现在场景中。Wayland 程序不会被识别为演示程序。要使用全部功能，"
                        "请在登录时选择 X11 会话。"),
                    Picture::None, {}}}},
    };
    return g;
}

} // namespace

// Exit codes: 2 for a wrong call, 1 when the directory or a PDF cannot be written, 0 when both
// guides are done. A build step can therefore rely on the code alone.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: help-guide OUTPUT_DIR\n", stderr);
        return 2;
    }
    // Drawing needs no screen; a build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text drawing need a QGuiApplication, so it has to exist before the first guide is
    // written. The platform is chosen in its constructor, which is why the variable is set before
    // it.
    QGuiApplication app(argc, argv);
    // The argument arrives in the system's local encoding, so it is decoded as such to keep
    // directory names with non-ASCII letters intact.
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // The path "." means the output directory itself. mkpath creates it with any missing parents
    // and also succeeds when it is already there, so the tool can be run again on the same
    // directory.
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "help-guide: cannot create %s\n", argv[1]);
        return 1;
    }
    // Both guides are built before the loop starts and live until it ends, so the reference stays
    // valid. A further language needs its own function and one more entry here.
    for (const Guide &guide : {english(), chinese()}) {
        const QString path = output.filePath(QStringLiteral("presenter-guide-%1.pdf").arg(guide.language));
        // Stops at the first failure. If the second guide cannot be written, the first one stays
        // in the directory, so a complete set is certain only with exit code 0.
        if (!writeGuide(guide, path)) {
            std::fprintf(stderr, "help-guide: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
