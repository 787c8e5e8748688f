#include "overlays/StaticMethods.h"

#include <QRegularExpression>

#include <algorithm>

namespace Presenter {

InvalidHexColorFormat::InvalidHexColorFormat(const QString &text)
    : m_reason(
        QStringLiteral("Color value %1 is invalid. Supported values (#)RGB (#)RRGGBB (#)CCCCC").arg(text))
    , m_what((name() + QStringLiteral(": ") + m_reason).toUtf8())
{ }

QColor StaticMethods::laserNSColor(qint64 index)
{
    // Single precision on purpose: the swatch and the dot must agree to the bit.
    const float n = float(index);
    float r = 0, g = 0, b = 0;
    if (index <= 99) {
        r = 1.0f - n / 100.0f;
        g = n / 100.0f;
    } else if (index <= 199) {
        g = 1.0f - (n - 100.0f) / 100.0f;
        b = (n - 100.0f) / 100.0f;
    } else if (index <= 299) {
        r = (n - 200.0f) / 100.0f;
        b = 1.0f - (n - 200.0f) / 100.0f;
    }
    // Far negative indices push red above 1 and green below 0; a colour cannot.
    return QColor::fromRgbF(
        std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f);
}

std::optional<QColor> StaticMethods::colorWithHexString(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);

    // The pattern also covers the scan for a leading hexadecimal number: a text
    // without one cannot match it, and both failures raise the same error.
    static const QRegularExpression format(
        QStringLiteral("^[A-Fa-f0-9]{6}$|^[A-Fa-f0-9]{3}$|^([A-Fa-f0-9])\\1{4}$"));
    if (!format.match(hex).hasMatch())
        throw InvalidHexColorFormat(hex);

    const quint32 v = hex.toUInt(nullptr, 16);
    int r = 0, g = 0, b = 0;
    switch (hex.size()) {
    case 3:
        r = ((v >> 8) & 0xF) * 17;
        g = ((v >> 4) & 0xF) * 17;
        b = (v & 0xF) * 17;
        break;
    case 5:
        r = g = b = (v & 0xF) * 17;
        break;
    case 6:
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    default:
        throw InvalidHexColorFormat(hex);
    }
    return QColor::fromRgbF(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

} // namespace Presenter
