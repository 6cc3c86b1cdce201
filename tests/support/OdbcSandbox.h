#pragma once

#include <QString>

namespace kes::test {

// ODBC drivers and data sources of a test program in temporary files: the SQLite and PostgreSQL
// drivers are registered there, and data sources the program makes go to a private user file.
// Made on first use; test programs that need it call it from a static initialiser, before
// anything asks the driver manager.
const QString& OdbcSandboxUserIni();

}  // namespace kes::test
