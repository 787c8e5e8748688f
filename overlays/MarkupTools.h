#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace Presenter {

// The keyboard's pens while markup is on, as annotation tools have them.
enum class MarkupTool {
    Red,
    Green,
    Blue,
    Yellow,
    Orange,
    Pink,
    Black,
    White,
    Undo,
    Redo,
    Clear,
    Thinner,
    Thicker,
    Highlighter,
    Whiteboard,
    Blackboard,
};

// What the strokes drawn next look like, and what lies under all strokes.
struct MarkupPen
{
    enum class Board { None, White, Black };
    static constexpr int minWidth = 1;
    static constexpr int maxWidth = 24;
    static constexpr int defaultWidth = 3;
    static constexpr qreal inkAlpha = 0.9;
    static constexpr qreal highlighterAlpha = 0.35;
    static constexpr int highlighterWidthFactor = 3;

    QColor color; // invalid: the laser colour, as without these tools
    int width = defaultWidth;
    bool highlighter = false;
    Board board = Board::None;

    bool operator==(const MarkupPen &) const = default;

    // The pen after one tool; undo, redo and clear leave it as it is.
    MarkupPen with(MarkupTool tool) const;
    // Colour and width a stroke is drawn with, given the laser colour.
    QColor strokeColor(const QColor &laser) const;
    qreal strokeWidth() const;
    // The stored form of the colour: "" for the laser colour, else #rrggbb.
    QString colorName() const;
    static QColor colorFromName(const QString &name);
};

struct MarkupKey
{
    int key = 0; // a Qt::Key
    Qt::KeyboardModifiers modifiers;
};

// The tool of a key press, or none: only these keys are the pens', with
// exactly these modifiers.
std::optional<MarkupTool> markupToolForKey(int key, Qt::KeyboardModifiers modifiers);
// Every key press that markupToolForKey answers, for a keyboard grab.
QList<MarkupKey> markupToolKeys();

} // namespace Presenter
