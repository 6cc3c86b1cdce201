#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CCollectionDatabase;
class CKesSet;
class QListWidget;

// The keywords of a collection: the master list (KesKeys) and the links of records to it
// (KesK2ID), through the collection's main record set.
//
// A keyword is found by its text ignoring case: "Sunset" and "sunset" are one keyword, as they
// always were for collections kept in the original file databases. When the table holds both
// spellings, the one spelled exactly as asked wins, else the one with the lowest identifier.
// New keyword identifiers are the highest identifier the database holds now plus one; the
// unique index on KesKeys(KID) refuses one taken meanwhile and the next is tried. On a shared
// engine the master list is locked against other writers from the look-up to the new row, so
// two users making one keyword at once make it once. Keywords of one text that a collection
// holds already (made twice in the past) count as one keyword in a keyword search.
//
// A keyword holds at most kKeywordLength characters on every engine: GetOrCreateKeyword refuses
// a longer text; elsewhere a longer text is cut between two characters, and a keyword made or
// renamed that way is logged.

// A keyword group: keyword identifiers a record must have, and (negated, -k) ones it must not
// have. A query is a list of alternative groups. An empty group matches every record; an
// empty query matches none.
using KeywordGroup = std::vector<std::int32_t>;
using KeywordQuery = std::vector<KeywordGroup>;

// True when a record with these keywords (sorted ascending) matches the query.
bool MatchesKeywordQuery(const KeywordQuery& query, const std::vector<std::int32_t>& sortedKids);

inline constexpr int kKeywordLength = 64;  // characters of KesKeys.KEYWORD
// The order of keyword lists: ignoring case, then exactly.
bool KeywordLess(const QString& a, const QString& b);
// The text cut to kKeywordLength characters, never inside a character.
QString KeywordText(const QString& text);

// The keyword's KID, or 0 when no keyword has that text.
std::int32_t FindKeyword(CKesSet& set, const QString& text);
// The same, telling in *failed (when given) that the look-up itself failed.
std::int32_t LookUpKeyword(CKesSet& set, const QString& text, bool* failed);
// The highest KID of the collection; 0 for an empty list, -1 when the query fails.
std::int32_t GetMaxKID(CCollectionDatabase* pDatabase);
// The keyword's KID, made first when it does not exist. False when it could not be made, and
// for a text longer than kKeywordLength characters (callers that take longer texts from
// elsewhere cut them with KeywordText first).
bool GetOrCreateKeyword(CKesSet& set, const QString& text, std::int32_t* kid = nullptr);
// Gives every keyword text of the map its KID, making the missing keywords; the message pump
// runs before each one and Esc stops with false (the keywords made so far stay, with their KIDs
// in the map). A value below 1 afterwards means the keyword could not be made.
bool CreateKeywords(CKesSet& set, QMap<QString, std::int32_t>& keywords);
// Gives the keyword a new text; false when it does not exist or already has exactly that text.
bool RenameKeyword(CKesSet& set, std::int32_t kid, const QString& text);
// Removes the keyword and every link to it, together; false when there is no such keyword or
// the removal failed (nothing is then removed).
bool DeleteKeyword(CKesSet& set, const QString& text);
// Links a keyword to a record; false when either identifier is below 1 or the link exists.
bool AddKeywordToRecord(CKesSet& set, std::int32_t id, std::int32_t kid);
// Links the keywords to a record. Entries already linked, and repetitions of earlier entries,
// are set to -1 in the caller's array; the rest are linked in order, stopping at the first
// failure. True when the last link made was saved (or none was needed).
bool AddKeywordsToRecord(CKesSet& set, std::int32_t id, std::vector<std::int32_t>& kids);
// Removes the record's link to the keyword of that text; false when there is none.
bool RemoveKeywordFromRecord(CKesSet& set, const QString& text, std::int32_t id);

// Every keyword in KEYWORD order, into a list (item data: the KID), replacing its items.
void FillAllKeywordsList(CKesSet& set, QListWidget* list);
// The record's keywords, added to a list (a sorting list sorts them), replacing its items.
void FillRecordKeywordList(CKesSet& set, QListWidget* list, std::int32_t id);
// Calls back once per keyword, in KEYWORD order.
void EnumAllKeywords(CKesSet& set, const std::function<void(const QString& keyword)>& callback);
// Calls back once per keyword linked to the record, in KEYWORD order.
void EnumRecordKeywords(CKesSet& set, std::int32_t id, const std::function<void(const QString& keyword)>& callback);
// The record's keywords in KEYWORD order, each followed by a tab.
void GetRecordKeywords(CKesSet& set, QString& out, std::int32_t id);

// Narrows the visible list to the records that match the query, keeping its order; records
// that are not shown are never brought back. True when at least one record matched; false,
// with the list unchanged, when the links cannot be read (*failed then tells so).
bool KeywordGroupsToIDs(CKesSet& set, const KeywordQuery& query, bool* failed = nullptr);

// The progress text of CreateKeywords.
inline constexpr const char* kCreatingKeywordsText = "Creating keywords... (ESC to stop)";
// Tries of one new keyword when its identifier is taken meanwhile.
inline constexpr int kKeywordAttempts = 256;
