#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// Where a record's file lives (KesPath). Opens in its constructors; open errors leave it
// closed. Without data only ID is read.
class CPathSet : public CFixedRecordset {
public:
    CPathSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData);
    // The rows whose LOCATION is exactly the path (finds the record of a file).
    CPathSet(CCollectionDatabase* pDatabase, const QString& location);
    ~CPathSet() override;

    std::int32_t m_ID = 0;  // the record
    QString m_VOLUMENAME;   // the volume the file was added from
    QByteArray m_LOCATION;  // the file's full path as stored, as its bytes (UTF-8)
    bool m_bWithData;

private:
    void Bind();
};
