#pragma once

#include "FixedRecordset.h"

#include <cstdint>

// The master keyword list (KesKeys), sorted by keyword. Opens in its constructors: by
// identifier (0: all; open errors leave it closed), by keyword text (empty: all) or by a
// caller's SQL; open errors of the last two reach the caller as platform::odbc::Error.
class CKeywords : public CFixedRecordset {
public:
    CKeywords(CCollectionDatabase* pDatabase, std::int32_t kid);
    CKeywords(CCollectionDatabase* pDatabase, const QString& keyword);
    CKeywords(CCollectionDatabase* pDatabase, const QString& sql, unsigned options, platform::odbc::OpenType type);
    ~CKeywords() override;

    std::int32_t m_KID = 0;  // the keyword's identifier
    QString m_KEYWORD;       // its text

protected:
    QString GetDefaultSQL() const override { return QStringLiteral("KesKeys"); }

private:
    void Bind();
};
