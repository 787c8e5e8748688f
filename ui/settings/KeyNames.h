#pragma once

#include <QString>
#include <QtGlobal>

namespace Presenter {

// Captured keys become names of the key-name table through the key's HID
// keyboard usage ID. The physical key decides where the X server reports
// one (its keycode is the Linux input code + 8), as it does for the fixed
// names of the table; otherwise the Qt key does (tests, other platforms).
namespace KeyNames {
// The usage ID of the key at this X keycode, 0 when it has no name.
qint64 usageFromScanCode(quint32 xkbKeycode);
// The usage ID of a Qt key; keypad keys carry Qt::KeypadModifier.
qint64 usageFromQtKey(int key, Qt::KeyboardModifiers modifiers);
// The usage ID of one key press, by scan code where known.
qint64 usageOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
// "⌃", "⌥", "⌘", "⇧" for Control, Alt, Meta (Super) and Shift, in this order.
QString modifierPrefix(Qt::KeyboardModifiers modifiers);
// A stored description ("⌃⇧K", "⌘") as a Linux user reads it: "Ctrl+Shift+K",
// "Super". The stored text itself, which the clicker's bytes come from,
// stays in symbols. "None" and names without symbols come back unchanged.
QString displayText(const QString &description);
// Keys that are themselves modifiers produce no capture.
bool isModifierKey(int key);
} // namespace KeyNames

} // namespace Presenter
