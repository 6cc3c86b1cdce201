#pragma once

#include "KeywordOperations.h"

#include <QString>
#include <QVector>

#include <cstdint>

class CKesSet;

// Searching and sorting the main record set. A search narrows the visible list of the set, as
// it is shown when the search starts (the caller clears an earlier result first to search all
// records); a sort reopens the set in a new order and keeps a search result shown.
//
// The three texts come from the criteria search: a WHERE condition over KesData (one condition,
// see IsSingleCondition), a long-text text and a keyword text (SearchText.h). The field search
// runs first. A keyword or long-text step whose first term is introduced by " AND " narrows what
// the steps before left; one introduced by " OR " adds, to what the steps before left, the
// records of the list shown at the start that it matches, so that the criteria read left to
// right as they were entered.

// Runs the search under the wait cursor; when it leaves no record, says so (30246, caption
// 30245) and shows all records again.
void Search(CKesSet& set, const QString& where, const QString& longText, const QString& keywords);
bool RunSearch(CKesSet& set, const QString& where, const QString& longText, const QString& keywords);
// Keeps the records that meet the condition; an empty condition keeps all. False without a
// message when the engine refuses the condition or it is not one condition.
bool SearchFields(CKesSet& set, const QString& where);
// Keeps the records whose keywords match the text; the groups of KIDs it made go to `query`.
// A keyword that does not exist is reported (30248) and leaves the list as it was.
bool SearchKeywords(CKesSet& set, const QString& keywords, KeywordQuery& query);
// Keeps the records whose long texts match the text, reading every record's long texts once,
// with progress; Esc ends the scan and keeps the matches found so far. False when the
// collection has no records or the text has more than 63 groups.
bool SearchLongText(CKesSet& set, const QString& longText);

// Sorts the set by an ORDER BY text of its columns ("FileName , FileSize DESC "), keeping the
// sort choice lists as they are given; a search result shown stays shown, in the new order.
// False when the text names anything but columns of the set, or the set cannot be reopened; the
// set then keeps its old order and its old sort choice lists.
bool ChangeSort(CKesSet& set, const QVector<std::uint16_t>& keys, const QVector<std::uint16_t>& directions,
                const QString& sortText);  // under the wait cursor
bool SetSort(CKesSet& set, const QVector<std::uint16_t>& keys, const QVector<std::uint16_t>& directions,
             const QString& sortText);
// True when the text is empty or a comma-separated list of the set's columns (or ID), each
// optionally followed by ASC or DESC.
bool IsSortText(const CKesSet& set, const QString& sortText);

// The messages of the search.
inline constexpr unsigned IDS_SEARCH_CAPTION = 30245;
inline constexpr unsigned IDS_NO_RECORDS_FOUND = 30246;
inline constexpr unsigned IDS_FIELD_SEARCH_FAILED = 30247;
inline constexpr unsigned IDS_NO_SUCH_KEYWORD = 30248;
inline constexpr const char* kCannotSearchText = "Cannot perform this search.";
inline constexpr const char* kKeywordSearchErrorText = "Internal error during keywords search.";
inline constexpr const char* kLongTextSearchErrorText = "Internal error long text search.";
inline constexpr const char* kSearchingLongTextText = "Searching long text fields... (ESC to stop)";
// Groups a long-text search may have.
inline constexpr int kMaxLongTextGroups = 63;
