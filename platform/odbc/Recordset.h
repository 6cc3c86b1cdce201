#pragma once

#include "Error.h"
#include "Statement.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::odbc {

class Connection;
class ConnectionPool;

// How a record set is opened: a snapshot can move both ways and, on one table, add, edit and
// delete rows; a forward-only set is read in one direction.
enum class OpenType { Snapshot, ForwardOnly };
inline constexpr unsigned kReadOnly = 0x0004;  // open option: no changes through this set
inline constexpr unsigned kNone = 0;

// How an engine names one row of a table that has no key columns.
struct RowIdentity {
    QString select;      // expression selected as a hidden first column ("rowid", "ctid"); empty: none
    QString where;       // condition with one '?' that finds the row again
    QString returning;   // appended to INSERT and UPDATE when the identity is new afterwards
    QString lastInsert;  // query for the identity of the row just inserted (when no returning)
};

// A record set over the result of one SELECT, with field exchange into the members of a
// derived class (the framework's record set).
//
// Invariants: the whole result is read when the set opens or is requeried, and the rows stay
// in m_rows in result order; the current position is -1 (before the first row), a row index,
// or m_rows.size() (after the last). Rows deleted through the set stay in m_rows marked deleted
// and moves skip them. Bound members hold the current row's values except between AddNew or
// Edit and Update, when they hold what the caller is writing. Changes go to the engine at once
// (autocommit), by key columns when the derived class names them, else by the engine's row
// identity; each cached row keeps the key it was read with, so a key edited through the set
// still finds its row.
class Recordset {
public:
    explicit Recordset(Connection* connection);  // null: the set opens a connection of its own
    virtual ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs the statement and reads its rows. `sql` empty: GetDefaultSQL(); a text that does not
    // begin with SELECT names a table. m_strFilter and m_strSort are appended. Throws Error on
    // failure and leaves the set closed. Returns true.
    virtual bool Open(OpenType type = OpenType::Snapshot, const QString& sql = QString(), unsigned options = kNone);
    virtual void Close();
    // Runs the statement again with the current filter and sort. Throws Error.
    virtual bool Requery();

    bool IsOpen() const { return m_bOpen; }
    bool IsBOF() const;
    bool IsEOF() const;
    bool IsDeleted() const;
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    long GetRecordCount() const;  // rows read, deleted ones included
    // The 0-based row of the result that is current (-1 before the first row, the row count
    // after the last); rows deleted through the set keep their numbers.
    long GetAbsolutePosition() const { return m_nCurrent; }
    // Makes a row of the result current by its number; a number outside the result leaves the
    // set before the first (negative) or after the last row. A deleted row may be made current.
    void SetAbsolutePosition(long row);
    bool IsEditing() const { return m_editMode != EditMode::None; }  // between AddNew or Edit and Update
    bool IsAdding() const { return m_editMode == EditMode::AddNew; }  // between AddNew and Update

    bool CanUpdate() const;
    bool CanAppend() const { return CanUpdate(); }
    // Starts a new row: every field null and cleared.
    void AddNew();
    // Starts changing the current row. Throws Error when there is none.
    void Edit();
    // Writes the fields changed since AddNew or Edit. False when nothing changed; throws Error
    // when the engine refuses or no row was touched.
    bool Update();
    // Ends AddNew or Edit without writing; the fields show the current row again.
    void CancelUpdate();
    // Deletes the current row. Throws Error.
    void Delete();

    bool IsFieldNull(const void* field) const;
    void SetFieldNull(void* field, bool null = true);
    void SetFieldDirty(void* field, bool dirty = true);

    const std::vector<ColumnDescription>& Columns() const { return m_columns; }  // the bound columns' descriptions
    QString GetSQL() const { return m_strSQL; }  // the statement the set last ran
    Connection* GetConnection() const { return m_pConnection; }

    QString m_strFilter;  // appended as a WHERE condition
    QString m_strSort;    // appended after ORDER BY

protected:
    virtual QString GetDefaultSQL() const { return QString(); }
    // A connect string for a connection of the set's own (used when built without one).
    virtual QString GetDefaultConnect() const { return QString(); }

    // Field exchange, in column order of the result; called by derived constructors.
    void BindLong(const QString& column, std::int32_t* field);
    void BindBool(const QString& column, bool* field);
    void BindText(const QString& column, QString* field, int maxLength = 255);
    void BindTimestamp(const QString& column, Timestamp* field);
    void BindLongBinary(const QString& column, QByteArray* field);
    // Forgets every binding (only while the set is closed).
    void ClearBindings();
    // Describes every result column of a statement without running it (the statement is only
    // prepared), on the set's connection. Throws Error.
    std::vector<ColumnDescription> DescribeResult(const QString& sql);
    // Uses another shared connection (null: one of the set's own); only while the set is closed.
    void SetConnection(Connection* connection);
    // Where a connection of the set's own comes from and goes back to (null: the set connects
    // with GetDefaultConnect and disconnects when it closes).
    void SetConnectionPool(std::shared_ptr<ConnectionPool> pool) { m_pool = std::move(pool); }
    // The values of a bound long field in every row of the result, in row order (0 for a null),
    // deleted rows included. With deferred rows, only the first field's values are all known.
    std::vector<std::int32_t> LongValues(const std::int32_t* field) const;
    // Rows read when they are first needed. The statement the set opens on then selects the
    // first bound field alone, a 32-bit key that finds one row; `rowsSql` selects every bound
    // field, in binding order, and ends with "WHERE": the set appends a condition on the key (a
    // list of keys or a range of them). When a row is first made current, its fields and those
    // of the rows around it not read yet come in one statement; a row whose key is gone from
    // the table then counts as deleted. Moves, Update and CancelUpdate throw Error when that
    // read fails. Empty: every row is read whole when the set opens (the default). Only while
    // the set is closed.
    void SetDeferredRows(const QString& rowsSql);
    // The table changes are written to and the columns that find one of its rows.
    void SetUpdateTable(const QString& table, const QStringList& keyColumns = QStringList());
    void SetRowIdentity(const RowIdentity& identity) { m_identity = identity; }

private:
    enum class Kind { Long, Bool, Text, Timestamp, LongBinary };
    enum class EditMode { None, AddNew, Edit };
    struct Field {
        QString column;     // the name in the table (a "table.column" form is written as column)
        Kind kind;
        void* member;       // the derived class's member
        int maxLength;      // text limit on reading
        bool isNull = true;
        bool dirty = false; // marked changed by the caller
        Value saved;        // the member when AddNew or Edit began
    };
    struct Row {
        std::vector<Value> values;  // one per field
        std::vector<Value> key;     // key column values, or the row identity
        bool deleted = false;
        bool loaded = true;         // false: values holds the first field alone yet (SetDeferredRows)
    };

    QString BuildSQL(const QString& sql) const;
    void EnsureConnection();
    void ReleaseOwnConnection();  // back to the pool, or closed
    bool UsesIdentity() const;
    void Load();
    ReadAs ReadKind(size_t field) const;  // how a bound field is read from the result
    // Every row of a result, its first `fields` fields from column `first` on, handed to `take`
    // one by one. Throws Error.
    void ReadRows(Statement& statement, int first, size_t fields, const std::function<void(Row&&)>& take);
    // The same many rows per driver call. False, having read nothing, when the fields or the
    // driver do not allow it (the caller reads row by row). Throws Error when the driver fails.
    bool FetchInBlocks(Statement& statement, int first, size_t fields, const std::function<void(Row&&)>& take);
    void TakeValues(Row& row) const;      // texts cut to their limit, the row's key
    void ReadDeferred(long index);        // the fields of that row and the unread ones around it
    void Show(long index);
    void ClearFields();
    Value MemberValue(const Field& f) const;  // null when the field is null
    Value RawValue(const Field& f) const;     // the member as it stands
    void SetMember(Field& f, const Value& v);
    std::vector<int> KeyFields() const;
    QString KeyCondition(const Row& row, std::vector<Param>* params) const;
    int ColumnType(size_t field) const;
    void RequireUpdatable(const char* what) const;
    Value ReadIdentity(Statement& statement);

    Connection* m_pConnection;                    // the connection in use (shared or m_ownConnection)
    std::unique_ptr<Connection> m_ownConnection;  // when the set has a connection of its own
    std::shared_ptr<ConnectionPool> m_pool;       // lends the set's own connections, when set
    std::vector<Field> m_fields;
    std::vector<ColumnDescription> m_columns;     // one per field once open
    std::vector<Row> m_rows;
    long m_nCurrent = -1;
    bool m_bOpen = false;
    OpenType m_openType = OpenType::Snapshot;
    unsigned m_nOptions = 0;
    QString m_strOpenSQL;                         // what Open was given (for Requery)
    QString m_strDeferredSQL;                     // SetDeferredRows
    QString m_strSQL;
    QString m_strTable;
    QStringList m_keyColumns;
    RowIdentity m_identity;
    EditMode m_editMode = EditMode::None;
};

}  // namespace platform::odbc
