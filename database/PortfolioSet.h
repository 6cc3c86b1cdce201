#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// The portfolios of a collection (KesFols). Built closed; callers set filter and sort, then
// open it.
class CPortfolioSet : public CFixedRecordset {
public:
    explicit CPortfolioSet(CCollectionDatabase* pDatabase);
    ~CPortfolioSet() override;

    // Always opens the table KesFols (the SQL argument is ignored). False on failure, closed.
    bool Open(platform::odbc::OpenType type = platform::odbc::OpenType::Snapshot, const QString& ignored = QString(),
              unsigned options = platform::odbc::kNone) override;

    std::int32_t m_PID = 0;  // the portfolio
    QString m_PORTFOLIO;     // its name
};
