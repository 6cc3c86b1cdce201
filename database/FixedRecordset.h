#pragma once

#include "platform/odbc/Error.h"
#include "platform/odbc/Recordset.h"

#include <QString>

class CCollectionDatabase;

// The base of every record set of a collection: tied to its CCollectionDatabase, sharing its
// connection (or, in server mode, opening one of its own with a copy of its connect string),
// and opening, closing and requerying with the application's working folder as the current
// folder. In server mode a set's own connection comes from the database's pool and goes back
// to it when the set closes, and a set opened inside a transaction of the database's connection
// works on that connection.
class CFixedRecordset : public platform::odbc::Recordset {
public:
    // The database may be null; the set then cannot open until SetDatabase gives it one.
    explicit CFixedRecordset(CCollectionDatabase* pDatabase);
    ~CFixedRecordset() override;

    // Throws platform::odbc::Error on failure, leaving the set closed.
    bool Open(platform::odbc::OpenType type = platform::odbc::OpenType::Snapshot, const QString& sql = QString(),
              unsigned options = platform::odbc::kNone) override;
    void Close() override;
    bool Requery() override;

    // Ties a closed set to another collection database (or none).
    void SetDatabase(CCollectionDatabase* pDatabase);

    // Replaces a long-binary field's bytes and marks it changed; a length of 0 makes it null.
    bool SetLongBinary(QByteArray* field, const void* bytes, qsizetype length);

    CCollectionDatabase* m_pDatabase;  // the collection database (not owned)

protected:
    QString GetDefaultConnect() const override { return m_strConnect; }
    // In server mode: the database's connection inside its transaction, else one of the set's
    // own (only while the set is closed).
    void ChooseServerConnection();

private:
    QString m_strFolder;   // the folder that was current when the set was opened
    QString m_strConnect;  // a copy of the database's connect string in server mode; empty otherwise
};
