#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace platform::odbc {

// One diagnostic record of a handle.
struct DiagRecord {
    QString state;    // the five-character SQLSTATE
    int native = 0;   // the engine's own error number
    QString message;  // the driver's text
};

// The diagnostic records of an ODBC handle (type SQL_HANDLE_*), oldest first.
std::vector<DiagRecord> ReadDiagnostics(short handleType, void* handle);
// The messages of the records joined by line breaks; empty when there are none.
QString DiagnosticText(const std::vector<DiagRecord>& records);

// A failed database operation: the driver's message and its SQLSTATE. Thrown by the record
// set layer where the program expects the framework's database exception.
class Error : public std::runtime_error {
public:
    Error(const QString& message, const QString& state = QString());
    QString Message() const { return m_message; }
    QString State() const { return m_state; }

private:
    QString m_message;
    QString m_state;
};

}  // namespace platform::odbc
