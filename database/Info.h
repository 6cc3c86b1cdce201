#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// The rows of KesInfo: field labels, the caption field, long-text labels, the collection's
// information and name, the change stamp. Built closed; callers open it with their own SQL,
// typically "SELECT * FROM KesInfo WHERE KIND = %d". The table has no key column: a row is
// written by its kind, identifier and name as they were read (unique for every kind of row the
// program writes), never by where the engine keeps it, which moves when rows are written.
class CInfo : public CFixedRecordset {
public:
    explicit CInfo(CCollectionDatabase* pDatabase);
    ~CInfo() override;

    QString GetTextValue() const;            // TVALUE as text (UTF-8); empty when TVALUE is
    void SetTextValue(const QString& text);  // TVALUE := the text's bytes, no terminating NUL
    // Writes a text of the collection, one row per kind (collection information, name): the
    // open set's row, or a new one when the set is empty, becomes ID 0, DATA 0, an empty NAME
    // and the text.
    void StoreKindText(std::int32_t kind, const QString& text);

    std::int32_t m_ID = 0;    // the column's position (labels) or a marker number
    std::int32_t m_KIND = 0;  // KIND_* of CollectionSchema.h
    std::int32_t m_DATA = 0;  // a number: hidden flag, change stamp
    QString m_NAME;           // a marker or a column name
    QByteArray m_TVALUE;      // a text, as its bytes

protected:
    QString GetDefaultSQL() const override { return QStringLiteral("KesInfo"); }
};
