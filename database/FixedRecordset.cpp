/*
 * Runs the opening, closing and requerying of a collection's record set while the working folder
 * is current, then restores the caller's folder. SetDatabase prepares the source of the
 * connection: the shared one, or in server mode a connect string and the pool. Open decides again
 * through ChooseServerConnection, because a transaction may have begun or ended since, and notes
 * the folder that Close and Requery later hand to the scope.
 */
#include "FixedRecordset.h"

#include "CollectionDatabase.h"

#include "app/KesAppBase.h"

#include <QDir>

namespace {

// Makes a folder current for its lifetime and puts the caller's folder back, also when the
// work in between throws.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const QString& kept)
        : m_previous(QDir::currentPath())
    {
        const QString& work = KesApp().m_workDir;
        if (!kept.isEmpty() && kept != QDir::currentPath())
            QDir::setCurrent(kept);
        // Applied last, so the working folder wins over the kept one, which decides only while no
        // working folder is set.
        if (!work.isEmpty() && work != QDir::currentPath())
            QDir::setCurrent(work);
    }
    ~CurrentFolderScope()
    {
        if (QDir::currentPath() != m_previous)
            QDir::setCurrent(m_previous);
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    QString m_previous;
};

}  // namespace

CFixedRecordset::CFixedRecordset(CCollectionDatabase* pDatabase)
    : platform::odbc::Recordset(nullptr), m_pDatabase(nullptr)
{
    SetDatabase(pDatabase);
}

void CFixedRecordset::SetDatabase(CCollectionDatabase* pDatabase)
{
    // Closed before the connection is exchanged, so that the old result ends on the connection it
    // was opened on.
    if (IsOpen())
        Close();
    m_pDatabase = pDatabase;
    m_strConnect.clear();
    if (!pDatabase) {
        SetConnection(nullptr);
        return;
    }
    SetConnection(pDatabase->m_bServerMode ? nullptr : &pDatabase->Connection());
    if (pDatabase->m_bServerMode)
        m_strConnect = pDatabase->ConnectStringWithSecret();
    SetConnectionPool(pDatabase->m_bServerMode ? pDatabase->Pool() : nullptr);
}

void CFixedRecordset::ChooseServerConnection()
{
    if (!m_pDatabase || !m_pDatabase->m_bServerMode)
        return;
    // Work inside a transaction of the collection's connection belongs to that transaction, so
    // a set opened meanwhile works on that connection; otherwise it has one of its own.
    platform::odbc::Connection& shared = m_pDatabase->Connection();
    if (shared.InTransaction()) {
        if (GetConnection() != &shared)
            SetConnection(&shared);
    } else if (GetConnection() == &shared) {
        // The transaction that lent the shared connection has ended, so the set lets go of it.
        SetConnection(nullptr);
    }
    SetConnectionPool(m_pDatabase->Pool());
}

CFixedRecordset::~CFixedRecordset() = default;

bool CFixedRecordset::Open(platform::odbc::OpenType type, const QString& sql, unsigned options)
{
    if (IsOpen())
        Close();
    ChooseServerConnection();
    CurrentFolderScope scope{QString()};
    m_strFolder = KesApp().m_workDir.isEmpty() ? QDir::currentPath() : KesApp().m_workDir;
    return platform::odbc::Recordset::Open(type, sql, options);
}

void CFixedRecordset::Close()
{
    CurrentFolderScope scope(m_strFolder);
    platform::odbc::Recordset::Close();
}

bool CFixedRecordset::Requery()
{
    CurrentFolderScope scope(m_strFolder);
    return platform::odbc::Recordset::Requery();
}

bool CFixedRecordset::SetLongBinary(QByteArray* field, const void* bytes, qsizetype length)
{
    // Refused before the field is touched. A null pointer with length 0 passes and empties the
    // field.
    if (length < 0 || (length > 0 && !bytes))
        return false;
    *field = length > 0 ? QByteArray(static_cast<const char*>(bytes), length) : QByteArray();
    SetFieldNull(field, length == 0);
    // Marked changed for length 0 too, so that clearing a field counts as a change.
    SetFieldDirty(field, true);
    return true;
}
