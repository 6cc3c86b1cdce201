#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

// The collection file (".kes"): what a collection document needs to reconnect to its database,
// the main record set's last filter and sort, and the grid list's column layout. No records.
//
// Layout, little-endian throughout: the 32-bit version, then six counted texts (data source,
// database path, connect attributes, driver, filter, sort), the thumbnail-table and
// long-text-table flags (32 bits each), a 16-bit count with that many 16-bit column numbers,
// and a 16-bit count with that many 16-bit widths. Version 335 is written; 335 to 337 are read
// alike; 334 has two more (ignored) texts after the driver and no column layout.
//
// Counted texts are those of CountedText.h (Windows-1252, the 16-bit form for texts outside it).
//
// The file comes from outside: every length and count is checked against what is left of the
// file before anything is allocated, and a damaged file is refused whole.

inline constexpr std::uint32_t kCollectionFileVersion = 335;        // the version written
inline constexpr std::uint32_t kOldestCollectionFileVersion = 334;  // read, then rewritten
inline constexpr std::uint32_t kNewestCollectionFileVersion = 337;  // the newest one read
inline constexpr qint64 kMaxCollectionFileSize = 4 * 1024 * 1024;   // larger files are refused unread

// The contents of a collection file.
struct CollectionFileData {
    QString dataSource;                 // the ODBC data source
    QString databasePath;               // the database file or folder; empty for servers
    QString connectAttributes;          // the other connect items, "key=value;" each
    QString driver;                     // description of the data source's driver
    QString filter;                     // the main record set's filter when written
    QString sort;                       // the main record set's sort text when written
    bool thumbTable = true;             // the database has KesThum
    bool longTextTable = true;          // the database has KesText
    QVector<std::uint16_t> columnOrder;   // grid columns, field numbers left to right
    QVector<std::uint16_t> columnWidths;  // grid column widths in pixels, parallel to the order

    bool operator==(const CollectionFileData&) const = default;
};

// Why a collection file was refused.
enum class CollectionFileError {
    None,
    Unreadable,  // the file could not be opened or read
    TooLarge,    // larger than kMaxCollectionFileSize
    Truncated,   // ends inside a field, or a length or count runs past the end
    BadVersion,  // a version this program does not read
    BadText,     // a malformed length prefix
    NotWritten,  // the file could not be written
    NotAFile,    // a pipe, a device or a socket has the name: never opened for reading
};

// The bytes of a collection file of version kCollectionFileVersion. The arrays' counts are
// their sizes; arrays of more than 65535 entries are cut there.
QByteArray WriteCollectionFile(const CollectionFileData& data);

// Reads collection file bytes. On success *out holds the contents and *version the version
// read; on failure *out is unchanged and the result says why.
CollectionFileError ReadCollectionFile(QByteArrayView bytes, CollectionFileData* out, std::uint32_t* version = nullptr);

// The same on a file, which must be a regular file (a symbolic link to one will do). Reading
// never allocates more than the file's size and never waits on a pipe or a device.
CollectionFileError LoadCollectionFile(const QString& path, CollectionFileData* out, std::uint32_t* version = nullptr,
                                       QString* detail = nullptr);
// Writes a collection file atomically: a temporary file beside it, then a rename, so a failed
// write leaves the old file as it was. *detail gets the system's reason on failure.
CollectionFileError SaveCollectionFile(const QString& path, const CollectionFileData& data, QString* detail = nullptr);

// A short English description of a refusal, for the log and the message's detail line.
QString CollectionFileErrorText(CollectionFileError error);

// ---- what a collection file may carry into a statement or a connection ------------------------
// The stored filter and sort come from the file and are pasted into the main record set's query,
// so they are taken only when they are plain conditions and column lists:
// - a filter is made of column names (plain, "quoted", [bracketed], or table.column), numbers,
//   '...' strings, ODBC date escapes {d|t|ts '...'}, comparison and arithmetic operators,
//   commas and parentheses, and the words AND, OR, NOT, LIKE, IS, NULL, IN, BETWEEN, ESCAPE.
//   No name may be followed by '(' (no function calls), no ';', no comment, no subquery, no
//   prefixed string (E'...', X'...'), no statement word.
// - a sort is a comma-separated list of column names, each optionally followed by ASC or DESC.
bool IsSafeFilterText(const QString& filter);
bool IsSafeSortText(const QString& sort);

// The connect items a collection file may pass to the driver manager. Kept: the items of the
// allow-list below (database, server, port and user names, and the harmless behaviour options of
// the SQLite and PostgreSQL drivers) with values free of braces, and a DRIVER item only when it
// names one of `installedDrivers` (so no item can make the driver manager load a library by its
// path), and any other item whose value is empty (a driver's completed connect string lists
// every option it has that way). Dropped: everything else, among them FILEDSN, SAVEFILE, passwords, the SQLite driver's
// extension loading and the PostgreSQL driver's connect-time statements and library options.
// `dropped` receives the keys that were removed.
QString SafeConnectAttributes(const QString& attributes, const QStringList& installedDrivers, QStringList* dropped = nullptr);

// A database path can stand in a connect string: no ';', braces or control characters.
bool IsSafeDatabasePath(const QString& path);
