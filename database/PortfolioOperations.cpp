/*
 * Creates, lists, renames, deletes, fills and reorders portfolios, whose names are in KesFols and
 * whose members are in KesP2ID. Changes that need several statements go through RunTogether, so
 * they are stored whole or not at all; AppendToPortfolio instead writes row by row and keeps what
 * succeeded. Successful changes end in NotifyChange on the record set, and most failures are shown
 * to the user here.
 */
#include "PortfolioOperations.h"

#include "CollectionDatabase.h"
#include "KesSet.h"
#include "DirectQuery.h"
#include "P2D.h"
#include "PortfolioSet.h"
#include "RecordOperations.h"
#include "Transaction.h"

#include "app/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <algorithm>
#include <unordered_set>

using platform::odbc::Error;
using platform::odbc::OpenType;
using platform::odbc::Param;
using platform::framework::MB_ICONEXCLAMATION;
using platform::framework::MB_OK;
using platform::framework::MessageBoxId;

namespace {

// Whether the portfolio a rename or a delete is asked for exists; when the table cannot be
// read, the user is told so.
bool PortfolioExists(CCollectionDatabase* db, std::int32_t pid)
{
    std::int32_t count = 0;
    if (!QueryNumber(db, QStringLiteral("SELECT COUNT(*) FROM KesFols WHERE PID = %1").arg(pid), &count)) {
        MessageBoxId(IDS_PORTFOLIO_TABLE_NOT_OPENED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A missing portfolio gives false without a message, unlike a failed query.
    return count > 0;
}

// Runs the statements in one transaction; false (all rolled back) when one is refused.
bool RunTogether(CCollectionDatabase* db, const std::vector<std::pair<QString, std::vector<Param>>>& statements)
{
    CTransaction transaction(db->Connection());
    if (!transaction.IsActive())
        return false;
    // Leaving before Commit is what undoes the statements already run, so a refused one needs no
    // cleanup here.
    for (const auto& [sql, params] : statements)
        if (!ExecuteBound(db, sql, params))
            return false;
    return transaction.Commit();
}

}  // namespace

int AppendToPortfolio(CKesSet& set, const RecordArrivedCallback& arrived, const std::vector<std::int32_t>& ids)
{
    const std::int32_t pid = set.m_lPortfolioID;
    if (pid < 0 || !set.m_pDatabase)
        return -1;

    // What the portfolio holds already, and where it ends.
    std::unordered_set<std::int32_t> members;
    // One past the highest SEQNO, not the number of rows: 1, 2 and 5 give 6, and an empty
    // portfolio starts at 1.
    std::int32_t next = 1;
    try {
        CP2D rows(set.m_pDatabase, pid, -1);
        rows.Open(OpenType::ForwardOnly, QString(), platform::odbc::kReadOnly);
        for (; !rows.IsEOF(); rows.MoveNext()) {
            members.insert(rows.m_ID);
            next = std::max(next, rows.m_SEQNO + 1);
        }
    } catch (const Error& e) {
        LogPrintf("Portfolio %d not read: %s\n", int(pid), qUtf8Printable(e.Message()));
        return -1;
    }

    int appended = 0;
    CP2D rows(set.m_pDatabase, pid, -1);
    for (const std::int32_t id : ids) {
        // One set catches both kinds of repeat: with 3 and 5 in the portfolio, the identifiers 5,
        // 8, 8 write only 8.
        if (id < 1 || !members.insert(id).second)
            continue;  // in the portfolio already, or named twice
        try {
            // Opened at the first record that needs a row, so a call with nothing new opens no
            // second set.
            if (!rows.IsOpen())
                rows.Open(OpenType::Snapshot);
            rows.AddNew();
            rows.m_PID = pid;
            rows.m_SEQNO = next;
            rows.m_ID = id;
            rows.m_RFE = 0;
            rows.Update();
        } catch (const Error& e) {
            // Ends the failed edit so that the next AddNew does not start inside it.
            if (rows.IsEditing())
                rows.CancelUpdate();
            // The record did not get in, so a later mention of it in the list may be tried again.
            // The number in next is not used up either.
            members.erase(id);
            platform::framework::MessageBox(nullptr, e.Message(),
                                            platform::framework::ResourceManager::Instance().String(IDS_SQL_ERROR_CAPTION));
            continue;
        }
        ++next;
        ++appended;
        AddNewIDs(set, id, 1);
        if (arrived)
            arrived(id);
    }
    if (appended > 0)
        set.NotifyChange();
    return appended;
}

bool ListPortfolios(CKesSet& set, QStringList& names, std::vector<std::int32_t>& pids)
{
    CPortfolioSet portfolios(set.m_pDatabase);
    // PID as the second key gives portfolios of the same name a fixed order.
    portfolios.m_strSort = QStringLiteral(" PORTFOLIO, PID");
    if (!set.m_pDatabase || !portfolios.Open(OpenType::Snapshot)) {
        MessageBoxId(IDS_PORTFOLIOS_NOT_LISTED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    for (portfolios.MoveFirst(); !portfolios.IsEOF(); portfolios.MoveNext()) {
        // Both lists grow in step and are not cleared first, so a name and its PID share an index
        // only if the lists had equal lengths on entry.
        names << portfolios.m_PORTFOLIO;
        pids.push_back(portfolios.m_PID);
    }
    return true;
}

// Takes the highest PID plus one and retries when the insert is refused, since another writer may
// have taken that number in between. Without an open database the loop is skipped and the failure
// is reported at the end.
std::int32_t CreatePortfolio(CKesSet& set, const QString& name, const std::vector<std::int32_t>& ids)
{
    CCollectionDatabase* db = set.m_pDatabase;
    std::int32_t previous = -1;
    for (int attempt = 0; db && db->IsOpen() && attempt < kPortfolioAttempts; ++attempt) {
        std::int32_t highest = 0;
        // If 8 was refused after reading 7, a new reading of 8 means another writer was faster and
        // 9 is tried next. Reading 7 again means the refusal had another cause, so repeating would
        // not help.
        if (!QueryNumber(db, QStringLiteral("SELECT MAX(PID) FROM KesFols"), &highest) || highest == previous)
            break;  // unreadable, or refused although no other writer took the identifier
        previous = highest;
        // 0 is the failure result, so identifiers start at 1: a highest of 0 gives 1, and so does
        // a negative one.
        const std::int32_t pid = std::max(highest + 1, 1);
        std::vector<std::pair<QString, std::vector<Param>>> statements;
        statements.push_back({QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (?, ?)"), {{pid}, {name}}});
        std::unordered_set<std::int32_t> seen;
        std::int32_t seqno = 0;
        // The identifiers 5, -1, 5, 9 store 5 at SEQNO 0 and 9 at SEQNO 1.
        for (const std::int32_t id : ids)
            if (id > 0 && seen.insert(id).second)
                statements.push_back({QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (?, ?, ?, 0)"),
                                      {{id}, {pid}, {seqno++}}});
        if (RunTogether(db, statements)) {
            set.NotifyChange();
            return pid;
        }
    }
    LogPrintf("Portfolio not made: %s\n", qUtf8Printable(CCollectionDatabase::LastError()));
    MessageBoxId(IDS_PORTFOLIO_NOT_CREATED, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

bool RenamePortfolio(CKesSet& set, std::int32_t pid, const QString& name)
{
    // Checked first because an UPDATE that matches no row is not an error in SQL.
    if (!PortfolioExists(set.m_pDatabase, pid))
        return false;
    if (!ExecuteBound(set.m_pDatabase, QStringLiteral("UPDATE KesFols SET PORTFOLIO = ? WHERE PID = ?"), {{name}, {pid}})) {
        LogPrintf("Portfolio %d not renamed: %s\n", int(pid), qUtf8Printable(CCollectionDatabase::LastError()));
        MessageBoxId(IDS_PORTFOLIO_NOT_RENAMED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    set.NotifyChange();
    return true;
}

bool DeletePortfolio(CKesSet& set, std::int32_t pid)
{
    if (!PortfolioExists(set.m_pDatabase, pid))
        return false;
    // Only the membership rows and the portfolio's own row go; the records themselves are not
    // touched.
    if (!RunTogether(set.m_pDatabase, {{QStringLiteral("DELETE FROM KesP2ID WHERE PID = ?"), {{pid}}},
                                        {QStringLiteral("DELETE FROM KesFols WHERE PID = ?"), {{pid}}}})) {
        LogPrintf("Portfolio %d not deleted: %s\n", int(pid), qUtf8Printable(CCollectionDatabase::LastError()));
        MessageBoxId(IDS_PORTFOLIO_NOT_DELETED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    set.NotifyChange();
    return true;
}

// Rearranges the visible and the full list in memory first, then derives the stored order from the
// full one.
bool MoveInPortfolio(CKesSet& set, const std::vector<std::int32_t>& ids, int target)
{
    const std::int32_t pid = set.m_lPortfolioID;
    if (pid <= 0)
        return true;
    CRecordIDList& visible = set.m_visibleList;
    CRecordIDList& full = set.m_fullList;
    target = std::clamp(target, 0, visible.GetCount());
    // The same spot in the full list, found through the record now at the target, since the two
    // lists can differ in length. The end serves when there is no such record.
    int fullTarget = target >= visible.GetCount() ? full.GetCount() : full.Find(*visible.GetAt(target));
    if (fullTarget < 0)
        fullTarget = full.GetCount();
    for (const std::int32_t id : ids) {
        const int v = visible.Find(id);
        const int f = full.Find(id);
        if (v < 0 || f < 0)
            continue;
        visible.RemoveAt(v);
        full.RemoveAt(f);
        // Taking out a record in front of the target shifts the target down by one. In A B C D
        // with target 3, moving A leaves B C D and inserts at 2, giving B C A D.
        visible.InsertBefore(v < target ? target - 1 : target, id);
        full.InsertBefore(f < fullTarget ? fullTarget - 1 : fullTarget, id);
        // A record from behind pushes the target's record up. In A B C D with target 1, moving D
        // gives A D B C, and target 2 still points at B.
        if (v > target)
            ++target;
        if (f > fullTarget)
            ++fullTarget;
    }

    std::vector<std::int32_t> members;
    if (!QueryIdentifiers(set.m_pDatabase, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = %1").arg(pid), &members)) {
        // The lists are already rearranged, so the set is reopened instead of keeping an order
        // that was not stored.
        ReopenKeepingVisible(set);
        return false;
    }
    std::vector<std::pair<QString, std::vector<Param>>> statements;
    // Every member found in the full list is renumbered, not just the moved ones, because one move
    // shifts its neighbours too. Members missing from that list keep their old SEQNO.
    for (const std::int32_t id : members) {
        const int position = full.Find(id);
        if (position >= 0)
            statements.push_back({QStringLiteral("UPDATE KesP2ID SET SEQNO = ? WHERE PID = ? AND ID = ?"),
                                  {{std::int32_t(position)}, {pid}, {id}}});
    }
    if (!RunTogether(set.m_pDatabase, statements)) {
        LogPrintf("Portfolio %d not reordered: %s\n", int(pid), qUtf8Printable(CCollectionDatabase::LastError()));
        ReopenKeepingVisible(set);
        return false;
    }
    set.NotifyChange();
    return true;
}
