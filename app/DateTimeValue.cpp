/*
 * Keeps a calendar date with a time of day and converts it to and from text in four formats: the
 * locale's long date (0) and three numeric orders (1 to 3). The long format follows a pattern that
 * NextFormatToken cuts into tokens; FormatLongDate and ParseLongDate walk the same tokens, so a
 * change to one usually needs its match in the other. Pattern, names and clock settings are one
 * process-wide set, read from the system on first use unless SetLocaleFormats supplied it. Parsing
 * starts from the invalid value and returns to it on failure, so callers test the result with
 * IsValid.
 */
#include "DateTimeValue.h"

#include "KesAppBase.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr unsigned IDS_FIRST_MONTH_NAME = 111;  // January; the months run to 122
// Monday comes first, as in DayOfWeek, whose 0 is Monday, so ids, names and weekday numbers share
// one order.
constexpr unsigned IDS_FIRST_DAY_NAME = 123;    // Monday; the days run to 129

// Larger numbers are cut here while parsing; they fit no part anyway.
constexpr long kNumberCap = 1'000'000;

// An empty optional means that no formats have been loaded or set yet.
std::optional<CDateTimeValue::LocaleFormats>& ProcessFormats()
{
    static std::optional<CDateTimeValue::LocaleFormats> formats;
    return formats;
}

CDateTimeValue::StringLoader& ProcessLoader()
{
    static CDateTimeValue::StringLoader loader = nullptr;
    return loader;
}

long FloorDiv(long a, long b)
{
    // C++ division cuts toward zero; this one rounds down, so FloorDiv(-1, 4) is -1 and not 0.
    // DayNumber needs that for years far before its starting point.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Year -1 is 1 B.C., the year before year 1: astronomically year 0.
int AstronomicalYear(int year)
{
    // Year -1 becomes 0 and -5 becomes -4, so the division rules for leap years hold across the
    // change of era.
    return year < 0 ? year + 1 : year;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

void SkipBlanks(const QString& text, int& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// An unsigned run of digits at pos; false when there is none.
bool ReadNumber(const QString& text, int& pos, long& value)
{
    // On failure neither pos nor value changes.
    if (pos >= text.size() || !text[pos].isDigit())
        return false;
    value = 0;
    while (pos < text.size() && text[pos].isDigit()) {
        // The cap keeps the next step at 10,000,009 or less, so a digit run of any length is
        // consumed without overflow.
        value = std::min(kNumberCap, value * 10 + text[pos].digitValue());
        ++pos;
    }
    return true;
}

// What scanf's "%d" reads: blanks, an optional sign, digits.
bool ReadSignedNumber(const QString& text, int& pos, long& value)
{
    // Works on a copy of pos, so a failed read leaves the caller in front of the blanks.
    int p = pos;
    while (p < text.size() && text[p].isSpace())
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
        negative = text[p] == QLatin1Char('-');
        ++p;
    }
    if (!ReadNumber(text, p, value))
        return false;
    if (negative)
        value = -value;
    pos = p;
    return true;
}

bool StartsWithAt(const QString& text, int pos, const QString& what)
{
    // An empty text starts every string, so it is ruled out; otherwise an empty designator would
    // match everywhere.
    return !what.isEmpty() && QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// Consumes the literal characters of a pattern token where the text has them.
void SkipLiteral(const QString& text, int& pos, const QString& literal)
{
    // Lenient on purpose of the pattern: a blank takes any run of blanks, even none, and a literal
    // the text lacks is passed over. "May 5 2020" therefore fits a pattern with a comma after the
    // day.
    for (QChar c : literal) {
        if (IsBlank(c)) {
            SkipBlanks(text, pos);
            continue;
        }
        if (pos < text.size() && text[pos].toCaseFolded() == c.toCaseFolded())
            ++pos;
    }
}

// Qt's date pattern ("dddd, MMMM d, yyyy", texts in single quotes, '' a quote) as a pattern of
// the tokens above (months are m).
QString PatternFromQt(const QString& qt)
{
    QString out;
    // Turns "d 'de' MMMM" into "d 'de' mmmm"; letters inside quotes keep their case.
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c != QLatin1Char('\'')) {
            out += c == QLatin1Char('M') ? QLatin1Char('m') : c;
            continue;
        }
        if (i + 1 < qt.size() && qt[i + 1] == QLatin1Char('\'')) {
            // NextFormatToken knows no doubled quotes, so a lone quote is passed on inside double
            // quotes.
            out += QStringLiteral("\"'\"");
            ++i;
            continue;
        }
        // A quoted text: up to the closing quote, '' inside standing for a quote.
        QString quoted;
        for (++i; i < qt.size(); ++i) {
            if (qt[i] != QLatin1Char('\''))
                quoted += qt[i];
            else if (i + 1 < qt.size() && qt[i + 1] == QLatin1Char('\''))
                quoted += qt[++i];
            else
                break;
        }
        // A text with a single quote in it would end there if wrapped in single quotes: 'o''clock'
        // becomes "o'clock".
        out += quoted.contains(QLatin1Char('\'')) ? QLatin1Char('"') + quoted + QLatin1Char('"')
                                                  : QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    return out;
}

bool InRange(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

}  // namespace

// ---- construction and range -----------------------------------------------------------------

CDateTimeValue::CDateTimeValue() : CDateTimeValue(EmptyDate()) {}

CDateTimeValue::CDateTimeValue(int y, int mo, int d, int h, int mi, int s)
{
    // Values are clamped before the cast because a 16-bit field would wrap. Normalize then fits
    // the day to the month, so 31 February 2023 becomes the 28th.
    year = static_cast<std::int16_t>(std::clamp(y, -32767, 32767));
    month = static_cast<std::uint16_t>(std::clamp(mo, 1, 12));
    day = static_cast<std::uint16_t>(std::clamp(d, 1, 31));
    hour = static_cast<std::uint16_t>(std::clamp(h, 0, 23));
    minute = static_cast<std::uint16_t>(std::clamp(mi, 0, 59));
    second = static_cast<std::uint16_t>(std::clamp(s, 0, 59));
    fraction = 0;
    Normalize();
}

CDateTimeValue CDateTimeValue::EmptyDate()
{
    // The default constructor calls EmptyDate, so neither this method nor Invalid may
    // default-construct a value; that would recurse without end.
    CDateTimeValue v = Invalid();
    v.year = 321;
    v.month = 1;
    v.day = 1;
    v.hour = 1;
    v.minute = 1;
    v.second = 1;
    return v;
}

CDateTimeValue CDateTimeValue::Invalid()
{
    CDateTimeValue v(0, 1, 1);
    // The fields are set after construction because the constructor would change the invalid year
    // and raise the zero month and day to 1.
    v.year = INVALID_YEAR;
    v.month = v.day = v.hour = v.minute = v.second = 0;
    v.fraction = 0;
    return v;
}

bool CDateTimeValue::IsLeapYear(int y)
{
    const int a = AstronomicalYear(y);
    // 1900 is no leap year, 2000 is, and so is 1 B.C., which counts as year 0. Negative years work
    // because only a remainder of zero matters.
    return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

int CDateTimeValue::DaysInMonth(int y, int m)
{
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 0 for an impossible month makes no day valid in it.
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kLengths[m - 1];
}

void CDateTimeValue::Normalize()
{
    // Moves the invalid year to its neighbour, so a normalized value no longer carries the invalid
    // mark.
    if (year == INVALID_YEAR)
        year = INVALID_YEAR + 1;
    month = static_cast<std::uint16_t>(std::clamp<int>(month, 1, 12));
    // The month has to be clamped first: for a bad month DaysInMonth gives 0, and clamp needs an
    // upper bound not below the lower one.
    day = static_cast<std::uint16_t>(std::clamp<int>(day, 1, DaysInMonth(year, month)));
    hour = std::min<std::uint16_t>(hour, 23);
    minute = std::min<std::uint16_t>(minute, 59);
    second = std::min<std::uint16_t>(second, 59);
    fraction = 0;
}

bool CDateTimeValue::IsValid() const
{
    // The empty date in year 321 lies inside the range and is valid. B.C. years can be parsed and
    // formatted but are not valid here.
    return year >= 320 && year <= 2500 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
           hour < 24 && minute < 60 && second < 60 && fraction == 0;
}

bool CDateTimeValue::IsEmptyDate() const
{
    // The time is ignored, so any moment of 1 January 321 counts as empty.
    return year == 321 && month == 1 && day == 1;
}

// ---- calendar -------------------------------------------------------------------------------

long CDateTimeValue::DayNumber(int y, int m, int d)
{
    // There is no year 0. Days up to 31 are taken in every month, so 31 February counts on into
    // March.
    if (y == 0 || m < 1 || m > 12 || d < 1 || d > 31)
        return 0;
    // The Gregorian day number counted from March, so that the leap day ends the year.
    const long a = static_cast<long>(AstronomicalYear(y)) + 4800 - (m < 3 ? 1 : 0);
    // March becomes 0 and February 11. (153 * mm + 2) / 5 then gives the days before the month: 31
    // for April, 61 for May.
    const long mm = m + (m < 3 ? 12 : 0) - 3;
    // For 1 January 2000, a is 6799 and mm is 10: 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
    // 2451545. Modulo 7 that is 5, a Saturday.
    return d + (153 * mm + 2) / 5 + 365 * a + FloorDiv(a, 4) - FloorDiv(a, 100) + FloorDiv(a, 400) - 32045;
}

int CDateTimeValue::DayOfWeek(int y, int m, int d)
{
    const long r = DayNumber(y, m, d) % 7;
    // A negative day number leaves a negative remainder; adding 7 keeps the result a usable index
    // from 0 to 6.
    return static_cast<int>(r < 0 ? r + 7 : r);
}

// ---- locale data ----------------------------------------------------------------------------

CDateTimeValue::LocaleFormats CDateTimeValue::LocaleFormatsOf(const QLocale& locale, StringLoader loader)
{
    LocaleFormats lf;
    lf.longDate = PatternFromQt(locale.dateFormat(QLocale::LongFormat)).left(127);
    // A locale without a pattern still needs one, since formatting and parsing do nothing but
    // follow it.
    if (lf.longDate.isEmpty())
        lf.longDate = QStringLiteral("m/d/yyyy");

    // The clock: the time pattern's hour letters, the separator after them, a designator.
    const QString time = locale.timeFormat(QLocale::LongFormat);
    lf.timeSeparator = QLatin1Char(':');
    lf.b24Hour = true;
    bool inQuote = false;
    for (int i = 0; i < time.size(); ++i) {
        const QChar c = time[i];
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        // Letters in quoted text are no clock codes, so an "a" there does not switch to the
        // 12-hour clock.
        if (inQuote)
            continue;
        if (c == QLatin1Char('a') || c == QLatin1Char('A'))
            lf.b24Hour = false;
    }
    int h = 0;
    while (h < time.size() && time[h].toLower() != QLatin1Char('h'))
        ++h;
    if (h == time.size())
        h = -1;
    if (h >= 0) {
        lf.bLeadingZero = h + 1 < time.size() && time[h + 1].toLower() == QLatin1Char('h');
        int i = h;
        // The separator is the character after the hour letters: "HH:mm:ss" gives a leading zero
        // and a colon, "h.mm.ss" no zero and a full stop. A letter, digit or quote there leaves
        // the colon.
        while (i < time.size() && time[i].toLower() == QLatin1Char('h'))
            ++i;
        if (i < time.size() && !time[i].isLetterOrNumber() && time[i] != QLatin1Char('\''))
            lf.timeSeparator = time[i];
    }
    lf.am = locale.amText().left(15);
    lf.pm = locale.pmText().left(15);
    // Without a designator the two halves of a 12-hour day could not be told apart.
    if (lf.am.isEmpty())
        lf.am = QStringLiteral("AM");
    if (lf.pm.isEmpty())
        lf.pm = QStringLiteral("PM");

    // Qt counts months and weekdays from 1 and the arrays count from 0.
    for (int i = 0; i < 12; ++i)
        lf.months[i] = locale.monthName(i + 1, QLocale::LongFormat).left(63);
    for (int i = 0; i < 7; ++i)
        lf.days[i] = locale.dayName(i + 1, QLocale::LongFormat).left(63);
    FillMissingNames(lf, loader);
    return lf;
}

const CDateTimeValue::LocaleFormats& CDateTimeValue::LoadLocaleFormats()
{
    auto& formats = ProcessFormats();
    // Loaded once; a later change of the system locale goes unnoticed.
    if (!formats)
        formats = LocaleFormatsOf(QLocale::system(), ProcessLoader());
    return *formats;
}

void CDateTimeValue::SetLocaleFormats(const LocaleFormats& formats)
{
    // The names are filled in on the stored copy, so the caller's object stays as it was.
    ProcessFormats() = formats;
    FillMissingNames(*ProcessFormats(), ProcessLoader());
}

void CDateTimeValue::FillMissingNames(LocaleFormats& lf, StringLoader loader)
{
    if (!loader)
        return;
    for (int i = 0; i < 12; ++i) {
        // The loader fills gaps only; names the locale supplied are kept.
        if (lf.months[i].isEmpty())
            lf.months[i] = loader(IDS_FIRST_MONTH_NAME + i).left(63);
    }
    for (int i = 0; i < 7; ++i) {
        if (lf.days[i].isEmpty())
            lf.days[i] = loader(IDS_FIRST_DAY_NAME + i).left(63);
    }
}

void CDateTimeValue::SetStringLoader(StringLoader loader)
{
    // Must be set before the formats are first loaded or set, because missing names are filled in
    // at that moment and not again.
    ProcessLoader() = loader;
}

// ---- text cursors ---------------------------------------------------------------------------

void CDateTimeValue::SkipNonDigits(const QString& text, int& pos)
{
    while (pos < text.size() && !text[pos].isDigit())
        ++pos;
}

void CDateTimeValue::SkipDigits(const QString& text, int& pos)
{
    while (pos < text.size() && text[pos].isDigit())
        ++pos;
}

QString CDateTimeValue::ReadWord(const QString& text, int& pos, int n)
{
    SkipBlanks(text, pos);
    QString word;
    while (pos < text.size() && text[pos].isLetter()) {
        // Letters past n - 2 are consumed but dropped: with n = 64 a word has at most 62, and pos
        // still ends behind all of it.
        if (word.size() < n - 2)
            word += text[pos];
        ++pos;
    }
    SkipBlanks(text, pos);
    return word;
}

QString CDateTimeValue::NextFormatToken(const QString& pattern, int& pos)
{
    if (pos >= pattern.size())
        return QString();
    // Longest run first, so that "mmmm" is one token and not four. Five d in a row give "dddd" and
    // "d".
    for (int len = 4; len >= 1; --len) {
        for (QChar letter : {QLatin1Char('d'), QLatin1Char('m'), QLatin1Char('y')}) {
            if (pos + len <= pattern.size() &&
                QStringView(pattern).mid(pos, len).compare(QString(len, letter), Qt::CaseInsensitive) == 0) {
                const QString token = pattern.mid(pos, len);
                pos += len;
                return token;
            }
        }
    }
    const QChar c = pattern[pos];
    if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
        return QString(pattern[pos++]);
    const int close = pattern.indexOf(c, pos + 1);
    const int end = close < 0 ? pattern.size() : close;
    // The opening quote stays on the token as a mark that callers strip with mid(1). It also keeps
    // an empty quoted text from looking like the end of the pattern, which is the empty token.
    const QString token = pattern.mid(pos, end - pos);  // the quote and the text
    pos = close < 0 ? pattern.size() : close + 1;
    return token;
}

// ---- formatting -----------------------------------------------------------------------------

QString CDateTimeValue::Format() const
{
    const CKesAppBase& app = KesApp();
    return Format(app.m_nTimeFormat, app.m_bTime);
}

QString CDateTimeValue::Format(int timeFormat, bool withTime) const
{
    if (IsEmptyDate())
        return QString();
    // Normalizing a copy puts the month in 1 to 12, which FormatLongDate relies on when it indexes
    // the month names.
    CDateTimeValue v = *this;
    v.Normalize();
    const int y = std::abs(static_cast<int>(v.year));
    // The era follows the year directly: 15 March 44 B.C. in format 1 is "0044b.c./03/15", and
    // ParseNumeric looks for this spelling.
    const char* era = v.year < 0 ? "b.c." : "";
    switch (timeFormat) {
    case 0:
        return v.FormatLongDate(LoadLocaleFormats(), withTime);
    case 1:
        return withTime ? QString::asprintf("%04d%s/%02d/%02d %02d:%02d:%02d", y, era, v.month, v.day, v.hour, v.minute, v.second)
                        : QString::asprintf("%04d%s/%02d/%02d", y, era, v.month, v.day);
    case 2:
        return withTime ? QString::asprintf("%02d/%02d/%04d%s %02d:%02d:%02d", v.month, v.day, y, era, v.hour, v.minute, v.second)
                        : QString::asprintf("%02d/%02d/%04d%s", v.month, v.day, y, era);
    case 3:
        return withTime ? QString::asprintf("%02d/%02d/%04d%s %02d:%02d:%02d", v.day, v.month, y, era, v.hour, v.minute, v.second)
                        : QString::asprintf("%02d/%02d/%04d%s", v.day, v.month, y, era);
    default:
        return QString();
    }
}

QString CDateTimeValue::FormatLongDate(const LocaleFormats& lf, bool withTime) const
{
    const int y = std::abs(static_cast<int>(year));
    const QString era = year < 0 ? QStringLiteral(" B.C.") : QString();
    const QString& monthName = lf.months[month - 1];
    const QString& dayName = lf.days[DayOfWeek(year, month, day)];
    QString out;
    int pos = 0;
    // With English names and "dddd, mmmm d, yyyy", 5 March 2024 becomes "Tuesday, March 5, 2024".
    for (QString token = NextFormatToken(lf.longDate, pos); !token.isEmpty(); token = NextFormatToken(lf.longDate, pos)) {
        // Lower case serves the comparison only; literals are written from the token itself and
        // keep their case.
        const QString t = token.toLower();
        if (t == QLatin1String("mmmm"))
            out += monthName;
        else if (t == QLatin1String("mmm"))
            out += monthName.left(3);
        else if (t == QLatin1String("mm"))
            out += QString::asprintf("%02d", month);
        else if (t == QLatin1String("m"))
            out += QString::number(month);
        else if (t == QLatin1String("dddd"))
            out += dayName;
        else if (t == QLatin1String("ddd"))
            out += dayName.left(3);
        else if (t == QLatin1String("dd"))
            out += QString::asprintf("%02d", day);
        else if (t == QLatin1String("d"))
            out += QString::number(day);
        else if (t == QLatin1String("yyyy"))
            out += QString::asprintf("%4d", y) + era;
        else if (t == QLatin1String("yy"))
            out += QString::asprintf("%02d", y % 100) + era;
        else if (t == QLatin1String("y"))
            out += QString::number(y) + era;
        else if (t[0] == QLatin1Char('\'') || t[0] == QLatin1Char('"'))
            out += token.mid(1);
        else
            out += token;
    }
    if (!withTime)
        return out;

    // A 12-hour clock shows midnight and noon as 12.
    int h = hour;
    if (!lf.b24Hour) {
        h %= 12;
        if (h == 0)
            h = 12;
    }
    out += QLatin1Char(' ');
    out += lf.bLeadingZero ? QString::asprintf("%02d", h) : QString::number(h);
    out += lf.timeSeparator + QString::asprintf("%02d", minute) + lf.timeSeparator + QString::asprintf("%02d", second);
    // The full hour picks the designator, since h is 12 at both noon and midnight. No blank
    // precedes it; ParseLongDate accepts it either way.
    if (!lf.b24Hour)
        out += hour < 12 ? lf.am : lf.pm;
    return out;
}

// ---- parsing --------------------------------------------------------------------------------

bool CDateTimeValue::IsValidDateText(const QString& text)
{
    // Empty text is accepted as no date, although Parse leaves the invalid value for it.
    if (text.isEmpty())
        return true;
    CDateTimeValue v;
    v.Parse(text);
    return v.IsValid();
}

void CDateTimeValue::Parse(const QString& text)
{
    Parse(text, KesApp().m_nTimeFormat);
}

void CDateTimeValue::Parse(const QString& text, int timeFormat)
{
    *this = Invalid();
    if (text.isEmpty())
        return;
    bool ok = false;
    if (timeFormat >= 1 && timeFormat <= 3)
        ok = ParseNumeric(text, timeFormat);
    else if (timeFormat == 0)
        ok = ParseLongDate(text, LoadLocaleFormats());
    // Formats outside 0 to 3 end here as well.
    if (!ok)
        *this = Invalid();
}

bool CDateTimeValue::ParseNumeric(const QString& text, int timeFormat)
{
    QString s = text.toLower();
    bool beforeChrist = false;
    // The search starts at index 1 because a number must come first. Removing the mark turns
    // "0044b.c./03/15" into "0044/03/15".
    const int era = s.indexOf(QLatin1String("b.c."), 1);
    if (era >= 1) {
        s.remove(era, 4);
        beforeChrist = true;
    }

    // The numbers of "%d/%d/%d %d:%d:%d", as far as the text follows that form.
    static constexpr char kSeparators[6] = {0, '/', '/', ' ', ':', ':'};
    // The zeros give a date without a time midnight.
    long n[6] = {};
    int count = 0;
    int pos = 0;
    int end = 0;  // just past the last number read
    // count ends as the numbers read: "2024/03/05 10:30" stops at 5 and is rejected below, as a
    // time needs its seconds.
    for (; count < 6; ++count) {
        const char sep = kSeparators[count];
        if (sep == ' ') {
            while (pos < s.size() && s[pos].isSpace())
                ++pos;
        } else if (sep != 0) {
            if (pos >= s.size() || s[pos] != QLatin1Char(sep))
                break;
            ++pos;
        }
        if (!ReadSignedNumber(s, pos, n[count]))
            break;
        // Kept apart from pos, which may have moved over a separator that no number followed; that
        // separator must still count as leftover text.
        end = pos;
    }
    // Three or six numbers and nothing but blanks after them; anything else is no date.
    if ((count != 3 && count != 6) || !s.mid(end).trimmed().isEmpty())
        return false;

    long y = 0, m = 0, d = 0;
    switch (timeFormat) {
    case 1: y = n[0], m = n[1], d = n[2]; break;
    case 2: m = n[0], d = n[1], y = n[2]; break;
    default: d = n[0], m = n[1], y = n[2]; break;
    }
    if (beforeChrist)
        y = -y;
    // Only checks that the values fit their fields. "2024/13/05" passes with month 13, and IsValid
    // is what turns it down.
    if (!InRange(y, -32767, 32767) || !InRange(m, 0, 65535) || !InRange(d, 0, 65535))
        return false;
    for (int i = 3; i < 6; ++i) {
        if (!InRange(n[i], 0, 65535))
            return false;
    }
    // Fields are written after the last check, so a false return leaves the object unchanged.
    year = static_cast<std::int16_t>(y);
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(d);
    hour = static_cast<std::uint16_t>(n[3]);
    minute = static_cast<std::uint16_t>(n[4]);
    second = static_cast<std::uint16_t>(n[5]);
    fraction = 0;
    return true;
}

bool CDateTimeValue::ParseLongDate(const QString& text, const LocaleFormats& lf)
{
    // Month and day start at 0, which the final range check refuses, so a pattern that supplies
    // neither cannot succeed.
    long y = INVALID_YEAR, m = 0, d = 0, h = 0, mi = 0, s = 0;
    int pos = 0;
    int pp = 0;
    for (QString token = NextFormatToken(lf.longDate, pp); !token.isEmpty(); token = NextFormatToken(lf.longDate, pp)) {
        const QString t = token.toLower();
        if (t == QLatin1String("mmmm") || t == QLatin1String("mmm")) {
            const QString word = ReadWord(text, pos, 64);
            if (word.isEmpty())
                return false;
            m = 0;
            for (int i = 0; i < 12 && m == 0; ++i) {
                // "mmmm" needs the whole name, "mmm" compares up to three letters and takes the
                // first month that fits: "Jun" gives June.
                const bool match = t.size() == 4 ? word.compare(lf.months[i], Qt::CaseInsensitive) == 0
                                                 : lf.months[i].startsWith(word.left(3), Qt::CaseInsensitive);
                if (match)
                    m = i + 1;
            }
            if (m == 0)
                return false;  // not a month of this locale
        } else if (t == QLatin1String("mm") || t == QLatin1String("m") || t == QLatin1String("dd") || t == QLatin1String("d")) {
            // Skips whatever stands before the number, so differing separators do no harm. A minus
            // is skipped too and makes nothing negative.
            SkipNonDigits(text, pos);
            long v = 0;
            if (!ReadNumber(text, pos, v))
                return false;
            (t[0] == QLatin1Char('m') ? m : d) = v;
        } else if (t == QLatin1String("dddd") || t == QLatin1String("ddd")) {
            // The weekday is passed over and not checked against the date.
            while (pos < text.size() && (text[pos].isLetter() || IsBlank(text[pos])))
                ++pos;
        } else if (t == QLatin1String("yyyy") || t == QLatin1String("yy") || t == QLatin1String("y")) {
            SkipNonDigits(text, pos);
            // The digits typed matter, not just the value: under "yy", "24" becomes 2024 but
            // "0024" stays 24.
            const int start = pos;
            if (!ReadNumber(text, pos, y))
                return false;
            // Two digits of a short year: 00 to 29 are this century's, 30 to 99 the last one's.
            if (t == QLatin1String("yy") && pos - start <= 2)
                y += y < 30 ? 2000 : 1900;
            SkipBlanks(text, pos);
            // FormatLongDate puts a blank before the era, hence the skip above. "44 B.C." gives
            // -44.
            if (StartsWithAt(text, pos, QStringLiteral("B.C."))) {
                y = -y;
                pos += 4;
            } else if (StartsWithAt(text, pos, QStringLiteral("BC"))) {
                y = -y;
                pos += 2;
            }
        } else if (t[0] == QLatin1Char('\'') || t[0] == QLatin1Char('"')) {
            SkipLiteral(text, pos, token.mid(1));
        } else {
            SkipLiteral(text, pos, token);
        }
    }

    // An optional time of day: all three numbers, then a designator of a 12-hour clock.
    SkipBlanks(text, pos);
    // Text left over must be a complete time; without one the time stays 0:00:00.
    if (pos < text.size()) {
        const QChar sep = lf.timeSeparator.isNull() ? QLatin1Char(':') : lf.timeSeparator;
        if (!ReadNumber(text, pos, h) || pos >= text.size() || text[pos] != sep)
            return false;
        ++pos;
        if (!ReadNumber(text, pos, mi) || pos >= text.size() || text[pos] != sep)
            return false;
        ++pos;
        if (!ReadNumber(text, pos, s))
            return false;
        SkipBlanks(text, pos);
        // 1 pm becomes 13 and 12 pm stays 12, while 12 am becomes 0. A designator is accepted on a
        // 24-hour clock too.
        if (StartsWithAt(text, pos, lf.pm)) {
            if (h < 12)
                h += 12;
            pos += lf.pm.size();
        } else if (StartsWithAt(text, pos, lf.am)) {
            if (h == 12)
                h = 0;
            pos += lf.am.size();
        }
        SkipBlanks(text, pos);
        if (pos < text.size())
            return false;
    }

    // The day is held to 31 whatever the month, so 31 February passes here and fails in IsValid.
    if (!InRange(y, -32767, 32767) || !InRange(m, 1, 12) || !InRange(d, 1, 31) || !InRange(h, 0, 23) ||
        !InRange(mi, 0, 59) || !InRange(s, 0, 59))
        return false;
    year = static_cast<std::int16_t>(y);
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(d);
    hour = static_cast<std::uint16_t>(h);
    minute = static_cast<std::uint16_t>(mi);
    second = static_cast<std::uint16_t>(s);
    fraction = 0;
    return true;
}
