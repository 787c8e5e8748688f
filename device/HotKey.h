#pragma once

#include <QString>
#include <QtGlobal>

namespace Presenter {

// One action a clicker key slot can be bound to: a keyboard shortcut, a
// consumer-control key (Modifiers 255) or one of the clicker's own functions
// (Modifiers 256). For a keyboard shortcut Modifiers holds the HID keyboard
// modifier bits (1 Control, 2 Shift, 4 Option, 8 Command) and KeyCode a
// keyboard usage ID; otherwise KeyCode is the consumer usage or function number.
class HotKey
{
public:
    // Marks the non-keyboard kinds in Modifiers.
    static constexpr qint64 ConsumerModifiers = 255;
    static constexpr qint64 FunctionModifiers = 256;

    // Slot kinds on the wire, as answered by getConfiguration().
    enum Kind : int { KindNone = 0, KindKeyboard = 1, KindConsumer = 2, KindFunction = 3 };

    HotKey(); // ("None", 0, 0, 255)

    static HotKey initWithCode(const QString &name, qint64 modifiers, qint64 keyCode, qint64 os);
    // Name as given, OS 255, Modifiers and KeyCode parsed from the description.
    static HotKey initWithDescription(const QString &name, const QString &description);

    // Parses modifier symbols followed by one key name ("⌘C", "⇧⌘⌥⌃F5",
    // "None"). A remainder that is not exactly one key name leaves KeyCode 0.
    void setDescription(const QString &description);

    // The slot value: answers the kind (0..3) and fills bytes A and B.
    int getConfiguration(quint8 out[2]) const;

    // Keyboard usage ID of a key name (case-sensitive); 0 when it has none.
    static qint64 getKeyCode(const QString &keyName);
    // Key name of a keyboard usage ID; a null QString when it has none.
    static QString keyToString(qint64 usage);

    QString getKeyString() const;
    // Description text in the order ⌃⌥⌘⇧ followed by the key name, or "None".
    QString getCustomizedName() const;
    // Display name, looked up on first request and kept for the object's life.
    QString getResourceName() const;

    // Bindings are the same action when their names are equal.
    bool isEqual(const HotKey &other) const { return m_name == other.m_name; }

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    qint64 Modifiers() const { return m_modifiers; }
    void setModifiers(qint64 modifiers) { m_modifiers = modifiers; }
    qint64 KeyCode() const { return m_keyCode; }
    void setKeyCode(qint64 keyCode) { m_keyCode = keyCode; }
    qint64 OS() const { return m_os; }
    void setOS(qint64 os) { m_os = os; }

private:
    mutable QString m_resourceName;
    QString m_name;
    qint64 m_modifiers = 0;
    qint64 m_keyCode = 0;
    qint64 m_os = 255;
};

} // namespace Presenter
