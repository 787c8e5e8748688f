/*
 * Turns key presses into markup tools and applies a tool to the current pen. One binding table
 * serves both the lookup of a single press and the list of keys to grab, so the two cannot drift
 * apart. A pen is a plain value: applying a tool yields a changed copy, and the caller keeps it as
 * the new pen.
 */
#include "overlays/MarkupTools.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Presenter {

namespace {

struct Binding
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    MarkupTool tool;
};

const std::array<Binding, 17> &bindings()
{
    static const std::array<Binding, 17> table{{
        {Qt::Key_R, Qt::NoModifier, MarkupTool::Red},
        {Qt::Key_G, Qt::NoModifier, MarkupTool::Green},
        {Qt::Key_B, Qt::NoModifier, MarkupTool::Blue},
        {Qt::Key_Y, Qt::NoModifier, MarkupTool::Yellow},
        {Qt::Key_O, Qt::NoModifier, MarkupTool::Orange},
        {Qt::Key_P, Qt::NoModifier, MarkupTool::Pink},
        {Qt::Key_K, Qt::NoModifier, MarkupTool::Black},
        {Qt::Key_W, Qt::NoModifier, MarkupTool::White},
        {Qt::Key_Z, Qt::ControlModifier, MarkupTool::Undo},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, MarkupTool::Redo},
        {Qt::Key_Y, Qt::ControlModifier, MarkupTool::Redo},
        {Qt::Key_E, Qt::NoModifier, MarkupTool::Clear},
        {Qt::Key_BracketLeft, Qt::NoModifier, MarkupTool::Thinner},
        {Qt::Key_BracketRight, Qt::NoModifier, MarkupTool::Thicker},
        {Qt::Key_H, Qt::NoModifier, MarkupTool::Highlighter},
        {Qt::Key_Space, Qt::NoModifier, MarkupTool::Whiteboard},
        {Qt::Key_Space, Qt::ShiftModifier, MarkupTool::Blackboard},
    }};
    return table;
}

const std::array<std::pair<MarkupTool, QRgb>, 8> palette{{
    {MarkupTool::Red, 0xE53935},
    {MarkupTool::Green, 0x43A047},
    {MarkupTool::Blue, 0x1E88E5},
    {MarkupTool::Yellow, 0xFDD835},
    {MarkupTool::Orange, 0xFB8C00},
    {MarkupTool::Pink, 0xEC407A},
    {MarkupTool::Black, 0x000000},
    {MarkupTool::White, 0xFFFFFF},
}};

} // namespace

// The palette is searched first, so a colour tool changes the colour alone and leaves width,
// highlighter and board as they were. Tools without a case return an unchanged copy.
MarkupPen MarkupPen::with(MarkupTool tool) const
{
    MarkupPen pen = *this;
    for (const auto &[each, rgb] : palette) {
        if (each == tool) {
            pen.color = QColor::fromRgb(rgb);
            return pen;
        }
    }
    switch (tool) {
    // Widths stop at the limits: Thinner at width 1 stays at 1.
    case MarkupTool::Thinner:
        pen.width = std::max(minWidth, width - 1);
        break;
    case MarkupTool::Thicker:
        pen.width = std::min(maxWidth, width + 1);
        break;
    case MarkupTool::Highlighter:
        pen.highlighter = !highlighter;
        break;
    case MarkupTool::Whiteboard:
        // The same key again removes the board, while pressing it over the black board switches
        // straight to white.
        pen.board = board == Board::White ? Board::None : Board::White;
        break;
    case MarkupTool::Blackboard:
        pen.board = board == Board::Black ? Board::None : Board::Black;
        break;
    default:
        break;
    }
    return pen;
}

// The alpha is replaced, so any transparency in the laser colour itself is lost.
QColor MarkupPen::strokeColor(const QColor &laser) const
{
    QColor stroke = color.isValid() ? color : laser;
    stroke.setAlphaF(float(highlighter ? highlighterAlpha : inkAlpha));
    return stroke;
}

qreal MarkupPen::strokeWidth() const
{
    return highlighter ? width * highlighterWidthFactor : width;
}

QString MarkupPen::colorName() const
{
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

// Returns an invalid colour for bad input, which strokeColor then reads as the laser colour.
QColor MarkupPen::colorFromName(const QString &name)
{
    // Only what colorName writes: a damaged value is the laser colour.
    if (name.size() != 7 || !name.startsWith(u'#'))
        return {};
    const QColor color = QColor::fromString(name);
    return color.isValid() ? color : QColor();
}

std::optional<MarkupTool> markupToolForKey(int key, Qt::KeyboardModifiers modifiers)
{
    for (const Binding &binding : bindings()) {
        // Modifiers must be equal, not merely included; otherwise Ctrl+Shift+Z would match the
        // Ctrl+Z entry above it and undo instead of redo.
        if (binding.key == key && binding.modifiers == modifiers)
            return binding.tool;
    }
    return std::nullopt;
}

QList<MarkupKey> markupToolKeys()
{
    QList<MarkupKey> keys;
    for (const Binding &binding : bindings())
        keys << MarkupKey{binding.key, binding.modifiers};
    return keys;
}

} // namespace Presenter
