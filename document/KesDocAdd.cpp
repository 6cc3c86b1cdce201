// Adding files as records: folder expansion, the intake with the Acquire dialog, cataloguing
// one file, and the keywords a file brings.

#include "KesDoc.h"

#include "AcquireDlg.h"
#include "ContinueDlg.h"
#include "FolderWalk.h"
#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MainFrm.h"
#include "database/KeywordOperations.h"
#include "database/PathSet.h"
#include "database/RecordOperations.h"
#include "database/Transaction.h"
#include "media/CameraTags.h"
#include "media/DIB.h"
#include "media/FrameGrab.h"
#include "media/ImageError.h"
#include "media/MediaFile.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/PoolJob.h"
#include "platform/framework/WaitCursor.h"
#include "platform/shell/FileIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <future>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <vector>

using namespace platform::framework;

namespace {

// Files of these kinds are never catalogued; a program gets its type icon as thumbnail.
const char* const kSystemExtensions[] = {".DLL", ".SYS", ".DRV", ".CAB", ".W95", ".GRP"};
const QString kProgramExtension = QStringLiteral(".EXE");
const QString kFujiLabel = QStringLiteral("Fuji");

constexpr const char* kNoMemoryForThumbnail = "Cannot allocate memory for saving thumbnail";
constexpr const char* kThumbnailNotSaved = "Cannot save thumbnail into memory";
constexpr const char* kThumbnailException = "Exception while saving thumbnail";
constexpr const char* kFastRecordException = "Exception while adding fast record";
constexpr const char* kSystemFileRefused = "System files are not catalogued";
constexpr const char* kNoIcon = "There is no picture or icon for this kind of file";
constexpr const char* kFujiTagsNotWritten = "Warning: Failed to write Fuji tags into a record";
constexpr const char* kSevereError = "Severe internal error";
constexpr const char* kNameNotValid =
    "The file's name is not valid in this system's character encoding; rename the file to add it";

// The extension of a file name: from its last '.', which must not be the name's first
// character; empty otherwise.
QString ExtensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot) : QString();
}

// An extension list taken apart once: the extensions of its patterns, lower-cased.
class ExtensionFilter {
public:
    explicit ExtensionFilter(const QString& list) : m_bAll(list.contains(QLatin1String("*.*")))
    {
        for (const QString& pattern : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                m_extensions.insert(pattern.mid(dot).toLower());
        }
    }
    bool Matches(const QString& fileName) const
    {
        if (m_bAll)
            return true;
        const QString ext = ExtensionOf(fileName);
        return !ext.isEmpty() && m_extensions.contains(ext.toLower());
    }

private:
    bool m_bAll;                 // "*.*" is in the list
    QSet<QString> m_extensions;  // ".jpg", ".tif", ...
};

bool IsSystemFile(const QString& upperExtension)
{
    for (const char* ext : kSystemExtensions)
        if (upperExtension == QLatin1String(ext))
            return true;
    return false;
}

// The regular files (links followed) of a folder whose names this system's encoding cannot
// show: Qt's listing leaves them out without a word. Their names with the bytes that cannot be
// shown replaced; such a name opens nothing, so the intake reports the file.
QStringList UndecodableFileNames(const QString& folder)
{
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) == raw)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names << name;
    }
    return names;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The writes of one file go to the database together where every record set shares the
// collection's connection (a file database): one commit for them instead of one per statement,
// and a failure takes all of them back. A server collection's record sets have connections of
// their own; there each write stands alone.
void WriteTogether(std::optional<CTransaction>& transaction, CCollectionDatabase* db)
{
    if (db && db->IsOpen() && !db->m_bServerMode)
        transaction.emplace(db->Connection());
}

// False when the writes could not be made permanent.
bool CommitTogether(std::optional<CTransaction>& transaction)
{
    const bool ok = !transaction || !transaction->IsActive() || transaction->Commit();
    transaction.reset();
    return ok;
}

// The facts a file's record takes: those read with its thumbnail, else read now ("????" and
// zeros when the file cannot be measured); the sides swap with a quarter turn.
MediaFacts FactsOfFile(const QString& path, int rotation, const MediaFacts* known)
{
    MediaFacts facts;
    if (known)
        facts = *known;
    else if (!GetMediaFileInfo(path, facts.width, facts.height, facts.bitsPerPixel, facts.formatName))
        facts = MediaFacts{0, 0, 0, QStringLiteral("????")};
    if (rotation == 90 || rotation == 270)
        std::swap(facts.width, facts.height);
    return facts;
}

// Files decoded ahead per worker thread: enough to keep each one busy while the records are
// written, few enough that the thumbnails waiting stay small.
constexpr int kFilesAheadPerWorker = 3;

// Files whose decoding needs nothing but the file: no movie (its frame may need the grab
// dialog), no sound, nothing the intake refuses or shows by its type's icon.
bool DecodesAhead(const QString& path)
{
    const QString extension = ExtensionOf(FileNameOfPath(path)).toUpper();
    return !IsVideoFile(path) && !IsSoundFile(path) && !IsSystemFile(extension) && extension != kProgramExtension;
}

}  // namespace

// Plain data only: it is made on a worker thread and read on the main thread.
struct CKesDoc::DecodedFile {
    QString path;                       // the file, as a long path
    bool fromPicture = false;           // the thumbnail shows the file's own picture
    QString error;                      // why there is none, when there is none
    QString saveError;                  // the picture was decoded, its bytes could not be made
    std::vector<unsigned char> bytes;   // the thumbnail as stored
    int rotation = 0;                   // its quarter turn against the file's orientation
    std::optional<MediaFacts> facts;    // the file's size, depth and format, read with it
    bool tagsFound = false;             // the file has an EXIF block
    CameraTags tags;
};

namespace {

// The bytes of a thumbnail as stored; false with the reason in `error`.
bool ThumbnailBytes(DIB& image, std::vector<unsigned char>& bytes, QString& error)
{
    try {
        const int saveSize = image.GetSaveBufferSize();
        if (saveSize <= 0)
            throw std::bad_alloc();
        bytes.assign(std::size_t(saveSize) + KES_THUMB_SAVE_SLACK, 0);
    } catch (const std::bad_alloc&) {
        error = QLatin1String(kNoMemoryForThumbnail);
        return false;
    }
    const int written = image.SaveToMemory(bytes.data(), bytes.size());
    if (written <= 0) {
        bytes = {};
        error = QLatin1String(kThumbnailNotSaved);
        return false;
    }
    bytes.resize(std::size_t(written));
    return true;
}

// A file's picture made into its thumbnail, with the facts and camera tags read alongside; on
// any thread (a movie's frame only on the main one). The file is read once for its picture.
void DecodePicture(const QString& path, int thumbSize, bool cameraTags, CKesDoc::DecodedFile& out)
{
    out.path = path;
    DIB image;
    try {
        out.fromPicture = image.LoadThumbnail(path, thumbSize, thumbSize);
        if (!out.fromPicture)
            out.error = g_imageErrorText;
    } catch (...) {
        out.fromPicture = false;
        out.error = LoadResourceString(IDS_THUMBNAIL_EXCEPTION);
    }
    if (!out.fromPicture)
        return;
    out.rotation = image.m_rotation;
    if (image.m_fileInfo.format != 0) {
        MediaFacts facts;
        ImageFactsFromInfo(image.m_fileInfo, facts.width, facts.height, facts.bitsPerPixel, facts.formatName);
        out.facts = facts;
    }
    if (!ThumbnailBytes(image, out.bytes, out.saveError))
        return;
    out.tagsFound = cameraTags && ReadCameraTags(path, out.tags) == CAMERA_TAGS_FOUND;
}

}  // namespace

// ---- folder expansion ------------------------------------------------------------------------

QString CKesDoc::DefaultExtensionList()
{
    return LoadResourceString(IDS_DEFAULT_IMAGE_EXTENSIONS) + QLatin1Char(';') + LoadResourceString(IDS_DEFAULT_MEDIA_EXTENSIONS);
}

bool CKesDoc::MatchesExtensionList(const QString& fileName, const QString& extensions)
{
    return ExtensionFilter(extensions).Matches(FileNameOfPath(fileName));
}

bool CKesDoc::CanAddRecords() const
{
    if (theApp.IsBusy() || m_bReadOnly || !m_mainSet.IsOpen())
        return false;
    return m_mainSet.CanAppend() && (m_mainSet.CanUpdate() || m_mainSet.GetCount() == 0);
}

void CKesDoc::AddDroppedFiles(const QStringList& paths)
{
    if (!theApp.AcceptFileDrop(paths))
        return;
    AddFiles(&paths);
}

QStringList CKesDoc::FolderKeywords(const QString& path)
{
    // The folders of the file system's mount point and of the user's home are the same for
    // every file there: they say nothing about a picture.
    QStringList skipped{QDir::homePath()};
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (volume.isValid())
        skipped << volume.rootPath();
    return FolderKeywords(path, skipped);
}

QStringList CKesDoc::FolderKeywords(const QString& path, const QStringList& skippedFolders)
{
    // The deepest of the skipped folders that holds the path.
    qsizetype from = 0;
    for (const QString& folder : skippedFolders) {
        const QString clean = QDir::cleanPath(folder);
        if (clean.size() > 1 && clean.size() > from && path.startsWith(clean + QLatin1Char('/')))
            from = clean.size();
    }
    QStringList parts = path.mid(from).split(QLatin1Char('/'));
    QStringList names;
    // What stands before the first separator (nothing, for an absolute path) and the file
    // name after the last one are no folders.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        if (!parts[i].isEmpty())
            names << parts[i];
    return names;
}

bool CKesDoc::ScanFolder(const QString& folder, QSet<QString>& visited, QStringList& found, const QString& extensions)
{
    if (KesApp().PumpMessages())
        return false;
    const QString key = FolderWalkKey(folder);
    if (visited.contains(key))
        return true;
    visited.insert(key);
    ShowProgress(0, found.size(), true, folder);

    QFileInfoList entries;
    if (!ListFolderEntries(folder, entries)) {
        // One folder that cannot be listed does not stop the others.
        LogPrintf("Folder not scanned: %s\n", qUtf8Printable(folder));
        return true;
    }
    const ExtensionFilter filter(extensions);
    QStringList subfolders, files;
    for (const QFileInfo& entry : entries) {
        const QString child = FolderWalkChild(folder, entry.fileName());
        if (entry.isDir())
            subfolders << child;
        else if (entry.isFile() && filter.Matches(entry.fileName()))
            files << child;
    }
    // Files the listing could not name still count: the user hears of each one.
    const QStringList undecodable = UndecodableFileNames(folder);
    for (const QString& name : undecodable) {
        LogPrintf("File name not valid in this system's encoding: %s\n", qUtf8Printable(FolderWalkChild(folder, name)));
        if (filter.Matches(name))
            files << FolderWalkChild(folder, name);
    }
    if (!undecodable.isEmpty())
        std::stable_sort(files.begin(), files.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    found << files;
    for (const QString& sub : subfolders)
        if (!ScanFolder(sub, visited, found, extensions))
            return false;
    return true;
}

void CKesDoc::ExpandFolders(QStringList& list, const QString& extensions)
{
    const QString patterns = extensions.isEmpty() ? DefaultExtensionList() : extensions;
    QSet<QString> visited;
    QStringList found, kept;
    visited.reserve(256);
    found.reserve(256);
    try {
        bool stopped = false;
        for (const QString& entry : std::as_const(list)) {
            if (!stopped && QFileInfo(entry).isDir()) {
                stopped = !ScanFolder(entry, visited, found, patterns);
                continue;
            }
            kept << entry;
        }
    } catch (const std::exception& e) {
        LogPrintf("Folder expansion ended: %s\n", e.what());
        MessageBox(nullptr, QString::fromLocal8Bit(e.what()), QString(), MB_OK | MB_ICONSTOP);
    }
    ShowProgress(-1, found.size(), false);
    list = kept + found;
}

// ---- the intake ------------------------------------------------------------------------------

int CKesDoc::AddFiles(const QStringList* files)
{
    // The Acquire dialog keeps the folder its browser starts in ("Acquire Dialog"\"Folder").
    QStringList list = files ? *files : QStringList();
    ExpandFolders(list, QString());

    bool skipCatalogued = false, folderKeywords = false, fast = false;
    {
        CAcquireDlg dlg(&list, FormatString(IDS_ADD_FILES_FILTER, DefaultExtensionList()), theApp.m_pMainWnd);
        dlg.SetTitle(LoadResourceString(IDS_ADD_FILES_TITLE));
        dlg.m_expandFolders = [](QStringList& paths, const QString& extensions) { ExpandFolders(paths, extensions); };
        dlg.m_bFastAdd = theApp.m_bDoFastAcquire;
        int result = IDCANCEL;
        {
            CModalDepthScope modal;
            result = dlg.DoModal();
        }
        theApp.m_bDoFastAcquire = dlg.m_bFastAdd;
        if (result != IDOK)
            return 0;
        skipCatalogued = dlg.m_bSkipCatalogued;
        folderKeywords = dlg.m_bFolderKeywords;
        fast = dlg.m_bFastAdd;
    }

    return AddFileList(list, skipCatalogued, folderKeywords, fast);
}

int CKesDoc::AddFileList(const QStringList& list, bool skipCatalogued, bool folderKeywords, bool fast, int workers)
{
    int added = 0;
    {
        WaitCursor wait;
        ReopenMainSet();
        const int n = int(list.size());
        const QString adding = LoadResourceString(IDS_ADDING_FILES);
        ShowProgress(0, n, true, adding);

        // Decoding ahead: the workers take the pictures of the next files in the list, a few
        // per worker; the results are taken in list order, each by the file it is of. What is
        // decoded ahead is plain data; the records are written here alone.
        if (workers < 0)
            workers = std::max(1, QThread::idealThreadCount());
        QThreadPool pool;
        pool.setMaxThreadCount(std::max(1, workers));
        const int thumbSize = KesApp().m_nAcquireThumbSize;
        // A portfolio's files are catalogued in its collection by a normal add.
        const bool cameraTags = !fast || m_pMaster;
        std::deque<std::pair<int, std::future<DecodedFile>>> ahead;   // list position, its decoding
        int nextAhead = 0;
        auto decodeAhead = [&](int from) {
            if (workers == 0)
                return;
            nextAhead = std::max(nextAhead, from);
            while (nextAhead < n && int(ahead.size()) < workers * kFilesAheadPerWorker) {
                const int at = nextAhead++;
                const QString path = MakeLongPath(list[at]);
                if (!DecodesAhead(path))
                    continue;
                auto task = std::make_shared<std::packaged_task<DecodedFile()>>([path, thumbSize, cameraTags] {
                    DecodedFile decoded;
                    DecodePicture(path, thumbSize, cameraTags, decoded);
                    return decoded;
                });
                ahead.emplace_back(at, task->get_future());
                StartPoolJob(pool, [task] { (*task)(); });
            }
        };
        // The decoding of list position i, when it was decoded ahead; nothing otherwise.
        auto takeDecoded = [&](int i) -> std::optional<DecodedFile> {
            while (!ahead.empty() && ahead.front().first < i)
                ahead.pop_front();   // skipped: its file was left behind
            if (ahead.empty() || ahead.front().first != i)
                return std::nullopt;
            // The program keeps answering while a large picture decodes; an Esc meanwhile
            // stops after this file, as one during a decode here would.
            std::future<DecodedFile>& decoding = ahead.front().second;
            while (decoding.wait_for(std::chrono::milliseconds(platform::imaging::kProgressIntervalMs)) !=
                   std::future_status::ready)
                if (KesApp().IsBusy() && KesApp().PumpMessages())
                    KesApp().m_bAbort = true;
            std::optional<DecodedFile> decoded;
            try {
                decoded = decoding.get();
            } catch (...) {
                // What failed there is tried again here, where its failure is reported.
            }
            ahead.pop_front();
            return decoded;
        };

        decodeAhead(0);

        CContinueDlg prompt(theApp.m_pMainWnd);
        bool retrying = false;
        for (int i = 0; i < n && !KesApp().PumpMessages();) {
            const QString& path = list[i];
            if (!retrying)
                ShowProgress(i, n, true, FormatMessageText(QStringLiteral("%s: %s"), adding, path));
            // A retry decodes the file again here: it may have changed since.
            std::optional<DecodedFile> decoded = retrying ? std::nullopt : takeDecoded(i);
            decodeAhead(i + 1);
            retrying = false;
            if (AddImageFile(path, -1, skipCatalogued, folderKeywords, fast, decoded ? &*decoded : nullptr) > 0) {
                ++added;
                ++i;
                continue;
            }
            const int answer = prompt.Ask(FormatMessageText(QStringLiteral("%s\n%s"), path, m_strAddError));
            if (answer == CContinueDlg::STOP)
                break;
            if (answer == CContinueDlg::RETRY) {
                ReopenMainSet();
                retrying = true;
                continue;
            }
            ++i;
        }
        // Esc or stop: what was decoded ahead goes; decodings not begun are not begun.
        pool.clear();
        ahead.clear();
        pool.waitForDone();
        ShowProgress(-1, added, false);

        // Records made in one pass, and records made through the collection for a portfolio,
        // reach the lists only now.
        bool reopened = true;
        if (m_pMaster)
            reopened = m_pMaster->ReopenMainSet() && ReopenMainSet();
        else if (fast)
            reopened = ReopenMainSet();
        if (!reopened) {
            LogPrintf("Record set not reopened after adding files: %s\n", qUtf8Printable(m_mainSet.LastError()));
            MessageBox(nullptr, QLatin1String(kSevereError), QString(), MB_OK | MB_ICONSTOP);
        }
    }
    CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
    NotifyViews(nullptr, 0, &reload);
    const std::int32_t current = m_selection.m_nCurrent;
    ShowProgress(current < 0 ? -1 : current + 1, m_mainSet.GetCount(), false);
    return added;
}

// ---- one file ----------------------------------------------------------------------------------

std::int32_t CKesDoc::AddImageFile(const QString& givenPath, std::int32_t id, bool skipCatalogued, bool folderKeywords,
                                   bool fast, DecodedFile* decoded)
{
    m_strAddError.clear();
    if (m_pMaster) {
        // Made in the collection (which announces it there), then appended here. The user's
        // choices hold for the collection's record too: a catalogued file is found again.
        WaitCursor wait;
        std::optional<CFastFrameGrabScope> noDialogs;
        if (fast)
            noDialogs.emplace(true);
        const std::int32_t made = m_pMaster->AddImageFile(givenPath, id, skipCatalogued, folderKeywords, false, decoded);
        m_strAddError = m_pMaster->m_strAddError;
        if (made > 0)
            AddIdsToPortfolio(this, {made}, fast);
        return made;
    }

    WaitCursor wait;
    // A fast add never stops for a dialog, not even for a movie's frame.
    std::optional<CFastFrameGrabScope> noDialogs;
    if (fast)
        noDialogs.emplace(true);
    const QString path = MakeLongPath(givenPath);
    if (skipCatalogued) {
        CPathSet known(GetRootDatabase(), path);
        if (known.IsOpen() && !known.IsEOF())
            return known.m_ID;
    }
    // Only what is a file here now can become a record.
    const QFileInfo file(path);
    if (!file.exists() && path.contains(QChar::ReplacementCharacter)) {
        m_strAddError = QLatin1String(kNameNotValid);
        return -1;
    }
    if (!file.isFile()) {
        m_strAddError = SystemErrorText(file.isDir() ? EISDIR : file.exists() ? EINVAL : ENOENT);
        return -1;
    }
    // The file name's own extension decides; a dot in a folder's name does not.
    const QString extension = ExtensionOf(file.fileName()).toUpper();
    if (IsSystemFile(extension)) {
        m_strAddError = QLatin1String(kSystemFileRefused);
        return -1;
    }
    bool program = extension == kProgramExtension;

    DecodedFile picture;
    if (!program) {
        if (decoded && decoded->path == path)
            picture = std::move(*decoded);
        else
            DecodePicture(path, KesApp().m_nAcquireThumbSize, !fast, picture);
        if (!picture.fromPicture) {
            m_strAddError = picture.error;
            if (IsImageExtension(path))
                return 0;
            // A file that may be run and shows no picture is a program.
            if (platform::shell::IsExecutableFile(path))
                program = true;
            else if (fast)
                return 0;
        } else if (!picture.saveError.isEmpty()) {
            m_strAddError = picture.saveError;
            return -1;
        }
    }
    if (!picture.fromPicture) {
        DIB image;
        const QImage icon = platform::shell::FileTypeIcon(path, program, KES_FILE_ICON_SIZE);
        if (icon.isNull() || !image.CreateFromBitmap(icon)) {
            if (m_strAddError.isEmpty())
                m_strAddError = QLatin1String(kNoIcon);
            return -1;
        }
        m_strAddError.clear();
        picture.rotation = image.m_rotation;
        picture.facts.reset();
        picture.tagsFound = false;
        if (!ThumbnailBytes(image, picture.bytes, m_strAddError))
            return -1;
    }
    const std::vector<unsigned char>& bytes = picture.bytes;
    const bool fromPicture = picture.fromPicture;
    const MediaFacts* facts = picture.facts ? &*picture.facts : nullptr;

    std::int32_t made = -1;
    bool madeHere = false;
    if (fast) {
        try {
            made = AddFastRecord(bytes.data(), bytes.size(), path, picture.rotation, fromPicture, facts);
        } catch (...) {
            m_strAddError = QLatin1String(kFastRecordException);
            made = -1;
        }
        if (made <= 0)
            return -1;
    } else {
        // The new record and everything written into it are one transaction.
        std::optional<CTransaction> together;
        WriteTogether(together, GetRootDatabase());
        made = id;
        if (made <= 0) {
            // The record takes the file's facts as it is made.
            made = AddRecordOfFile(path, picture);
            if (made <= 0) {
                m_strAddError = LoadResourceString(IDS_NEW_RECORD_FAILED) + FormatMessageText(QStringLiteral(": id = %ld"), long(made));
                return -1;
            }
            madeHere = true;
        }
        bool completed = CompleteImageRecord(made, path, picture, madeHere);
        if (completed && !CommitTogether(together)) {
            m_strAddError = QLatin1String(kThumbnailNotSaved);
            completed = false;
        }
        together.reset();  // what was not made permanent goes
        if (!completed) {
            DropCacheEntry(made);
            if (madeHere)
                TakeBackRecord(made);
            return -1;
        }
    }
    picture = {};

    if (!fast) {
        if (madeHere) {
            CRangeHint added(HINT_RECORD_ADDED, made, made);
            NotifyViews(nullptr, 0, &added);
        }
        CRangeHint current(HINT_MAKE_CURRENT, made, made);
        NotifyViews(nullptr, 0, &current);
    }
    if (folderKeywords)
        for (const QString& name : FolderKeywords(path))
            AddKeywordToRecord(made, KeywordText(name), false);  // a long folder name is cut
    return made;
}

bool CKesDoc::CompleteImageRecord(std::int32_t id, const QString& path, const DecodedFile& decoded, bool factsStored)
{
    if (decoded.fromPicture && decoded.tagsFound) {
        const QString& aperture = decoded.tags.aperture;
        const QString& shutter = decoded.tags.shutter;
        const QString& quality = decoded.tags.quality;
        const QString& taken = decoded.tags.dateTaken;
        try {
            AddKeywordToRecord(id, aperture, false);
            AddKeywordToRecord(id, shutter, false);
            AddKeywordToRecord(id, quality, false);
            if (!taken.isEmpty()) {
                const int fuji = m_mainSet.FindColumnByLabel(kFujiLabel);
                if (fuji > 2 && fuji < m_mainSet.GetColumnCount()) {
                    if (m_mainSet.MoveToID(id)) {
                        m_mainSet.Edit();
                        m_mainSet.SetFieldText(fuji, taken);
                        m_mainSet.Update();
                    }
                } else {
                    // The date becomes the description only of a record that has none: a
                    // record catalogued again keeps what the user wrote.
                    QString description;
                    m_mainSet.ReadLongText(id, 0, description);
                    if (description.isEmpty())
                        m_mainSet.WriteLongText(id, 0, taken);
                }
            }
        } catch (...) {
            if (m_mainSet.IsEditing())
                m_mainSet.CancelUpdate();
            MessageBox(nullptr, QLatin1String(kFujiTagsNotWritten), QString(), MB_OK | MB_ICONEXCLAMATION);
        }
    }

    try {
        if (!StoreThumbnail(id, decoded.bytes.data(), decoded.bytes.size(), path, decoded.rotation,
                            decoded.facts ? &*decoded.facts : nullptr, factsStored)) {
            m_strAddError = QLatin1String(kThumbnailNotSaved);
            return false;
        }
    } catch (...) {
        m_strAddError = QLatin1String(kThumbnailException);
        return false;
    }
    m_mainSet.SetFlagBit9(id, decoded.fromPicture);
    return true;
}

void CKesDoc::TakeBackRecord(std::int32_t id)
{
    if (!RemoveIncompleteRecords(m_mainSet, {id}))
        LogPrintf("Record %d of a file not added could not be removed: %s\n", int(id),
                  qUtf8Printable(CCollectionDatabase::LastError()));
    DropCacheEntry(id);
}

std::int32_t CKesDoc::AddRecordOfFile(const QString& path, const DecodedFile& decoded)
{
    const MediaFacts facts = FactsOfFile(path, decoded.rotation, decoded.facts ? &*decoded.facts : nullptr);
    const std::int32_t id =
        AddFileRecord(m_mainSet, facts.width, facts.height, facts.bitsPerPixel, facts.formatName, path, decoded.fromPicture);
    if (id <= 0)
        return -1;
    NewRecordsMade(id, 1);
    if (!AddNewIDs(m_mainSet, id, 1)) {
        TakeBackRecord(id);
        return -1;
    }
    return id;
}

std::int32_t CKesDoc::AddFastRecord(const void* bytes, std::size_t count, const QString& path, int rotation,
                                    bool fromPicture, const MediaFacts* known)
{
    const MediaFacts facts = FactsOfFile(path, rotation, known);
    std::optional<CTransaction> together;
    WriteTogether(together, GetRootDatabase());
    const std::int32_t id =
        AddFileRecord(m_mainSet, facts.width, facts.height, facts.bitsPerPixel, facts.formatName, path, fromPicture);
    if (id <= 0) {
        m_strAddError = LoadResourceString(IDS_NEW_RECORD_FAILED) + FormatMessageText(QStringLiteral(": id = %ld"), long(id));
        return -1;
    }
    // An identifier used before must not show the picture it had then.
    DropCacheEntry(id);
    // A collection that keeps no thumbnails takes the record without one.
    const CCollectionDatabase* db = GetRootDatabase();
    const bool thumbnail = (db && !db->m_bThumbTable) || m_mainSet.WriteThumbnail(id, bytes, qsizetype(count));
    const bool written = thumbnail && m_mainSet.WritePath(id, path);
    if (!written || !CommitTogether(together)) {
        m_strAddError = thumbnail && !m_mainSet.LastError().isEmpty() ? m_mainSet.LastError() : QLatin1String(kThumbnailNotSaved);
        together.reset();
        TakeBackRecord(id);
        return -1;
    }
    return id;
}

// ---- keywords ----------------------------------------------------------------------------------

bool CKesDoc::AddKeywordToRecord(std::int32_t id, const QString& keyword, bool ask)
{
    if (keyword.isEmpty())
        return true;
    const QString caption = LoadResourceString(IDS_KEYWORD_CAPTION);
    std::int32_t kid = FindKeyword(m_mainSet, keyword);
    if (kid < 1) {
        if (ask && MessageBox(theApp.m_pMainWnd, FormatString(IDS_CREATE_KEYWORD, keyword), caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        if (GetOrCreateKeyword(m_mainSet, keyword, &kid)) {
            CRangeHint changed(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
            NotifyViews(nullptr, 0, &changed);
        } else {
            kid = 0;
            if (ask) {
                MessageBox(theApp.m_pMainWnd, FormatString(IDS_KEYWORD_NOT_CREATED, keyword), caption, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
        }
    }
    if (kid < 1 || !::AddKeywordToRecord(m_mainSet, id, kid)) {
        if (!ask)
            return true;
        MessageBox(theApp.m_pMainWnd, FormatString(IDS_KEYWORD_NOT_LINKED, keyword), caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// ---- progress ----------------------------------------------------------------------------------

void CKesDoc::ShowProgress(long current, long total, bool show, const QString& text)
{
    if (CMainFrame* frame = theApp.GetMainFrame())
        frame->SetProgress(current, total, show, text);
}
