#pragma once

#include <QColor>
#include <QString>

#include <exception>
#include <optional>

namespace Presenter {

// Raised by colorWithHexString() for a text that is not a colour. Every caller
// passes fixed texts; one that takes text from outside must catch it.
class InvalidHexColorFormat : public std::exception
{
public:
    explicit InvalidHexColorFormat(const QString &text);

    static QString name() { return QStringLiteral("Invalid HEX color format"); }
    QString reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_reason;
    QByteArray m_what;
};

// Colour helpers shared by the overlays and the settings pages.
class StaticMethods
{
public:
    // Laser colour index: 0-299 run red -> green -> blue -> red, 300 and above black.
    static QColor laserNSColor(qint64 index);

    // "(#)RGB", "(#)RRGGBB" or "(#)CCCCC"; no colour for an empty text.
    static std::optional<QColor> colorWithHexString(const QString &text);
};

} // namespace Presenter
