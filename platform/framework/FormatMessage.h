#pragma once

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace platform::framework {

// One argument of a printf-style message: an integer, a floating-point number or a text.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, String };

    FormatArg(int v) : m_kind(Kind::Signed), m_int(v) {}
    FormatArg(long v) : m_kind(Kind::Signed), m_int(v) {}
    FormatArg(long long v) : m_kind(Kind::Signed), m_int(v) {}
    FormatArg(unsigned v) : m_kind(Kind::Unsigned), m_uint(v) {}
    FormatArg(unsigned long v) : m_kind(Kind::Unsigned), m_uint(v) {}
    FormatArg(unsigned long long v) : m_kind(Kind::Unsigned), m_uint(v) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(const char* v) : m_kind(Kind::String), m_text(v ? QString::fromUtf8(v) : QStringLiteral("(null)")) {}
    FormatArg(const QString& v) : m_kind(Kind::String), m_text(v) {}

    Kind kind() const { return m_kind; }
    long long AsSigned() const { return m_kind == Kind::Unsigned ? static_cast<long long>(m_uint) : m_int; }
    unsigned long long AsUnsigned() const
    {
        return m_kind == Kind::Unsigned ? m_uint : static_cast<unsigned long long>(m_int);
    }
    double AsDouble() const { return m_double; }
    const QString& AsText() const { return m_text; }

private:
    Kind m_kind;
    long long m_int = 0;
    unsigned long long m_uint = 0;
    double m_double = 0;
    QString m_text;
};

// What one conversion of a format takes.
enum class ConversionClass {
    Integer,  // %d %i %u %x %X %o, with h, l or ll
    Char,     // %c, an integer
    Double,   // %f %F %e %E %g %G
    String,   // %s
};

// The conversions of a printf format in order; nullopt when the format is not one this
// formatter accepts (an unknown conversion, '*' widths, %n, %p, a lone '%' at the end).
std::optional<std::vector<ConversionClass>> ParseFormatConversions(const QString& format);

// Formats `format` with `args` when every conversion matches its argument (same count, an
// integer for integer and char conversions, a number for floating ones, a text for %s);
// numbers are written as in the C locale. On a mismatch the format is returned as it
// stands, a warning is logged and *matched (when given) is false.
QString FormatWithArgs(const QString& format, std::span<const FormatArg> args, bool* matched = nullptr);

template <class... Args>
QString FormatMessageText(const QString& format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatWithArgs(format, list);
}

// Formats the string `stringId` of the current resource source.
QString LoadResourceString(unsigned stringId);
template <class... Args>
QString FormatString(unsigned stringId, const Args&... args)
{
    return FormatMessageText(LoadResourceString(stringId), args...);
}

}  // namespace platform::framework
