/*
 * Reads the keyword table KesKeys through one column binding shared by three constructors, which
 * differ in how they pick rows and in what an open error does. Bind runs before Open in each, so
 * the columns have members to land in.
 */
#include "Keywords.h"

#include "SqlDialect.h"

using platform::odbc::OpenType;

void CKeywords::Bind()
{
    BindLong(QStringLiteral("KID"), &m_KID);
    BindText(QStringLiteral("KEYWORD"), &m_KEYWORD);
    SetUpdateTable(QStringLiteral("KesKeys"), {QStringLiteral("KID")});
}

CKeywords::CKeywords(CCollectionDatabase* pDatabase, std::int32_t kid) : CFixedRecordset(pDatabase)
{
    Bind();
    m_strSort = QStringLiteral(" KEYWORD");
    QString sql = QStringLiteral("SELECT KID, KEYWORD FROM KesKeys");
    // Identifier 7 adds " WHERE KID = 7"; 0 adds no condition.
    if (kid != 0)
        sql += QStringLiteral(" WHERE KID = %1").arg(kid);
    try {
        Open(OpenType::Snapshot, sql);
    } catch (const platform::odbc::Error&) {
    }
}

CKeywords::CKeywords(CCollectionDatabase* pDatabase, const QString& keyword) : CFixedRecordset(pDatabase)
{
    Bind();
    m_strSort = QStringLiteral(" KEYWORD");
    QString sql = QStringLiteral("SELECT KID, KEYWORD FROM KesKeys");
    if (!keyword.isEmpty())
        sql += QStringLiteral(" WHERE KEYWORD = ") + SqlTextLiteral(keyword);
    Open(OpenType::Snapshot, sql);
}

CKeywords::CKeywords(CCollectionDatabase* pDatabase, const QString& sql, unsigned options, OpenType type)
    : CFixedRecordset(pDatabase)
{
    // No sort is set here, so the order is left to the caller's SQL.
    Bind();
    Open(type, sql, options);
}

CKeywords::~CKeywords()
{
    Close();
}
