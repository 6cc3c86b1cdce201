/*
 * Checks the date value class: its memory layout, limits, calendar arithmetic, and the conversion
 * to and from text. Most conversions are tested as a round trip, where Format makes a text, Parse
 * reads it back and Show compares the fields. Format 0 depends on locale formats held statically
 * by the class, so these tests call SetLocaleFormats before they use it, and the last set formats
 * stay in force afterwards. The validity of a date field depends in the same way on the time
 * format in theApp.
 */
#include "app/DateTimeValue.h"
#include "app/KesApp.h"

#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstddef>

using platform::framework::ResourceManager;

namespace {

using V = CDateTimeValue;

// Prints the fields as they are, without asking whether they form a valid date, so that clamped,
// empty and negative years can all be compared as plain text.
std::string Show(const V& v)
{
    return QString::asprintf("%d-%02u-%02u %02u:%02u:%02u", v.year, v.month, v.day, v.hour, v.minute, v.second).toStdString();
}

// An English long date "dddd, mmmm d, yyyy" on a 12-hour clock.
V::LocaleFormats English12()
{
    V::LocaleFormats lf;
    lf.longDate = QStringLiteral("dddd, mmmm d, yyyy");
    lf.b24Hour = false;
    lf.bLeadingZero = false;
    const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                            "August", "September", "October", "November", "December"};
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 12; ++i)
        lf.months[i] = QString::fromLatin1(months[i]);
    for (int i = 0; i < 7; ++i)
        lf.days[i] = QString::fromLatin1(days[i]);
    return lf;
}

TEST(DateTimeValueTest, KeepsTheOdbcTimestampLayout)
{
    // Size and offsets are fixed because the value has to match the ODBC timestamp structure in
    // memory: six 16-bit fields fill bytes 0 to 11 and the 32-bit fraction starts at 12.
    // Reordering or widening a field breaks this.
    EXPECT_EQ(sizeof(V), 16u);
    EXPECT_EQ(offsetof(V, year), 0u);
    EXPECT_EQ(offsetof(V, month), 2u);
    EXPECT_EQ(offsetof(V, second), 10u);
    EXPECT_EQ(offsetof(V, fraction), 12u);
    const V empty;
    EXPECT_TRUE(empty.IsEmptyDate());
    // The empty date is a marker with ordinary fields, not zeros, and a default-constructed value
    // already holds it.
    EXPECT_EQ(Show(empty), "321-01-01 01:01:01");
    EXPECT_EQ(V::Invalid().year, -32768);
    EXPECT_FALSE(V::Invalid().IsValid());
}

TEST(DateTimeValueTest, NormalizesAndValidatesWithRealMonthLengths)
{
    struct Norm {
        int y, m, d, h, mi, s;
        const char* expected;
    };
    // The constructor pulls each field to its nearest limit and carries nothing over: hour 24
    // becomes 23 and the day stays the same. The day is limited last by month and year, so 30
    // February gives 29 in 2000 but 28 in 1999 and 1900. Year -32768 becomes -32767, which keeps
    // the invalid marker out of reach of ordinary arguments.
    for (const Norm& c : {Norm{1999, 2, 30, 0, 0, 0, "1999-02-28 00:00:00"}, Norm{2000, 2, 30, 0, 0, 0, "2000-02-29 00:00:00"},
                          Norm{1900, 2, 29, 0, 0, 0, "1900-02-28 00:00:00"}, Norm{1998, 0, 0, 24, 60, 99, "1998-01-01 23:59:59"},
                          Norm{1998, 13, 31, 0, 0, 0, "1998-12-31 00:00:00"}, Norm{1998, 4, 31, 0, 0, 0, "1998-04-30 00:00:00"},
                          Norm{-32768, 1, 1, 0, 0, 0, "-32767-01-01 00:00:00"}})
        EXPECT_EQ(Show(V(c.y, c.m, c.d, c.h, c.mi, c.s)), c.expected);

    struct Valid {
        int y, m, d;
        bool valid;
    };
    // Years 320 to 2500 are valid, both ends included. Year 2100 is divisible by 100 but not by
    // 400, so it has no 29 February.
    for (const Valid& c : {Valid{319, 6, 1, false}, Valid{320, 6, 1, true}, Valid{2500, 6, 1, true}, Valid{2501, 6, 1, false},
                           Valid{1999, 2, 29, false}, Valid{2000, 2, 29, true}, Valid{2100, 2, 29, false},
                           Valid{1998, 0, 10, false}, Valid{1998, 10, 0, false}, Valid{1998, 13, 1, false}}) {
        // The fields are assigned one by one because the constructor would clamp them, and IsValid
        // would then never see the bad value.
        V v(2000, 1, 1);
        v.year = static_cast<std::int16_t>(c.y);
        v.month = static_cast<std::uint16_t>(c.m);
        v.day = static_cast<std::uint16_t>(c.d);
        EXPECT_EQ(v.IsValid(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    }
    V late(2000, 1, 1);
    late.hour = 24;
    EXPECT_FALSE(late.IsValid());
}

TEST(DateTimeValueTest, WeekdaysAreRightInEveryYear)
{
    struct Case {
        int y, m, d;
        int weekday;  // 0 Monday .. 6 Sunday
    };
    // The Gregorian rules are applied backwards as well, before their introduction in 1582. The
    // dates before 1900 and the year 320 catch arithmetic that holds only for recent years.
    for (const Case& c : {Case{1998, 12, 29, 1}, Case{2000, 1, 1, 5}, Case{1899, 12, 31, 6}, Case{1850, 1, 1, 1},
                          Case{2200, 6, 1, 6}, Case{2500, 1, 1, 4}, Case{320, 1, 1, 3}, Case{1582, 10, 15, 4},
                          Case{2024, 2, 29, 3}})
        EXPECT_EQ(V::DayOfWeek(c.y, c.m, c.d), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    // Two days apart across a year's end. A year or month that does not exist gives day number 0
    // instead of a count.
    EXPECT_EQ(V::DayNumber(2000, 1, 2) - V::DayNumber(1999, 12, 31), 2);
    EXPECT_EQ(V::DayNumber(0, 1, 1), 0);
    EXPECT_EQ(V::DayNumber(1998, 13, 1), 0);
}

TEST(DateTimeValueTest, NumericFormats)
{
    struct Case {
        int format;
        bool time;
        V value;
        const char* text;
    };
    // The format number chooses the order of the parts: 1 is year first, 2 month first, 3 day
    // first. A negative year is written as four digits with b.c. directly behind it, wherever the
    // year stands. An unknown format such as 7 gives an empty text.
    const Case cases[] = {
        {2, false, V(1998, 12, 29), "12/29/1998"},
        {2, true, V(1998, 12, 29, 14, 5, 9), "12/29/1998 14:05:09"},
        {3, false, V(1998, 12, 29), "29/12/1998"},
        {3, true, V(1998, 12, 29, 0, 0, 7), "29/12/1998 00:00:07"},
        {1, false, V(1998, 12, 29), "1998/12/29"},
        {1, true, V(1998, 12, 29, 23, 59, 59), "1998/12/29 23:59:59"},
        {1, false, V(-44, 3, 15), "0044b.c./03/15"},
        {2, false, V(-44, 3, 15), "03/15/0044b.c."},
        {7, false, V(1998, 12, 29), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Format(c.format, c.time), c.text) << c.format;
        // An empty text has no date to read back.
        if (!*c.text)
            continue;
        V back;
        back.Parse(QString::fromLatin1(c.text), c.format);
        // A text without a time must come back as midnight, so the expected value is rebuilt from
        // the date alone.
        EXPECT_EQ(Show(back), Show(c.time ? c.value : V(c.value.year, c.value.month, c.value.day))) << c.text;
    }
    // The empty date is shown as nothing in each of these formats, even when a time is asked for.
    // The second value has another time of day than the marker, yet its date 321-01-01 is enough
    // to make it blank.
    for (int format = 0; format <= 3; ++format) {
        EXPECT_EQ(V::EmptyDate().Format(format, true), "") << format;
        EXPECT_EQ(V(321, 1, 1, 12, 0, 0).Format(format, false), "") << format;
    }
}

TEST(DateTimeValueTest, TextsThatAreNoDateParseAsInvalid)
{
    struct Case {
        int format;
        const char* text;
        const char* expected;  // null: the invalid value
    };
    // A numeric text needs exactly three numbers, or six with a time, separated by slashes and
    // colons; blanks around it are ignored. Anything left over makes the whole text invalid, so no
    // half-read date is returned. The b.c. mark is read in either case and makes 0044 into -44.
    const Case cases[] = {
        {2, "12/29/1998", "1998-12-29 00:00:00"},
        {2, " 12/29/1998  ", "1998-12-29 00:00:00"},
        {2, "12/29/1998 14:05:09", "1998-12-29 14:05:09"},
        {2, "12/29", nullptr},                // two numbers
        {2, "12/29/1998 14:05", nullptr},     // five
        {2, "29.12.1998", nullptr},
        {2, "12-29-1998", nullptr},
        {2, "yesterday", nullptr},
        {2, "12/29/1998 and more", nullptr},
        {2, "12/29/1998/", nullptr},
        {2, "", nullptr},
        {2, "-1/29/1998", nullptr},
        {2, "99999999999/1/1998", nullptr},
        {1, "0044B.C./03/15", "-44-03-15 00:00:00"},
        {3, "29/12/1998", "1998-12-29 00:00:00"},
        {9, "12/29/1998", nullptr},
    };
    for (const Case& c : cases) {
        V v;
        v.Parse(QString::fromLatin1(c.text), c.format);
        if (c.expected)
            EXPECT_EQ(Show(v), c.expected) << c.text;
        else
            EXPECT_EQ(v.year, V::INVALID_YEAR) << c.text << " gave " << Show(v);
    }

    // What a date field accepts follows the settings.
    theApp.m_nTimeFormat = 2;
    struct Field {
        const char* text;
        bool ok;
    };
    // An empty field is accepted as no date. Being readable is not enough: 02/29/1999 has three
    // good numbers but names no real day, and 0319 and 0044b.c. lie before the first valid year,
    // 320.
    for (const Field& f : {Field{"", true}, Field{"12/29/1998", true}, Field{"02/29/1999", false}, Field{"02/29/2000", true},
                           Field{"00/10/1998", false}, Field{"12/29", false}, Field{"12/29/0319", false},
                           Field{"03/15/0044b.c.", false}})
        EXPECT_EQ(V::IsValidDateText(QString::fromLatin1(f.text)), f.ok) << f.text;
}

TEST(DateTimeValueTest, LongDateOfTheLocaleWithA12HourClock)
{
    V::SetLocaleFormats(English12());
    struct Case {
        V value;
        bool time;
        QString text;
    };
    // On the 12-hour clock 14 is shown as 2PM, 0 as 12AM and 12 as 12PM. The year before Christ is
    // padded to four places, which explains the extra blanks before 44.
    const Case cases[] = {
        {V(1998, 12, 29), false, "Tuesday, December 29, 1998"},
        {V(1998, 12, 29, 14, 5, 9), true, "Tuesday, December 29, 1998 2:05:09PM"},
        {V(1998, 12, 29, 0, 30, 0), true, "Tuesday, December 29, 1998 12:30:00AM"},
        {V(1998, 12, 29, 12, 0, 0), true, "Tuesday, December 29, 1998 12:00:00PM"},
        {V(-44, 3, 15), false, English12().days[V::DayOfWeek(-44, 3, 15)] + ", March 15,   44 B.C."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Format(0, c.time), c.text);
        V back;
        back.Parse(c.text, 0);
        EXPECT_EQ(Show(back), Show(c.time ? c.value : V(c.value.year, c.value.month, c.value.day))) << c.text.toStdString();
    }

    struct Parsed {
        const char* text;
        const char* expected;  // null: invalid
    };
    // The weekday is read but not compared with the date: 29 December 1998 is a Tuesday, yet
    // "monday" is accepted. Case does not matter, and 1:02:03 pm becomes hour 13. An unknown month
    // name or an incomplete time makes the text invalid.
    for (const Parsed& p : {Parsed{"monday, december 29, 1998", "1998-12-29 00:00:00"}, Parsed{"Tue, December 29, 1998 1:02:03 pm", "1998-12-29 13:02:03"},
                            Parsed{"Tuesday, Smarch 29, 1998", nullptr}, Parsed{"December, 1998", nullptr},
                            Parsed{"Tuesday, December 29, 1998 14:05", nullptr}, Parsed{"Tuesday, December 29, 1998 junk", nullptr}}) {
        V v;
        v.Parse(QString::fromLatin1(p.text), 0);
        if (p.expected)
            EXPECT_EQ(Show(v), p.expected) << p.text;
        else
            EXPECT_EQ(v.year, V::INVALID_YEAR) << p.text << " gave " << Show(v);
    }

    // Other tokens: short names, padded numbers, quoted text, the two-digit year.
    V::LocaleFormats lf = English12();
    // Quoted text is copied without its quotes and must be passed over again when parsing. The
    // year has two digits here, so the parser has to choose the century: 05 is read as 2005 and 98
    // as 1998.
    lf.longDate = QStringLiteral("ddd dd-mmm-yy 'week'");
    lf.b24Hour = true;
    lf.bLeadingZero = true;
    V::SetLocaleFormats(lf);
    EXPECT_EQ(V(2005, 3, 7, 8, 9, 10).Format(0, true), "Mon 07-Mar-05 week 08:09:10");
    V v;
    v.Parse(QStringLiteral("Mon 07-Mar-05 week 08:09:10"), 0);
    EXPECT_EQ(Show(v), "2005-03-07 08:09:10");
    v.Parse(QStringLiteral("Sat 07-Mar-98 week"), 0);
    EXPECT_EQ(Show(v), "1998-03-07 00:00:00");
}

TEST(DateTimeValueTest, NamesComeFromTheStringsWhenTheLocaleHasNone)
{
    ResourceManager::Instance().SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
    ASSERT_EQ(ResourceManager::Instance().LoadLanguageBundle(0), 0);
    // With the name arrays empty, Format has to fetch the names through this loader, so the bundle
    // must be loaded before.
    V::SetStringLoader(&LoadKesString);
    V::LocaleFormats lf;  // no names at all
    lf.longDate = QStringLiteral("dddd d mmmm yyyy");
    V::SetLocaleFormats(lf);
    // Sunday with December and Monday with January are the two ends of both name lists, where an
    // index off by one would show.
    EXPECT_EQ(V(1998, 12, 27).Format(0, false), "Sunday 27 December 1998");
    EXPECT_EQ(V(1998, 1, 26).Format(0, false), "Monday 26 January 1998");

    // A real locale's pattern, translated from Qt's letters.
    const V::LocaleFormats de = V::LocaleFormatsOf(QLocale(QLocale::German, QLocale::Germany), nullptr);
    // Only the round trip is compared, since the exact German text depends on Qt's locale data.
    V::SetLocaleFormats(de);
    V v;
    v.Parse(V(1998, 12, 29, 14, 5, 9).Format(0, true), 0);
    EXPECT_EQ(Show(v), "1998-12-29 14:05:09") << V(1998, 12, 29, 14, 5, 9).Format(0, true).toStdString();
}

TEST(DateTimeValueTest, TextCursors)
{
    const QString text = QStringLiteral("  Decemberish  29x");
    int pos = 0;
    // The cursor passes the whole word and the blanks after it, even though only four letters are
    // returned: "Decemberish" ends at 13 and the digits start at 15. SkipNonDigits therefore has
    // nothing left to skip.
    EXPECT_EQ(V::ReadWord(text, pos, 6), "Dece");  // n - 2 letters kept
    EXPECT_EQ(pos, 15);
    V::SkipNonDigits(text, pos);
    EXPECT_EQ(pos, 15);
    V::SkipDigits(text, pos);
    EXPECT_EQ(pos, 17);

    const QString pattern = QStringLiteral("DDDDd.MMMyy\"it's\"'open");
    QStringList tokens;
    int p = 0;
    // An empty token marks the end of the pattern. A quoted token keeps its opening quote, which
    // tells it from a date token, but loses the closing one. An apostrophe inside double quotes is
    // plain text, and a quote that is never closed runs to the end.
    for (QString t = V::NextFormatToken(pattern, p); !t.isEmpty(); t = V::NextFormatToken(pattern, p))
        tokens << t;
    EXPECT_EQ(tokens.join('|'), "DDDD|d|.|MMM|yy|\"it's|'open");
}

}  // namespace
