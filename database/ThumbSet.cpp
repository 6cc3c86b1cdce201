/*
 * Reads one record's thumbnail row as a snapshot during construction, binding the data column only
 * when the caller wants the picture.
 */
#include "ThumbSet.h"

#include "CollectionDatabase.h"

CThumbSet::CThumbSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData)
    : CFixedRecordset(pDatabase), m_bWithData(withData)
{
    BindLong(QStringLiteral("ID"), &m_ID);
    // The bound columns must match the SELECT chosen below, which names THUMBDATA only in the same
    // case.
    if (withData)
        BindLongBinary(QStringLiteral("THUMBDATA"), &m_THUMBDATA);
    SetUpdateTable(QStringLiteral("KesThum"), {QStringLiteral("ID")});
    if (!IsTableEnabled())
        return;
    const QString sql = withData ? QStringLiteral("SELECT ID, THUMBDATA FROM KesThum WHERE ID = %1").arg(id)
                                 : QStringLiteral("SELECT ID FROM KesThum WHERE ID = %1").arg(id);
    try {
        Open(platform::odbc::OpenType::Snapshot, sql);
    } catch (const platform::odbc::Error&) {
    }
}

CThumbSet::~CThumbSet()
{
    // Closed here, while the bound members still exist.
    Close();
}

bool CThumbSet::IsTableEnabled() const
{
    return m_pDatabase->m_bThumbTable;
}
