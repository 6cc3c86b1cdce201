/*
 * Runs the HTML export wizard, whose pages all edit one working copy of the export settings; the
 * caller's object changes only when the wizard finishes. A page that becomes active loads its
 * fields from that copy, sends them to its controls and sets the enabling; leaving it runs the
 * other way, exchange with validation and then Store. Some settings are exchanged directly and
 * need no field of their own. The link type and the two program options on the third page decide
 * through IsShown which later pages appear. Finishing early from the profile page repeats the
 * checks that the skipped pages would have made.
 */
#include "HTMLDlg.h"

#include "ExportBrowse.h"
#include "HTMLExport.h"
#include "HTMLTemplateDlg.h"
#include "MavDlg.h"

#include "database/KesSet.h"
#include "database/RecordIDList.h"
#include "platform/framework/Beep.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QComboBox>
#include <QListWidget>

namespace fw = platform::framework;

namespace {

constexpr unsigned kBackNext = fw::PSWIZB_BACK | fw::PSWIZB_NEXT;

// A folder as a folder dialog gives it, without a trailing "/.".
QString ChosenFolder(QString folder)
{
    // "/home/site/." becomes "/home/site". An empty answer stays empty, which the callers read as
    // cancelled.
    if (folder.endsWith(QLatin1String("/.")))
        folder.chop(2);
    return folder;
}

// The dot has to come after the last slash, so a dot in a folder name is left alone: "/t/grid.htt"
// gives "/t/grid", while "/t.old/grid" is returned unchanged. With neither character both
// positions are -1 and the path is also unchanged.
QString WithoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.left(dot) : path;
}

// The callers test the result for null before they use the control.
template <class T>
T* Item(const fw::PropertyPage& page, int id)
{
    return page.Controls().ControlAs<T>(id);
}

}  // namespace

// ---- the sheet -------------------------------------------------------------------------------

CHTMLDlg::CHTMLDlg(QWidget* parent) : PropertySheet(QString(), parent) {}

CHTMLDlg::~CHTMLDlg() = default;

// Answers 1 when the user finished; any other result of the sheet is passed on as it is, with
// exportObject unchanged.
int CHTMLDlg::RunWizard(CHTMLExport& exportObject, CCollectionDatabase* pDatabase, CRecordIDList& list, QWidget* parent)
{
    auto working = std::make_unique<CHTMLExport>(exportObject);
    int result = 0;
    {
        // The sheet lives in an inner block so that it is gone before the working copy is reset,
        // because it and its pages hold plain pointers to that copy.
        CHTMLDlg sheet(parent);
        sheet.m_pWorking = working.get();
        CHTMLExport* w = working.get();
        // The order added is the wizard's order. CHTMLPage2 has to come before the pages whose
        // IsShown reads the options it sets.
        sheet.AddPage(new CHTMLPage0(w));
        sheet.AddPage(new CHTMLPage1(w));
        sheet.AddPage(new CHTMLPage2(w));
        sheet.AddPage(new CHTMLPage3(w));
        sheet.AddPage(new CHTMLPage4(w, pDatabase));
        sheet.AddPage(new CHTMLPage5(w));
        sheet.AddPage(new CHTMLPage6(w));
        sheet.AddPage(new CHTMLPage7(w, pDatabase, &list));
        sheet.AddPage(new CHTMLPage71(w, pDatabase, &list));
        sheet.AddPage(new CHTMLPage8(w));
        sheet.AddPage(new CHTMLPage9(w));
        sheet.AddPage(new CHTMLPageA(w));
        sheet.SetWizardMode();
        result = sheet.DoModal();
        if (result == fw::ID_WIZFINISH) {
            exportObject.Assign(*working);
            result = 1;
        }
    }
    working.reset();  // writes its settings
    return result;
}

// ---- the pages' common part ------------------------------------------------------------------

CHTMLPage::CHTMLPage(unsigned templateId, CHTMLExport* pExport, unsigned wizardButtons)
    : PropertyPage(templateId), m_pExport(pExport), m_nWizardButtons(wizardButtons)
{
}

// Pages that fill a list or combo box do so before calling this version, so that the values loaded
// here find their entries.
bool CHTMLPage::OnInitDialog()
{
    LoadControls();
    return true;
}

// A page whose options are off refuses to become active. The controls are loaded anew on each
// activation, since a loaded profile or another page may have changed the shared settings.
bool CHTMLPage::OnSetActive()
{
    if (!IsShown())
        return false;
    if (Sheet())
        Sheet()->SetWizardButtons(m_nWizardButtons);
    LoadControls();
    return true;
}

// A false answer, from a failed validation or a refusing Store, keeps the user on the page.
bool CHTMLPage::OnKillActive()
{
    return SaveControls();
}

// The order matters: Load fills the page's fields, UpdateData(false) copies them to the controls,
// and UpdateEnabling reads the controls, so it has to come last.
void CHTMLPage::LoadControls()
{
    Load();
    UpdateData(false);
    UpdateEnabling();
}

// Store runs only after the exchange has succeeded, so it works on fields that passed their range
// checks.
bool CHTMLPage::SaveControls()
{
    return UpdateData(true) && Store();
}

// Shortens a template path for display. With the folder "/t/", "/t/grid.htt" shows as "grid", but
// "/t/old/grid.htt" shows as "/t/old/grid": a remaining slash would make StoredTemplateName take
// the name for a whole path.
QString CHTMLPage::ShownTemplateName(const QString& path, const QString& folder)
{
    const QString name = WithoutExtension(path);
    if (!folder.isEmpty() && name.startsWith(folder) && !name.mid(folder.size()).contains(QLatin1Char('/')))
        return name.mid(folder.size());
    return name;
}

// The reverse of ShownTemplateName: "grid" with the folder "/t/" gives "/t/grid.htt". The folder
// is joined as it is and so has to end in a slash. An empty name stays empty, which is what the
// checks for a missing template test.
QString CHTMLPage::StoredTemplateName(const QString& name, const QString& folder)
{
    if (name.isEmpty())
        return {};
    return (name.contains(QLatin1Char('/')) ? name : folder + name) + QStringLiteral(".htt");
}

// Answers whether the template dialog was accepted, not whether the page could be saved. Saving
// and loading again stores the choice and shows it in its short form.
bool CHTMLPage::ChooseTemplate(int editId, int kind)
{
    QString name = GetDlgItemText(editId);
    CHTMLTemplateDlg manager(this);
    if (manager.Run(m_pExport->m_strTemplatePath, name, kind) != fw::IDOK)
        return false;
    SetDlgItemText(editId, name);
    if (SaveControls())
        LoadControls();
    return true;
}

// Answers false for an empty name even if the user picks a template in the dialog opened here, so
// the page stays and the user sees the choice before pressing Next again.
bool CHTMLPage::CheckTemplateName(int editId, int kind)
{
    if (!GetDlgItemText(editId).trimmed().isEmpty())
        return true;
    fw::Beep();
    ChooseTemplate(editId, kind);
    if (QWidget* edit = GetDlgItem(editId))
        edit->setFocus();
    return false;
}

// ---- page 0: profiles ------------------------------------------------------------------------

namespace {
constexpr int IDC_PROFILES = 1104, IDC_LOAD = 1176, IDC_DELETE = 1022, IDC_FINISH_NOW = 1367;
}

CHTMLPage0::CHTMLPage0(CHTMLExport* pExport) : CHTMLPage(1554, pExport, fw::PSWIZB_NEXT)
{
    OnCommand(IDC_LOAD, [this] { OnLoadProfile(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteProfile(); });
    OnCommand(IDC_FINISH_NOW, [this] { OnFinishNow(); });
}

bool CHTMLPage0::OnInitDialog()
{
    // Connected before the base call loads the list; Load blocks the list's signals while it
    // refills it.
    if (auto* list = Item<QListWidget>(*this, IDC_PROFILES)) {
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateEnabling(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { fw::RunGuarded([this] { OnLoadProfile(); }); });
    }
    return CHTMLPage::OnInitDialog();
}

void CHTMLPage0::Load()
{
    m_pExport->ListProfiles();
    auto* list = Item<QListWidget>(*this, IDC_PROFILES);
    if (!list)
        return;
    // The selection is remembered by name, because clearing the list drops it. With nothing
    // selected, the profile loaded last is marked instead.
    const QString selected = SelectedName();
    // Without the block each change of the current row would run UpdateEnabling on a half-filled
    // list; LoadControls runs it once afterwards.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(m_pExport->m_profileNames);
    const auto found = list->findItems(selected.isEmpty() ? m_strLoaded : selected, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

// An item can be current without being selected, and that counts as no choice here.
QString CHTMLPage0::SelectedName() const
{
    auto* list = Item<QListWidget>(*this, IDC_PROFILES);
    return list && list->currentItem() && list->currentItem()->isSelected() ? list->currentItem()->text() : QString();
}

// Loading and finishing exclude each other: a selected profile that is not the loaded one can be
// loaded, and once it is loaded the Load button goes off and the finish button comes on.
void CHTMLPage0::UpdateEnabling()
{
    const QString name = SelectedName();
    EnableDlgItem(IDC_DELETE, !name.isEmpty());
    EnableDlgItem(IDC_LOAD, !name.isEmpty() && name != m_strLoaded);
    EnableDlgItem(IDC_FINISH_NOW, !name.isEmpty() && name == m_strLoaded);
}

void CHTMLPage0::OnLoadProfile()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    // Loaded into a copy first: a profile that does not load leaves the settings as they were.
    CHTMLExportSettings trial;
    // The copy starts from the current settings, so whatever LoadProfile does not touch keeps its
    // present value.
    trial.CopySettingsFrom(*m_pExport);
    if (!trial.LoadProfile(name)) {
        fw::MessageBoxId(IDS_HTML_PROFILE_LOAD_FAILED, fw::MB_OK | fw::MB_ICONEXCLAMATION, name);
        return;
    }
    m_pExport->CopySettingsFrom(trial);
    m_pExport->m_strProfileName = name;
    // Remembering the name is what makes finishing from this page possible; the other pages pick
    // up the new settings when they become active.
    m_strLoaded = name;
    UpdateEnabling();
}

void CHTMLPage0::OnDeleteProfile()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    m_pExport->DeleteProfile(name);
    // The row is cleared first, so that the reload does not look for the deleted name and falls
    // back to the loaded profile if it is still listed.
    if (auto* list = Item<QListWidget>(*this, IDC_PROFILES))
        list->setCurrentRow(-1);
    LoadControls();
}

void CHTMLPage0::OnFinishNow()
{
    const QString name = SelectedName();
    fw::PropertySheet* sheet = Sheet();
    // The conditions of the finish button are tested again here, so the method does not depend on
    // the button having been disabled in time.
    if (!sheet || name.isEmpty() || name != m_strLoaded) {
        fw::Beep();
        return;
    }
    // The checks the pages would make on the way, on the loaded settings: a page that would
    // keep the user is shown instead of finishing.
    const CHTMLExport& e = *m_pExport;
    // These two conditions match IsShown of CHTMLPage5 and CHTMLPage7, so a page that the user
    // would not have seen cannot hold up the finish. They have to change together.
    const bool linked = e.m_nLinkType == 1 || e.m_nLinkType == 2;
    const bool programs = e.m_bSearchEngine || e.m_bMavletMaker;
    struct Check { unsigned page; bool failed; };
    const Check checks[] = {
        {1557, e.m_strThumbTemplateFile.isEmpty()},
        {1559, linked && (e.m_strRITemplateFile.isEmpty() || e.m_strFITemplateFile.isEmpty())},
        {1560, e.m_bSearchEngine && e.m_strSearchPageTemplate.isEmpty()},
        {1561, programs && (!CHTMLExportSettings::IsPlainFileName(e.m_strCGI) ||
                            !CHTMLExportSettings::IsPlainFileName(e.m_strMCGI))},
    };
    // The first failed check decides. With the search engine on and no search template, for
    // example, page 1560 is shown. The page is found by its template id, so the table does not
    // depend on positions in the sheet.
    for (const Check& c : checks) {
        if (!c.failed)
            continue;
        fw::Beep();
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (sheet->GetPage(i)->TemplateId() == c.page)
                sheet->SetActivePage(i);
        return;
    }
    // Gives RunWizard the result it takes for a finished wizard, so the working copy is assigned
    // to the caller's object.
    sheet->EndDialog(fw::ID_WIZFINISH);
}

// ---- page 1: location ------------------------------------------------------------------------

namespace {
constexpr int IDC_SITE_FOLDER = 1210, IDC_START_PAGE = 1211, IDC_WEB_ROOT = 1220;
constexpr int IDC_BROWSE_FOLDER = 1180, IDC_BROWSE_ROOT = 1221;
}

CHTMLPage1::CHTMLPage1(CHTMLExport* pExport) : CHTMLPage(1555, pExport, kBackNext)
{
    OnCommand(IDC_BROWSE_FOLDER, [this] {
        const QString chosen = ChosenFolder(ExportBrowse(this, ExportBrowseKind::SiteFolder, GetDlgItemText(IDC_WEB_ROOT)));
        // The typed values are read into the fields first; otherwise the reload below would
        // overwrite a web root that had just been entered.
        if (chosen.isEmpty() || !UpdateData(true))
            return;
        // Store also sets the destination from the old folder, so it has to run before the chosen
        // folder is put in.
        Store();
        const QString name = m_strName.isEmpty() ? QStringLiteral("default.htm") : m_strName;
        m_pExport->m_strDestinationPath = CHTMLExportSettings::WithSlash(chosen) + name;
        LoadControls();
    });
    OnCommand(IDC_BROWSE_ROOT, [this] {
        const QString chosen = ChosenFolder(ExportBrowse(this, ExportBrowseKind::Folder, GetDlgItemText(IDC_WEB_ROOT)));
        // Only the control changes here; the text reaches the settings with the page's next save.
        if (!chosen.isEmpty())
            SetDlgItemText(IDC_WEB_ROOT, chosen);
    });
}

void CHTMLPage1::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_WEB_ROOT, m_strWebRoot);
    fw::DDX_Text(dx, IDC_SITE_FOLDER, m_strFolder);
    fw::DDX_Text(dx, IDC_START_PAGE, m_strName);
}

// Builds the start page's full path. Web root "/www/", folder "cats" and no name give
// "/www/cats/default.htm"; an absolute folder such as "/srv/cats" ignores the web root. An empty
// folder becomes "untitled" below the root.
QString CHTMLPage1::DestinationOf(QString webRoot, QString folder, QString name)
{
    if (name.isEmpty())
        name = QStringLiteral("default.htm");
    while (webRoot.endsWith(QLatin1Char('/')))
        webRoot.chop(1);
    if (folder.isEmpty())
        folder = QStringLiteral("untitled");
    folder = CHTMLExportSettings::WithSlash(folder);
    if (folder.startsWith(QLatin1Char('/')))  // absolute
        return folder + name;
    return webRoot + QLatin1Char('/') + folder + name;
}

// Splits the destination into folder and name. With the root "/www", "/www/cats/index.htm" shows
// as "cats/" and "index.htm". A path outside the root keeps its leading slash, by which
// DestinationOf knows it as absolute.
void CHTMLPage1::Load()
{
    m_strWebRoot = m_pExport->m_strWebRoot;
    QString root = m_strWebRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QString shown = m_pExport->m_strDestinationPath;
    // Below the web root the folder shows relative to it (and so without a leading '/').
    if (!root.isEmpty() && shown.toUpper().startsWith(root.toUpper() + QLatin1Char('/')))
        shown = shown.mid(root.size() + 1);
    const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
    m_strName = shown.mid(slash + 1);
    m_strFolder = shown.left(slash + 1);
}

bool CHTMLPage1::Store()
{
    QString root = m_strWebRoot;
    // A root of just "/" is kept here, whereas Load and DestinationOf strip it to nothing before
    // they join or compare.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    m_pExport->m_strWebRoot = root;
    m_pExport->m_strDestinationPath = DestinationOf(root, m_strFolder, m_strName);
    return true;
}

// ---- page 2: kind of site ----------------------------------------------------------------------

CHTMLPage2::CHTMLPage2(CHTMLExport* pExport) : CHTMLPage(1556, pExport, kBackNext) {}

// Exchanges directly with the settings, so this page has no Load or Store of its own.
void CHTMLPage2::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, 1205, m_pExport->m_nLinkType);
    // With no button chosen the radio index is negative; 0 is stored instead, because other pages
    // compare this value.
    if (dx.m_bSaveAndValidate && m_pExport->m_nLinkType < 0)
        m_pExport->m_nLinkType = 0;
    fw::DDX_Check(dx, 1067, m_pExport->m_bMavletMaker);
    fw::DDX_Check(dx, 1068, m_pExport->m_bSearchEngine);
}

// ---- page 3: thumbnail pages -------------------------------------------------------------------

namespace {
// The two number edits of the table, thumbnail and image pages: columns or width, rows or height.
constexpr int IDC_TEMPLATE = 1178, IDC_ACROSS = 1189, IDC_DOWN = 1188;
// Columns by rows, in the order of the radio buttons; index 3 stands for a size of the user's own.
const QSize kTables[] = {{5, 4}, {6, 5}, {7, 6}};
}

CHTMLPage3::CHTMLPage3(CHTMLExport* pExport) : CHTMLPage(1557, pExport, kBackNext)
{
    OnCommand(1214, [this] { ChooseTemplate(IDC_TEMPLATE, TEMPLATE_THUMBNAIL); });
    OnCommandRange(1205, 1208, [this](unsigned) { UpdateEnabling(); });
}

// The layout is found from the stored size: 6 by 5 gives index 1, while 6 by 4 matches no entry
// and gives 3.
void CHTMLPage3::Load()
{
    m_strTemplate = ShownTemplateName(m_pExport->m_strThumbTemplateFile, m_pExport->m_strTemplatePath);
    m_nColumns = m_pExport->m_nTableWidth;
    m_nRows = m_pExport->m_nTableHeight;
    m_nLayout = 3;
    for (int i = 0; i < 3; ++i)
        if (kTables[i] == QSize(m_nColumns, m_nRows))
            m_nLayout = i;
}

void CHTMLPage3::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_TEMPLATE, m_strTemplate);
    fw::DDX_Radio(dx, 1205, m_nLayout);
    // When saving, the two numbers are read and checked only for a custom layout, so a bad value
    // left in a disabled edit does not hold the user on the page. When loading they are shown in
    // any case.
    const bool custom = !dx.m_bSaveAndValidate || m_nLayout == 3;
    if (custom) {
        fw::DDX_Text(dx, IDC_ACROSS, m_nColumns);
        fw::DDV_MinMaxInt(dx, m_nColumns, 1, 256);
        fw::DDX_Text(dx, IDC_DOWN, m_nRows);
        fw::DDV_MinMaxInt(dx, m_nRows, 1, 1024);
    }
    fw::DDX_Check(dx, 1067, m_pExport->m_bOverwriteTableDimensions);
    fw::DDX_Check(dx, 1069, m_pExport->m_bSeparatePages);
}

bool CHTMLPage3::Store()
{
    m_pExport->m_strThumbTemplateFile = StoredTemplateName(m_strTemplate, m_pExport->m_strTemplatePath);
    // The index is tested before the table is read, so 3, or a negative index when no button is
    // chosen, uses the two numbers instead.
    const QSize table = m_nLayout >= 0 && m_nLayout < 3 ? kTables[m_nLayout] : QSize(m_nColumns, m_nRows);
    m_pExport->m_nTableWidth = table.width();
    m_pExport->m_nTableHeight = table.height();
    return true;
}

void CHTMLPage3::UpdateEnabling()
{
    const bool custom = IsDlgButtonChecked(1208) != 0;
    EnableDlgItem(IDC_ACROSS, custom);
    EnableDlgItem(IDC_DOWN, custom);
}

// An answer of -1 keeps the page and 0 goes on. The template is demanded on Next alone, so going
// back with an empty name is possible.
int CHTMLPage3::OnWizardNext()
{
    return CheckTemplateName(IDC_TEMPLATE, TEMPLATE_THUMBNAIL) ? 0 : -1;
}

// ---- page 4: thumbnails ------------------------------------------------------------------------

namespace {
// Sides of the square boxes, in the order of the radio buttons; index 4 stands for a custom size.
constexpr int kThumbBoxes[] = {32, 64, 96, 128};
}

CHTMLPage4::CHTMLPage4(CHTMLExport* pExport, CCollectionDatabase* pDatabase)
    : CHTMLPage(1558, pExport, kBackNext), m_pDatabase(pDatabase)
{
    OnCommandRange(1205, 1209, [this](unsigned) { UpdateEnabling(); });
}

CHTMLPage4::~CHTMLPage4() = default;

bool CHTMLPage4::OnInitDialog()
{
    if (auto* combo = Item<QComboBox>(*this, 1025)) {
        fw::WaitCursor wait;
        combo->clear();
        // This entry takes index 0 and column c then takes index c, so the combo index is the
        // column number. That is why the loop starts at 1 and why a missing column still adds an
        // empty entry.
        combo->addItem(QStringLiteral("<NONE>"));
        if (m_pDatabase) {
            m_pSet = std::make_unique<CKesSet>(m_pDatabase);
            bool opened = false;
            // A database that cannot be opened does not stop the wizard: the list then offers just
            // the first entry.
            try {
                opened = m_pSet->Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"),
                                      platform::odbc::kReadOnly);
            } catch (...) {
                opened = false;
            }
            for (int c = 1; opened && c < m_pSet->GetColumnCount(); ++c)
                combo->addItem(m_pSet->Column(c) ? m_pSet->Column(c)->m_strLabel : QString());
        }
    }
    return CHTMLPage::OnInitDialog();
}

// Both sides have to match a box: 64 by 64 gives index 1, while 64 by 48 gives 4, the custom size.
void CHTMLPage4::Load()
{
    m_nWidth = m_pExport->m_nThumbWidth;
    m_nHeight = m_pExport->m_nThumbHeight;
    m_nBox = 4;
    for (int i = 0; i < 4; ++i)
        if (m_nWidth == kThumbBoxes[i] && m_nHeight == kThumbBoxes[i])
            m_nBox = i;
}

void CHTMLPage4::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, 1205, m_nBox);
    if (!dx.m_bSaveAndValidate || m_nBox == 4) {
        fw::DDX_Text(dx, IDC_ACROSS, m_nWidth);
        fw::DDV_MinMaxInt(dx, m_nWidth, 8, 2048);
        fw::DDX_Text(dx, IDC_DOWN, m_nHeight);
        fw::DDV_MinMaxInt(dx, m_nHeight, 8, 2048);
    }
    // Exchanged through a local so that an empty selection, which gives a negative index, is
    // stored as 0, the "<NONE>" entry.
    int caption = m_pExport->m_nHorizontalCaption;
    fw::DDX_CBIndex(dx, 1025, caption);
    if (dx.m_bSaveAndValidate)
        m_pExport->m_nHorizontalCaption = qMax(0, caption);
    fw::DDX_Text(dx, 1009, m_pExport->m_nThumbCompressRatio);
    fw::DDV_MinMaxInt(dx, m_pExport->m_nThumbCompressRatio, 25, 100);
}

// A fixed box replaces both numbers; the custom choice keeps the ones the exchange has read and
// checked.
bool CHTMLPage4::Store()
{
    if (m_nBox >= 0 && m_nBox < 4)
        m_nWidth = m_nHeight = kThumbBoxes[m_nBox];
    m_pExport->m_nThumbWidth = m_nWidth;
    m_pExport->m_nThumbHeight = m_nHeight;
    return true;
}

void CHTMLPage4::UpdateEnabling()
{
    const bool custom = IsDlgButtonChecked(1209) != 0;
    EnableDlgItem(IDC_ACROSS, custom);
    EnableDlgItem(IDC_DOWN, custom);
}

// ---- page 5: record and full-image templates ---------------------------------------------------

namespace {
constexpr int IDC_RECORD_TEMPLATE = 1178, IDC_RECORD_CHOOSE = 1322, IDC_FULL_TEMPLATE = 1008, IDC_FULL_CHOOSE = 1369;
}

CHTMLPage5::CHTMLPage5(CHTMLExport* pExport) : CHTMLPage(1559, pExport, kBackNext)
{
    OnCommand(IDC_RECORD_CHOOSE, [this] { ChooseTemplate(IDC_RECORD_TEMPLATE, TEMPLATE_INFOSHEET); });
    OnCommand(IDC_FULL_CHOOSE, [this] { ChooseTemplate(IDC_FULL_TEMPLATE, TEMPLATE_LARGEIMAGE); });
}

bool CHTMLPage5::IsShown() const
{
    return m_pExport->m_nLinkType == 1 || m_pExport->m_nLinkType == 2;
}

// The enabling follows the base call, so nothing is touched when the page is not shown.
bool CHTMLPage5::OnSetActive()
{
    if (!CHTMLPage::OnSetActive())
        return false;
    for (int id : {IDC_RECORD_TEMPLATE, IDC_RECORD_CHOOSE, IDC_FULL_TEMPLATE, IDC_FULL_CHOOSE})
        EnableDlgItem(id);
    return true;
}

void CHTMLPage5::Load()
{
    m_strRecord = ShownTemplateName(m_pExport->m_strRITemplateFile, m_pExport->m_strTemplatePath);
    m_strFullImage = ShownTemplateName(m_pExport->m_strFITemplateFile, m_pExport->m_strTemplatePath);
}

void CHTMLPage5::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_RECORD_TEMPLATE, m_strRecord);
    fw::DDX_Text(dx, IDC_FULL_TEMPLATE, m_strFullImage);
}

bool CHTMLPage5::Store()
{
    m_pExport->m_strRITemplateFile = StoredTemplateName(m_strRecord, m_pExport->m_strTemplatePath);
    m_pExport->m_strFITemplateFile = StoredTemplateName(m_strFullImage, m_pExport->m_strTemplatePath);
    return true;
}

int CHTMLPage5::OnWizardNext()
{
    // The second name is checked only when the first is present, so the user gets one beep and one
    // dialog at a time.
    return CheckTemplateName(IDC_RECORD_TEMPLATE, TEMPLATE_INFOSHEET) &&
                   CheckTemplateName(IDC_FULL_TEMPLATE, TEMPLATE_LARGEIMAGE)
               ? 0
               : -1;
}

// ---- page 6: search page -----------------------------------------------------------------------

CHTMLPage6::CHTMLPage6(CHTMLExport* pExport) : CHTMLPage(1560, pExport, kBackNext)
{
    OnCommand(1322, [this] { ChooseTemplate(IDC_TEMPLATE, TEMPLATE_SEARCH); });
}

bool CHTMLPage6::IsShown() const
{
    return m_pExport->m_bSearchEngine != 0;
}

// The template is kept on the page in its short form; the three keyword options are exchanged
// directly with the settings.
void CHTMLPage6::Load()
{
    m_strTemplate = ShownTemplateName(m_pExport->m_strSearchPageTemplate, m_pExport->m_strTemplatePath);
}

void CHTMLPage6::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_TEMPLATE, m_strTemplate);
    fw::DDX_Check(dx, 1318, m_pExport->m_bKeywordLine);
    fw::DDX_Check(dx, 1068, m_pExport->m_bKeywordList);
    fw::DDX_Check(dx, 1069, m_pExport->m_bKeywordTable);
}

bool CHTMLPage6::Store()
{
    m_pExport->m_strSearchPageTemplate = StoredTemplateName(m_strTemplate, m_pExport->m_strTemplatePath);
    return true;
}

int CHTMLPage6::OnWizardNext()
{
    return CheckTemplateName(IDC_TEMPLATE, TEMPLATE_SEARCH) ? 0 : -1;
}

// ---- page 7: search program --------------------------------------------------------------------

namespace {
constexpr int IDC_NAMES = 1363, IDC_CGI = 1360, IDC_MCGI = 1367, IDC_CGI_PATH = 1370, IDC_CGI_BROWSE = 1368;
const char* const kNamePairs[2][2] = {{"Kes.cgi", "KesM.cgi"}, {"Kes.exe", "KesM.exe"}};
}

CHTMLPage7::CHTMLPage7(CHTMLExport* pExport, CCollectionDatabase* pDatabase, CRecordIDList* pList)
    : CHTMLPage(1561, pExport, kBackNext), m_pDatabase(pDatabase), m_pList(pList)
{
    OnCommandRange(1361, 1363, [this](unsigned) {
        // Brings the choice and the edits into the fields without calling Store, so an unfinished
        // program name is not refused while the user is still switching between buttons.
        UpdateData(true);
        UpdateEnabling();
    });
    OnCommand(IDC_CGI_BROWSE, [this] {
        const QString chosen = ChosenFolder(ExportBrowse(this, ExportBrowseKind::Folder, m_pExport->m_strWebRoot));
        if (!chosen.isEmpty())
            SetDlgItemText(IDC_CGI_PATH, chosen);
    });
}

bool CHTMLPage7::IsShown() const
{
    return m_pExport->m_bSearchEngine || m_pExport->m_bMavletMaker;
}

// Both names have to match the same pair, letter case included: "Kes.cgi" with "KesM.exe" gives 2,
// the user's own names.
int CHTMLPage7::ChoiceOfNames(const QString& cgi, const QString& mcgi)
{
    for (int i = 0; i < 2; ++i)
        if (cgi == QLatin1String(kNamePairs[i][0]) && mcgi == QLatin1String(kNamePairs[i][1]))
            return i;
    return 2;
}

void CHTMLPage7::Load()
{
    m_nChoice = ChoiceOfNames(m_pExport->m_strCGI, m_pExport->m_strMCGI);
    // The edits are replaced only by names of the user's own. With a fixed pair they keep what
    // they held, so switching back to custom names does not lose them.
    if (m_nChoice == 2 && !m_pExport->m_strCGI.isEmpty()) {
        m_strCGI = m_pExport->m_strCGI;
        m_strMCGI = m_pExport->m_strMCGI;
    }
    m_strPath = m_pExport->m_strCGIPath;
}

void CHTMLPage7::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, IDC_NAMES, m_nChoice);
    fw::DDX_Text(dx, IDC_CGI, m_strCGI);
    fw::DDX_Text(dx, IDC_MCGI, m_strMCGI);
    fw::DDX_Text(dx, IDC_CGI_PATH, m_strPath);
}

// A fixed pair overrides the edits through locals, leaving the typed names in the fields. Both
// names are checked before any setting is written, so a refusal changes nothing in the settings,
// and the false answer keeps the user on the page.
bool CHTMLPage7::Store()
{
    QString cgi = m_strCGI, mcgi = m_strMCGI;
    if (m_nChoice == 0 || m_nChoice == 1) {
        cgi = QLatin1String(kNamePairs[m_nChoice][0]);
        mcgi = QLatin1String(kNamePairs[m_nChoice][1]);
    }
    // The names become files in the program folder: plain names only.
    if (!CHTMLExportSettings::IsPlainFileName(cgi) || !CHTMLExportSettings::IsPlainFileName(mcgi)) {
        fw::MessageBoxId(IDS_HTML_BAD_PROGRAM_NAME, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        if (QWidget* edit = GetDlgItem(IDC_CGI))
            edit->setFocus();
        return false;
    }
    m_pExport->m_strCGI = cgi;
    m_pExport->m_strMCGI = mcgi;
    m_pExport->m_strCGIPath = CHTMLExportSettings::WithSlash(m_strPath);
    return true;
}

void CHTMLPage7::UpdateEnabling()
{
    // Button 1362 is the choice of the user's own names, index 2, although the group begins at
    // 1363.
    const bool custom = IsDlgButtonChecked(1362) != 0;
    EnableDlgItem(IDC_CGI, custom);
    EnableDlgItem(IDC_MCGI, custom);
}

// ---- page 71: the site's image card ------------------------------------------------------------

CHTMLPage71::CHTMLPage71(CHTMLExport* pExport, CCollectionDatabase* pDatabase, CRecordIDList* pList)
    : CHTMLPage(1652, pExport, kBackNext), m_pDatabase(pDatabase), m_pList(pList)
{
    OnCommand(1322, [this] { RunCardDialog(); });
}

bool CHTMLPage71::IsShown() const
{
    return m_pExport->m_bMavletMaker != 0;
}

// Puts the card beside the start page: "/www/cats/index.htm" gives "/www/cats/mavlet.exe". Without
// a slash the position is -1, the folder part is empty and the bare file name remains.
QString CHTMLPage71::CardPath() const
{
    const QString& d = m_pExport->m_strDestinationPath;
    return d.left(d.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("mavlet.exe");
}

bool CHTMLPage71::OnSetActive()
{
    if (!CHTMLPage::OnSetActive())
        return false;
    EnableDlgItem(1322);
    return true;
}

int CHTMLPage71::RunCardDialog()
{
    // Without a record list the dialog is not opened and the call counts as cancelled.
    if (!m_pList)
        return fw::IDCANCEL;
    // The dialog is given the engine of the wizard's working copy, not that of the caller's export
    // object.
    return CMavDlg::Run(m_pExport->m_mavEngine, m_pDatabase, *m_pList, false, CardPath(), this);
}

// ---- page 8: image size ------------------------------------------------------------------------

namespace {
// In the order of the radio buttons; index 5 stands for a custom size.
const QSize kImageBoxes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
}

CHTMLPage8::CHTMLPage8(CHTMLExport* pExport) : CHTMLPage(1562, pExport, kBackNext)
{
    OnCommandRange(1181, 1186, [this](unsigned) { UpdateEnabling(); });
}

// 1024 by 768 gives index 2; a size that is not in the table gives 5 and shows in the two edits.
void CHTMLPage8::Load()
{
    m_nWidth = m_pExport->m_nTargetWidth;
    m_nHeight = m_pExport->m_nTargetHeight;
    m_nBox = 5;
    for (int i = 0; i < 5; ++i)
        if (kImageBoxes[i] == QSize(m_nWidth, m_nHeight))
            m_nBox = i;
}

void CHTMLPage8::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, 1181, m_nBox);
    // As on the other size pages, the ranges apply on saving only when the custom size is chosen.
    if (!dx.m_bSaveAndValidate || m_nBox == 5) {
        fw::DDX_Text(dx, IDC_ACROSS, m_nWidth);
        fw::DDV_MinMaxInt(dx, m_nWidth, 320, 32767);
        fw::DDX_Text(dx, IDC_DOWN, m_nHeight);
        fw::DDV_MinMaxInt(dx, m_nHeight, 200, 32767);
    }
}

bool CHTMLPage8::Store()
{
    // With no button chosen the edits have not been read, so neither branch fits and 800 by 600 is
    // stored.
    const QSize box = m_nBox >= 0 && m_nBox < 5 ? kImageBoxes[m_nBox]
                      : m_nBox == 5             ? QSize(m_nWidth, m_nHeight)
                                                : QSize(800, 600);
    m_pExport->m_nTargetWidth = box.width();
    m_pExport->m_nTargetHeight = box.height();
    return true;
}

void CHTMLPage8::UpdateEnabling()
{
    const bool custom = IsDlgButtonChecked(1186) != 0;
    EnableDlgItem(IDC_ACROSS, custom);
    EnableDlgItem(IDC_DOWN, custom);
}

// ---- page 9: image quality ---------------------------------------------------------------------

CHTMLPage9::CHTMLPage9(CHTMLExport* pExport) : CHTMLPage(1563, pExport, kBackNext) {}

// All three values go straight into the settings, and a quality outside 25 to 100 fails the
// exchange and keeps the page.
void CHTMLPage9::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Check(dx, 1068, m_pExport->m_bRecompressJPG);
    fw::DDX_Check(dx, 1069, m_pExport->m_bRecompressGIF);
    fw::DDX_Text(dx, 1009, m_pExport->m_nCompressRatio);
    fw::DDV_MinMaxInt(dx, m_pExport->m_nCompressRatio, 25, 100);
}

// ---- page A: finish ----------------------------------------------------------------------------

namespace {
constexpr int IDC_PROFILE_NAME = 1008, IDC_SAVE_PROFILE = 1211;
}

CHTMLPageA::CHTMLPageA(CHTMLExport* pExport) : CHTMLPage(1564, pExport, fw::PSWIZB_BACK | fw::PSWIZB_FINISH)
{
    OnCommand(IDC_SAVE_PROFILE, [this] { OnSaveProfile(); });
}

bool CHTMLPageA::OnInitDialog()
{
    if (auto* combo = Item<QComboBox>(*this, IDC_PROFILE_NAME)) {
        // The names are listed and filled in before the base call, which then puts the current
        // profile name into the combo box.
        m_pExport->ListProfiles();
        combo->clear();
        combo->addItems(m_pExport->m_profileNames);
    }
    return CHTMLPage::OnInitDialog();
}

void CHTMLPageA::Load()
{
    m_strProfile = m_pExport->m_strProfileName;
}

void CHTMLPageA::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Check(dx, 1217, m_pExport->m_bLaunchBrowser);
    fw::DDX_CBString(dx, IDC_PROFILE_NAME, m_strProfile);
}

// Saves the page first, so that the profile includes the choices made here. The trimmed name has
// to be a plain file name; an empty one ends the call without a message.
void CHTMLPageA::OnSaveProfile()
{
    if (!SaveControls())
        return;
    const QString name = m_strProfile.trimmed();
    if (name.isEmpty())
        return;
    if (!CHTMLExportSettings::IsPlainFileName(name)) {
        fw::MessageBoxId(IDS_HTML_BAD_PROFILE_NAME, fw::MB_OK | fw::MB_ICONEXCLAMATION, name);
        return;
    }
    if (!m_pExport->SaveProfile(name)) {
        fw::MessageBoxId(IDS_HTML_PROFILE_SAVE_FAILED, fw::MB_OK | fw::MB_ICONEXCLAMATION, name);
        return;
    }
    // The list is refilled only for a new name; saving over an existing profile leaves it as it
    // is. Clearing also drops the typed text, so the name is put back, with signals blocked
    // meanwhile.
    if (auto* combo = Item<QComboBox>(*this, IDC_PROFILE_NAME); combo && combo->findText(name) < 0) {
        m_pExport->ListProfiles();
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(m_pExport->m_profileNames);
        combo->setEditText(name);
    }
}
