#pragma once

#include "FixedRecordset.h"

#include <cstdint>
#include <vector>

// The links between records and keywords (KesK2ID). Opens in its constructors; open errors
// leave it closed.
class CK2D : public CFixedRecordset {
public:
    // The links of a record, of a keyword, of both, or (both 0) all of them, sorted by ID.
    CK2D(CCollectionDatabase* pDatabase, std::int32_t id, std::int32_t kid);
    // A record's keywords with their texts, in alphabetical order (forward-only, read-only).
    CK2D(CCollectionDatabase* pDatabase, std::int32_t id);
    // The links of a record to any of the keywords (none for an empty list).
    CK2D(CCollectionDatabase* pDatabase, std::int32_t id, const std::vector<std::int32_t>& kids);
    ~CK2D() override;

    std::int32_t m_ID = 0;   // the record
    std::int32_t m_KID = 0;  // the keyword
    QString m_KEYWORD;       // the keyword's text (the joined form only)

private:
    void Bind(bool withKeyword);
    void OpenSwallowed(platform::odbc::OpenType type, const QString& sql, unsigned options);
};
