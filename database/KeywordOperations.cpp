/*
 * Looks up, makes, renames and deletes keywords in KesKeys, links them to records through KesK2ID,
 * lists them, and narrows the visible records by a keyword query. A text becomes a KID through
 * LookUpKeyword, except in CreateKeywords, which matches a whole map in memory first. New rows go
 * through InsertKeyword, which takes its number from GetMaxKID and records it in the set's
 * m_lMaxKID. Functions that change data finish their work with NotifyChange on the set, and its
 * result counts towards what they return. Errors thrown by the record sets opened here are caught
 * and become false, 0 or a listing that ends early.
 */
#include "KeywordOperations.h"

#include "CollectionDatabase.h"
#include "DirectQuery.h"
#include "IdentifierSet.h"
#include "K2D.h"
#include "KesSet.h"
#include "Keywords.h"
#include "OperationProgress.h"
#include "SqlDialect.h"
#include "Transaction.h"

#include "app/KesAppBase.h"
#include "app/Log.h"

#include <QHash>
#include <QListWidget>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

using platform::odbc::Error;
using platform::odbc::OpenType;

namespace {

// Binary search, so the identifiers must be in ascending order; in an unsorted vector a keyword
// that is there could be missed.
bool Contains(const std::vector<std::int32_t>& sorted, std::int32_t kid)
{
    return std::binary_search(sorted.begin(), sorted.end(), kid);
}

// Adds a keyword row under the identifier after the highest one the database holds now; when
// the engine refuses it because another writer took that identifier meanwhile, the next one
// is tried. A refusal for any other reason (the highest identifier did not move) ends it.
bool InsertKeyword(CKesSet& set, const QString& text, std::int32_t* kid)
{
    // No real maximum equals -1, since GetMaxKID gives 0 or more on success, so the first pass
    // can't be mistaken for a maximum that did not move.
    std::int32_t previous = -1;
    for (int attempt = 0; attempt < kKeywordAttempts; ++attempt) {
        const std::int32_t highest = GetMaxKID(set.m_pDatabase);
        // Example: the maximum is 41 and 42 is refused. If the next read gives 42, another writer
        // took it and 43 is tried; if it still gives 41, the refusal had another cause and trying
        // again would change nothing.
        if (highest < 0 || highest == previous) {
            set.m_lMaxKID = -1;
            return false;
        }
        previous = highest;
        const std::int32_t candidate = std::max(highest + 1, 1);
        try {
            // The condition is never true, so no rows are fetched; the record set is opened just
            // to add one.
            CKeywords row(set.m_pDatabase, QStringLiteral("SELECT KID, KEYWORD FROM KesKeys WHERE 1 = 0"),
                          platform::odbc::kNone, OpenType::Snapshot);
            row.AddNew();
            row.m_KID = candidate;
            row.m_KEYWORD = text;
            if (!row.Update())
                return false;
            set.m_lMaxKID = candidate;
            if (kid)
                *kid = candidate;
            return true;
        } catch (const Error&) {
            // The insert threw, so the remembered maximum is dropped and the loop reads it from
            // the database again.
            set.m_lMaxKID = -1;
        }
    }
    return false;
}

// Logs a keyword that was stored shorter than it was given.
void LogCutKeyword(const QString& given, const QString& stored)
{
    if (given != stored)
        LogPrintf("A keyword longer than %d characters was cut: \"%s\" was given, \"%s\" is kept\n", kKeywordLength,
                  qPrintable(given), qPrintable(stored));
}

// The keywords in the order lists show them: ignoring case, then exactly.
const char* kKeywordOrder = " ORDER BY lower(KEYWORD), KEYWORD";

}  // namespace

bool KeywordLess(const QString& a, const QString& b)
{
    // The exact comparison breaks ties, so two different spellings never count as equal and their
    // order doesn't depend on the input: "Apple" comes before "apple", and both come before
    // "Banana".
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool MatchesKeywordQuery(const KeywordQuery& query, const std::vector<std::int32_t>& sortedKids)
{
    // Groups are alternatives, and the entries inside one must all hold. With {{3, -5}, {8}}, a
    // record with keyword 3 matches by the first group; one with 3 and 5 fails it on -5 and fails
    // the second for lack of 8. An entry of 0 passes both tests and so has no effect.
    for (const KeywordGroup& group : query) {
        bool all = true;
        for (std::int32_t entry : group) {
            if ((entry > 0 && !Contains(sortedKids, entry)) || (entry < 0 && Contains(sortedKids, -entry))) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

QString KeywordText(const QString& text)
{
    if (text.size() <= kKeywordLength)
        return text;  // UTF-16 units are never fewer than characters
    // The last boundary between user-perceived characters at which at most kKeywordLength
    // code points stand before it.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // Stays 0 when the first user-perceived character alone has more than kKeywordLength code
    // points; the result is then an empty text.
    qsizetype cut = 0;
    // Example: 63 letters followed by "e" and a combining accent. The boundary after the accent
    // has 65 code points before it, so the cut stays at 63 and the accented letter goes as a
    // whole. A text of 40 characters stored as surrogate pairs has 80 units but 40 code points, so
    // the loop reaches its end and nothing is cut.
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        if (QStringView(text).left(at).toUcs4().size() > kKeywordLength)
            break;
        cut = at;
    }
    return text.left(cut);
}

std::int32_t FindKeyword(CKesSet& set, const QString& text)
{
    return LookUpKeyword(set, text, nullptr);
}

std::int32_t LookUpKeyword(CKesSet& set, const QString& given, bool* failed)
{
    // Without a database the answer is unknown, which counts as a failure. A return of 0 alone
    // can't tell "no such keyword" from "could not look", so callers that would add a row on 0
    // must check this flag.
    if (failed)
        *failed = !set.m_pDatabase;
    if (!set.m_pDatabase)
        return 0;
    // Stored keywords are cut to the same length, so the text has to be cut the same way before it
    // can equal one.
    const QString text = KeywordText(given);
    try {
        CKeywords found(set.m_pDatabase,
                        QStringLiteral("SELECT KID, KEYWORD FROM KesKeys WHERE lower(KEYWORD) = lower(%1) ORDER BY KID")
                            .arg(SqlTextLiteral(text)),
                        platform::odbc::kReadOnly, OpenType::ForwardOnly);
        std::int32_t first = 0;
        // Rows come in KID order, so the first is the fallback while the loop goes on looking for
        // the exact spelling. With 4 "Sunset" and 9 "sunset" in the table, "sunset" gives 9 and
        // "SUNSET" gives 4.
        for (found.MoveFirst(); !found.IsEOF(); found.MoveNext()) {
            if (found.m_KEYWORD == text)
                return found.m_KID;
            if (first == 0)
                first = found.m_KID;
        }
        return first;
    } catch (const Error&) {
        if (failed)
            *failed = true;
        return 0;
    }
}

std::int32_t GetMaxKID(CCollectionDatabase* pDatabase)
{
    std::int32_t highest = 0;
    if (!QueryNumber(pDatabase, QStringLiteral("SELECT MAX(KID) FROM KesKeys"), &highest))
        return -1;
    // Negative identifiers in the table count as none, which keeps -1 free to mean a failed query
    // and makes the first new keyword at least 1.
    return std::max<std::int32_t>(highest, 0);
}

namespace {

// Finds the keyword of that (already cut) text or makes it. Another user may be making the same
// keyword: from the look-up to the new row the master list is locked against other writers,
// and the look-up sees what they committed before. *made tells whether a row was added.
bool FindOrMakeKeyword(CKesSet& set, const QString& text, std::int32_t* kid, bool* made)
{
    *made = false;
    CCollectionDatabase* db = set.m_pDatabase;
    CTransaction transaction(db->Connection());
    const QString& lock = db->Dialect().lockKeywords;
    // A dialect that has a lock statement needs it to run inside an active transaction and before
    // the look-up; otherwise another writer could add the same text between the look-up and the
    // insert. A dialect without one goes on even if no transaction is active.
    if (!lock.isEmpty() && (!transaction.IsActive() || !db->Execute(lock)))
        return false;
    bool failed = false;
    const std::int32_t existing = LookUpKeyword(set, text, &failed);
    if (failed)
        return false;  // not knowing is not "none": nothing is made
    if (existing >= 1) {
        if (kid)
            *kid = existing;
        // Nothing was changed, but the transaction is still ended here. The caller's kid is
        // already written by now, so it may be used just when the result is true.
        return !transaction.IsActive() || transaction.Commit();
    }
    if (!InsertKeyword(set, text, kid))
        return false;
    if (transaction.IsActive() && !transaction.Commit()) {
        // InsertKeyword has already recorded the new identifier as the maximum, but the commit
        // failed, so that number can't be relied on.
        set.m_lMaxKID = -1;
        return false;
    }
    *made = true;
    return true;
}

}  // namespace

bool GetOrCreateKeyword(CKesSet& set, const QString& text, std::int32_t* kid)
{
    if (!set.m_pDatabase)
        return false;
    // One rule on every engine: one engine would keep the longer text, another refuse it.
    if (KeywordText(text) != text) {
        LogPrintf("A keyword longer than %d characters was refused: \"%s\"\n", kKeywordLength, qPrintable(text));
        return false;
    }
    bool made = false;
    if (!FindOrMakeKeyword(set, text, kid, &made))
        return false;
    // A keyword that was found changes nothing, so a notification is sent just for a new row.
    return !made || set.NotifyChange();
}

bool CreateKeywords(CKesSet& set, QMap<QString, std::int32_t>& keywords)
{
    // A cheap test that the database can be read, made before any matching.
    if (GetMaxKID(set.m_pDatabase) < 0)
        return false;
    long remaining = long(keywords.size());
    try {
        // Existing keywords: an exact spelling first, then one that differs only in case.
        QHash<QString, QStringList> byLower;
        // Keys are grouped by the lower-case form of the text as it would be stored. Several keys
        // can share one form, such as "Sunset" and "sunset", hence a list for each.
        for (auto it = keywords.cbegin(); it != keywords.cend(); ++it)
            byLower[KeywordText(it.key()).toLower()] << it.key();
        std::vector<std::pair<std::int32_t, QString>> rows;
        CKeywords all(set.m_pDatabase, QStringLiteral("SELECT KID, KEYWORD FROM KesKeys ORDER BY KID"),
                      platform::odbc::kReadOnly, OpenType::ForwardOnly);
        for (all.MoveFirst(); !all.IsEOF(); all.MoveNext())
            rows.emplace_back(all.m_KID, all.m_KEYWORD);
        std::set<QString> exact;
        QHash<QString, QString> byStored;  // the stored form of each key that is cut
        for (auto it = keywords.cbegin(); it != keywords.cend(); ++it)
            if (KeywordText(it.key()) != it.key())
                byStored.insert(KeywordText(it.key()), it.key());
        // First pass: a row whose text is the stored form of a key gives that key its KID,
        // replacing any value the caller passed in. Rows are in KID order and the exact set admits
        // each text once, so the lowest KID wins among identical texts. If several keys are cut to
        // one form, byStored keeps one of them and the others are served by the second pass.
        for (const auto& [kid, text] : rows) {
            auto it = keywords.find(byStored.value(text, text));
            if (it != keywords.end() && !exact.count(text)) {
                if (it.value() < 1)
                    --remaining;
                it.value() = kid;
                exact.insert(text);
            }
        }
        // Second pass: fills just the keys that still have no KID, so an exact match is never
        // replaced by one that differs in case. The find can't fail, as the names in byLower were
        // taken from this same map.
        for (const auto& [kid, text] : rows) {
            for (const QString& key : byLower.value(text.toLower())) {
                auto it = keywords.find(key);
                if (it.value() < 1) {
                    it.value() = kid;
                    --remaining;
                }
            }
        }
    } catch (const Error&) {
        return false;
    }

    long created = 0;
    for (auto it = keywords.begin(); it != keywords.end(); ++it) {
        if (KesApp().PumpMessages())
            return false;
        // Matched above, or given a KID by the caller; neither needs a row.
        if (it.value() >= 1)
            continue;
        std::int32_t kid = 0;
        const QString text = KeywordText(it.key());
        // On a shared engine each one is found again under the lock, as another user may have
        // made it since the list was read.
        bool made = false;
        // Without a lock statement the list read above is relied on and the row is added directly.
        // If either way fails, the entry stays below 1 and the loop goes on with the next key.
        if (set.m_pDatabase->Dialect().lockKeywords.isEmpty() ? InsertKeyword(set, text, &kid)
                                                              : FindOrMakeKeyword(set, text, &kid, &made)) {
            // When the keyword was found after all, no text was stored, so there is no cut to log.
            if (made || set.m_pDatabase->Dialect().lockKeywords.isEmpty())
                LogCutKeyword(it.key(), text);
            it.value() = kid;
            ++created;
            SetOperationProgress(created, remaining, true, QLatin1String(kCreatingKeywordsText));
        }
    }
    // One notification covers the whole batch.
    return set.NotifyChange();
}

bool RenameKeyword(CKesSet& set, std::int32_t kid, const QString& given)
{
    if (!set.m_pDatabase || kid < 1)
        return false;
    const QString text = KeywordText(given);
    bool renamed = false;
    try {
        CKeywords keyword(set.m_pDatabase, kid);
        // The comparison is exact, so a change of case alone, "sunset" to "Sunset", is a real
        // rename. Links hold the KID and not the text, so they need no update.
        if (keyword.IsOpen() && !keyword.IsEOF() && keyword.m_KEYWORD != text) {
            keyword.Edit();
            keyword.m_KEYWORD = text;
            renamed = keyword.Update();
        }
    } catch (const Error&) {
        renamed = false;
    }
    if (renamed) {
        LogCutKeyword(given, text);
        renamed = set.NotifyChange();
    }
    return renamed;
}

bool DeleteKeyword(CKesSet& set, const QString& text)
{
    // The look-up gives 0 without a database, so the check below also guards the use of db. The
    // match ignores case: when no keyword has the exact spelling, the one with the lowest KID is
    // deleted.
    const std::int32_t kid = FindKeyword(set, text);
    if (kid < 1)
        return false;
    CCollectionDatabase* db = set.m_pDatabase;
    // The links go with the keyword or not at all: a link left behind would attach itself to
    // the next keyword that gets this identifier.
    CTransaction transaction(db->Connection());
    // Identifiers do come back: if 42 is the highest KID and is deleted, the next new keyword is
    // 42 again, and links left under 42 would then belong to it.
    if (!db->Execute(QStringLiteral("DELETE FROM KesK2ID WHERE KID = %1").arg(kid))
        || !db->Execute(QStringLiteral("DELETE FROM KesKeys WHERE KID = %1").arg(kid)))
        return false;
    if (transaction.IsActive() && !transaction.Commit())
        return false;
    return set.NotifyChange();
}

bool AddKeywordToRecord(CKesSet& set, std::int32_t id, std::int32_t kid)
{
    if (id < 1 || kid < 1 || !set.m_pDatabase)
        return false;
    bool added = false;
    try {
        CK2D link(set.m_pDatabase, id, kid);
        // The set is opened on this one pair, so being at its end means the link does not exist
        // yet.
        if (link.IsOpen() && link.IsEOF()) {
            link.AddNew();
            link.m_ID = id;
            link.m_KID = kid;
            added = link.Update();
        }
    } catch (const Error&) {
        added = false;
    }
    // NotifyChange stands first so that it runs even when nothing was added; the other way round,
    // && would skip it.
    return set.NotifyChange() && added;
}

bool AddKeywordsToRecord(CKesSet& set, std::int32_t id, std::vector<std::int32_t>& kids)
{
    if (id < 1 || !set.m_pDatabase)
        return false;
    bool saved = true;
    try {
        CK2D links(set.m_pDatabase, id, kids);
        if (!links.IsOpen())
            return false;
        std::unordered_set<std::int32_t> linked;
        for (links.MoveFirst(); !links.IsEOF(); links.MoveNext())
            linked.insert(links.m_KID);
        std::unordered_set<std::int32_t> seen;
        // Marks the whole array before any row is added, so a failure while saving leaves the
        // marks complete. Example: the record already has 7 and the caller passes {3, 7, 3, 0};
        // the array becomes {3, -1, -1, 0} and one link, to 3, is added. Entries below 1 that are
        // not linked keep their value and are skipped.
        for (std::int32_t& kid : kids) {
            if (linked.count(kid) || (kid > 0 && seen.count(kid)))
                kid = -1;
            else if (kid > 0)
                seen.insert(kid);
        }
        for (std::int32_t kid : kids) {
            if (kid < 1)
                continue;
            links.AddNew();
            links.m_ID = id;
            links.m_KID = kid;
            saved = links.Update();
            if (!saved)
                break;
        }
    } catch (const Error&) {
        saved = false;
    }
    return set.NotifyChange() && saved;
}

bool RemoveKeywordFromRecord(CKesSet& set, const QString& text, std::int32_t id)
{
    // Gives 0 without a database too, so the record set below is never opened on a null one.
    const std::int32_t kid = FindKeyword(set, text);
    if (kid < 1)
        return false;
    bool removed = false;
    try {
        CK2D link(set.m_pDatabase, id, kid);
        if (link.IsOpen() && !link.IsEOF()) {
            link.Delete();
            // Reached just when Delete did not throw; an Error leads to false instead.
            removed = true;
        }
    } catch (const Error&) {
        removed = false;
    }
    return set.NotifyChange() && removed;
}

void FillAllKeywordsList(CKesSet& set, QListWidget* list)
{
    if (!set.m_pDatabase || !list)
        return;
    // The query is opened before the list is touched, so if opening fails the old items stay. An
    // Error while reading leaves the rows added so far. Both ways out turn updates on again, as
    // the widget would otherwise stop repainting.
    try {
        CKeywords all(set.m_pDatabase, QStringLiteral("SELECT KID, KEYWORD FROM KesKeys") + QLatin1String(kKeywordOrder),
                      platform::odbc::kReadOnly, OpenType::ForwardOnly);
        list->setUpdatesEnabled(false);
        list->clear();
        int index = 0;
        for (all.MoveFirst(); !all.IsEOF(); all.MoveNext()) {
            auto* item = new QListWidgetItem(all.m_KEYWORD);
            item->setData(Qt::UserRole, all.m_KID);
            // The list widget takes ownership of the item. The explicit index keeps the order of
            // the query.
            list->insertItem(index++, item);
        }
        list->setUpdatesEnabled(true);
    } catch (const Error&) {
        list->setUpdatesEnabled(true);
    }
}

void FillRecordKeywordList(CKesSet& set, QListWidget* list, std::int32_t id)
{
    if (!list)
        return;
    list->setUpdatesEnabled(false);
    list->clear();
    // EnumRecordKeywords handles read errors itself, so updates are turned on again after a failed
    // read too; the list is then empty.
    EnumRecordKeywords(set, id, [list](const QString& keyword) { list->addItem(keyword); });
    list->setUpdatesEnabled(true);
}

void EnumAllKeywords(CKesSet& set, const std::function<void(const QString&)>& callback)
{
    if (!set.m_pDatabase)
        return;
    try {
        CKeywords all(set.m_pDatabase, QStringLiteral("SELECT KID, KEYWORD FROM KesKeys") + QLatin1String(kKeywordOrder),
                      platform::odbc::kReadOnly, OpenType::ForwardOnly);
        // The callback runs while the record set is still open, and an Error it throws ends the
        // listing silently, just as a read error does.
        for (all.MoveFirst(); !all.IsEOF(); all.MoveNext())
            callback(all.m_KEYWORD);
    } catch (const Error&) {
    }
}

void EnumRecordKeywords(CKesSet& set, std::int32_t id, const std::function<void(const QString&)>& callback)
{
    if (!set.m_pDatabase)
        return;
    // Texts are collected first and handed out after the record set is gone, so the callback may
    // use the database freely, and a failed read calls back for none instead of for some.
    QStringList keywords;
    try {
        CK2D links(set.m_pDatabase, id);
        if (!links.IsOpen())
            return;
        for (links.MoveFirst(); !links.IsEOF(); links.MoveNext())
            keywords << links.m_KEYWORD;
    } catch (const Error&) {
        return;
    }
    std::stable_sort(keywords.begin(), keywords.end(), KeywordLess);
    for (const QString& keyword : keywords)
        callback(keyword);
}

void GetRecordKeywords(CKesSet& set, QString& out, std::int32_t id)
{
    out.clear();
    // The last keyword has its tab too: "beach" and "Sunset" give "beach\tSunset\t", and a record
    // without keywords gives an empty text.
    EnumRecordKeywords(set, id, [&out](const QString& keyword) { out += keyword + QLatin1Char('\t'); });
}

bool KeywordGroupsToIDs(CKesSet& set, const KeywordQuery& queryIn, bool* failed)
{
    if (failed)
        *failed = false;
    // Only the keywords the query names decide a match, so only their links are read, in
    // record order; a record without any of them is tested with no keywords at all.
    std::set<std::int32_t> named;
    for (const KeywordGroup& group : queryIn)
        for (std::int32_t entry : group)
            if (entry != 0)
                named.insert(entry < 0 ? -entry : entry);
    std::vector<std::pair<std::int32_t, std::int32_t>> links;
    // Keywords of one text count as one: each stands for the lowest named keyword of its text,
    // in the query and in the links.
    std::map<std::int32_t, std::int32_t> standsFor;
    KeywordQuery query = queryIn;
    if (!named.empty()) {
        QStringList list;
        for (std::int32_t kid : named)
            list << QString::number(kid);
        // Each pair is a keyword of the same text, named or not, followed by the named keyword it
        // equals; a named keyword is paired with itself as well.
        std::vector<std::pair<std::int32_t, std::int32_t>> sameText;
        if (QueryIdentifierPairs(set.m_pDatabase,
                                 QStringLiteral("SELECT a.KID, b.KID FROM KesKeys a, KesKeys b "
                                                "WHERE lower(a.KEYWORD) = lower(b.KEYWORD) AND b.KID IN (%1)")
                                     .arg(list.join(QLatin1Char(','))),
                                 &sameText)) {
            // Example: 4, 9 and 12 are spellings of one text and the query is {{9}, {12}}. Both
            // named keywords get 9 as their lowest named one, so 4, 9 and 12 all stand for 9 and
            // the query becomes {{9}, {9}}. A link to any of the three then counts as 9.
            std::map<std::int32_t, std::int32_t> lowestNamed;  // named keyword -> lowest named one of its text
            for (const auto& [other, kid] : sameText)
                if (named.count(other)) {
                    auto [it, fresh] = lowestNamed.emplace(kid, other);
                    if (!fresh)
                        it->second = std::min(it->second, other);
                }
            for (const auto& [other, kid] : sameText) {
                const std::int32_t target = lowestNamed.count(kid) ? lowestNamed[kid] : kid;
                auto [it, fresh] = standsFor.emplace(other, target);
                if (!fresh)
                    it->second = std::min(it->second, target);
            }
        }
        // Covers named keywords that no pair mentioned, including when that query failed; emplace
        // leaves existing entries alone. Without this, the [] below would insert 0 and the query
        // entry would lose its effect.
        for (std::int32_t kid : named)
            standsFor.emplace(kid, kid);
        for (KeywordGroup& group : query)
            for (std::int32_t& entry : group)
                if (entry != 0)
                    entry = entry < 0 ? -standsFor[-entry] : standsFor[entry];
        // The list now also takes in unnamed keywords of the same texts, such as 4 in the example,
        // so that their links are read too.
        list.clear();
        for (const auto& [kid, target] : standsFor)
            list << QString::number(kid);
        if (!QueryIdentifierPairs(set.m_pDatabase,
                                  QStringLiteral("SELECT ID, KID FROM KesK2ID WHERE KID IN (%1) ORDER BY ID, KID")
                                      .arg(list.join(QLatin1Char(','))),
                                  &links)) {
            if (failed)
                *failed = true;
            return false;
        }
    }

    const std::vector<std::int32_t>& visible = set.m_visibleList.Values();
    const CIdentifierSet shown(visible);
    std::vector<std::int32_t> matches, linked;
    std::vector<std::int32_t> kids;
    // Gathers one record's links at a time, which relies on the rows being ordered by ID. If a
    // record's rows were scattered, it would be tested with part of its keywords and a negated
    // entry could wrongly hold.
    for (size_t i = 0; i < links.size();) {
        const std::int32_t id = links[i].first;
        kids.clear();
        for (; i < links.size() && links[i].first == id; ++i)
            kids.push_back(standsFor.count(links[i].second) ? standsFor[links[i].second] : links[i].second);
        // Replacing identifiers can break the order the query gave: 4 and 7 become 9 and 7. The
        // matching needs them ascending; repeated values do no harm.
        std::sort(kids.begin(), kids.end());
        // Every record with such a link is noted, matching or not, so that the last step doesn't
        // take it for one without any.
        linked.push_back(id);
        if (shown.Contains(id) && MatchesKeywordQuery(query, kids))
            matches.push_back(id);
    }
    // The records shown without any of the keywords match a group of negations only.
    kids.clear();
    // Records without these links all give the same answer, so one test with no keywords decides
    // for them: {{-5}} holds, {{3}} does not, and an empty group holds for all.
    if (MatchesKeywordQuery(query, kids)) {
        const CIdentifierSet withLinks(linked);
        for (std::int32_t id : visible)
            if (!withLinks.Contains(id))
                matches.push_back(id);
    }
    // The matches are not in display order, those without links coming last, so they are used as a
    // set to filter the visible list. With no match the list becomes empty and the result is
    // false, which differs from a failed read by the failed flag.
    KeepOnly(set.m_visibleList, CIdentifierSet(matches));
    return !matches.empty();
}
