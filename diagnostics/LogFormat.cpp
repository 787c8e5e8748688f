#include "diagnostics/Log.h"

#include <cstdio>
#include <cstring>

namespace Presenter::LogFormatDetail {

namespace {

// printf itself does the padding and the digits: the conversion text is the
// one the format holds, the value is cast to exactly the type it names.
void appendInteger(
    QByteArray &out, const char *text, std::size_t textSize, const Conversion &c, const Arg &arg)
{
    char conversion[24];
    std::memcpy(conversion, text, textSize);
    conversion[textSize] = '\0';
    const long long value = arg.integer; // both signednesses keep the two's complement bits
    const auto u = static_cast<unsigned long long>(value);
    const bool isSigned = c.type == 'd' || c.type == 'i';
    char digits[128];
    int n = 0;
    switch (c.length) {
    case Length::None:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<int>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<unsigned>(u));
        break;
    case Length::hh:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<signed char>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<unsigned char>(u));
        break;
    case Length::h:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<short>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<unsigned short>(u));
        break;
    case Length::l:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<long>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<unsigned long>(u));
        break;
    case Length::ll:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, value)
                     : std::snprintf(digits, sizeof digits, conversion, u);
        break;
    case Length::z:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<std::ptrdiff_t>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<std::size_t>(u));
        break;
    case Length::j:
        n = isSigned ? std::snprintf(digits, sizeof digits, conversion, static_cast<std::intmax_t>(value))
                     : std::snprintf(digits, sizeof digits, conversion, static_cast<std::uintmax_t>(u));
        break;
    }
    if (n > 0)
        out.append(digits, std::min<int>(n, sizeof digits - 1));
}

// Values come from outside (service answers, version files, file names):
// control characters other than tab are written as escapes ("\x07",
// "\u0085"), so a value can neither break the line nor drive a terminal.
void appendEscaped(QByteArray &out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        const bool c0 = (c < 0x20 && c != '\t') || c == 0x7F;
        const bool c1
            = c == 0xC2 && i + 1 < utf8.size() && uchar(utf8[i + 1]) >= 0x80 && uchar(utf8[i + 1]) <= 0x9F;
        if (!c0 && !c1)
            continue;
        out.append(utf8.sliced(plain, i - plain));
        if (c0) {
            const char escape[] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
            out.append(escape, sizeof escape);
        } else {
            const uchar code = uchar(utf8[++i]);
            const char escape[] = {'\\', 'u', '0', '0', hex[code >> 4], hex[code & 15]};
            out.append(escape, sizeof escape);
        }
        plain = i + 1;
    }
    out.append(utf8.sliced(plain));
}

// A value longer than this many characters is cut, so one huge text (a
// damaged setting, a flood of input) cannot make every line that names it huge.
void appendCut(QByteArray &out, QByteArrayView utf8)
{
    qsizetype characters = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((uchar(utf8[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (characters == logValueLimit)
            cut = i;
        ++characters;
    }
    if (cut < 0) {
        appendEscaped(out, utf8);
        return;
    }
    appendEscaped(out, utf8.first(cut));
    out.append("…(");
    out.append(QByteArray::number(characters - logValueLimit));
    out.append(" more characters)");
}

void appendText(QByteArray &out, const Arg &arg)
{
    switch (arg.type) {
    case Arg::Type::Utf8:
        appendCut(out, QByteArrayView(static_cast<const char *>(arg.data), arg.size));
        break;
    case Arg::Type::Utf16:
        appendCut(out, QStringView(static_cast<const QChar *>(arg.data), arg.size).toUtf8());
        break;
    case Arg::Type::Latin1:
        appendCut(out, QLatin1String(static_cast<const char *>(arg.data), arg.size).toString().toUtf8());
        break;
    case Arg::Type::Null:
        out.append("(null)");
        break;
    case Arg::Type::Signed:
    case Arg::Type::Unsigned:
        break; // ruled out when the format was checked
    }
}

} // namespace

QByteArray formatUtf8(const char *format, std::span<const Arg> args)
{
    QByteArray out;
    if (!format)
        return out;
    const std::size_t size = std::strlen(format);
    out.reserve(qsizetype(size) + 32);
    std::size_t next = 0;
    std::size_t literal = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (format[i] != '%')
            continue;
        out.append(format + literal, qsizetype(i - literal));
        const Conversion c = parseConversion(format, i);
        literal = c.end;
        if (c.type == 0 || (c.type != '%' && next >= args.size())) {
            // Only reachable past the compile-time check; keep the rest as it stands.
            literal = i;
            break;
        }
        if (c.type == '%')
            out.append('%');
        else if (isIntegerConversion(c.type))
            appendInteger(out, format + i, c.end - i, c, args[next++]);
        else
            appendText(out, args[next++]);
        i = c.end - 1;
    }
    out.append(format + literal, qsizetype(size - literal));
    return out;
}

void writeLine(const char *format, std::span<const Arg> args) noexcept
{
    try {
        Logger::sharedManager().logWriteUtf8(formatUtf8(format, args));
    } catch (...) {
        // Logging never stops the caller.
    }
}

} // namespace Presenter::LogFormatDetail
