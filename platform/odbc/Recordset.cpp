/*
 * Runs a SELECT, caches its rows and copies one row at a time into variables that the caller has
 * bound to columns. Open and Requery both go through Load, and each move ends in Show, which fills
 * the members and, for a deferred row, first reads the stretch around it. Changes go the other
 * way: AddNew or Edit prepares the members, Update works out which fields to write, sends one
 * statement and brings the cache in step. Bindings, connection and deferred reading have to be
 * settled while the set is closed.
 */
#include "Recordset.h"

#include "Connection.h"
#include "ConnectionPool.h"
#include "Error.h"

#include <sql.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

namespace platform::odbc {

namespace {

// Alias under which BuildSQL adds the row identity as an extra first column.
const QString kIdentityColumn = QStringLiteral("kes_row_id_");

// "table.column" is written as column.
QString PlainColumn(const QString& column)
{
    // The last dot counts, so "main.orders.id" gives "id".
    const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? column : column.mid(dot + 1);
}

// Tells a full statement from a bare table name, which BuildSQL wraps into a SELECT.
bool StartsWithSelect(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

}  // namespace

Recordset::Recordset(Connection* connection) : m_pConnection(connection) {}

Recordset::~Recordset()
{
    ReleaseOwnConnection();
}

// Gives an owned connection back to the pool or, without a pool, destroys it. A connection passed
// in by the caller is not owned and is left alone.
void Recordset::ReleaseOwnConnection()
{
    if (!m_ownConnection)
        return;
    // Cleared first so that the plain pointer does not outlive the connection; the next
    // EnsureConnection then looks for a new one.
    if (m_pConnection == m_ownConnection.get())
        m_pConnection = nullptr;
    if (m_pool)
        m_pool->Give(std::move(m_ownConnection));
    m_ownConnection.reset();
}

// The Bind functions keep the address of the caller's variable, which must stay valid as long as
// the set uses it. Fields are read by position, so the order of the calls must match the order of
// the result's columns.
void Recordset::BindLong(const QString& column, std::int32_t* field) { m_fields.push_back(Field{column, Kind::Long, field, 0, true, false, Value()}); }
void Recordset::BindBool(const QString& column, bool* field) { m_fields.push_back(Field{column, Kind::Bool, field, 0, true, false, Value()}); }
// A maxLength of 0 or less means no limit, which also makes FetchInBlocks decline the whole
// result.
void Recordset::BindText(const QString& column, QString* field, int maxLength)
{
    m_fields.push_back(Field{column, Kind::Text, field, maxLength, true, false, Value()});
}
void Recordset::BindTimestamp(const QString& column, Timestamp* field)
{
    m_fields.push_back(Field{column, Kind::Timestamp, field, 0, true, false, Value()});
}
void Recordset::BindLongBinary(const QString& column, QByteArray* field)
{
    m_fields.push_back(Field{column, Kind::LongBinary, field, 0, true, false, Value()});
}

// Cached rows hold their values by field position, so the bindings may not change beneath them.
void Recordset::ClearBindings()
{
    if (m_bOpen)
        throw Error(QStringLiteral("The bindings of an open record set cannot change."));
    m_fields.clear();
}

// An empty table leaves the set read-only; with a table but no key columns, updates depend on the
// engine's row identity.
void Recordset::SetUpdateTable(const QString& table, const QStringList& keyColumns)
{
    m_strTable = table;
    m_keyColumns = keyColumns;
}

// The identity column is selected only where an update could need it: in a snapshot that is not
// read-only, names a table and has no key columns of its own.
bool Recordset::UsesIdentity() const
{
    return m_openType == OpenType::Snapshot && !(m_nOptions & kReadOnly) && !m_strTable.isEmpty()
        && m_keyColumns.isEmpty() && !m_identity.select.isEmpty();
}

// Takes the given or default text, wraps it if it is only a table name, then adds identity, filter
// and sort in that order. With fields id and name, no identity, the text "orders", the filter "id
// > 5" and the sort "name", the result is SELECT id, name FROM orders WHERE id > 5 ORDER BY name.
QString Recordset::BuildSQL(const QString& given) const
{
    QString sql = given.isEmpty() ? GetDefaultSQL() : given;
    if (!StartsWithSelect(sql)) {
        QStringList columns;
        for (const Field& f : m_fields)
            columns << f.column;
        sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QLatin1String(", ")), sql.trimmed());
    }
    if (UsesIdentity()) {
        // 6 is the length of SELECT, so the identity lands right behind the keyword and becomes
        // column 1, where the readers expect it.
        const qsizetype at = sql.indexOf(QLatin1String("SELECT"), 0, Qt::CaseInsensitive) + 6;
        sql.insert(at, QStringLiteral(" %1 AS %2,").arg(m_identity.select, kIdentityColumn));
    }
    if (!m_strFilter.isEmpty()) {
        // The brackets keep an OR inside the filter together when it is joined to a condition that
        // is already there.
        if (sql.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive))
            sql += QStringLiteral(" AND (%1)").arg(m_strFilter);
        else
            sql += QStringLiteral(" WHERE ") + m_strFilter;
    }
    if (!m_strSort.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_strSort;
    return sql;
}

// Tries the connection already set, then the pool, then the default connect string, and throws
// when none of them serves. Connections from the last two sources are owned by the set until
// ReleaseOwnConnection.
void Recordset::EnsureConnection()
{
    if (m_pConnection)
        return;
    if (m_pool) {
        m_ownConnection = m_pool->Take();
        m_pConnection = m_ownConnection.get();
        return;
    }
    const QString connect = GetDefaultConnect();
    // Held in a local until it is open, so a failed connect leaves the set without a connection
    // rather than with a closed one.
    auto own = std::make_unique<Connection>();
    if (connect.isEmpty() || !own->Open(connect))
        throw Error(connect.isEmpty() ? QStringLiteral("The record set has no connection.") : own->LastError(),
                    own->LastState());
    m_ownConnection = std::move(own);
    m_pConnection = m_ownConnection.get();
}

// The caller keeps ownership of the connection passed in. An owned one is released before the
// pointer is set, because ReleaseOwnConnection may clear m_pConnection.
void Recordset::SetConnection(Connection* connection)
{
    if (m_bOpen)
        throw Error(QStringLiteral("The connection of an open record set cannot change."));
    ReleaseOwnConnection();
    m_pConnection = connection;
}

// Only prepares the statement, so no rows are fetched. A connection obtained for this stays with
// the set until Close, SetConnection or the destructor releases it.
std::vector<ColumnDescription> Recordset::DescribeResult(const QString& sql)
{
    EnsureConnection();
    Statement statement(*m_pConnection);
    if (!statement.Prepare(sql))
        throw Error(statement.LastError(), statement.LastState());
    std::vector<ColumnDescription> columns;
    const int count = statement.ColumnCount();
    for (int i = 1; i <= count; ++i) {
        ColumnDescription d;
        if (!statement.Describe(i, &d))
            break;  // the columns found so far stand
        columns.push_back(d);
    }
    return columns;
}

bool Recordset::Open(OpenType type, const QString& sql, unsigned options)
{
    if (m_bOpen)
        Close();
    EnsureConnection();
    // Type and options must be stored before Load, since UsesIdentity consults them while the SQL
    // is built.
    m_openType = type;
    m_nOptions = options;
    m_strOpenSQL = sql;
    Load();
    return true;
}

// Keeps the text given to Open but builds the SQL anew, so a filter or sort changed since then
// takes effect.
bool Recordset::Requery()
{
    if (!m_bOpen)
        throw Error(QStringLiteral("The record set is not open."));
    Load();
    return true;
}

// Replaces the whole cache and moves to the first row. The set counts as open only once the rows
// have been read, so an exception on the way leaves it closed.
void Recordset::Load()
{
    m_bOpen = false;
    m_rows.clear();
    m_columns.clear();
    m_editMode = EditMode::None;
    m_strSQL = BuildSQL(m_strOpenSQL);

    Statement statement(*m_pConnection);
    if (!statement.ExecDirect(m_strSQL))
        throw Error(statement.LastError(), statement.LastState());
    const int first = UsesIdentity() ? 2 : 1;  // the first bound column
    // Deferred reading needs the key as the first bound field in column 1, so it is not combined
    // with an identity column.
    const bool deferred = !m_strDeferredSQL.isEmpty() && first == 1 && !m_fields.empty();
    const size_t read = deferred ? 1 : m_fields.size();
    const int count = statement.ColumnCount();
    // Surplus columns at the end are allowed. With first = 2 and three fields, four columns are
    // enough, since 4 - 2 + 1 = 3.
    if (count - first + 1 < int(read))
        throw Error(QStringLiteral("The statement gives fewer columns than the record set binds: %1").arg(m_strSQL));
    // The descriptions must be in place before rows are read, because ReadKind looks up column
    // types in them.
    for (size_t i = 0; i < read; ++i) {
        ColumnDescription d;
        if (!statement.Describe(first + int(i), &d))
            throw Error(statement.LastError(), statement.LastState());
        m_columns.push_back(d);
    }
    if (deferred) {
        // Only the first field now; the others when their rows are first shown.
        Statement describe(*m_pConnection);
        // The condition 1 = 0 matches no row; this statement serves only to describe the remaining
        // columns.
        if (!describe.Prepare(m_strDeferredSQL + QStringLiteral(" 1 = 0")))
            throw Error(describe.LastError(), describe.LastState());
        if (describe.ColumnCount() < int(m_fields.size()))
            throw Error(QStringLiteral("The statement gives fewer columns than the record set binds: %1").arg(m_strDeferredSQL));
        for (size_t i = 1; i < m_fields.size(); ++i) {
            ColumnDescription d;
            if (!describe.Describe(int(i) + 1, &d))
                throw Error(describe.LastError(), describe.LastState());
            m_columns.push_back(d);
        }
        ReadRows(statement, first, 1, [this](Row&& row) {
            row.loaded = false;  // values holds the key alone until then
            m_rows.push_back(std::move(row));
        });
    } else {
        ReadRows(statement, first, m_fields.size(), [this](Row&& row) {
            TakeValues(row);
            m_rows.push_back(std::move(row));
        });
    }
    m_bOpen = true;
    m_nCurrent = -1;
    MoveFirst();
}

// Brings the values into the form the members expect and then records the row's key. The key is
// kept apart from the values, so Update can still address the row by its old key after the program
// has changed a key field.
void Recordset::TakeValues(Row& row) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        Value& v = row.values[i];
        // Text from a character column becomes UTF-8 bytes, as SetMember expects a QByteArray for
        // this kind.
        if (f.kind == Kind::LongBinary && std::holds_alternative<QString>(v))
            v = std::get<QString>(v).toUtf8();
        if (f.kind == Kind::Text && f.maxLength > 0 && std::holds_alternative<QString>(v)
            && std::get<QString>(v).size() > f.maxLength)
            v = CutToCharacters(std::get<QString>(v), f.maxLength);
    }
    // Without key columns this adds nothing, and an identity already placed in row.key by the
    // reader stays alone there. A key column that is not bound gets a null, so that key positions
    // still match m_keyColumns.
    for (int k : KeyFields())
        row.key.push_back(k < 0 ? Value() : row.values[size_t(k)]);
}

// Passes each row to `take`, reading in blocks where possible. FetchInBlocks returns false only
// before it has fetched anything, so the loop below can start on the same result without losing
// rows.
void Recordset::ReadRows(Statement& statement, int first, size_t fields, const std::function<void(Row&&)>& take)
{
    if (FetchInBlocks(statement, first, fields, take))
        return;
    for (;;) {
        bool end = false;
        // Fetch returns false both at the end and on an error; `end` tells the two apart.
        if (!statement.Fetch(&end)) {
            if (end)
                break;
            throw Error(statement.LastError(), statement.LastState());
        }
        Row row;
        row.values.reserve(fields);
        if (first == 2) {
            Value id;
            if (!statement.GetData(1, ReadAs::Text, &id))
                throw Error(statement.LastError(), statement.LastState());
            row.key.push_back(id);
        }
        for (size_t i = 0; i < fields; ++i) {
            Value v;
            if (!statement.GetData(first + int(i), ReadKind(i), &v))
                throw Error(statement.LastError(), statement.LastState());
            row.values.push_back(std::move(v));
        }
        take(std::move(row));
    }
}

// Fills in a stretch of up to 256 rows. For index 300, start is 300 - 44 = 256, so rows 256 to 511
// are looked at, or fewer when the cache ends sooner.
void Recordset::ReadDeferred(long index)
{
    // The rows not read yet of the stretch of rows that holds this one, in one statement; the
    // stretches are fixed, so that moving back and forth reads each row once and every read
    // brings many rows.
    constexpr long kRowsPerRead = 256;
    // Maps each key to all the rows that carry it, so a repeated key is asked for once and still
    // fills each of its rows.
    std::unordered_map<std::int32_t, std::vector<long>> waiting;
    QString keys;
    std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = std::numeric_limits<std::int32_t>::min();
    const long start = index - index % kRowsPerRead;
    for (long r = start; r < std::min(long(m_rows.size()), start + kRowsPerRead); ++r) {
        Row& row = m_rows[size_t(r)];
        if (row.loaded)
            continue;
        const Value& key = row.values.front();
        if (!std::holds_alternative<std::int32_t>(key)) {
            // Show takes one value per field, so even a row given up as deleted gets the full
            // number of values.
            row.values.resize(m_fields.size());
            row.loaded = row.deleted = true;  // a row without a key cannot be found again
            continue;
        }
        const std::int32_t k = std::get<std::int32_t>(key);
        std::vector<long>& at = waiting[k];
        if (at.empty()) {
            if (!keys.isEmpty())
                keys += QLatin1Char(',');
            keys += QString::number(k);
            low = std::min(low, k);
            high = std::max(high, k);
        }
        at.push_back(r);
    }
    if (keys.isEmpty())
        return;
    // Keys close together (a set in key order) are read as a range, which engines find faster
    // than a long list; rows of the range that were not asked for are passed over.
    const QString keyColumn = PlainColumn(m_fields.front().column);
    // With 100 waiting keys the range is used while high - low is below 2 * 100 + 16 = 216: keys
    // running from 1 to 200 go as a range, keys from 1 to 1000 as a list. The difference is taken
    // in 64 bits because two 32-bit keys can lie further apart than 32 bits hold.
    const QString which = std::int64_t(high) - low < 2 * std::int64_t(waiting.size()) + 16
                              ? QStringLiteral(" %1 >= %2 AND %1 <= %3").arg(keyColumn).arg(low).arg(high)
                              : QStringLiteral(" %1 IN (%2)").arg(keyColumn, keys);
    Statement statement(*m_pConnection);
    if (!statement.ExecDirect(m_strDeferredSQL + which))
        throw Error(statement.LastError(), statement.LastState());
    ReadRows(statement, 1, m_fields.size(), [&](Row&& row) {
        const Value& key = row.values.front();
        const auto found = std::holds_alternative<std::int32_t>(key) ? waiting.find(std::get<std::int32_t>(key)) : waiting.end();
        if (found == waiting.end())
            return;
        TakeValues(row);
        for (long r : found->second) {
            Row& target = m_rows[size_t(r)];
            target.values = row.values;
            target.key = row.key;
            target.loaded = true;
        }
        // Keys still in `waiting` after the read are those the table did not return. Erasing also
        // means that a second result row with the same key is passed over.
        waiting.erase(found);
    });
    // Rows the table no longer holds were deleted meanwhile.
    for (const auto& gone : waiting) {
        for (long r : gone.second) {
            Row& row = m_rows[size_t(r)];
            row.values.resize(m_fields.size());
            row.loaded = row.deleted = true;
        }
    }
}

// The text must give the bound columns in order, key first, and end where a condition can follow,
// as in "SELECT id, name FROM orders WHERE". An empty text makes Load read complete rows at once.
void Recordset::SetDeferredRows(const QString& rowsSql)
{
    if (m_bOpen)
        throw Error(QStringLiteral("An open record set cannot change how it reads its rows."));
    m_strDeferredSQL = rowsSql;
}

// Only long binary fields depend on the described column type; the other kinds follow from the
// binding alone.
ReadAs Recordset::ReadKind(size_t field) const
{
    switch (m_fields[field].kind) {
    case Kind::Long: return ReadAs::Long;
    case Kind::Bool: return ReadAs::Bool;
    case Kind::Text: return ReadAs::Text;
    case Kind::Timestamp: return ReadAs::Timestamp;
    case Kind::LongBinary: return IsCharacterType(m_columns[field].sqlType) ? ReadAs::Text : ReadAs::Binary;
    }
    return ReadAs::Text;
}

// Reads the result through bound column buffers, many rows to a call. False means that blocks do
// not suit these fields or this driver and nothing was fetched; failures after that point throw.
bool Recordset::FetchInBlocks(Statement& statement, int first, size_t fields, const std::function<void(Row&&)>& take)
{
    // Texts are cut to their bound limit after reading, so a cell needs room for the limit's
    // characters and the one after them (which tells where a whole character ends), at most 4
    // bytes each in UTF-8, not for the whole stored text. Fields of any length are read row by
    // row instead.
    constexpr int kIdentityBytes = 256;
    constexpr int kBoolBytes = 64;
    std::vector<int> cellBytes;
    long rowBytes = first == 2 ? kIdentityBytes : 0;
    for (size_t i = 0; i < fields; ++i) {
        const Field& f = m_fields[i];
        int bytes = 0;
        switch (f.kind) {
        case Kind::LongBinary: return false;
        case Kind::Text:
            if (f.maxLength <= 0)
                return false;
            // A limit of 50 gives 4 * 51 + 1 = 205 bytes, the last one for the terminating NUL.
            bytes = 4 * (f.maxLength + 1) + 1;
            break;
        case Kind::Bool: bytes = kBoolBytes; break;
        case Kind::Long: bytes = 4; break;
        case Kind::Timestamp: bytes = 16; break;
        }
        cellBytes.push_back(bytes);
        rowBytes += bytes + long(sizeof(long));
    }
    // About a megabyte of cells per block.
    constexpr long kBlockBytes = 1 << 20;
    // Rows of 500 bytes would give 2097 and are held to 1024; rows of 100000 bytes would give 10
    // and are raised to 16, so a block can exceed a megabyte. The inner max prevents a division by
    // zero when there is nothing to bind.
    const int rows = int(std::clamp<long>(kBlockBytes / std::max(rowBytes, 1L), 16, 1024));
    // The driver may grant fewer rows than asked for, so the size actually set decides.
    if (!statement.SetBlockSize(rows) || statement.BlockSize() < 2)
        return false;  // read row by row on the same result
    if (first == 2 && !statement.BindBlockColumn(1, ReadAs::Text, kIdentityBytes))
        throw Error(statement.LastError(), statement.LastState());
    for (size_t i = 0; i < fields; ++i)
        if (!statement.BindBlockColumn(first + int(i), ReadKind(i), cellBytes[i]))
            throw Error(statement.LastError(), statement.LastState());
    for (;;) {
        long fetched = 0;
        if (!statement.FetchBlock(&fetched))
            throw Error(statement.LastError(), statement.LastState());
        if (fetched == 0)
            return true;
        for (long r = 0; r < fetched; ++r) {
            Row row;
            row.values.resize(fields);
            if (first == 2) {
                Value id;
                bool cut = false;
                statement.BlockValue(1, r, &id, &cut);
                // A shortened identity could not address its row in a later UPDATE or DELETE, so
                // it is refused rather than cached.
                if (cut)
                    throw Error(QStringLiteral("A row identity is longer than expected: %1").arg(m_strSQL));
                row.key.push_back(std::move(id));
            }
            // No cut flag is requested here: a text cell has room for more than its limit, and
            // TakeValues trims to the limit afterwards.
            for (size_t i = 0; i < fields; ++i)
                statement.BlockValue(first + int(i), r, &row.values[i]);
            take(std::move(row));
        }
    }
}

// Drops the cache and the position; the bound members keep their last values, and the bindings
// stay for another Open.
void Recordset::Close()
{
    m_bOpen = false;
    m_rows.clear();
    m_columns.clear();
    m_nCurrent = -1;
    m_editMode = EditMode::None;
    ReleaseOwnConnection();
}

// Finds the field by the address of its variable and gives one number per cached row, deleted rows
// included, with 0 for null. An address that is not bound, or is bound to another kind, gives an
// empty list.
std::vector<std::int32_t> Recordset::LongValues(const std::int32_t* field) const
{
    std::vector<std::int32_t> values;
    size_t index = m_fields.size();
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].member == field)
            index = i;
    if (index == m_fields.size() || m_fields[index].kind != Kind::Long)
        return values;
    values.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        if (index >= row.values.size()) {  // a deferred row not read yet
            values.push_back(0);
            continue;
        }
        const Value& v = row.values[index];
        values.push_back(std::holds_alternative<std::int32_t>(v) ? std::get<std::int32_t>(v) : 0);
    }
    return values;
}

// Gives one field index per key column, in the order of m_keyColumns, and -1 for a key that is not
// bound. Row keys and KeyCondition rely on this equal order and length.
std::vector<int> Recordset::KeyFields() const
{
    std::vector<int> indexes;
    for (const QString& key : m_keyColumns) {
        int found = -1;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (PlainColumn(m_fields[i].column).compare(key, Qt::CaseInsensitive) == 0) {
                found = int(i);
                break;
            }
        }
        indexes.push_back(found);
    }
    return indexes;
}

// The position runs from -1, before the first row, to the number of rows, after the last. A closed
// or empty set is at both ends at once.
bool Recordset::IsBOF() const { return !m_bOpen || m_rows.empty() || m_nCurrent < 0; }
bool Recordset::IsEOF() const { return !m_bOpen || m_rows.empty() || m_nCurrent >= long(m_rows.size()); }
bool Recordset::IsDeleted() const
{
    return m_nCurrent >= 0 && m_nCurrent < long(m_rows.size()) && m_rows[size_t(m_nCurrent)].deleted;
}
// Counts cached rows, including those marked deleted.
long Recordset::GetRecordCount() const { return long(m_rows.size()); }

// Skips deleted rows. An empty cache gives position -1, while a cache of nothing but deleted rows
// gives the end position.
void Recordset::MoveFirst()
{
    long i = 0;
    while (i < long(m_rows.size()) && m_rows[size_t(i)].deleted)
        ++i;
    Show(m_rows.empty() ? -1 : i);
}

// From before the first row this starts looking at row 0; at the end it stays there.
void Recordset::MoveNext()
{
    long i = std::max(m_nCurrent, -1L) + 1;
    while (i < long(m_rows.size()) && m_rows[size_t(i)].deleted)
        ++i;
    Show(std::min(i, long(m_rows.size())));
}

void Recordset::MovePrev()
{
    if (m_openType == OpenType::ForwardOnly)
        throw Error(QStringLiteral("A forward-only record set cannot move back."));
    long i = std::min(m_nCurrent, long(m_rows.size())) - 1;
    while (i >= 0 && m_rows[size_t(i)].deleted)
        --i;
    Show(std::max(i, -1L));
}

// Clamps to the range from -1 to the number of rows. Unlike the other moves it does not skip
// deleted rows, so IsDeleted can be true afterwards.
void Recordset::SetAbsolutePosition(long row)
{
    if (row < 0)
        row = -1;
    Show(std::min(row, long(m_rows.size())));
}

void Recordset::MoveLast()
{
    long i = long(m_rows.size()) - 1;
    while (i >= 0 && m_rows[size_t(i)].deleted)
        --i;
    Show(i < 0 ? long(m_rows.size()) : i);
}

// Sets the position and copies the row into the members, ending a pending AddNew or Edit without
// writing it. Outside the rows the members keep what they held.
void Recordset::Show(long index)
{
    m_editMode = EditMode::None;
    m_nCurrent = index;
    if (index < 0 || index >= long(m_rows.size()))
        return;
    if (!m_rows[size_t(index)].loaded)
        ReadDeferred(index);
    const Row& row = m_rows[size_t(index)];
    for (size_t i = 0; i < m_fields.size(); ++i)
        SetMember(m_fields[i], row.values[i]);
}

Value Recordset::MemberValue(const Field& f) const
{
    return f.isNull ? Value() : RawValue(f);
}

// Reads the variable whatever the null flag says, which lets Update notice that the program
// assigned a value to a field that was null.
Value Recordset::RawValue(const Field& f) const
{
    switch (f.kind) {
    case Kind::Long: return *static_cast<const std::int32_t*>(f.member);
    case Kind::Bool: return *static_cast<const bool*>(f.member);
    case Kind::Text: return *static_cast<const QString*>(f.member);
    case Kind::Timestamp: return *static_cast<const Timestamp*>(f.member);
    case Kind::LongBinary: return *static_cast<const QByteArray*>(f.member);
    }
    return std::monostate{};
}

// Null stores the type's empty value, so nothing of the previous row remains in the member, and
// only isNull tells null from zero. A value that is not null must hold the type that fits the
// kind, or std::get throws.
void Recordset::SetMember(Field& f, const Value& v)
{
    f.isNull = IsNull(v);
    f.dirty = false;
    switch (f.kind) {
    case Kind::Long:
        *static_cast<std::int32_t*>(f.member) = f.isNull ? 0 : std::get<std::int32_t>(v);
        break;
    case Kind::Bool:
        *static_cast<bool*>(f.member) = f.isNull ? false : std::get<bool>(v);
        break;
    case Kind::Text:
        *static_cast<QString*>(f.member) = f.isNull ? QString() : std::get<QString>(v);
        break;
    case Kind::Timestamp:
        *static_cast<Timestamp*>(f.member) = f.isNull ? Timestamp{} : std::get<Timestamp>(v);
        break;
    case Kind::LongBinary:
        *static_cast<QByteArray*>(f.member) = f.isNull ? QByteArray() : std::get<QByteArray>(v);
        break;
    }
}

void Recordset::ClearFields()
{
    for (Field& f : m_fields)
        SetMember(f, std::monostate{});
}

bool Recordset::IsFieldNull(const void* field) const
{
    for (const Field& f : m_fields)
        if (f.member == field)
            return f.isNull;
    return false;
}

// Setting null empties the member and marks it, so that Update writes the null. The mark has to
// follow SetMember, which clears it. Taking the null away changes only the flag, not the variable.
void Recordset::SetFieldNull(void* field, bool null)
{
    for (Field& f : m_fields) {
        if (f.member != field)
            continue;
        if (null) {
            SetMember(f, std::monostate{});
            f.dirty = true;
        } else {
            f.isNull = false;
        }
    }
}

// A marked field is written by Update even if its value has not changed.
void Recordset::SetFieldDirty(void* field, bool dirty)
{
    for (Field& f : m_fields)
        if (f.member == field)
            f.dirty = dirty;
}

bool Recordset::CanUpdate() const
{
    return m_bOpen && m_openType == OpenType::Snapshot && !(m_nOptions & kReadOnly) && !m_strTable.isEmpty()
        && (!m_keyColumns.isEmpty() || UsesIdentity());
}

// `what` names the operation and opens the error text.
void Recordset::RequireUpdatable(const char* what) const
{
    if (!m_bOpen)
        throw Error(QStringLiteral("%1: the record set is not open.").arg(QLatin1String(what)));
    if (!CanUpdate())
        throw Error(QStringLiteral("%1: the record set is read-only.").arg(QLatin1String(what)));
}

// Clears the members but leaves the position alone, so a later Update or CancelUpdate can show the
// row there again.
void Recordset::AddNew()
{
    RequireUpdatable("AddNew");
    ClearFields();
    for (Field& f : m_fields)
        f.saved = RawValue(f);
    m_editMode = EditMode::AddNew;
}

void Recordset::Edit()
{
    RequireUpdatable("Edit");
    if (IsBOF() || IsEOF() || IsDeleted())
        throw Error(QStringLiteral("Edit: there is no current record."));
    // The saved values are what Update compares with, so the program can assign to its variables
    // without marking them.
    for (Field& f : m_fields) {
        f.saved = RawValue(f);
        f.dirty = false;
    }
    m_editMode = EditMode::Edit;
}

// Showing the current row again overwrites the members from the cache, which discards the edits.
void Recordset::CancelUpdate()
{
    m_editMode = EditMode::None;
    Show(m_nCurrent);
}

int Recordset::ColumnType(size_t field) const
{
    return field < m_columns.size() ? m_columns[field].sqlType : 0;
}

// Builds the condition from the key as it was read and appends one parameter per marker. Key
// columns a = 7 and b = null give "a = ? AND b IS NULL" with the single parameter 7, since a
// comparison with null would match no row.
QString Recordset::KeyCondition(const Row& row, std::vector<Param>* params) const
{
    if (m_keyColumns.isEmpty()) {
        params->push_back({row.key.empty() ? Value() : row.key.front(), SQL_VARCHAR});
        return m_identity.where;
    }
    QStringList parts;
    const std::vector<int> keys = KeyFields();
    for (size_t k = 0; k < keys.size(); ++k) {
        const Value& v = row.key[k];
        if (keys[k] < 0 || IsNull(v)) {
            parts << QStringLiteral("%1 IS NULL").arg(m_keyColumns[int(k)]);
            continue;
        }
        parts << QStringLiteral("%1 = ?").arg(m_keyColumns[int(k)]);
        params->push_back({v, ColumnType(size_t(keys[k]))});
    }
    return parts.join(QLatin1String(" AND "));
}

// Gives null when the statement returned no row; Update treats that as a missing record if it
// asked for the identity back.
Value Recordset::ReadIdentity(Statement& statement)
{
    bool end = false;
    Value id;
    if (statement.ColumnCount() > 0 && statement.Fetch(&end))
        statement.GetData(1, ReadAs::Text, &id);
    return id;
}

// Collects the fields to write, runs one INSERT or UPDATE and checks that it reached a row before
// touching the cache. With nothing to write it cancels and returns false. If the statement fails,
// the cached rows and the edit mode stay as they were.
bool Recordset::Update()
{
    if (m_editMode == EditMode::None)
        throw Error(QStringLiteral("Update: neither AddNew nor Edit was called."));
    const EditMode mode = m_editMode;
    // What is written: after AddNew every number and flag, every date that was set, and every
    // text or bytes that is not empty or was marked; after Edit every field whose member differs
    // from what it held when Edit began, or that was marked. A marked field keeps its null mark.
    std::vector<size_t> changed;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = m_fields[i];
        const Value raw = RawValue(f);
        bool write = false;
        bool value = false;  // written as a value even if it was null
        if (mode == EditMode::AddNew) {
            switch (f.kind) {
            case Kind::Long:
            case Kind::Bool: write = value = true; break;
            case Kind::Timestamp: write = value = raw != Value(Timestamp{}); break;
            case Kind::Text: write = value = !std::get<QString>(raw).isEmpty(); break;
            case Kind::LongBinary: write = value = !std::get<QByteArray>(raw).isEmpty(); break;
            }
            if (f.dirty && !write)
                write = true;
        } else {
            // A member changed from 5 to 6 sets both flags, so a null mark is cleared. A field
            // emptied through SetFieldNull is dirty, so it is written without `value` and stays
            // null.
            value = raw != f.saved && !f.dirty;
            write = value || f.dirty;
        }
        if (value)
            f.isNull = false;
        if (write)
            changed.push_back(i);
    }
    if (changed.empty()) {
        CancelUpdate();
        return false;
    }

    std::vector<Param> params;
    QStringList columns;
    for (size_t i : changed) {
        const Field& f = m_fields[i];
        columns << PlainColumn(f.column);
        Value v = MemberValue(f);
        // A flag bound to a character column is sent as the text 1 or 0 rather than as a bool.
        if (f.kind == Kind::Bool && !IsNull(v) && IsCharacterType(ColumnType(i)))
            v = QString(std::get<bool>(v) ? QStringLiteral("1") : QStringLiteral("0"));
        params.push_back({v, ColumnType(i)});
    }

    Statement statement(*m_pConnection);
    const bool identity = m_keyColumns.isEmpty();
    QString sql;
    Row* row = nullptr;
    if (mode == EditMode::AddNew) {
        QStringList markers;
        for (qsizetype i = 0; i < columns.size(); ++i)
            markers << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_strTable, columns.join(QLatin1String(", ")), markers.join(QLatin1String(", ")));
    } else {
        // The pointer stays valid to the end, because rows are appended only after AddNew, where
        // it is null.
        row = &m_rows[size_t(m_nCurrent)];
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // KeyCondition appends its parameters behind those of the SET list, matching the order of
        // the markers in the statement.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_strTable, sets.join(QLatin1String(", ")), KeyCondition(*row, &params));
    }
    if (identity && !m_identity.returning.isEmpty())
        sql += m_identity.returning;
    if (!statement.Execute(sql, params))
        throw Error(statement.LastError(), statement.LastState());

    Value newIdentity;
    // When the statement returns identities, an empty answer means that no record was reached;
    // otherwise an edit is judged by its row count.
    if (identity && !m_identity.returning.isEmpty()) {
        newIdentity = ReadIdentity(statement);
        if (IsNull(newIdentity))
            throw Error(QStringLiteral("The record was not found; another user may have changed or deleted it."));
    } else if (mode == EditMode::Edit && statement.RowCount() == 0) {
        throw Error(QStringLiteral("The record was not found; another user may have changed or deleted it."));
    }
    if (identity && mode == EditMode::AddNew && m_identity.returning.isEmpty() && !m_identity.lastInsert.isEmpty()) {
        // Asks on the same connection for the identity of the row just inserted.
        Statement last(*m_pConnection);
        if (last.ExecDirect(m_identity.lastInsert))
            newIdentity = ReadIdentity(last);
    }

    // Keep the cache in step with what was written.
    Row written;
    const Row* source = row;
    if (mode == EditMode::AddNew) {
        written.values.resize(m_fields.size());
        source = &written;
    }
    Row updated = *source;
    // An edit replaces only the fields written. A new row takes all members, so a column left out
    // of the INSERT is null in the cache even if the table has a default for it.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (mode == EditMode::AddNew || std::find(changed.begin(), changed.end(), i) != changed.end())
            updated.values[i] = MemberValue(m_fields[i]);
    updated.key.clear();
    // An edit that got no identity back keeps the old one. Key columns are taken from the new
    // values, so a row whose key was changed is found under its new key next time.
    if (identity)
        updated.key.push_back(IsNull(newIdentity) && row ? row->key.front() : newIdentity);
    else
        for (int k : KeyFields())
            updated.key.push_back(k < 0 ? Value() : updated.values[size_t(k)]);
    if (mode == EditMode::AddNew)
        m_rows.push_back(std::move(updated));
    else
        *row = std::move(updated);
    m_editMode = EditMode::None;
    // The position is kept: a new row stands at the end of the cache, and the members are filled
    // from the row at the former position.
    Show(m_nCurrent);
    return true;
}

void Recordset::Delete()
{
    RequireUpdatable("Delete");
    if (IsBOF() || IsEOF() || IsDeleted())
        throw Error(QStringLiteral("Delete: there is no current record."));
    Row& row = m_rows[size_t(m_nCurrent)];
    std::vector<Param> params;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_strTable, KeyCondition(row, &params));
    Statement statement(*m_pConnection);
    if (!statement.Execute(sql, params))
        throw Error(statement.LastError(), statement.LastState());
    // The row is only marked, so the positions of the others do not shift. Moves skip it from now
    // on, and the members keep its values until the next move.
    row.deleted = true;
    m_editMode = EditMode::None;
}

}  // namespace platform::odbc
