/*
 * Holds a list of custom table fields in four parallel arrays and turns it into column and index
 * SQL, or into one text value for the profile. Fields come in through Append, both from a caller
 * and from LoadFieldsPart, and it drops a size or indexed flag that the type does not have. Names
 * and types are not judged on that path; BuildColumnsSql judges them before any SQL is handed out.
 * Saving goes through FieldsPart and StoredValue, reading back through ParseStoredValue and
 * LoadFieldsPart. Stored designs sit in numbered slots scanned from 0 upwards, and the scans
 * differ in which slot ends them.
 */
#include "FieldDesign.h"

#include "platform/framework/FormatMessage.h"
#include "platform/registry/Profile.h"

#include <algorithm>
#include <cstdio>

namespace {

// The words of SQL that no field may be named, kept as one text as the designer always has.
const char* const kReservedWords =
    "ABSOLUTE,ACTION,ADA,ADD,ALL,ALLOCATE,ALTER,AND,ANY,ARE,AS,ASC,ASSERTION,AT,AUTHORIZATION,AVG,BEGIN,BETWEEN,"
    "BIT,BIT_LENGTH,BOTH,BY,CASCADE,CASCADED,CASE,CAST,CATALOG,CHAR,CHAR_LENGTH,CHARACTER,CHARACTER_LENGTH,CHECK,"
    "CLOSE,COALESCE,COLLATE,COLLATION,COLUMN,COMMIT,CONNECT,CONNECTION,CONSTRAINT,CONSTRAINTS,CONTINUE,CONVERT,"
    "CORRESPONDING,COUNT,CREATE,CROSS,CURRENT,CURRENT_DATE,CURRENT_TIME,CURRENT_TIMESTAMP,CURRENT_USER,CURSOR,DATE,"
    "DAY,DEALLOCATE,DEC,DECIMAL,DECLARE,DEFAULT,DEFERRABLE,DEFERRED,DELETE,DESC,DESCRIBE,DESCRIPTOR,DIAGNOSTICS,"
    "DISCONNECT,DISTINCT,DOMAIN,DOUBLE,DROP,ELSE,END,END-EXEC,ESCAPE,EXCEPT,EXCEPTION,EXEC,EXECUTE,EXISTS,EXTERNAL,"
    "EXTRACT,FALSE,FETCH,FIRST,FLOAT,FOR,FOREIGN,FORTRAN,FOUND,FROM,FULL,GET,GLOBAL,GO,GOTO,GRANT,GROUP,HAVING,HOUR,"
    "IDENTITY,IMMEDIATE,IN,INCLUDE,INDEX,INDICATOR,INITIALLY,INNER,INPUT,INSENSITIVE,INSERT,INT,INTEGER,INTERSECT,"
    "INTERVAL,INTO,IS,ISOLATION,JOIN,KEY,LANGUAGE,LAST,LEADING,LEFT,LEVEL,LIKE,LOCAL,LOWER,MATCH,MAX,MIN,MINUTE,"
    "MODULE,MONTH,NAMES,NATIONAL,NATURAL,NCHAR,NEXT,NO,NONE,NOT,NULL,NULLIF,NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,"
    "OPTION,OR,ORDER,OUTER,OUTPUT,OVERLAPS,PAD,PARTIAL,PASCAL,PLI,POSITION,PRECISION,PREPARE,PRESERVE,PRIMARY,PRIOR,"
    "PRIVILEGES,PROCEDURE,PUBLIC,READ,REAL,REFERENCES,RELATIVE,RESTRICT,REVOKE,RIGHT,ROLLBACK,ROWS,SCHEMA,SCROLL,"
    "SECOND,SECTION,SELECT,SESSION,SESSION_USER,SET,SIZE,SMALLINT,SOME,SPACE,SQL,SQLCA,SQLCODE,SQLERROR,SQLSTATE,"
    "SQLWARNING,SUBSTRING,SUM,SYSTEM_USER,TABLE,TEMPORARY,THEN,TIME,TIMESTAMP,TIMEZONE_HOUR,TIMEZONE_MINUTE,TO,"
    "TRAILING,TRANSACTION,TRANSLATE,TRANSLATION,TRIM,TRUE,UNION,UNIQUE,UNKNOWN,UPDATE,UPPER,USAGE,USER,USING,VALUE,"
    "VALUES,VARCHAR,VARYING,VIEW,WHEN,WHENEVER,WHERE,WITH,WORK,WRITE,YEAR,ZONE";

// Names the statements above cannot carry on the program's engines: the key column, the type
// words of the schema's statements (rewritten even where they name a column), the words
// SQLite and PostgreSQL reserve beyond the list, and the engines' own row columns.
const char* const kEngineWords =
    "ID,LONG,MEMO,TEXT,LONGBINARY,DATETIME,"
    "ABORT,ANALYSE,ANALYZE,ARRAY,ASYMMETRIC,ATTACH,AUTOINCREMENT,BINARY,CONCURRENTLY,CONFLICT,CURRENT_CATALOG,"
    "CURRENT_ROLE,CURRENT_SCHEMA,DETACH,DO,EXCLUSIVE,EXPLAIN,FREEZE,GLOB,IF,IGNORE,ILIKE,INDEXED,ISNULL,LATERAL,"
    "LIMIT,LOCALTIME,LOCALTIMESTAMP,NOTHING,NOTNULL,OFFSET,OVER,PLACING,PRAGMA,RAISE,RECURSIVE,REGEXP,REINDEX,"
    "RENAME,REPLACE,RETURNING,ROW,SIMILAR,SYMMETRIC,TABLESAMPLE,TEMP,TRIGGER,VACUUM,VARIADIC,VERBOSE,VIRTUAL,"
    "WINDOW,WITHOUT,"
    "ROWID,OID,_ROWID_,CTID,XMIN,XMAX,CMIN,CMAX,TABLEOID,KES_ROW_ID_";

// Compares whole words only, so "Dates" passes although DATE is listed. The lists are joined
// string literals: each literal but the last must end in a comma, or the words on both sides of
// the break fuse into one and neither is found.
bool InList(const QString& name, const char* words)
{
    for (const QString& word : QString::fromLatin1(words).split(QLatin1Char(',')))
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Bounds the scans of the store, which otherwise end only at a slot that is absent, empty or
// unreadable, depending on the method.
constexpr int kMaxSlots = 10000;  // slots read at most when looking for a free one

}  // namespace

// Returns the first match. BuildColumnsSql relies on that to spot the later one of two equal
// names.
int CFieldDesign::Find(const QString& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The four arrays must grow together, since a field is known only by its index in them.
void CFieldDesign::Append(const QString& name, int type, int size, bool indexed)
{
    m_names << name;
    m_types << std::int16_t(type);
    m_sizes << std::int16_t(type == FIELD_TYPE_TEXT ? size : 0);
    m_indexed << std::int16_t(type != FIELD_TYPE_BIT && indexed ? 1 : 0);
    // The cost is taken from the size just stored, not from the argument, so that RemoveAt later
    // subtracts the same amount. Text of size 80 adds 85; a date passed with size 80 is stored
    // with size 0 and adds 20.
    m_nRowSize += FieldCost(type, m_sizes.back());
}

void CFieldDesign::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Subtracted first, while the type and size are still at this index.
    m_nRowSize -= FieldCost(m_types[index], m_sizes[index]);
    m_names.removeAt(index);
    m_types.removeAt(index);
    m_sizes.removeAt(index);
    m_indexed.removeAt(index);
}

// Both indexes must exist. The row size stays as it is, because a sum does not depend on order.
void CFieldDesign::Swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount() || a == b)
        return;
    m_names.swapItemsAt(a, b);
    m_types.swapItemsAt(a, b);
    m_sizes.swapItemsAt(a, b);
    m_indexed.swapItemsAt(a, b);
}

void CFieldDesign::Clear()
{
    m_names.clear();
    m_types.clear();
    m_sizes.clear();
    m_indexed.clear();
    m_nRowSize = 0;
}

// Counting the value 1 is enough because Append and SetIndexed write nothing but 0 or 1.
int CFieldDesign::CountIndexed() const
{
    return int(std::count(m_indexed.begin(), m_indexed.end(), std::int16_t(1)));
}

// Keeps the rule that a yes/no field is never indexed, even when the caller asks for it; an index
// out of range is ignored.
void CFieldDesign::SetIndexed(int index, bool indexed)
{
    if (index >= 0 && index < GetCount())
        m_indexed[index] = std::int16_t(indexed && m_types[index] != FIELD_TYPE_BIT ? 1 : 0);
}

int CFieldDesign::FieldCost(int type, int size)
{
    switch (type) {
    case FIELD_TYPE_TEXT: return size + 5;
    case FIELD_TYPE_DATETIME: return 20;
    case FIELD_TYPE_LONG: case FIELD_TYPE_BIT: return 8;
    default: return 0;
    }
}

// Spelled out as ASCII ranges because QChar::isLetter would also accept accented and non-Latin
// letters.
bool CFieldDesign::IsNameCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool CFieldDesign::IsReservedName(const QString& name)
{
    return name.compare(QLatin1String("TAGS"), Qt::CaseInsensitive) == 0 || IsSystemField(name)
        || InList(name, kReservedWords) || InList(name, kEngineWords);
}

QString CFieldDesign::CheckedName(const QString& name, bool* wrapped)
{
    // Cut before the test, so the name that is judged is the one that will be used.
    const QString cut = name.left(FIELD_NAME_MAX_LENGTH);
    // The test for empty comes first because front() needs at least one character. "Date" becomes
    // "_Date_" and "2ndOwner" becomes "_2ndOwner_"; an empty name stays empty and is left to the
    // caller.
    const bool wrap = !cut.isEmpty() && (IsReservedName(cut) || cut.front().isDigit());
    if (wrapped)
        *wrapped = wrap;
    return wrap ? QLatin1Char('_') + cut + QLatin1Char('_') : cut;
}

bool CFieldDesign::BuildColumnsSql(FieldLayout* layout, QString* reason) const
{
    // Lets each check store its reason, if one is wanted, and return false in a single statement.
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (GetCount() == 0)
        return fail(QStringLiteral("The design has no fields."));
    // Built apart from *layout, so a design refused halfway leaves the caller's layout untouched.
    FieldLayout result;
    for (int i = 0; i < GetCount(); ++i) {
        // The length limit has two characters to spare for the underscores of CheckedName: a
        // 31-character name that begins with a digit is 33 long once wrapped.
        const QString& name = m_names[i];
        // A name reaches the statements as it stands, so it must be one every engine takes:
        // letters, digits and underscores, not a digit first, no reserved word, not twice.
        if (name.isEmpty() || name.size() > FIELD_NAME_MAX_LENGTH + 2
            || !std::all_of(name.begin(), name.end(), [](QChar c) { return IsNameCharacter(c) || c == QLatin1Char('_'); }))
            return fail(QStringLiteral("The field name \"%1\" cannot be used.").arg(name));
        if (name.front().isDigit() || IsReservedName(name))
            return fail(QStringLiteral("The field name \"%1\" is reserved.").arg(name));
        // Find gives the first field of that name, so at the second of two equal names it returns
        // a smaller index than i.
        if (Find(name) != i)
            return fail(QStringLiteral("The field name \"%1\" is used twice.").arg(name));
        QString type;
        switch (m_types[i]) {
        case FIELD_TYPE_TEXT:
            if (m_sizes[i] < 1 || m_sizes[i] > FIELD_TEXT_MAX_SIZE)
                return fail(QStringLiteral("The text field \"%1\" needs a size from 1 to 255.").arg(name));
            type = QStringLiteral(" TEXT(%1)").arg(m_sizes[i]);
            break;
        case FIELD_TYPE_DATETIME: type = QStringLiteral(" DATETIME"); break;
        case FIELD_TYPE_LONG: type = QStringLiteral(" LONG"); break;
        case FIELD_TYPE_BIT: type = QStringLiteral(" BIT"); break;
        default: return fail(QStringLiteral("The field \"%1\" has an unknown type.").arg(name));
        }
        // Each column ends in a comma and a blank, the last one too. Title as text of 80 followed
        // by the date Taken gives "[Title] TEXT(80), [Taken] DATETIME, ".
        result.columns += QLatin1Char('[') + name + QLatin1Char(']') + type + QStringLiteral(", ");
        // The index is named after the field's position, which keeps index names distinct within
        // the design: an indexed Title at position 0 gives "CREATE INDEX KesD0X ON
        // KesData(Title)".
        if (m_indexed[i] && m_types[i] != FIELD_TYPE_BIT)
            result.indexStatements << QStringLiteral("CREATE INDEX KesD%1X ON KesData(%2)").arg(i).arg(name);
    }
    // The caller's design name is carried over, since the assignment below replaces the whole
    // layout.
    result.designName = layout->designName;
    *layout = result;
    return true;
}

// The indexed flag is written before the size, and LoadFieldsPart reads the numbers in that order.
QString CFieldDesign::FieldsPart() const
{
    QString part;
    for (int i = 0; i < GetCount(); ++i)
        part += QStringLiteral("[%1]%2,%3,%4;").arg(m_names[i]).arg(m_types[i]).arg(m_indexed[i]).arg(m_sizes[i]);
    return part;
}

void CFieldDesign::LoadFieldsPart(const QString& fields)
{
    // The old fields go even when the text holds no field at all, so an empty text leaves an empty
    // design.
    Clear();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = fields.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        const qsizetype close = fields.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const qsizetype end = fields.indexOf(QLatin1Char(';'), close + 1);
        if (end < 0)
            break;
        // Takes the semicolon along. In "[Title]0,1,80;" the brackets are at 0 and 6 and the
        // semicolon at 13, so seven characters from position 7 give "0,1,80;".
        const QByteArray numbers = fields.mid(close + 1, end - close).toLatin1();
        int type = 0, indexed = 0, size = 0;
        // A field without three numbers ends the reading; the fields before it are kept.
        if (std::sscanf(numbers.constData(), "%d,%d,%d;", &type, &indexed, &size) != 3)
            break;
        // Going through Append restores the array rules and the row size whatever the stored
        // numbers say.
        Append(fields.mid(open + 1, close - open - 1), type, size, indexed != 0);
        pos = end + 1;
    }
}

QString CFieldDesign::ProposeName(const QString& format) const
{
    // The usual case: with two fields the format is tried with 3.
    const QString first = platform::framework::FormatMessageText(format, GetCount() + 1);
    if (Find(first) < 0)
        return first;
    int highest = GetCount();
    for (const QString& name : m_names) {
        // The number is looked for after the first five characters. With names such as Field2 and
        // Field3, the count proposes Field3, which is taken; the highest number is 3, so Field4
        // comes next. Names without a number there do not count.
        if (name.size() <= 5)
            continue;
        int n = 0;
        if (std::sscanf(name.mid(5).toUtf8().constData(), "%d", &n) == 1)
            highest = std::max(highest, n);
    }
    const QString next = platform::framework::FormatMessageText(format, highest + 1);
    // If this one is taken as well, the first proposal is returned although it is in use, so a
    // caller must still check the name.
    return Find(next) < 0 ? next : first;
}

QString CFieldDesign::ListLine(int index, const QStringList& typeTexts) const
{
    if (index < 0 || index >= GetCount())
        return QString();
    const int type = m_types[index];
    QString line = m_names[index] + (m_indexed[index] ? QLatin1Char('*') : QLatin1Char(' ')) + QLatin1Char('\t');
    // A type without a text, as a stored design may hold, is shown as its number.
    line += type >= 0 && type < typeTexts.size() ? typeTexts[type] : QString::number(type);
    if (type == FIELD_TYPE_TEXT)
        line += QStringLiteral("(%1)").arg(m_sizes[index]);
    return line;
}

// ---- stored designs -----------------------------------------------------------------------------

QString CFieldDesign::SlotEntry(int slot)
{
    return QString::asprintf(DBTEMPLATE_ENTRY_FORMAT, slot);
}

bool CFieldDesign::ParseStoredValue(const QString& value, QString* name, QString* fields)
{
    if (!value.startsWith(QLatin1Char('\'')))
        return false;
    const qsizetype close = value.indexOf(QLatin1Char('\''), 1);
    // Position 1 would mean an empty name and -1 no second quote. In 'Photos'[Title]0,1,80; the
    // quote is at 7, so the name is six characters and the fields start at 8.
    if (close < 2)
        return false;
    if (name)
        *name = value.mid(1, close - 1);
    if (fields)
        *fields = value.mid(close + 1);
    return true;
}

std::vector<StoredDesign> CFieldDesign::ReadStoredDesigns(const platform::registry::Profile& profile)
{
    std::vector<StoredDesign> designs;
    const QString section = QLatin1String(DBTEMPLATES_SECTION);
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        StoredDesign d;
        d.slot = slot;
        // An absent slot reads as an empty string, which does not parse, so the same test ends the
        // list there.
        if (!ParseStoredValue(profile.GetString(section, SlotEntry(slot), QString()), &d.name, &d.fields))
            break;
        designs.push_back(d);
    }
    return designs;
}

bool CFieldDesign::Save(platform::registry::Profile& profile, const QString& designName) const
{
    // A quote in the name would end it early when ParseStoredValue reads the value back.
    if (GetCount() == 0 || designName.contains(QLatin1Char('\'')))
        return false;
    const QString section = QLatin1String(DBTEMPLATES_SECTION);
    // A stored design of the same name is replaced in place, wherever it is; otherwise the
    // first empty or unreadable slot is filled. Looking past gaps keeps one name in one slot.
    int freeSlot = -1;
    int slot = 0;
    for (; slot < kMaxSlots; ++slot) {
        // A default that no stored design can equal tells an absent entry, which ends the scan,
        // from an empty one, which is a gap to fill.
        const QString missing = QStringLiteral("\x01");
        const QString value = profile.GetString(section, SlotEntry(slot), missing);
        if (value == missing)
            break;
        QString name;
        if (!ParseStoredValue(value, &name, nullptr)) {
            if (freeSlot < 0)
                freeSlot = slot;
            continue;
        }
        // With 'A' in slot 0, slot 1 empty, 'B' in slot 2 and slot 3 absent, saving "b" replaces
        // slot 2 while saving "C" fills slot 1.
        if (name.compare(designName, Qt::CaseInsensitive) == 0) {
            freeSlot = slot;
            break;
        }
    }
    // No gap and no such name: the scan's end is the new slot.
    if (freeSlot < 0)
        freeSlot = slot;
    return profile.WriteString(section, SlotEntry(freeSlot), StoredValue(designName));
}

int CFieldDesign::FindStoredSlot(const platform::registry::Profile& profile, const QString& designName)
{
    const QString section = QLatin1String(DBTEMPLATES_SECTION);
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const QString value = profile.GetString(section, SlotEntry(slot), QString());
        // Only an empty slot ends this scan; a filled one that does not parse is passed over,
        // unlike in ReadStoredDesigns.
        if (value.isEmpty())
            break;
        QString name;
        if (ParseStoredValue(value, &name, nullptr) && name.compare(designName, Qt::CaseInsensitive) == 0)
            return slot;
    }
    return -1;
}

bool CFieldDesign::DeleteStored(platform::registry::Profile& profile, int slot)
{
    // The test on slot lets the -1 of FindStoredSlot come in and fail without a write.
    return slot >= 0 && profile.WriteString(QLatin1String(DBTEMPLATES_SECTION), SlotEntry(slot), QString());
}
