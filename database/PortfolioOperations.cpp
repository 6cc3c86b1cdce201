#include "PortfolioOperations.h"

#include "CollectionDatabase.h"
#include "KesSet.h"
#include "P2D.h"
#include "RecordOperations.h"

#include "app/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <algorithm>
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
