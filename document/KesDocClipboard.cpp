// Keyword list files and the clipboard: the master keyword list read from and written to a
// text file, records copied and pasted in the program's own format, and pasted keywords.
//
// What arrives from the clipboard or from a list file is outside input: a damaged record
// block is refused whole (RecordClip.h), pasted keyword lines are read by ReadKeywordLines and
// cleaned as a list's keywords are, and every keyword is made through GetOrCreateKeyword.

#include "KesDoc.h"

#include "KeywordClipboard.h"
#include "KeywordList.h"
#include "RangeHint.h"
#include "RecordClip.h"
#include "RecordClipboard.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "database/KeywordOperations.h"
#include "database/Transaction.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/Ids.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

#include <optional>

using namespace platform::framework;

namespace {

constexpr unsigned ID_COPY_RECORD = 27810;
constexpr unsigned ID_EXPORT_KEYWORD_LIST = 27831;
constexpr unsigned ID_IMPORT_KEYWORD_LIST = 27832;
constexpr unsigned ID_PASTE_KEYWORDS = 27834;
constexpr unsigned ID_PASTE_RECORD_ALL = 27835;
constexpr unsigned ID_PASTE_RECORD_NON_EMPTY = 27836;
constexpr unsigned ID_PASTE_RECORD_INTO_EMPTY = 27837;
constexpr unsigned ID_PASTE_NEW_RECORD = 27858;

constexpr unsigned IDS_PASTING_KEYWORDS = 104;
constexpr unsigned IDS_PASTING_RECORDS = 105;
constexpr unsigned IDS_READING_KEYWORD_LIST = 30435;
constexpr unsigned IDS_KEYWORD_FILE_ERROR = 31013;    // path, reason
constexpr unsigned IDS_CLIP_RECORD_DAMAGED = 31014;
constexpr unsigned IDS_RECORD_NOT_SAVED = 31015;      // reason

// A keyword list file the user picks; empty when cancelled.
QString AskKeywordListFile(bool save)
{
    // A file dialog script that supplies this callback answers in place of the dialog, and what it
    // returns is used as it is.
    if (const auto& script = CKesDoc::GetFileDialogScript(); script.keywordList)
        return script.keywordList(save);
    QFileDialog dialog(theApp.m_pMainWnd);
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    CModalDepthScope modal;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// The transaction that keeps many writes together on a collection whose record sets share one
// connection; none on a server, where each write stands alone.
void Together(std::optional<CTransaction>& transaction, CCollectionDatabase* db)
{
    // The transaction is built inside the caller's optional and ends with the caller's scope.
    // Where it stays empty, the callers' tests of `together` skip the commit and the rollback.
    if (db && db->IsOpen() && !db->m_bServerMode)
        transaction.emplace(db->Connection());
}

// Decides for one value whether the pasted text replaces the current one. With "Rome" in place and
// an empty text pasted, PASTE_OVERWRITE clears the value, while PASTE_INTO_EMPTY and the last
// case, PASTE_NON_EMPTY, keep it. With an empty value in place and "Oslo" pasted, all three write.
bool Allowed(int mode, const QString& current, const QString& pasted)
{
    if (mode == CKesDoc::PASTE_OVERWRITE)
        return true;
    if (mode == CKesDoc::PASTE_INTO_EMPTY)
        return current.isEmpty();
    return !pasted.isEmpty();
}

}  // namespace

void CKesDoc::RegisterClipboardCommands()
{
    // The handlers below hold a copy of this lambda, which captures only the document, so the
    // state is read anew at each menu update.
    const auto editable = [this] {
        return !theApp.IsBusy() && !m_bReadOnly && m_mainSet.IsOpen() && m_mainSet.CanUpdate();
    };
    OnCommand(ID_IMPORT_KEYWORD_LIST, [this] { OnImportKeywordList(); });
    OnUpdateCommand(ID_IMPORT_KEYWORD_LIST, [editable](CmdUI& ui) { ui.Enable(editable()); });
    OnCommand(ID_EXPORT_KEYWORD_LIST, [this] { OnExportKeywordList(); });
    OnUpdateCommand(ID_EXPORT_KEYWORD_LIST, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    OnCommand(ID_COPY_RECORD, [this] { OnCopyRecord(); });
    // OnCopyRecord takes this index as a row of the record set, so a negative one must not reach
    // it.
    OnUpdateCommand(ID_COPY_RECORD,
                    [this](CmdUI& ui) { ui.Enable(!theApp.IsBusy() && m_selection.m_nCurrent >= 0); });
    const std::pair<unsigned, int> pastes[] = {
        {ID_PASTE_RECORD_ALL, PASTE_OVERWRITE},
        {ID_PASTE_RECORD_NON_EMPTY, PASTE_NON_EMPTY},
        {ID_PASTE_RECORD_INTO_EMPTY, PASTE_INTO_EMPTY},
    };
    for (const auto& [id, mode] : pastes) {
        // The init capture copies the mode into the handler; the loop variables refer to the local
        // array, which is gone when the command runs.
        OnCommand(id, [this, mode = mode] { PasteRecordIntoSelection(mode); });
        OnUpdateCommand(id, [this, editable](CmdUI& ui) { ui.Enable(editable() && CanPasteRecord()); });
    }
    OnCommand(ID_PASTE_NEW_RECORD, [this] { OnPasteNewRecord(); });
    // This paste makes its own record, so it asks for the right to append instead of the right to
    // update, and needs no selection.
    OnUpdateCommand(ID_PASTE_NEW_RECORD, [this](CmdUI& ui) {
        ui.Enable(!theApp.IsBusy() && !m_bReadOnly && m_mainSet.IsOpen() && m_mainSet.CanAppend() &&
                  IsRecordOnClipboard());
    });
    // An id below 1 names no record, which sends PasteKeywords to the selection or, without one,
    // to the master list.
    OnCommand(ID_PASTE_KEYWORDS, [this] { PasteKeywords(-1); });
    OnUpdateCommand(ID_PASTE_KEYWORDS, [editable](CmdUI& ui) { ui.Enable(editable() && AreKeywordsOnClipboard()); });
}

// ---- keyword lists ------------------------------------------------------------------------------

void CKesDoc::OnImportKeywordList()
{
    const QString path = AskKeywordListFile(false);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBoxId(IDS_KEYWORD_FILE_ERROR, MB_OK | MB_ICONEXCLAMATION, path, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QStringList keywords = KeywordListKeywords(KeywordListText(bytes));
    {
        WaitCursor wait;
        std::optional<CTransaction> together;
        Together(together, GetRootDatabase());
        const QString text = LoadResourceString(IDS_READING_KEYWORD_LIST);
        const int count = int(keywords.size());
        for (int i = 0; i < count; ++i) {
            ShowProgress(i, count, true, text);
            // A keyword that cannot be made is logged and passed over, so one bad line does not
            // cost the rest of the list.
            if (!GetOrCreateKeyword(m_mainSet, keywords[i]))
                LogPrintf("Keyword not made: %s\n", qUtf8Printable(keywords[i]));
            if (theApp.PumpMessages())
                break;  // the keywords made so far stay
        }
        // Reached after a stop by the user as well: the break above leaves only the loop, and this
        // commit is what stores the keywords made until then.
        if (together && together->IsActive() && !together->Commit())
            LogPrintf("Keyword list not stored: %s\n", qUtf8Printable(GetRootDatabase()->LastError()));
        ShowProgress(-1, count, false);
    }
    CRangeHint hint(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    NotifyViews(nullptr, 0, &hint);
}

void CKesDoc::OnExportKeywordList()
{
    const QString path = AskKeywordListFile(true);
    if (path.isEmpty())
        return;
    QStringList keywords;
    EnumAllKeywords(m_mainSet, [&keywords](const QString& keyword) { keywords << keyword; });
    // Written whole or not at all: an old file of that name stays until the new one is complete.
    QSaveFile file(path);
    // The steps run in order and the first that fails leads to the message. The write fails only
    // below zero, since writing zero bytes is no error. Without the commit, QSaveFile drops its
    // temporary file and leaves the target alone.
    if (!file.open(QIODevice::WriteOnly) || file.write(KeywordListData(keywords)) < 0 || !file.commit())
        MessageBoxId(IDS_KEYWORD_FILE_ERROR, MB_OK | MB_ICONEXCLAMATION, path, file.errorString());
}

// ---- records --------------------------------------------------------------------------------------

bool CKesDoc::CanPasteRecord() const
{
    return HasSelectionOrCurrent() && IsRecordOnClipboard();
}

void CKesDoc::OnCopyRecord()
{
    // The selection holds a row, not an id. The record set is moved there first because
    // CopyRecordToClipboard copies whatever record the set stands on.
    const std::int32_t id = m_mainSet.GetIDAt(m_selection.m_nCurrent);
    if (id > 0 && m_mainSet.MoveToID(id))
        CopyRecordToClipboard();
}

void CKesDoc::CopyRecordToClipboard()
{
    if (!m_mainSet.IsOpen() || m_mainSet.m_ID <= 0)
        return;
    const std::int32_t id = m_mainSet.m_ID;
    ClipRecord record;
    try {
        // Fields travel without names, by position alone, so this loop and the one in PasteRecord
        // must skip the same columns. With columns 1 to 4 and column 2 hidden, fields 0, 1 and 2
        // hold columns 1, 3 and 4, and the paste hands them back in that order.
        for (int i = 1; i < m_mainSet.GetColumnCount(); ++i) {
            const CColumnInfo* column = m_mainSet.Column(i);
            if (column && !m_mainSet.IsSystemColumn(i) && !column->m_bHidden)
                record.fields << m_mainSet.GetFieldText(i);
        }
        const int tables = m_mainSet.CountLongTextTables();
        for (int t = 0; t < tables; ++t) {
            QString text;
            m_mainSet.ReadLongText(id, t, text);
            // Appended whatever the read gave, so that position t in the list stays table t;
            // PasteRecord relies on the first entry being table 0.
            record.longTexts << text;
        }
    } catch (const std::exception& e) {
        LogPrintf("Record %d not copied: %s\n", int(id), e.what());
        return;
    }
    // Reached only after every field and text was read; an exception returns earlier and leaves
    // the clipboard as it was.
    PutRecordOnClipboard(EncodeClipRecord(record));
}

// Pastes into the record the set stands on, so the caller must move there first. False means that
// nothing was pasted and the caller should stop; true also covers a paste that changed no value.
bool CKesDoc::PasteRecord(int mode)
{
    QByteArray block;
    // The clipboard is read afresh for each record, as its content may have changed since the menu
    // item was enabled.
    if (!ReadClipboardRecord(&block) || !m_mainSet.IsOpen() || m_mainSet.m_ID <= 0)
        return false;
    ClipRecord record;
    // Decoded completely before the first write, so a damaged block leaves the record untouched.
    if (!DecodeClipRecord(block, record)) {
        MessageBoxId(IDS_CLIP_RECORD_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::int32_t id = m_mainSet.m_ID;
    // Declared outside the try block so that the handler can still roll it back.
    std::optional<CTransaction> together;
    try {
        Together(together, GetRootDatabase());
        // Only the description of the long texts travels into another record.
        if (!record.longTexts.isEmpty() && m_mainSet.CountLongTextTables() > 0) {
            QString current;
            // Only this mode looks at the current text in Allowed; for the others the read is
            // spared and `current` stays empty.
            if (mode == PASTE_INTO_EMPTY)
                m_mainSet.ReadLongText(id, 0, current);
            if (Allowed(mode, current, record.longTexts.first()) &&
                !m_mainSet.WriteLongText(id, 0, record.longTexts.first()))
                throw std::runtime_error(m_mainSet.LastError().toStdString());
        }
        // Field values may be set only between Edit and Update; the handler's CancelUpdate
        // discards them if something throws in between.
        m_mainSet.Edit();
        qsizetype next = 0;
        // Ends with the shorter side: 3 fields pasted into 5 usable columns leave the last 2 as
        // they are, and surplus fields are ignored.
        for (int i = 1; i < m_mainSet.GetColumnCount() && next < record.fields.size(); ++i) {
            const CColumnInfo* column = m_mainSet.Column(i);
            if (!column || m_mainSet.IsSystemColumn(i) || column->m_bHidden)
                continue;
            // The field is consumed before Allowed is asked; otherwise a refused value would shift
            // all later ones by a column.
            const QString& pasted = record.fields[next++];
            if (Allowed(mode, m_mainSet.GetFieldText(i), pasted))
                m_mainSet.SetFieldText(i, pasted);
        }
        m_mainSet.Update();  // false only when no value changed
        if (together && together->IsActive() && !together->Commit())
            throw std::runtime_error(GetRootDatabase()->LastError().toStdString());
        return true;
    } catch (const std::exception& e) {
        // An exception from the cancel is swallowed, so that the rollback and the message below
        // still happen.
        try {
            m_mainSet.CancelUpdate();
        } catch (...) {
        }
        // Rolled back before the message box opens, so no transaction stays open while the user
        // reads it.
        if (together)
            together->Rollback();
        LogPrintf("Record %d not pasted: %s\n", int(id), e.what());
        MessageBoxId(IDS_RECORD_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void CKesDoc::PasteRecordIntoSelection(int mode)
{
    std::vector<std::int32_t> ids;
    // The ids are gathered first, so that messages pumped or windows told during the loop cannot
    // change what is being walked.
    ForEachSelected([&ids](std::int32_t id) { ids.push_back(id); });
    const int count = int(ids.size());
    const QString text = LoadResourceString(IDS_PASTING_RECORDS);
    for (int k = 0; k < count; ++k) {
        ShowProgress(k, count, true, text);
        if (m_mainSet.MoveToID(ids[k])) {
            // A failed paste ends the loop, as the same block would likely fail again: a damaged
            // one with 200 records selected gives one message, not 200. Records already pasted
            // stay, each under its own transaction. A record that cannot be moved to is merely
            // skipped.
            if (!PasteRecord(mode))
                break;
            RecordChanged(ids[k]);
        }
        if (theApp.PumpMessages())
            break;
    }
    ShowProgress(-1, m_mainSet.GetCount(), false);
}

void CKesDoc::OnPasteNewRecord()
{
    WaitCursor wait;
    const std::int32_t id = AddNewRecords(1);
    if (id <= 0) {
        MessageBoxId(IDS_NEW_RECORD_FAILED);
        return;
    }
    // Overwriting lets empty fields of the copy replace values the new record started with. False
    // also covers a clipboard that no longer holds a record.
    if (!m_mainSet.MoveToID(id) || !PasteRecord(PASTE_OVERWRITE)) {
        // No blank record stays behind for a paste that did not happen.
        TakeBackRecord(id);
        CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
        NotifyViews(nullptr, 0, &reload);
        return;
    }
    m_selection.RemoveAll(true);
    AnnounceNewRecord(id);
}

// ---- keywords -------------------------------------------------------------------------------------

void CKesDoc::PasteKeywords(std::int32_t id)
{
    QStringList lines;
    if (ReadClipboardKeywords(&lines)) {
        QStringList keywords;
        for (const QString& line : std::as_const(lines))
            if (const QString keyword = CleanKeyword(line); !keyword.isEmpty())
                keywords << keyword;
        // Runs once per record and asks for each keyword again, getting its id back. The id is
        // reset to 0 each time, so a keyword that fails cannot link the previous one's id.
        const auto linkTo = [this, &keywords](std::int32_t record) {
            for (const QString& keyword : std::as_const(keywords)) {
                std::int32_t kid = 0;
                if (GetOrCreateKeyword(m_mainSet, keyword, &kid) && kid > 0)
                    ::AddKeywordToRecord(m_mainSet, record, kid);
            }
            CRangeHint hint(HINT_RECORD_KEYWORDS_CHANGED, record, record);
            NotifyViews(nullptr, 0, &hint);
        };
        WaitCursor wait;
        if (id >= 1) {
            linkTo(id);
        } else if (m_selection.Count() == 0) {
            // Nothing selected: the keywords join the master list only.
            for (const QString& keyword : std::as_const(keywords))
                GetOrCreateKeyword(m_mainSet, keyword);
        } else {
            std::vector<std::int32_t> ids;
            ForEachSelected([&ids](std::int32_t record) { ids.push_back(record); });
            const QString text = LoadResourceString(IDS_PASTING_KEYWORDS);
            const int count = int(ids.size());
            for (int k = 0; k < count; ++k) {
                ShowProgress(k, count, true, text);
                linkTo(ids[k]);
            }
            ShowProgress(-1, count, false);
        }
    }
    // Sent in every case, after the hints for single records, because linking may also have added
    // keywords to the master list.
    CRangeHint hint(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    NotifyViews(nullptr, 0, &hint);
}
