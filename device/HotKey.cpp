/*
 * Translates key bindings between numbers (modifiers and key code), symbol text such as "⌘C", and
 * the kind plus two bytes that fill a clicker slot. setDescription() reads the text and
 * getCustomizedName() writes it, both resting on the same name table and symbols.
 * getResourceName() caches its first answer, so later setter calls do not change the display name.
 */
#include "device/HotKey.h"

#include "base/Localized.h"

#include <array>

namespace Presenter {

namespace {

// Key names by keyboard usage ID, starting at usage 4. The one table serves
// both directions; nullptr marks an ID without a name.
constexpr qint64 FirstNamedUsage = 4;
// An entry's position is its usage ID minus 4, so inserting or dropping one shifts every key after
// it; a gap needs its nullptr. The 96 entries cover usages 4 to 99.
constexpr std::array<const char *, 96> KeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", // 4..16
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", // 17..29
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", // 30..39
    "Enter", "Escape", "Backspace", "Tab", "Space", // 40..44
    "-", "=", "[", "]", "\\", nullptr, // 45..50
    ";", "'", "`", ",", ".", "/", nullptr, // 51..57
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", // 58..69
    "PrintScreen", nullptr, // 70..71
    "Pause", "Insert", "Home", "PageUp", "Delete", "End", "PageDown", // 72..78
    "Right", "Left", "Down", "Up", // 79..82
    "NumLock", "Num/", "Num*", "Num-", "Num+", nullptr, // 83..88
    "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9", // 89..97
    "Num0", "Num.", // 98..99
};

// Bits and symbols of the keyboard modifiers.
constexpr qint64 ControlBit = 1;
constexpr qint64 ShiftBit = 2;
constexpr qint64 OptionBit = 4;
constexpr qint64 CommandBit = 8;
constexpr QChar ControlSymbol = u'⌃';
constexpr QChar ShiftSymbol = u'⇧';
constexpr QChar OptionSymbol = u'⌥';
constexpr QChar CommandSymbol = u'⌘';

constexpr QLatin1String NoneName("None");

} // namespace

HotKey::HotKey()
    : m_name(NoneName)
{ }

HotKey HotKey::initWithCode(const QString &name, qint64 modifiers, qint64 keyCode, qint64 os)
{
    HotKey key;
    key.m_name = name;
    key.m_modifiers = modifiers;
    key.m_keyCode = keyCode;
    key.m_os = os;
    return key;
}

HotKey HotKey::initWithDescription(const QString &name, const QString &description)
{
    HotKey key;
    key.m_name = name;
    key.m_os = 255;
    key.setDescription(description);
    return key;
}

void HotKey::setDescription(const QString &description)
{
    // Cleared first because the bits are added up below and a reused object must not keep its
    // former binding.
    m_modifiers = 0;
    m_keyCode = 0;
    if (description == NoneName)
        return;

    // The symbols may come in any order and repeat; each counts once.
    QString rest = description;
    const std::pair<QChar, qint64> symbols[] = {
        {ControlSymbol, ControlBit},
        {CommandSymbol, CommandBit},
        {OptionSymbol, OptionBit},
        {ShiftSymbol, ShiftBit},
    };
    for (const auto &[symbol, bit] : symbols) {
        if (rest.contains(symbol)) {
            // Removing every occurrence at once is what makes adding equal to setting the bit.
            // "⇧⌘C" gives 8 + 2 = 10 and leaves "C", which is usage 6.
            m_modifiers += bit;
            rest.remove(symbol);
        }
    }
    // Modifiers already found stay set even if the remainder names no key.
    m_keyCode = getKeyCode(rest);
}

int HotKey::getConfiguration(quint8 out[2]) const
{
    // The two markers are compared as whole values before Modifiers is treated as bits. Here the
    // code takes both bytes, low byte first: 0x0123 gives A = 0x23 and B = 0x01.
    if (m_modifiers == ConsumerModifiers || m_modifiers == FunctionModifiers) {
        out[0] = quint8(m_keyCode & 0xFF);
        out[1] = quint8((m_keyCode >> 8) & 0xFF);
        return m_modifiers == ConsumerModifiers ? KindConsumer : KindFunction;
    }
    // For a keyboard shortcut, A holds the modifiers and B the usage: Shift with C gives 2 and 6.
    // A modifier alone still counts as a keyboard binding; only when both are zero is the slot
    // empty.
    out[0] = quint8(m_modifiers & 0xFF);
    out[1] = quint8(m_keyCode & 0xFF);
    return (m_modifiers != 0 || m_keyCode != 0) ? KindKeyboard : KindNone;
}

qint64 HotKey::getKeyCode(const QString &keyName)
{
    for (std::size_t i = 0; i < KeyNames.size(); ++i) {
        // The null test matters for an empty name, as left by a description of modifiers alone: it
        // would match the first gap and answer usage 50.
        if (KeyNames[i] && keyName == QLatin1String(KeyNames[i]))
            return FirstNamedUsage + qint64(i);
    }
    return 0;
}

QString HotKey::keyToString(qint64 usage)
{
    // Checked while still signed, since a usage below 4 would become a huge index after the cast.
    if (usage < FirstNamedUsage || usage >= FirstNamedUsage + qint64(KeyNames.size()))
        return {};
    const char *name = KeyNames[std::size_t(usage - FirstNamedUsage)];
    return name ? QString::fromLatin1(name) : QString();
}

QString HotKey::getKeyString() const
{
    return keyToString(m_keyCode);
}

QString HotKey::getCustomizedName() const
{
    QString text;
    // The output order is fixed whatever the order parsed: "⇧⌘C" comes back as "⌘⇧C".
    if (m_modifiers & ControlBit)
        text += ControlSymbol;
    if (m_modifiers & OptionBit)
        text += OptionSymbol;
    if (m_modifiers & CommandBit)
        text += CommandSymbol;
    if (m_modifiers & ShiftBit)
        text += ShiftSymbol;
    text += keyToString(m_keyCode);
    return text.isEmpty() ? QString(NoneName) : text;
}

QString HotKey::getResourceName() const
{
    if (!m_resourceName.isNull())
        return m_resourceName;

    const QByteArray key = QByteArrayLiteral("Hotkey") + m_name.toUtf8();
    // The empty default makes a missing entry recognisable, so the raw name can stand in for it.
    QString text = localized(key.constData(), QString());
    if (text.isEmpty())
        text = m_name;
    if (m_name == QLatin1String("Customized")) {
        const QString customized = getCustomizedName();
        // With Command and C set, "(⌘C)" is appended; a binding without keys keeps the plain
        // label.
        if (customized != NoneName)
            text += u'(' + customized + u')';
    }
    // Never null, so an empty name is not looked up again.
    m_resourceName = text.isNull() ? QStringLiteral("") : text;
    return m_resourceName;
}

} // namespace Presenter
