/*
 * Narrows the visible list of a record set by up to three steps, a SQL condition, keywords and
 * long texts, and reopens the set in another sort order. The steps run in that order and share
 * their state through the set's visible list, which each one cuts down or adds to. A copy of the
 * list taken before the first step lets a later step reach records that earlier steps removed.
 * Sorting first checks its text against the set's columns, then closes and reopens the set and
 * applies the earlier search result again.
 */
#include "Search.h"

#include "CollectionDatabase.h"
#include "DirectQuery.h"
#include "IdentifierSet.h"
#include "KesSet.h"
#include "OperationProgress.h"
#include "SearchSql.h"
#include "SearchText.h"

#include "app/KesAppBase.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/WaitCursor.h"
#include "platform/odbc/Statement.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <set>

using platform::framework::MB_ICONEXCLAMATION;
using platform::framework::MB_OK;

namespace {

constexpr size_t kLongTextChunk = 256;  // records whose long texts are read with one query

void ShowText(const char* text)
{
    platform::framework::MessageBox(nullptr, QString::fromUtf8(text), QString(), MB_OK | MB_ICONEXCLAMATION);
}

QString String(unsigned id)
{
    return platform::framework::ResourceManager::Instance().String(id);
}

enum class Step { Failed, Done, Skipped };  // Skipped: the step left the list as it was

// The keyword step: the query from the text, then the records that match it.
Step KeywordStep(CKesSet& set, const QString& keywords, KeywordQuery& query)
{
    query.clear();
    QString rest = keywords;
    while (!rest.isEmpty()) {
        bool negated = false, andConnector = false;
        QString keyword;
        if (!ParseKeywordTerm(rest, negated, andConnector, keyword))
            return Step::Failed;
        const std::int32_t kid = FindKeyword(set, keyword);
        // Ids have to be positive because the sign carries the negation, so anything below 1
        // counts as an unknown keyword.
        if (kid < 1) {
            platform::framework::MessageBoxId(IDS_NO_SUCH_KEYWORD, MB_OK | MB_ICONEXCLAMATION, keyword);
            return Step::Skipped;
        }
        // The first term opens a group whatever its connector says; that connector matters to
        // CombinedStep, not here.
        if (query.empty() || !andConnector)
            query.emplace_back();
        query.back().push_back(negated ? -kid : kid);
    }
    // A failed read of the links leaves the list as it was, which is no result to show.
    bool failed = false;
    KeywordGroupsToIDs(set, query, &failed);
    return failed ? Step::Failed : Step::Done;
}

// One long-text term: the table it searches (0 for long text 1), its lower-case words.
struct LongTextTerm {
    int table;
    QString words;
    bool negated;
};
using LongTextGroup = std::vector<LongTextTerm>;

// Makes the same OR of AND groups as the keyword step, with terms instead of ids.
bool ParseLongTextGroups(const QString& text, std::vector<LongTextGroup>* groups)
{
    QString rest = text;
    while (!rest.isEmpty()) {
        if (int(groups->size()) >= kMaxLongTextGroups)
            return false;
        bool negated = false, andConnector = false;
        QString term;
        if (!ParseLongTextTerm(rest, negated, andConnector, term))
            return false;
        if (groups->empty() || !andConnector)
            groups->emplace_back();
        // The first character of a term, less the marker, is its table number: the marker plus 2
        // means table 2. The number is not checked here, so later code has to test it against the
        // number of tables. The words are lower-cased to match the texts, which ReadLongTexts
        // lower-cases too.
        groups->back().push_back({int(term[0].unicode()) - kLongTextMarker, term.mid(1).toLower(), negated});
    }
    return true;
}

// A plain term needs its words, as one run of characters, in the text of its table. An empty text
// or a table number out of range contains nothing, so a plain term fails there and a negated one
// holds: NOT "red" matches a record that has no such text.
bool TermHolds(const LongTextTerm& term, const QStringList& texts)
{
    const bool known = term.table >= 0 && term.table < texts.size() && !texts[term.table].isEmpty();
    const bool contains = known && texts[term.table].contains(term.words);
    return term.negated ? !contains : contains;
}

// The long texts of one table for a run of records, as the record keeps them (UTF-8 up to the
// first zero byte).
bool ReadLongTexts(CCollectionDatabase* db, int table, const std::vector<std::int32_t>& ids, size_t from, size_t count,
                   QHash<std::int32_t, QString>* texts)
{
    // A record without a row in the table gets no entry in `texts`; the caller then sees an empty
    // text for it.
    QStringList list;
    for (size_t i = from; i < from + count; ++i)
        list << QString::number(ids[i]);
    platform::odbc::Statement statement(db->Connection());
    if (!statement.ExecDirect(QStringLiteral("SELECT ID, DESCTEXT FROM %1 WHERE ID IN (%2)")
                                  .arg(LongTextTableName(table), list.join(QLatin1Char(','))))) {
        CCollectionDatabase::SetLastError(statement.LastError());
        return false;
    }
    for (;;) {
        bool end = false;
        // Fetch returns false both at the end of the rows and on an error; `end` tells them apart
        // and so becomes the result.
        if (!statement.Fetch(&end))
            return end;
        platform::odbc::Value id, bytes;
        if (!statement.GetData(1, platform::odbc::ReadAs::Long, &id)
            || !statement.GetData(2, platform::odbc::ReadAs::Binary, &bytes))
            return false;
        const auto* n = std::get_if<std::int32_t>(&id);
        if (!n)
            continue;
        // The column may arrive as bytes or as text. Any other value, such as a null, leaves
        // `data` empty and the record gets an empty text.
        QByteArray data;
        if (const auto* b = std::get_if<QByteArray>(&bytes))
            data = *b;
        else if (const auto* t = std::get_if<QString>(&bytes))
            data = t->toUtf8();
        const qsizetype nul = data.indexOf('\0');
        (*texts)[*n] = QString::fromUtf8(nul >= 0 ? data.left(nul) : data).toLower();
    }
}

// The first connector of a keyword or long-text text: true for " AND ".
bool FirstIsAnd(const QString& text, bool longText)
{
    // Reads the first term from a copy, so the step can parse the whole text again. The parser's
    // result is not needed here: a text it refuses makes the step itself fail.
    QString rest = text, term;
    bool negated = false, andConnector = false;
    if (longText)
        ParseLongTextTerm(rest, negated, andConnector, term);
    else
        ParseKeywordTerm(rest, negated, andConnector, term);
    return andConnector;
}

// Runs a keyword or long-text step after earlier steps. " AND " narrows what they left; " OR "
// matches the list shown at the start and adds those records to what they left.
template <class Run>
Step CombinedStep(CKesSet& set, const CRecordIDList& start, bool narrowedBefore, bool andConnector, Run run)
{
    // With nothing narrowed before, the list still equals `start`, so both connectors give the
    // same result and the step can work on the list directly.
    if (!narrowedBefore || andConnector)
        return run();
    // For example, `start` is 1, 2, 3, 4 and the earlier steps left 1. The step runs on all four
    // and matches 3; the earlier result is then put back and 3 is added, giving 1 and 3.
    CRecordIDList sofar;
    sofar.Copy(set.m_visibleList);
    set.m_visibleList.Copy(start);
    const Step step = run();
    CRecordIDList matched;
    matched.Copy(set.m_visibleList);
    set.m_visibleList.Copy(sofar);
    // A failed or skipped step adds nothing. Without this test, a step that left the list
    // untouched would merge all of `start` back in.
    if (step == Step::Done)
        set.m_visibleList.Merge(matched, start);
    return step;
}

}  // namespace

void Search(CKesSet& set, const QString& where, const QString& longText, const QString& keywords)
{
    platform::framework::WaitCursor wait;
    if (RunSearch(set, where, longText, keywords) && set.GetCount() == 0) {
        platform::framework::MessageBox(nullptr, String(IDS_NO_RECORDS_FOUND), String(IDS_SEARCH_CAPTION), MB_OK);
        set.ClearSearch();
    }
}

// An exception in any step ends as a plain false, which Search passes over without a message.
bool RunSearch(CKesSet& set, const QString& where, const QString& longText, const QString& keywords)
{
    try {
        CRecordIDList start;
        // Has to be copied before the field search narrows the list, since an " OR " step matches
        // against the records shown at this point.
        start.Copy(set.m_visibleList);
        if (!SearchFields(set, where))
            return false;
        bool narrowed = !where.isEmpty();
        if (!keywords.isEmpty()) {
            KeywordQuery query;
            const Step step = CombinedStep(set, start, narrowed, FirstIsAnd(keywords, false),
                                           [&] { return KeywordStep(set, keywords, query); });
            if (step == Step::Failed)
                return false;
            narrowed = true;
        }
        if (!longText.isEmpty()) {
            const Step step = CombinedStep(set, start, narrowed, FirstIsAnd(longText, true),
                                           [&] { return SearchLongText(set, longText) ? Step::Done : Step::Failed; });
            // Unlike a failed keyword step, this does not fail the search: the list stays as the
            // earlier steps left it, and Search still checks whether it is empty.
            if (step == Step::Failed)
                ShowText(kCannotSearchText);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool SearchFields(CKesSet& set, const QString& where)
{
    if (where.isEmpty())
        return true;
    try {
        // The condition is joined to the SELECT as text, so it is checked first. A semicolon, a
        // comment start or an unclosed quote outside a literal makes it more than one condition.
        if (!set.m_pDatabase || !IsSingleCondition(where, set.m_pDatabase->Dialect())) {
            CCollectionDatabase::SetLastError(QStringLiteral("The search condition is not one condition: %1").arg(where));
            return false;
        }
        std::vector<std::int32_t> ids;
        if (!QueryIdentifiers(set.m_pDatabase, QStringLiteral("SELECT ID FROM KesData WHERE ") + where, &ids))
            return false;
        // The ids serve as a set to test membership against, so the query needs no ORDER BY.
        KeepOnly(set.m_visibleList, CIdentifierSet(ids));
        return true;
    } catch (...) {
        platform::framework::MessageBoxId(IDS_FIELD_SEARCH_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

// Works on the list as it stands and ignores the first connector, as no CombinedStep is involved.
// An unknown keyword still returns true, because the step was skipped rather than failed.
bool SearchKeywords(CKesSet& set, const QString& keywords, KeywordQuery& query)
{
    try {
        return KeywordStep(set, keywords, query) != Step::Failed;
    } catch (...) {
        ShowText(kKeywordSearchErrorText);
        return false;
    }
}

bool SearchLongText(CKesSet& set, const QString& longText)
{
    CCollectionDatabase* db = set.m_pDatabase;
    std::vector<std::int32_t> ids;
    // Scans all records of the table, not just the visible ones; the matches are cut down to the
    // visible list at the end. Until then the list is untouched, so an early return leaves it as
    // it was.
    if (!db || !QueryIdentifiers(db, QStringLiteral("SELECT ID FROM KesData ORDER BY ID"), &ids) || ids.empty())
        return false;
    std::vector<LongTextGroup> groups;
    if (!ParseLongTextGroups(longText, &groups))
        return false;

    const int tables = int(set.m_strLongTextLabels.size());
    // Tables that no term names are not read at all, and numbers out of range are dropped here
    // because they would index past `chunk`.
    std::set<int> used;  // the tables the terms search
    for (const LongTextGroup& group : groups)
        for (const LongTextTerm& term : group)
            if (term.table >= 0 && term.table < tables)
                used.insert(term.table);

    const long total = long(ids.size());
    const QString progress = QString::fromUtf8(kSearchingLongTextText);
    CRecordIDList matches;
    bool failed = false, stopped = false;
    std::vector<QHash<std::int32_t, QString>> chunk(size_t(std::max(tables, 0)));
    for (size_t from = 0; from < ids.size() && !stopped && !failed; from += kLongTextChunk) {
        // The last run may be shorter: 600 records are read as 256, 256 and 88.
        const size_t count = std::min(kLongTextChunk, ids.size() - from);
        for (int table : used) {
            // Clearing keeps the memory in use to the texts of one run of records.
            chunk[size_t(table)].clear();
            if (!ReadLongTexts(db, table, ids, from, count, &chunk[size_t(table)]))
                failed = true;
        }
        for (size_t i = from; i < from + count && !failed; ++i) {
            SetOperationProgress(long(i), total, true, progress);
            set.m_longTextBuffer.clear();
            // Unread tables add an empty string too, so that the position in the buffer stays
            // equal to the table number TermHolds looks up.
            for (int t = 0; t < tables; ++t)
                set.m_longTextBuffer << chunk[size_t(t)].value(ids[i]);
            // One group is enough, but all of its terms have to hold.
            const bool match = std::any_of(groups.begin(), groups.end(), [&](const LongTextGroup& group) {
                return std::all_of(group.begin(), group.end(),
                                   [&](const LongTextTerm& term) { return TermHolds(term, set.m_longTextBuffer); });
            });
            if (match)
                matches.Add(ids[i]);
            // Checked after the record has been matched, so the record at hand still counts when
            // the user stops the scan.
            if (KesApp().PumpMessages()) {
                stopped = true;
                break;
            }
        }
    }
    // Success, failure and a stop all pass here, because the loop ends through its flags and not
    // by a return.
    SetOperationProgress(-1, -1, false);
    if (failed) {
        ShowText(kLongTextSearchErrorText);
        return false;
    }
    set.IntersectVisible(matches);
    return true;
}

bool IsSortText(const CKesSet& set, const QString& sortText)
{
    if (sortText.trimmed().isEmpty())
        return true;
    for (const QString& raw : sortText.split(QLatin1Char(','))) {
        QString item = raw.trimmed();
        QString name;
        // A quoted name may hold blanks: "[File Name] DESC" gives the name File Name and leaves
        // DESC to check. A comma inside the quotes is not possible, as the text was already split
        // at commas.
        if (item.startsWith(QLatin1Char('[')) || item.startsWith(QLatin1Char('"'))) {
            const QChar close = item[0] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = item.indexOf(close, 1);
            if (end < 0)
                return false;
            name = item.mid(1, end - 1);
            item = item.mid(end + 1).trimmed();
        } else {
            // Without quotes the name ends at the first blank, so "FileSize DESC" splits into
            // FileSize and DESC.
            const qsizetype blank = item.indexOf(QLatin1Char(' '));
            name = blank < 0 ? item : item.left(blank);
            item = blank < 0 ? QString() : item.mid(blank + 1).trimmed();
        }
        if (!item.isEmpty() && item.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0
            && item.compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            return false;
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 && set.FindColumn(name) < 0)
            return false;
    }
    return true;
}

bool ChangeSort(CKesSet& set, const QVector<std::uint16_t>& keys, const QVector<std::uint16_t>& directions,
                const QString& sortText)
{
    platform::framework::WaitCursor wait;
    return SetSort(set, keys, directions, sortText);
}

bool SetSort(CKesSet& set, const QVector<std::uint16_t>& keys, const QVector<std::uint16_t>& directions,
             const QString& sortText)
{
    // Checked before anything changes, so a refused text leaves the set open and its choice lists
    // intact.
    if (!IsSortText(set, sortText))
        return false;
    const QVector<std::uint16_t> oldFields = set.m_sortFields, oldOrders = set.m_sortOrders;
    try {
        set.m_sortFields.clear();
        set.m_sortOrders.clear();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            set.m_sortFields << keys[i];
            // A key without a direction gets 1: three keys with directions {0} store 0, 1, 1.
            set.m_sortOrders << (i < directions.size() ? directions[i] : std::uint16_t(1));
        }
        // The filter state and the shown records are taken before the set is closed, as reopening
        // it starts a new list.
        const bool filtered = set.IsFiltered();
        CRecordIDList shown;
        shown.Copy(set.m_visibleList);
        const QString previous = set.m_strSort;
        if (set.IsOpen())
            set.Close();
        set.m_strSort = sortText;
        if (!set.Open(platform::odbc::OpenType::Snapshot)) {
            // The set stays usable in its old order, and keeps the choice that made it.
            set.m_strSort = previous;
            set.m_sortFields = oldFields;
            set.m_sortOrders = oldOrders;
            set.Open(platform::odbc::OpenType::Snapshot);
            if (filtered)
                set.IntersectVisible(shown);
            return false;
        }
        // An unfiltered set skips this and shows whatever the reopened set holds.
        if (filtered)
            set.IntersectVisible(shown);
        return true;
    } catch (...) {
        set.m_sortFields = oldFields;
        set.m_sortOrders = oldOrders;
        return false;
    }
}
