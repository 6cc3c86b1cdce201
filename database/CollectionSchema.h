#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What a collection database holds: its tables and statements, the system fields every record
// carries, the per-record TAGS word, the KesInfo row kinds and the fixed user-field layouts.
// Statements are written with the type words LONG, TEXT(n), MEMO, LONGBINARY, DATETIME and BIT;
// TranslateTypeWords (SqlDialect.h) turns them into the engine's words before they run.

// ---- system fields: the 13 columns that end every KesData row, in this order --------------------
inline constexpr int SYSFIELD_FILESIZE = 0;
inline constexpr int SYSFIELD_IMAGEWIDTH = 1;
inline constexpr int SYSFIELD_IMAGEHEIGHT = 2;
inline constexpr int SYSFIELD_BITSPERPIXEL = 3;
inline constexpr int SYSFIELD_FILENAME = 4;
inline constexpr int SYSFIELD_FILECREATOR = 5;
inline constexpr int SYSFIELD_FILETYPE = 6;
inline constexpr int SYSFIELD_VOLUMENAME = 7;
inline constexpr int SYSFIELD_VOLUMETIME = 8;
inline constexpr int SYSFIELD_FILECRETIME = 9;
inline constexpr int SYSFIELD_FILEMODTIME = 10;
inline constexpr int SYSFIELD_RECMODTIME = 11;
inline constexpr int SYSFIELD_RECCRETIME = 12;
inline constexpr int SYSFIELD_COUNT = 13;

// The ODBC type codes the system-field table uses.
inline constexpr int SYSFIELD_TYPE_CHAR = 1;
inline constexpr int SYSFIELD_TYPE_LONG = 4;
inline constexpr int SYSFIELD_TYPE_TIMESTAMP = 11;

// By index 0..12; an index out of range gives an empty name, type 0 and width 0.
QString GetSystemFieldName(int index);
int GetSystemFieldType(int index);
int GetSystemFieldWidth(int index);  // the text width, 4 for numbers, -1 for dates
// True when the name equals one of the 13 names, ignoring case.
bool IsSystemField(const QString& name);
// "FileSize LONG, ImageWidth LONG, ..., RecCreTime DATETIME".
QString SystemColumnsSql();

// ---- the TAGS word ---------------------------------------------------------------------------
inline constexpr std::int32_t TAGS_ROTATION_MASK = 0x1FF;  // rotation in degrees, 511: none recorded
inline constexpr std::int32_t TAGS_NO_ROTATION = 511;
inline constexpr std::int32_t TAGS_BIT9 = 0x200;           // image facts read when the record was made
inline constexpr std::int32_t TAGS_NEW_RECORD = -1;        // a new record whose image facts are known (or a blank one)
inline constexpr std::int32_t TAGS_NEW_RECORD_DEFERRED = -513;  // a new record whose image facts were deferred

// ---- KesInfo rows ------------------------------------------------------------------------------
inline constexpr int KIND_FIELD_LABEL = 1;
inline constexpr int KIND_THUMB_LABEL = 3;
inline constexpr int KIND_LONGTEXT_LABEL1 = 4;
inline constexpr int KIND_COLLECTION_INFO = 5;
inline constexpr int KIND_COLLECTION_NAME = 6;
inline constexpr int KIND_CHANGE_STAMP = 7;
inline constexpr int KIND_LONGTEXT_LABEL2 = 8;
inline constexpr int KIND_LONGTEXT_LABEL3 = 9;
inline constexpr int KIND_LONGTEXT_LABEL4 = 10;

// The ID and NAME of the marker rows.
inline constexpr int INFO_ID_THUMB_LABEL = 65534;
inline constexpr int INFO_ID_LONGTEXT_LABEL1 = 65533;  // label n of the long texts: 65534 - n
inline constexpr const char* INFO_NAME_THUMB_LABEL = "***ThumbLabel***";
// "***LongTextLabel1***" .. "***LongTextLabel4***"; empty for other numbers.
QString LongTextLabelMarker(int number);
// The KIND of long-text label 1..4; 0 for other numbers.
int LongTextLabelKind(int number);

// ---- tables ------------------------------------------------------------------------------------
// Long text 1 lives in "KesText", long text n + 1 in "KesLT%02d" (n 1..99); empty beyond.
QString LongTextTableName(int number);

// ---- user-field layouts (radio controls of the layout choice) ---------------------------------
inline constexpr int LAYOUT_8TEXT_2NUM_2DATE = 1110;  // preselected
inline constexpr int LAYOUT_16TEXT_4NUM_4DATE = 1111;
inline constexpr int LAYOUT_CUSTOM = 1112;
inline constexpr int LAYOUT_7TEXT = 1113;

// The user columns of a layout and the statements that index them.
struct FieldLayout {
    QString columns;             // each definition followed by ", "
    QStringList indexStatements; // in layout order
    QString designName;          // the custom design's name; empty for a fixed layout
};
// A fixed layout by its radio control; false for any other control.
bool GetFixedLayout(int radio, FieldLayout* layout);
// The names of a layout's user columns, spelt as the layout spells them ("[Title] TEXT(20), "
// gives "Title"), in order.
QStringList LayoutColumnNames(const QString& columns);
// A user column of the fixed layouts by its name in any case ("field1" gives "Field1"); empty
// for any other name.
QString FixedLayoutColumnName(const QString& name);

// ---- statements, in the order a new schema issues them ------------------------------------------
// The 14 removal statements (run as written, failures ignored).
QStringList RemovalStatements();
// The table creation statements; KesText and KesThum only when their flags are on.
QStringList CreationStatements(const QString& userColumns, bool longTextTable, bool thumbTable);
// The unique index on KesData(ID) (run as written, failure ignored).
QString DataKeyIndexStatement();
// The indexes of the other tables (run as written, failures ignored).
QStringList FixedIndexStatements();
