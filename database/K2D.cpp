/*
 * Builds and opens one of three queries over the keyword links, according to the constructor used.
 * Bind must come before opening, since it ties the members to the columns the query returns.
 * Because open errors are swallowed, a caller has to ask IsOpen before reading.
 */
#include "K2D.h"

#include <QStringList>

using platform::odbc::OpenType;

// The joined form qualifies KID, which both tables have, and names no update table because it is
// only read.
void CK2D::Bind(bool withKeyword)
{
    BindLong(QStringLiteral("ID"), &m_ID);
    BindLong(withKeyword ? QStringLiteral("KesK2ID.KID") : QStringLiteral("KID"), &m_KID);
    if (withKeyword)
        BindText(QStringLiteral("KesKeys.KEYWORD"), &m_KEYWORD);
    else
        SetUpdateTable(QStringLiteral("KesK2ID"), {QStringLiteral("ID"), QStringLiteral("KID")});
}

void CK2D::OpenSwallowed(OpenType type, const QString& sql, unsigned options)
{
    try {
        Open(type, sql, options);
    } catch (const platform::odbc::Error&) {
    }
}

CK2D::CK2D(CCollectionDatabase* pDatabase, std::int32_t id, std::int32_t kid) : CFixedRecordset(pDatabase)
{
    Bind(false);
    QString sql = QStringLiteral("SELECT ID, KID FROM KesK2ID");
    // Zero means no restriction. With kid 5 and id 7 the text ends in "WHERE KID = 5 AND ID = 7";
    // with both 0 there is no WHERE at all.
    if (kid != 0 || id != 0)
        sql += QStringLiteral(" WHERE");
    if (kid != 0)
        sql += QStringLiteral(" KID = %1").arg(kid);
    if (kid != 0 && id != 0)
        sql += QStringLiteral(" AND");
    if (id != 0)
        sql += QStringLiteral(" ID = %1").arg(id);
    m_strSort = QStringLiteral(" ID");
    OpenSwallowed(OpenType::Snapshot, sql, platform::odbc::kNone);
}

CK2D::CK2D(CCollectionDatabase* pDatabase, std::int32_t id) : CFixedRecordset(pDatabase)
{
    Bind(true);
    m_strSort = QStringLiteral(" KEYWORD");
    OpenSwallowed(OpenType::ForwardOnly,
                  QStringLiteral("SELECT ID, KesK2ID.KID, KesKeys.KEYWORD FROM KesK2ID, KesKeys WHERE KesK2ID.ID = %1 "
                                 "AND KesKeys.KID = KesK2ID.KID").arg(id),
                  platform::odbc::kReadOnly);
}

CK2D::CK2D(CCollectionDatabase* pDatabase, std::int32_t id, const std::vector<std::int32_t>& kids) : CFixedRecordset(pDatabase)
{
    Bind(false);
    QString sql = QStringLiteral("SELECT ID, KID FROM KesK2ID WHERE ID = %1").arg(id);
    if (kids.empty()) {
        // An empty "In()" is not valid SQL, so a condition on keyword 0 takes its place.
        sql += QStringLiteral(" AND KID = 0");
    } else {
        QStringList list;
        for (std::int32_t kid : kids)
            list << QString::number(kid);
        sql += QStringLiteral(" AND KID In(") + list.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    OpenSwallowed(OpenType::Snapshot, sql, platform::odbc::kNone);
}

CK2D::~CK2D()
{
    // Closes while the bound members still exist.
    Close();
}
