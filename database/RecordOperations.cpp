#include "RecordOperations.h"

#include "CollectionDatabase.h"
#include "DirectQuery.h"
#include "KesSet.h"
#include "OperationProgress.h"
#include "Transaction.h"

#include "app/DateTimeValue.h"
#include "app/KesAppBase.h"
#include "media/DIB.h"
#include "media/MediaFile.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/WaitCursor.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <limits>

using platform::odbc::Error;
using platform::odbc::OpenType;

namespace {

constexpr int kSaveAttempts = 4;          // tries of one addition
constexpr int kMoreSaveAttempts = 255;    // with the more-retries flag

// The values of a new blank record, into the pending addition: TAGS -1, empty texts, zero
// numbers and flags, RecCreTime now and the empty date in every other date column.
void FillBlankRecord(CKesSet& set, std::int32_t id)
{
    set.m_ID = id;
    set.SetFieldNull(&set.m_ID, false);
    const QDateTime now = QDateTime::currentDateTime();
    const int created = set.FindSystemColumn(SYSFIELD_RECCRETIME);
    for (int i = 0; i < set.GetColumnCount(); ++i) {
        CColumnInfo* c = set.Column(i);
        switch (c->m_nSqlType) {
        case CKesSet::TYPE_CHAR: case CKesSet::TYPE_VARCHAR: case CKesSet::TYPE_LONGVARCHAR:
            c->m_strValue.clear();
            set.SetFieldNull(&c->m_strValue, false);
            set.SetFieldDirty(&c->m_strValue, true);
            break;
        case CKesSet::TYPE_INTEGER: case CKesSet::TYPE_SMALLINT: case CKesSet::TYPE_DOUBLE:
            c->m_lValue = 0;
            set.SetFieldNull(&c->m_lValue, false);
            set.SetFieldDirty(&c->m_lValue, true);
            break;
        case CKesSet::TYPE_BIT:
            c->m_bValue = false;
            set.SetFieldNull(&c->m_bValue, false);
            set.SetFieldDirty(&c->m_bValue, true);
            break;
        case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
            if (i == created)
                set.SetFieldDate(i, now);
            else
                set.SetFieldDateValue(i, CDateTimeValue::EmptyDate());
            break;
        default:
            // NUMERIC and DECIMAL columns are held as text, and an empty text is no number to
            // an engine that checks: they stay null, as do the types the set does not hold.
            break;
        }
    }
    const int tags = set.FindColumn(QStringLiteral("TAGS"));
    if (tags >= 0)
        set.SetFieldLong(tags, TAGS_NEW_RECORD);
}

void SetSystemText(CKesSet& set, int field, const QString& text)
{
    const int column = set.FindSystemColumn(field);
    if (column >= 0)
        set.SetFieldText(column, text);
}

void SetSystemLong(CKesSet& set, int field, long value)
{
    const int column = set.FindSystemColumn(field);
    if (column >= 0)
        set.SetFieldLong(column, value);
}

void SetSystemDate(CKesSet& set, int field, const QDateTime& time)
{
    const int column = set.FindSystemColumn(field);
    if (column >= 0 && time.isValid())
        set.SetFieldDate(column, time);
}

void SetSystemDateValue(CKesSet& set, int field, const CDateTimeValue& value)
{
    const int column = set.FindSystemColumn(field);
    if (column >= 0)
        set.SetFieldDateValue(column, value);
}

// A file name that fits the FileName column: a name too long loses the end of its stem, and
// keeps its extension, which tells what kind of file it is.
QString FittedFileName(CKesSet& set, const QString& name)
{
    const int limit = set.TextLimit(set.FindSystemColumn(SYSFIELD_FILENAME));
    if (limit <= 0 || platform::odbc::CutToCharacters(name, limit) == name)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const int room = limit - int(extension.toUcs4().size());
    const QString fitted = !extension.isEmpty() && room >= limit / 2
        ? platform::odbc::CutToCharacters(name.left(dot), room) + extension
        : platform::odbc::CutToCharacters(name, limit);
    CKesSet::LogCutText(GetSystemFieldName(SYSFIELD_FILENAME), limit, name);
    return fitted;
}

// The system fields a file gives its record, into the pending addition or edit, in the order
// the record has always been written.
void SetFileFields(CKesSet& set, int width, int height, int bitsPerPixel, const QString& formatName, const QString& path)
{
    SetSystemText(set, SYSFIELD_FILETYPE, formatName);
    const QFileInfo file(path);
    SetSystemText(set, SYSFIELD_FILENAME, FittedFileName(set, FileNameOfPath(path)));
    SetSystemLong(set, SYSFIELD_IMAGEWIDTH, width);
    SetSystemLong(set, SYSFIELD_IMAGEHEIGHT, height);
    SetSystemLong(set, SYSFIELD_BITSPERPIXEL, bitsPerPixel);
    StoredFileFacts facts;
    if (ReadStoredFileFacts(path, facts)) {
        SetSystemDateValue(set, SYSFIELD_FILECRETIME, facts.created);
        SetSystemDateValue(set, SYSFIELD_FILEMODTIME, facts.modified);
    }
    const QDateTime now = QDateTime::currentDateTime();
    SetSystemDate(set, SYSFIELD_RECMODTIME, now);
    SetSystemLong(set, SYSFIELD_FILESIZE, facts.size);
    QString volume;
    KesApp().GetDriveVolumeName(volume, file.absoluteFilePath());
    SetSystemText(set, SYSFIELD_VOLUMENAME, volume);
    SetSystemDate(set, SYSFIELD_RECCRETIME, now);
}

}  // namespace

bool ReadStoredFileFacts(const QString& path, StoredFileFacts& facts)
{
    facts = StoredFileFacts();
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    // Not every file system records when a file was made; its last change is the nearest fact.
    const QDateTime modified = file.lastModified();
    const QDateTime born = file.birthTime();
    facts.created = CKesSet::DateValueOf(born.isValid() ? born : modified);
    facts.modified = CKesSet::DateValueOf(modified);
    // The column holds 32 bits; a larger file is recorded at the largest size it can hold.
    facts.size = std::int32_t(std::min<qint64>(file.size(), std::numeric_limits<std::int32_t>::max()));
    return true;
}

namespace {

QString IdList(const std::vector<std::int32_t>& ids, size_t from, size_t count)
{
    QStringList parts;
    for (size_t i = from; i < from + count; ++i)
        parts << QString::number(ids[i]);
    return parts.join(QLatin1Char(','));
}

// The tables that hold rows of a record besides KesData, as far as this collection has them.
QStringList SideTables(CKesSet& set)
{
    CCollectionDatabase* db = set.m_pDatabase;
    QStringList tables;
    auto probe = [&](const QString& table) {
        if (QueryRuns(db, QStringLiteral("SELECT ID FROM %1 WHERE 1 = 0").arg(table)))
            tables << table;
    };
    probe(QStringLiteral("KesThum"));
    probe(QStringLiteral("KesPath"));
    const int longTexts = set.CountLongTextTables();
    for (int t = 0; t < longTexts; ++t)
        tables << LongTextTableName(t);
    probe(QStringLiteral("KesK2ID"));
    probe(QStringLiteral("KesP2ID"));
    return tables;
}

// Runs the statements of one batch in one transaction; false (everything rolled back) when one
// fails, with the first failure kept in *failedStatement and *failure when they are empty.
bool RunBatch(CCollectionDatabase* db, const QStringList& statements, QString* failedStatement, QString* failure)
{
    CTransaction transaction(db->Connection());
    for (const QString& sql : statements) {
        if (!db->Execute(sql)) {
            if (failedStatement->isEmpty()) {
                *failedStatement = sql;
                *failure = CCollectionDatabase::LastError();
            }
            return false;
        }
    }
    if (transaction.IsActive() && !transaction.Commit()) {
        if (failedStatement->isEmpty()) {
            *failedStatement = QStringLiteral("COMMIT");
            *failure = db->Connection().LastError();
        }
        return false;
    }
    return true;
}

QStringList DeleteStatements(const QStringList& tables, const QString& batch)
{
    QStringList statements;
    for (const QString& table : tables)
        statements << QStringLiteral("DELETE FROM %1 WHERE ID IN (%2)").arg(table, batch);
    return statements;
}

}  // namespace

QString FileNameOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

bool LoadMaxID(CKesSet& set)
{
    std::int32_t highest = 0;
    if (!QueryNumber(set.m_pDatabase, QStringLiteral("SELECT MAX(ID) FROM KesData"), &highest))
        return false;
    set.m_lMaxID = std::max<std::int32_t>(highest, 0);
    return true;
}

bool ReopenKeepingVisible(CKesSet& set, const std::vector<std::int32_t>& added)
{
    const bool filtered = set.IsFiltered();
    CRecordIDList keep;
    keep.Copy(set.m_visibleList);
    for (std::int32_t id : added)
        keep.Add(id);
    if (set.IsOpen())
        set.Close();
    if (!set.Open(OpenType::Snapshot))
        return false;
    if (filtered)
        set.IntersectVisible(keep);
    return true;
}

bool AddNewRecords(CKesSet& set, std::int32_t* first, bool moreRetries, int count, bool callerSaves)
{
    *first = -1;
    if (count < 1 || (callerSaves && count != 1) || !set.IsOpen() || !set.CanAppend() || !set.GetConnection())
        return false;
    if (callerSaves) {
        if (!LoadMaxID(set) || !BeginNewRecord(set, set.m_lMaxID + 1))
            return false;
        *first = set.m_lMaxID + 1;
        return true;
    }

    const int attempts = moreRetries ? kMoreSaveAttempts : kSaveAttempts;
    bool added = false;
    bool written = false;  // rows went to the engine (and to the set's cache) at some attempt
    for (int attempt = 0; attempt < attempts && !added; ++attempt) {
        if (!LoadMaxID(set))
            break;
        const std::int32_t start = set.m_lMaxID + 1;
        CTransaction transaction(*set.GetConnection());
        bool saved = true;
        try {
            for (int i = 0; i < count && saved; ++i) {
                set.AddNew();
                FillBlankRecord(set, start + i);
                saved = set.Update();
                written = written || saved;
            }
        } catch (const Error&) {
            saved = false;
            if (set.IsEditing())
                set.CancelUpdate();
        }
        if (!saved)
            continue;  // the transaction rolls back; the next attempt reads the highest identifier again
        if (transaction.IsActive() && !transaction.Commit())
            continue;
        *first = start;
        set.m_lMaxID = start + count - 1;
        added = true;
    }
    if (!added) {
        set.m_lMaxID = -1;
        if (written)
            ReopenKeepingVisible(set);  // the cache holds rows that were rolled back
        return false;
    }
    if (!AddNewIDs(set, *first, count)) {
        set.m_lMaxID = -1;
        return false;
    }
    return true;
}

bool BeginNewRecord(CKesSet& set, std::int32_t id)
{
    if (id < 1 || !set.IsOpen() || !set.CanAppend())
        return false;
    try {
        set.AddNew();
        FillBlankRecord(set, id);
    } catch (const Error&) {
        return false;
    }
    return true;
}

std::int32_t AddBlankRecords(CKesSet& set, bool moreRetries, int count)
{
    std::int32_t first = -1;
    return AddNewRecords(set, &first, moreRetries, count, false) ? first : -1;
}

bool AddNewIDs(CKesSet& set, std::int32_t first, int count)
{
    try {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(first + i);
        if (set.m_lPortfolioID >= 0) {
            // The portfolio's own rows are written by whoever appends the records to it.
            for (std::int32_t id : ids) {
                set.m_fullList.Add(id);
                set.m_visibleList.Add(id);
            }
            return true;
        }
        // A set in identifier order takes the new records at its end; any other reads its
        // identifiers again, so that they take their places in its order.
        if (!set.AppendNewIDs(ids) && !ReopenKeepingVisible(set, ids))
            return false;
        return set.MoveToID(first);
    } catch (...) {
        return false;
    }
}

std::int32_t AddFileRecord(CKesSet& set, int width, int height, int bitsPerPixel, const QString& formatName,
                           const QString& path, bool imageFactsRead)
{
    std::int32_t id = -1;
    if (!AddNewRecords(set, &id, false, 1, true))
        return -1;
    try {
        const int tags = set.FindColumn(QStringLiteral("TAGS"));
        if (tags >= 0)
            set.SetFieldLong(tags, imageFactsRead ? TAGS_NEW_RECORD : TAGS_NEW_RECORD_DEFERRED);
        SetFileFields(set, width, height, bitsPerPixel, formatName, path);
        for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
            try {
                if (!set.Update())
                    break;
                set.m_lMaxID = std::max(set.m_lMaxID, id);
                return id;
            } catch (const Error&) {
                // Most likely the identifier was taken meanwhile: the addition is still
                // pending, and goes again under the identifier after the highest one now.
                if (!LoadMaxID(set))
                    break;
                id = set.m_lMaxID + 1;
                set.m_ID = id;
            }
        }
    } catch (...) {
    }
    if (set.IsEditing())
        set.CancelUpdate();
    set.m_lMaxID = -1;
    ReopenKeepingVisible(set);
    return -1;
}

bool UpdateFileInfo(CKesSet& set, std::int32_t id, const QString& path, bool exchangeSides, const MediaFacts* known)
{
    int width = 0, height = 0, bitsPerPixel = 0;
    QString formatName;
    if (known) {
        width = known->width;
        height = known->height;
        bitsPerPixel = known->bitsPerPixel;
        formatName = known->formatName;
    } else if (!GetMediaFileInfo(path, width, height, bitsPerPixel, formatName)) {
        width = height = bitsPerPixel = 0;
        formatName = QStringLiteral("????");
    }
    if (exchangeSides)
        std::swap(width, height);
    if (!set.MoveToID(id))
        return false;
    try {
        set.Edit();
        SetFileFields(set, width, height, bitsPerPixel, formatName, path);
        return set.Update();
    } catch (const Error&) {
        if (set.IsEditing())
            set.CancelUpdate();
        return false;
    }
}

bool UpdateRecordFromFile(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                          const QString& path, const DIB* image)
{
    if (path.isEmpty())
        return set.WriteThumbnail(id, thumbBytes, byteCount);
    const bool exchangeSides = image && (image->m_rotation == 90 || image->m_rotation == 270);
    if (image)
        return UpdateRecordFromFile(set, id, thumbBytes, byteCount, path, exchangeSides, nullptr);
    return UpdateFileInfo(set, id, path, exchangeSides) && set.WritePath(id, path);
}

bool UpdateRecordFromFile(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                          const QString& path, bool exchangeSides, const MediaFacts* known)
{
    return UpdateFileInfo(set, id, path, exchangeSides, known) &&
           WriteFileLocationAndThumbnail(set, id, thumbBytes, byteCount, path);
}

bool WriteFileLocationAndThumbnail(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                                   const QString& path)
{
    if (!set.WritePath(id, path))
        return false;
    // A collection that keeps no thumbnails takes the file's facts and location alone.
    const bool keepsThumbnails = set.m_pDatabase && set.m_pDatabase->m_bThumbTable;
    return !keepsThumbnails || set.WriteThumbnail(id, thumbBytes, byteCount);
}

int DeleteRecords(CKesSet& set, const std::vector<std::int32_t>& ids)
{
    platform::framework::WaitCursor wait;
    CCollectionDatabase* db = set.m_pDatabase;
    const int n = int(ids.size());
    int handled = 0;
    if (!db || !db->IsOpen())
        return 0;

    const bool portfolio = set.m_lPortfolioID >= 0;
    SetOperationProgress(0, n, true, QLatin1String(portfolio ? kDetachingRecordsText : kDeletingRecordsText));
    QStringList tables;
    if (!portfolio)
        tables << QStringLiteral("KesData") << SideTables(set);

    QString failedStatement, failure;
    for (size_t from = 0; from < ids.size(); from += kDeleteBatchSize) {
        const size_t count = std::min<size_t>(kDeleteBatchSize, ids.size() - from);
        const QString batch = IdList(ids, from, count);
        const QStringList statements = portfolio
            ? QStringList{QStringLiteral("DELETE FROM KesP2ID WHERE PID=%1 AND ID IN (%2)").arg(set.m_lPortfolioID).arg(batch)}
            : DeleteStatements(tables, batch);
        if (RunBatch(db, statements, &failedStatement, &failure))  // a batch that fails is rolled back
            handled += int(count);
        SetOperationProgress(handled, n, true, QLatin1String(portfolio ? kDetachingRecordsText : kDeletingRecordsText));
        if (!portfolio && KesApp().PumpMessages())
            break;
    }

    if (!failedStatement.isEmpty()) {
        CCollectionDatabase::SetLastError(failure);
        ShowSqlError(failedStatement,
                     platform::framework::ResourceManager::Instance().String(IDS_SQL_ERROR_CAPTION));
    }
    ReopenKeepingVisible(set);
    SetOperationProgress(-1, set.GetCount(), false);
    set.NotifyChange();
    return std::min(handled, n);
}

bool RemoveIncompleteRecords(CKesSet& set, const std::vector<std::int32_t>& ids)
{
    CCollectionDatabase* db = set.m_pDatabase;
    if (ids.empty())
        return true;
    if (!db || !db->IsOpen())
        return false;
    QStringList tables{QStringLiteral("KesData")};
    tables << SideTables(set);
    QString failedStatement, failure;
    const bool removed = RunBatch(db, DeleteStatements(tables, IdList(ids, 0, ids.size())), &failedStatement, &failure);
    if (!removed)
        CCollectionDatabase::SetLastError(failure);
    set.m_lMaxID = -1;
    ReopenKeepingVisible(set);
    set.NotifyChange();
    return removed;
}
