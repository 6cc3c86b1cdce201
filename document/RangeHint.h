#pragma once

#include "platform/framework/Object.h"

#include <cstdint>

// The kinds of update hint. The numbers are fixed (stored nowhere, but every sender and view
// names them); 0, 7, 12 and 13 are not used.
inline constexpr std::int32_t HINT_SELECTION_CHANGED = 1;        // first..last: list positions
inline constexpr std::int32_t HINT_RECORD_CHANGED = 2;           // values of one record changed
inline constexpr std::int32_t HINT_RECORD_THUMB_CHANGED = 3;     // a record and its thumbnail changed
inline constexpr std::int32_t HINT_RECORD_ADDED = 4;             // always followed by HINT_MAKE_CURRENT
inline constexpr std::int32_t HINT_RELOAD_ALL = 5;               // the list of records changed as a whole
inline constexpr std::int32_t HINT_RECORD_KEYWORDS_CHANGED = 6;  // one record's keywords changed
inline constexpr std::int32_t HINT_FIELD_LAYOUT_CHANGED = 8;     // field labels or visibility changed
inline constexpr std::int32_t HINT_CAPTION_FIELD_CHANGED = 9;    // the field under thumbnails changed
inline constexpr std::int32_t HINT_KEYWORD_LIST_CHANGED = 10;    // the master keyword list changed
inline constexpr std::int32_t HINT_DROP_BITMAPS = 11;            // thumbnail bitmaps must be made again
inline constexpr std::int32_t HINT_SHOW_RECORD = 14;             // a record window is reused for this record
inline constexpr std::int32_t HINT_MAKE_CURRENT = 15;            // make this record current and show it
inline constexpr std::int32_t HINT_FILES_CHANGED = 16;           // availability of files changed
inline constexpr std::int32_t HINT_PORTFOLIO_CHANGED = 17;       // a portfolio was renamed or deleted
inline constexpr std::int32_t HINT_RECORD_DELETED = 18;          // this record was deleted or detached
inline constexpr std::int32_t HINT_DATABASE_CHANGED = 19;        // another user changed the database

// "All records" (or all positions) in a hint's range.
inline constexpr std::int32_t HINT_ALL = -1;

// One update hint: what changed and for which records. A sender builds it on its stack, hands
// it to CKesDoc::NotifyViews with the hint number 0, and drops it afterwards; views receive it
// as the hint object of OnUpdate. first and last are record identifiers (list positions for
// HINT_SELECTION_CHANGED), -1 meaning all; last equals first for a single record.
class CRangeHint : public platform::framework::Object {
public:
    CRangeHint() = default;
    CRangeHint(std::int32_t k, std::int32_t f, std::int32_t l) : kind(k), first(f), last(l) {}

    std::int32_t kind = 0;   // one of the HINT_* kinds
    std::int32_t first = -1; // first record or position; -1 all
    std::int32_t last = -1;  // last record or position; -1 all
};
