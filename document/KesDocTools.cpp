// Record navigation for the record forms, and bringing one record up to date with its file.

#include "KesDoc.h"

#include "RangeHint.h"

#include "app/Log.h"

#include "platform/framework/MessageBox.h"

using namespace platform::framework;

std::int32_t CKesDoc::GetFirstId()
{
    return m_mainSet.GetCount() > 0 ? m_mainSet.GetIDAt(0) : -1;
}

std::int32_t CKesDoc::GetLastId()
{
    const int count = m_mainSet.GetCount();
    return count > 0 ? m_mainSet.GetIDAt(count - 1) : -1;
}

std::int32_t CKesDoc::GetPrevId(std::int32_t id)
{
    const int position = id > 0 ? m_mainSet.FindID(id) : -1;
    return position > 0 ? m_mainSet.GetIDAt(position - 1) : -1;
}

std::int32_t CKesDoc::GetNextId(std::int32_t id)
{
    const int position = id > 0 ? m_mainSet.FindID(id) : -1;
    if (position < 0 || position + 1 >= m_mainSet.GetCount())
        return -1;
    return m_mainSet.GetIDAt(position + 1);
}

bool CKesDoc::UpdateRecordFromFile(const QString& path, std::int32_t id)
{
    if (id < 1 || AddImageFile(path, id, false, false, false) <= 0) {
        LogPrintf("Record %ld not updated from %s: %s\n", long(id), qUtf8Printable(path), qUtf8Printable(m_strAddError));
        MessageBoxId(IDS_RECORD_NOT_UPDATED, MB_OK | MB_ICONEXCLAMATION, path, m_strAddError);
        return false;
    }
    // The record's facts and thumbnail are new: every window showing it reads it again.
    CRangeHint changed(HINT_RECORD_THUMB_CHANGED, id, id);
    NotifyViews(nullptr, 0, &changed);
    return true;
}
