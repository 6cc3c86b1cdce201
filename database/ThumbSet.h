#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// A record's stored thumbnail (KesThum). Opens in its constructor when the collection has the
// table; open errors leave it closed. Without data only ID is read (a test that one exists).
class CThumbSet : public CFixedRecordset {
public:
    CThumbSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData);
    ~CThumbSet() override;

    bool IsTableEnabled() const;  // the collection has KesThum

    std::int32_t m_ID = 0;  // the record
    QByteArray m_THUMBDATA; // the encoded thumbnail (with data only)
    bool m_bWithData;
};
