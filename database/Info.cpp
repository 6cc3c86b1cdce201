/*
 * Reads and writes KesInfo rows through bound members, with texts kept as UTF-8 bytes.
 * StoreKindText expects the set to be open on the rows of one kind.
 */
#include "Info.h"

#include <new>

CInfo::CInfo(CCollectionDatabase* pDatabase) : CFixedRecordset(pDatabase)
{
    BindLong(QStringLiteral("ID"), &m_ID);
    BindLong(QStringLiteral("KIND"), &m_KIND);
    BindLong(QStringLiteral("DATA"), &m_DATA);
    BindText(QStringLiteral("NAME"), &m_NAME);
    BindLongBinary(QStringLiteral("TVALUE"), &m_TVALUE);
    SetUpdateTable(QStringLiteral("KesInfo"), {QStringLiteral("KIND"), QStringLiteral("ID"), QStringLiteral("NAME")});
}

CInfo::~CInfo()
{
    // The bindings point at members of this class, so the set closes before they are destroyed.
    Close();
}

QString CInfo::GetTextValue() const
{
    return QString::fromUtf8(m_TVALUE);
}

void CInfo::SetTextValue(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (!SetLongBinary(&m_TVALUE, bytes.constData(), bytes.size()))
        throw std::bad_alloc();
}

void CInfo::StoreKindText(std::int32_t kind, const QString& text)
{
    if (IsBOF() && IsEOF())
        AddNew();
    else
        Edit();
    m_ID = 0;
    m_KIND = kind;
    m_DATA = 0;
    m_NAME.clear();
    // NAME belongs to the key a row is written by, so it is stored as an empty text and not as
    // null.
    SetFieldNull(&m_NAME, false);
    SetTextValue(text);
    Update();
}
