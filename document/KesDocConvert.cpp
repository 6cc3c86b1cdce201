// The batch conversion of the selected records' image files, and the outside slide-show
// program that takes them.
//
// A source is never lost: the converted picture is written beside its target and renamed over
// it once complete, and a target that is the source itself (by name, ignoring case, or by
// device and inode through a link or another spelling) is written only after the user agreed.

#include "KesDoc.h"

#include "BatchConvertDlg.h"
#include "ConfirmAllDlg.h"
#include "FileConversion.h"
#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"
#include "platform/shell/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace platform::framework;
namespace shell = platform::shell;

namespace {

constexpr unsigned IDS_CONVERT_FAILED_CAPTION = 200;
constexpr unsigned IDS_FILES_FAILED = 30324;
constexpr unsigned IDS_CONVERT_FAILED = 30327;   // the target, a line feed and the reason
constexpr unsigned IDS_SOURCE_NOT_OPENED = 30329;

const char* const kConversionCaption = "File Conversion";
const char* const kCannotLaunchLumetta = "Cannot launch Lumetta.";
const char* const kLumettaProgram = "lumetta32.exe";

CKesDoc::ExportScript g_exportScript;

QWidget* MainWindow()
{
    return theApp.m_pMainWnd;
}

int AskAbortRetryIgnore(const QString& text, const QString& caption)
{
    return MessageBox(MainWindow(), text, caption, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
}

// The settings dialog of the batch conversion: true after OK, with its values.
bool RunBatchConvertDialog(BatchConversionSettings& s)
{
    if (g_exportScript.settings)
        return g_exportScript.settings(s);
    CBatchConvertDlg dialog(MainWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    s.nFormat = dialog.m_nFormat;
    s.nJpegQuality = dialog.m_nJpegQuality;
    s.nThresholdKB = dialog.m_nThreshold;
    s.nRotation = dialog.m_nRotation;
    s.nResizeMode = dialog.m_nResize;
    s.nWidth = dialog.m_nWidth;
    s.nHeight = dialog.m_nHeight;
    s.bResizeAlways = dialog.m_bResizeAlways;
    s.nColors = dialog.m_nColors;
    s.bConvertAlways = dialog.m_bConvertAlways;
    s.nExtensionMode = dialog.m_nExtension;
    s.strSuffix = dialog.m_strSuffix;
    s.bUpdateCollection = dialog.m_bUpdateCollection;
    s.bUpdateThumbs = dialog.m_bUpdateThumbs;
    s.strFolder = dialog.m_strFolder;
    return true;
}

}  // namespace

void CKesDoc::SetExportScript(ExportScript script)
{
    g_exportScript = std::move(script);
}

const CKesDoc::ExportScript& CKesDoc::GetExportScript()
{
    return g_exportScript;
}

void CKesDoc::RegisterConversionCommands()
{
    const auto free = [this] { return !theApp.IsBusy() && HasSelectionOrCurrent(); };
    const auto notBusy = [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); };
    OnCommand(ID_FILE_CONVERSION, [this] { OnFileConversion(); });
    OnUpdateCommand(ID_FILE_CONVERSION, [free](CmdUI& ui) { ui.Enable(free()); });
    OnCommand(ID_LUMETTA_SLIDE_SHOW, [this] { OnLumettaSlideShow(); });
    OnUpdateCommand(ID_LUMETTA_SLIDE_SHOW, [free](CmdUI& ui) { ui.Enable(free()); });
    OnCommand(ID_SLIDE_SHOW, [this] { OnSlideShow(); });
    OnUpdateCommand(ID_SLIDE_SHOW, notBusy);
    OnCommand(ID_WEB_EXPORT, [this] { OnWebExport(); });
    OnUpdateCommand(ID_WEB_EXPORT, notBusy);
    OnCommand(ID_CARD_EXPORT, [this] { OnCardExport(); });
    OnUpdateCommand(ID_CARD_EXPORT, notBusy);
}

// ---- file conversion -------------------------------------------------------------------------

void CKesDoc::OnFileConversion()
{
    CollectSelectedFiles();
    if (m_filePaths.isEmpty())
        return;
    BatchConversionSettings settings;
    bool accepted = false;
    {
        CModalDepthScope modal;
        accepted = RunBatchConvertDialog(settings);
    }
    if (QWidget* main = MainWindow())
        main->update();
    if (accepted && !settings.strFolder.isEmpty()) {
        CConfirmAllDlg overlap(MainWindow());
        CConfirmAllDlg overwrite(MainWindow());
        const QStringList paths = m_filePaths;
        const QStringList volumes = m_fileVolumes;
        const QVector<std::uint32_t> ids = m_fileIds;
        const int count = int(paths.size());
        WaitCursor wait;
        for (int i = 0; i < count; ++i) {
            if (theApp.PumpMessages())
                break;
            if (count > 1)
                ShowProgress(i, count, true, paths[i]);
            if (!ConvertRecordFile(overwrite, overlap, settings, i, paths[i], volumes[i], std::int32_t(ids[i])))
                break;
        }
        ShowProgress(-1, count, false);
    }
    m_filePaths.clear();
    m_fileVolumes.clear();
    m_fileIds.clear();
}

bool CKesDoc::ConvertRecordFile(CConfirmAllDlg& overwrite, CConfirmAllDlg& overlap,
                                const BatchConversionSettings& settings, int index, const QString& path,
                                const QString& volumeName, std::int32_t id)
{
    Q_UNUSED(index);
    // However the file is left, its record's windows hear of it.
    struct Announce {
        CKesDoc* doc;
        std::int32_t id;
        ~Announce() { doc->RecordChanged(id); }
    } announce{this, id};
    const QString caption = QString::fromLatin1(kConversionCaption);
    for (;;) {
        try {
            // The stored path is found through the volume table before the file is touched.
            QString source = path;
            const bool mounted = theApp.ResolveVolumePath(source, volumeName, this);
            QFile file(source);
            if (!mounted || source.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                const int answer = AskAbortRetryIgnore(path, LoadResourceString(IDS_SOURCE_NOT_OPENED));
                if (answer == IDRETRY)
                    continue;
                return answer == IDIGNORE;
            }
            const qint64 length = file.size();
            file.close();
            if (length < qint64(settings.nThresholdKB) * 1024)
                return true;

            const QString target = ConversionTargetPath(settings, source);
            const bool sameFile =
                source.compare(target, Qt::CaseInsensitive) == 0 || shell::SameFile(source, target);
            if (sameFile) {
                const QString text = QStringLiteral("Source and destination files overlap\n") + source +
                                     QStringLiteral("\nDestination file will be overwritten. Proceed?");
                if (overlap.AskFormatted(text, caption) != IDYES)
                    return true;
            } else if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                if (overwrite.AskFormatted(target + QStringLiteral("\nOverwrite existing file?"), caption) != IDYES)
                    return true;
            }

            // Taken before the conversion, which may write over the source.
            shell::TimesAndMode times;
            const bool haveTimes = shell::ReadTimesAndMode(source, times);
            QString error;
            if (!ConvertImageFile(settings, source, target, error)) {
                const int answer = MessageBox(MainWindow(), FormatString(IDS_CONVERT_FAILED, target + QLatin1Char('\n') + error),
                                              LoadResourceString(IDS_CONVERT_FAILED_CAPTION),
                                              MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
                if (answer == IDRETRY)
                    continue;
                return answer == IDIGNORE;
            }
            if (haveTimes)
                shell::ApplyTimesAndMode(target, times);
            if (settings.bUpdateCollection) {
                // The location and system fields together; the thumbnail from the new file.
                if (!WriteFileLocation(id, target, error))
                    LogPrintf("Record %d not pointed to %s: %s\n", int(id), qUtf8Printable(target), qUtf8Printable(error));
                else if (settings.bUpdateThumbs)
                    UpdateRecordFromFile(target, id);
            }
            return true;
        } catch (const std::exception& e) {
            LogPrintf("Converting %s: %s\n", qUtf8Printable(path), e.what());
            // Retry takes the same file again; Ignore goes on with the next one.
            const int answer = AskAbortRetryIgnore(LoadResourceString(IDS_FILES_FAILED), QStringLiteral("Warning"));
            if (answer == IDRETRY)
                continue;
            return answer != IDABORT;
        }
    }
}

// ---- the outside slide show --------------------------------------------------------------------

QString CKesDoc::LumettaProgramPath()
{
    // Only absolute folders of PATH: never the current folder, however PATH names it.
    const QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo program(JoinPath(folder, QString::fromLatin1(kLumettaProgram)));
        if (program.isFile() && program.isExecutable())
            return program.absoluteFilePath();
    }
    return QString();
}

void CKesDoc::OnLumettaSlideShow()
{
    CollectSelectedFiles();
    if (m_filePaths.isEmpty())
        return;
    // The program takes the files as arguments; no shell is involved.
    QStringList files;
    for (int i = 0; i < m_filePaths.size(); ++i) {
        QString resolved = m_filePaths[i];
        if (theApp.ResolveVolumePath(resolved, m_fileVolumes[i], this) && !resolved.isEmpty())
            files << resolved;
    }
    const QString program = LumettaProgramPath();
    if (program.isEmpty() || !QProcess::startDetached(program, files))
        MessageBox(MainWindow(), QString::fromLatin1(kCannotLaunchLumetta), QString(), MB_OK | MB_ICONSTOP);
    m_filePaths.clear();
    m_fileVolumes.clear();
    m_fileIds.clear();
}
