/*
 * Binds KesP2ID and prepares the filter and sort for an Open that the caller makes later.
 */
#include "P2D.h"

CP2D::CP2D(CCollectionDatabase* pDatabase, std::int32_t pid, std::int32_t id) : CFixedRecordset(pDatabase)
{
    BindLong(QStringLiteral("ID"), &m_ID);
    BindLong(QStringLiteral("PID"), &m_PID);
    BindLong(QStringLiteral("SEQNO"), &m_SEQNO);
    BindLong(QStringLiteral("RFE"), &m_RFE);
    SetUpdateTable(QStringLiteral("KesP2ID"), {QStringLiteral("PID"), QStringLiteral("ID")});
    m_strSort = QStringLiteral("SEQNO");
    // PID 4 with ID 9 gives "PID = 4 AND ID = 9"; without a PID the ID is ignored.
    if (pid >= 0) {
        m_strFilter = QStringLiteral("PID = %1").arg(pid);
        if (id >= 0)
            m_strFilter += QStringLiteral(" AND ID = %1").arg(id);
    }
}

CP2D::~CP2D()
{
    Close();
}
