#pragma once

#include <QString>

#include <vector>

namespace platform::odbc {

// A data source as the driver manager lists it.
struct DataSourceInfo {
    QString name;
    QString driver;  // the driver's description (its name in odbcinst.ini)
};

// A driver as the driver manager lists it.
struct DriverInfo {
    QString description;
    QString attributes;  // "key=value" items separated by ';'
};

// The process's one ODBC environment handle (ODBC 3 behaviour), made on first use and kept
// for the life of the process. The driver manager reads its configuration (ODBCSYSINI,
// ODBCINI) when a listing or a connection first needs it.
class Environment {
public:
    static Environment& Shared();

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void* Handle() const { return m_hEnv; }

    // Every data source, user ones first as the driver manager gives them. False when the
    // listing ended with an error rather than with "no more data" (what was read stays).
    bool DataSources(std::vector<DataSourceInfo>* out, QString* error = nullptr);
    // Every installed driver, the same way.
    bool Drivers(std::vector<DriverInfo>* out, QString* error = nullptr);

private:
    Environment();
    ~Environment();

    void* m_hEnv = nullptr;
};

}  // namespace platform::odbc
