/*
 * Maps key presses to HID keyboard usage IDs and turns stored shortcut descriptions into readable
 * text. A key press goes through usageOf, which asks the scan code table first and the Qt key
 * second, with 0 meaning no name at both stages. The modifiers travel separately: modifierPrefix
 * writes them as symbols, and displayText later splits such symbols off a description and spells
 * them out. The functions keep no state apart from a lookup table that is built once.
 */
#include "ui/settings/KeyNames.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace Presenter::KeyNames {

// Linux input event codes (linux/input-event-codes.h) of the keys that have
// a name, with their keyboard usage IDs.
struct CodeUsage
{
    quint16 code;
    quint8 usage;
};

// Keys left out on purpose of the lookup get 0 from it: Caps Lock, Scroll Lock and keypad Enter
// have no row here. Each usage fits the quint8 field, the highest being 99.
static constexpr CodeUsage inputCodes[] = {
    {30, 4}, {48, 5}, {46, 6}, {32, 7}, {18, 8}, {33, 9}, {34, 10}, {35, 11}, {23, 12}, {36, 13}, {37, 14},
    {38, 15}, {50, 16}, {49, 17}, {24, 18}, {25, 19}, {16, 20}, {19, 21}, {31, 22}, {20, 23}, {22, 24},
    {47, 25}, {17, 26}, {45, 27}, {21, 28}, {44, 29}, // A..Z
    {2, 30}, {3, 31}, {4, 32}, {5, 33}, {6, 34}, {7, 35}, {8, 36}, {9, 37}, {10, 38}, {11, 39}, // 1..9, 0
    {28, 40}, {1, 41}, {14, 42}, {15, 43}, {57, 44}, // Enter, Escape, Backspace, Tab, Space
    {12, 45}, {13, 46}, {26, 47}, {27, 48}, {43, 49}, // - = [ ] backslash
    {39, 51}, {40, 52}, {41, 53}, {51, 54}, {52, 55}, {53, 56}, // ; ' ` , . /
    {59, 58}, {60, 59}, {61, 60}, {62, 61}, {63, 62}, {64, 63}, {65, 64}, {66, 65}, {67, 66}, {68, 67},
    {87, 68}, {88, 69}, // F1..F12
    {99, 70}, {119, 72}, {110, 73}, {102, 74}, {104, 75}, {111, 76}, {107, 77}, {109, 78}, {106, 79},
    {105, 80}, {108, 81}, {103, 82}, // arrows
    {69, 83}, {98, 84}, {55, 85}, {74, 86}, {78, 87}, // NumLock, Num/ Num* Num- Num+
    {79, 89}, {80, 90}, {81, 91}, {75, 92}, {76, 93}, {77, 94}, {71, 95}, {72, 96}, {73, 97}, {82, 98},
    {83, 99}, // Num1..Num9, Num0, Num.
};

qint64 usageFromScanCode(quint32 xkbKeycode)
{
    // The subtraction below is unsigned, so a keycode under 8 would wrap to a huge number. A scan
    // code of 0, as synthetic events carry, ends here and lets usageOf fall back to the Qt key.
    if (xkbKeycode < 8)
        return 0;
    // Filled on the first call and only read afterwards.
    static const QHash<quint32, quint8> table = [] {
        QHash<quint32, quint8> byCode;
        for (const CodeUsage &entry : inputCodes)
            byCode.insert(entry.code, entry.usage);
        return byCode;
    }();
    // Keycode 38 gives input code 30, which the table maps to usage 4, the letter A.
    return table.value(xkbKeycode - 8, 0);
}

qint64 usageFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad goes first because Qt uses the same key values for both blocks: Key_1 is 89 here
    // but 30 on the main row. This branch returns in every case, so a keypad key can't slip
    // through to the main block's numbers.
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_1 && key <= Qt::Key_9)
            return 89 + (key - Qt::Key_1);
        switch (key) {
        case Qt::Key_0:
        case Qt::Key_Insert:
            return 98;
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Delete:
            return 99;
        case Qt::Key_Slash:
            return 84;
        case Qt::Key_Asterisk:
            return 85;
        case Qt::Key_Minus:
            return 86;
        case Qt::Key_Plus:
            return 87;
        // With NumLock off the keypad sends navigation keys, which must give the same usage as the
        // digit on that key: End is 89, like 1, and PageUp is 97, like 9.
        case Qt::Key_End:
            return 89;
        case Qt::Key_Down:
            return 90;
        case Qt::Key_PageDown:
            return 91;
        case Qt::Key_Left:
            return 92;
        case Qt::Key_Clear:
            return 93;
        case Qt::Key_Right:
            return 94;
        case Qt::Key_Home:
            return 95;
        case Qt::Key_Up:
            return 96;
        case Qt::Key_PageUp:
            return 97;
        default:
            return 0; // keypad Enter has no name
        }
    }
    // These ranges rely on Qt's letters, digits and F keys being consecutive, as the usage IDs
    // are. Key_C gives 4 + 2 = 6 and Key_F5 gives 58 + 4 = 62.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 4 + (key - Qt::Key_A);
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return 30 + (key - Qt::Key_1);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 58 + (key - Qt::Key_F1);
    switch (key) {
    // Zero needs its own case: Qt places it before 1, while its usage ID comes after that of 9.
    case Qt::Key_0:
        return 39;
    case Qt::Key_Return:
        return 40;
    case Qt::Key_Escape:
        return 41;
    case Qt::Key_Backspace:
        return 42;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, though it is the same physical key.
    case Qt::Key_Backtab:
        return 43;
    case Qt::Key_Space:
        return 44;
    case Qt::Key_Minus:
        return 45;
    case Qt::Key_Equal:
        return 46;
    case Qt::Key_BracketLeft:
        return 47;
    case Qt::Key_BracketRight:
        return 48;
    case Qt::Key_Backslash:
        return 49;
    case Qt::Key_Semicolon:
        return 51;
    case Qt::Key_Apostrophe:
        return 52;
    case Qt::Key_QuoteLeft:
        return 53;
    case Qt::Key_Comma:
        return 54;
    case Qt::Key_Period:
        return 55;
    case Qt::Key_Slash:
        return 56;
    case Qt::Key_Print:
        return 70;
    case Qt::Key_Pause:
        return 72;
    case Qt::Key_Insert:
        return 73;
    case Qt::Key_Home:
        return 74;
    case Qt::Key_PageUp:
        return 75;
    case Qt::Key_Delete:
        return 76;
    case Qt::Key_End:
        return 77;
    case Qt::Key_PageDown:
        return 78;
    case Qt::Key_Right:
        return 79;
    case Qt::Key_Left:
        return 80;
    case Qt::Key_Down:
        return 81;
    case Qt::Key_Up:
        return 82;
    case Qt::Key_NumLock:
        return 83;
    default:
        return 0;
    }
}

qint64 usageOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    if (const qint64 usage = usageFromScanCode(nativeScanCode))
        return usage;
    return usageFromQtKey(key, modifiers);
}

QString modifierPrefix(Qt::KeyboardModifiers modifiers)
{
    QString prefix;
    if (modifiers & Qt::ControlModifier)
        prefix += QStringLiteral("⌃");
    if (modifiers & Qt::AltModifier)
        prefix += QStringLiteral("⌥");
    if (modifiers & Qt::MetaModifier)
        prefix += QStringLiteral("⌘");
    if (modifiers & Qt::ShiftModifier)
        prefix += QStringLiteral("⇧");
    return prefix;
}

QString displayText(const QString &description)
{
    // In the order Linux desktops write them.
    static const struct
    {
        QChar symbol;
        const char *name;
    } modifiers[] = {{u'⌃', "Ctrl"}, {u'⌥', "Alt"}, {u'⇧', "Shift"}, {u'⌘', "Super"}};
    // The leading modifier symbols are collected in held, and keyStart ends on the first character
    // of the key's own name.
    qsizetype keyStart = 0;
    QString held;
    while (keyStart < description.size()) {
        const QChar c = description.at(keyStart);
        if (std::none_of(
                std::begin(modifiers), std::end(modifiers), [c](const auto &m) { return m.symbol == c; }))
            break;
        held += c;
        ++keyStart;
    }
    if (held.isEmpty())
        return description;
    QStringList parts;
    // Walking the table rather than held sets the output order and names a repeated symbol once.
    // "⌘⇧K" leaves held as "⌘⇧" and gives "Shift+Super+K".
    for (const auto &modifier : modifiers) {
        if (held.contains(modifier.symbol))
            parts << QLatin1String(modifier.name);
    }
    // A description of symbols alone has no key part, so "⌘" becomes "Super" with no trailing
    // plus.
    if (keyStart < description.size())
        parts << description.mid(keyStart);
    return parts.join(u'+');
}

bool isModifierKey(int key)
{
    // NumLock isn't listed, so it counts as an ordinary key, and it does have a usage ID, 83.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace Presenter::KeyNames
