#pragma once

#include "PortfolioOperations.h"

#include "platform/odbc/Value.h"

#include <cstdint>
#include <functional>
#include <vector>

class CCollectionDatabase;
class CColumnInfo;
class CKesSet;

// Copying records with all they carry (fields by a column map, location, thumbnail, long texts,
// keyword links) from another collection into the collection of a main record set.
//
// A copy is one transaction on this collection's connection, and each batch of eight source
// records a save point inside it. A failure anywhere (a value that does not convert, a record or
// a side row the engine refuses, a source that can no longer be read) takes the whole copy back,
// the keywords it made included, after one message. Esc, or a close of a document meanwhile,
// keeps the batches done and takes back the one it stopped. The set's lists, the caller's
// callback and the new identifiers see only what was committed. New identifiers are the
// highest identifier of this collection plus one, read for each batch; a batch refused because
// another writer took its identifiers goes again under fresh ones.

// One entry per copied column: the destination column's index (this set) in the upper 16 bits,
// the source column's index in the lower 16 bits.
using ColumnMap = std::vector<std::uint32_t>;
// Asks which source column fills which destination column (indexes into the two arrays); false
// when the user cancelled.
using FieldMapper = std::function<bool(const std::vector<const CColumnInfo*>& sources,
                                       const std::vector<const CColumnInfo*>& destinations, ColumnMap& map)>;

// Source KIDs and the KIDs of the same keywords here, parallel.
struct KeywordMap {
    std::vector<std::int32_t> sourceKids;
    std::vector<std::int32_t> kids;
};

// How one batch of a copy ended.
enum class CopyOutcome {
    Copied,   // every record of the batch is written
    Stopped,  // Esc, or the mapping was cancelled: the batch is to be taken back, earlier ones kept
    Failed,   // the copy is to be taken back whole; the reason was shown
    Retry,    // the identifiers were taken by another writer meanwhile: the batch goes again
};

// Converts the source set's current value of `sourceColumn` for `destColumn` of `set` into
// `value` (left as it is where the conversion keeps the destination's value). False, with
// message 30253, for a pair of types that does not convert.
bool CopyFieldValue(const CKesSet& set, int destColumn, const CKesSet& source, int sourceColumn,
                    platform::odbc::Value& value);

// Writes every record of the open source set into this collection under new identifiers (added
// to newIds), inside the caller's transaction. With `done` 0 the mapper fills the column map
// first. `done` and `total` are the progress offset and the records of the whole copy.
CopyOutcome CopyRecords(CKesSet& set, CKesSet& source, std::vector<std::int32_t>& newIds, ColumnMap& map,
                        const FieldMapper& mapper, int done, int total, const KeywordMap& keywords);

// Copies the source records into the set's collection, read 64 at a time (in the order given;
// within those by source identifier) and written in batches of eight; newIds receives the identifiers of the records
// committed, in the order they were copied. Afterwards the records are in the set's
// lists and `arrived` (when given) hears of each. False only when the set is not open at the
// end; whatever went wrong before was shown to the user, and newIds is then empty.
bool CopyRecordsFrom(CKesSet& set, const RecordArrivedCallback& arrived, CCollectionDatabase* source,
                     const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& newIds, const FieldMapper& mapper);

// The strings of copying.
inline constexpr unsigned IDS_VALUE_NOT_CONVERTED = 30253;
inline constexpr unsigned IDS_COPY_TABLES_NOT_OPENED = 30254;
inline constexpr unsigned IDS_FIELD_MAP_EMPTY = 30255;
inline constexpr unsigned IDS_COPY_SOURCE_NOT_READ = 30256;
inline constexpr unsigned IDS_COPY_MAX_ID_NOT_READ = 30259;
inline constexpr unsigned IDS_COPY_KEYWORDS_NOT_READ = 30260;
inline constexpr unsigned IDS_COPYING_RECORDS = 30347;
// Source records per batch.
inline constexpr int kCopyBatchSize = 8;
// Tries of one batch whose identifiers another writer took.
inline constexpr int kCopyBatchAttempts = 4;
// Source records read at once, with their locations, thumbnails, long texts and links; each eight
// of them are one batch.
inline constexpr int kCopyReadAhead = 64;
