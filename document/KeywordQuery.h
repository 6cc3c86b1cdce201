#pragma once

#include "database/KeywordOperations.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The widget-free half of the keyword search and its query builder: the keyword groups of a
// selection, the query lines and their reading, the typed-keyword rule and the ".kqy" file.
//
// A query line is an OR-group of AND-terms, as the query list shows it and the file keeps it:
// the first line is a tab, "NOT " when negated, the keyword; every later line begins with "OR"
// and a tab instead; each further term of a line is a tab, "AND ", "NOT " when negated, the
// keyword. "(sea AND NOT boat) OR beach" is the two lines "\tsea\tAND NOT boat" and
// "OR\tbeach".

// How the selected keywords of the keyword search combine.
enum class KeywordCombination { And, AndNot, Or, OrNot };

// The groups of a selection: AND and AND NOT make one group of all (negated for AND NOT), OR
// and OR NOT one group per keyword (negated for OR NOT). The identifiers must be above 0.
KeywordQuery KeywordGroupsFor(const std::vector<std::int32_t>& kids, KeywordCombination combination);

// The term buttons of the query builder (their control ids).
enum class QueryTerm { And = 1044, AndNot = 1045, Or = 1046, OrNot = 1047 };

// Adds a term for `keyword`: with no lines a first line; AND and AND NOT extend the selected
// line (the last one when none is selected); OR and OR NOT start a new line at the end. The
// line to select afterwards.
int AddQueryTerm(QStringList& lines, int selected, QueryTerm term, const QString& keyword);
// Removes a line; a new first line loses its "OR".
void DeleteQueryLine(QStringList& lines, int line);

// Looks a keyword up by its text: its KID, 0 when there is none.
using KeywordLookup = std::function<std::int32_t(const QString& keyword)>;
// Reads the lines into groups, one per line, a negated term as -KID. "AND " and "NOT " are
// read as words only with their blank; a term that reads "NOT x" is the keyword "NOT x" when
// that exists and x does not (likewise "AND x" as a line's first term). False, with the
// keyword in *missing, when a term names no keyword (an empty term counts as one); *groups
// then holds nothing.
bool ParseQueryLines(const QStringList& lines, const KeywordLookup& find, KeywordQuery* groups, QString* missing);

// The typed text shortened from its end until some keyword begins with it, ignoring case (or
// it is empty); *shortened tells whether anything was cut.
QString ShortenToKeyword(const QString& typed, const QStringList& keywords, bool* shortened);
// The first keyword of the list that begins with the text (ignoring case); -1 when none.
int FirstKeywordStarting(const QStringList& keywords, const QString& text);
// The keyword that equals the text ignoring case; -1 when none.
int KeywordEqualTo(const QStringList& keywords, const QString& text);

// ---- keyword queries (".kqy") ----------------------------------------------------------------
// A 16-bit count, then that many counted texts (CountedText.h), the lines as shown.
inline constexpr qint64 kMaxKeywordQuerySize = 16 * 1024 * 1024;  // larger files are refused unread
QByteArray WriteKeywordQuery(const QStringList& lines);
// False, *lines empty, for a damaged file: lengths past its end, or a line without a term.
bool ReadKeywordQuery(QByteArrayView bytes, QStringList* lines);

// The strings of the keyword search and the query builder.
inline constexpr unsigned IDS_QUERY_NOT_READ = 30349;
inline constexpr unsigned IDS_QUERY_CAPTION = 30350;
inline constexpr unsigned IDS_QUERY_NO_SUCH_KEYWORD = 30351;
inline constexpr unsigned IDS_QUERY_FILE_NAME = 30352;
inline constexpr unsigned IDS_QUERY_FILTER = 30353;
inline constexpr unsigned IDS_QUERY_NOT_SAVED = 30354;
inline constexpr unsigned IDS_QUERY_ASK_SAVE_CAPTION = 30355;
inline constexpr unsigned IDS_QUERY_ASK_SAVE = 30356;
inline constexpr unsigned IDS_QUERY_NOT_LOADED = 30357;
inline constexpr unsigned IDS_KEYWORD_GROUPS_FAILED = 30358;
inline constexpr unsigned IDS_QUERY_AND_FIRST = 30369;     // 1044 while the query is empty
inline constexpr unsigned IDS_QUERY_AND_NOT_FIRST = 30370; // 1045 while the query is empty
inline constexpr unsigned IDS_QUERY_AND = 30371;
inline constexpr unsigned IDS_QUERY_AND_NOT = 30372;
