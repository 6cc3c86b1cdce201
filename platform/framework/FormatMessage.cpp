/*
 * Formats translatable printf-style texts with typed arguments, without letting a wrong text reach
 * the C library. A format is first split into directives, whose number and kinds are compared with
 * the arguments; on a mismatch the text is returned unchanged with a warning. Otherwise a second
 * walk copies the literal parts and prints one argument per directive, texts and characters
 * through Qt and numbers through snprintf under the C locale.
 */
#include "FormatMessage.h"

#include "ResourceManager.h"

#include <QDebug>

#include <cstdio>
#include <locale.h>

namespace platform::framework {

namespace {

// One conversion as written: "%-08.3lx" gives flags "-0", width 8, precision 3, length "l",
// conversion 'x'.
struct Directive {
    qsizetype begin = 0;     // index of the '%'
    qsizetype end = 0;       // one past the conversion character
    QString flags;
    // For width and precision, -1 means not given, which differs from 0: "%.f" has precision 0,
    // while "%f" leaves the precision to snprintf's default.
    int width = -1;
    int precision = -1;
    QString length;          // "", "h", "l" or "ll"
    char conversion = 0;
    ConversionClass kind = ConversionClass::Integer;
};

// Widths and precisions above this are refused, so that a translated text cannot ask for
// megabytes of padding.
constexpr int kMaxWidth = 512;

// Splits a format into its conversions ("%%" is no conversion). False when the format has
// one this formatter refuses.
bool ParseDirectives(const QString& format, std::vector<Directive>* directives)
{
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (format[i] != u'%')
            continue;
        Directive s;
        s.begin = i++;
        // The index is now on the second '%', and the loop's own step moves past it, so it cannot
        // start a directive.
        if (i < n && format[i] == u'%')
            continue;
        while (i < n && QStringView(u"-+ #0").contains(format[i]))
            s.flags += format[i++];
        // Reads an optional number at i and leaves *out alone when there is none, so the width
        // stays -1 and a bare '.' keeps precision 0. Stopping at four digits keeps toInt from
        // overflowing: "600" is read and refused as above 512, "12345" is refused at its fifth
        // digit. The comparison with '9' keeps out non-ASCII digits, which isDigit would accept.
        auto number = [&](int* out) {
            const qsizetype start = i;
            while (i < n && format[i].isDigit() && format[i] <= u'9' && i - start < 4)
                ++i;
            if (i == start)
                return true;
            if (i < n && format[i].isDigit())
                return false;  // more than four digits
            *out = format.mid(start, i - start).toInt();
            return *out <= kMaxWidth;
        };
        if (!number(&s.width))
            return false;
        if (i < n && format[i] == u'.') {
            ++i;
            s.precision = 0;
            if (!number(&s.precision))
                return false;
        }
        if (i < n && format[i] == u'h') {
            s.length = QStringLiteral("h");
            ++i;
        } else if (i < n && format[i] == u'l') {
            s.length = QStringLiteral("l");
            ++i;
            if (i < n && format[i] == u'l') {
                s.length = QStringLiteral("ll");
                ++i;
            }
        }
        if (i >= n)
            return false;
        const char16_t c = format[i].unicode();
        s.end = i + 1;
        switch (c) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            s.kind = ConversionClass::Integer;
            break;
        case 'c':
            if (!s.length.isEmpty())
                return false;
            s.kind = ConversionClass::Char;
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            if (s.length == QLatin1String("h") || s.length == QLatin1String("ll"))
                return false;
            s.kind = ConversionClass::Double;
            break;
        case 's':
            if (!s.length.isEmpty())
                return false;
            s.kind = ConversionClass::String;
            break;
        default:
            return false;  // *, n, p, wide texts and anything unknown
        }
        s.conversion = static_cast<char>(c);
        directives->push_back(s);
        // Steps back by one because the loop increments i, so scanning resumes right after the
        // conversion character.
        i = s.end - 1;
    }
    return true;
}

// Signedness is not compared, so "%u" takes a signed argument and "%d" an unsigned one. Integers
// and doubles are not interchangeable: "%f" with an integer argument is a mismatch.
bool Accepts(ConversionClass kind, FormatArg::Kind arg)
{
    switch (kind) {
    case ConversionClass::Integer:
    case ConversionClass::Char:
        return arg == FormatArg::Kind::Signed || arg == FormatArg::Kind::Unsigned;
    case ConversionClass::Double:
        return arg == FormatArg::Kind::Double;
    case ConversionClass::String:
        return arg == FormatArg::Kind::String;
    }
    return false;
}

// Numbers are written as in the C locale whatever the process locale says.
class CLocaleScope {
public:
    // uselocale switches the calling thread alone, so other threads keep their locale, and the
    // destructor puts the previous one back. Without the switch, a locale with a decimal comma
    // would print 1.5 as "1,5". The C locale object is created once and kept for later calls.
    CLocaleScope()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c)
            m_previous = uselocale(c);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = nullptr;
};

// The first snprintf call measures and the second writes, so long output is not cut. The buffer
// has one extra byte for the terminating zero, which is chopped off again. A size of 0 is a valid
// result, as for "%.0d" with the value 0, and gives an empty string, as an error does.
template <class T>
QString PrintOne(const QByteArray& directive, T value)
{
    const int size = std::snprintf(nullptr, 0, directive.constData(), value);
    if (size <= 0)
        return QString();
    QByteArray buffer(size + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), directive.constData(), value);
    buffer.chop(1);
    return QString::fromLatin1(buffer);
}

// Fills with spaces and ignores a '0' flag; text already as long as the width is left whole.
// "%-5s" with "ab" gives "ab" and three spaces, "%5s" puts the spaces in front.
QString Pad(QString text, const Directive& s)
{
    if (s.width > text.size()) {
        const QString fill(s.width - text.size(), u' ');
        text = s.flags.contains(u'-') ? text + fill : fill + text;
    }
    return text;
}

QString FormatOne(const Directive& s, const FormatArg& arg)
{
    switch (s.kind) {
    case ConversionClass::String: {
        QString text = arg.AsText();
        // Precision cuts before the width pads, so "%5.2s" with "hello" gives three spaces and
        // "he". Both count UTF-16 units, where snprintf would count bytes.
        if (s.precision >= 0 && s.precision < text.size())
            text.truncate(s.precision);
        return Pad(text, s);
    }
    case ConversionClass::Char:
        return Pad(QString(QChar(static_cast<char16_t>(arg.AsSigned()))), s);
    case ConversionClass::Integer:
    case ConversionClass::Double:
        break;
    }
    // The directive was checked by ParseDirectives; it is rebuilt from its parts and given exactly the
    // C type its length asks for.
    QByteArray text = "%" + s.flags.toLatin1();
    if (s.width >= 0)
        text += QByteArray::number(s.width);
    if (s.precision >= 0)
        text += "." + QByteArray::number(s.precision);
    const bool isSigned = s.conversion == 'd' || s.conversion == 'i';
    // An 'l' before a floating-point conversion is dropped here, as it changes nothing for a
    // double: "%lf" is printed as "%f".
    if (s.kind == ConversionClass::Double) {
        text += s.conversion;
        return PrintOne(text, arg.AsDouble());
    }
    if (s.length == QLatin1String("ll")) {
        text += "ll";
        text += s.conversion;
        return isSigned ? PrintOne(text, arg.AsSigned()) : PrintOne(text, arg.AsUnsigned());
    }
    if (s.length == QLatin1String("l")) {
        text += "l";
        text += s.conversion;
        return isSigned ? PrintOne(text, static_cast<long>(arg.AsSigned()))
                        : PrintOne(text, static_cast<unsigned long>(arg.AsUnsigned()));
    }
    // Here the length is empty or "h". A short is passed to a variadic function as an int, so int
    // is the right type for both, and snprintf does the narrowing: "%hd" with 70000 prints 4464
    // where short has 16 bits.
    text += s.length.toLatin1();
    text += s.conversion;
    return isSigned ? PrintOne(text, static_cast<int>(arg.AsSigned()))
                    : PrintOne(text, static_cast<unsigned>(arg.AsUnsigned()));
}

}  // namespace

std::optional<std::vector<ConversionClass>> ParseFormatConversions(const QString& format)
{
    std::vector<Directive> directives;
    if (!ParseDirectives(format, &directives))
        return std::nullopt;
    std::vector<ConversionClass> kinds;
    kinds.reserve(directives.size());
    for (const Directive& s : directives)
        kinds.push_back(s.kind);
    return kinds;
}

QString FormatWithArgs(const QString& format, std::span<const FormatArg> args, bool* matched)
{
    std::vector<Directive> directives;
    // The counts are compared first, so the loop below can index the arguments by directive
    // number.
    bool ok = ParseDirectives(format, &directives) && directives.size() == args.size();
    for (size_t i = 0; ok && i < directives.size(); ++i)
        ok = Accepts(directives[i].kind, args[i].kind());
    if (matched)
        *matched = ok;
    if (!ok) {
        qWarning().noquote() << "message format does not match its" << args.size() << "argument(s), shown as it is:"
                             << format;
        return format;
    }
    CLocaleScope cLocale;
    QString out;
    qsizetype last = 0;
    size_t next = 0;
    // Follows the same '%' rules as ParseDirectives, which keeps next in step with the directives.
    // For "%d%% of %s" with 50 and "disk", the first directive gives "50" and sets last to 2, the
    // "%%" adds one '%' and sets last to 4, then " of " is copied and the second directive adds
    // "disk": "50% of disk".
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        out += QStringView(format).mid(last, i - last);
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            last = ++i + 1;
            continue;
        }
        const Directive& s = directives[next];
        out += FormatOne(s, args[next]);
        ++next;
        i = s.end - 1;
        last = s.end;
    }
    out += QStringView(format).mid(last);
    return out;
}

QString LoadResourceString(unsigned stringId)
{
    return ResourceManager::Instance().String(stringId);
}

}  // namespace platform::framework
