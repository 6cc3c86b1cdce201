/*
 * Runs SQL through one ODBC statement handle and turns result columns into Values, either a cell
 * at a time or in blocks of rows. Text goes to the driver as UTF-8 and comes back as UTF-8. Calls
 * that prepare or execute pass through Run, which repeats them on a lock conflict, and Check,
 * which sets or clears the last error and state. Single rows are read with Fetch and then GetData.
 * Block reading needs SetBlockSize first, then BindBlockColumn for the wanted columns, then
 * FetchBlock and BlockValue, because the buffers are sized by the block and filled by the fetch.
 */
#include "Statement.h"

#include "Connection.h"
#include "Error.h"
#include "LockWait.h"

#include <QElapsedTimer>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

namespace platform::odbc {

// The driver writes through the addresses of these members after a pointer cast, so the sizes must
// match exactly. Where long has 32 bits and SQLLEN 64, the build stops here instead of letting the
// driver write past a member.
static_assert(sizeof(long) == sizeof(SQLLEN), "length indicators are kept as long");
static_assert(sizeof(unsigned long) == sizeof(SQLULEN), "the fetched-rows count is kept as unsigned long");
static_assert(sizeof(unsigned short) == sizeof(SQLUSMALLINT), "row states are kept as unsigned short");

namespace {

// A yes/no value the driver gave as text: anything but an empty text or a word for no is yes.
bool TextIsTrue(const QByteArray& text)
{
    // Trimming and lower case come first, so " F " counts as no, while "t", "1" and "-1" count as
    // yes.
    const QByteArray t = text.trimmed().toLower();
    return !(t.isEmpty() || t == "0" || t == "f" || t == "false" || t == "n" || t == "no" || t == "off");
}

}  // namespace

// Narrow and wide types count alike. Execute uses this to decide whether bytes are sent as text or
// as binary.
bool IsCharacterType(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

bool IsBinaryType(int sqlType)
{
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// On failure the handle stays null and the last error is set; the methods that run SQL then return
// false without calling the driver.
Statement::Statement(Connection& connection) : m_connection(connection)
{
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (connection.IsOpen() && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &h)))
        m_hStmt = h;
    else
        m_strLastError = QStringLiteral("The database connection is not open.");
}

Statement::~Statement()
{
    if (m_hStmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
}

// SQL_NO_DATA counts as success because an UPDATE or DELETE that touches no row may return it.
// Success also wipes the error and state of an earlier call.
bool Statement::Check(short rc)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
        m_strLastError.clear();
        m_strLastState.clear();
        return true;
    }
    // The records belong to the latest call on the handle, so they are read before another call
    // replaces them. The state comes from the first record, and Run uses it to recognise a lock
    // conflict.
    const std::vector<DiagRecord> records = ReadDiagnostics(SQL_HANDLE_STMT, m_hStmt);
    m_strLastError = DiagnosticText(records);
    m_strLastState = records.empty() ? QString() : records.front().state;
    if (m_strLastError.isEmpty())
        m_strLastError = QStringLiteral("The statement failed.");
    return false;
}

// Repeats the call until it succeeds, fails for a reason other than a lock, or AskToWaitForLock
// declines. The call may therefore run several times, and whatever it captures must outlive the
// whole loop.
bool Statement::Run(const std::function<short()>& call)
{
    QElapsedTimer clock;
    clock.start();
    LockWait wait;
    qint64 counted = 0;  // what the handler's count started from
    for (;;) {
        if (Check(call()))
            return true;
        if (!IsLockConflict(m_strLastState, m_strLastError))
            return false;
        wait.error = m_strLastError;
        wait.waitedMs = clock.elapsed() - counted;
        if (!AskToWaitForLock(wait))
            return false;
        // A count of zero after the question starts the waiting time afresh from now. If the clock
        // shows 5200 ms here, a conflict at 5700 ms is reported as 500 ms of waiting.
        if (wait.waitedMs == 0)
            counted = clock.elapsed();
        // The handle must have no open cursor before the same call is made again.
        CloseCursor();
    }
}

bool Statement::ExecDirect(const QString& sql)
{
    if (!m_hStmt)
        return false;
    CloseCursor();
    // The bytes are held in a local because the driver takes a pointer to them and Run may pass it
    // again on a retry.
    QByteArray text = sql.toUtf8();
    return Run([&] { return short(SQLExecDirect(m_hStmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()))); });
}

// Prepares the text, binds each parameter to a buffer owned by the statement, then executes. A
// failure in any step returns false with the driver's message kept.
bool Statement::Execute(const QString& sql, const std::vector<Param>& params)
{
    if (!m_hStmt)
        return false;
    CloseCursor();
    // The driver lets go of the old parameter addresses before the buffers behind them are freed.
    SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS);
    m_paramBuffers.clear();
    m_paramLengths.clear();
    QByteArray text = sql.toUtf8();
    if (!Run([&] { return short(SQLPrepare(m_hStmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()))); }))
        return false;

    // ODBC numbers parameters from 1, in the order of the '?' marks, so the number is raised
    // before use.
    SQLUSMALLINT number = 0;
    for (const Param& p : params) {
        ++number;
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        // SQLBindParameter only records addresses; the driver reads the data at SQLExecute. Each
        // buffer and length must therefore stay where it is until the last line of this method.
        QByteArray& buffer = m_paramBuffers.emplace_back();
        long& length = m_paramLengths.emplace_back(0);
        if (std::holds_alternative<std::int32_t>(p.value)) {
            const SQLINTEGER v = std::get<std::int32_t>(p.value);
            buffer = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            length = sizeof v;
        } else if (std::holds_alternative<bool>(p.value)) {
            // A yes/no value travels as the integer 1 or 0, and the driver converts it to the
            // column's type when the caller names one.
            const SQLINTEGER v = std::get<bool>(p.value) ? 1 : 0;
            buffer = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_SLONG;
            sqlType = p.sqlType ? SQLSMALLINT(p.sqlType) : SQLSMALLINT(SQL_INTEGER);
            length = sizeof v;
        } else if (std::holds_alternative<QString>(p.value)) {
            buffer = std::get<QString>(p.value).toUtf8();
            // The limit counts UTF-8 bytes, not characters: 200 letters of two bytes each make 400
            // bytes and go as SQL_LONGVARCHAR.
            sqlType = buffer.size() > 255 ? SQL_LONGVARCHAR : SQL_VARCHAR;
            length = buffer.size();
        } else if (std::holds_alternative<QByteArray>(p.value)) {
            buffer = std::get<QByteArray>(p.value);
            length = buffer.size();
            if (IsCharacterType(p.sqlType)) {
                sqlType = SQL_LONGVARCHAR;
            } else {
                cType = SQL_C_BINARY;
                sqlType = SQL_LONGVARBINARY;
            }
        } else if (std::holds_alternative<Timestamp>(p.value)) {
            const Timestamp& t = std::get<Timestamp>(p.value);
            // The fraction of a second is written as zero, although GetData and BlockValue keep it
            // when reading.
            SQL_TIMESTAMP_STRUCT ts{t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
            buffer = QByteArray(reinterpret_cast<const char*>(&ts), sizeof ts);
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            length = sizeof ts;
        } else {
            // SQL_NULL_DATA in the length marks the null. A known column type is passed on, with
            // binary columns also getting a binary C type; otherwise the null goes as SQL_VARCHAR.
            length = SQL_NULL_DATA;
            if (p.sqlType) {
                sqlType = SQLSMALLINT(p.sqlType);
                if (IsBinaryType(p.sqlType))
                    cType = SQL_C_BINARY;
            }
        }
        // The length was set before this step, so an empty text still goes with length 0 and stays
        // distinct from a null.
        if (buffer.isEmpty())
            buffer = QByteArray(1, '\0');  // a valid address even for an empty value
        // The 19 is the width of "yyyy-mm-dd hh:mm:ss"; other types give the size of their buffer,
        // at least 1.
        const SQLULEN columnSize = sqlType == SQL_TYPE_TIMESTAMP ? 19 : SQLULEN(std::max<qsizetype>(buffer.size(), 1));
        if (!Check(SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, buffer.data(),
                                    buffer.size(), reinterpret_cast<SQLLEN*>(&length))))
            return false;
    }
    return Run([&] { return short(SQLExecute(m_hStmt)); });
}

// The statement is left prepared but not run, which is enough for ColumnCount and Describe to ask
// about its result.
bool Statement::Prepare(const QString& sql)
{
    if (!m_hStmt)
        return false;
    CloseCursor();
    QByteArray text = sql.toUtf8();
    return Run([&] { return short(SQLPrepare(m_hStmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()))); });
}

// SQL_CLOSE drops unread rows but keeps the prepared text and the bindings, so a retried
// SQLExecute still has its parameters. With no cursor open it does nothing.
void Statement::CloseCursor()
{
    if (m_hStmt)
        SQLFreeStmt(m_hStmt, SQL_CLOSE);
}

// Zero means either a statement without a result or a failure.
int Statement::ColumnCount()
{
    SQLSMALLINT count = 0;
    if (!m_hStmt || !Check(SQLNumResultCols(m_hStmt, &count)))
        return 0;
    return count;
}

bool Statement::Describe(int column, ColumnDescription* out)
{
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Check(SQLDescribeCol(m_hStmt, SQLUSMALLINT(column), name, sizeof name, &nameLength, &type, &size, &scale,
                              &nullable)))
        return false;
    out->name = QString::fromUtf8(reinterpret_cast<char*>(name));
    out->sqlType = type;
    out->size = size;
    out->scale = scale;
    out->nullable = nullable;
    SQLCHAR typeName[128] = {};
    SQLSMALLINT typeLength = 0;
    SQLLEN display = 0;
    // The type name and display size are extras: if the driver cannot give them, those members of
    // *out keep their values and the call still succeeds.
    if (SQL_SUCCEEDED(SQLColAttribute(m_hStmt, SQLUSMALLINT(column), SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                                      &typeLength, nullptr)))
        out->typeName = QString::fromUtf8(reinterpret_cast<char*>(typeName));
    if (SQL_SUCCEEDED(SQLColAttribute(m_hStmt, SQLUSMALLINT(column), SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display)))
        out->displaySize = int(display);
    return true;
}

// False has two meanings: with *end true the rows are finished, with *end false the fetch failed.
bool Statement::Fetch(bool* end)
{
    *end = false;
    const SQLRETURN rc = SQLFetch(m_hStmt);
    if (rc == SQL_NO_DATA) {
        *end = true;
        return false;
    }
    return Check(rc);
}

// Reads long data in pieces until the driver has no more.
static bool ReadPieces(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray* out, bool* isNull, short* lastRc)
{
    out->clear();
    *isNull = false;
    // For text the driver ends each piece with a zero byte, which takes one byte of the chunk and
    // is not part of the data.
    const int terminator = cType == SQL_C_CHAR ? 1 : 0;
    char chunk[16384];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(h, column, cType, chunk, sizeof chunk, &length);
        *lastRc = rc;
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (length == SQL_NULL_DATA) {
            *isNull = true;
            return true;
        }
        // The length reported is what remained before this read. A text of 40000 bytes comes as
        // 16383, 16383 and 7234 bytes; the first two reports exceed the room, the third fits.
        const qsizetype room = qsizetype(sizeof chunk) - terminator;
        if (length == SQL_NO_TOTAL || length > room) {
            out->append(chunk, room);
            continue;  // more follows (the driver said 01004)
        }
        out->append(chunk, length);
        // A piece that fits but came with a warning leads to one more read, which ends the loop
        // with SQL_NO_DATA.
        if (rc == SQL_SUCCESS)
            return true;
    }
}

// Reads one cell of the row Fetch made current. A null cell returns true and leaves *out empty
// (monostate), so only false means failure.
bool Statement::GetData(int column, ReadAs kind, Value* out)
{
    *out = std::monostate{};
    const SQLUSMALLINT col = SQLUSMALLINT(column);
    switch (kind) {
    case ReadAs::Long: {
        SQLINTEGER v = 0;
        SQLLEN length = 0;
        if (!Check(SQLGetData(m_hStmt, col, SQL_C_SLONG, &v, sizeof v, &length)))
            return false;
        if (length != SQL_NULL_DATA)
            *out = std::int32_t(v);
        return true;
    }
    case ReadAs::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        SQLLEN length = 0;
        if (!Check(SQLGetData(m_hStmt, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &length)))
            return false;
        if (length != SQL_NULL_DATA)
            *out = Timestamp{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction};
        return true;
    }
    case ReadAs::Text: {
        // Most texts fit one read: they become the value without a copy of their bytes.
        char chunk[1024];
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, col, SQL_C_CHAR, chunk, sizeof chunk, &length);
        if (rc == SQL_NO_DATA) {
            *out = QString();
            return Check(SQL_SUCCESS);
        }
        if (!Check(rc))
            return false;
        if (length == SQL_NULL_DATA)
            return true;
        // SQL_NO_TOTAL is negative, so a text of unknown length fails this test and takes the
        // longer path too.
        if (length >= 0 && length < SQLLEN(sizeof chunk)) {
            *out = QString::fromUtf8(chunk, qsizetype(length));
            return true;
        }
        // Longer: what was read, then the rest in pieces.
        QByteArray bytes(chunk, qsizetype(sizeof chunk) - 1);
        // The parts are joined as bytes before decoding, since a character of several bytes may be
        // split between them. A text of 5000 bytes gives 1023 here and 3977 in the rest.
        QByteArray rest;
        bool isNull = false;
        short last = 0;
        if (!ReadPieces(m_hStmt, col, SQL_C_CHAR, &rest, &isNull, &last))
            return Check(last);
        // ReadPieces calls the driver without Check, so an older error is cleared here.
        Check(SQL_SUCCESS);
        *out = QString::fromUtf8(bytes + rest);
        return true;
    }
    case ReadAs::Bool:
    case ReadAs::Binary: {
        QByteArray bytes;
        bool isNull = false;
        short rc = 0;
        const bool ok = ReadPieces(m_hStmt, col, kind == ReadAs::Binary ? SQL_C_BINARY : SQL_C_CHAR, &bytes, &isNull, &rc);
        if (!ok)
            return Check(rc);
        Check(SQL_SUCCESS);
        if (isNull)
            return true;
        if (kind == ReadAs::Binary) {
            *out = bytes;
        } else if (kind == ReadAs::Text) {
            *out = QString::fromUtf8(bytes);
        } else {
            *out = TextIsTrue(bytes);
        }
        return true;
    }
    }
    return false;
}

// Drops earlier block bindings and sets how many rows one fetch brings. Call it before
// BindBlockColumn, which sizes its buffers by the count settled here.
bool Statement::SetBlockSize(int rows)
{
    if (!m_hStmt || rows < 1)
        return false;
    m_blockColumns.clear();
    SQLFreeStmt(m_hStmt, SQL_UNBIND);
    if (!Check(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0)))
        return false;
    // A driver that takes fewer rows says so (01S02); the size it kept is read back.
    if (!Check(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0)))
        return false;
    SQLULEN kept = 1;
    if (!Check(SQLGetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, &kept, 0, nullptr)) || kept < 1)
        return false;
    // The smaller of the two counts is used: if 500 rows are asked for and the driver keeps 100,
    // every buffer is made for 100.
    m_nBlockRows = int(std::min<SQLULEN>(kept, SQLULEN(rows)));
    m_rowStatus.assign(size_t(m_nBlockRows), SQL_ROW_NOROW);
    m_nRowsFetched = 0;
    // The driver writes to these addresses at each fetch, so m_rowStatus must not be resized while
    // they are set.
    return Check(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0))
        && Check(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_nRowsFetched, 0));
}

bool Statement::BindBlockColumn(int column, ReadAs kind, int textBytes)
{
    if (!m_hStmt)
        return false;
    BlockColumn& b = m_blockColumns.emplace_back();
    b.column = column;
    b.kind = kind;
    SQLSMALLINT cType = SQL_C_CHAR;
    switch (kind) {
    case ReadAs::Long: cType = SQL_C_SLONG; b.cellBytes = sizeof(SQLINTEGER); break;
    case ReadAs::Timestamp: cType = SQL_C_TYPE_TIMESTAMP; b.cellBytes = sizeof(SQL_TIMESTAMP_STRUCT); break;
    case ReadAs::Text:
    // The cell size includes the end byte, so at least 2 leaves room for one byte of text.
    case ReadAs::Bool: b.cellBytes = std::max(textBytes, 2); break;
    case ReadAs::Binary:
        // Nothing has been bound yet, so taking the new entry back leaves the other columns as
        // they were.
        m_blockColumns.pop_back();
        m_strLastError = QStringLiteral("Bytes of any length cannot be read in blocks.");
        return false;
    }
    // One array holds the column for the whole block: 100 rows of 256 bytes take 25600 bytes, and
    // row 3 starts at byte 768. The driver fills it at each fetch, so it must keep its size while
    // bound.
    b.cells.assign(size_t(b.cellBytes) * size_t(m_nBlockRows), '\0');
    b.lengths.assign(size_t(m_nBlockRows), 0);
    return Check(SQLBindCol(m_hStmt, SQLUSMALLINT(column), cType, b.cells.data(), SQLLEN(b.cellBytes),
                            reinterpret_cast<SQLLEN*>(b.lengths.data())));
}

// Unlike Fetch, the end of the result is a success with *rows at 0. The last block may hold fewer
// rows than the block size.
bool Statement::FetchBlock(long* rows)
{
    *rows = 0;
    m_nRowsFetched = 0;
    const SQLRETURN rc = SQLFetch(m_hStmt);
    if (rc == SQL_NO_DATA)
        return Check(rc);
    if (!Check(rc))
        return false;
    *rows = long(std::min<SQLULEN>(m_nRowsFetched, SQLULEN(m_nBlockRows)));
    // One bad row need not fail the whole fetch, so each row's state is examined. *rows is already
    // set by then, so the caller must test the return value first.
    for (long r = 0; r < *rows; ++r) {
        if (m_rowStatus[size_t(r)] == SQL_ROW_ERROR) {
            Check(SQL_ERROR);
            return false;
        }
    }
    return true;
}

const Statement::BlockColumn* Statement::FindBlockColumn(int column) const
{
    for (const BlockColumn& b : m_blockColumns)
        if (b.column == column)
            return &b;
    return nullptr;
}

// Converts a cell of the latest block. The row is checked against the block size, not the number
// fetched, so callers must stay below the count FetchBlock gave.
void Statement::BlockValue(int column, long row, Value* out, bool* truncated) const
{
    *out = std::monostate{};
    if (truncated)
        *truncated = false;
    const BlockColumn* b = FindBlockColumn(column);
    if (!b || row < 0 || row >= m_nBlockRows)
        return;
    const long length = b->lengths[size_t(row)];
    if (length == SQL_NULL_DATA)
        return;
    const char* cell = b->cells.data() + size_t(row) * size_t(b->cellBytes);
    switch (b->kind) {
    case ReadAs::Long: {
        SQLINTEGER v = 0;
        // The cell is plain bytes, so the value is copied out rather than read through a cast
        // pointer, which could be misaligned.
        std::memcpy(&v, cell, sizeof v);
        *out = std::int32_t(v);
        return;
    }
    case ReadAs::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        std::memcpy(&ts, cell, sizeof ts);
        *out = Timestamp{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction};
        return;
    }
    case ReadAs::Text:
    case ReadAs::Bool: {
        const long room = b->cellBytes - 1;  // the end byte
        // The length tells the full size even when the cell was too small: 300 bytes in a 256-byte
        // cell give the first 255 and set *truncated.
        const bool cut = length == SQL_NO_TOTAL || length > room;
        if (truncated)
            *truncated = cut;
        // This is a view of the cell without a copy; the value made from it owns its data, so the
        // next fetch may overwrite the cell.
        const QByteArray bytes = QByteArray::fromRawData(cell, cut ? room : std::max(length, 0L));
        if (b->kind == ReadAs::Text)
            *out = QString::fromUtf8(bytes);
        else
            *out = TextIsTrue(bytes);
        return;
    }
    case ReadAs::Binary:
        return;
    }
}

// Returns -1 when the count is not known. The driver is asked without Check, so the last error
// stays as it was.
long Statement::RowCount()
{
    SQLLEN count = -1;
    if (!m_hStmt || !SQL_SUCCEEDED(SQLRowCount(m_hStmt, &count)))
        return -1;
    return long(count);
}

}  // namespace platform::odbc
