#pragma once

#include "diagnostics/Logger.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Presenter {

// logWrite("打开场景%d", scene) formats a message in the printf manner and
// writes it as one line of the daily log. The format must be a string literal;
// it is checked against the arguments at compile time:
//
//   %@                    a text: QString, QStringView, QLatin1String, QChar,
//                         QByteArray / const char* / std::string (UTF-8);
//                         nullptr, a null const char* or an empty optional
//                         give "(null)"
//   %s                    a byte string in UTF-8: const char*, QByteArray,
//                         QByteArrayView, std::string(_view)
//   %d %i                 any integer or enum, converted to int as printf does;
//   %u %x %X %o           to unsigned int; with hh h l ll z j to the matching
//                         type (%ld long, %llu unsigned long long, ...);
//                         flags "-+ #0" and a width up to 99 (%02X, %-5d)
//   %%                    a percent sign
//
// Anything else (precision, %f, a wrong kind of argument, too few or too many
// arguments) does not compile: the error names a function in LogFormatError.
//
// A text argument longer than logValueLimit characters is cut after that many
// and marked "…(N more characters)"; the format itself is never cut. Control
// characters in a text argument, other than tab, are written as escapes
// ("\x07", "\u0085"), so what comes from outside stays one line of text.
inline constexpr qsizetype logValueLimit = 256;

namespace LogFormatError {
// Declared only: reaching one while checking a format stops the compilation.
void unknownConversion();
void tooFewArguments();
void tooManyArguments();
void integerExpected();
void textExpected();
void byteStringExpected();
} // namespace LogFormatError

namespace LogFormatDetail {

enum class Length : unsigned char { None, hh, h, l, ll, z, j };

struct Conversion
{
    std::size_t end = 0; // one past the conversion character
    char type = 0; // d i u x X o @ s %; 0 when malformed
    Length length = Length::None;
    bool decorated = false; // flags or a width
};

// Reads the conversion whose '%' is at text[pos].
constexpr Conversion parseConversion(const char *text, std::size_t pos)
{
    Conversion c;
    std::size_t i = pos + 1;
    while (text[i] == '-' || text[i] == '+' || text[i] == ' ' || text[i] == '#' || text[i] == '0') {
        c.decorated = true;
        ++i;
    }
    std::size_t digits = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        c.decorated = true;
        ++digits;
        ++i;
    }
    if (i - pos > 12 || digits > 2)
        return {};
    if (text[i] == 'h') {
        ++i;
        c.length = Length::h;
        if (text[i] == 'h') {
            ++i;
            c.length = Length::hh;
        }
    } else if (text[i] == 'l') {
        ++i;
        c.length = Length::l;
        if (text[i] == 'l') {
            ++i;
            c.length = Length::ll;
        }
    } else if (text[i] == 'z') {
        ++i;
        c.length = Length::z;
    } else if (text[i] == 'j') {
        ++i;
        c.length = Length::j;
    }
    const char type = text[i];
    switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        break;
    case '@':
    case 's':
    case '%':
        if (c.decorated || c.length != Length::None)
            return {};
        break;
    default:
        return {};
    }
    c.type = type;
    c.end = i + 1;
    return c;
}

constexpr bool isIntegerConversion(char type)
{
    return type != '@' && type != 's' && type != '%';
}

// What an argument may stand for.
enum Kind : unsigned char { Integer = 1, Text = 2, ByteString = 4 };

template <typename T> struct IsOptional : std::false_type
{
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type
{
};

template <typename T, typename... Candidates> constexpr bool isOneOf = (std::is_same_v<T, Candidates> || ...);

// Types that hold UTF-8 bytes.
template <typename T>
constexpr bool isByteString
    = isOneOf<T, const char *, char *, QByteArray, QByteArrayView, std::string, std::string_view>;

// Types that hold UTF-16 or Latin-1 text, and the absent text.
template <typename T>
constexpr bool isWideText = isOneOf<T, QString, QStringView, QLatin1String, QChar, std::nullptr_t>;

template <typename T> constexpr unsigned kindOf()
{
    using D = std::decay_t<T>;
    if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return Integer;
    else if constexpr (isByteString<D>)
        return Text | ByteString;
    else if constexpr (isWideText<D>)
        return Text;
    else if constexpr (IsOptional<D>::value)
        return kindOf<typename D::value_type>() & Text;
    else
        return 0;
}

// One argument with its type erased; it refers to the caller's object, which
// outlives the call.
struct Arg
{
    enum class Type : unsigned char { Signed, Unsigned, Utf16, Utf8, Latin1, Null };
    Type type = Type::Null;
    long long integer = 0; // Signed and Unsigned (two's complement bits)
    const void *data = nullptr;
    std::ptrdiff_t size = 0;
};

template <typename T> Arg makeArg(const T &value) noexcept
{
    using D = std::decay_t<T>;
    if constexpr (std::is_enum_v<D>) {
        return makeArg(static_cast<std::underlying_type_t<D>>(value));
    } else if constexpr (std::is_integral_v<D>) {
        // Kept as 64 bits; the conversion then narrows it as printf would.
        return {std::is_signed_v<D> ? Arg::Type::Signed : Arg::Type::Unsigned, static_cast<long long>(value)};
    } else if constexpr (isOneOf<D, const char *, char *>) {
        const char *text = value;
        if (!text)
            return {};
        return {Arg::Type::Utf8, 0, text, static_cast<std::ptrdiff_t>(std::char_traits<char>::length(text))};
    } else if constexpr (isByteString<D>) {
        return {Arg::Type::Utf8, 0, value.data(), static_cast<std::ptrdiff_t>(value.size())};
    } else if constexpr (isOneOf<D, QString, QStringView>) {
        return {Arg::Type::Utf16, 0, value.data(), static_cast<std::ptrdiff_t>(value.size())};
    } else if constexpr (isOneOf<D, QLatin1String>) {
        return {Arg::Type::Latin1, 0, value.data(), static_cast<std::ptrdiff_t>(value.size())};
    } else if constexpr (isOneOf<D, QChar>) {
        return {Arg::Type::Utf16, 0, &value, 1};
    } else if constexpr (IsOptional<D>::value) {
        return value ? makeArg(*value) : Arg{};
    } else {
        static_assert(isOneOf<D, std::nullptr_t>);
        return {};
    }
}

// Formats an already checked format; a null format gives an empty result.
QByteArray formatUtf8(const char *format, std::span<const Arg> args);
// Formats and writes one line through Logger::sharedManager(); never throws.
void writeLine(const char *format, std::span<const Arg> args) noexcept;

} // namespace LogFormatDetail

// A format checked at compile time against the argument types Args.
template <typename... Args> class LogFormat
{
public:
    consteval LogFormat(const char *text)
        : m_text(text)
    {
        if (text)
            check();
    }
    constexpr const char *text() const { return m_text; }

private:
    consteval void check() const
    {
        constexpr unsigned kinds[] = {LogFormatDetail::kindOf<Args>()..., 0};
        constexpr std::size_t count = sizeof...(Args);
        std::size_t next = 0;
        for (std::size_t i = 0; m_text[i] != '\0'; ++i) {
            if (m_text[i] != '%')
                continue;
            const LogFormatDetail::Conversion c = LogFormatDetail::parseConversion(m_text, i);
            if (c.type == 0)
                LogFormatError::unknownConversion();
            i = c.end - 1;
            if (c.type == '%')
                continue;
            if (next >= count)
                LogFormatError::tooFewArguments();
            const unsigned kind = kinds[next++];
            if (LogFormatDetail::isIntegerConversion(c.type)) {
                if (!(kind & LogFormatDetail::Integer))
                    LogFormatError::integerExpected();
            } else if (c.type == '@') {
                if (!(kind & LogFormatDetail::Text))
                    LogFormatError::textExpected();
            } else if (!(kind & LogFormatDetail::ByteString)) {
                LogFormatError::byteStringExpected();
            }
        }
        if (next != count)
            LogFormatError::tooManyArguments();
    }

    const char *m_text;
};

// The message logWrite would write, without the timestamp.
template <typename... Args>
QString formatMessage(LogFormat<std::type_identity_t<Args>...> format, const Args &...args)
{
    const LogFormatDetail::Arg erased[] = {LogFormatDetail::makeArg(args)..., LogFormatDetail::Arg{}};
    return QString::fromUtf8(LogFormatDetail::formatUtf8(format.text(), std::span(erased, sizeof...(Args))));
}

// Writes one line to the daily log; a null format writes nothing.
template <typename... Args>
void logWrite(LogFormat<std::type_identity_t<Args>...> format, const Args &...args) noexcept
{
    if (!format.text())
        return;
    const LogFormatDetail::Arg erased[] = {LogFormatDetail::makeArg(args)..., LogFormatDetail::Arg{}};
    LogFormatDetail::writeLine(format.text(), std::span(erased, sizeof...(Args)));
}

} // namespace Presenter
