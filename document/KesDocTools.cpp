// Record navigation for the record forms, bringing records up to date with their files, and the
// collection tools: collection information, record rotation, show selected only, word count.

#include "KesDoc.h"

#include "CollectionInfoDlg.h"
#include "RangeHint.h"
#include "RecordWindows.h"
#include "TextReportDlg.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MainFrm.h"
#include "database/CollectionSchema.h"
#include "database/Info.h"
#include "database/Keywords.h"
#include "database/RecordOperations.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitCursor.h"

using namespace platform::framework;
using platform::odbc::OpenType;

// The four navigation methods follow the order of the shown list, not the size of the IDs, and
// return -1 when there is no record to go to.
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
    // Position 0 has no predecessor, so it gives -1 just like an ID that is not in the list. With
    // the list 7, 3, 9, the record before 3 is 7, and the one before 7 is -1.
    const int position = id > 0 ? m_mainSet.FindID(id) : -1;
    return position > 0 ? m_mainSet.GetIDAt(position - 1) : -1;
}

std::int32_t CKesDoc::GetNextId(std::int32_t id)
{
    const int position = id > 0 ? m_mainSet.FindID(id) : -1;
    // The last position is caught here: in a list of three, position 2 gives 2 + 1 >= 3 and so -1.
    if (position < 0 || position + 1 >= m_mainSet.GetCount())
        return -1;
    return m_mainSet.GetIDAt(position + 1);
}

// Runs the file through AddImageFile for an existing record. A result of 0 or less counts as
// failure, which is logged and shown to the user here, so callers need no message of their own.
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

// ---- collection tools ------------------------------------------------------------------------

namespace {

// What separates words in the word count.
constexpr char16_t kWordDelimiters[] = u"\n\r \t,;:.'\"[]{}`~!@#$%^&*()-_+=|\\/?><";

// The apostrophe and the hyphen are delimiters too, so "don't" and "well-known" count as two words
// each.
bool IsWordDelimiter(QChar c)
{
    // The array of a string literal includes its closing zero. The test for 0 skips it, so a NUL
    // character in the text is not taken for a delimiter.
    for (const char16_t d : kWordDelimiters)
        if (d != 0 && c.unicode() == d)
            return true;
    return false;
}

// Compares down to the second; anything finer plays no part.
bool SameMoment(const CDateTimeValue& a, const CDateTimeValue& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute
        && a.second == b.second;
}

// Shared by all documents. When set, it runs the tool dialogs in place of DoModal; an empty
// function brings DoModal back.
CKesDoc::ToolDialogRunner g_toolDialogRunner;

int RunToolDialog(Dialog& dialog)
{
    // Lives until the dialog has returned, whichever of the two ways runs it.
    CModalDepthScope modal;
    return g_toolDialogRunner ? g_toolDialogRunner(dialog) : dialog.DoModal();
}

void ReportException(const std::exception& e)
{
    LogPrintf("Exception: %s\n", e.what());
    MessageBox(theApp.m_pMainWnd, QString::fromUtf8(e.what()), QString(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Counts runs of characters between delimiters. In "one, two" the count becomes 1 at "o", the
// inner loop skips to the comma, the comma and the blank are passed over, and "t" makes it 2.
// Empty text or delimiters alone give 0.
int CountTextWords(const QString& text)
{
    int words = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (IsWordDelimiter(text[i])) {
            ++i;
            continue;
        }
        ++words;
        while (i < n && !IsWordDelimiter(text[i]))
            ++i;
    }
    return words;
}

void CKesDoc::SetToolDialogRunner(ToolDialogRunner runner)
{
    g_toolDialogRunner = std::move(runner);
}

void CKesDoc::RegisterToolCommands()
{
    OnCommand(ID_UPDATE_FROM_FILES, [this] { OnUpdateFromFiles(); });
    OnUpdateCommand(ID_UPDATE_FROM_FILES, [this](CmdUI& ui) {
        ui.Enable(!theApp.IsBusy() && !m_bReadOnly && m_mainSet.IsOpen() && m_mainSet.CanUpdate() && HasSelectionOrCurrent());
    });
    OnCommand(ID_COLLECTION_INFO, [this] { OnCollectionInfo(); });
    OnUpdateCommand(ID_COLLECTION_INFO, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    // The four rotation commands must have consecutive IDs in this order: 0 degrees maps to
    // ID_ROTATE_0 and 270 to ID_ROTATE_0 + 3. The lambdas copy degrees, since the loop variable is
    // gone when they run.
    for (const int degrees : {0, 90, 180, 270}) {
        const unsigned id = ID_ROTATE_0 + unsigned(degrees / 90);
        OnCommand(id, [this, degrees] { SetRotation(degrees); });
        OnUpdateCommand(id, [this, degrees](CmdUI& ui) { OnUpdateRotation(ui, degrees); });
    }
    OnCommand(ID_SHOW_SELECTED_ONLY, [this] { OnShowSelectedOnly(); });
    OnUpdateCommand(ID_SHOW_SELECTED_ONLY,
                    [this](CmdUI& ui) { ui.Enable(!theApp.IsBusy() && m_selection.Count() > 0); });
    OnCommand(ID_WORD_COUNT, [this] { CountWords(); });
    OnUpdateCommand(ID_WORD_COUNT, [this](CmdUI& ui) { ui.Enable(!theApp.IsBusy() && HasSelectionOrCurrent()); });
}

// Gives the list positions a tool should work on: the selected ones, or the current one when
// Count() is 0. Positions outside the list are left out, so the result can be empty and its
// entries can go to GetIDAt.
std::vector<int> CKesDoc::SelectedPositions() const
{
    std::vector<int> positions;
    if (m_selection.Count() == 0) {
        if (m_selection.m_nCurrent >= 0 && m_selection.m_nCurrent < m_mainSet.GetCount())
            positions.push_back(m_selection.m_nCurrent);
        return positions;
    }
    // The ranges themselves: Count() reads 0 when no list window is active, the ranges stay.
    for (const RangeRecord& r : m_selection.m_ranges)
        for (std::int32_t i = r.first; i <= r.last; ++i)
            if (i >= 0 && i < m_mainSet.GetCount())
                positions.push_back(i);
    return positions;
}

// ---- update from files -------------------------------------------------------------------------

void CKesDoc::OnUpdateFromFiles()
{
    const std::vector<int> positions = SelectedPositions();
    // Without a selection at most the current record is checked, and a total of 1 keeps
    // CheckRecordFile from showing the step-by-step progress.
    const int total = m_selection.Count() == 0 ? 1 : int(positions.size());
    int counter = 0;
    {
        WaitCursor wait;
        try {
            for (const int position : positions) {
                // Lets waiting messages be handled between records; a true result ends the run.
                // Records already updated stay updated.
                if (theApp.PumpMessages())
                    break;
                CheckRecordFile(position, counter, total);
            }
        } catch (const std::exception& e) {
            // An exception ends the whole run, not just one record, and is only logged. The
            // progress display is still taken down afterwards.
            LogPrintf("Update from files: %s\n", e.what());
        }
        ShowProgress(-1, total, false);
    }
}

// Compares one record with its file and updates it only when size, modification time or creation
// time differ. The counter is passed by reference and moves on only for records whose path could
// be resolved, and only when several are handled.
void CKesDoc::CheckRecordFile(int position, int& counter, int total)
{
    const std::int32_t id = m_mainSet.GetIDAt(position);
    QString stored, path;
    if (id < 1 || !ResolveRecordPath(id, stored, path))
        return;
    if (total > 1)
        ShowProgress(++counter, total, true, stored);
    // A file that cannot be found leaves its record as it is.
    StoredFileFacts facts;
    if (path.isEmpty() || !ReadStoredFileFacts(path, facts))
        return;
    // The field reads below work on the set's current record, so the set has to stand on this one
    // first.
    if (!m_mainSet.MoveToID(id))
        return;
    const int sizeColumn = m_mainSet.FindSystemColumn(SYSFIELD_FILESIZE);
    const int modColumn = m_mainSet.FindSystemColumn(SYSFIELD_FILEMODTIME);
    const int creColumn = m_mainSet.FindSystemColumn(SYSFIELD_FILECRETIME);
    // The stored facts, compared as the intake writes them; a missing or empty value differs.
    bool sizeRead = false;
    // Text that is no number converts to 0, which would match an empty file. sizeRead tells the
    // two apart, so a record without a stored size is updated.
    const qint64 size = m_mainSet.GetFieldText(sizeColumn).toLongLong(&sizeRead);
    // All three facts must agree. A stored size of 2048 and a file of 2048 bytes still lead to an
    // update when one of the times is a second off.
    const bool same = sizeRead && size == facts.size && m_mainSet.IsDateColumn(modColumn)
        && m_mainSet.IsDateColumn(creColumn) && SameMoment(m_mainSet.GetFieldDate(modColumn), facts.modified)
        && SameMoment(m_mainSet.GetFieldDate(creColumn), facts.created);
    if (same)
        return;
    ShowProgress(counter, total, true, QStringLiteral("Updating: %1...").arg(path));
    // The result is not needed: a failed update has already shown its message, and the run goes on
    // with the next record.
    UpdateRecordFromFile(path, id);
}

// ---- collection information ----------------------------------------------------------------------

void CKesDoc::OnCollectionInfo()
{
    // The information belongs to the collection as a whole, so it is read through the root
    // document's database, whichever document the command came from.
    CKesDoc* root = GetRootDocument();
    CCollectionDatabase* db = root ? root->GetRootDatabase() : nullptr;
    if (!db)
        return;
    try {
        CInfo info(db), name(db);
        info.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(KIND_COLLECTION_INFO));
        name.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(KIND_COLLECTION_NAME));
        // A set that is at its beginning and its end at once has no rows. That case, like a set
        // that did not open, gives an empty text instead of a read without a current row.
        const auto firstText = [](CInfo& set) {
            return set.IsOpen() && !(set.IsBOF() && set.IsEOF()) ? set.GetTextValue() : QString();
        };
        CCollectionInfoDlg dialog(theApp.m_pMainWnd);
        dialog.m_strInfo = firstText(info);
        dialog.m_strName = firstText(name);
        // The texts as read are kept so that only a changed one is written; pressing OK without an
        // edit stores nothing. Both sets stay open until then because the writing goes through
        // them.
        const QString oldInfo = dialog.m_strInfo, oldName = dialog.m_strName;
        dialog.SetReadOnly(!info.IsOpen() || !info.CanUpdate());
        if (RunToolDialog(dialog) == IDOK) {
            // The dialog's read-only state follows the info set alone, so each set is tested again
            // here before its own text is stored.
            const auto write = [](CInfo& set, int kind, const QString& text) {
                if (!set.IsOpen() || !set.CanUpdate())
                    return;
                set.StoreKindText(kind, text);
            };
            if (dialog.m_strInfo != oldInfo)
                write(info, KIND_COLLECTION_INFO, dialog.m_strInfo);
            if (dialog.m_strName != oldName)
                write(name, KIND_COLLECTION_NAME, dialog.m_strName);
        }
        info.Close();
        name.Close();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// ---- rotation -------------------------------------------------------------------------------------

std::vector<std::int32_t> CKesDoc::RotationRecords(bool forCheck) const
{
    // A window of one record turns that record alone.
    CMainFrame* main = theApp.GetMainFrame();
    ChildFrame* frame = main ? main->MDIGetActive() : nullptr;
    // An active record window takes precedence over the list selection. When it shows no record
    // the result is empty; the selection is not used in its place.
    if (auto* window = frame ? dynamic_cast<IRecordWindow*>(frame->GetActiveView()) : nullptr) {
        const std::int32_t id = window->GetWindowRecordID();
        return id > 0 ? std::vector<std::int32_t>{id} : std::vector<std::int32_t>{};
    }
    std::vector<std::int32_t> ids;
    if (forCheck) {
        // With two or more records selected the list stays empty and no rotation gets a check
        // mark.
        if (m_selection.Count() <= 1 && m_selection.m_nCurrent >= 0)
            if (const std::int32_t id = m_mainSet.GetIDAt(m_selection.m_nCurrent); id > 0)
                ids.push_back(id);
        return ids;
    }
    for (const int position : SelectedPositions())
        ids.push_back(m_mainSet.GetIDAt(position));
    return ids;
}

// Sets the same rotation on each chosen record and returns false if any write failed. One failure
// does not stop the others. Ending the run early through PumpMessages is not counted as a failure.
bool CKesDoc::SetRotation(int degrees)
{
    bool ok = true;
    std::vector<std::int32_t> handled;
    {
        WaitCursor wait;
        // The records are taken as IDs before the loop, so they still name the same records if the
        // list changes while messages are handled.
        const std::vector<std::int32_t> ids = RotationRecords(false);
        const int total = int(ids.size());
        for (const std::int32_t id : ids) {
            if (theApp.PumpMessages())
                break;
            bool written = false;
            try {
                written = m_mainSet.SetRotation(id, degrees);
            } catch (const std::exception& e) {
                LogPrintf("Rotation of record %ld: %s\n", long(id), e.what());
            }
            if (!written)
                ok = false;
            // Failed records are listed as well, so their windows are refreshed along with the
            // rest and the progress count keeps moving.
            handled.push_back(id);
            if (total > 1)
                ShowProgress(long(handled.size()), total, true);
        }
        ShowProgress(-1, total, false);
        // The rotation went through this document's set: the other sets of the collection read
        // their rows again. Their lists stay as shown, so positions their windows hold stay true.
        if (IsPortfolio()) {
            if (m_pMaster)
                ReopenKeepingVisible(m_pMaster->m_mainSet);
        } else {
            // Walks a copy of the list, so a change to m_portfolioDocs during the reopening does
            // not upset the loop.
            for (CKesDoc* portfolio : std::vector<CKesDoc*>(m_portfolioDocs))
                ReopenKeepingVisible(portfolio->m_mainSet);
        }
    }
    // The windows are told last, after the other sets have been reopened, so that they do not read
    // old rows.
    for (const std::int32_t id : handled) {
        CRangeHint changed(HINT_RECORD_THUMB_CHANGED, id, id);
        NotifyViews(nullptr, 0, &changed);
    }
    return ok;
}

void CKesDoc::OnUpdateRotation(CmdUI& ui, int degrees)
{
    // Rotation is written to the collection, so the commands need a set that can be changed and a
    // document that is not read-only.
    ui.Enable(!theApp.IsBusy() && m_mainSet.IsOpen() && m_mainSet.CanAppend() && m_mainSet.CanUpdate() && !m_bReadOnly
              && HasSelectionOrCurrent());
    const std::vector<std::int32_t> ids = RotationRecords(true);
    // The size is tested first, which makes front() valid. Of the four commands, the one whose
    // degrees equal the record's stored rotation gets the mark.
    ui.SetCheck(ids.size() == 1 && m_mainSet.GetRotation(ids.front()) == degrees ? 1 : 0);
}

// ---- show selected only ---------------------------------------------------------------------------

void CKesDoc::OnShowSelectedOnly()
{
    if (m_selection.Count() == 0)
        return;
    // The selection is turned into IDs before the list is narrowed, because its positions no
    // longer fit afterwards. ShowNewList then drops the old selection.
    CRecordIDList list;
    for (const RangeRecord& r : m_selection.m_ranges)
        for (std::int32_t i = r.first; i <= r.last; ++i)
            if (const std::int32_t id = m_mainSet.GetIDAt(i); id > 0)
                list.Add(id);
    m_mainSet.IntersectVisible(list);
    ShowNewList();
}

// ---- word count -------------------------------------------------------------------------------------

bool CKesDoc::CountRecordWords(std::int32_t id, std::vector<long>& columnWords, long& longTextWords)
{
    if (!m_mainSet.MoveToID(id))
        return false;
    const int tables = m_mainSet.CountLongTextTables();
    // The texts of all long text tables go into one total; a table without readable text for this
    // record adds nothing.
    for (int t = 0; t < tables; ++t) {
        QString text;
        if (m_mainSet.ReadLongText(id, t, text))
            longTextWords += CountTextWords(text);
    }
    // Numbers, dates and system columns are left out. The second limit keeps the index inside the
    // totals, whose size was fixed when the run began.
    for (int c = 0; c < m_mainSet.GetColumnCount() && c < int(columnWords.size()); ++c)
        if (m_mainSet.IsTextColumn(c) && !m_mainSet.IsSystemColumn(c))
            columnWords[size_t(c)] += CountTextWords(m_mainSet.GetFieldText(c));
    return true;
}

void CKesDoc::CountWords()
{
    try {
        std::vector<long> columnWords(size_t(m_mainSet.GetColumnCount()), 0);
        long longTextWords = 0;
        long keywords = 0;
        {
            WaitCursor wait;
            const std::vector<int> positions = SelectedPositions();
            const int total = int(positions.size());
            int done = 0;
            for (const int position : positions) {
                ShowProgress(++done, total, true, QStringLiteral("Counting words"));
                // An interruption or an unreachable record ends the command without a report,
                // since partial totals would pass for complete ones.
                if (theApp.PumpMessages() || !CountRecordWords(m_mainSet.GetIDAt(position), columnWords, longTextWords)) {
                    ShowProgress(-1, total, false);
                    return;
                }
            }
            // Counts rows of the whole master list, whatever is selected. A keyword made of two
            // words adds one.
            CKeywords master(GetRootDatabase(), QStringLiteral("SELECT KID, KEYWORD FROM KesKeys ORDER BY KEYWORD"),
                             platform::odbc::kNone, OpenType::Snapshot);
            if (master.IsOpen())
                for (; !master.IsEOF(); master.MoveNext())
                    ++keywords;
            ShowProgress(-1, total, false);
        }
        // Master keywords are not part of the sum: 12 long text words and columns with 5 and 3
        // give 20, however many keywords there are.
        long sum = longTextWords;
        for (const long words : columnWords)
            sum += words;
        QString report = QString::asprintf("%ld words in selected records\r\n\r\n", sum);
        for (int c = 0; c < int(columnWords.size()); ++c) {
            if (columnWords[size_t(c)] <= 0)
                continue;
            const CColumnInfo* column = m_mainSet.Column(c);
            const QString label = column->m_strLabel.isEmpty() ? column->m_strName : column->m_strLabel;
            // The number is padded to five places, so 42 gets three blanks in front and the lines
            // align. asprintf reads %s as UTF-8, hence the conversion of the label.
            report += QString::asprintf("% 5ld words in %s fields\r\n", columnWords[size_t(c)], qUtf8Printable(label));
        }
        report += QString::asprintf("% 5ld words in Description fields\r\n\r\n", longTextWords);
        report += QString::asprintf("% 5ld words in Master Keyword List", keywords);
        CTextReportDlg dialog(theApp.m_pMainWnd);
        dialog.m_strReport = report;
        RunToolDialog(dialog);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}
