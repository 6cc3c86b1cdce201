#pragma once

#include "platform/odbc/Value.h"

#include <QString>

#include <cstdint>

// The description and current value of one column of the main record set, as the set finds
// it when it opens KesData.
class CColumnInfo {
public:
    QString m_strName;          // the column's name
    QString m_strSqlName;       // the name as the engine reported it, for statements
    int m_nSqlType = 0;         // the ODBC type of the result column
    QString m_strTypeName;      // the engine's own type word
    int m_nDisplaySize = 0;     // the text limit when bound
    int m_nScale = 0;
    int m_nNullable = 0;
    QString m_strLabel;         // the field's label
    bool m_bHidden = false;
    bool m_bMark = false;       // a work mark while the labels are saved
    bool m_bSystem = false;     // one of the 13 system columns or TAGS
    QString m_strValue;         // text value
    platform::odbc::Timestamp m_dateValue;  // date value; all zero: none
    std::int32_t m_lValue = 0;  // long value
    bool m_bValue = false;      // boolean value
};
