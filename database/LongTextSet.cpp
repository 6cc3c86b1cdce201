/*
 * Opens long-text tables for one record at a time: CLongTextSet reads KesText at once in its
 * constructor, while CLongTextSetX waits for SetTable, a value in m_ID and then OpenRecord. An
 * open that finds no row is still a success, so callers test for an empty set to choose between
 * adding and editing.
 */
#include "LongTextSet.h"

#include "CollectionDatabase.h"

CLongTextSet::CLongTextSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData)
    : CFixedRecordset(pDatabase), m_bWithData(withData)
{
    BindLong(QStringLiteral("ID"), &m_ID);
    if (withData)
        BindLongBinary(QStringLiteral("DESCTEXT"), &m_DESCTEXT);
    SetUpdateTable(QStringLiteral("KesText"), {QStringLiteral("ID")});
    if (!pDatabase->m_bLongTextTable)
        return;
    const QString sql = withData ? QStringLiteral("SELECT ID, DESCTEXT FROM KesText WHERE ID = %1").arg(id)
                                 : QStringLiteral("SELECT ID FROM KesText WHERE ID = %1").arg(id);
    try {
        Open(platform::odbc::OpenType::Snapshot, sql);
    } catch (const platform::odbc::Error&) {
    }
}

CLongTextSet::~CLongTextSet()
{
    Close();
}

CLongTextSetX::CLongTextSetX(CCollectionDatabase* pDatabase) : CFixedRecordset(pDatabase)
{
    BindLong(QStringLiteral("ID"), &m_ID);
}

CLongTextSetX::~CLongTextSetX()
{
    Close();
}

void CLongTextSetX::SetTable(int number)
{
    if (IsOpen())
        Close();
    m_strTable = LongTextTableName(number);
}

bool CLongTextSetX::OpenRecord()
{
    if (m_strTable.isEmpty())
        return false;
    if (IsOpen())
        Close();
    // m_ID is both the query's argument and the bound column, so callers set it before each call.
    const bool withText = m_ID != -1;
    if (withText != m_bBoundText) {
        // The identifier is put back after the rebinding because the query below is built from it.
        const std::int32_t id = m_ID;
        ClearBindings();
        BindLong(QStringLiteral("ID"), &m_ID);
        if (withText)
            BindLongBinary(QStringLiteral("DESCTEXT"), &m_DESCTEXT);
        m_bBoundText = withText;
        m_ID = id;
    }
    SetUpdateTable(m_strTable, {QStringLiteral("ID")});
    // Table KesLT03 and ID 12 give "SELECT ID, DESCTEXT FROM KesLT03 WHERE ID = 12".
    const QString sql = withText ? QStringLiteral("SELECT ID, DESCTEXT FROM %1 WHERE ID = %2").arg(m_strTable).arg(m_ID)
                                 : QStringLiteral("SELECT ID FROM %1").arg(m_strTable);
    try {
        return Open(platform::odbc::OpenType::Snapshot, sql);
    } catch (const platform::odbc::Error&) {
        Close();
        return false;
    }
}
