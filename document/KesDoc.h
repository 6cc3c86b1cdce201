#pragma once

#include "DocSelection.h"
#include "ThumbCache.h"

#include "database/CollectionDatabase.h"
#include "database/KesSet.h"
#include "database/PortfolioOperations.h"

#include "app/KesAppBase.h"

#include "platform/framework/Document.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <vector>

class CConfirmAllDlg;
class CHTMLExport;
class CMavEngine;
class CRangeHint;
class CRecordIDList;
struct BatchConversionSettings;

// The commands that open the document's windows.
inline constexpr unsigned ID_VIEW_THUMBNAILS = 27778;
inline constexpr unsigned ID_VIEW_GRID = 27779;
inline constexpr unsigned ID_ROW_REPORT = 27863;  // open or bring up the row report window
inline constexpr unsigned ID_VIEW_INFO_SHEET = 27780;
inline constexpr unsigned ID_VIEW_KEYWORDS = 27781;
inline constexpr unsigned ID_VIEW_FULL_IMAGE = 27782;
inline constexpr unsigned ID_RECORD_FILE_INFO = 27808;   // handled by the file operations
inline constexpr unsigned ID_OPEN_WITH_PROGRAM = 27819;  // handled by the file operations
inline constexpr unsigned ID_PORTFOLIOS = 27818;
inline constexpr unsigned ID_ADD_TO_PORTFOLIO = 27821;
inline constexpr unsigned ID_RELINK_FILES = 27811;
inline constexpr unsigned ID_MOVE_FILES = 27812;
inline constexpr unsigned ID_COPY_FILES = 27813;
inline constexpr unsigned ID_RENAME_FILES = 27814;
inline constexpr unsigned ID_DELETE_FILES = 27815;
inline constexpr unsigned ID_UPDATE_FROM_FILES = 27839;
inline constexpr unsigned ID_COLLECTION_INFO = 27851;
inline constexpr unsigned ID_ROTATE_0 = 27852;  // 27853, 27854 and 27855 for 90, 180 and 270 degrees
inline constexpr unsigned ID_SHOW_SELECTED_ONLY = 27797;
inline constexpr unsigned ID_WORD_COUNT = 27872;
inline constexpr unsigned ID_FILE_CONVERSION = 27900;
inline constexpr unsigned ID_LUMETTA_SLIDE_SHOW = 27905;
inline constexpr unsigned ID_SLIDE_SHOW = 27798;
inline constexpr unsigned ID_WEB_EXPORT = 27828;
inline constexpr unsigned ID_CARD_EXPORT = 27829;
inline constexpr unsigned IDS_TOO_MANY_INFO_SHEETS = 30317;
inline constexpr unsigned IDS_TOO_MANY_KEYWORD_WINDOWS = 30318;
inline constexpr unsigned IDS_TOO_MANY_FULL_IMAGES = 30319;
struct CollectionFileData;
class CPreviewFileDialog;
class CRecordInfoDlg;
class CRenameFileDlg;
class QFile;
struct MediaFacts;

namespace platform::framework {
class ChildFrame;
class CmdUI;
class Dialog;
class DocTemplate;
class View;
}  // namespace platform::framework

// The document of one open collection, or of one open portfolio of an open collection.
//
// A collection document owns the connection (m_db) and is in theApp.m_docList from a successful
// opening or creation until it is closed. A portfolio document has a master (the collection
// document), works on the master's connection through GetRootDatabase, is in exactly its
// master's m_portfolioDocs while open and never in m_docList; a collection has at most one open
// portfolio document per portfolio identifier. Its path name is the master's path name followed
// by "(Portfolio <name>)". The main record set always points at the root database, or at none
// once the document is closing. A document is torn down only when no operation uses it: a close
// that arrives while an operation runs asks the operation to stop and waits for the next idle
// pass.
class CKesDoc : public platform::framework::Document {
public:
    CKesDoc();
    ~CKesDoc() override;

    // ---- framework operations --------------------------------------------------------------
    // Reads (loading) or writes the collection file at `path`. A refused file leaves the
    // document as it was; the reason is in m_strFileError.
    bool Serialize(bool loading, const QString& path);
    // The full form of the path; the title is left as it is.
    void SetPathName(const QString& path, bool addToRecentFiles = true) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path);
    void OnCloseDocument() override;
    bool CanCloseFrame(platform::framework::ChildFrame* frame) override;
    // Never asks: a modified document is saved at once. Refused while an operation runs (the
    // operation is asked to stop), for the first five such requests of a run.
    bool SaveModified() override;
    // The check for other users' changes, for collections in server mode; called at idle time.
    // Also carries out a close that had to wait for an operation to end.
    void OnIdle();

    // ---- own operations ---------------------------------------------------------------------
    // Settles data source and driver, connects (or creates), opens the main record set, saves
    // the collection file when needed and sets the title.
    bool OpenDatabase(bool create);
    // The end of a new (`create`) or an opened collection file at `collectionPath`: opens its
    // database, saying why when that fails, then joins the list of open collections.
    bool OpenListedDatabase(const QString& collectionPath, bool create);
    bool OpenNewDatabase(const QString& collectionPath);
    bool OpenPortfolio(const QString& portfolioPath);
    CCollectionDatabase* GetRootDatabase();
    CKesDoc* GetRootDocument();  // the document that owns the root database
    // 0 found, 100 no data source of that name, -1 no ODBC environment, 1 a listing error.
    int GetDataSourceDriver(const QString& dataSource, QString& driver);
    // Dispatches an update hint: this document's own reaction, the other open documents of the
    // collection, then this document's views except the sender.
    void NotifyViews(platform::framework::View* pSender, platform::framework::LPARAM lHint, CRangeHint* pHint);

    // ---- thumbnail cache (ThumbCache.cpp) ---------------------------------------------------
    // The record's entry: a hit holds its image; with allocate a free or evicted entry whose
    // nRecordId differs from id (to be filled); null for a miss.
    ThumbCacheEntry* FindCacheSlot(std::int32_t id, bool allocate);
    // Takes ownership of image. File state and kind from path, else from the stored location.
    void FillCacheEntry(ThumbCacheEntry* entry, std::int32_t id, DIB* image, const QString* path);
    // The cached image (read from the database when load and not cached), owned by the cache;
    // with outBitmap also the display bitmap at "ThumbSize" (made on first request).
    DIB* GetThumbnail(std::int32_t id, bool load, QImage* outBitmap = nullptr);
    // Decodes stored thumbnail bytes into the record's entry; an undecodable image leaves the
    // entry as it was. Always true.
    bool CacheThumbnailData(std::int32_t id, const void* bytes, std::size_t count, const QString* path);
    // The file's facts (read from it unless `facts` holds them), location and thumbnail (made
    // at quarter turn `rotation`), then the thumbnail into the cache.
    // With `factsStored` the record holds the facts already: only location and thumbnail go.
    bool StoreThumbnail(std::int32_t id, const void* bytes, std::size_t count, const QString& path, int rotation,
                        const MediaFacts* facts, bool factsStored = false);
    bool StoreAndCacheThumbnail(std::int32_t id, const void* bytes, std::size_t count, const QString* path);
    bool StoreAndCacheThumbnailRaw(std::int32_t id, const void* bytes, std::size_t count, const QString* path);
    // Starts decoding the stored thumbnails of these records on other threads, those not cached
    // and not on their way already; the bytes are read here. GetThumbnail takes them. What is
    // decoding for other records goes.
    void PrefetchThumbnails(const std::vector<std::int32_t>& ids);
    void DropCacheEntry(std::int32_t id);  // -1: every entry (thumbnails decoding included)
    void RefreshFileInfo(std::int32_t id);  // -1: every entry
    void RefreshCaptions(std::int32_t id);  // -1: every entry
    void DropAllBitmaps();                 // this document's and its portfolio documents'
    bool IsRecordFilePresent(std::int32_t id);
    QString GetCaption(std::int32_t id, bool* sound, bool* video);

    // ---- adding files as records (KesDocAdd.cpp) ------------------------------------------
    // The intake: folders expanded, the Acquire dialog, then every confirmed file catalogued
    // with its name in the progress bar, a failure answered with skip, retry or stop, Esc
    // stopping after the current file. The number of files added (catalogued ones included).
    int AddFiles(const QStringList* files);
    // True when records may be added now: not busy, the collection file not read-only, and the
    // main set open and able to take new records.
    bool CanAddRecords() const;
    // Files dropped on one of the document's list windows: refused with a beep while an
    // operation runs; otherwise the main window comes to the front and AddFiles takes them.
    void AddDroppedFiles(const QStringList& paths);
    // The intake's cataloguing of confirmed files, as AddFiles does it after its dialog.
    // `workers` threads decode the pictures a few files ahead while this thread writes each
    // file's record in the order of the list (0: no threads, every file decoded here; -1: one
    // per core). The number of files added.
    int AddFileList(const QStringList& list, bool skipCatalogued, bool folderKeywords, bool fast, int workers = -1);
    // What decoding one file gives its record (made on any thread).
    struct DecodedFile;
    // Catalogues one file into record `id` (-1: a new record). The record (> 0); 0 when the
    // file is not catalogued (no picture where one was expected); -1 on failure, the reason in
    // m_strAddError. A failure leaves no record of its own behind. `decoded`, when it is of
    // this file, stands for decoding it here.
    std::int32_t AddImageFile(const QString& path, std::int32_t id, bool skipCatalogued, bool folderKeywords, bool fast,
                              DecodedFile* decoded = nullptr);
    // One pass: file facts (read from the file unless `facts` holds them), system fields,
    // thumbnail and location. The new record, or -1 (the reason in m_strAddError; the record is
    // taken back).
    std::int32_t AddFastRecord(const void* bytes, std::size_t count, const QString& path, int rotation, bool fromPicture,
                               const MediaFacts* facts);
    // Links a keyword to a record, making it in the master list when missing; with `ask` the
    // user confirms a new keyword and hears of failures.
    bool AddKeywordToRecord(std::int32_t id, const QString& keyword, bool ask);

    // ---- record navigation and the record's file (KesDocTools.cpp) ---------------------------
    // The first or last record of the visible list; -1 when it is empty.
    std::int32_t GetFirstId();
    std::int32_t GetLastId();
    // The record before or after `id` in the visible list; -1 when it is the first or last, or
    // not in the list.
    std::int32_t GetPrevId(std::int32_t id);
    std::int32_t GetNextId(std::int32_t id);
    // Reads the file again into the existing record (the intake with that identifier); on
    // failure message 107 with the path, and false. The record's windows are told.
    bool UpdateRecordFromFile(const QString& path, std::int32_t id);

    // ---- collection tools (KesDocTools.cpp) -----------------------------------------------------
    // The list positions of the selected records in range order; without a selection the
    // current record's; else none.
    std::vector<int> SelectedPositions() const;
    // Command 27839: each selected record whose file's dates or size differ from what the
    // record keeps is read again from its file; Esc stops.
    void OnUpdateFromFiles();
    // One record of that command: its file found through the volume table and, when it
    // differs from the record, read again (message 107 when that fails). A file that cannot be
    // found leaves the record alone. `counter` counts the records shown in the progress.
    void CheckRecordFile(int position, int& counter, int total);
    // Command 27851: the collection information dialog on the root collection; changed texts
    // are written back.
    void OnCollectionInfo();
    // Commands 27852 to 27855: the rotation of the record of an active record window, else of
    // the selected records. False when some record could not be written; every record handled
    // is announced.
    bool SetRotation(int degrees);
    void OnUpdateRotation(platform::framework::CmdUI& ui, int degrees);
    // Command 27797: only the selected records stay in the visible list, in their order.
    void OnShowSelectedOnly();
    // Command 27872: the words of the selected records' text fields and long texts, and the
    // number of keywords, in the text report dialog. Esc shows nothing.
    void CountWords();
    // Adds one record's words: per text column that is not a system column, and of its long
    // texts. False when the record cannot be reached.
    bool CountRecordWords(std::int32_t id, std::vector<long>& columnWords, long& longTextWords);
    // How the collection information and text report dialogs are run: DoModal, or the runner
    // when one is set (tests drive the dialog and return its result).
    using ToolDialogRunner = std::function<int(platform::framework::Dialog& dialog)>;
    static void SetToolDialogRunner(ToolDialogRunner runner);

    // The default extension list: messages 5 and 8 joined by ';'.
    static QString DefaultExtensionList();
    // Replaces every folder entry of the list ("/" included) by the files found in it and below
    // it whose extension is in `extensions` (empty: the default list); they follow the entries
    // that are not folders. Esc stops; the files found until then are kept.
    static void ExpandFolders(QStringList& list, const QString& extensions);
    // One folder, then its subfolders: files of a folder come before those of its subfolders,
    // each level in name order. A folder whose real path is in `visited` is skipped, so a link
    // back up the tree is followed once; one that cannot be read is left out. False when Esc
    // was pressed.
    static bool ScanFolder(const QString& folder, QSet<QString>& visited, QStringList& found, const QString& extensions);
    // The file name's extension (from its last '.', which must not be its first character) is
    // one of the list's patterns, ignoring case, or the list holds "*.*".
    static bool MatchesExtensionList(const QString& fileName, const QString& extensions);
    // The folder names of a path that become keywords: every non-empty name between two
    // separators below the deepest of the skipped folders that holds the path; the file name
    // is not one. Without a list, the folders skipped are the mount point of the path's file
    // system and the user's home folder.
    static QStringList FolderKeywords(const QString& path);
    static QStringList FolderKeywords(const QString& path, const QStringList& skippedFolders);

    // ---- the catalogued files themselves (KesDocFiles.cpp) ------------------------------------
    // Fills the work lists (m_filePaths, m_fileVolumes, m_fileIds) from the selection, or from
    // the current record when nothing is selected; Esc, or a record whose file cannot be
    // gathered (message 30324), leaves them empty.
    void CollectSelectedFiles();
    // Appends one record's stored file to the work lists (a record without a location is
    // left out); false when its location, or while sizes are counted its file, cannot be read.
    bool AddRecordFile(std::int32_t id);
    // Commands 27812 and 27813: the collected files moved or copied to a folder the user picks.
    void CopyOrMoveFiles(bool move);
    // One file; false ends the batch. The file is found through the volume table first; it is
    // never copied onto itself, a move never replaces a file, and the record follows a moved
    // file (or, with `pointToCopies`, a copy) only once the file is in place.
    bool CopyOrMoveFile(bool move, bool pointToCopies, const QString& path, const QString& volumeName, std::int32_t id,
                        const QString& folder);
    enum class CopyResult { Copied, Declined, Failed };
    // Copies an open file to `target` through a complete temporary copy in the target's
    // folder. `forMove` keeps times and mode and never replaces; otherwise an existing target
    // is replaced after the user agrees (30326), else Declined. Failed with `error` set.
    CopyResult CopyFileData(QFile& source, const QString& target, QString& error, bool forMove = false);
    void OnDeleteFiles();   // 27815: the files go to the trash, the records stay
    void OnRenameFiles();   // 27814
    void OnRelinkFiles();   // 27811
    void RelinkSelectedFiles();
    // One record found again: in the folders in order, else through the file dialog. False
    // ends the batch. A portfolio hands the record to its collection.
    bool RelinkRecordFile(std::int32_t id, int index, int total, const QStringList& folders, bool reRead);
    void OnRecordFileInfo();  // 27808
    // Opens the record's file with the desktop's program for its type; nothing that runs code
    // of its own is opened. False when busy, without a location or without a program.
    bool OpenWithProgram(std::int32_t id);
    bool HasSelectionOrCurrent() const;
    // How the file commands ask (tests script them); an unset member shows its dialog.
    struct FileDialogScript {
        std::function<QString(int mode, bool& pointToCopies)> destination;  // empty: cancelled
        std::function<bool(QStringList& folders, bool& reRead)> folders;   // false: cancelled
        std::function<int(CPreviewFileDialog& dialog)> locate;               // IDOK with the file chosen
        std::function<int(CRenameFileDlg& dialog)> rename;
        std::function<void(CRecordInfoDlg& dialog)> info;
        std::function<QString(bool save)> keywordList;                      // empty: cancelled
    };
    static void SetFileDialogScript(FileDialogScript script);
    static const FileDialogScript& GetFileDialogScript();
    // Sizes of collected files are counted only while copy or move collects.
    static bool s_bCountFileSizes;
    static std::int64_t s_nCollectedBytes;

    // ---- file conversion and launchers (KesDocConvert.cpp, views/KesDocSlideShow.cpp,
    //      output/KesDocExport.cpp) ------------------------------------------------------------
    // Command 27900: the selected records' files converted by the batch conversion settings.
    void OnFileConversion();
    // One file; false ends the command. The questions remember a yes or no to all.
    bool ConvertRecordFile(CConfirmAllDlg& overwrite, CConfirmAllDlg& overlap, const BatchConversionSettings& settings,
                           int index, const QString& path, const QString& volumeName, std::int32_t id);
    // Command 27905: the selected records' files handed to the outside slide-show program.
    void OnLumettaSlideShow();
    // "lumetta32.exe" in an absolute folder of PATH; empty when there is none.
    static QString LumettaProgramPath();
    void OnSlideShow();   // 27798: the built-in slide show of this document
    void OnWebExport();   // 27828: the web-site export wizard, then the site
    void OnCardExport();  // 27829: the image card dialog, stand-alone
    // The records an export takes: the selected ones of the visible list, else all of it.
    CRecordIDList ExportRecordIds();
    // How the conversion and export dialogs are asked (tests script them); an unset member
    // shows the dialog. `settings`: true after OK, with the batch conversion's values.
    struct ExportScript {
        std::function<bool(BatchConversionSettings& settings)> settings;
        std::function<int(CHTMLExport& exporter, CCollectionDatabase* db, CRecordIDList& ids)> wizard;
        std::function<bool(CHTMLExport& exporter, CCollectionDatabase* db, const CRecordIDList& ids)> generate;
        std::function<int(CMavEngine& engine, CCollectionDatabase* db, CRecordIDList& ids, bool standalone)> card;
    };
    static void SetExportScript(ExportScript script);
    static const ExportScript& GetExportScript();

    // ---- keyword lists and the clipboard (KesDocClipboard.cpp) --------------------------------
    // Paste modes: every pasted value replaces; only empty values are filled; only pasted values
    // that are not empty are written.
    static constexpr int PASTE_INTO_EMPTY = 0, PASTE_OVERWRITE = 1, PASTE_NON_EMPTY = 2;
    void OnImportKeywordList();  // 27832: every keyword of a list file into the master list
    void OnExportKeywordList();  // 27831: the master list into a list file
    void OnCopyRecord();         // 27810: the current record of the selection
    // The main set's current record on the clipboard as "KES_RECORD".
    void CopyRecordToClipboard();
    // The clipboard's record into the main set's current record; false without one, for a
    // damaged block and when the record cannot be saved (told).
    bool PasteRecord(int mode);
    // Into every selected record, else the current one; stops at the first failure or Esc.
    void PasteRecordIntoSelection(int mode);
    void OnPasteNewRecord();     // 27858: a blank record filled from the clipboard
    // The clipboard's keywords linked to a record, or (id < 1) to every selected record; the
    // keywords are made in the master list when missing.
    void PasteKeywords(std::int32_t id);
    bool CanPasteRecord() const;

    // ---- creating and deleting records (KesDocRecords.cpp) -----------------------------------
    // n blank records with consecutive identifiers (a portfolio: made in its collection and
    // appended here); the first of them, or <= 0.
    std::int32_t AddNewRecords(int n);
    // The views' new-record command.
    void NewRecord();
    // Deletes the selected records (a portfolio: detaches them), or the current one; true when
    // every record asked for was processed.
    bool DeleteSelectedRecords(bool confirm);
    // Calls back with a record identifier: the current record's when nothing is selected,
    // else every selected one, range by range in ascending order.
    void ForEachSelected(const std::function<void(std::int32_t id)>& callback);

    // ---- dragging records (KesDocDrag.cpp) --------------------------------------------------
    // The dragged records were dropped on this document's window from another document: a
    // portfolio appends them, a collection copies them in. The drag globals end empty.
    void DropRecords();
    // The dragged records were dropped inside this document before list position `target`:
    // a portfolio is reordered; a collection keeps its order.
    void MoveDraggedRecords(int target);
    // The files of records that exist, in the order given (stored locations resolved through
    // the volume table); records without a file, or whose file is missing, are left out.
    QStringList ExistingRecordFiles(const std::vector<std::int32_t>& ids);
    // The drag left this document for the main window's background: a portfolio detaches
    // the dragged (selected) records without asking.
    void EndDragOut();

    // A record arrived in this document: its cache entry goes, the portfolio documents of a
    // collection read their sets again, and HINT_RECORD_ADDED, HINT_MAKE_CURRENT are sent.
    void RecordArrived(std::int32_t id);
    // The same for several records: the portfolio documents read their sets once. With
    // `together`, a run of consecutive identifiers is announced as one range
    // {HINT_RECORD_ADDED, first, last}, then HINT_MAKE_CURRENT for its last record.
    void RecordsArrived(const std::vector<std::int32_t>& ids, bool together = false);

    // ---- copying records and the field labels (KesDocCopy.cpp) -------------------------------
    // Copies records of `source`'s collection into this one, after asking (message 30241); out
    // receives the new identifiers (from the same collection: the identifiers themselves, and
    // nothing is copied). False when the user said no or the copy failed.
    bool CopyRecordsBetweenDocuments(CKesDoc* source, const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& out);
    // Appends records of `source`'s collection to this portfolio document, those already in it
    // left out; records of another collection are copied into this collection first. Unless
    // quiet each one arrives with its hints.
    bool AddIdsToPortfolio(CKesDoc* source, const std::vector<std::int32_t>& ids, bool quiet);
    // The field labels command: the dialog on the collection document, then the labels stored
    // in one transaction and every window of the collection told.
    void OnFieldLabels();
    bool CanEditFieldLabels();  // not busy, and the collection file is not read-only
    // How the field labels dialog is asked: true after OK. The default shows CFieldLabelsDlg
    // over the main window. Tests script it.
    using FieldLabelsRunner = std::function<bool(CKesDoc* collection)>;
    static void SetFieldLabelsRunner(FieldLabelsRunner runner);

    // ---- portfolio commands (KesDocPortfolios.cpp) -------------------------------------------
    // Command 27818: the portfolio manager on the collection, then the chosen portfolio opened.
    void OnPortfolios();
    // Command 27821: the selected records (or the current one) appended to a portfolio chosen
    // in the manager, which is opened for it.
    void OnAddToPortfolio();
    // A collection document, not busy, its file not read-only, its main set updatable, and a
    // selection or a current record.
    bool CanAddToPortfolio() const;
    // Opens the collection's portfolio of that name (or finds it open) and moves its window
    // 20 pixels right and down, or restores it when minimised. The document, or null.
    CKesDoc* OpenPortfolioNamed(const QString& name);
    // How the portfolio manager is asked: true after OK with the chosen name. The default
    // shows CPortfolioDlg on the collection over the main window. Tests script it.
    using PortfolioChooser = std::function<bool(CKesDoc* collection, bool chooseMode, QString* chosen)>;
    static void SetPortfolioChooser(PortfolioChooser chooser);

    // ---- finding and sorting (KesDocSearch.cpp) ---------------------------------------------
    // Commands 27793 to 27796: the criteria search, the keyword search, the sort, and showing
    // every record again. Each search ends with the selection emptied, the first record current
    // and every view reloaded.
    void OnFind();
    void OnKeywordSearch();
    void OnSort() { SortRecords(); }
    void SortRecords();
    void OnShowAll();
    // Closes the Info Sheet and keyword windows of this document before a search replaces the
    // list; false when one of them refused to close.
    bool CloseRecordWindows();
    // Has the record windows save their edits: those in `frame` only, or (null) every one of
    // this document and of its portfolio documents. False when one could not.
    bool SaveRecordWindows(platform::framework::ChildFrame* frame);

    // ---- CSV exchange (KesDocCsv.cpp) ---------------------------------------------------------
    // Command 27825: the selected records, or every record of the visible list when none is
    // selected, into a CSV file the user names.
    void OnExportCsv();
    // Writes the records (in this order) as CSV lines; the number written, -1 when the file
    // cannot be made. Stops at a record that cannot be read (message 30244) and on Esc.
    int ExportCsvFile(const QString& path, const std::vector<std::int32_t>& ids);
    // Command 27824: the lines of a CSV file the user picks become new records of the
    // collection (a portfolio's go to its collection).
    void OnImportCsv();
    bool CanImportCsv();
    // Imports the lines of a CSV file as new records of the root collection, in transactions
    // of KES_CSV_BATCH_ROWS rows with a save point per row; the number of records imported, -1
    // when the file cannot be opened. A row that cannot be stored stops the import (message
    // 170 naming its line); values a field refuses or cuts are named by line and column.
    int ImportCsvFile(const QString& path);

    // ---- exchange files and old collections (KesDocExchange.cpp) ------------------------------
    // Command 27806: an exchange file the user picks, imported with its collection information.
    void OnImportExchangeFile();
    bool CanImportExchangeFile();
    // Imports an exchange file into this document; message 170 on failure.
    bool ImportKst(const QString& path);
    // Copies the old collection, has the outside converter write an exchange file of the copy,
    // makes the new collection beside the old one and imports the file into it; on success
    // `path` names the new collection file. Without the converter (looked for beside the
    // program only) message 30482.
    bool ConvertOldCollection(QString& path);
    // Where the converter is looked for: "exporter.exe" beside the program. Tests name another.
    static QString OldFormatConverterPath();
    static void SetOldFormatConverterPath(const QString& path);

    // ---- other windows of the document (KesDocRecordWindows.cpp) -----------------------------
    // Commands 27778 and 27779: the thumbnail grid and the grid list, one of each per
    // document; a new one opens at the top record of the other.
    void OnViewThumbnails();
    void OnViewGrid();
    void OnRowReport();  // the document's one row report window
    // Commands 27780 to 27782: the record windows of the current or the selected records, at
    // most "RecViews" ("FullViews" for full images) at once, the first selected on top.
    void OpenRecordWindows(unsigned command);
    void OnViewInfoSheet() { OpenRecordWindows(ID_VIEW_INFO_SHEET); }
    void OnViewKeywords() { OpenRecordWindows(ID_VIEW_KEYWORDS); }
    void OnViewFullImage() { OpenRecordWindows(ID_VIEW_FULL_IMAGE); }
    // One record window for the record at a list position: reused or opened.
    void OpenInfoSheetAt(int position);
    void OpenKeywordsAt(int position);
    void OpenRecord(int position);
    // The first view of this document in a kind's window list (theApp.m_thumbViews, ...);
    // with activate its frame comes to the front with it as the active view.
    platform::framework::View* ActivateViewOfClass(const std::list<QWidget*>& kind, bool activate);
    // For the close-view commands: the document's number of views, and the thumbnail window
    // opened when at most one is left, so that closing the last list leaves it open.
    int ViewCount() const;
    void OpenThumbnailsIfLast();

    bool IsPortfolio() const { return m_pMaster != nullptr; }
    // The progress bar of the main window, when there is one.
    static void ShowProgress(long current, long total, bool show, const QString& text = QString());
    bool IsClosePending() const { return m_bClosePending; }

    // How the data source chooser is asked: true with the chosen name, false after Cancel.
    // The default shows CDataSourceDlg over the main window. Tests script it.
    using DataSourceChooser = std::function<bool(QString* name)>;
    static void SetDataSourceChooser(DataSourceChooser chooser);
    // The process-wide count of close requests refused because an operation ran.
    static int BusyRefusals();
    static void ResetBusyRefusals();

    // Splits a portfolio path "<collection>(Portfolio <name>)" (or "(PORTFOLIO "): the last
    // marker of the path, which the path's final ")" closes; the name is everything between.
    // False when the path does not end so, or no file name stands right before the marker.
    static bool SplitPortfolioPath(const QString& path, QString* collectionPath, QString* portfolioName);
    static bool IsPortfolioPath(const QString& path);  // SplitPortfolioPath would succeed
    // "<collection>(Portfolio <name>)", the path SplitPortfolioPath takes apart.
    static QString MakePortfolioPath(const QString& collectionPath, const QString& portfolioName);
    // The title of a collection file path: the file name without folder and extension; a dot
    // or slash in first place stays.
    static QString TitleFromPath(const QString& path);

    // ---- members ----------------------------------------------------------------------------
    CCollectionDatabase m_db;               // the connection (collection documents only)
    CKesSet m_mainSet;                      // the records this document shows
    CKesDoc* m_pMaster = nullptr;           // a portfolio document's collection document
    std::vector<CKesDoc*> m_portfolioDocs;  // open portfolio documents (collection documents only)
    std::int32_t m_nWindowRecord = 0;       // the record a record window being opened shows
    QVector<std::uint16_t> m_gridColumnOrder;   // grid list columns, field numbers of the main set
    QVector<std::uint16_t> m_gridColumnWidths;  // their widths in pixels, parallel to the order
    bool m_bReadOnly = false;               // the collection file was read-only when last opened or saved
    QStringList m_filePaths;                // file operations: full paths of the selected records' files
    QStringList m_fileVolumes;              // their volume names
    QVector<std::uint32_t> m_fileIds;       // their record identifiers
    bool m_bOldFileVersion = false;         // a collection file of the oldest readable version was read
    bool m_bNotifying = false;              // a hint is being dispatched
    bool m_bReadOnlyWarned = false;         // message 15 was shown for this document
    std::uint32_t m_dwLastChangeCheck = 0;  // tick of the last check for other users' changes
    QString m_strAddError;                  // why the last file addition failed
    QString m_strFileError;                 // why the collection file was refused or not written
    CDocSelection m_selection{this};        // positions selected in the visible list
    ThumbCacheEntry m_thumbCache[KES_THUMB_CACHE_SIZE];  // the thumbnails shown last
    std::map<std::int32_t, std::future<PrefetchedThumb>> m_thumbPrefetch;  // decoding elsewhere, by record
    int m_nCacheVictim = 0;                 // way evicted last, shared by every set

private:
    void RegisterSearchCommands();
    void RegisterRecordWindowCommands();
    // What the record-window commands differ in.
    struct RecordWindowKind {
        platform::framework::DocTemplate* pTemplate;  // null: the window kind is not available
        std::list<QWidget*>* pWindows;                // open windows of the kind
        int nLimit;                                   // windows opened at once at most
        unsigned nLimitMessage;                       // shown when more are selected
        bool bRestoreCurrent;                         // the current position is set back after
    };
    static RecordWindowKind RecordWindowKindOf(unsigned command);
    void OpenRecordWindowAt(unsigned command, int position);
    void OpenListWindow(platform::framework::DocTemplate* pTemplate, const std::list<QWidget*>& kind,
                        const std::list<QWidget*>& other);
    // The list changed as a whole: selection emptied, first record current, views reloaded.
    void ShowNewList();
    void AppendToDocList();
    void RemoveFromDocList();
    // Takes the contents of a collection file, keeping only what may reach a statement or a
    // connection; true when something was left out (the file is then written again).
    bool TakeFileData(const CollectionFileData& data);
    CollectionFileData MakeFileData() const;
    // A portfolio document no longer tied to its master (the master goes first).
    void DetachFromMaster();
    // The master's portfolio documents, detached (while the program ends) or closed.
    void CloseOrDetachPortfolios(bool detachOnly);
    // Reopens the main record set on its kept SQL, closed when that fails.
    bool ReopenMainSet();
    // The reaction of this document to a hint; false when the document is going away.
    bool ProcessHint(platform::framework::View* pSender, CRangeHint* pHint);
    bool WarnReadOnly(const QString& path);  // message 15 once; always false
    // The record's stored location and where it is now (empty on an absent volume); false
    // when the record has no stored location.
    bool ResolveRecordPath(std::int32_t id, QString& stored, QString& resolved);

    // The record as AddImageFile completes it: camera tags, thumbnail, facts, location, bit 9.
    // `factsStored`: the record was made with the file's facts already.
    bool CompleteImageRecord(std::int32_t id, const QString& path, const DecodedFile& decoded, bool factsStored);
    // A new record made with the file's system fields in one insert, entered into the lists as
    // AddNewRecords enters its records; the identifier, or -1.
    std::int32_t AddRecordOfFile(const QString& path, const DecodedFile& decoded);
    // The bookkeeping of records just made in this collection: cache entries of the
    // identifiers dropped, the portfolio windows told.
    void NewRecordsMade(std::int32_t first, int n);
    // Takes back a record made for a file that could not be added.
    void TakeBackRecord(std::int32_t id);
    // Tells the views of one new record and makes it the current one.
    void AnnounceNewRecord(std::int32_t id);

    void RegisterRecordCommands();  // the commands of KesDocCopy.cpp
    void RegisterPortfolioCommands();
    bool ChoosePortfolio(bool chooseMode, QString* chosen);
    void RegisterCsvCommands();     // the commands of KesDocCsv.cpp
    void RegisterExchangeCommands();  // the commands of KesDocExchange.cpp
    void RegisterFileCommands();    // the commands of KesDocFiles.cpp
    void RegisterClipboardCommands();  // the commands of KesDocClipboard.cpp
    void RegisterToolCommands();    // the commands of KesDocTools.cpp
    // The records the rotation commands turn (forCheck: the one whose rotation is shown checked).
    std::vector<std::int32_t> RotationRecords(bool forCheck) const;
    void RegisterConversionCommands();  // the commands of KesDocConvert.cpp
    // The record's location and system fields for a file now at `path`, together; false with
    // the reason in `error`. With `sameContent` (a moved or renamed file) the image facts are
    // kept from the record instead of being read from the file again.
    bool WriteFileLocation(std::int32_t id, const QString& path, QString& error, bool sameContent = false);
    void RecordChanged(std::int32_t id);  // HINT_RECORD_CHANGED for one record

    QString m_strConvertedFrom;    // an old collection this document was converted from
    QString m_strConvertedTo;      // the collection file it was converted into
    bool m_bClosePending = false;  // closing waits for the running operation to end
    bool m_bListed = false;        // in theApp.m_docList
};

// The strings of the collection document.
inline constexpr unsigned IDS_COLLECTION_READ_ONLY = 15;
inline constexpr unsigned IDS_IMPORT_KST_FAILED = 170;
inline constexpr unsigned IDS_NEW_COLLECTION_DB_ERROR = 30223;
inline constexpr unsigned IDS_NEW_COLLECTION_ERROR = 30224;
inline constexpr unsigned IDS_COLLECTION_FILE_STATUS = 30225;
inline constexpr unsigned IDS_OPEN_COLLECTION_ERROR = 30227;
inline constexpr unsigned IDS_OPEN_COLLECTION_DB_ERROR = 30228;
inline constexpr unsigned IDS_OPEN_COLLECTION_DATA_SOURCE = 30229;
inline constexpr unsigned IDS_DATA_SOURCE_INVALID = 30230;
inline constexpr unsigned IDS_DATA_SOURCE_NOT_MADE = 30233;
inline constexpr unsigned IDS_DATA_SOURCES_NOT_LISTED = 30235;
inline constexpr unsigned IDS_TABLE_NOT_OPENED = 30238;
inline constexpr unsigned IDS_PORTFOLIO_NOT_FOUND = 30240;
inline constexpr unsigned IDS_KEYWORD_SEARCH_FAILED = 30312;
inline constexpr unsigned IDS_FIND_FAILED = 30315;
inline constexpr unsigned IDS_SORT_FAILED = 30320;
inline constexpr unsigned IDS_RECORD_LIST_CAPTION = 30321;  // caption of the sort and keyword-search failures
inline constexpr const char* kNoRecordsFoundText = "No records found";
inline constexpr unsigned IDS_CONFIRM_COPY_RECORDS = 30241;   // formatted with the count and both paths
inline constexpr unsigned IDS_COPY_RECORDS_FAILED = 30322;
inline constexpr unsigned ID_FIELD_LABELS = 27802;
inline constexpr unsigned IDS_COLLECTION_FILE_DAMAGED = 30480;
inline constexpr unsigned IDS_COLLECTION_FILE_NOT_SAVED = 30481;
inline constexpr unsigned IDS_OLD_COLLECTION_UNAVAILABLE = 30482;

// The exchange commands and their strings.
inline constexpr unsigned ID_IMPORT_EXCHANGE_FILE = 27806;
inline constexpr unsigned ID_IMPORT_CSV = 27824;
inline constexpr unsigned ID_EXPORT_CSV = 27825;
inline constexpr unsigned IDS_IMPORTING_CSV = 194;
inline constexpr unsigned IDS_EXPORTING_CSV = 195;
inline constexpr unsigned IDS_NOT_EXCHANGE_FILE = 30216;
inline constexpr unsigned IDS_NOTHING_TO_EXPORT = 30243;
inline constexpr unsigned IDS_EXPORT_RECORD_UNREADABLE = 30244;  // formatted with the records written
inline constexpr unsigned IDS_STOP_IMPORT_CAPTION = 30279;
inline constexpr unsigned IDS_STOP_IMPORT = 30280;
inline constexpr unsigned IDS_IMPORTING_KEYWORDS = 30281;
inline constexpr unsigned IDS_IMPORTING_RECORDS = 30282;
inline constexpr unsigned IDS_IMPORTING_FILE_DATA = 30283;
inline constexpr unsigned IDS_IMPORTING_KEYWORD_LINKS = 30284;
inline constexpr unsigned IDS_EXCHANGE_FILE_FILTER = 30316;
inline constexpr unsigned IDS_CSV_LINE_FAILED = 31040;      // line, reason, records imported
inline constexpr unsigned IDS_CSV_VALUES_NOT_TAKEN = 31041; // the list of values
inline constexpr unsigned IDS_CSV_NOT_WRITTEN = 31042;      // path, reason
inline constexpr unsigned IDS_CSV_NOT_READ = 31043;         // path, reason
inline constexpr unsigned IDS_CSV_VALUE_REFUSED = 31044;    // line, field
inline constexpr unsigned IDS_CSV_VALUE_CUT = 31045;        // line, field
inline constexpr unsigned IDS_CSV_MORE_VALUES = 31046;      // how many more
inline constexpr unsigned IDS_EXCHANGE_WHAT_STAYED = 31047; // records, with file data, with keyword links
// Rows of a CSV import made permanent together.
inline constexpr int KES_CSV_BATCH_ROWS = 256;

// The strings of adding, creating and deleting records.
inline constexpr unsigned IDS_DEFAULT_IMAGE_EXTENSIONS = 5;   // the first half of the default extension list
inline constexpr unsigned IDS_DEFAULT_MEDIA_EXTENSIONS = 8;   // its second half
inline constexpr unsigned IDS_THUMBNAIL_EXCEPTION = 30296;    // making a thumbnail failed unexpectedly
inline constexpr unsigned IDS_NEW_RECORD_FAILED = 30302;
inline constexpr unsigned IDS_CONFIRM_DETACH = 30303;         // formatted with the number of records
inline constexpr unsigned IDS_CONFIRM_DELETE = 30304;         // formatted with the number of records
inline constexpr unsigned IDS_DETACHING_RECORDS = 30305;
inline constexpr unsigned IDS_DELETING_RECORDS = 30306;
inline constexpr unsigned IDS_RECORDS_PROCESSED = 30308;      // formatted with the number processed
inline constexpr unsigned IDS_ADD_FILES_FILTER = 30309;       // formatted with the default extension list
inline constexpr unsigned IDS_ADD_FILES_TITLE = 30310;
inline constexpr unsigned IDS_ADDING_FILES = 30311;
inline constexpr unsigned IDS_KEYWORD_CAPTION = 30383;
inline constexpr unsigned IDS_CREATE_KEYWORD = 30384;         // formatted with the keyword
inline constexpr unsigned IDS_KEYWORD_NOT_CREATED = 30385;    // formatted with the keyword
inline constexpr unsigned IDS_KEYWORD_NOT_LINKED = 30386;     // formatted with the keyword
inline constexpr unsigned IDS_RECORD_NOT_UPDATED = 107;       // the file's path, the reason

// Bytes allowed beyond the image's own save size when a thumbnail is written to memory.
inline constexpr int KES_THUMB_SAVE_SLACK = 61440;
// Side in pixels of the type icon that stands for a file without a picture.
inline constexpr int KES_FILE_ICON_SIZE = 32;

// The words of a text: runs of characters between the word-count delimiters (blanks, line
// ends, tabs and most punctuation); 0 for an empty text.
int CountTextWords(const QString& text);

// A folder and a name with one '/' between them (none added when the folder ends in one).
QString JoinPath(const QString& folder, const QString& name);

// Raises the application's modal-depth counter for its lifetime: the views' idle work waits
// while a dialog or an operation of the document holds the screen.
class CModalDepthScope {
public:
    CModalDepthScope() { ++KesApp().m_nModalDepth; }
    ~CModalDepthScope() { --KesApp().m_nModalDepth; }
    CModalDepthScope(const CModalDepthScope&) = delete;
    CModalDepthScope& operator=(const CModalDepthScope&) = delete;
};

// Pixels a portfolio window is moved right and down when the portfolio commands open it.
inline constexpr int kPortfolioWindowShift = 20;

// Close requests refused while an operation runs, per run, before a close is let through.
inline constexpr int KES_BUSY_CLOSE_REFUSALS = 5;
// Milliseconds between two checks for other users' changes.
inline constexpr std::uint32_t KES_CHANGE_CHECK_INTERVAL = 3000;
