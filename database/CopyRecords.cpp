/*
 * Copies records with their paths, thumbnails, long texts and keyword links from one collection
 * into another under new identifiers. CopyRecordsFrom holds one transaction over the whole copy,
 * reads the source in windows, and splits each window into batches that are save points of their
 * own. For a batch it first maps the keywords; then CopyBatch converts and inserts the rows, using
 * the statements and the rows read ahead in a shared CopyTarget. A batch whose identifiers were
 * taken meanwhile is rolled back and tried again. The set's record lists learn of the new records
 * after the commit.
 */
#include "CopyRecords.h"

#include "CollectionDatabase.h"
#include "DirectQuery.h"
#include "KesSet.h"
#include "KeywordOperations.h"
#include "OperationProgress.h"
#include "RecordOperations.h"
#include "SqlDialect.h"
#include "Transaction.h"

#include "app/DateTimeValue.h"
#include "app/KesAppBase.h"
#include "app/Log.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/odbc/Statement.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

using platform::framework::MB_ICONEXCLAMATION;
using platform::framework::MB_OK;
using platform::framework::MessageBoxId;
using platform::odbc::Param;
using platform::odbc::ReadAs;
using platform::odbc::Statement;
using platform::odbc::Timestamp;
using platform::odbc::Value;

namespace {

constexpr int kTextLimit = 255;  // characters a text field of the set holds

enum class Kind { Text, Long, Date, Bit, Other };

// Decides which value member of CColumnInfo CopyFieldValue reads and which conversions it allows.
// NUMERIC and DECIMAL count as text and DOUBLE counts as a long.
Kind KindOf(int sqlType)
{
    switch (sqlType) {
    case CKesSet::TYPE_CHAR: case CKesSet::TYPE_NUMERIC: case CKesSet::TYPE_DECIMAL: case CKesSet::TYPE_VARCHAR:
    case CKesSet::TYPE_LONGVARCHAR:
        return Kind::Text;
    case CKesSet::TYPE_INTEGER: case CKesSet::TYPE_SMALLINT: case CKesSet::TYPE_DOUBLE:
        return Kind::Long;
    case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
        return Kind::Date;
    case CKesSet::TYPE_BIT:
        return Kind::Bit;
    default:
        return Kind::Other;
    }
}

Timestamp ToTimestamp(const CDateTimeValue& v)
{
    return Timestamp{v.year, v.month, v.day, v.hour, v.minute, v.second, 0};
}

QString QuotedName(const QString& name)
{
    QString n = name;
    // A quote inside a name is doubled, as SQL asks, so that it does not end the identifier: a"b
    // becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Joins up to count identifiers beginning at position from, and stops at the end of the list:
// {5,6,9} with from 1 and count 8 gives 6,9.
QString IdListText(const std::vector<std::int32_t>& ids, size_t from, size_t count)
{
    QStringList parts;
    for (size_t i = from; i < from + count && i < ids.size(); ++i)
        parts << QString::number(ids[i]);
    return parts.join(QLatin1Char(','));
}

// The engine's SQL types of a statement's result columns, without running it. False when the
// statement cannot be prepared (a missing table).
bool DescribeTypes(CCollectionDatabase* db, const QString& sql, std::vector<int>& types)
{
    types.clear();
    if (!db || !db->IsOpen())
        return false;
    // A missing table makes the preparation fail, which is how CopyTarget::Prepare notices one.
    // Result columns count from 1 but types from 0, so types[0] belongs to the first column, which
    // is ID in the queries used here.
    Statement statement(db->Connection());
    if (!statement.Prepare(sql)) {
        CCollectionDatabase::SetLastError(statement.LastError());
        return false;
    }
    const int n = statement.ColumnCount();
    for (int c = 1; c <= n; ++c) {
        platform::odbc::ColumnDescription d;
        if (!statement.Describe(c, &d))
            return false;
        types.push_back(d.sqlType);
    }
    return true;
}

// Reads (ID, column values...) rows of a statement on the source; each row's values by its ID.
bool ReadRows(CCollectionDatabase* db, const QString& sql, const std::vector<ReadAs>& kinds,
              const std::function<void(std::int32_t id, std::vector<Value>& values)>& row)
{
    if (!db || !db->IsOpen())
        return false;
    Statement statement(db->Connection());
    if (!ExecDirectReported(statement, sql))
        return false;
    // Fetch gives false both at the end and on an error; end tells which, so returning it makes a
    // normal end true. Rows handed to the callback before an error are not taken back, so a caller
    // must not rely on them after false.
    for (;;) {
        bool end = false;
        if (!statement.Fetch(&end)) {
            if (!end)
                CCollectionDatabase::SetLastError(statement.LastError());
            return end;
        }
        Value id;
        if (!statement.GetData(1, ReadAs::Long, &id) || !std::holds_alternative<std::int32_t>(id))
            return false;
        std::vector<Value> values(kinds.size());
        // kinds leaves out the ID, and ODBC columns count from 1, so kinds[0] is column 2. The
        // columns are read in rising order, which ODBC drivers may require.
        for (size_t k = 0; k < kinds.size(); ++k)
            if (!statement.GetData(int(k) + 2, kinds[k], &values[k])) {
                CCollectionDatabase::SetLastError(statement.LastError());
                return false;
            }
        row(std::get<std::int32_t>(id), values);
    }
}

// Bytes to a column of the engine's type: as characters to a character column.
Param BytesParam(const Value& bytes, int sqlType)
{
    return Param{bytes, sqlType};
}

// What a batch of source records carries besides KesData, read with one statement per table.
struct SourceSideRows {
    std::map<std::int32_t, std::pair<Value, Value>> paths;      // ID -> (VOLUMENAME, LOCATION)
    std::map<std::int32_t, Value> thumbs;                       // ID -> THUMBDATA
    // Equal keys of a multimap keep the order they were inserted in, so the ORDER BY of the query
    // holds here.
    std::multimap<std::int32_t, std::int32_t> links;            // ID -> KID, in KID order
    std::vector<std::map<std::int32_t, Value>> longTexts;       // per table: ID -> DESCTEXT
};

// Keywords a batch made that are still there after its rollback (made outside the copy's
// transaction, on a connection of their own) go as well, unless something links to them now.
void TakeBackKeywords(CCollectionDatabase* db, const std::vector<std::int32_t>& kids)
{
    // A keyword stays when its links cannot be counted as well as when it has some. If a repeated
    // batch was given the same KID again and linked it, the count spares it.
    for (const std::int32_t kid : kids) {
        std::int32_t links = 0;
        if (!QueryNumber(db, QStringLiteral("SELECT COUNT(*) FROM KesK2ID WHERE KID = %1").arg(kid), &links) || links > 0)
            continue;
        if (!ExecuteBound(db, QStringLiteral("DELETE FROM KesKeys WHERE KID = ?"), {Param{kid}}))
            LogPrintf("Copy: keyword %d not taken back: %s\n", int(kid), qUtf8Printable(CCollectionDatabase::LastError()));
    }
}

// The failure of a statement on this collection, shown once.
void ShowRefusal(const QString& sql)
{
    ShowSqlError(sql, platform::framework::LoadResourceString(IDS_SQL_ERROR_CAPTION));
}

// What a copy writes to in this collection, found once per copy: the tables with the engine's
// types of their columns, and one statement handle per table, used again for every row.
struct CopyTarget {
    int longTexts = 0;             // long-text tables both collections have
    bool thumbs = false;           // both collections have KesThum
    // Indexed by the position in the SELECT that Prepare describes: pathTypes[0] is ID, [1]
    // VOLUMENAME and [2] LOCATION.
    std::vector<int> pathTypes, thumbTypes, linkTypes;
    std::vector<std::vector<int>> textTypes;
    std::map<QString, int> dataTypes;  // KesData columns by the engine's name
    std::unique_ptr<Statement> data, path, thumb, link;
    std::vector<std::unique_ptr<Statement>> texts;
    SourceSideRows side;                       // what the source records read ahead carry
    std::unordered_set<std::int32_t> sideIds;  // the records read ahead

    // Reads what the source records carry, in place of what was read before.
    bool ReadSide(CCollectionDatabase* from, const std::vector<std::int32_t>& ids)
    {
        // Prepare has to run first, because thumbs and longTexts decide which tables are read.
        // sideIds is emptied now and filled after the last read has succeeded, so after a failure
        // no record counts as read and CopyBatch would read again.
        side = SourceSideRows();
        sideIds.clear();
        const QString list = IdListText(ids, 0, ids.size());
        // An empty list would give IN (), which is not valid SQL, so it ends as a failed read.
        // From here on a step runs when the ones before it succeeded.
        bool read = !list.isEmpty();
        read = read && ReadRows(from, QStringLiteral("SELECT ID, VOLUMENAME, LOCATION FROM KesPath WHERE ID IN (%1)").arg(list),
                                {ReadAs::Text, ReadAs::Binary}, [&](std::int32_t id, std::vector<Value>& v) {
                                    // Should a record have two rows, emplace keeps the first one
                                    // read.
                                    side.paths.emplace(id, std::make_pair(v[0], v[1]));
                                });
        read = read && ReadRows(from, QStringLiteral("SELECT ID, KID FROM KesK2ID WHERE ID IN (%1) ORDER BY ID, KID").arg(list),
                                {ReadAs::Long}, [&](std::int32_t id, std::vector<Value>& v) {
                                    if (const auto* kid = std::get_if<std::int32_t>(&v[0]))
                                        side.links.emplace(id, *kid);
                                });
        read = read && (!thumbs || ReadRows(from, QStringLiteral("SELECT ID, THUMBDATA FROM KesThum WHERE ID IN (%1)").arg(list),
                                            {ReadAs::Binary}, [&](std::int32_t id, std::vector<Value>& v) {
                                                side.thumbs.emplace(id, v[0]);
                                            }));
        // One map for each long-text table both sides have; the callbacks below index into this
        // vector.
        side.longTexts.resize(size_t(std::max(longTexts, 0)));
        for (int t = 0; read && t < longTexts; ++t)
            read = ReadRows(from, QStringLiteral("SELECT ID, DESCTEXT FROM %1 WHERE ID IN (%2)").arg(LongTextTableName(t), list),
                            {ReadAs::Binary}, [&](std::int32_t id, std::vector<Value>& v) {
                                side.longTexts[size_t(t)].emplace(id, v[0]);
                            });
        if (read)
            sideIds.insert(ids.begin(), ids.end());
        return read;
    }

    // False when a table cannot be described (it is missing).
    bool Prepare(CKesSet& set, CKesSet& source)
    {
        CCollectionDatabase* db = set.m_pDatabase;
        CCollectionDatabase* from = source.m_pDatabase;
        if (!set.IsOpen() || !db || !db->IsOpen() || !from)
            return false;
        // What one side lacks cannot be copied: with 3 long-text tables here and 5 in the source,
        // tables 0 to 2 are copied and the source's last two are passed over.
        longTexts = std::min(set.CountLongTextTables(), source.CountLongTextTables());
        thumbs = db->m_bThumbTable && from->m_bThumbTable;
        textTypes.assign(size_t(std::max(longTexts, 0)), {});
        // These queries serve for their column types alone, so their condition matches no row.
        bool ready = DescribeTypes(db, QStringLiteral("SELECT ID, VOLUMENAME, LOCATION FROM KesPath WHERE 1 = 0"), pathTypes)
            && DescribeTypes(db, QStringLiteral("SELECT ID, KID FROM KesK2ID WHERE 1 = 0"), linkTypes)
            && (!db->m_bThumbTable || DescribeTypes(db, QStringLiteral("SELECT ID, THUMBDATA FROM KesThum WHERE 1 = 0"), thumbTypes));
        for (int t = 0; ready && t < longTexts; ++t)
            ready = DescribeTypes(db, QStringLiteral("SELECT ID, DESCTEXT FROM %1 WHERE 1 = 0").arg(LongTextTableName(t)),
                                  textTypes[size_t(t)]);
        if (!ready)
            return false;
        // Keyed by the name the engine reports, under which CopyBatch looks a column up through
        // m_strSqlName.
        for (const platform::odbc::ColumnDescription& c : set.Columns())
            dataTypes[c.name] = c.sqlType;
        // The handles belong to the destination's connection, so that their inserts fall under the
        // transaction CopyRecordsFrom holds there.
        platform::odbc::Connection& connection = db->Connection();
        data = std::make_unique<Statement>(connection);
        path = std::make_unique<Statement>(connection);
        thumb = std::make_unique<Statement>(connection);
        link = std::make_unique<Statement>(connection);
        texts.clear();
        for (int t = 0; t < longTexts; ++t)
            texts.push_back(std::make_unique<Statement>(connection));
        return true;
    }
};

// Runs a statement on its handle; false with the engine's text as the last error.
bool Run(Statement& statement, const QString& sql, const std::vector<Param>& params)
{
    if (statement.Execute(sql, params))
        return true;
    CCollectionDatabase::SetLastError(statement.LastError());
    return false;
}

// Copies the source rows from firstRow up to firstRow + rowCount and appends their new identifiers
// to newIds. With Retry, Failed and Stopped some rows may already be inserted, and the caller has
// to roll them back. Declared ahead because CopyRecords, which stands outside the namespace, calls
// it.
CopyOutcome CopyBatch(CKesSet& set, CKesSet& source, std::vector<std::int32_t>& newIds, ColumnMap& map,
                      const FieldMapper& mapper, int done, int total, const KeywordMap& keywords, CopyTarget& target,
                      long firstRow, long rowCount);

}  // namespace

// value comes in holding the blank for its column and is replaced when there is something to
// convert. Text takes text, longs, bits and dates; a long and a bit take each other and
// themselves; a date takes dates. Another pair, such as text into a long, shows a message and
// gives false.
bool CopyFieldValue(const CKesSet& set, int destColumn, const CKesSet& source, int sourceColumn, Value& value)
{
    const CColumnInfo* d = set.Column(destColumn);
    const CColumnInfo* s = source.Column(sourceColumn);
    const Kind to = d ? KindOf(d->m_nSqlType) : Kind::Other;
    const Kind from = s ? KindOf(s->m_nSqlType) : Kind::Other;
    // The source set knows a field by the address of its member, so the test must be given the
    // member that the column's kind is stored in.
    auto isNull = [&](const void* field) { return source.IsFieldNull(field); };
    // s can be used once from is Date, because a missing column gives Kind::Other.
    const bool dateEmpty = from == Kind::Date
        && (isNull(&s->m_dateValue) || source.GetFieldDate(sourceColumn).IsEmptyDate());
    switch (to) {
    case Kind::Text: {
        // The smaller of the column's own limit and 255: 64 stays 64 and 1000 becomes 255. A size
        // of 0 or less says nothing about the column, so 255 holds.
        const int limit = d->m_nDisplaySize > 0 ? std::min(d->m_nDisplaySize, kTextLimit) : kTextLimit;
        switch (from) {
        case Kind::Text: value = isNull(&s->m_strValue) ? QString() : s->m_strValue.left(limit); return true;
        case Kind::Long: value = QString::number(isNull(&s->m_lValue) ? 0 : s->m_lValue).left(limit); return true;
        case Kind::Bit: value = QString::number(!isNull(&s->m_bValue) && s->m_bValue ? 1 : 0); return true;
        case Kind::Date:
            // An empty date does not wipe text that is already there, for instance from another
            // source column mapped to the same field.
            if (!dateEmpty)
                value = source.GetFieldDate(sourceColumn).Format().left(limit);
            else if (!std::holds_alternative<QString>(value))
                value = QString();
            return true;
        case Kind::Other: break;
        }
        break;
    }
    case Kind::Long:
        if (from == Kind::Long) {
            // NULL is not carried over: it becomes 0 here, false in a bit and an empty text in a
            // text column.
            value = isNull(&s->m_lValue) ? std::int32_t(0) : s->m_lValue;
            return true;
        }
        if (from == Kind::Bit) {
            value = std::int32_t(!isNull(&s->m_bValue) && s->m_bValue ? 1 : 0);
            return true;
        }
        break;
    case Kind::Date:
        if (from == Kind::Date) {
            // For an empty source date the incoming value stays. In CopyBatch that is the empty
            // date or, for the file's modification time, the current time.
            if (!dateEmpty)
                value = ToTimestamp(source.GetFieldDate(sourceColumn));
            return true;
        }
        break;
    case Kind::Bit:
        if (from == Kind::Long) {
            value = !isNull(&s->m_lValue) && s->m_lValue != 0;
            return true;
        }
        if (from == Kind::Bit) {
            value = !isNull(&s->m_bValue) && s->m_bValue;
            return true;
        }
        break;
    case Kind::Other:
        break;
    }
    MessageBoxId(IDS_VALUE_NOT_CONVERTED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Copies the rows of an open source set in one call. It opens no transaction, so undoing rows
// after an outcome other than Copied is up to the caller. The target starts without rows read
// ahead, and CopyBatch then reads them itself. With done above 0 the map must come filled from an
// earlier call.
CopyOutcome CopyRecords(CKesSet& set, CKesSet& source, std::vector<std::int32_t>& newIds, ColumnMap& map,
                        const FieldMapper& mapper, int done, int total, const KeywordMap& keywords)
{
    CopyTarget target;
    if (!target.Prepare(set, source)) {
        MessageBoxId(IDS_COPY_TABLES_NOT_OPENED, MB_OK | MB_ICONEXCLAMATION);
        return CopyOutcome::Failed;
    }
    return CopyBatch(set, source, newIds, map, mapper, done, total, keywords, target, 0, source.GetRecordCount());
}

namespace {

CopyOutcome CopyBatch(CKesSet& set, CKesSet& source, std::vector<std::int32_t>& newIds, ColumnMap& map,
                      const FieldMapper& mapper, int done, int total, const KeywordMap& keywords, CopyTarget& target,
                      long firstRow, long rowCount)
{
    CCollectionDatabase* db = set.m_pDatabase;
    CCollectionDatabase* from = source.m_pDatabase;
    const int longTexts = target.longTexts;
    const bool thumbs = target.thumbs;
    const std::vector<int>& pathTypes = target.pathTypes;
    const std::vector<int>& thumbTypes = target.thumbTypes;
    const std::vector<int>& linkTypes = target.linkTypes;
    const std::vector<std::vector<int>>& textTypes = target.textTypes;

    // The mapper is asked while nothing has been copied; later calls use the map as it is, so the
    // caller has to pass the same one on. A mapper that declines counts as Stopped, not as an
    // error, while an empty map is Failed because no field would be copied.
    if (done == 0) {
        std::vector<const CColumnInfo*> sources, destinations;
        for (int i = 0; i < source.GetColumnCount(); ++i)
            sources.push_back(source.Column(i));
        for (int i = 0; i < set.GetColumnCount(); ++i)
            destinations.push_back(set.Column(i));
        map.clear();
        if (!mapper || !mapper(sources, destinations, map))
            return CopyOutcome::Stopped;
        if (map.empty()) {
            MessageBoxId(IDS_FIELD_MAP_EMPTY, MB_OK | MB_ICONEXCLAMATION);
            return CopyOutcome::Failed;
        }
    }

    // Needed for each batch and each repeat of one, because the new identifiers are counted up
    // from m_lMaxID.
    if (!LoadMaxID(set)) {
        MessageBoxId(IDS_COPY_MAX_ID_NOT_READ, MB_OK | MB_ICONEXCLAMATION);
        return CopyOutcome::Failed;
    }
    const QString progressText = platform::framework::LoadResourceString(IDS_COPYING_RECORDS);
    SetOperationProgress(done, total, true, progressText);
    // True ends the copy; this call has inserted nothing yet at this point.
    if (KesApp().PumpMessages())
        return CopyOutcome::Stopped;

    // What the source records carry, read ahead for this batch and the next ones.
    const std::vector<std::int32_t>& all = source.m_fullList.Values();
    // Both ends are held within the list: with 10 records, firstRow 12 and rowCount 8, lastRow is
    // 10 and the range is empty instead of starting past the end.
    const long lastRow = std::min<long>(firstRow + rowCount, long(all.size()));
    const std::vector<std::int32_t> sourceIds(all.begin() + std::min<long>(firstRow, lastRow), all.begin() + lastRow);
    // One record missing from the rows read ahead makes the whole batch be read, in place of what
    // was there. CopyRecordsFrom has read its window before, so its batches pass here without a
    // query.
    if (std::any_of(sourceIds.begin(), sourceIds.end(), [&](std::int32_t id) { return !target.sideIds.count(id); })
        && !target.ReadSide(from, sourceIds)) {
        LogPrintf("Copy: the source's records are not readable: %s\n", qUtf8Printable(CCollectionDatabase::LastError()));
        MessageBoxId(IDS_COPY_SOURCE_NOT_READ, MB_OK | MB_ICONEXCLAMATION);
        return CopyOutcome::Failed;
    }
    const SourceSideRows& side = target.side;

    // The engine's types of the KesData columns, for values that must travel as it expects.
    const std::map<QString, int>& dataTypes = target.dataTypes;
    const int modTime = set.FindSystemColumn(SYSFIELD_FILEMODTIME);
    // Taken once, so the records of a batch share the same time.
    const QDateTime now = QDateTime::currentDateTime();
    const Timestamp nowStamp{std::int16_t(now.date().year()), std::uint16_t(now.date().month()), std::uint16_t(now.date().day()),
                             std::uint16_t(now.time().hour()), std::uint16_t(now.time().minute()),
                             std::uint16_t(now.time().second()), 0};
    const Timestamp emptyDate = ToTimestamp(CDateTimeValue::EmptyDate());

    int copied = 0;
    for (long row = firstRow; row < lastRow && source.MoveToRow(row) && !source.IsEOF(); ++row) {
        const std::int32_t sourceId = source.m_ID;
        // Columns 1 onward start as a blank record; TAGS stays empty unless the map fills it.
        std::vector<Value> values(size_t(set.GetColumnCount()));
        // Thanks to these blanks, a column that no map entry reaches is stored as empty text, 0,
        // false or the empty date rather than as NULL.
        for (int i = 1; i < set.GetColumnCount(); ++i) {
            switch (set.Column(i)->m_nSqlType) {
            case CKesSet::TYPE_CHAR: case CKesSet::TYPE_VARCHAR: case CKesSet::TYPE_LONGVARCHAR:
                values[size_t(i)] = QString();
                break;
            case CKesSet::TYPE_INTEGER: case CKesSet::TYPE_SMALLINT: case CKesSet::TYPE_DOUBLE:
                values[size_t(i)] = std::int32_t(0);
                break;
            case CKesSet::TYPE_BIT:
                values[size_t(i)] = false;
                break;
            case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
                values[size_t(i)] = i == modTime ? nowStamp : emptyDate;
                break;
            default:
                break;  // NUMERIC and DECIMAL: an empty text is no number, so they stay empty
            }
        }
        // An entry holds the destination column in its high 16 bits and the source column in its
        // low 16: 0x00030005 copies source column 5 to column 3. A later entry for the same
        // destination replaces the earlier value, unless it brings an empty date. Entries beyond
        // either set are passed over without an error.
        for (const std::uint32_t pair : map) {
            const int to = int(pair >> 16);
            const int fromColumn = int(pair & 0xFFFF);
            if (to >= set.GetColumnCount() || fromColumn >= source.GetColumnCount())
                continue;
            if (!CopyFieldValue(set, to, source, fromColumn, values[size_t(to)]))
                return CopyOutcome::Failed;
        }

        const std::int32_t id = ++set.m_lMaxID;
        // columns, markers and params grow in step, so that the n-th marker belongs to the n-th
        // parameter. ID is put in by hand because values has no entry for it.
        QStringList columns{QStringLiteral("ID")};
        QStringList markers{QStringLiteral("?")};
        std::vector<Param> params{Param{id}};
        for (int i = 0; i < set.GetColumnCount(); ++i) {
            Value v = values[size_t(i)];
            // Leaving a column out lets the engine store NULL. Which columns are left out can
            // differ from row to row, so the statement text is built anew for each one.
            if (platform::odbc::IsNull(v))
                continue;
            const CColumnInfo* c = set.Column(i);
            // The type stays 0 when the engine's description has no column of that name.
            const auto known = dataTypes.find(c->m_strSqlName);
            const int type = known != dataTypes.end() ? known->second : 0;
            // The parameter is bound with the engine's type of the column, so a bit that is kept
            // as characters has to go as the text 1 or 0.
            if (std::holds_alternative<bool>(v) && platform::odbc::IsCharacterType(type))
                v = QString(std::get<bool>(v) ? QStringLiteral("1") : QStringLiteral("0"));
            columns << QuotedName(c->m_strSqlName);
            markers << QStringLiteral("?");
            params.push_back(Param{v, type});
        }
        const QString insert = QStringLiteral("INSERT INTO KesData (%1) VALUES (%2)")
                                   .arg(columns.join(QLatin1String(", ")), markers.join(QLatin1String(", ")));
        if (!Run(*target.data, insert, params)) {
            // Another writer may have taken the identifiers since they were read: then the batch
            // goes again under fresh ones; any other refusal ends the copy.
            const QString reason = CCollectionDatabase::LastError();
            // The rows this batch has inserted lie below id, so a highest value of id or more
            // means that someone else took it. If id is 101 and another writer stored 101, the
            // batch is repeated; if the highest is 100, the engine had another reason. That reason
            // was saved first because this query can overwrite the last error.
            std::int32_t highest = 0;
            if (QueryNumber(db, QStringLiteral("SELECT MAX(ID) FROM KesData"), &highest) && highest >= id)
                return CopyOutcome::Retry;
            CCollectionDatabase::SetLastError(reason);
            ShowRefusal(insert);
            return CopyOutcome::Failed;
        }

        // Names the first statement that failed; once it is set, the steps below are skipped. A
        // source record without a row in one of these tables gets none here either.
        QString failed;
        if (const auto p = side.paths.find(sourceId); p != side.paths.end()
            && !Run(*target.path, QStringLiteral("INSERT INTO KesPath (ID, VOLUMENAME, LOCATION) VALUES (?, ?, ?)"),
                             {Param{id, pathTypes[0]}, Param{p->second.first, pathTypes[1]}, BytesParam(p->second.second, pathTypes[2])}))
            failed = QStringLiteral("INSERT INTO KesPath");
        // A thumbnail stored as NULL is treated like a missing one, whereas a long-text row is
        // copied even when its text is NULL.
        if (failed.isEmpty() && thumbs)
            if (const auto t = side.thumbs.find(sourceId); t != side.thumbs.end() && !platform::odbc::IsNull(t->second)
                && !Run(*target.thumb, QStringLiteral("INSERT INTO KesThum (ID, THUMBDATA) VALUES (?, ?)"),
                                 {Param{id, thumbTypes[0]}, BytesParam(t->second, thumbTypes[1])}))
                failed = QStringLiteral("INSERT INTO KesThum");
        for (int t = 0; failed.isEmpty() && t < longTexts; ++t) {
            const auto& texts = side.longTexts[size_t(t)];
            const auto text = texts.find(sourceId);
            if (text == texts.end())
                continue;
            const QString sql = QStringLiteral("INSERT INTO %1 (ID, DESCTEXT) VALUES (?, ?)").arg(LongTextTableName(t));
            if (!Run(*target.texts[size_t(t)], sql, {Param{id, textTypes[size_t(t)][0]}, BytesParam(text->second, textTypes[size_t(t)][1])}))
                failed = sql;
        }
        // sourceKids and kids run in parallel: if sourceKids[2] is 17 and kids[2] is 5, a source
        // link to 17 becomes a link to 5. A keyword that the caller did not map, or mapped to 0,
        // loses its link without failing the record.
        const auto [first, last] = side.links.equal_range(sourceId);
        for (auto link = first; failed.isEmpty() && link != last; ++link) {
            const auto k = std::find(keywords.sourceKids.begin(), keywords.sourceKids.end(), link->second);
            if (k == keywords.sourceKids.end())
                continue;
            const std::int32_t kid = keywords.kids[size_t(k - keywords.sourceKids.begin())];
            if (kid != 0 && !Run(*target.link, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (?, ?)"),
                                          {Param{id, linkTypes[0]}, Param{kid, linkTypes[1]}}))
                failed = QStringLiteral("INSERT INTO KesK2ID");
        }
        // The KesData row is in by now, so the record stays incomplete until the caller rolls
        // back.
        if (!failed.isEmpty()) {
            ShowRefusal(failed);
            return CopyOutcome::Failed;
        }

        // Added once the rows in the other tables are in, so newIds names complete records.
        newIds.push_back(id);
        ++copied;
        SetOperationProgress(done + copied, total, true, progressText);
        // The record just counted is complete, but CopyRecordsFrom rolls back the whole batch on
        // Stopped and keeps the batches before it.
        if (KesApp().PumpMessages())
            return CopyOutcome::Stopped;
    }
    return CopyOutcome::Copied;
}

}  // namespace

// Copies the records named by ids into the set and gives their new identifiers in newIds. The
// result tells whether the set is still open, not whether the copy worked: after a failure newIds
// is empty, and after a stop it holds the batches finished before. Identifiers the source does not
// have are left out, so newIds can be shorter than ids.
bool CopyRecordsFrom(CKesSet& set, const RecordArrivedCallback& arrived, CCollectionDatabase* source,
                     const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& newIds, const FieldMapper& mapper)
{
    newIds.clear();
    if (ids.empty())
        return true;
    CCollectionDatabase* db = set.m_pDatabase;
    if (!set.IsOpen() || !db || !db->IsOpen()) {
        MessageBoxId(IDS_COPY_TABLES_NOT_OPENED, MB_OK | MB_ICONEXCLAMATION);
        return set.IsOpen();
    }

    // The map and the keywords last for the whole copy, so that the mapper's answer and the
    // keywords found for one batch serve the next ones.
    ColumnMap map;
    KeywordMap keywords;
    std::vector<std::int32_t> copied;                    // committed with the copy, in order
    std::vector<std::int32_t> newKeywords;               // KIDs the copy made
    std::vector<std::int32_t> takeBack;                  // KIDs made by batches taken back
    CopyTarget target;                                   // found with the first batch
    bool targetReady = false;
    bool failed = false;
    bool stopped = false;
    {
        // The braces end the transaction before TakeBackKeywords runs, which has to see what is
        // left after a rollback.
        CTransaction transaction(db->Connection());
        if (!transaction.IsActive()) {
            ShowRefusal(QStringLiteral("BEGIN"));
            failed = true;
        }
        // The source records are read 64 at a time; each eight of them are one batch.
        std::unique_ptr<CKesSet> records;
        long rows = 0;
        size_t windowEnd = 0;
        long first = 0;
        while (!failed && !stopped) {
            // Loads the next window when the current one is used up; first and rows start at 0, so
            // the first pass comes here too. With 150 identifiers and windows of 64, the positions
            // are 0 to 63, 64 to 127 and 128 to 149.
            if (first >= rows) {
                if (windowEnd >= ids.size())
                    break;
                const size_t from = windowEnd;
                windowEnd = std::min(ids.size(), from + size_t(kCopyReadAhead));
                records = std::make_unique<CKesSet>(source);
                const QString window = QStringLiteral("SELECT * FROM KesData WHERE ID IN (%1)").arg(IdListText(ids, from, windowEnd - from));
                const bool opened = records->Open(platform::odbc::OpenType::ForwardOnly, window, platform::odbc::kReadOnly);
                // Done once, after the first window is open, because the target asks the source
                // set for its long-text tables. The handles made here serve the later windows as
                // well.
                if (opened && !targetReady && !(targetReady = target.Prepare(set, *records))) {
                    MessageBoxId(IDS_COPY_TABLES_NOT_OPENED, MB_OK | MB_ICONEXCLAMATION);
                    failed = true;
                    break;
                }
                // The rows are read for the records the source returned, not for those asked for,
                // so that CopyBatch finds its batch in sideIds.
                if (!opened || !target.ReadSide(source, records->m_fullList.Values())) {
                    LogPrintf("Copy: the source's records are not readable: %s %s\n", qUtf8Printable(records->LastError()),
                              qUtf8Printable(CCollectionDatabase::LastError()));
                    MessageBoxId(IDS_COPY_SOURCE_NOT_READ, MB_OK | MB_ICONEXCLAMATION);
                    failed = true;
                    break;
                }
                rows = records->m_fullList.GetCount();
                first = 0;
                continue;
            }
            // A window of 20 rows gives batches of 8, 8 and 4.
            const long count = std::min<long>(kCopyBatchSize, rows - first);
            // Begins with the bare column name, because the keyword query ends with "KesK2ID."
            // right before it.
            const QString list = QStringLiteral("ID IN (") + IdListText(records->m_fullList.Values(), size_t(first), size_t(count)) + QLatin1Char(')');
            CopyOutcome outcome = CopyOutcome::Retry;
            // Beginning as Retry lets the loop run the first time, and another outcome ends it. A
            // repeat gets a save point of its own, so the batches before it stay untouched.
            for (int attempt = 0; outcome == CopyOutcome::Retry && attempt < kCopyBatchAttempts; ++attempt) {
                CTransaction batch(db->Connection());  // a save point of the copy
                // Both lengths are noted so that a batch rolled back can cut off just the keywords
                // it added.
                const size_t keywordsBefore = keywords.kids.size();
                const size_t newKeywordsBefore = newKeywords.size();
                std::vector<std::int32_t> made;
                // The keywords of the batch, found or made here.
                bool keywordsRead = ReadRows(source,
                    QStringLiteral("SELECT DISTINCT KesKeys.KID, KesKeys.KEYWORD FROM KesKeys, KesK2ID "
                                   "WHERE KesKeys.KID = KesK2ID.KID AND KesK2ID.") + list,
                    {ReadAs::Text}, [&](std::int32_t sourceKid, std::vector<Value>& v) {
                        // A keyword met in an earlier batch has its pair already and is not looked
                        // up again.
                        if (std::find(keywords.sourceKids.begin(), keywords.sourceKids.end(), sourceKid) != keywords.sourceKids.end())
                            return;
                        const QString* text = std::get_if<QString>(&v[0]);
                        std::int32_t kid = 0;
                        // Has to be asked before GetOrCreateKeyword; after that the keyword exists
                        // either way and a new one could not be told from an old one.
                        const bool isNew = text && FindKeyword(set, *text) < 1;
                        // The callback cannot stop the reading, so it marks the failure and the
                        // check after the query acts on it.
                        if (!text || !GetOrCreateKeyword(set, KeywordText(*text), &kid) || kid < 1) {
                            failed = true;
                            return;
                        }
                        if (isNew)
                            newKeywords.push_back(kid);
                        // The two lists must grow together, since CopyBatch relies on equal
                        // positions.
                        keywords.sourceKids.push_back(sourceKid);
                        keywords.kids.push_back(kid);
                    });
                // This break and the next one skip the cut-back below. The lists need none,
                // because a failed copy rolls back the whole transaction and then hands
                // newKeywords over in full.
                if (!keywordsRead) {
                    MessageBoxId(IDS_COPY_KEYWORDS_NOT_READ, MB_OK | MB_ICONEXCLAMATION);
                    outcome = CopyOutcome::Failed;
                    break;
                }
                if (failed) {
                    CCollectionDatabase::SetLastError(QString());
                    ShowRefusal(QStringLiteral("INSERT INTO KesKeys"));
                    outcome = CopyOutcome::Failed;
                    break;
                }
                // The new identifiers go to made and join copied after the save point is released,
                // so a batch that is taken back leaves none of them behind. The size of copied
                // also tells CopyBatch whether the mapper is still to be asked.
                outcome = CopyBatch(set, *records, made, map, mapper, int(copied.size()), int(ids.size()), keywords, target,
                                    first, count);
                if (outcome == CopyOutcome::Copied && !batch.Commit()) {
                    ShowRefusal(QStringLiteral("RELEASE SAVEPOINT"));
                    outcome = CopyOutcome::Failed;
                }
                if (outcome == CopyOutcome::Copied) {
                    copied.insert(copied.end(), made.begin(), made.end());
                } else {
                    // Keywords made in this batch may have gone with the rollback, so their pairs
                    // are forgotten and a repeat finds or makes them again. With 5 pairs before
                    // and 7 now, the last 2 are cut off. The new KIDs move to takeBack in case
                    // they outlived the rollback.
                    batch.Rollback();
                    keywords.sourceKids.resize(keywordsBefore);
                    keywords.kids.resize(keywordsBefore);
                    takeBack.insert(takeBack.end(), newKeywords.begin() + std::ptrdiff_t(newKeywordsBefore), newKeywords.end());
                    newKeywords.resize(newKeywordsBefore);
                }
            }
            // Still Retry after the last attempt means the identifiers were taken each time; the
            // whole copy then fails instead of going on without this batch.
            if (outcome == CopyOutcome::Retry) {
                ShowRefusal(QStringLiteral("INSERT INTO KesData"));
                outcome = CopyOutcome::Failed;
            }
            failed = outcome == CopyOutcome::Failed;
            stopped = outcome == CopyOutcome::Stopped;
            first += count;
        }
        records.reset();
        // A stopped copy comes here as well, so the batches finished before the stop are kept.
        // When no record was copied, nothing is committed.
        if (!failed && !copied.empty() && !transaction.Commit()) {
            CCollectionDatabase::SetLastError(db->Connection().LastError());
            ShowRefusal(QStringLiteral("COMMIT"));
            failed = true;
        }
        // Also reached when the commit failed. Keywords of batches that had succeeded are taken
        // back too, because their records go with the rollback.
        if (failed) {
            transaction.Rollback();
            takeBack.insert(takeBack.end(), newKeywords.begin(), newKeywords.end());
        }
    }
    TakeBackKeywords(db, takeBack);
    // The counter may have moved past identifiers that were rolled back, so its value is not kept.
    set.m_lMaxID = -1;
    SetOperationProgress(-1, -1, false);
    if (failed)
        copied.clear();
    newIds = copied;

    if (!copied.empty()) {
        // Consecutive runs enter the lists together.
        size_t run = 0;
        // i runs one past the last index so that the last run is closed too. {101,102,103,110}
        // gives a run of 3 from 101 at i = 3 and a run of 1 from 110 at i = 4.
        for (size_t i = 1; i <= copied.size(); ++i) {
            if (i < copied.size() && copied[i] == copied[i - 1] + 1)
                continue;
            if (!AddNewIDs(set, copied[run], int(i - run)))
                ReopenKeepingVisible(set, copied);
            run = i;
        }
        // Sent once for the whole copy. The callback follows with one call per record in copy
        // order, when the records are committed and the lists have been brought up to date.
        set.NotifyChange();
        if (arrived)
            for (const std::int32_t id : copied)
                arrived(id);
    }
    return set.IsOpen();
}
