// The commands that work on the catalogued files themselves: copy, move, rename, delete, find
// again after an outside move, the file facts and opening a file with its program.
//
// No file is ever lost: a stored path is resolved through the volume table before anything is
// done with it, so a file of another volume that happens to sit at the stored path is never
// taken; one file is recognised by its device and inode, not by the spelling of its path; a
// move or rename never replaces a file; a copy reaches its target only complete; and the
// record follows a file only once the file is in place, with the file put back (or the new
// copy removed) when the record cannot be written.

#include "KesDoc.h"

#include "AddFoldersDialog.h"
#include "RangeHint.h"
#include "RenameFileDlg.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MainFrm.h"
#include "database/CollectionSchema.h"
#include "database/RecordOperations.h"
#include "database/Transaction.h"
#include "media/FolderDialog.h"
#include "media/PreviewFileDialog.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/OpenWith.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <optional>

using namespace platform::framework;
namespace shell = platform::shell;

// Switches AddRecordFile between two ways of working. While it is true, each record's file must be
// reachable and its size is added up; while it is false, the stored path is gathered without
// looking at the disk. CopyOrMoveFiles turns it on for its own gathering alone.
bool CKesDoc::s_bCountFileSizes = false;
// Running total in bytes, set to zero before a copy or move gathers its files. It is 64 bits wide
// because a selection of images can pass the 2 GB that an int holds.
std::int64_t CKesDoc::s_nCollectedBytes = 0;

namespace {

// String resource numbers. A trailing note names the arguments in the order FormatString gets
// them, so a text and its calls must agree: IDS_MOVED_BACK takes the path first and the reason
// second.
constexpr unsigned IDS_PROGRAM_CAPTION = 30245;      // the program's name
constexpr unsigned IDS_COPY_CAPTION = 200;
constexpr unsigned IDS_COLLECTING_FILES = 30323;
constexpr unsigned IDS_FILES_FAILED = 30324;
constexpr unsigned IDS_NO_COPY_MEMORY = 30325;
constexpr unsigned IDS_REPLACE_FILE = 30326;           // target
constexpr unsigned IDS_COPY_FAILED = 30327;            // path
constexpr unsigned IDS_COPY_ERROR = 30328;             // followed by a space and the target
constexpr unsigned IDS_SOURCE_NOT_OPENED = 30329;      // caption; the stored path is the text
constexpr unsigned IDS_SAME_FILE = 30330;              // source
constexpr unsigned IDS_SAME_FILE_CAPTION = 30331;
constexpr unsigned IDS_SOURCE_NOT_REMOVED = 30332;     // source
constexpr unsigned IDS_MOVE_CAPTION = 30333;
constexpr unsigned IDS_CONFIRM_DELETE_FILES = 30334;   // count
constexpr unsigned IDS_DELETE_FILES_CAPTION = 30335;
constexpr unsigned IDS_NOT_TRASHED = 30336;            // path
constexpr unsigned IDS_RENAME_CAPTION = 30337;
constexpr unsigned IDS_RENAME_FAILED = 30338;          // old, new
constexpr unsigned IDS_OPEN_CAPTION = 30341;
constexpr unsigned IDS_NO_PROGRAM = 30342;             // extension
constexpr unsigned IDS_PROGRAM_FAILED = 30343;         // program, file
constexpr unsigned IDS_NO_LOCATION = 30433;
constexpr unsigned IDS_TARGET_EXISTS = 31010;          // target
constexpr unsigned IDS_MOVED_BACK = 31011;             // path, reason
constexpr unsigned IDS_COPY_REMOVED = 31012;           // path, reason

CKesDoc::FileDialogScript g_fileScript;

// The parent for the dialogs and message boxes here. It can be null, which RepaintMainWindow
// checks before using it.
QWidget* MainWindow()
{
    return theApp.m_pMainWnd;
}

// Called after a dialog closes and before a long loop starts. update() only queues the repaint, so
// the window is drawn when events are next processed, not inside this call.
void RepaintMainWindow()
{
    if (QWidget* main = MainWindow())
        main->update();
}

// Shows a message box over the main window and returns the button's id. A caption of 0 gives an
// empty title instead of a resource lookup.
int Ask(const QString& text, unsigned caption, unsigned type)
{
    return MessageBox(MainWindow(), text, caption ? LoadResourceString(caption) : QString(), type);
}

// The folder and name of a path: the name follows the last '/'; without one the folder is ".".
void SplitPath(const QString& path, QString& folder, QString& name)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        folder = QStringLiteral(".");
        name = path;
        return;
    }
    folder = path.left(slash);
    name = path.mid(slash + 1);
    // A file directly under the root has its slash at position 0, so the part before it is empty:
    // "/b.jpg" must give "/" and not an empty folder.
    if (folder.isEmpty())
        folder = QStringLiteral("/");
}

// The extension a message names: from the last '.' that is not the first character.
QString ExtensionOf(const QString& path)
{
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives ".gz". ".profile" has its dot at position 0 and "README" has none (-1), so
    // both give "Unknown".
    return dot > 0 ? name.mid(dot) : QStringLiteral("Unknown");
}

}  // namespace

// Adds a slash only where the folder does not end in one: "/photos" and "a.jpg" give
// "/photos/a.jpg", while "/" and "a.jpg" give "/a.jpg" and not "//a.jpg".
QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Replaces the whole script at once, so a member left empty in the new one goes back to its real
// dialog. Passing a default-made script restores them all.
void CKesDoc::SetFileDialogScript(FileDialogScript script)
{
    g_fileScript = std::move(script);
}

const CKesDoc::FileDialogScript& CKesDoc::GetFileDialogScript()
{
    return g_fileScript;
}

// Matches the fallback in CollectSelectedFiles: with nothing selected, a command works on the
// current record. An index below 0 means there is no current record.
bool CKesDoc::HasSelectionOrCurrent() const
{
    return m_selection.Count() > 0 || m_selection.m_nCurrent >= 0;
}

void CKesDoc::RegisterFileCommands()
{
    // Both conditions are captured by value in the handlers below, because those run long after
    // this function has returned and its locals are gone.
    const auto free = [this] { return !theApp.IsBusy() && HasSelectionOrCurrent(); };
    const auto writable = [this, free] { return free() && !m_bReadOnly; };
    OnCommand(ID_RECORD_FILE_INFO, [this] { OnRecordFileInfo(); });
    OnUpdateCommand(ID_RECORD_FILE_INFO,
                    [this](CmdUI& ui) { ui.Enable(!theApp.IsBusy() && m_selection.m_nCurrent >= 0); });
    OnCommand(ID_RELINK_FILES, [this] { OnRelinkFiles(); });
    OnUpdateCommand(ID_RELINK_FILES,
                    [this, writable](CmdUI& ui) { ui.Enable(writable() && m_mainSet.IsOpen() && m_mainSet.CanUpdate()); });
    OnCommand(ID_MOVE_FILES, [this] { CopyOrMoveFiles(true); });
    OnUpdateCommand(ID_MOVE_FILES, [writable](CmdUI& ui) { ui.Enable(writable()); });
    OnCommand(ID_COPY_FILES, [this] { CopyOrMoveFiles(false); });
    OnUpdateCommand(ID_COPY_FILES, [free](CmdUI& ui) { ui.Enable(free()); });
    OnCommand(ID_RENAME_FILES, [this] { OnRenameFiles(); });
    OnUpdateCommand(ID_RENAME_FILES, [writable](CmdUI& ui) { ui.Enable(writable()); });
    // Deleting needs only the free condition: OnDeleteFiles moves the files to the trash and
    // writes nothing to the record.
    OnCommand(ID_DELETE_FILES, [this] { OnDeleteFiles(); });
    OnUpdateCommand(ID_DELETE_FILES, [free](CmdUI& ui) { ui.Enable(free()); });
    OnCommand(ID_OPEN_WITH_PROGRAM, [this] { OpenWithProgram(m_mainSet.GetIDAt(m_selection.m_nCurrent)); });
    OnUpdateCommand(ID_OPEN_WITH_PROGRAM, [this](CmdUI& ui) {
        const int current = m_selection.m_nCurrent;
        ui.Enable(current >= 0 && !theApp.IsBusy() && IsRecordFilePresent(m_mainSet.GetIDAt(current)));
    });
}

// Tells the views that one record changed, as a range whose two ends are the same id. The file
// commands call it after the database write, so that views reading the record again find the new
// values.
void CKesDoc::RecordChanged(std::int32_t id)
{
    CRangeHint hint(HINT_RECORD_CHANGED, id, id);
    NotifyViews(nullptr, 0, &hint);
}

// Points a record at a file: path, volume name and file facts. On false, error holds the reason,
// and the callers that have already moved or copied a file use that result to undo their step on
// disk. With sameContent the image facts are read from the record and handed on to UpdateFileInfo.
bool CKesDoc::WriteFileLocation(std::int32_t id, const QString& path, QString& error, bool sameContent)
{
    error.clear();
    try {
        // Location and system fields together, where the record sets share one connection.
        std::optional<CTransaction> together;
        // Without an open database, or in server mode, no transaction is started here and the two
        // writes below run one after the other.
        CCollectionDatabase* db = GetRootDatabase();
        if (db && db->IsOpen() && !db->m_bServerMode)
            together.emplace(db->Connection());
        // A moved or renamed file is the same file: its image facts stay those of the record.
        std::optional<MediaFacts> facts;
        // The facts must be read before the writes below, while the record still holds its old
        // values. If the record cannot be found, facts stays empty and UpdateFileInfo gets a null
        // pointer.
        if (sameContent && m_mainSet.MoveToID(id)) {
            // A column that the table lacks gives 0, and so does text that is not a number, since
            // toInt returns 0 for it.
            const auto number = [this](int field) {
                const int column = m_mainSet.FindSystemColumn(field);
                return column >= 0 ? m_mainSet.GetFieldText(column).toInt() : 0;
            };
            const int type = m_mainSet.FindSystemColumn(SYSFIELD_FILETYPE);
            facts = MediaFacts{number(SYSFIELD_IMAGEWIDTH), number(SYSFIELD_IMAGEHEIGHT), number(SYSFIELD_BITSPERPIXEL),
                               type >= 0 ? m_mainSet.GetFieldText(type) : QString()};
        }
        QString volume;
        theApp.GetDriveVolumeName(volume, path);
        if (!m_mainSet.WritePath(id, path, volume) ||
            !UpdateFileInfo(m_mainSet, id, path, false, facts ? &*facts : nullptr)) {
            // The message is fetched before the rollback, so that the rollback cannot put another
            // one in its place.
            error = m_mainSet.LastError();
            if (together)
                together->Rollback();
            return false;
        }
        if (together && together->IsActive() && !together->Commit()) {
            // db cannot be null here, because together is filled only after db was found to be
            // set.
            error = db->LastError();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// ---- gathering the files -------------------------------------------------------------------

bool CKesDoc::AddRecordFile(std::int32_t id)
{
    QString location, volume;
    if (!m_mainSet.ReadPath(id, location, volume))
        return false;
    if (location.isEmpty())
        return true;
    if (s_bCountFileSizes) {
        // Resolving works on a copy. The list below gets the stored path, and each command
        // resolves it again just before it touches the file, so a volume that has gone in the
        // meantime is noticed then.
        QString resolved = location;
        if (!theApp.ResolveVolumePath(resolved, volume, this))
            return false;
        const QFileInfo info(resolved);
        if (!info.exists())
            return false;
        s_nCollectedBytes += info.size();
    }
    // The three lists grow together, so one index names the path, volume and id of the same
    // record. Adding to one alone would pair a file with the wrong record.
    m_filePaths << location;
    m_fileVolumes << volume;
    m_fileIds << std::uint32_t(id);
    return true;
}

// Fills the lists from the selection, or from the current record when nothing is selected. It is
// all or nothing: after a failure or a stop by the user the lists are empty, so callers need only
// test for an empty list and never work on part of a selection.
void CKesDoc::CollectSelectedFiles()
{
    m_filePaths.clear();
    m_fileVolumes.clear();
    m_fileIds.clear();
    const int n = m_selection.Count();
    if (n == 0) {
        if (m_selection.m_nCurrent < 0)
            return;
        bool ok = false;
        try {
            ok = AddRecordFile(m_mainSet.GetIDAt(m_selection.m_nCurrent));
        } catch (const std::exception& e) {
            LogPrintf("Collecting files: %s\n", e.what());
        }
        if (!ok) {
            MessageBoxId(IDS_FILES_FAILED);
            m_filePaths.clear();
            m_fileVolumes.clear();
            m_fileIds.clear();
        }
        return;
    }
    // The ids are copied out first, so the loop that pumps messages and shows progress does not
    // run inside the walk over the selection.
    std::vector<std::int32_t> ids;
    ForEachSelected([&ids](std::int32_t id) { ids.push_back(id); });
    bool failed = false;
    int counter = 0;
    try {
        for (const std::int32_t id : ids) {
            // A true result is the user's wish to stop. The lists are emptied without the failure
            // message, as nothing went wrong.
            if (theApp.PumpMessages()) {
                m_filePaths.clear();
                m_fileVolumes.clear();
                m_fileIds.clear();
                break;
            }
            if (!AddRecordFile(id)) {
                failed = true;
                break;
            }
            // Counts records and not listed files, so a record without a location still moves the
            // progress on.
            ShowProgress(++counter, n, true, LoadResourceString(IDS_COLLECTING_FILES));
        }
    } catch (const std::exception& e) {
        LogPrintf("Collecting files: %s\n", e.what());
        failed = true;
    }
    if (failed) {
        MessageBoxId(IDS_FILES_FAILED);
        m_filePaths.clear();
        m_fileVolumes.clear();
        m_fileIds.clear();
    }
    // A position of -1 ends the progress display. It is reached after success, failure and a stop
    // alike, because the loop is left by break and exceptions are caught above.
    ShowProgress(-1, n, false);
}

// ---- copy and move -------------------------------------------------------------------------

void CKesDoc::CopyOrMoveFiles(bool move)
{
    // Sizes are counted for the free-space check of removable disks, and only here.
    s_bCountFileSizes = true;
    // Starts from zero, because the total is static and would otherwise still hold the sum of the
    // previous command.
    s_nCollectedBytes = 0;
    CollectSelectedFiles();
    // Turned off at once, since delete and rename gather through the same function. With it on,
    // one missing file would make their whole gathering fail instead of being reported by itself.
    s_bCountFileSizes = false;
    if (m_filePaths.isEmpty())
        return;

    // An empty folder stands for a cancelled dialog, so no separate flag is needed.
    QString folder;
    bool pointToCopies = false;
    {
        CModalDepthScope modal;
        if (g_fileScript.destination) {
            folder = g_fileScript.destination(move ? 1 : 0, pointToCopies);
        } else {
            CDestFolderDialog dialog(move ? 1 : 0, MainWindow());
            if (dialog.DoModal() == IDOK) {
                folder = dialog.GetFolder();
                pointToCopies = dialog.m_bOption;
            }
        }
    }
    RepaintMainWindow();
    // No removable drive of the kind that needs its free space checked exists on this system.
    if (folder.isEmpty()) {
        m_filePaths.clear();
        m_fileVolumes.clear();
        m_fileIds.clear();
        return;
    }

    // The loop runs on its own copies of the lists, so a change to the members while messages are
    // pumped cannot shift an index or shorten a list under it.
    const QStringList paths = m_filePaths;
    const QStringList volumes = m_fileVolumes;
    const QVector<std::uint32_t> ids = m_fileIds;
    const int count = int(paths.size());
    for (int i = 0; i < count; ++i) {
        if (theApp.PumpMessages())
            break;
        if (count > 1)
            ShowProgress(i, count, true, paths[i]);
        // False means the user chose to abort or a move had to be undone, and it stops the
        // remaining files. Files already handled stay where they are.
        if (!CopyOrMoveFile(move, pointToCopies, paths[i], volumes[i], std::int32_t(ids[i]), folder))
            break;
    }
    ShowProgress(-1, m_mainSet.GetCount(), false);
    m_filePaths.clear();
    m_fileVolumes.clear();
    m_fileIds.clear();
}

// Copies an open file to target in two steps: a complete temporary first, then its final name.
// Declined means the user kept the existing file, and error is then empty; Failed comes with a
// message. A copy made for a move does not ask, it fails when the target exists.
CKesDoc::CopyResult CKesDoc::CopyFileData(QFile& source, const QString& target, QString& error, bool forMove)
{
    error.clear();
    // exists() follows a symbolic link, so a link whose destination is gone looks like a free
    // name. isSymLink() catches it, and the name counts as taken.
    const bool exists = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (exists && forMove) {
        error = FormatString(IDS_TARGET_EXISTS, target);
        return CopyResult::Failed;
    }
    if (exists && Ask(FormatString(IDS_REPLACE_FILE, target), IDS_PROGRAM_CAPTION, MB_YESNO | MB_DEFBUTTON2 |
                                                                                      MB_ICONQUESTION) != IDYES)
        return CopyResult::Declined;
    QString temporary;
    int code = 0;
    try {
        // The temporary is made in the target's own folder and so on the same file system. An
        // interrupted write then never leaves half a file under the target's name.
        if (!shell::CopyToTemporary(source, QFileInfo(target).absolutePath(), forMove, &temporary, &code)) {
            error = FormatString(IDS_COPY_FAILED, target) + QStringLiteral(": ") + shell::ErrorText(code);
            return CopyResult::Failed;
        }
    } catch (const std::bad_alloc&) {
        error = LoadResourceString(IDS_NO_COPY_MEMORY);
        return CopyResult::Failed;
    } catch (const std::exception&) {
        error = LoadResourceString(IDS_COPY_ERROR) + QLatin1Char(' ') + target;
        return CopyResult::Failed;
    }
    // Replacing is allowed only if a file was seen at the target and the user said yes. If the
    // name was free at the check, the flag is false, and a file reported there now ends as Exists.
    switch (shell::PlaceCopy(temporary, target, exists && !forMove, &code)) {
    case shell::MoveResult::Moved:
        return CopyResult::Copied;
    case shell::MoveResult::Exists:
        error = FormatString(IDS_TARGET_EXISTS, target);
        return CopyResult::Failed;
    default:
        error = FormatString(IDS_COPY_FAILED, target) + QStringLiteral(": ") + shell::ErrorText(code);
        return CopyResult::Failed;
    }
}

// Handles one file and returns whether the batch goes on. Abort gives false, Ignore gives true,
// and Retry takes the loop round again. A move tries a rename first and turns to copy, record,
// remove only when the target is on another device.
bool CKesDoc::CopyOrMoveFile(bool move, bool pointToCopies, const QString& path, const QString& volumeName,
                             std::int32_t id, const QString& folder)
{
    // Retry starts the file again from its stored path; Ignore goes on with the next one.
    for (;;) {
        int answer = IDIGNORE;
        // Keeps the button in answer as well as returning it, because copyError drops the result
        // and the code after it still has to tell Retry from Ignore.
        const auto question = [&](const QString& text, unsigned caption) {
            answer = Ask(text, caption, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
            return answer;
        };
        try {
            QString source = path;
            const bool mounted = theApp.ResolveVolumePath(source, volumeName, this);
            QFile file(source);
            // The tests run from left to right, so a file is not opened when its volume could not
            // be resolved. Opening it here shows that it can be read before the target is looked
            // at.
            if (!mounted || source.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                if (question(path, IDS_SOURCE_NOT_OPENED) == IDRETRY)
                    continue;
                return answer == IDIGNORE;
            }
            // The name comes from the resolved path: "/mnt/a/x.jpg" sent to "/photos" becomes
            // "/photos/x.jpg".
            const QString target = JoinPath(folder, FileNameOfPath(source));
            // Must come before any copy or move. Without it, a copy into the file's own folder
            // would go on to ask whether the source may be replaced by itself.
            if (shell::SameFile(source, target)) {
                if (question(FormatString(IDS_SAME_FILE, source), IDS_SAME_FILE_CAPTION) == IDRETRY)
                    continue;
                return answer == IDIGNORE;
            }
            const auto copyError = [&](const QString& error) {
                question(FormatString(IDS_COPY_FAILED, source + QLatin1Char(' ') + error), IDS_COPY_CAPTION);
            };
            QString error;
            bool result = true;
            if (move) {
                // A rename needs no open file. If the move turns out to cross devices, the file is
                // opened again below.
                file.close();
                int code = 0;
                const shell::MoveResult moved = shell::MoveNoReplace(source, target, &code);
                if (moved == shell::MoveResult::Moved) {
                    if (!WriteFileLocation(id, target, error, true)) {
                        // The record still names the old place: the file goes back there.
                        shell::MoveNoReplace(target, source);
                        Ask(FormatString(IDS_MOVED_BACK, source, error), IDS_MOVE_CAPTION, MB_OK | MB_ICONSTOP);
                        return false;
                    }
                } else if (moved == shell::MoveResult::CrossDevice) {
                    if (!file.open(QIODevice::ReadOnly)) {
                        if (question(path, IDS_SOURCE_NOT_OPENED) == IDRETRY)
                            continue;
                        return answer == IDIGNORE;
                    }
                    if (CopyFileData(file, target, error, true) != CopyResult::Copied) {
                        copyError(error);
                        if (answer == IDRETRY)
                            continue;
                        return answer == IDIGNORE;
                    }
                    // The order from here matters: the record is written first and the source
                    // removed last. Until the record names the copy, the original is still in its
                    // place.
                    file.close();
                    if (!WriteFileLocation(id, target, error, true)) {
                        // This can only remove the copy just made, because a copy for a move fails
                        // rather than replace a file that was there before.
                        QFile::remove(target);
                        Ask(FormatString(IDS_COPY_REMOVED, source, error), IDS_MOVE_CAPTION, MB_OK | MB_ICONSTOP);
                        return false;
                    }
                    // Retry repeats just the removal and not the copy, which is complete and
                    // recorded by now. Ignore leaves the source as an extra file and goes on;
                    // Abort stops the batch, but the record keeps its new location.
                    while (!QFile::remove(source)) {
                        if (question(FormatString(IDS_SOURCE_NOT_REMOVED, source), IDS_MOVE_CAPTION) != IDRETRY) {
                            result = answer == IDIGNORE;
                            break;
                        }
                    }
                } else {
                    copyError(moved == shell::MoveResult::Exists ? FormatString(IDS_TARGET_EXISTS, target)
                                                                 : shell::ErrorText(code));
                    if (answer == IDRETRY)
                        continue;
                    return answer == IDIGNORE;
                }
            } else {
                const CopyResult copied = CopyFileData(file, target, error, false);
                if (copied == CopyResult::Failed) {
                    copyError(error);
                    if (answer == IDRETRY)
                        continue;
                    return answer == IDIGNORE;
                }
                // A declined copy does not reach the record, since the file at the target is then
                // some other one. If the write fails, the copy stays and the record goes on naming
                // the original.
                if (copied == CopyResult::Copied && pointToCopies && !WriteFileLocation(id, target, error)) {
                    LogPrintf("Record %d not pointed to its copy: %s\n", int(id), qUtf8Printable(error));
                    result = Ask(LoadResourceString(IDS_FILES_FAILED) + QLatin1Char('\n') + error, 0,
                                 MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION) != IDABORT;
                }
            }
            RecordChanged(id);
            return result;
        } catch (const std::exception& e) {
            LogPrintf("Copying or moving %s: %s\n", qUtf8Printable(path), e.what());
            const int a = MessageBox(MainWindow(), LoadResourceString(IDS_FILES_FAILED), QStringLiteral("Warning"),
                                     MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
            // The exception may have come after the record was written, so the views are told in
            // any case.
            RecordChanged(id);
            return a != IDABORT;
        }
    }
}

// ---- delete and rename ------------------------------------------------------------------------

void CKesDoc::OnDeleteFiles()
{
    CollectSelectedFiles();
    const int count = int(m_filePaths.size());
    if (count == 0)
        return;
    // The number asked about is that of the gathered files: of five selected records, one without
    // a location leaves four. The default button is No.
    if (Ask(FormatString(IDS_CONFIRM_DELETE_FILES, count), IDS_DELETE_FILES_CAPTION,
            MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
        return;
    for (int i = 0; i < count; ++i) {
        if (theApp.PumpMessages())
            break;
        if (count > 1)
            ShowProgress(i, count, true, m_filePaths[i]);
        // Only the file of the record's own volume; the trash keeps it for the user.
        QString path = m_filePaths[i];
        const bool mounted = theApp.ResolveVolumePath(path, m_fileVolumes[i], this);
        if (!mounted || path.isEmpty() || !QFile::moveToTrash(path))
            Ask(FormatString(IDS_NOT_TRASHED, m_filePaths[i]), IDS_DELETE_FILES_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        RecordChanged(std::int32_t(m_fileIds[i]));
    }
    ShowProgress(-1, m_mainSet.GetCount(), false);
}

// Renames the gathered files one at a time, asking for each name. A file on an absent volume or a
// failed rename is reported and passed over; a cancelled dialog, a name that is not acceptable or
// a record that cannot be written ends the run. Files renamed before that keep their new names.
void CKesDoc::OnRenameFiles()
{
    CRenameFileDlg dialog(MainWindow());
    CollectSelectedFiles();
    try {
        for (qsizetype i = 0; i < m_filePaths.size(); ++i) {
            const std::int32_t id = std::int32_t(m_fileIds[i]);
            QString path = m_filePaths[i];
            if (!theApp.ResolveVolumePath(path, m_fileVolumes[i], this) || path.isEmpty()) {
                Ask(m_filePaths[i], IDS_SOURCE_NOT_OPENED, MB_OK | MB_ICONEXCLAMATION);  // its volume is not mounted
                continue;
            }
            // One dialog object serves all the files, so its folder and old name are set again for
            // each.
            SplitPath(path, dialog.m_strFolder, dialog.m_strOldName);
            int result = IDCANCEL;
            {
                CModalDepthScope modal;
                result = g_fileScript.rename ? g_fileScript.rename(dialog) : dialog.DoModal();
            }
            if (result != IDOK || !CRenameFileDlg::IsAcceptableName(dialog.m_strNewName, dialog.m_strOldName))
                return;
            RepaintMainWindow();
            const QString newPath = JoinPath(dialog.m_strFolder, dialog.m_strNewName);
            if (QFileInfo::exists(newPath) &&
                Ask(FormatString(IDS_REPLACE_FILE, newPath), IDS_PROGRAM_CAPTION, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                return;
            // Renaming never replaces a file, whatever the answer.
            if (shell::MoveNoReplace(path, newPath) != shell::MoveResult::Moved) {
                Ask(FormatString(IDS_RENAME_FAILED, path, newPath), IDS_RENAME_CAPTION, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            QString error;
            // The content is unchanged, so the record's image facts are kept. The views are told
            // only after this write has succeeded.
            if (!WriteFileLocation(id, newPath, error, true)) {
                shell::MoveNoReplace(newPath, path);
                Ask(FormatString(IDS_MOVED_BACK, path, error), IDS_RENAME_CAPTION, MB_OK | MB_ICONSTOP);
                return;
            }
            RecordChanged(id);
        }
    } catch (const std::exception& e) {
        LogPrintf("Renaming files: %s\n", e.what());
        MessageBoxId(IDS_FILES_FAILED);
    }
}

// ---- relinking ----------------------------------------------------------------------------------

void CKesDoc::OnRelinkFiles()
{
    WaitCursor wait;
    try {
        RelinkSelectedFiles();
    } catch (const std::exception& e) {
        LogPrintf("Relinking files: %s\n", e.what());
        // An exception skips the call that ends the progress in RelinkSelectedFiles, so it is
        // ended here, before the message appears.
        ShowProgress(-1, m_mainSet.GetCount(), false);
        MessageBoxId(IDS_FILES_FAILED);
    }
    // Reached after success and failure alike, because the exceptions are caught above.
    theApp.ResetDriveTable();
}

// Gathers ids and not paths, since a record to relink may well have a file that cannot be found.
// The folders to search are asked for only with two or more records; one record goes straight to
// its own file dialog.
void CKesDoc::RelinkSelectedFiles()
{
    const int n = m_selection.Count();
    if (n == 0) {
        if (m_selection.m_nCurrent >= 0)
            RelinkRecordFile(m_mainSet.GetIDAt(m_selection.m_nCurrent), 0, 1, QStringList(), false);
        return;
    }
    QStringList folders;
    bool reRead = false;
    if (n > 1) {
        bool confirmed = false;
        {
            CModalDepthScope modal;
            if (g_fileScript.folders) {
                confirmed = g_fileScript.folders(folders, reRead);
            } else {
                CAddFoldersDialog dialog(MainWindow());
                confirmed = dialog.DoModal() == IDOK;
                folders = dialog.m_folders;
                reRead = dialog.m_bReRead;
            }
        }
        if (!confirmed || folders.isEmpty())
            return;
        RepaintMainWindow();
    }
    std::vector<std::int32_t> ids;
    ForEachSelected([&ids](std::int32_t id) { ids.push_back(id); });
    int k = 0;
    for (const std::int32_t id : ids) {
        // Esc ends the progress too: while it shows the program counts as busy.
        if (theApp.PumpMessages())
            break;
        // k is the position before the increment, so the first of three records is shown as 0 of
        // 3.
        if (!RelinkRecordFile(id, k++, n, folders, reRead))
            break;
    }
    ShowProgress(-1, m_mainSet.GetCount(), false);
}

// Finds the record's file again and points the record at it. The given folders are searched by
// name, and failing that the user picks the file. A document with a master passes the work on, so
// the master's record set is the one written. False stops the batch.
bool CKesDoc::RelinkRecordFile(std::int32_t id, int index, int total, const QStringList& folders, bool reRead)
{
    if (m_pMaster)
        return m_pMaster->RelinkRecordFile(id, index, total, folders, reRead);
    QString location, volume;
    if (m_mainSet.ReadPath(id, location, volume)) {
        QString resolved = location;
        // A volume that is not mounted leaves the stored folder to start from.
        if (theApp.ResolveVolumePath(resolved, volume, this) && !resolved.isEmpty())
            location = resolved;
    }
    if (total > 1)
        ShowProgress(index, total, true, location);
    QString folder, name;
    SplitPath(location, folder, name);

    QString found;
    // The first folder that holds a file of that name wins, so the order of the list decides
    // between files of the same name.
    for (const QString& candidate : folders) {
        const QString path = JoinPath(candidate, name);
        if (QFileInfo::exists(path)) {
            found = path;
            break;
        }
    }
    if (found.isEmpty()) {
        CPreviewFileDialog dialog(QString(), name, {}, FormatString(IDS_ADD_FILES_FILTER, DefaultExtensionList()),
                                  MainWindow(), JoinPath(folder, name));
        dialog.m_str1 = name;
        dialog.m_nOption = reRead ? 1 : 0;
        // Only with several records does a cancel start out meaning stop. The flag is read again
        // after the dialog, so a cancel with it cleared passes over this record alone.
        dialog.m_bCancelChooseOther = total > 1;
        int result = IDCANCEL;
        {
            CModalDepthScope modal;
            result = g_fileScript.locate ? g_fileScript.locate(dialog) : dialog.DoModal();
        }
        if (result != IDOK)
            return !dialog.m_bCancelChooseOther;
        found = dialog.GetPathName();
        // reRead is this call's own copy, so a choice made in the dialog holds for this record and
        // the next one starts again from the caller's value.
        reRead = dialog.m_nOption != 0;
        RepaintMainWindow();
        if (!QFileInfo::exists(found))
            return true;
    }
    // Without reading again, just the location and file facts are written. Otherwise AddImageFile
    // takes the file in under the existing id; a result of 0 or less is a failure, with its reason
    // in m_strAddError.
    if (!reRead) {
        QString error;
        if (WriteFileLocation(id, found, error))
            RecordChanged(id);
        else
            Ask(FormatString(IDS_RECORD_NOT_UPDATED, found, error), 0, MB_OK | MB_ICONEXCLAMATION);
    } else if (AddImageFile(found, id, false, false, false) <= 0) {
        Ask(FormatString(IDS_RECORD_NOT_UPDATED, found, m_strAddError), 0, MB_OK | MB_ICONEXCLAMATION);
    }
    // Sent whether or not the update worked, so the views show the record that was just dealt
    // with.
    CRangeHint current(HINT_MAKE_CURRENT, id, id);
    NotifyViews(nullptr, 0, &current);
    return true;
}

// ---- file facts and opening with a program ----------------------------------------------------

void CKesDoc::OnRecordFileInfo()
{
    const std::int32_t id = m_mainSet.GetIDAt(m_selection.m_nCurrent);
    CRecordInfoDlg dialog(MainWindow());
    if (id <= 0 || !m_mainSet.ReadPath(id, dialog.m_strLocation, dialog.m_strVolume)) {
        MessageBoxId(IDS_NO_LOCATION);
        return;
    }
    // If the record cannot be reached, the dialog still opens with its location, and the other
    // fields keep their initial values. A column that the table lacks gives empty text.
    if (m_mainSet.MoveToID(id)) {
        const auto text = [this](int systemField) {
            const int column = m_mainSet.FindSystemColumn(systemField);
            return column >= 0 ? m_mainSet.GetFieldText(column) : QString();
        };
        dialog.m_strFileName = text(4);
        dialog.m_strFileSize = text(0);
        dialog.m_strFileType = text(6);
        dialog.m_strWidth = text(1);
        dialog.m_strHeight = text(2);
        dialog.m_strModTime = text(10);
    }
    {
        CModalDepthScope modal;
        if (g_fileScript.info)
            g_fileScript.info(dialog);
        else
            dialog.DoModal();
    }
    RepaintMainWindow();
}

// Opens a record's file through the desktop. False means it stopped before trying: busy, no
// location, volume not available, or no program. Once opening has been tried the result is true,
// even if the desktop refused and the user was told so.
bool CKesDoc::OpenWithProgram(std::int32_t id)
{
    if (theApp.IsBusy())
        return false;
    WaitCursor wait;
    try {
        QString path, volume;
        if (id <= 0 || !m_mainSet.ReadPath(id, path, volume) || path.isEmpty())
            return false;
        if (!theApp.ResolveVolumePath(path, volume, this) || path.isEmpty())
            return false;
        // Catalogued files are opened, never run: a program or script gets no program at all.
        const QString program =
            shell::RunsCode(path) ? QString() : shell::DefaultApplicationFor(shell::FileMimeType(path));
        // The program looked up above serves this test and the failure message. The opening itself
        // goes through QDesktopServices, which gets only the file.
        if (program.isEmpty()) {
            Ask(FormatString(IDS_NO_PROGRAM, ExtensionOf(path)), IDS_OPEN_CAPTION, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            Ask(FormatString(IDS_PROGRAM_FAILED, program, path), IDS_OPEN_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        return true;
    } catch (const std::exception& e) {
        LogPrintf("Opening %d with its program: %s\n", int(id), e.what());
        return true;
    }
}
