/*
 * Opens a query over KesData and keeps beside its rows the column descriptions, the labels and two
 * lists of record identifiers. Open describes the result, binds a value for the columns it can
 * hold, runs the query and fills the table from identifier to row that the moves depend on. The
 * full list holds what the query gave; searches shrink the visible one. Edits go through the
 * SetField methods into the bound values, and Update writes the row and then, in server mode,
 * stamps the collection, which CheckForChanges compares to notice the changes of others.
 */
#include "KesSet.h"

#include "CollectionDatabase.h"
#include "Info.h"
#include "LongTextSet.h"
#include "P2D.h"
#include "RecordOperations.h"

#include "app/DateTimeValue.h"
#include "app/KesAppBase.h"
#include "app/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include "platform/odbc/Statement.h"

#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>

using platform::odbc::Error;
using platform::odbc::OpenType;
using platform::odbc::Timestamp;

namespace {

const QString kFromKesData = QStringLiteral("FROM KesData");
constexpr int kTextBuffer = 255;  // characters a text value holds

// The ODBC 3 codes of the same types as the program's ODBC 2 codes, and wide characters as
// narrow ones.
int ProgramType(int sqlType)
{
    switch (sqlType) {
    case SQL_TYPE_DATE: return CKesSet::TYPE_DATE;
    case SQL_TYPE_TIME: return CKesSet::TYPE_TIME;
    case SQL_TYPE_TIMESTAMP: return CKesSet::TYPE_TIMESTAMP;
    case SQL_WCHAR: return CKesSet::TYPE_CHAR;
    case SQL_WVARCHAR: return CKesSet::TYPE_VARCHAR;
    case SQL_WLONGVARCHAR: return CKesSet::TYPE_LONGVARCHAR;
    default: return sqlType;
    }
}

// A name quoted for SQL exactly as the engine reported it.
QString QuotedName(const QString& name)
{
    // Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the quoted name
    // early.
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Fractions of a second are dropped here and in ToDateTime, so values pass between the two forms
// in whole seconds.
Timestamp ToTimestamp(const CDateTimeValue& v)
{
    return Timestamp{v.year, v.month, v.day, v.hour, v.minute, v.second, 0};
}

CDateTimeValue ToDateTime(const Timestamp& t)
{
    CDateTimeValue v;
    v.year = t.year;
    v.month = t.month;
    v.day = t.day;
    v.hour = t.hour;
    v.minute = t.minute;
    v.second = t.second;
    v.fraction = 0;
    return v;
}

// True when the text begins with the word, ignoring case.
bool BeginsWith(const QString& text, const char* word)
{
    return text.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// Puts the caller's sort text back on every exit of Open.
class SortTextScope {
public:
    SortTextScope(QString& sort) : m_sort(sort), m_caller(sort) {}
    // Without this, Open would find its own addition at the next opening and append another ", ID
    // " to it.
    ~SortTextScope() { m_sort = m_caller; }
    SortTextScope(const SortTextScope&) = delete;
    SortTextScope& operator=(const SortTextScope&) = delete;
    const QString& Caller() const { return m_caller; }

private:
    QString& m_sort;
    QString m_caller;
};

}  // namespace

// Milliseconds of the steady clock cut to 32 bits. The number wraps after about 49.7 days and can
// be negative; neither matters, because stamps are compared for equality and never for order.
std::int32_t ChangeStampNow()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count()));
}

CKesSet::CKesSet(CCollectionDatabase* pDatabase) : CFixedRecordset(pDatabase)
{
    SetUpdateTable(QStringLiteral("KesData"), {QStringLiteral("ID")});
}

CKesSet::~CKesSet()
{
    // Closing may throw, and an exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

// ---- opening -----------------------------------------------------------------------------------

bool CKesSet::Open(OpenType type, const QString& sql, unsigned options)
{
    SortTextScope sortScope(m_strSort);
    m_strLastError.clear();
    try {
        if (IsOpen())
            Close();
        // An empty statement keeps the last one, so Open can be called without a text to read the
        // same result again, as MoveToID does.
        if (!sql.isEmpty())
            m_strKeptSQL = sql;
        // Found only in exactly this spelling, with one blank. The text from here to the end is
        // reused behind a select list that Open writes itself, so conditions of the caller survive
        // while the caller's column list does not.
        const qsizetype from = m_strKeptSQL.indexOf(kFromKesData);
        if (from < 0) {
            m_strLastError = QStringLiteral("The statement does not read from KesData: %1").arg(m_strKeptSQL);
            return false;
        }
        // The identifier makes the order total, so that every engine gives equal rows in one
        // order and a sorted portfolio's stored order is the same at every opening.
        if (!m_bKeepSort) {
            if (!m_strSort.trimmed().isEmpty())
                m_strSort += QStringLiteral(", ID ");
            else
                m_strSort = QStringLiteral(" ID ");
        }
        m_columns.clear();
        // The columns are not known yet, so the set starts with the identifier alone; the complete
        // bindings follow once BuildColumns has described the result.
        ClearBindings();
        BindLong(QStringLiteral("ID"), &m_ID);
        ChooseServerConnection();

        if (!BuildColumns())
            return false;
        // Bound again from the start, with ID first and the columns in their order, to match the
        // select list built below.
        ClearBindings();
        BindLong(QStringLiteral("ID"), &m_ID);
        BindColumns();
        // Only the columns the set holds are read, named as the engine reported them. The
        // identifiers come from the same reading, so that the lists and the rows always agree,
        // whatever other users change meanwhile.
        QString select = QStringLiteral("SELECT ID");
        for (int i = 0; i < GetColumnCount(); ++i)
            if (Bound(i))
                select += QStringLiteral(", ") + QuotedName(m_columns[size_t(i)]->m_strSqlName);
        // A set over whole KesData rows reads only their identifiers now, and each row's fields
        // from KesData by its identifier when a view first asks for it, many rows at a time.
        const bool wholeRows = m_strKeptSQL.left(from).trimmed().compare(QLatin1String("SELECT *"), Qt::CaseInsensitive) == 0;
        // "SELECT * FROM KesData WHERE ID > 5" therefore runs as "SELECT ID FROM KesData WHERE ID
        // > 5", with the fields fetched later. A statement that names its columns is read with
        // them at once and gets an empty text here.
        SetDeferredRows(wholeRows ? select + QStringLiteral(" FROM KesData WHERE") : QString());
        CFixedRecordset::Open(type, (wholeRows ? QStringLiteral("SELECT ID") : select) + QLatin1Char(' ') + m_strKeptSQL.mid(from),
                              options);
        // Must come before the portfolio is read, because ReadPortfolioOrder looks up the rows
        // through the table filled here.
        TakeIdentifiers(LongValues(&m_ID));
        // Whether the user sorted is judged by the caller's text, since m_strSort has had the
        // identifier added by now. A negative portfolio number means that no portfolio is shown.
        if (m_lPortfolioID >= 0 && !ReadPortfolioOrder(!sortScope.Caller().trimmed().isEmpty())) {
            Close();
            return false;
        }
        // Both lists start equal, which is the state IsFiltered reads as no search.
        m_fullList.Copy(m_visibleList);
        return true;
    } catch (const Error& e) {
        m_strLastError = e.Message();
    } catch (const std::exception& e) {
        m_strLastError = QString::fromLocal8Bit(e.what());
    }
    // Reached after an exception; the set is closed so that no half-opened result remains, and the
    // message stays in m_strLastError.
    Close();
    return false;
}

// Rebuilds the table from identifier to row number, where the row is the place in the result
// counted from 0. Outside a portfolio the visible list gets the same order; for a portfolio it
// stays empty until ReadPortfolioOrder fills it.
void CKesSet::TakeIdentifiers(const std::vector<std::int32_t>& ids)
{
    std::int32_t highest = 0;
    bool negative = false;
    for (std::int32_t id : ids) {
        highest = std::max(highest, id);
        negative = negative || id < 0;
    }

    // Both forms are emptied, because RowOf takes the hash table whenever it holds anything and
    // would otherwise answer from an earlier result.
    m_rowTable.clear();
    m_sparseRowTable.clear();
    // With 1000 records the limit is 67536: identifiers up to there use an array indexed by
    // identifier, higher or negative ones the hash table. An empty result counts as dense, so a
    // sparse table is never left empty.
    const bool dense = !negative && std::int64_t(highest) <= 2 * std::int64_t(ids.size()) + 65536;
    if (dense)
        m_rowTable.assign(size_t(highest) + 1, -1);
    else
        m_sparseRowTable.reserve(ids.size());
    for (size_t r = 0; r < ids.size(); ++r) {
        if (dense)
            m_rowTable[size_t(ids[r])] = std::int32_t(r);
        else
            m_sparseRowTable[ids[r]] = std::int32_t(r);
    }
    m_visibleList.RemoveAll();
    if (m_lPortfolioID < 0)
        for (std::int32_t id : ids)
            m_visibleList.Add(id);
}

// Fills the visible list with the portfolio's members in stored order, after first rewriting that
// order when the user sorted. Database errors are not caught here; they reach the handlers in
// Open.
bool CKesSet::ReadPortfolioOrder(bool sorted)
{
    if (sorted) {
        // The user sorted the portfolio: its stored order follows the sort from now on.
        CP2D rows(m_pDatabase, m_lPortfolioID, -1);
        rows.Open(OpenType::Snapshot);
        for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
            const std::int32_t row = RowOf(rows.m_ID);
            // Members already at their place are not written again. A member with SEQNO 3 whose
            // record is now in row 0 gets 0.
            if (rows.m_SEQNO == row)
                continue;
            rows.Edit();
            rows.m_SEQNO = row;
            rows.Update();
        }
    }
    CP2D order(m_pDatabase, m_lPortfolioID, -1);
    // The identifier decides between members with the same SEQNO, so their order is the same at
    // each reading.
    order.m_strSort = QStringLiteral("SEQNO, ID");
    order.Open(OpenType::ForwardOnly, QString(), platform::odbc::kReadOnly);
    // Members without a record in the result (deleted elsewhere, or outside a search) are not
    // shown: nothing could be read or moved to for them.
    for (order.MoveFirst(); !order.IsEOF(); order.MoveNext())
        if (RowOf(order.m_ID) >= 0)
            m_visibleList.Add(order.m_ID);
    return true;
}

// Decides which of a column's four value members is used; binding, reading and writing all ask
// here and so agree. Exact decimals are held as text, which keeps their digits. A type in none of
// the groups gives None and is not bound.
CKesSet::Held CKesSet::HeldAs(int sqlType)
{
    switch (sqlType) {
    case TYPE_CHAR: case TYPE_NUMERIC: case TYPE_DECIMAL: case TYPE_VARCHAR: case TYPE_LONGVARCHAR:
        return Held::Text;
    case TYPE_INTEGER: case TYPE_SMALLINT: case TYPE_DOUBLE:
        return Held::Long;
    case TYPE_DATE: case TYPE_TIME: case TYPE_TIMESTAMP:
        return Held::Date;
    case TYPE_BIT:
        return Held::Bool;
    default:
        return Held::None;
    }
}

CKesSet::Held CKesSet::HeldAt(int index) const
{
    const CColumnInfo* c = Column(index);
    return c ? HeldAs(c->m_nSqlType) : Held::None;
}

bool CKesSet::BuildColumns()
{
    const std::vector<platform::odbc::ColumnDescription> result = DescribeResult(m_strKeptSQL);
    // The identifier is bound to its own member and has no CColumnInfo, so the first result column
    // has to be ID whatever its case.
    if (result.empty() || result.front().name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) {
        m_strLastError = QStringLiteral("The first column of the result must be ID: %1").arg(m_strKeptSQL);
        return false;
    }
    // Starts behind the identifier, so result column 1 becomes column index 0 in m_columns.
    for (size_t i = 1; i < result.size(); ++i) {
        const platform::odbc::ColumnDescription& d = result[i];
        auto c = std::make_unique<CColumnInfo>();
        c->m_strName = d.name;
        c->m_strSqlName = d.name;
        // Engines that fold names report the system columns in lower case; they keep the
        // names every other part of the program looks for.
        for (int f = 0; f < SYSFIELD_COUNT; ++f)
            if (d.name.compare(GetSystemFieldName(f), Qt::CaseInsensitive) == 0)
                c->m_strName = GetSystemFieldName(f);
        if (d.name.compare(QLatin1String("TAGS"), Qt::CaseInsensitive) == 0)
            c->m_strName = QStringLiteral("TAGS");
        // So do the user columns of the fixed layouts; those of a design take their spelling from
        // their label rows (ReadLabels).
        if (d.name == d.name.toLower())
            if (const QString fixed = FixedLayoutColumnName(d.name); !fixed.isEmpty())
                c->m_strName = fixed;
        c->m_nSqlType = ProgramType(d.sqlType);
        // A boolean the driver hands over as characters is still a yes/no field.
        if (d.typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0
            || d.typeName.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0)
            c->m_nSqlType = TYPE_BIT;
        c->m_strTypeName = d.typeName.left(64);
        c->m_nDisplaySize = d.displaySize;
        c->m_nScale = d.scale;
        c->m_nNullable = d.nullable;
        c->m_strLabel = c->m_strName;
        // Tested on the corrected spelling, so it has to follow the renaming above.
        c->m_bSystem = IsSystemField(c->m_strName) || c->m_strName == QLatin1String("TAGS");
        c->m_strValue.reserve(kTextBuffer + 1);
        m_columns.push_back(std::move(c));
    }
    // Label rows are matched to columns by name, so all the columns must exist first.
    ReadLabels();
    return true;
}

void CKesSet::ReadLabels()
{
    try {
        // These are the defaults: the file name as thumbnail label and one "Description" for each
        // long text table. Rows met below replace them, and they stand when the table cannot be
        // read.
        m_nThumbLabelColumn = FindSystemColumn(SYSFIELD_FILENAME);
        m_strLongTextLabels.clear();
        const int tables = CountLongTextTables();
        for (int i = 0; i < tables; ++i)
            m_strLongTextLabels << QStringLiteral("Description");
        CInfo info(m_pDatabase);
        info.Open(OpenType::ForwardOnly, QString(), platform::odbc::kReadOnly);
        for (info.MoveFirst(); !info.IsEOF(); info.MoveNext()) {
            switch (info.m_KIND) {
            case KIND_FIELD_LABEL: {
                const int column = FindColumn(info.m_NAME);
                if (column >= 0) {
                    CColumnInfo& c = *m_columns[size_t(column)];
                    c.m_strLabel = info.GetTextValue();
                    c.m_bHidden = info.m_DATA != 0;
                    // An engine that folds names reports a user column in lower case; its label
                    // row keeps the spelling the collection was made with.
                    if (!c.m_bSystem && c.m_strSqlName == c.m_strSqlName.toLower()
                        && c.m_strSqlName.compare(info.m_NAME, Qt::CaseInsensitive) == 0)
                        c.m_strName = info.m_NAME;
                }
                break;
            }
            case KIND_THUMB_LABEL:
                m_nThumbLabelColumn = FindColumn(info.GetTextValue());
                break;
            case KIND_LONGTEXT_LABEL1: case KIND_LONGTEXT_LABEL2: case KIND_LONGTEXT_LABEL3: case KIND_LONGTEXT_LABEL4: {
                int number = 1;
                while (LongTextLabelKind(number) != info.m_KIND)
                    ++number;
                // A label may have a higher number than there are tables. With one entry in the
                // list and a row for label 3, the list grows to three and the second stays empty.
                while (m_strLongTextLabels.size() < number)
                    m_strLongTextLabels << QString();
                m_strLongTextLabels[number - 1] = info.GetTextValue();
                break;
            }
            default:
                break;
            }
        }
    } catch (...) {
        // Labels are a convenience: a collection without them still opens.
    }
    // The long text's caption is its first label, so that it outlives the document.
    m_strLongTextCaption = m_strLongTextLabels.value(0);
}

void CKesSet::BindColumns()
{
    for (int i = 0; i < GetColumnCount(); ++i) {
        CColumnInfo& c = *m_columns[size_t(i)];
        const QString column = QuotedName(c.m_strSqlName);  // written as it was read
        switch (HeldAs(c.m_nSqlType)) {
        case Held::Text: {
            // A display size of 40 gives 40, while 1000 or an unknown size of 0 gives 255.
            // TextLimit applies the same rule when a text is set, so reading and writing cut at
            // the same length.
            const int limit = c.m_nDisplaySize > 0 ? std::min(c.m_nDisplaySize, kTextBuffer) : kTextBuffer;
            BindText(column, &c.m_strValue, limit);
            break;
        }
        case Held::Long: BindLong(column, &c.m_lValue); break;
        case Held::Date: BindTimestamp(column, &c.m_dateValue); break;
        case Held::Bool: BindBool(column, &c.m_bValue); break;
        case Held::None: break;
        }
    }
}

// The address returned is the one BindColumns bound, and the record set finds a field's null and
// changed marks by it. Choosing another member here than there would mark the wrong field. A bad
// index or an unheld type gives null.
void* CKesSet::FieldOf(int index) const
{
    CColumnInfo* c = Column(index);
    if (!c)
        return nullptr;
    switch (HeldAs(c->m_nSqlType)) {
    case Held::Text: return &c->m_strValue;
    case Held::Long: return &c->m_lValue;
    case Held::Date: return &c->m_dateValue;
    case Held::Bool: return &c->m_bValue;
    case Held::None: break;
    }
    return nullptr;
}

// ---- positions and identifiers ------------------------------------------------------------------

std::int32_t CKesSet::RowOf(std::int32_t id) const
{
    // A filled hash table means that the sparse form is in use; otherwise the array answers, with
    // -1 in its gaps and for identifiers beyond its end.
    if (!m_sparseRowTable.empty()) {
        const auto it = m_sparseRowTable.find(id);
        return it == m_sparseRowTable.end() ? -1 : it->second;
    }
    return id >= 0 && size_t(id) < m_rowTable.size() ? m_rowTable[size_t(id)] : -1;
}

int CKesSet::GetCount() const
{
    return m_visibleList.GetCount();
}

std::int32_t CKesSet::GetIDAt(int position) const
{
    if (!IsOpen() || position < 0 || position >= m_visibleList.GetCount())
        return -1;
    return m_visibleList.Values()[size_t(position)];
}

int CKesSet::FindID(std::int32_t id) const
{
    return IsOpen() ? m_visibleList.Find(id) : -1;
}

// Makes a row of the result current. A pending edit is saved first, and if that fails the set
// stays on the record being edited with the reason in m_strLastError.
bool CKesSet::MoveToRow(long row)
{
    if (!IsOpen() || GetRecordCount() == 0 || row < 0)
        return false;
    if (IsEditing()) {
        try {
            Update();
        } catch (const Error& e) {
            m_strLastError = e.Message();
            return false;
        }
    }
    try {
        if (GetAbsolutePosition() != row)
            SetAbsolutePosition(row);  // may read the rows around it
    } catch (const Error& e) {
        m_strLastError = e.Message();
        return false;
    }
    // The position is asked for again, so a move that ended elsewhere or beyond the last row
    // counts as a failure.
    return GetAbsolutePosition() == row && row < GetRecordCount();
}

bool CKesSet::MoveToID(std::int32_t id)
{
    if (id <= 0)
        return false;
    // The table tells where the record was when the result was read; the identifier found in that
    // row is compared below before the row is accepted.
    std::int32_t row = RowOf(id);
    if (row < 0 || !MoveToRow(row) || IsDeleted())
        return false;
    if (m_ID != id) {
        // The result changed under the set: read it again in identifier order.
        m_strSort.clear();
        // Open without a text repeats the kept statement and rebuilds the row table, so the row
        // has to be looked up afresh. This also resets the visible list to the whole result.
        if (!Open(OpenType::Snapshot))
            return false;
        row = RowOf(id);
        if (row < 0 || !MoveToRow(row))
            return false;
    }
    return m_ID == id;
}

bool CKesSet::MoveToPosition(int position)
{
    // A position outside the visible list gives identifier -1, which MoveToID refuses.
    return position >= 0 && MoveToID(GetIDAt(position));
}

// Adds newly saved records to the lists without reading everything again. This works only for the
// plain, unsorted and unfiltered collection, where new records come last; false tells the caller
// that the set could not be extended this way.
bool CKesSet::AppendNewIDs(const std::vector<std::int32_t>& ids)
{
    if (!IsOpen() || m_lPortfolioID >= 0 || IsFiltered() || !m_strSort.trimmed().isEmpty()
        || !m_strFilter.trimmed().isEmpty() || m_strKeptSQL.trimmed().compare(QStringLiteral("SELECT * FROM KesData"), Qt::CaseInsensitive) != 0)
        return false;
    // All the identifiers are checked before a list is changed: they must rise and lie above the
    // last one held. After 90, the values 91 and 95 pass, while 95 and 91 are refused with the
    // lists untouched.
    std::int32_t last = m_fullList.Values().empty() ? -1 : m_fullList.Values().back();
    for (std::int32_t id : ids) {
        if (id <= last || id < 0)
            return false;
        last = id;
    }
    for (std::int32_t id : ids) {
        const std::int32_t row = m_fullList.GetCount();
        m_fullList.Add(id);
        m_visibleList.Add(id);
        // The same limit as in TakeIdentifiers, counting the record being added: with 1000 held
        // before, 2 * 1001 + 65536 = 67538.
        if (m_sparseRowTable.empty() && std::int64_t(id) <= 2 * std::int64_t(row + 1) + 65536) {
            // The array at least doubles when it grows, so adding many records one after another
            // does not copy it each time.
            if (size_t(id) >= m_rowTable.size())
                m_rowTable.resize(std::max(size_t(id) + 1, m_rowTable.size() * 2), -1);
            m_rowTable[size_t(id)] = row;
            continue;
        }
        // The first identifier above the limit moves the known rows into the hash table. From then
        // on that table is not empty, so the remaining identifiers go there as well.
        if (m_sparseRowTable.empty())
            for (size_t i = 0; i < m_rowTable.size(); ++i)
                if (m_rowTable[i] >= 0)
                    m_sparseRowTable[std::int32_t(i)] = m_rowTable[i];
        m_rowTable.clear();
        m_sparseRowTable[id] = row;
    }
    // Records saved through this set are already last in its rows, as they were written; only
    // when they were saved elsewhere is the result read again, in Open's order.
    const auto rowsMatch = [&] {
        // Checks the number of rows and then visits each new record, since a matching count alone
        // would not show that the rows are the expected ones.
        if (GetRecordCount() != m_fullList.GetCount())
            return false;
        for (std::int32_t id : ids)
            if (!MoveToRow(RowOf(id)) || m_ID != id)
                return false;
        return true;
    };
    if (rowsMatch())
        return true;
    SortTextScope sortScope(m_strSort);
    // The sort text was blank on entry, so the identifier order is set for this one reading and
    // the scope blanks it again.
    m_strSort = QStringLiteral(" ID ");
    try {
        CFixedRecordset::Requery();
    } catch (const Error& e) {
        m_strLastError = e.Message();
        return false;
    }
    return rowsMatch();
}

bool CKesSet::IsFiltered() const
{
    // Comparing counts is enough as long as the visible list holds nothing outside the full one:
    // Open starts them equal, IntersectVisible only takes away, and AppendNewIDs adds to both.
    return m_visibleList.GetCount() < m_fullList.GetCount();
}

void CKesSet::ClearSearch()
{
    if (IsFiltered())
        m_visibleList.Copy(m_fullList);
}

void CKesSet::IntersectVisible(const CRecordIDList& list)
{
    m_visibleList.Intersect(list);
}

// ---- columns ------------------------------------------------------------------------------------

CColumnInfo* CKesSet::Column(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[size_t(index)].get() : nullptr;
}

bool CKesSet::IsTextColumn(int index) const
{
    const CColumnInfo* c = Column(index);
    return c && HeldAs(c->m_nSqlType) == Held::Text;
}

bool CKesSet::IsNumericColumn(int index) const
{
    const CColumnInfo* c = Column(index);
    // Leans on ODBC numbering NUMERIC, DECIMAL, INTEGER and SMALLINT consecutively. Decimals count
    // as numeric here although their values are held as text.
    return c && c->m_nSqlType >= TYPE_NUMERIC && c->m_nSqlType <= TYPE_SMALLINT;
}

bool CKesSet::IsDateColumn(int index) const
{
    const CColumnInfo* c = Column(index);
    return c && HeldAs(c->m_nSqlType) == Held::Date;
}

bool CKesSet::IsSystemColumn(int index) const
{
    const CColumnInfo* c = Column(index);
    return c && c->m_bSystem;
}

int CKesSet::FindColumn(const QString& name) const
{
    // An exact match is sought through all the columns first, so that of two names differing only
    // in case the right one is found.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)]->m_strName == name)
            return i;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)]->m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CKesSet::FindSystemColumn(int systemField) const
{
    const QString name = GetSystemFieldName(systemField);
    return name.isEmpty() ? -1 : FindColumn(name);
}

int CKesSet::FindColumnByLabel(const QString& label) const
{
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[size_t(i)]->m_strLabel == label)
            return i;
    // Long texts are numbered behind the columns: with 12 columns, the second long text label
    // gives 13. Such an index is not valid for Column, which returns null for it.
    const qsizetype text = m_strLongTextLabels.indexOf(label);
    return text < 0 ? -1 : GetColumnCount() + int(text);
}

int CKesSet::FindLongTextLabel(const QString& label) const
{
    const qsizetype text = m_strLongTextLabels.indexOf(label);
    // Gives a number counted from 1, and 1 also for a label that is not known.
    return text < 0 ? 1 : int(text) + 1;
}

// Opens the long text tables one after another until one fails, so the first gap ends the count.
// The loop stops at 100 in any case, and an unexpected exception gives 0.
int CKesSet::CountLongTextTables()
{
    if (!m_pDatabase)
        return 0;
    try {
        CLongTextSetX probe(m_pDatabase);
        probe.m_strFilter = QStringLiteral("1 = 0");  // the table's existence, not its rows
        int count = 0;
        while (count < 100) {
            probe.SetTable(count);
            probe.m_ID = -1;
            if (!probe.OpenRecord())
                break;
            probe.Close();
            ++count;
        }
        return count;
    } catch (...) {
        return 0;
    }
}

// ---- field values -------------------------------------------------------------------------------

QString CKesSet::GetFieldText(int index) const
{
    const CColumnInfo* c = Column(index);
    // Null fields, unknown columns and a closed set all read as an empty text. Yes/no values come
    // out as 1 or 0, which SetFieldText accepts again.
    if (!c || !IsOpen() || IsFieldNull(FieldOf(index)))
        return QString();
    switch (HeldAs(c->m_nSqlType)) {
    case Held::Text: return c->m_strValue;
    case Held::Long: return QString::number(c->m_lValue);
    case Held::Date: return ToDateTime(c->m_dateValue).Format();
    case Held::Bool: return c->m_bValue ? QStringLiteral("1") : QStringLiteral("0");
    case Held::None: break;
    }
    return QString();
}

CDateTimeValue CKesSet::GetFieldDate(int index) const
{
    const CColumnInfo* c = Column(index);
    if (!c || HeldAs(c->m_nSqlType) != Held::Date || IsFieldNull(&c->m_dateValue))
        return CDateTimeValue::EmptyDate();
    return ToDateTime(c->m_dateValue);
}

int CKesSet::TextLimit(int index) const
{
    const CColumnInfo* c = Column(index);
    if (!c || HeldAs(c->m_nSqlType) != Held::Text)
        return 0;
    return c->m_nDisplaySize > 0 ? std::min(c->m_nDisplaySize, kTextBuffer) : kTextBuffer;
}

void CKesSet::LogCutText(const QString& column, int limit, const QString& text)
{
    LogPrintf("The text for the field %s was cut to %d characters: \"%s\"\n", qUtf8Printable(column), limit,
              qUtf8Printable(text));
}

// Converts a text to the column's type and puts it into the bound value; nothing reaches the
// database before Update. False means an unknown column or a text that does not fit the type, and
// the old value then stays.
bool CKesSet::SetFieldText(int index, const QString& text)
{
    // Reset on each call, so the flag speaks of the latest text alone.
    m_bLastTextCut = false;
    CColumnInfo* c = Column(index);
    if (!c)
        return false;
    void* field = FieldOf(index);
    switch (HeldAs(c->m_nSqlType)) {
    case Held::Text: {
        if (text.isEmpty()) {
            SetFieldNull(field, true);
            return true;
        }
        const int limit = TextLimit(index);
        c->m_strValue = platform::odbc::CutToCharacters(text, limit);
        // The cut text differs in length exactly when something was lost, and the caller can learn
        // of it from the flag while the call itself still succeeds.
        if (c->m_strValue.size() != text.size()) {
            m_bLastTextCut = true;
            LogCutText(c->m_strName, limit, text);
        }
        SetFieldNull(field, false);
        SetFieldDirty(field, true);
        return true;
    }
    case Held::Long: {
        if (text.isEmpty()) {
            SetFieldNull(field, true);
            return true;
        }
        // Leading blanks and a sign, then digits; what follows them is ignored.
        const QByteArray bytes = text.toLatin1();
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(bytes.constData(), &end, 10);
        // "12 cm" gives 12. "abc" has no digits to read and 3000000000 does not fit 32 bits, so
        // both are refused; the wider type makes the second case visible.
        if (end == bytes.constData() || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min()
            || value > std::numeric_limits<std::int32_t>::max())
            return false;
        c->m_lValue = std::int32_t(value);
        SetFieldNull(field, false);
        SetFieldDirty(field, true);
        return true;
    }
    case Held::Date: {
        // Starts from the present value so that its time of day can be kept below when the text
        // supplies only the date.
        CDateTimeValue value = IsFieldNull(field) ? CDateTimeValue::EmptyDate() : ToDateTime(c->m_dateValue);
        if (text.isEmpty()) {
            // Unlike the other types, a date is not made null by an empty text: this fixed date is
            // stored, with the time part left as it was.
            value.year = 321;
            value.month = 1;
            value.day = 1;
        } else {
            CDateTimeValue parsed;
            parsed.Parse(text);
            if (!parsed.IsValid())
                return false;  // a text that is no date never reaches the database
            if (KesApp().m_bTime) {
                value = parsed;
            } else {
                // With times switched off, only the day changes: a field at 4 May 2001 10:30 given
                // 6 May 2001 becomes 6 May 2001 10:30.
                value.year = parsed.year;
                value.month = parsed.month;
                value.day = parsed.day;
            }
        }
        c->m_dateValue = ToTimestamp(value);
        SetFieldNull(field, false);
        SetFieldDirty(field, true);
        return true;
    }
    case Held::Bool: {
        if (text.isEmpty()) {
            SetFieldNull(field, true);
            return true;
        }
        bool value = false;
        // Only the beginning counts and case does not, so "Yes" and "10" are true, "no" and "0.5"
        // false. Something like "maybe" is refused.
        if (BeginsWith(text, "1") || BeginsWith(text, "on") || BeginsWith(text, "true") || BeginsWith(text, "y"))
            value = true;
        else if (BeginsWith(text, "0") || BeginsWith(text, "off") || BeginsWith(text, "false") || BeginsWith(text, "n"))
            value = false;
        else
            return false;
        c->m_bValue = value;
        SetFieldNull(field, false);
        SetFieldDirty(field, true);
        return true;
    }
    case Held::None:
        break;
    }
    return true;
}

bool CKesSet::SetFieldLong(int index, long value)
{
    try {
        // Passing through the text form lets the column's own type decide, so 1 becomes "1" in a
        // text column and true in a yes/no column.
        return SetFieldText(index, QString::number(value));
    } catch (...) {
        return false;
    }
}

CDateTimeValue CKesSet::DateValueOf(const QDateTime& time)
{
    const QDateTime t = time.toLocalTime();
    return CDateTimeValue(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                          t.time().second());
}

bool CKesSet::SetFieldDate(int index, const QDateTime& localTime)
{
    return SetFieldDateValue(index, DateValueOf(localTime));
}

bool CKesSet::SetFieldDateValue(int index, const CDateTimeValue& valueIn)
{
    CColumnInfo* c = Column(index);
    if (!c || HeldAs(c->m_nSqlType) != Held::Date)
        return false;
    // Works on a copy, which Normalize may adjust without touching the caller's value. The time of
    // day is stored whatever the application's time setting says.
    CDateTimeValue value = valueIn;
    value.Normalize();
    c->m_dateValue = ToTimestamp(value);
    SetFieldNull(&c->m_dateValue, false);
    SetFieldDirty(&c->m_dateValue, true);
    return true;
}

void CKesSet::TouchModTime()
{
    // Changes the field alone; the caller's Update writes it. A result without this column is left
    // as it is.
    const int column = FindSystemColumn(SYSFIELD_RECMODTIME);
    if (column >= 0)
        SetFieldDate(column, QDateTime::currentDateTime());
}

// ---- saving and sharing -------------------------------------------------------------------------

bool CKesSet::Update()
{
    // Writes the pending change and then announces it, in that order, so that no other user is
    // told of a change that was not saved.
    platform::framework::WaitCursor wait;
    bool saved = false;
    // Our layer writes every change by key, so the wide sets need no reopening afterwards: the
    // row keeps its place in the result and the lists stay as they are.
    if (IsEditing() && !IsAdding() && 1 + GetColumnCount() >= UPDATE_BY_ID_FIELDS)
        saved = UpdateByID();
    else
        saved = CFixedRecordset::Update();
    // The record is already stored when this throws, so a caller must not take the error to mean
    // that the edit was lost. MoveToRow, for one, turns it into a failed move.
    if (!NotifyChange())
        throw Error(QStringLiteral("The record was saved, but other users cannot be told of the change: %1").arg(m_strLastError));
    return saved;
}

// Checks the state of the set with messages of its own before the base writes the row by the key
// named in the constructor.
bool CKesSet::UpdateByID()
{
    if (!CanUpdate())
        throw Error(QStringLiteral("The record set is read-only."));
    if (IsBOF() || IsEOF() || IsDeleted())
        throw Error(QStringLiteral("There is no current record."));
    if (!IsEditing())
        return false;
    return CFixedRecordset::Update();
}

QString CKesSet::ReplaceWhereCurrentOf(const QString& statement, long id)
{
    const QString marker = QStringLiteral("WHERE CURRENT OF");
    const qsizetype p = statement.indexOf(marker);
    // A statement without the marker, or beginning with it, is returned unchanged.
    if (p <= 0)
        return statement;
    qsizetype name = p + marker.size();
    while (name < statement.size() && statement[name] == QLatin1Char(' '))
        ++name;
    qsizetype end = statement.indexOf(QLatin1Char(' '), name);
    if (end < 0)
        end = statement.size();
    // The cursor name is dropped together with the marker: "DELETE FROM KesData WHERE CURRENT OF
    // C1" with 7 keeps the text before WHERE and continues with "WHERE ID = 7". Text behind the
    // cursor name is kept.
    return statement.left(p) + QString::asprintf(" WHERE ID = %ld ", id) + statement.mid(end);
}

bool CKesSet::NotifyChange()
{
    if (!m_pDatabase || !m_pDatabase->m_bServerMode)
        return true;
    // Stamped only when the row still holds the stamp this user saw last; otherwise another user
    // changed the collection since, and the next check reports that change although this user's
    // stamp replaces the other's now.
    std::int32_t now = ChangeStampNow();
    // A second change within the same millisecond would repeat the stamp and go unnoticed, so 500
    // becomes 501.
    if (now == m_lLastChangeStamp)
        ++now;
    const QString update = QStringLiteral("UPDATE KesInfo SET DATA = ? WHERE KIND = %1").arg(KIND_CHANGE_STAMP);
    platform::odbc::Connection& connection = m_pDatabase->Connection();
    auto run = [&connection](const QString& sql, const std::vector<platform::odbc::Param>& params, long* rows) {
        platform::odbc::Statement statement(connection);
        // A failed statement is turned into an exception, so the steps below need only one
        // handler.
        if (!statement.Execute(sql, params))
            throw Error(statement.LastError(), statement.LastState());
        if (rows)
            *rows = statement.RowCount();
    };
    try {
        long rows = 0;
        // Comparing and replacing happen in one statement, so no other user can write a stamp
        // between the two.
        run(update + QStringLiteral(" AND DATA = ?"), {{now}, {m_lLastChangeStamp}}, &rows);
        if (rows == 0) {
            // Suppose this user last saw 500 and another has written 700: nothing matches 500, and
            // the 900 written next hides the 700. The flag keeps that knowledge until
            // CheckForChanges. It is also set when there is no stamp row yet.
            m_bOtherChangeSeen = true;
            run(update, {{now}}, &rows);
            // Not even the unconditional update found a row, so the collection has no stamp and
            // gets its first.
            if (rows == 0)
                run(QStringLiteral("INSERT INTO KesInfo (ID, KIND, DATA, NAME) VALUES (0, %1, ?, '')").arg(KIND_CHANGE_STAMP),
                    {{now}}, nullptr);
        }
        // Remembered only after the write succeeded; otherwise the next comparison would use a
        // stamp that is not in the table.
        m_lLastChangeStamp = now;
        return true;
    } catch (const Error& e) {
        m_strLastError = e.Message();
        LogPrintf("The change stamp could not be written: %s\n", qPrintable(e.Message()));
        return false;
    }
}

// Meant to be called repeatedly: the small set on the stamp row stays open between calls and is
// only requeried. True means that another user's change was noticed and this set has been read
// again. Outside server mode there is nothing to compare.
bool CKesSet::CheckForChanges()
{
    if (!m_pDatabase || !m_pDatabase->m_bServerMode)
        return false;
    try {
        if (!m_pChangeStampSet) {
            auto set = std::make_unique<CInfo>(m_pDatabase);
            set->m_strFilter = QStringLiteral(" KIND = %1 ").arg(KIND_CHANGE_STAMP);
            try {
                set->Open(OpenType::Snapshot);
            } catch (const Error&) {
                // The set is stored in the member only after it opened, so a failure here leaves
                // the next call to try again.
                return false;
            }
            m_pChangeStampSet = std::move(set);
        }
        CInfo& stamp = *m_pChangeStampSet;
        if (stamp.IsBOF() && stamp.IsEOF()) {
            // Without a stamp row there is nothing to compare with, so this call writes the first
            // stamp, takes it as seen and reports no change.
            const std::int32_t now = ChangeStampNow();
            stamp.AddNew();
            stamp.m_ID = 0;
            stamp.m_KIND = KIND_CHANGE_STAMP;
            stamp.m_DATA = now;
            stamp.SetFieldNull(&stamp.m_NAME, false);  // an empty name, not a missing one
            stamp.SetFieldDirty(&stamp.m_NAME, true);
            stamp.Update();
            stamp.MoveFirst();
            m_lLastChangeStamp = now;
            return false;
        }
        stamp.Requery();
        // A change counts from either source: the flag left by NotifyChange, or a stamp in the
        // table other than the one seen last.
        bool changed = m_bOtherChangeSeen;
        if (!stamp.IsEOF() && stamp.m_DATA != m_lLastChangeStamp)
            changed = true;
        // Read again with the other user's change; what this user searched for stays.
        if (changed)
            ReopenKeepingVisible(*this);
        // Cleared after the reading. If that throws, the flag and the old stamp remain, and the
        // next call reports the change again.
        m_bOtherChangeSeen = false;
        if (!stamp.IsEOF())
            m_lLastChangeStamp = stamp.m_DATA;
        return changed;
    } catch (...) {
        // The stamp set may be unusable after an error, so it is dropped and opened anew next
        // time.
        m_pChangeStampSet.reset();
        return false;
    }
}

// Stores labels, hidden flags and the thumbnail choice in two passes: the first corrects the rows
// that exist and notes which were met, the second adds those that are missing.
bool CKesSet::SaveFieldSettings()
{
    if (!m_pDatabase)
        return false;
    try {
        CInfo info(m_pDatabase);
        try {
            info.Open(OpenType::Snapshot);
        } catch (const Error&) {
            return false;
        }
        // Marks from an earlier save would make columns look as if their rows had been met.
        for (auto& c : m_columns)
            c->m_bMark = false;
        const int tables = CountLongTextTables();
        // Only long texts that have a table, a label and one of the four label kinds are saved:
        // with six tables and five labels, four are.
        const int labelled = std::min<int>({tables, 4, int(m_strLongTextLabels.size())});
        bool labelMet[5] = {};  // long-text label rows met, by number
        bool thumbMet = false;

        for (info.MoveFirst(); !info.IsEOF(); info.MoveNext()) {
            if (info.m_KIND == KIND_FIELD_LABEL) {
                const int column = FindColumn(info.m_NAME);
                // Rows for columns outside this result stay untouched, and so does a second row
                // for the same column.
                if (column < 0 || m_columns[size_t(column)]->m_bMark)
                    continue;
                CColumnInfo& c = *m_columns[size_t(column)];
                c.m_bMark = true;
                // Written only when something differs, so saving unchanged settings causes no
                // updates.
                if (info.GetTextValue() != c.m_strLabel || (info.m_DATA != 0) != c.m_bHidden) {
                    info.Edit();
                    info.m_DATA = c.m_bHidden ? 1 : 0;
                    info.SetTextValue(c.m_strLabel);
                    info.Update();
                }
            } else if (info.m_KIND == KIND_THUMB_LABEL) {
                if (thumbMet || m_nThumbLabelColumn < 0)
                    continue;
                thumbMet = true;
                // Compares the columns found, not the names, so a stored name that differs only in
                // case is not rewritten.
                if (FindColumn(info.GetTextValue()) != m_nThumbLabelColumn) {
                    info.Edit();
                    info.m_NAME = QLatin1String(INFO_NAME_THUMB_LABEL);
                    info.SetTextValue(m_columns[size_t(m_nThumbLabelColumn)]->m_strName);
                    info.Update();
                }
            } else {
                int number = 0;
                for (int n = 1; n <= 4; ++n)
                    if (LongTextLabelKind(n) == info.m_KIND)
                        number = n;
                // Each long text keeps one label row; rows of a number already met stay as
                // they are, so a save never adds a second row for one label.
                if (number == 0 || number > labelled || labelMet[number])
                    continue;
                labelMet[number] = true;
                if (info.GetTextValue() != m_strLongTextLabels[number - 1]) {
                    info.Edit();
                    info.SetTextValue(m_strLongTextLabels[number - 1]);
                    info.Update();
                }
            }
        }

        auto add = [&info](std::int32_t id, int kind, const QString& name, const QString& value, std::int32_t data) {
            info.AddNew();
            info.m_ID = id;
            info.m_KIND = kind;
            info.m_NAME = name;
            // The name is part of the key by which CInfo writes its rows, so it must not be null
            // even when empty.
            info.SetFieldNull(&info.m_NAME, false);
            info.SetTextValue(value);
            info.m_DATA = data;
            info.Update();
        };
        for (int i = 0; i < GetColumnCount(); ++i) {
            const CColumnInfo& c = *m_columns[size_t(i)];
            if (!c.m_bMark)
                add(i, KIND_FIELD_LABEL, c.m_strName, c.m_strLabel, c.m_bHidden ? 1 : 0);
        }
        if (!thumbMet && m_nThumbLabelColumn >= 0 && m_nThumbLabelColumn < GetColumnCount())
            add(INFO_ID_THUMB_LABEL, KIND_THUMB_LABEL, QLatin1String(INFO_NAME_THUMB_LABEL),
                m_columns[size_t(m_nThumbLabelColumn)]->m_strName, 0);
        for (int n = 1; n <= labelled; ++n)
            if (!labelMet[n])
                add(INFO_ID_LONGTEXT_LABEL1 + 1 - n, LongTextLabelKind(n), LongTextLabelMarker(n), m_strLongTextLabels[n - 1], 0);
        return true;
    } catch (const Error& e) {
        m_strLastError = e.Message();
        // A failure while saving is shown to the user as well as returned, whereas a table that
        // could not be opened above returns false without a message.
        platform::framework::MessageBox(nullptr, e.Message(), QString(), platform::framework::MB_OK | platform::framework::MB_ICONEXCLAMATION);
    } catch (const std::exception& e) {
        m_strLastError = QString::fromLocal8Bit(e.what());
        platform::framework::MessageBox(nullptr, m_strLastError, QString(), platform::framework::MB_OK | platform::framework::MB_ICONEXCLAMATION);
    }
    return false;
}
