#include "PortfolioOperations.h"

#include "CollectionDatabase.h"
#include "KesSet.h"
#include "P2D.h"
#include "RecordOperations.h"

#include "app/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using platform::odbc::Error;
using platform::odbc::OpenType;

int AppendToPortfolio(CKesSet& set, const RecordArrivedCallback& arrived, const std::vector<std::int32_t>& ids)
{
    const std::int32_t pid = set.m_lPortfolioID;
    if (pid < 0 || !set.m_pDatabase)
        return -1;

    // What the portfolio holds already, and where it ends.
    std::unordered_set<std::int32_t> members;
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
        if (id < 1 || !members.insert(id).second)
            continue;  // in the portfolio already, or named twice
        try {
            if (!rows.IsOpen())
                rows.Open(OpenType::Snapshot);
            rows.AddNew();
            rows.m_PID = pid;
            rows.m_SEQNO = next;
            rows.m_ID = id;
            rows.m_RFE = 0;
            rows.Update();
        } catch (const Error& e) {
            if (rows.IsEditing())
                rows.CancelUpdate();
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

bool MoveInPortfolio(CKesSet& set, const std::vector<std::int32_t>& ids, int target)
{
    const std::int32_t pid = set.m_lPortfolioID;
    if (pid <= 0)
        return true;
    if (!set.m_pDatabase)
        return false;
    target = std::clamp(target, 0, set.GetCount());
    const std::int32_t beforeId = target < set.GetCount() ? set.GetIDAt(target) : -1;
    try {
        // The portfolio's order as it stands.
        std::vector<std::pair<std::int32_t, std::int32_t>> order;  // SEQNO, ID
        {
            CP2D rows(set.m_pDatabase, pid, -1);
            rows.Open(OpenType::ForwardOnly, QString(), platform::odbc::kReadOnly);
            for (; !rows.IsEOF(); rows.MoveNext())
                order.emplace_back(rows.m_SEQNO, rows.m_ID);
        }
        std::stable_sort(order.begin(), order.end());
        std::vector<std::int32_t> members;
        for (const auto& row : order)
            members.push_back(row.second);
        std::vector<std::int32_t> moved;
        std::unordered_set<std::int32_t> movedSet;
        for (const std::int32_t id : ids)
            if (std::find(members.begin(), members.end(), id) != members.end() && movedSet.insert(id).second)
                moved.push_back(id);
        std::vector<std::int32_t> rest;
        for (const std::int32_t id : members)
            if (!movedSet.count(id))
                rest.push_back(id);
        auto at = std::find(rest.begin(), rest.end(), beforeId);
        rest.insert(at, moved.begin(), moved.end());

        std::unordered_map<std::int32_t, std::int32_t> seqno;
        for (std::size_t i = 0; i < rest.size(); ++i)
            seqno[rest[i]] = std::int32_t(i);
        CP2D rows(set.m_pDatabase, pid, -1);
        rows.Open(OpenType::Snapshot);
        for (; !rows.IsEOF(); rows.MoveNext()) {
            const std::int32_t wanted = seqno[rows.m_ID];
            if (rows.m_SEQNO == wanted)
                continue;
            rows.Edit();
            rows.m_SEQNO = wanted;
            rows.Update();
        }
    } catch (const Error& e) {
        LogPrintf("Portfolio %d not reordered: %s\n", int(pid), qUtf8Printable(e.Message()));
        return false;
    }
    return true;
}
