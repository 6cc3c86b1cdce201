/*
 * Builds the SQL text of a collection database's schema and answers questions about its column
 * names. One constant table describes the system columns; the lookups by index, the name test and
 * the column list that ends KesData all read it. CreationStatements joins the column text of a
 * FieldLayout with that list, while the layout's index statements and the fixed ones come back as
 * lists of their own. The functions return text and run no statement, so the caller has to issue
 * the tables before the indexes on them.
 */
#include "CollectionSchema.h"

#include <array>

namespace {

struct SystemField {
    const char* name;
    int type;
    // Reaches the SQL for text columns alone; LONG and DATETIME are written without a size.
    int width;
};

// The position in this table is the SYSFIELD_ index, so the rows must keep the order of those
// constants. SYSFIELD_COUNT fixes the size: an extra row does not compile, but a missing one would
// compile and leave a last entry with a null name.
constexpr std::array<SystemField, SYSFIELD_COUNT> kSystemFields{{
    {"FileSize", SYSFIELD_TYPE_LONG, 4},
    {"ImageWidth", SYSFIELD_TYPE_LONG, 4},
    {"ImageHeight", SYSFIELD_TYPE_LONG, 4},
    {"BitsPerPixel", SYSFIELD_TYPE_LONG, 4},
    {"FileName", SYSFIELD_TYPE_CHAR, 64},
    {"FileCreator", SYSFIELD_TYPE_CHAR, 16},
    {"FileType", SYSFIELD_TYPE_CHAR, 32},
    {"VolumeName", SYSFIELD_TYPE_CHAR, 32},
    {"VolumeTime", SYSFIELD_TYPE_TIMESTAMP, -1},
    {"FileCreTime", SYSFIELD_TYPE_TIMESTAMP, -1},
    {"FileModTime", SYSFIELD_TYPE_TIMESTAMP, -1},
    {"RecModTime", SYSFIELD_TYPE_TIMESTAMP, -1},
    {"RecCreTime", SYSFIELD_TYPE_TIMESTAMP, -1},
}};

// Guards the three lookups by index. A negative index has to be caught here, before the cast to
// size_t turns it into a huge one.
bool InRange(int index) { return index >= 0 && index < SYSFIELD_COUNT; }

// Text, number and date fields of a fixed layout, numbered on from 1.
FieldLayout MakeLayout(int texts, int textWidth, int numbers, int dates, int indexed)
{
    FieldLayout layout;
    // One counter runs through the three loops, so the numbers go on across the kinds: 8 texts, 2
    // numbers and 2 dates give Field1 to Field8, NumField9, NumField10, DateField11 and
    // DateField12.
    int n = 0;
    for (int i = 0; i < texts; ++i)
        layout.columns += QStringLiteral("Field%1 TEXT(%2), ").arg(++n).arg(textWidth);
    for (int i = 0; i < numbers; ++i)
        layout.columns += QStringLiteral("NumField%1 LONG, ").arg(++n);
    for (int i = 0; i < dates; ++i)
        layout.columns += QStringLiteral("DateField%1 DATETIME, ").arg(++n);
    // Index names count from 0 with two digits while columns count from 1: with 16 texts and 4
    // numbers, i = 16 gives KesD16X on NumField17 and i = 20 gives KesD20X on DateField21. The
    // value of indexed must not exceed the number of columns, or a statement would name a column
    // that does not exist.
    for (int i = 0; i < indexed; ++i) {
        const QString column = i < texts ? QStringLiteral("Field%1").arg(i + 1)
                             : i < texts + numbers ? QStringLiteral("NumField%1").arg(i + 1)
                                                   : QStringLiteral("DateField%1").arg(i + 1);
        layout.indexStatements << QStringLiteral("CREATE INDEX KesD%1X ON KesData (%2)").arg(i, 2, 10, QLatin1Char('0')).arg(column);
    }
    return layout;
}

}  // namespace

QString GetSystemFieldName(int index) { return InRange(index) ? QLatin1String(kSystemFields[size_t(index)].name) : QString(); }
int GetSystemFieldType(int index) { return InRange(index) ? kSystemFields[size_t(index)].type : 0; }
int GetSystemFieldWidth(int index) { return InRange(index) ? kSystemFields[size_t(index)].width : 0; }

bool IsSystemField(const QString& name)
{
    // ID and TAGS are not in the table, so they give false.
    for (const SystemField& f : kSystemFields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList LayoutColumnNames(const QString& columns)
{
    QStringList names;
    // The separator is the one MakeLayout writes after each definition, and the empty piece behind
    // the last one is skipped. A piece without a usable name, such as "[]" or a word with no blank
    // after it, adds nothing.
    for (const QString& raw : columns.split(QLatin1String(", "), Qt::SkipEmptyParts)) {
        const QString definition = raw.trimmed();
        // A name in brackets may hold blanks, so it ends at the bracket: "[My Title] TEXT(20)"
        // gives "My Title".
        if (definition.startsWith(QLatin1Char('['))) {
            const qsizetype close = definition.indexOf(QLatin1Char(']'));
            if (close > 1)
                names << definition.mid(1, close - 1);
            continue;
        }
        const qsizetype blank = definition.indexOf(QLatin1Char(' '));
        if (blank > 0)
            names << definition.left(blank);
    }
    return names;
}

QString FixedLayoutColumnName(const QString& name)
{
    // Built at the first call and kept. The layouts number their columns differently, so the list
    // is their union: Field9 comes from the 16-text layout and NumField9 from the 8-text one, 28
    // names altogether.
    static const QStringList names = [] {
        QStringList all;
        for (int radio : {LAYOUT_7TEXT, LAYOUT_8TEXT_2NUM_2DATE, LAYOUT_16TEXT_4NUM_4DATE}) {
            FieldLayout layout;
            GetFixedLayout(radio, &layout);
            for (const QString& n : LayoutColumnNames(layout.columns))
                if (!all.contains(n))
                    all << n;
        }
        return all;
    }();
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

QString SystemColumnsSql()
{
    QStringList parts;
    for (const SystemField& f : kSystemFields) {
        switch (f.type) {
        case SYSFIELD_TYPE_CHAR: parts << QStringLiteral("%1 TEXT(%2)").arg(QLatin1String(f.name)).arg(f.width); break;
        case SYSFIELD_TYPE_LONG: parts << QStringLiteral("%1 LONG").arg(QLatin1String(f.name)); break;
        default: parts << QStringLiteral("%1 DATETIME").arg(QLatin1String(f.name)); break;
        }
    }
    // No separator follows the last column, because CreationStatements closes the bracket right
    // after this text.
    return parts.join(QLatin1String(", "));
}

QString LongTextLabelMarker(int number)
{
    if (number < 1 || number > 4)
        return QString();
    return QStringLiteral("***LongTextLabel%1***").arg(number);
}

int LongTextLabelKind(int number)
{
    // The kinds are 4, 8, 9 and 10, so they are looked up rather than computed from the number.
    static constexpr int kinds[] = {KIND_LONGTEXT_LABEL1, KIND_LONGTEXT_LABEL2, KIND_LONGTEXT_LABEL3, KIND_LONGTEXT_LABEL4};
    return number >= 1 && number <= 4 ? kinds[number - 1] : 0;
}

QString LongTextTableName(int number)
{
    // Numbers count from 0 here: 0 is the first long text, 1 gives KesLT01 and 99 gives KesLT99.
    if (number == 0)
        return QStringLiteral("KesText");
    if (number >= 1 && number <= 99)
        return QString::asprintf("KesLT%02d", number);
    return QString();
}

bool GetFixedLayout(int radio, FieldLayout* layout)
{
    // The last argument is the number of indexed columns. The 8-text layout indexes its texts but
    // not its numbers and dates; the 16-text layout indexes 16 + 4 + 4 = 24, which is every
    // column. For another control *layout stays as it was.
    switch (radio) {
    case LAYOUT_7TEXT: *layout = MakeLayout(7, 80, 0, 0, 7); return true;
    case LAYOUT_8TEXT_2NUM_2DATE: *layout = MakeLayout(8, 128, 2, 2, 8); return true;
    case LAYOUT_16TEXT_4NUM_4DATE: *layout = MakeLayout(16, 255, 4, 4, 24); return true;
    default: return false;
    }
}

QStringList RemovalStatements()
{
    // The list does not depend on which tables exist, so a drop may fail for an absent table
    // without that being an error.
    static const char* const tables[] = {"KesData", "KesInfo", "KesPath", "KesText", "KesThum", "KesKeys", "KesK2ID",
                                         "KesP2ID", "KesFols", "KesHKy", "KesPTIN", "KesENIN", "KesPT", "KesEN"};
    QStringList statements;
    for (const char* t : tables)
        statements << QStringLiteral("DROP TABLE %1").arg(QLatin1String(t));
    return statements;
}

QStringList CreationStatements(const QString& userColumns, bool longTextTable, bool thumbTable)
{
    QStringList s;
    // userColumns goes in unchanged between two lists, so it must be empty or end with ", " as
    // FieldLayout::columns does. "Title TEXT(20), " gives TAGS LONG, Title TEXT(20), FileSize LONG
    // and so on.
    s << QStringLiteral("CREATE TABLE KesData (ID LONG NOT NULL, TAGS LONG, ") + userColumns + SystemColumnsSql() + QStringLiteral(")");
    s << QStringLiteral("CREATE TABLE KesInfo(ID LONG , KIND LONG, DATA LONG, NAME TEXT(64), TVALUE MEMO)");
    s << QStringLiteral("CREATE TABLE KesPath(ID LONG NOT NULL, VOLUMENAME TEXT(32), LOCATION MEMO)");
    if (longTextTable)
        s << QStringLiteral("CREATE TABLE KesText(ID LONG NOT NULL, DESCTEXT LONGBINARY)");
    if (thumbTable)
        s << QStringLiteral("CREATE TABLE KesThum(ID LONG NOT NULL, THUMBDATA LONGBINARY)");
    s << QStringLiteral("CREATE TABLE KesKeys(KID LONG NOT NULL, KEYWORD TEXT(64) NOT NULL)");
    s << QStringLiteral("CREATE TABLE KesK2ID(ID LONG NOT NULL, KID LONG NOT NULL)");
    s << QStringLiteral("CREATE TABLE KesFols(PID LONG NOT NULL, PORTFOLIO TEXT(254) NOT NULL)");
    s << QStringLiteral("CREATE TABLE KesP2ID(ID LONG NOT NULL, PID LONG NOT NULL, SEQNO LONG NOT NULL, RFE LONG)");
    return s;
}

// Index names carry a "K" where the unique index would otherwise share its table's name, which
// engines refuse. Keywords and portfolios are unique by their identifier alone, so that a new
// identifier that is taken makes the insert fail and the next one is tried.
QString DataKeyIndexStatement()
{
    return QStringLiteral("CREATE UNIQUE INDEX KesDataK ON KesData(ID)");
}

QStringList FixedIndexStatements()
{
    // KesTextK and KesThumK are listed even when CreationStatements left their tables out, and
    // then fail. The unique pairs (ID,KID) and (PID,ID) let a record be linked at most once to the
    // same keyword or portfolio.
    return {
        QStringLiteral("CREATE UNIQUE INDEX KesPathK ON KesPath(ID)"),
        QStringLiteral("CREATE UNIQUE INDEX KesTextK ON KesText(ID)"),
        QStringLiteral("CREATE UNIQUE INDEX KesThumK ON KesThum(ID)"),
        QStringLiteral("CREATE UNIQUE INDEX KesKeysK ON KesKeys(KID)"),
        QStringLiteral("CREATE        INDEX KesKeysX ON KesKeys(KEYWORD)"),
        QStringLiteral("CREATE UNIQUE INDEX KesK2IDK ON KesK2ID(ID,KID)"),
        QStringLiteral("CREATE        INDEX KesK2IDX ON KesK2ID(KID)"),
        QStringLiteral("CREATE UNIQUE INDEX KesFolsK ON KesFols(PID)"),
        QStringLiteral("CREATE        INDEX KesFolsX ON KesFols(PORTFOLIO)"),
        QStringLiteral("CREATE UNIQUE INDEX KesP2IDK ON KesP2ID(PID,ID)"),
        QStringLiteral("CREATE        INDEX KesP2IDX ON KesP2ID(PID)"),
        QStringLiteral("CREATE        INDEX KesP2IDY ON KesP2ID(SEQNO)"),
    };
}
