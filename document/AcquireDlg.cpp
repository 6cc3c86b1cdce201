/*
 * Lets the user gather image files from a folder browser, typed names, whole folders or a scanner
 * into one list, and hands that list back to the caller. Whatever the source, a path enters
 * through Append, which refuses duplicates; ListChanged then refreshes the buttons. Loops over the
 * browser use CShellViewItems, which walks the rows of the folder shown. Only OnConfirm accepts
 * the dialog, since Enter and the framework's OK are turned into the open action. Scanned pages
 * are first saved to disk by CAcquireTwain and then listed like other files.
 */
#include "document/AcquireDlg.h"
#include "document/BatchConvertSettings.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/IomegaDrives.h"
#include "media/PreviewFileDialog.h"
#include "media/PreviewWnd.h"
#include "platform/framework/Beep.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>

namespace fw = platform::framework;
namespace img = platform::imaging;

namespace {

// Names of the stored profile values. The browser and the save dialog for scanned pages both use
// the folder; the other three serve the save dialog alone.
constexpr const char* kFolder = "Folder";
constexpr const char* kFileName = "File Name";
constexpr const char* kExtension = "Extension";
constexpr const char* kFilterIndex = "Filter Index";

QString Text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// The folder shown when none was stored: the usual folder of media files.
QString DefaultAcquireFolder()
{
    return DefaultMultimediaFolder();
}

// "text|patterns|" pairs, up to the first empty text.
void SplitFilter(const QString& filter, QStringList& texts, QStringList& patterns)
{
    // "JPEG|*.jpg;*.jpeg|All|*.*||" gives the texts JPEG and All with their patterns at the same
    // positions. The two lists must stay parallel, because the index of the file-type box is used
    // to look up the patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        texts << parts[i];
        patterns << parts[i + 1];
    }
}

// The extension a Qt name filter's first pattern names ("JPEG Image (*.jpg *.jpeg)" gives
// "jpg"); empty when the pattern names none ("*", "*.*").
QString FirstPatternExtension(const QString& nameFilter)
{
    // The last brackets are taken, since the description may hold some of its own: "Photos (old)
    // (*.png)" gives "png". Without brackets the whole text is read as patterns.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString ext = first.mid(2);
    return ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ? QString() : ext;
}

// File patterns as the browser's model takes them: "*.*" lets every file through, as it
// always has in file types, although on this system it would ask for a dot.
QStringList ModelPatterns(const QStringList& patterns)
{
    QStringList out;
    for (QString p : patterns) {
        p = p.trimmed();
        if (p.isEmpty())
            continue;
        // One match-all pattern makes the whole result empty, even after others: "*.jpg;*.*" gives
        // no patterns, and the model then filters nothing by name.
        if (p == QLatin1String("*.*") || p == QLatin1String("*"))
            return {};
        out << p;
    }
    return out;
}

// The names a file-name box holds: one name, or several in double quotes.
QStringList TypedNames(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return {text.trimmed()};
    QStringList names;
    const QStringList parts = text.split(QLatin1Char('"'));
    // Splitting at the quotes puts the quoted names at the odd positions: "a.jpg" "b.jpg" gives an
    // empty part, a.jpg, a blank, b.jpg and an empty part.
    for (int i = 1; i < parts.size(); i += 2)
        if (!parts[i].trimmed().isEmpty())
            names << parts[i].trimmed();
    return names;
}

}  // namespace

// ---- scanned pages ----------------------------------------------------------------------------

CAcquireTwain::CAcquireTwain(CAcquireDlg& dlg) : m_dlg(dlg) {}

// Adds one to the number at the end of a title: image009 becomes image010. A title that does not
// end in a digit comes back unchanged.
QString CAcquireTwain::NextFileName(const QString& title)
{
    qsizetype start = title.size();
    while (start > 0 && title[start - 1] >= QLatin1Char('0') && title[start - 1] <= QLatin1Char('9'))
        --start;
    if (start == title.size())
        return title;
    // The number is increased on its digits, so a run of any length neither overflows nor
    // loses its leading zeros.
    QString digits = title.mid(start);
    qsizetype i = digits.size() - 1;
    // Works from the right: a 9 turns into 0 and carries on, and the first other digit takes the
    // carry and ends the loop. So 099 becomes 100 at the same length.
    for (; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
        digits[i] = QLatin1Char('0');
    }
    // The carry ran off the front, so the digits were all nines: 99 has become 00 and gets a 1
    // before it.
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return title.left(start) + digits;
}

// Chooses the file format by extension, ignoring case. An extension that is not in the table, the
// empty one included, is written as JPEG.
int CAcquireTwain::SaveFormatFor(const QString& extension)
{
    struct Entry {
        const char* ext;
        int format;
    };
    static constexpr Entry kFormats[] = {
        {"bmp", IMG_FORMAT_BMP},   {"dib", IMG_FORMAT_BMP},   {"jpg", IMG_FORMAT_JPEG},
        {"jpeg", IMG_FORMAT_JPEG}, {"jpe", IMG_FORMAT_JPEG},  {"jfif", IMG_FORMAT_JPEG},
        {"tif", IMG_FORMAT_TIFF},  {"tiff", IMG_FORMAT_TIFF}, {"png", img::kFormatPng},
        {"gif", IMG_FORMAT_GIF},
    };
    for (const Entry& e : kFormats)
        if (extension.compare(QLatin1String(e.ext), Qt::CaseInsensitive) == 0)
            return e.format;
    return IMG_FORMAT_JPEG;
}

QString CAcquireTwain::SaveFilter()
{
    QString filter;
    for (unsigned id = IDS_SAVE_FILTER_FIRST; id <= IDS_SAVE_FILTER_LAST; ++id)
        filter += fw::LoadResourceString(id);
    return filter;
}

// Takes one scanned page from memory to a file and then to the dialog's list. The path is listed
// only after the save succeeded, and a page saved over a file that is already listed adds no
// second entry.
void CAcquireTwain::OnImage(QByteArray dib)
{
    DIB image;
    const bool made = image.CreateFromPackedDib(dib.constData(), static_cast<std::size_t>(dib.size()));
    dib.clear();  // the delivered page is let go in every case
    if (!made) {
        fw::MessageBox(nullptr, g_imageErrorText, QString(), fw::MB_OK | fw::MB_ICONSTOP);
        return;
    }
    QString path;
    if (!AskSavePath(path))
        return;  // cancelled: the page is dropped
    if (!image.SaveAs(path, kJpegQuality, SaveFormatFor(QFileInfo(path).suffix()))) {
        fw::MessageBox(nullptr, g_imageErrorText, QString(), fw::MB_OK | fw::MB_ICONSTOP);
        return;
    }
    m_dlg.AddToList(path);
}

// Asks for a file name, starting from the choices of the last save. On cancel it returns false and
// leaves both the path and the stored values as they were, so the same name is proposed for the
// next page.
bool CAcquireTwain::AskSavePath(QString& path)
{
    const QString section = Text(SECTION);
    QString title = theApp.GetProfileString(section, Text(kFileName));
    if (title.isEmpty())
        title = QStringLiteral("image000");
    QString ext = theApp.GetProfileString(section, Text(kExtension));
    if (ext.isEmpty())
        ext = QStringLiteral("bmp");
    const QString folder = theApp.GetProfileString(section, Text(kFolder));
    const int index = theApp.GetProfileInt(section, Text(kFilterIndex), 0);

    QWidget* focus = QApplication::focusWidget();
    QFileDialog dialog(focus ? focus->window() : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = CPreviewFileDialog::NameFilters(SaveFilter());
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The stored index counts file types from 1; 0 means the first.
    if (index >= 1 && index <= filters.size())
        dialog.selectNameFilter(filters[index - 1]);
    dialog.setDefaultSuffix(ext);
    // A name typed without an extension gets the one of the file type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const QString chosen = FirstPatternExtension(filter);
        if (!chosen.isEmpty())
            dialog.setDefaultSuffix(chosen);
    });
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    // The stored title is the last one used, so the proposal is one higher: image007 leads to
    // image008. With nothing stored, image000 leads to image001.
    dialog.selectFile(NextFileName(title));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    path = dialog.selectedFiles().constFirst();
    const QFileInfo info(path);
    // Only the last extension is split off: "scan.v2.tif" is stored as the title "scan.v2" and the
    // extension "tif".
    theApp.WriteProfileString(section, Text(kFileName), info.completeBaseName());
    theApp.WriteProfileString(section, Text(kExtension), info.suffix());
    // Stored counting from 1, as it is read above: the third type has index 2 and is stored as 3.
    // A type that is not found gives -1 and is stored as 0, which selects nothing next time.
    theApp.WriteProfileInt(section, Text(kFilterIndex), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    theApp.WriteProfileString(section, Text(kFolder), info.absolutePath());
    return true;
}

// ---- the items of the browser -------------------------------------------------------------------

CShellViewItems::CShellViewItems(const CAcquireDlg& dlg, bool wantPaths)
    : m_pModel(dlg.BrowserModel()),
      m_pSelection(dlg.Browser() ? dlg.Browser()->selectionModel() : nullptr),
      m_bWantPaths(wantPaths)
{
    m_strFolder = dlg.GetFolder();
    if (!m_pModel || m_strFolder.isEmpty())
        return;
    m_root = m_pModel->index(m_strFolder);
    // The number of rows is taken once, so a loop must not change the folder or the filter while
    // it walks. The model reads folders in the background and leaves out filtered names, so the
    // walk covers just the rows present now.
    m_nCount = m_root.isValid() ? m_pModel->rowCount(m_root) : 0;
}

bool CShellViewItems::Next()
{
    if (m_nNext >= m_nCount)
        return false;
    const QModelIndex item = m_pModel->index(m_nNext++, 0, m_root);
    m_bFolder = m_pModel->isDir(item);
    // Testing column 0 is enough, because the view selects whole rows.
    m_bSelected = m_pSelection && m_pSelection->isSelected(item);
    // Paths are built only on request, since UpdateBrowserButtons walks the rows at every change
    // of the model and needs none.
    m_strPath = m_bWantPaths ? m_pModel->filePath(item) : QString();
    return true;
}

// ---- the dialog -------------------------------------------------------------------------------

CAcquireDlg::CAcquireDlg(QStringList* files, const QString& filter, QWidget* parent)
    : Dialog(IDD, parent), m_expandFolders(&CKesDoc::ExpandFolders), m_twain(*this), m_pFiles(files)
{
    SplitFilter(filter, m_filterTexts, m_filterPatterns);
    // The folder last shown is the starting point, but a folder reported by GetIomegaDefaultFolder
    // takes its place.
    m_strInitialFolder = theApp.GetProfileString(Text(SECTION), Text(kFolder), DefaultAcquireFolder());
    QString iomega;
    GetIomegaDefaultFolder(iomega);  // may ask for a disk
    if (!iomega.isEmpty())
        m_strInitialFolder = iomega;
    if (!HasTemplate())
        return;

    BuildBrowser();
    // No button is the default one: Enter is the open action (see keyPressEvent).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    if (QListWidget* list = FileList())
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { OnListSelectionChange(); });
    // This signal also fires when the program changes the box, which is why OnInitDialog blocks it
    // while filling the types. The folder box below uses one that fires only on the user's own
    // choice.
    if (auto* type = Controls().ControlAs<QComboBox>(IDC_FILE_TYPE))
        connect(type, &QComboBox::currentIndexChanged, this, [this](int index) { OnFileTypeChange(index); });
    if (auto* lookIn = Controls().ControlAs<QComboBox>(IDC_LOOK_IN))
        connect(lookIn, &QComboBox::activated, this, [this, lookIn](int index) { SetFolder(lookIn->itemData(index).toString()); });

    OnCommand(IDC_ADD, [this] { OnAddSelected(); });
    OnCommand(IDC_ADD_ALL, [this] { OnAddAll(); });
    OnCommand(IDC_ADD_FOLDERS, [this] { OnAddFolders(); });
    OnCommand(IDC_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnCommand(IDC_CONFIRM, [this] { OnConfirm(); });
    OnCommand(IDC_SCAN, [this] { OnScan(); });
    // Switching the preview on or off applies to the side, browser or list, whose selection
    // changed last.
    OnCommand(IDC_PREVIEW, [this] { ShowPreview(m_bPreviewFromList); });
    OnCommand(IDC_UP, [this] {
        QDir up(m_strFolder);
        if (up.cdUp())
            SetFolder(up.path());
    });
}

CAcquireDlg::~CAcquireDlg() = default;

void CAcquireDlg::BuildBrowser()
{
    m_pModel = new QFileSystemModel(this);
    m_pModel->setReadOnly(true);
    // AllDirs exempts folders from the name filters, so the user can still move through folders
    // while only certain files are shown.
    m_pModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match are hidden instead of greyed, so they have no rows and "add all"
    // cannot pick them up.
    m_pModel->setNameFilterDisables(false);

    auto* view = new QTreeView;
    view->setModel(m_pModel);
    view->setRootIsDecorated(false);
    // The tree serves as a flat list of one folder; a double click enters a folder instead of
    // unfolding it.
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    if (QWidget* placeholder = GetDlgItem(IDC_BROWSER))
        view->setMinimumSize(placeholder->minimumSize());
    m_pBrowser = qobject_cast<QTreeView*>(Controls().ReplaceControl(IDC_BROWSER, view));
    if (!m_pBrowser)
        return;

    // A double click on a file goes through OnOpen, so it adds all the selected files, not just
    // the one under the mouse.
    connect(m_pBrowser, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_pModel->isDir(index))
            SetFolder(m_pModel->filePath(index));
        else
            OnOpen();
    });
    connect(m_pBrowser->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnBrowserSelectionChange(); });
    // What the folder holds arrives while it is read.
    connect(m_pModel, &QFileSystemModel::directoryLoaded, this, [this] { UpdateBrowserButtons(); });
    // Changing the file type also adds or removes rows, so "add all" follows what is visible
    // without a call from the filter code.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this] { UpdateBrowserButtons(); });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateBrowserButtons(); });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { UpdateBrowserButtons(); });
}

QListWidget* CAcquireDlg::FileList() const
{
    return Controls().ControlAs<QListWidget>(IDC_FILE_LIST);
}

// IDOK is passed on only when OnConfirm has set m_bAccepted; any other way of closing counts as a
// cancel.
int CAcquireDlg::DoModal()
{
    return Dialog::DoModal() == fw::IDOK && m_bAccepted ? fw::IDOK : fw::IDCANCEL;
}

bool CAcquireDlg::OnInitDialog()
{
    // Reset at the start, so that an acceptance from an earlier showing of the same object does
    // not count.
    m_bAccepted = false;
    Dialog::OnInitDialog();
    CheckDlgButton(IDC_SKIP_CATALOGUED, m_bSkipCatalogued ? 1 : 0);
    CheckDlgButton(IDC_FOLDER_KEYWORDS, m_bFolderKeywords ? 1 : 0);
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);

    // The placeholder has its size once the dialog is laid out.
    if (layout())
        layout()->activate();
    // The preview window is made once and kept for later showings. If it cannot be created the
    // pointer stays null, and ShowPreview then returns at once.
    if (!m_pPreview) {
        m_pPreview = new CPreviewWnd;
        if (!m_pPreview->CreateInPlaceholder(GetDlgItem(IDC_PREVIEW_PLACEHOLDER))) {
            delete m_pPreview;
            m_pPreview = nullptr;
        }
    }
    const QString lookIn = fw::LoadResourceString(IDS_LOOK_IN);
    if (!lookIn.isEmpty())
        SetDlgItemText(IDC_LOOK_IN_LABEL, lookIn);
    for (int id : {IDC_CONFIRM, IDC_REMOVE, IDC_REMOVE_ALL, IDC_ADD, IDC_ADD_FOLDERS})
        EnableDlgItem(id, false);
    ShowDlgItem(IDC_SCAN, m_twain.IsAvailable());

    if (auto* type = Controls().ControlAs<QComboBox>(IDC_FILE_TYPE)) {
        // Without the blocker, filling the box would run OnFileTypeChange on the way; it is called
        // once below, after the box is complete.
        const QSignalBlocker block(type);
        type->clear();
        type->addItems(m_filterTexts);
        type->setCurrentIndex(m_filterTexts.isEmpty() ? -1 : 0);
    }
    OnFileTypeChange(m_filterTexts.isEmpty() ? -1 : 0);
    // Falls back to the home folder and then to the root when the starting folder no longer
    // exists, for example on a removed disk.
    if (!SetFolder(m_strInitialFolder) && !SetFolder(QDir::homePath()))
        SetFolder(QDir::rootPath());

    // Centres the dialog by subtracting half its size: with the owner's centre at (800, 600) and a
    // dialog of 400 by 300, the corner goes to (601, 451).
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    else if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // The caller's files become the first entries, and its list is then emptied. OnConfirm is the
    // one place that fills it again, so a dialog cancelled straight away leaves it empty.
    if (m_pFiles) {
        for (const QString& path : std::as_const(*m_pFiles))
            Append(path);
        m_pFiles->clear();
    }
    ListChanged();

    if (fw::Application* app = fw::Application::Current(); app && app->m_pMainWnd) {
        app->m_pMainWnd->raise();
        app->m_pMainWnd->activateWindow();
    }
    raise();
    activateWindow();
    return true;
}

void CAcquireDlg::DoDataExchange(fw::DataExchange& dx)
{
    // The exchange works on an int, so the flag is converted on the way in and out. The other two
    // options are not exchanged here; OnInitDialog and OnConfirm carry them by hand.
    int fast = m_bFastAdd ? 1 : 0;
    fw::DDX_Check(dx, IDC_FAST_ADD, fast);
    m_bFastAdd = fast != 0;
}

bool CAcquireDlg::event(QEvent* e)
{
    // The scanner side sees each event first, and an event it takes does not reach the dialog.
    if (m_twain.ProcessMessage(this, e))
        return true;
    return Dialog::event(e);
}

void CAcquireDlg::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the numeric pad carries the keypad modifier, so that one is ignored; Enter with
    // Ctrl, Shift or Alt keeps the base class's handling.
    if (!enter || (e->modifiers() & ~Qt::KeypadModifier)) {
        Dialog::keyPressEvent(e);
        return;
    }
    // Enter never closes the dialog: it presses the button that has the focus, or else it is
    // the open action on what is selected or typed.
    e->accept();
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus))
        button->click();
    else if (focus && focus == GetDlgItem(IDC_FILE_NAME))
        OnFileNameEntered();
    else
        OnOpen();
}

// The framework's OK must not close the dialog, as the files are handed over only by OnConfirm.
void CAcquireDlg::OnOK()
{
    OnOpen();
}

// ---- the list of files to add -------------------------------------------------------------------

bool CAcquireDlg::Append(const QString& path)
{
    QListWidget* list = FileList();
    if (!list || path.isEmpty())
        return false;
    // File names differ by case on this system: A.JPG and a.jpg are two files.
    if (m_listed.contains(path))
        return false;
    // m_listed mirrors the texts in the list widget and makes the duplicate test quick, so both
    // must change together. Append leaves the buttons alone; callers add their whole batch and
    // then call ListChanged once.
    m_listed.insert(path);
    list->addItem(path);
    return true;
}

void CAcquireDlg::ListChanged()
{
    QListWidget* list = FileList();
    const bool any = list && list->count() > 0;
    EnableDlgItem(IDC_CONFIRM, any);
    EnableDlgItem(IDC_REMOVE_ALL, any);
    // Brings the newest entry into view. The remove button is not set here, because it depends on
    // the selection and not on the number of entries.
    if (any)
        list->scrollToItem(list->item(list->count() - 1), QAbstractItemView::PositionAtTop);
}

bool CAcquireDlg::AddToList(const QString& path)
{
    if (!Append(path))
        return false;
    ListChanged();
    return true;
}

void CAcquireDlg::OnAddSelected()
{
    for (CShellViewItems items(*this, true); items.Next();)
        if (items.m_bSelected && !items.m_bFolder)
            Append(items.m_strPath);
    ListChanged();
}

void CAcquireDlg::OnAddAll()
{
    const fw::WaitCursor wait;
    for (CShellViewItems items(*this, true); items.Next();)
        if (!items.m_bFolder)
            Append(items.m_strPath);
    ListChanged();
}

void CAcquireDlg::OnAddFolders()
{
    // The folders are collected first and handed over in one call; what the list holds after that
    // call is sorted and appended.
    QStringList paths;
    for (CShellViewItems items(*this, true); items.Next();)
        if (items.m_bSelected && items.m_bFolder)
            paths << items.m_strPath;
    if (paths.isEmpty() || !m_expandFolders)
        return;

    QString pattern = GetDlgItemText(IDC_FILE_NAME).trimmed();
    // A pattern typed in the box wins. With an empty box, "*.*;" is passed when the chosen type
    // covers all files; for any other type the pattern stays empty.
    if (pattern.isEmpty()) {
        const auto* type = Controls().ControlAs<QComboBox>(IDC_FILE_TYPE);
        const int index = type ? type->currentIndex() : -1;
        const QString text = type ? type->currentText() : QString();
        if (text.contains(QLatin1String("*.*")) || m_filterPatterns.value(index).contains(QLatin1String("*.*")))
            pattern = QStringLiteral("*.*;");
    }
    m_expandFolders(paths, pattern);
    // Sorted without regard to case, so b.jpg comes after A.jpg and before C.jpg.
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    QListWidget* list = FileList();
    if (!list)
        return;
    // Repainting is held back while a possibly long run of rows is added.
    list->setUpdatesEnabled(false);
    for (const QString& path : std::as_const(paths))
        Append(path);
    list->setUpdatesEnabled(true);
    ListChanged();
    // Selecting the last row runs OnListSelectionChange when the selection changes, which enables
    // the remove button and moves the preview to the list's side.
    if (list->count() > 0)
        list->setCurrentRow(list->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void CAcquireDlg::OnRemove()
{
    QListWidget* list = FileList();
    if (!list)
        return;
    // Runs from the end, because taking a row moves the later ones up: going forwards, removing
    // row 2 would put row 3 in its place and the loop would step over it.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!list->item(i)->isSelected())
            continue;
        // The set is updated while the item still exists, since its text is the key.
        m_listed.remove(list->item(i)->text());
        delete list->takeItem(i);
    }
    ListChanged();
    EnableDlgItem(IDC_REMOVE, false);
}

void CAcquireDlg::OnRemoveAll()
{
    QListWidget* list = FileList();
    if (!list)
        return;
    for (int i = list->count() - 1; i >= 0; --i)
        delete list->takeItem(i);
    // The set must be emptied with the list, or Append would refuse the removed files as
    // duplicates. The items are deleted by hand because takeItem gives up ownership.
    m_listed.clear();
    ListChanged();
    EnableDlgItem(IDC_REMOVE, false);
}

// Hands the list to the caller and closes the dialog. The two options and the caller's list are
// updated even if the dialog then stays open because there is nothing to add.
void CAcquireDlg::OnConfirm()
{
    m_bSkipCatalogued = IsDlgButtonChecked(IDC_SKIP_CATALOGUED) == 1;
    m_bFolderKeywords = IsDlgButtonChecked(IDC_FOLDER_KEYWORDS) == 1;
    const QListWidget* list = FileList();
    const int count = list ? list->count() : 0;
    if (m_pFiles) {
        m_pFiles->clear();
        for (int i = 0; i < count; ++i)
            *m_pFiles << list->item(i)->text();
    }
    if (count == 0)
        return;  // nothing to add: the dialog stays open
    if (!UpdateData(true))
        return;
    // Set before the dialog ends, because DoModal tests it once the loop returns.
    m_bAccepted = true;
    EndDialog(fw::IDOK);
}

// ---- the browser ------------------------------------------------------------------------------

bool CAcquireDlg::SetFolder(const QString& folder)
{
    // A folder that is empty text, missing or not a directory changes nothing and returns false,
    // which lets callers try another one.
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !m_pBrowser)
        return false;
    m_strFolder = QDir::cleanPath(info.absoluteFilePath());
    m_pBrowser->selectionModel()->clear();
    // setRootPath returns the folder's index at once but reads the contents in the background, so
    // the button update below may see few rows or none; the model's signals repeat it as rows
    // arrive.
    m_pBrowser->setRootIndex(m_pModel->setRootPath(m_strFolder));
    FillLookIn();
    UpdateBrowserButtons();
    ShowPreview(m_bPreviewFromList);
    // Stored at every successful change, so the next dialog starts here even if this one is
    // cancelled.
    theApp.WriteProfileString(Text(SECTION), Text(kFolder), m_strFolder);
    return true;
}

void CAcquireDlg::FillLookIn()
{
    auto* lookIn = Controls().ControlAs<QComboBox>(IDC_LOOK_IN);
    if (!lookIn)
        return;
    // The folder shown and every folder above it, the top first.
    QStringList chain;
    // For /home/media/scans the chain becomes /, /home, /home/media, /home/media/scans. The walk
    // ends at the root, or earlier when a parent cannot be entered.
    for (QDir dir(m_strFolder);;) {
        chain.prepend(dir.path());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    const QSignalBlocker block(lookIn);
    lookIn->clear();
    // The entry shows the path with native separators but keeps the plain path as its data, which
    // is what the box's handler gives to SetFolder.
    for (const QString& path : std::as_const(chain))
        lookIn->addItem(QDir::toNativeSeparators(path), path);
    lookIn->setCurrentIndex(lookIn->count() - 1);
}

void CAcquireDlg::OnFileTypeChange(int index)
{
    // Index -1, which stands for no file types, leads to an empty pattern list and so to no
    // filtering.
    ApplyNameFilters(index >= 0 ? m_filterPatterns.value(index).split(QLatin1Char(';')) : QStringList());
}

void CAcquireDlg::ApplyNameFilters(const QStringList& patterns)
{
    if (m_pModel)
        m_pModel->setNameFilters(ModelPatterns(patterns));
}

// Adds the selected files to the list, or enters a folder. With one file and one folder selected
// the file is added and the browser stays where it is; with two folders nothing happens.
void CAcquireDlg::OnOpen()
{
    bool file = false;
    int folders = 0;
    QString folder;
    for (CShellViewItems items(*this, true); items.Next();) {
        if (!items.m_bSelected)
            continue;
        if (!items.m_bFolder) {
            file = true;
            Append(items.m_strPath);
        } else if (++folders == 1) {
            folder = items.m_strPath;
        }
    }
    ListChanged();
    // A single folder chosen on its own is opened.
    if (!file && folders == 1)
        SetFolder(folder);
}

void CAcquireDlg::OnFileNameEntered()
{
    const QString text = GetDlgItemText(IDC_FILE_NAME).trimmed();
    if (text.isEmpty()) {
        OnOpen();
        return;
    }
    // A pattern chooses what the browser shows; the box keeps it for adding folders.
    if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
        ApplyNameFilters(text.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts));
        return;
    }
    // Plain names are handled one by one, so those that exist are added even when others are
    // missing.
    const QStringList names = TypedNames(text);
    bool anyMissing = false;
    for (QString name : names) {
        // Only the user's own home is expanded: "~/pics" becomes the home path followed by
        // "/pics".
        if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
            name = QDir::homePath() + name.mid(1);
        // A relative name counts from the folder shown; an absolute one is used as it is.
        const QFileInfo info(QDir(m_strFolder).absoluteFilePath(name));
        // A folder is entered only when it is the sole name, and the box is then cleared. Among
        // several names a folder counts as missing, as it is not a file.
        if (info.isDir() && names.size() == 1) {
            if (SetFolder(info.absoluteFilePath()))
                SetDlgItemText(IDC_FILE_NAME, QString());
            return;
        }
        if (info.isFile())
            Append(QDir::cleanPath(info.absoluteFilePath()));
        else
            anyMissing = true;
    }
    ListChanged();
    if (anyMissing) {
        fw::Beep();
        // The text stays in the box, selected, so the user can correct it or type over it.
        if (auto* edit = Controls().ControlAs<QLineEdit>(IDC_FILE_NAME))
            edit->selectAll();
    }
}

void CAcquireDlg::UpdateBrowserButtons()
{
    bool anyFile = false, selectedFile = false, selectedFolder = false;
    for (CShellViewItems items(*this, false); items.Next();) {
        // "Add all" needs only some file in the folder, selected or not, whereas the other two
        // buttons need a selected item of their kind.
        anyFile = anyFile || !items.m_bFolder;
        if (items.m_bSelected)
            (items.m_bFolder ? selectedFolder : selectedFile) = true;
    }
    EnableDlgItem(IDC_ADD, selectedFile);
    EnableDlgItem(IDC_ADD_ALL, anyFile);
    EnableDlgItem(IDC_ADD_FOLDERS, selectedFolder);
}

void CAcquireDlg::OnBrowserSelectionChange()
{
    UpdateBrowserButtons();
    // The selected files' names show in the file-name box, as they would be opened.
    QStringList names;
    for (CShellViewItems items(*this, true); items.Next();)
        if (items.m_bSelected && !items.m_bFolder)
            names << QFileInfo(items.m_strPath).fileName();
    // Several names are written in double quotes with blanks between, the form TypedNames takes
    // apart again. When no file is selected the box keeps its text, so a typed pattern survives
    // the selection of folders for OnAddFolders.
    if (names.size() == 1)
        SetDlgItemText(IDC_FILE_NAME, names.first());
    else if (names.size() > 1)
        SetDlgItemText(IDC_FILE_NAME, QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
    // Remembered for later calls that have no side of their own, from the preview box and
    // SetFolder.
    m_bPreviewFromList = false;
    ShowPreview(false);
}

void CAcquireDlg::OnListSelectionChange()
{
    const QListWidget* list = FileList();
    EnableDlgItem(IDC_REMOVE, list && !list->selectedItems().isEmpty());
    m_bPreviewFromList = true;
    ShowPreview(true);
}

// Passes the preview window a path only when the preview box is checked and exactly one file is
// selected on the given side. Otherwise the path it passes is empty.
void CAcquireDlg::ShowPreview(bool fromList)
{
    if (!m_pPreview)
        return;
    QString path;
    if (IsDlgButtonChecked(IDC_PREVIEW) == 1) {
        if (fromList) {
            const QListWidget* list = FileList();
            const QList<QListWidgetItem*> selected = list ? list->selectedItems() : QList<QListWidgetItem*>();
            if (selected.size() == 1)
                path = selected.first()->text();
        } else {
            int files = 0;
            // The path is taken at the first selected file and the count goes on; a second one
            // makes the count differ from 1, and the path is cleared again.
            for (CShellViewItems items(*this, true); items.Next();)
                if (items.m_bSelected && !items.m_bFolder && ++files == 1)
                    path = items.m_strPath;
            if (files != 1)
                path.clear();
        }
    }
    m_pPreview->SetFile(path);
}

// ---- scanning ---------------------------------------------------------------------------------

void CAcquireDlg::RestoreMainWindow(QWidget* main, bool maximised)
{
    if (main) {
        if (maximised)
            main->showMaximized();
        else
            main->showNormal();
    }
    // The dialog is raised last, since showing the main window may have put it in front.
    raise();
    activateWindow();
}

void CAcquireDlg::OnScan()
{
    if (!m_twain.IsAvailable())
        return;
    fw::Application* app = fw::Application::Current();
    QWidget* main = app ? app->m_pMainWnd : nullptr;
    // Must be read before the window is minimised, so that it can come back in the same form.
    const bool maximised = main && main->isMaximized();
    if (main)
        main->showMinimized();
    // Reset so that a failure from an earlier scan is not reported again below.
    m_twain.m_nErrorStage = -1;

    // The source's own dialogs are the user's to work in: the wait cursor shows only while the
    // program itself opens things. The source is enabled over this dialog, which is modal, so
    // that its scan dialog takes input.
    auto fail = [&](unsigned message) {
        // The session is taken down and the windows are brought back before the message, so the
        // box does not appear over a minimised program.
        m_twain.DropToState(2, main);
        RestoreMainWindow(main, maximised);
        fw::MessageBoxId(message, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    };
    // The steps below go by the current state, so whatever is already open is used again: under 3
    // the source manager is opened, at 3 a source, and at 4 the source is enabled.
    if (m_twain.GetState() < 3) {
        const fw::WaitCursor wait;
        m_twain.SetParentWnd(main);
        if (!m_twain.OpenSourceManager(main))
            return fail(IDS_NO_SOURCE_MANAGER);
    }
    // A cancelled choice leaves the state at 3, skips the steps for an open source and still
    // reaches AcquireModal.
    if (m_twain.GetState() == 3 && m_twain.SelectSource(main)) {
        const fw::WaitCursor wait;
        if (!m_twain.OpenSource())
            return fail(IDS_NO_SOURCE);
    }
    // A source that is still enabled is disabled first, so that it goes through state 4 and is
    // enabled again with this dialog as its window.
    if (m_twain.GetState() == 5)
        m_twain.DisableSource();
    if (m_twain.GetState() == 4) {
        const fw::WaitCursor wait;
        if (!m_twain.EnableSource(this))
            return fail(IDS_NO_SOURCE);
    }
    m_twain.AcquireModal(this);
    // Opening the default source after a cancelled choice can fail inside the acquisition.
    const int stage = m_twain.m_nErrorStage;
    // Stage 0 is reported as a missing source manager, 1 and 2 as a missing source. Other values,
    // such as the -1 set at the start, go on to the normal end.
    if (stage == 0 || stage == 1 || stage == 2)
        return fail(stage == 0 ? IDS_NO_SOURCE_MANAGER : IDS_NO_SOURCE);

    {
        // The inner block ends the wait cursor before the windows are shown again.
        const fw::WaitCursor wait;
        m_twain.DropToState(2, main);
    }
    RestoreMainWindow(main, maximised);
}
