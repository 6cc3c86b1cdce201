#pragma once

#include <QString>

#include <cstdint>

class QLocale;

// The program's date and time: the value of every date column, the text shown for it and the
// parser of what the user types into a date field.
//
// The layout is the ODBC timestamp structure (year, month, day, hour, minute, second as 16-bit
// numbers, the year signed, then a 32-bit fraction), so a value is exchanged with the
// database as it stands. Negative years are years before Christ. Two values are special:
// year 321, month 1, day 1 is the empty date (it formats as the empty text; stored dates
// without a value hold 0321-01-01 01:01:01), and year -32768 is the invalid value that a
// text which does not parse gives.
//
// Texts follow the "TimeFormat" setting (0 the locale's long date, 1 y/m/d, 2 m/d/y, 3 d/m/y)
// and the "Time" setting (a time of day after the date). Months have their real lengths:
// 29 February exists in leap years only (the Gregorian rule, also before 1582).
class CDateTimeValue {
public:
    // What the locale gives for texts in format 0, read once per process.
    struct LocaleFormats {
        QString longDate = QStringLiteral("m/d/yyyy");  // d, m and y tokens and quoted texts, at most 127 characters
        QChar timeSeparator = QLatin1Char(':');          // between hours, minutes and seconds
        QString am = QStringLiteral("AM");              // designators of a 12-hour clock, at most 15 characters
        QString pm = QStringLiteral("PM");
        bool b24Hour = false;                           // false: a 12-hour clock
        bool bLeadingZero = false;                      // hours written with two digits
        QString months[12];                             // January first, at most 63 characters each
        QString days[7];                                // Monday first
    };
    // Where names come from when the locale has none: string ids 111 to 122 (months) and 123
    // to 129 (days, Monday first).
    using StringLoader = QString (*)(unsigned id);

    static constexpr std::int16_t INVALID_YEAR = -32768;

    // The empty date 0321-01-01 01:01:01.
    CDateTimeValue();
    // The parts, normalised; the fraction is 0.
    CDateTimeValue(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static CDateTimeValue EmptyDate();
    static CDateTimeValue Invalid();  // year -32768, all other parts 0

    // Brings every part into range: month 1..12, day 1..the month's length, hour up to 23,
    // minute and second up to 59, fraction 0; year -32768 becomes -32767.
    void Normalize();
    // Years 320 to 2500 and a day that exists, a time of day inside the day, fraction 0.
    bool IsValid() const;
    // Year 321, month 1, day 1, whatever the time.
    bool IsEmptyDate() const;

    // The display text by the "TimeFormat" and "Time" settings, or by the given ones.
    QString Format() const;
    QString Format(int timeFormat, bool withTime) const;
    // Sets the value from a text by the "TimeFormat" setting, or the given one. A null or
    // empty text, and any text that is not a date of the format, give the invalid value.
    void Parse(const QString& text);
    void Parse(const QString& text, int timeFormat);
    // True for a null or empty text, else whether the text parses to a valid value.
    static bool IsValidDateText(const QString& text);

    // The day's number in a continuous count (the proleptic Gregorian day number, day 0 a
    // Monday); 0 when the year is 0, the month outside 1..12 or the day outside 1..31.
    static long DayNumber(int year, int month, int day);
    // 0 Monday .. 6 Sunday: the index into the day names.
    static int DayOfWeek(int year, int month, int day);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

    // Text cursors of the parser; `pos` moves forward and never beyond the end.
    static void SkipNonDigits(const QString& text, int& pos);  // to the next digit or the end
    static void SkipDigits(const QString& text, int& pos);     // past a run of digits
    // Skips blanks, copies a run of letters (at most n - 2 of them) and skips the blanks after it.
    static QString ReadWord(const QString& text, int& pos, int n);
    // The next token of a long date pattern: a run of d, m or y (4 down to 1 letters, ignoring
    // case), a quoted text with its opening quote, or one character.
    static QString NextFormatToken(const QString& pattern, int& pos);

    // The locale data in use, read from the user's locale on first use.
    static const LocaleFormats& LoadLocaleFormats();
    // The locale data of a locale, names falling back to the strings.
    static LocaleFormats LocaleFormatsOf(const QLocale& locale, StringLoader loader);
    // Replaces the locale data of the process (tests, and a locale change); names it lacks
    // come from the strings.
    static void SetLocaleFormats(const LocaleFormats& formats);
    // Empty month and day names taken from the strings.
    static void FillMissingNames(LocaleFormats& formats, StringLoader loader);
    static void SetStringLoader(StringLoader loader);

    std::int16_t year;      // negative: before Christ
    std::uint16_t month;    // 1..12
    std::uint16_t day;      // 1..31
    std::uint16_t hour;     // 0..23
    std::uint16_t minute;   // 0..59
    std::uint16_t second;   // 0..59
    std::uint32_t fraction; // always 0

private:
    QString FormatLongDate(const LocaleFormats& lf, bool withTime) const;
    bool ParseNumeric(const QString& text, int timeFormat);
    bool ParseLongDate(const QString& text, const LocaleFormats& lf);
};

static_assert(sizeof(CDateTimeValue) == 16, "CDateTimeValue keeps the ODBC timestamp layout");
