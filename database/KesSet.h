#pragma once

#include "CollectionSchema.h"
#include "ColumnInfo.h"
#include "FixedRecordset.h"
#include "RecordIDList.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CDateTimeValue;
class CInfo;
class DIB;
class QDateTime;

namespace platform::framework {
class Document;
}

// The main record set over KesData: the columns found when it opens, the record identifiers
// by row and in the order shown, typed access to the current record's fields, saving, the
// field labels kept in KesInfo and the change stamp of shared collections; and what a record
// keeps outside KesData (thumbnail, location, long texts) and in its TAGS word.
//
// Invariants: after a successful Open the visible list equals the full list; afterwards the
// visible list is a sub-list of the full list in the same relative order. Every position a
// view is given is a position in the visible list; rows are never shown to callers. The row
// table maps each identifier of the open result to its 0-based row; the identifiers are read
// from that result itself, so the lists never name a record the result lacks; Open sorts by
// the caller's sort and then by ID (or by ID alone), so equal rows come in one order on every
// engine. m_columns holds one entry per result column after ID, in result order, and
// the set binds ID and then exactly the columns whose type it can hold (Bound()); column 0 is
// TAGS in every collection the program makes. Column entries are owned here and stay at their
// addresses until the next Open.
class CKesSet : public CFixedRecordset {
public:
    explicit CKesSet(CCollectionDatabase* pDatabase);
    ~CKesSet() override;

    // ---- opening ------------------------------------------------------------------------------
    // Opens on an SQL text that holds "FROM KesData" (empty: the kept SQL). Reads the record
    // identifiers, finds the columns and the labels, then opens the result itself. m_strSort is
    // the caller's again afterwards. False on any failure; the set is then closed.
    bool Open(platform::odbc::OpenType type = platform::odbc::OpenType::Snapshot, const QString& sql = QString(),
              unsigned options = platform::odbc::kNone) override;
    QString GetDefaultSQL() const override { return m_strKeptSQL; }

    // ---- positions and identifiers ------------------------------------------------------------
    int GetCount() const;                        // records in the visible list
    std::int32_t GetIDAt(int position) const;    // -1 when closed or beyond the end
    int FindID(std::int32_t id) const;           // position in the visible list, -1 when absent
    bool MoveToID(std::int32_t id);              // makes that record current
    bool MoveToPosition(int position);
    // Puts the cursor on a 0-based row of the result. A pending edit is saved first; when that
    // save fails the set stays where it is, the edit still pending, and the result is false.
    bool MoveToRow(long row);
    bool IsFiltered() const;                     // the visible list is shorter than the full list
    // New records, all above every identifier of the set, enter it at its end without reading
    // the identifiers again: both lists and the row table take them, and the result is read
    // once more. Only for a collection set shown whole in identifier order (no sort, filter or
    // condition); false otherwise, and when the result does not come back with exactly the
    // set's rows, so that the caller reopens the set instead.
    bool AppendNewIDs(const std::vector<std::int32_t>& ids);
    void ClearSearch();                          // every record shown again
    void IntersectVisible(const CRecordIDList& list);

    // ---- columns (indexes into m_columns) -------------------------------------------------------
    int GetColumnCount() const { return int(m_columns.size()); }
    CColumnInfo* Column(int index) const;        // null for an index out of range
    bool IsTextColumn(int index) const;
    bool IsNumericColumn(int index) const;
    bool IsDateColumn(int index) const;
    bool IsSystemColumn(int index) const;
    // The column of that name, -1 when none. An exact match first, then one ignoring case
    // (engines that fold names report them in lower case).
    int FindColumn(const QString& name) const;
    int FindSystemColumn(int systemField) const;
    // The first column with that label; else the column count plus the index of the first
    // long-text label that equals it; -1 when none.
    int FindColumnByLabel(const QString& label) const;
    int FindLongTextLabel(const QString& label) const;  // 1-based; 1 when none matches
    int CountLongTextTables();                   // KesText, KesLT01, ... that can be opened

    // The system-field table of the schema.
    static QString GetSystemFieldName(int index) { return ::GetSystemFieldName(index); }
    static int GetSystemFieldType(int index) { return ::GetSystemFieldType(index); }
    static int GetSystemFieldWidth(int index) { return ::GetSystemFieldWidth(index); }
    static bool IsSystemField(const QString& name) { return ::IsSystemField(name); }

    // ---- field values of the current record -----------------------------------------------------
    QString GetFieldText(int index) const;
    CDateTimeValue GetFieldDate(int index) const;  // the empty date when null
    // A text longer than its column is cut after a whole character; the cut is logged and
    // LastTextWasCut tells it, so that a caller with a window can tell the user.
    bool SetFieldText(int index, const QString& text);
    bool LastTextWasCut() const { return m_bLastTextCut; }  // by the last SetFieldText
    int TextLimit(int index) const;              // characters a text column holds; 0 for others
    // Writes to the log that a text for the column was cut to `limit` characters.
    static void LogCutText(const QString& column, int limit, const QString& text);
    bool SetFieldLong(int index, long value);
    bool SetFieldDate(int index, const QDateTime& localTime);
    // A moment as a date column keeps it: local time in whole seconds.
    static CDateTimeValue DateValueOf(const QDateTime& time);
    bool SetFieldDateValue(int index, const CDateTimeValue& value);
    void TouchModTime();                         // RecModTime := now, when the column exists

    // ---- saving and sharing ---------------------------------------------------------------------
    // Saves the pending edit or addition, then NotifyChange. True when saved, false when no
    // field changed; a refusal of the engine is thrown as platform::odbc::Error (the edit stays
    // pending so the caller can report it and cancel), and so is a change stamp that could not
    // be written after the save.
    virtual bool Update();
    // Saves a pending edit by an UPDATE addressed by the record's identifier. Throws Error for a
    // read-only set, for a missing current record and when the engine refuses the change.
    virtual bool UpdateByID();
    // Rewrites "WHERE CURRENT OF <cursor>" into " WHERE ID = <id> ".
    static QString ReplaceWhereCurrentOf(const QString& statement, long id);
    // A new change stamp, in server mode. False (with LastError) when it could not be written.
    virtual bool NotifyChange();
    bool CheckForChanges();                      // another user changed the collection; reopened
    bool SaveFieldSettings();                    // labels, hidden flags, caption and long-text labels

    // ---- record contents (outside KesData) and the TAGS word ------------------------------------
    bool WriteThumbnail(std::int32_t id, const void* bytes, qsizetype count);
    bool ReadThumbnail(std::int32_t id, DIB& image);
    bool WritePath(std::int32_t id, const QString& path, const QString& volumeName = QString());
    bool ReadPath(std::int32_t id, QString& location, QString& volumeName);
    bool ReadLongText(std::int32_t id, int table, QString& text);
    bool WriteLongText(std::int32_t id, int table, const QString& text);
    // Long text 1 of the current record into a buffer of `size` bytes: at most size - 1 bytes of
    // it, the rest zero. False when the record has none or size < 1.
    bool ReadDescription(char* buffer, int size);
    // Stores the buffer's text (up to its first zero byte, at most size - 1 bytes) as long text 1.
    bool WriteDescription(std::int32_t id, const char* buffer, int size);
    // The record's image, loaded from its file (a movie or sound unloaded); null on failure. The
    // caller owns it.
    std::unique_ptr<DIB> LoadRecordImage(std::int32_t id, platform::framework::Document* doc, int extraAngle);
    bool GetImageSize(std::int32_t id, int& width, int& height, int& bitsPerPixel, platform::framework::Document* doc,
                      int extraAngle);
    int GetRotation(std::int32_t id);            // degrees; 0 when unknown
    bool SetRotation(std::int32_t id, int degrees);
    void SetFlagBit9(std::int32_t id, bool on);
    bool IsImageInfoKnown(std::int32_t id);

    // The text of the last failure of an operation that reports only false.
    QString LastError() const { return m_strLastError; }

    // ---- members the other operations and the views read --------------------------------------
    std::int32_t m_ID = 0;                        // the current record's identifier
    QStringList m_strLongTextLabels;              // one label per long-text table, in table order
    QString m_strLongTextCaption;                 // the long text's caption: its first label as read
    int m_nThumbLabelColumn = -1;                 // column shown under thumbnails; -1 none
    std::int32_t m_lPortfolioID = -1;             // the portfolio served; -1 for the collection
    QVector<std::uint16_t> m_sortFields;          // the last sort choice, stored unchanged
    QVector<std::uint16_t> m_sortOrders;
    QStringList m_longTextBuffer;                 // one record's long texts (search, clipboard)
    QString m_strKeptSQL;                         // the SQL of the last Open given one
    std::vector<std::unique_ptr<CColumnInfo>> m_columns;  // one per result column after ID
    std::int32_t m_lMaxID = -1;                   // highest record identifier; -1 not read
    std::int32_t m_lMaxKID = -1;                  // highest keyword identifier; -1 not read
    std::int32_t m_lLastChangeStamp = 0;          // last change stamp seen or written
    CRecordIDList m_visibleList;                  // the records shown, in order
    CRecordIDList m_fullList;                     // all records of the set, in order
    bool m_bKeepSort = false;                     // Open adds no ID tie-break to the sort

    // The ODBC types of the result as the program names them (ODBC 2 codes).
    static constexpr int TYPE_CHAR = 1, TYPE_NUMERIC = 2, TYPE_DECIMAL = 3, TYPE_INTEGER = 4, TYPE_SMALLINT = 5,
                         TYPE_DOUBLE = 8, TYPE_DATE = 9, TYPE_TIME = 10, TYPE_TIMESTAMP = 11, TYPE_VARCHAR = 12,
                         TYPE_LONGVARCHAR = -1, TYPE_BIT = -7;
    static constexpr int UPDATE_BY_ID_FIELDS = 40;  // field count from which edits are saved by ID

private:
    // How a column's value is held: by the ODBC type, the kinds the set binds.
    enum class Held { None, Text, Long, Date, Bool };
    static Held HeldAs(int sqlType);
    Held HeldAt(int index) const;
    bool Bound(int index) const { return HeldAt(index) != Held::None; }
    void* FieldOf(int index) const;               // the bound member of a column

    bool BuildColumns();
    void ReadLabels();
    void BindColumns();
    std::int32_t RowOf(std::int32_t id) const;    // -1 when the result has no such record
    void TakeIdentifiers(const std::vector<std::int32_t>& ids);  // the row table and visible list of a result
    bool ReadPortfolioOrder(bool sorted);
    CColumnInfo* TagsColumn() const;              // column 0 when it holds the TAGS word

    // The row table. Identifiers are usually dense, so rows sit in an array indexed by
    // identifier (-1 for identifiers without a record); a result whose identifiers are far
    // sparser than its rows would make that array huge, and then a hash map holds them.
    std::vector<std::int32_t> m_rowTable;
    std::unordered_map<std::int32_t, std::int32_t> m_sparseRowTable;
    std::unique_ptr<CInfo> m_pChangeStampSet;     // the KIND_CHANGE_STAMP row; server mode only
    bool m_bOtherChangeSeen = false;              // a stamp met another user's since the last check
    QString m_strLastError;
    bool m_bLastTextCut = false;
};

// The tick count written as a change stamp: milliseconds of a steady clock, as 32 bits.
std::int32_t ChangeStampNow();
