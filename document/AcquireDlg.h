#pragma once

#include "media/Twain.h"
#include "platform/framework/Dialog.h"

#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CAcquireDlg;
class CPreviewWnd;
class QComboBox;
class QFileSystemModel;
class QItemSelectionModel;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QTreeView;

// The scanning session of the Acquire dialog: every page the source delivers is saved to a
// file the user names in a save dialog, and the file joins the dialog's list of files to add.
// The save dialog proposes the last name with its number increased and remembers its choices
// in "Scan Save As Dialog". A page is written in the format its file's extension names.
class CAcquireTwain : public CTwain {
public:
    static constexpr const char* SECTION = "Scan Save As Dialog";
    static constexpr unsigned IDS_SAVE_FILTER_FIRST = 16;  // strings 16..23 make the save filter
    static constexpr unsigned IDS_SAVE_FILTER_LAST = 23;
    static constexpr int kJpegQuality = 100;

    explicit CAcquireTwain(CAcquireDlg& dlg);

    // The name proposed after `title`: its trailing digits increased by one and kept at least
    // as wide (image000 -> image001, scan9 -> scan10, page999 -> page1000); a title without
    // trailing digits stays as it is.
    static QString NextFileName(const QString& title);
    // The format a page is saved in under a file of this extension (bmp, jpg, tif, png, ...);
    // JPEG for an extension that names no format the image object writes.
    static int SaveFormatFor(const QString& extension);
    // The concatenated filter of the save dialog ("text|patterns|" pairs).
    static QString SaveFilter();

    int m_nErrorStage = -1;  // the stage of the last OnError since the scan began; -1 none

protected:
    void OnImage(QByteArray dib) override;
    void OnError(int stage) override { m_nErrorStage = stage; }

private:
    bool AskSavePath(QString& path);

    CAcquireDlg& m_dlg;
};

// Reads the items of the Acquire dialog's file list in view order: every folder and file of
// the folder shown, whether it is a folder and whether it is selected.
class CShellViewItems {
public:
    CShellViewItems(const CAcquireDlg& dlg, bool wantPaths);

    bool Next();  // true while items remain; the members then describe the item just read

    QString m_strFolder;     // the folder shown
    int m_nCount = 0;        // items in the list
    int m_nNext = 0;         // index of the next item
    QString m_strPath;       // the item's full path (when paths were asked for)
    bool m_bFolder = false;  // the item is a folder
    bool m_bSelected = false;

private:
    const QFileSystemModel* m_pModel;
    const QItemSelectionModel* m_pSelection;
    QModelIndex m_root;
    bool m_bWantPaths;
};

// The Acquire dialog: a file browser beside the list of files to add, a preview, the intake
// options and scanning pages into files. The caller's list is shown when the dialog opens and
// receives the confirmed list.
//
// Contract used by the document's intake (CKesDoc::AddFiles): construct with the caller's
// list, the filter ("text|patterns|" pairs) and the parent; set m_bFastAdd; DoModal() gives
// 1 (IDOK) once the list was confirmed with button 1307, 2 otherwise; then read *files,
// m_bSkipCatalogued, m_bFolderKeywords and m_bFastAdd.
//
// Invariants: the list of files to add never holds an empty entry nor two equal entries
// (paths that differ only in case are different files); 1307 and 1043 are enabled exactly when it is not empty. The
// browser shows one folder at a time, its subfolders and the files its file type (or a typed
// pattern) lets through. Enter and double clicks on files add them; only 1307 closes with OK.
class CAcquireDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 1648;
    static constexpr int IDC_FILE_LIST = 1286;     // files to add
    static constexpr int IDC_CONFIRM = 1307;       // confirm the list
    static constexpr int IDC_SKIP_CATALOGUED = 1272;
    static constexpr int IDC_FOLDER_KEYWORDS = 1173;
    static constexpr int IDC_FAST_ADD = 1731;
    static constexpr int IDC_PREVIEW_PLACEHOLDER = 1270;
    static constexpr int IDC_PREVIEW = 1001;       // check box: preview the selected file
    static constexpr int IDC_ADD = 1021;           // add the selected files
    static constexpr int IDC_ADD_ALL = 1042;       // add every file of the folder
    static constexpr int IDC_ADD_FOLDERS = 1294;   // add the matching files of the selected folders
    static constexpr int IDC_REMOVE = 1022;        // remove the selected entries
    static constexpr int IDC_REMOVE_ALL = 1043;
    static constexpr int IDC_SCAN = 1309;
    // The browser.
    static constexpr int IDC_LOOK_IN_LABEL = 1091;
    static constexpr int IDC_LOOK_IN = 1137;       // combo: the folder shown and its parents
    static constexpr int IDC_UP = 40961;           // button: the parent folder
    static constexpr int IDC_BROWSER = 1120;       // the folder's items
    static constexpr int IDC_FILE_NAME = 1152;     // edit: names, patterns or a folder to go to
    static constexpr int IDC_FILE_TYPE = 1136;     // combo: the filter's file types

    static constexpr unsigned IDS_LOOK_IN = 30265;           // text of label 1091
    static constexpr unsigned IDS_NO_SOURCE_MANAGER = 197;   // the scanner service cannot be opened
    static constexpr unsigned IDS_NO_SOURCE = 198;           // the source cannot be opened or enabled

    static constexpr const char* SECTION = "Acquire Dialog";  // "Folder": the folder shown first

    CAcquireDlg(QStringList* files, const QString& filter, QWidget* parent = nullptr);
    ~CAcquireDlg() override;

    int DoModal() override;
    void SetTitle(const QString& title) { m_strTitle = title; }  // the caption; else the template's

    bool m_bSkipCatalogued = false;  // check box 1272, read on confirmation
    bool m_bFolderKeywords = false;  // check box 1173, read on confirmation
    bool m_bFastAdd = false;         // check box 1731, exchanged with the dialog data

    // Replaces the folders of a list by the files in and below them whose extension is in
    // the extension list (empty: the default list). The document's folder expansion unless
    // the caller gives another.
    using FolderExpander = std::function<void(QStringList& paths, const QString& extensions)>;
    FolderExpander m_expandFolders;

    // Appends a path unless it is empty or listed already (the same text, case included).
    bool AddToList(const QString& path);
    void OnAddSelected();
    void OnAddAll();
    void OnAddFolders();
    void OnRemove();
    void OnRemoveAll();
    void OnConfirm();
    void OnScan();
    // Shows a folder in the browser; false when it is not an existing folder.
    bool SetFolder(const QString& folder);
    QString GetFolder() const { return m_strFolder; }

    QListWidget* FileList() const;          // 1286
    QTreeView* Browser() const { return m_pBrowser; }
    QFileSystemModel* BrowserModel() const { return m_pModel; }

    CAcquireTwain m_twain;
    QStringList* m_pFiles;                  // the caller's list, in and out
    QString m_strInitialFolder;             // the folder shown first
    CPreviewWnd* m_pPreview = nullptr;      // in placeholder 1270, owned by it
    QString m_strTitle;                     // the caption
    bool m_bAccepted = false;               // the list was confirmed

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;                   // the open action: Enter, or a double click
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildBrowser();
    bool Append(const QString& path);       // AddToList without the button and scroll updates
    void ListChanged();                     // 1307 and 1043 follow the list; its end shows
    void OnOpen();
    void OnFileNameEntered();
    void OnFileTypeChange(int index);
    void OnBrowserSelectionChange();
    void OnListSelectionChange();
    void UpdateBrowserButtons();
    void ShowPreview(bool fromList);
    void ApplyNameFilters(const QStringList& patterns);
    void FillLookIn();
    void RestoreMainWindow(QWidget* main, bool maximised);

    QSet<QString> m_listed;                 // the list's entries
    QStringList m_filterTexts;              // the file types' texts
    QStringList m_filterPatterns;           // their patterns, ";" between them
    QString m_strFolder;                    // the folder shown
    bool m_bPreviewFromList = false;        // the preview follows the list of files to add
    QFileSystemModel* m_pModel = nullptr;   // owned by the dialog
    QTreeView* m_pBrowser = nullptr;        // control 1120
};
