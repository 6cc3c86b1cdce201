// The CSV export and import commands: one line per record, the columns of the main record set
// after TAGS, in their order.

#include "KesDoc.h"

#include "BufferedFile.h"
#include "CsvFormat.h"
#include "RangeHint.h"
#include "SearchFiles.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "database/RecordOperations.h"
#include "database/Transaction.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <optional>

using namespace platform::framework;
using platform::odbc::Error;

namespace {

// Writes records to a CSV file and reads such a file back as new records, in both directions using
// the columns from 1 upward. The export gathers identifiers from the list first and then visits
// the records one by one. The import runs in the root document: each line becomes a record in its
// own transaction inside a batch transaction, and the windows hear of the records after the batch
// is committed. Both loops pump messages before each record, which is where they can be stopped,
// and what was done until then stays.
constexpr const char* kCsvFilter = "CSV Files|*.csv|Text Files|*.txt|All Files|*.*|";
constexpr int kProblemsListed = 20;        // refused or cut values named in the closing message
constexpr qsizetype kOtherValueBytes = 1024;  // bytes kept of a value for a column that is no text

// The longest value worth keeping for a column: a text column's characters in UTF-8 and one
// more, so that a longer value is still seen to be too long.
qsizetype ValueLimit(const CKesSet& set, int column)
{
    const int characters = set.TextLimit(column);
    // A character takes at most four bytes in UTF-8, so a limit of 50 characters gives 50 * 4 + 4
    // = 204 bytes.
    return characters > 0 ? qsizetype(characters) * 4 + 4 : kOtherValueBytes;
}

// The progress bar moved on only when its thousandth changes: drawing it costs more than a row.
class CCsvProgress {
public:
    explicit CCsvProgress(unsigned text) : m_strText(LoadResourceString(text)) {}
    void Show(qint64 current, qint64 total)
    {
        // With 50000 rows, rows 0 to 49 give step 0 and row 50 gives step 1, so the bar is drawn
        // once every 50 rows. A total of zero gives step 0 and avoids the division.
        const qint64 step = total > 0 ? current * 1000 / total : 0;
        if (step == m_nLastStep)
            return;
        m_nLastStep = step;
        CKesDoc::ShowProgress(long(current), long(total), true, m_strText);
    }

private:
    QString m_strText;
    // No real step is negative, so the first call is drawn even at step 0.
    qint64 m_nLastStep = -1;
};

}  // namespace

void CKesDoc::RegisterCsvCommands()
{
    OnCommand(ID_EXPORT_CSV, [this] { OnExportCsv(); });
    OnUpdateCommand(ID_EXPORT_CSV, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    OnCommand(ID_IMPORT_CSV, [this] { OnImportCsv(); });
    OnUpdateCommand(ID_IMPORT_CSV, [this](CmdUI& ui) { ui.Enable(CanImportCsv()); });
}

bool CKesDoc::CanImportCsv()
{
    const CKesDoc* root = GetRootDocument();
    // The new records go into the root's set, so the root is asked even when the command comes
    // from a portfolio window.
    return root && root->CanAddRecords() && root->m_mainSet.CanUpdate();
}

void CKesDoc::OnExportCsv()
{
    if (theApp.IsBusy())
        return;
    std::vector<std::int32_t> ids;
    {
        WaitCursor wait;
        // An empty selection stands for the whole list. The identifiers are taken in list order
        // before the file dialog opens, so they do not depend on later changes of the selection.
        const bool all = m_selection.Count() == 0;
        for (int p = 0; p < m_mainSet.GetCount(); ++p)
            if (all || m_selection.Contains(p))
                ids.push_back(m_mainSet.GetIDAt(p));
    }
    if (ids.empty()) {
        MessageBoxId(IDS_NOTHING_TO_EXPORT, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const CKesDoc* root = m_pMaster ? m_pMaster : this;
    // A portfolio proposes its collection's name. Only the last extension is replaced: trip.2.kes
    // gives trip.2.csv.
    const QString name = QFileInfo(root->GetPathName()).completeBaseName() + QStringLiteral(".csv");
    const QString path = ChooseSearchFile(theApp.m_pMainWnd, true, QStringLiteral("csv"), name, QLatin1String(kCsvFilter));
    if (path.isEmpty())
        return;
    ExportCsvFile(path, ids);
}

// Returns the number of complete lines written, or -1 when the file cannot be opened. Opening
// truncates an existing file, and a stop or failure leaves the lines written so far in it.
int CKesDoc::ExportCsvFile(const QString& path, const std::vector<std::int32_t>& ids)
{
    WaitCursor wait;
    CModalDepthScope modal;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        MessageBoxId(IDS_CSV_NOT_WRITTEN, MB_OK | MB_ICONSTOP, path, file.errorString());
        return -1;
    }
    CCsvProgress progress(IDS_EXPORTING_CSV);
    const int total = int(ids.size());
    int written = 0;
    bool unreadable = false;
    bool writeFailed = false;
    try {
        for (const std::int32_t id : ids) {
            progress.Show(written, total);
            // A stop by the user sets neither flag, so the export ends without a message and
            // returns the count so far.
            if (KesApp().PumpMessages())
                break;
            // An unreachable record ends the export instead of being passed over, so the file has
            // no silent gap.
            if (!m_mainSet.MoveToID(id)) {
                unreadable = true;
                break;
            }
            bool ok = true;
            // A comma follows every value, the last one too: two plain values a and b give "a,b,"
            // and then the line end.
            for (int column = 1; column < m_mainSet.GetColumnCount() && ok; ++column)
                ok = WriteCsvField(file, m_mainSet.GetFieldText(column).toUtf8()) && file.putChar(',');
            ok = ok && file.write("\r\n", 2) == 2;  // the empty last value, then the line end
            if (!ok) {
                writeFailed = true;
                break;
            }
            ++written;
        }
    } catch (const std::exception& e) {
        LogPrintf("The CSV export of %s stopped: %s\n", qUtf8Printable(GetTitle()), e.what());
        unreadable = true;
    }
    file.close();
    // Closing flushes what QFile still holds, so a full disk may show itself only now. That is why
    // the error is asked for after the close.
    writeFailed = writeFailed || file.error() != QFileDevice::NoError;
    ShowProgress(-1, total, false);
    // A write error takes precedence, so at most one of the two messages appears.
    if (writeFailed)
        MessageBoxId(IDS_CSV_NOT_WRITTEN, MB_OK | MB_ICONSTOP, path, file.errorString());
    else if (unreadable)
        MessageBoxId(IDS_EXPORT_RECORD_UNREADABLE, MB_OK | MB_ICONEXCLAMATION, written);
    return written;
}

void CKesDoc::OnImportCsv()
{
    if (!CanImportCsv())
        return;
    const QString path = ChooseSearchFile(theApp.m_pMainWnd, false, QStringLiteral("csv"), QStringLiteral("*.csv"),
                                          QLatin1String(kCsvFilter));
    if (path.isEmpty())
        return;
    GetRootDocument()->ImportCsvFile(path);
}

// Returns the number of records whose batch was committed, or -1 when the file or the set cannot
// be used. A value above zero does not mean that the whole file was read, since a failure or a
// stop keeps the earlier records.
int CKesDoc::ImportCsvFile(const QString& path)
{
    if (m_pMaster)
        return GetRootDocument()->ImportCsvFile(path);
    CKesSet& set = m_mainSet;
    CBufferedFile file;
    if (!file.Open(path)) {
        MessageBoxId(IDS_CSV_NOT_READ, MB_OK | MB_ICONSTOP, path, QFile(path).exists() ? QStringLiteral("access denied") : QStringLiteral("no such file"));
        return -1;
    }
    if (!set.IsOpen() || !set.GetConnection())
        return -1;

    WaitCursor wait;
    CModalDepthScope modal;
    CCsvTextDecoder decoder;
    decoder.Examine(file);
    const qint64 length = file.Size();
    file.Seek(decoder.BomLength());
    // Bytes are counted down from behind the byte order mark: a file of 1003 bytes with the
    // three-byte UTF-8 mark has 1000 to read.
    qint64 remaining = length - decoder.BomLength();

    const int columns = set.GetColumnCount();
    // Indexed by column number. Entry 0 is unused, and the minimum of one keeps the size valid for
    // a set with no columns.
    std::vector<qsizetype> limits(size_t(std::max(columns, 1)));
    for (int c = 1; c < columns; ++c)
        limits[size_t(c)] = ValueLimit(set, c);
    const int tags = set.FindColumn(QStringLiteral("TAGS"));
    CCsvProgress progress(IDS_IMPORTING_CSV);

    std::vector<QString> values(size_t(std::max(columns, 1)));
    QByteArray raw;
    QStringList problems;
    int problemCount = 0;
    int line = 0;
    int imported = 0;
    QString failure;                       // why line `line` could not be imported
    std::optional<CTransaction> batch;     // the rows of one batch, each in a save point of it
    std::vector<std::int32_t> batchIds;    // the records of the batch, saved in its save points
    std::int32_t lastId = 0;               // the identifier given last, for the rows still uncommitted

    // Makes the batch permanent and tells the windows of its records.
    auto endBatch = [&]() {
        if (!batch)
            return true;
        const bool committed = !batch->IsActive() || batch->Commit();
        // The transaction object goes before the set is read again or the windows are told, so
        // none of that runs inside it.
        batch.reset();
        if (!committed) {
            failure = GetRootDatabase()->Connection().LastError();
            // After a failed commit the list is read again from what is stored. Clearing batchIds
            // keeps the lost records from being counted or announced.
            ReopenKeepingVisible(set);
            batchIds.clear();
            return false;
        }
        imported += int(batchIds.size());
        if (!batchIds.empty()) {
            // Appending to the list is tried first and a full reopen is the fallback. If both fail
            // the records are still stored, so this is logged and the import goes on.
            if (!set.AppendNewIDs(batchIds) && !ReopenKeepingVisible(set, batchIds))
                LogPrintf("Imported records are not in the list of %s\n", qUtf8Printable(GetTitle()));
            RecordsArrived(batchIds, true);
        }
        batchIds.clear();
        return true;
    };

    auto addRow = [&]() -> bool {
        // The batch opens with its first row, so endBatch has nothing to do when no row came since
        // the last one.
        if (!batch)
            batch.emplace(*set.GetConnection());
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The identifier after the highest one stored and every one this import gave; the
            // highest stored is read again only when another user may have taken one.
            if ((lastId == 0 || attempt > 0) && !LoadMaxID(set)) {
                failure = CCollectionDatabase::LastError();
                return false;
            }
            // If the highest stored identifier is 120, the first row gets 121. If that is refused
            // and another user has meanwhile stored up to 125, the next attempt reads 125 and
            // takes 126.
            const std::int32_t id = std::max(set.m_lMaxID, lastId) + 1;
            // Declared inside the loop so that each attempt has its own. Leaving the body without
            // Commit takes back this row and keeps the earlier rows of the batch.
            CTransaction row(*set.GetConnection());
            if (!BeginNewRecord(set, id)) {
                failure = LoadResourceString(IDS_NEW_RECORD_FAILED);
                return false;
            }
            if (tags >= 0)
                set.SetFieldLong(tags, -1);
            for (int c = 1; c < columns; ++c) {
                const bool taken = set.SetFieldText(c, values[size_t(c)]);
                // Problems are noted on the first attempt alone, or a repeated row would report
                // the same value twice. A refused or cut value does not stop the row from being
                // stored.
                if (attempt > 0 || (taken && !set.LastTextWasCut()))
                    continue;
                // The count runs on after the list is full, so that the closing message can give
                // the rest: 27 problems show 20 lines and the number 7.
                if (++problemCount <= kProblemsListed) {
                    const CColumnInfo* info = set.Column(c);
                    const QString name = info->m_strLabel.isEmpty() ? info->m_strName : info->m_strLabel;
                    problems << FormatString(taken ? IDS_CSV_VALUE_CUT : IDS_CSV_VALUE_REFUSED, line, name);
                }
            }
            try {
                // A false result ends the import at once; a database error thrown by Update leads
                // to another attempt.
                if (!set.Update()) {
                    failure = LoadResourceString(IDS_NEW_RECORD_FAILED);
                    return false;
                }
            } catch (const Error& e) {
                // The row goes back alone; most likely another user took the identifier.
                if (set.IsEditing())
                    set.CancelUpdate();
                failure = e.Message();
                continue;
            }
            if (row.IsActive() && !row.Commit()) {
                failure = set.GetConnection()->LastError();
                return false;
            }
            // Moved on after the row's commit, so an identifier that failed is not counted as
            // given.
            lastId = id;
            set.m_lMaxID = id;
            batchIds.push_back(id);
            failure.clear();
            return true;
        }
        // All four attempts failed. `failure` still holds the last database message, because it is
        // cleared on success alone.
        return false;
    };

    bool ok = true;
    try {
        // An empty file, or one with nothing but the byte order mark, skips the loop and imports
        // nothing without a message.
        while (remaining > 0) {
            progress.Show(length - remaining, length);
            if (KesApp().PumpMessages())
                break;
            ++line;
            for (int c = 1; c < columns; ++c) {
                ReadCsvField(file, remaining, raw, limits[size_t(c)]);
                values[size_t(c)] = decoder.Decode(raw);
                SkipCsvSeparator(file, remaining);
            }
            // Passes over what the line holds after the last column, such as the empty value that
            // the export writes, so that the next line starts at its first value.
            SkipCsvLine(file, remaining);
            if (!addRow()) {
                ok = false;
                break;
            }
            if (int(batchIds.size()) >= KES_CSV_BATCH_ROWS && !endBatch()) {
                ok = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        if (set.IsEditing())
            set.CancelUpdate();
        ok = false;
    }
    // A read error can look like the end of the file, so it is asked for after the loop. It is
    // passed over when there is already a failure, which keeps the first reason for the message.
    if (file.Failed() && ok) {
        failure = QStringLiteral("the file could not be read to its end");
        ok = false;
    }
    // Runs after a stop or a failed row too, so the rows already accepted in the open batch are
    // kept.
    if (!endBatch())
        ok = false;
    ShowProgress(-1, set.GetCount(), false);

    if (!ok) {
        if (failure.isEmpty())
            failure = LoadResourceString(IDS_NEW_RECORD_FAILED);
        MessageBox(theApp.m_pMainWnd,
                   LoadResourceString(IDS_IMPORT_KST_FAILED) + QStringLiteral("\n\n") + FormatString(IDS_CSV_LINE_FAILED, line, failure, imported),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    // Told separately from a failure, since records with refused or cut values were stored all the
    // same.
    if (problemCount > 0) {
        QString list = problems.join(QLatin1Char('\n'));
        if (problemCount > kProblemsListed)
            list += QLatin1Char('\n') + FormatString(IDS_CSV_MORE_VALUES, problemCount - kProblemsListed);
        MessageBoxId(IDS_CSV_VALUES_NOT_TAKEN, MB_OK | MB_ICONINFORMATION, list);
    }
    return imported;
}
