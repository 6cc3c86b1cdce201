#pragma once

#include <QString>

// The texts in which the criteria search hands keyword and long-text criteria to the search.
//
// Every term begins with its connector, " AND " or " OR " (the first term of a text may have
// none), optionally "NOT ", then the character 1, the keyword or the words, and the character
// 2. A long-text term is in addition wrapped in its marker m, the character 3 + the long text's
// index (3 for long text 1 .. 6 for long text 4): m, connector, "NOT ", 1, words, 2, m.
// A keyword term ends at the first character 2 followed by a blank (the next connector) or at
// the end; a long-text term at the first character 2 followed by its m.
//
// Grouping: a term introduced by " AND " joins the group of the term before it, any other term
// starts a new group; groups are alternatives and the terms of a group must all hold.

enum class SearchConnector { None, And, Or };

inline constexpr char16_t kTermOpen = 1;        // opens a keyword or the words of a term
inline constexpr char16_t kTermClose = 2;       // closes them
inline constexpr char16_t kLongTextMarker = 3;  // marker of long text 1; + 1 for each further one
inline constexpr int kLongTextMarkers = 4;      // long texts that have a marker

// One keyword term: connector, "NOT " when negated, 1, the keyword, 2.
QString KeywordTermText(SearchConnector connector, bool negated, const QString& keyword);
// One long-text term for long text 1..4 (any other number gives long text 1).
QString LongTextTermText(int longText, SearchConnector connector, bool negated, const QString& words);

// Takes the first term off the front of a keyword text. False only for an empty text.
bool ParseKeywordTerm(QString& text, bool& negated, bool& andConnector, QString& keyword);
// Takes the first term off the front of a long-text text; the term keeps its marker as its
// first character, followed by the words. False only for an empty text.
bool ParseLongTextTerm(QString& text, bool& negated, bool& andConnector, QString& term);
