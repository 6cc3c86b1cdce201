#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// The records of portfolios in their order (KesP2ID), sorted by SEQNO. Built closed with its
// filter set: the portfolio when PID >= 0, and the record as well when ID >= 0.
class CP2D : public CFixedRecordset {
public:
    CP2D(CCollectionDatabase* pDatabase, std::int32_t pid, std::int32_t id);
    ~CP2D() override;

    std::int32_t m_ID = 0;     // the record
    std::int32_t m_PID = 0;    // the portfolio
    std::int32_t m_SEQNO = 0;  // the record's place in the portfolio
    std::int32_t m_RFE = 0;    // written 0, never read

protected:
    QString GetDefaultSQL() const override { return QStringLiteral("KesP2ID"); }
};
