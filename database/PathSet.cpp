/*
 * Looks up rows of KesPath either by record or by exact location, opening in the constructor. Open
 * errors are swallowed, so callers test IsOpen first and then whether a row was found.
 */
#include "PathSet.h"

#include "SqlDialect.h"

using platform::odbc::OpenType;

void CPathSet::Bind()
{
    BindLong(QStringLiteral("ID"), &m_ID);
    // The bound columns must match the SELECT lists below. Both constructors therefore set
    // m_bWithData in their initialiser lists, before Bind reads it.
    if (m_bWithData) {
        BindText(QStringLiteral("VOLUMENAME"), &m_VOLUMENAME);
        BindLongBinary(QStringLiteral("LOCATION"), &m_LOCATION);
    }
    SetUpdateTable(QStringLiteral("KesPath"), {QStringLiteral("ID")});
}

CPathSet::CPathSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData)
    : CFixedRecordset(pDatabase), m_bWithData(withData)
{
    Bind();
    const QString sql = withData ? QStringLiteral("SELECT ID, VOLUMENAME, LOCATION FROM KesPath WHERE ID = %1").arg(id)
                                 : QStringLiteral("SELECT ID FROM KesPath WHERE ID = %1").arg(id);
    try {
        Open(OpenType::Snapshot, sql);
    } catch (const platform::odbc::Error&) {
    }
}

CPathSet::CPathSet(CCollectionDatabase* pDatabase, const QString& location) : CFixedRecordset(pDatabase), m_bWithData(true)
{
    Bind();
    try {
        // The path becomes part of the SQL text, so it goes through SqlTextLiteral.
        Open(OpenType::Snapshot, QStringLiteral("SELECT ID, VOLUMENAME, LOCATION FROM KesPath WHERE LOCATION = ")
                                     + SqlTextLiteral(location));
    } catch (const platform::odbc::Error&) {
    }
}

CPathSet::~CPathSet()
{
    Close();
}
