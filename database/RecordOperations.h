#pragma once

#include <QString>

#include "app/DateTimeValue.h"
#include "media/MediaFile.h"

#include <cstdint>
#include <vector>

class CKesSet;
class DIB;

// Making and removing whole records of a collection through its main record set: new
// identifiers, blank records, a record made from a file with its system fields, entering new
// identifiers into the set's lists, rewriting the system fields from the file, and deleting
// records from every table (or, for a portfolio's set, detaching them from the portfolio).
//
// New identifiers are always the highest identifier the database holds now plus one, read when
// they are needed: another record set, or another user of a shared collection, may have added
// records since. The unique index on KesData(ID) refuses an identifier taken meanwhile; the
// addition is then tried again with a fresh highest identifier. Blank records of one call are
// added in one transaction, so they always get consecutive identifiers and either all exist
// afterwards or none does.

// Reads the highest record identifier into set.m_lMaxID (0 for an empty table). False when the
// query fails.
bool LoadMaxID(CKesSet& set);

// Appends `count` blank records and gives the first identifier in *first. With `callerSaves`
// (count must be 1) the addition is left pending for the caller to fill and save. `moreRetries`
// allows 255 attempts instead of 4. False when the set cannot add records or every attempt
// failed; nothing is then added.
bool AddNewRecords(CKesSet& set, std::int32_t* first, bool moreRetries, int count, bool callerSaves);
// Begins the addition of a blank record with identifier `id` (TAGS -1), left pending for the
// caller to fill and save; the set's lists are not changed. False when the set cannot add
// records.
bool BeginNewRecord(CKesSet& set, std::int32_t id);
// The first identifier of `count` new blank records, or -1.
std::int32_t AddBlankRecords(CKesSet& set, bool moreRetries, int count);
// Enters the new records first .. first + count - 1 into the set's lists and makes the first
// current. A portfolio's set only appends them to its lists.
bool AddNewIDs(CKesSet& set, std::int32_t first, int count);

// Adds the record of a file: its system fields from the file system and the caller's image
// facts, TAGS -1 (facts read) or -513 (deferred). The identifier, or -1. The set's lists are not
// changed; the caller reopens the set after a batch.
std::int32_t AddFileRecord(CKesSet& set, int width, int height, int bitsPerPixel, const QString& formatName,
                           const QString& path, bool imageFactsRead);
// Rewrites a record's system fields from its file ("????" and zeros when the file cannot be
// measured); `exchangeSides` swaps width and height. With `known`, the file's facts read
// already stand for measuring it again.
bool UpdateFileInfo(CKesSet& set, std::int32_t id, const QString& path, bool exchangeSides,
                    const MediaFacts* known = nullptr);
// Without a path: stores the thumbnail. With one: the system fields and the location, and the
// thumbnail too when an image is given and the collection keeps thumbnails (its quarter turn
// decides whether the sides swap).
bool UpdateRecordFromFile(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                          const QString& path, const DIB* image);
// The same with a thumbnail made from the file elsewhere: the system fields (from `known` when
// given), the location and the thumbnail; `exchangeSides` as the thumbnail's quarter turn says.
bool UpdateRecordFromFile(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                          const QString& path, bool exchangeSides, const MediaFacts* known);
// The location and, when the collection keeps thumbnails, the thumbnail of a record whose
// system fields were written with it (AddFileRecord).
bool WriteFileLocationAndThumbnail(CKesSet& set, std::int32_t id, const void* thumbBytes, qsizetype byteCount,
                                   const QString& path);

// Deletes the records from KesData and every side table the collection has (thumbnails,
// locations, long texts, keyword links, portfolio rows), eight records per transaction; for a
// portfolio's set only their rows of that portfolio. A batch that fails is rolled back, not
// counted and reported once at the end; Esc stops after the current batch (collections only).
// The set is reopened afterwards, keeping the records shown that remain. The number of records
// deleted.
int DeleteRecords(CKesSet& set, const std::vector<std::int32_t>& ids);

// Takes back records made a moment ago that could not be completed (a file whose thumbnail or
// location could not be written): their rows go from KesData and every side table, together,
// without progress, message or Esc; a portfolio's set removes them from the collection too. The
// set is reopened. False (nothing removed, the reason in CCollectionDatabase::LastError) when
// the engine refused.
bool RemoveIncompleteRecords(CKesSet& set, const std::vector<std::int32_t>& ids);

// A file's creation time, modification time and size as its record keeps them: the birth time
// where the file system records one, else the last change; local time in whole seconds; the
// size clamped to the 32 bits the column holds. False when the file's status cannot be read.
struct StoredFileFacts {
    CDateTimeValue created;
    CDateTimeValue modified;
    std::int32_t size = 0;
};
bool ReadStoredFileFacts(const QString& path, StoredFileFacts& facts);

// The name part of a stored file path: the text after its last '/', or the whole path.
QString FileNameOfPath(const QString& path);

// Reopens the set on its kept SQL and sort as a snapshot. When a search result was shown, the
// result stays shown, less the records that no longer exist, plus `added`.
bool ReopenKeepingVisible(CKesSet& set, const std::vector<std::int32_t>& added = {});

// The progress texts of the deletions.
inline constexpr const char* kDeletingRecordsText = "Deleting records...";
inline constexpr const char* kDetachingRecordsText = "Detaching records...";
// Records per delete statement and transaction.
inline constexpr int kDeleteBatchSize = 8;
