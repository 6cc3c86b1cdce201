#pragma once

#include "Value.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace platform::odbc {

class Connection;

// What the driver says of one result column.
struct ColumnDescription {
    QString name;         // as the engine spells it (PostgreSQL folds unquoted names to lower case)
    int sqlType = 0;      // SQL_* type code (ODBC 3 codes: 93 for a timestamp)
    qulonglong size = 0;  // column size
    int scale = 0;
    int nullable = 0;     // SQL_NULLABLE, SQL_NO_NULLS or SQL_NULLABLE_UNKNOWN
    QString typeName;     // the engine's own type word
    int displaySize = 0;
};

// True for the character types (fixed, varying, long, and their wide forms).
bool IsCharacterType(int sqlType);
// True for the binary types.
bool IsBinaryType(int sqlType);

// How a column is read into a value.
enum class ReadAs { Long, Bool, Text, Binary, Timestamp };

// One parameter of a prepared statement: the value and, when known, the SQL type of the
// column it meets (0: taken from the value). Bytes bound to a character column travel as
// characters.
struct Param {
    Value value;
    int sqlType = 0;
};

// One ODBC statement handle on an open connection. Failures keep the driver's text. A statement
// that meets another client's lock waits for it in steps, asking the lock-wait handler between
// them (LockWait.h).
class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return m_hStmt != nullptr; }

    bool ExecDirect(const QString& sql);
    // Prepares and runs a statement with its parameters ('?' markers, in order).
    bool Execute(const QString& sql, const std::vector<Param>& params);
    // Prepares a statement without running it (its result columns can then be described).
    bool Prepare(const QString& sql);
    // Ends the current result (the handle can run another statement).
    void CloseCursor();

    int ColumnCount();
    bool Describe(int column, ColumnDescription* out);  // 1-based
    // Moves to the next row; false at the end (with *end true) or on failure.
    bool Fetch(bool* end);
    // Reads a column of the current row; a NULL gives an empty Value. Long data is read whole.
    bool GetData(int column, ReadAs kind, Value* out);
    // Many rows per fetch, with column-wise binding: each bound column gets an array of cells,
    // one per row of a block, and FetchBlock fills a block in one driver call. Only values of a
    // fixed size are bound: numbers, timestamps, and texts (and yes/no values read as text) up
    // to a byte limit. Asks for `rows` rows per block; the driver may give fewer (BlockSize).
    // Called after the statement ran and before its first fetch; GetData is not used then.
    bool SetBlockSize(int rows);
    int BlockSize() const { return m_nBlockRows; }
    // Binds a result column (1-based); `textBytes` is the room of a text cell, its end byte
    // included (ReadAs::Text and ReadAs::Bool only).
    bool BindBlockColumn(int column, ReadAs kind, int textBytes = 0);
    // The next block: *rows gets the number of rows that arrived, 0 at the end. False when the
    // driver fails or reports an error for one of the rows.
    bool FetchBlock(long* rows);
    // A bound column's value in a row of the block just fetched; a NULL gives an empty Value.
    // *truncated (when given) tells that a text was longer than its cell, which then holds its
    // beginning.
    void BlockValue(int column, long row, Value* out, bool* truncated = nullptr) const;

    // Rows touched by the last INSERT, UPDATE or DELETE; -1 when unknown.
    long RowCount();

    QString LastError() const { return m_strLastError; }
    QString LastState() const { return m_strLastState; }

private:
    bool Check(short rc);
    // Runs a driver call, again while it fails on another client's lock and the handler says wait.
    bool Run(const std::function<short()>& call);

    struct BlockColumn {
        int column = 0;
        ReadAs kind = ReadAs::Long;
        long cellBytes = 0;
        std::vector<char> cells;     // BlockSize() cells of cellBytes each
        std::vector<long> lengths;   // their length or null indicators
    };
    const BlockColumn* FindBlockColumn(int column) const;

    Connection& m_connection;
    void* m_hStmt = nullptr;
    int m_nBlockRows = 1;
    std::vector<BlockColumn> m_blockColumns;
    std::vector<unsigned short> m_rowStatus;  // one per row of a block
    unsigned long m_nRowsFetched = 0;
    std::deque<QByteArray> m_paramBuffers;  // stable storage of bound parameter data
    std::deque<long> m_paramLengths;        // their length indicators
    QString m_strLastError;
    QString m_strLastState;
};

}  // namespace platform::odbc
