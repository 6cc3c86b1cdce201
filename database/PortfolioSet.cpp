/*
 * Binds KesFols and reports a failed open as false, so ListPortfolios needs no exception handling
 * for it.
 */
#include "PortfolioSet.h"

CPortfolioSet::CPortfolioSet(CCollectionDatabase* pDatabase) : CFixedRecordset(pDatabase)
{
    BindLong(QStringLiteral("PID"), &m_PID);
    BindText(QStringLiteral("PORTFOLIO"), &m_PORTFOLIO);
    SetUpdateTable(QStringLiteral("KesFols"), {QStringLiteral("PID")});
}

CPortfolioSet::~CPortfolioSet()
{
    Close();
}

bool CPortfolioSet::Open(platform::odbc::OpenType type, const QString&, unsigned options)
{
    try {
        // The qualified name reaches the base class; a plain Open would call this override again.
        return CFixedRecordset::Open(type, QStringLiteral("KesFols"), options);
    } catch (const platform::odbc::Error&) {
        Close();
        return false;
    }
}
