#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// A record's first long text, the description (KesText). Opens in its constructor when the
// collection has the table; open errors leave it closed. Without data only ID is read. Long
// data is read whole, whatever its length.
class CLongTextSet : public CFixedRecordset {
public:
    CLongTextSet(CCollectionDatabase* pDatabase, std::int32_t id, bool withData);
    ~CLongTextSet() override;

    std::int32_t m_ID = 0;  // the record
    QByteArray m_DESCTEXT;  // the text's bytes (a NUL may end them)
    bool m_bWithData;
};

// A record's long text in any table of the series KesText, KesLT01 .. KesLT99, chosen by
// number. Built closed with ID -1 and no table.
class CLongTextSetX : public CFixedRecordset {
public:
    explicit CLongTextSetX(CCollectionDatabase* pDatabase);
    ~CLongTextSetX() override;

    // Closes the set and names its table: 0 KesText, 1..99 KesLT01..KesLT99, else none.
    void SetTable(int number);
    // With ID -1 tests that the table exists (ID only); otherwise reads the row of m_ID. False
    // when no table is named or the open failed (the set is then closed).
    bool OpenRecord();

    std::int32_t m_ID = -1;  // the record, or -1 for the table test
    QByteArray m_DESCTEXT;   // the text's bytes
    QString m_strTable;      // the table; empty when none is named

private:
    bool m_bBoundText = false;  // DESCTEXT is bound
};
