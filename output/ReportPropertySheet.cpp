/*
 * Drives the report settings sheet and the behaviour its pages share. OnCreate hands the pages
 * pointers to the report variables, which they read once they are first shown. A page that changes
 * a variable calls NotifyChanged, which messages the view and marks the settings as changed. When
 * a template or the defaults replace the variables as a whole, m_bRefresh makes a page reload at
 * its next OnSetActive. Closing the sheet commits the active page, then closes the report window.
 */
#include "ReportPropertySheet.h"

#include "ReportFieldsPage.h"
#include "ReportSheetPages.h"
#include "RowRptView.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ResourceManager.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPushButton>

using platform::framework::ResourceManager;

// ---- CReportPage ------------------------------------------------------------------------------

CReportPage::CReportPage(unsigned templateId) : PropertyPage(templateId) {}

CReportPropertySheet* CReportPage::ReportSheet() const
{
    // Null when the page is in no sheet or in one of another type, so callers test the result.
    return dynamic_cast<CReportPropertySheet*>(Sheet());
}

bool CReportPage::OnInitDialog()
{
    // The page's window is made when it is first shown and reads the variables then.
    OnInitPage();
    // OnInitPage has just read the variables, so a refresh requested before the window existed is
    // already met.
    m_bRefresh = false;
    return true;
}

bool CReportPage::OnSetActive()
{
    if (m_bRefresh)
        RefreshControls();
    m_bRefresh = false;
    return true;
}

bool CReportPage::OnKillActive()
{
    CommitFocus();
    return true;
}

void CReportPage::NotifyChanged()
{
    CReportPropertySheet* sheet = ReportSheet();
    if (!sheet)
        return;
    sheet->NotifyView();
    // Set on every notification, so a caller whose settings match a stored template must clear it
    // after NotifyChanged, as OnSelectTemplate does.
    sheet->m_bChanged = true;
}

// ---- CReportPropertySheet -------------------------------------------------------------------

CReportPropertySheet::CReportPropertySheet(const QString& caption, QWidget* parent)
    : PropertySheet(caption, parent), m_pFieldsPage(new CReportFieldsPage), m_pFontsPage(new CReportFontsPage),
      m_pLayoutPage(new CReportLayoutPage), m_pTitlesPage(new CReportTitlesPage), m_pTemplatesPage(new CReportTemplatesPage)
{
    for (CReportPage* page : std::initializer_list<CReportPage*>{m_pFieldsPage, m_pTitlesPage, m_pLayoutPage, m_pFontsPage, m_pTemplatesPage})
        AddPage(page);
    OnCommand(IDC_RESTORE_DEFAULTS, [this] { OnRestoreDefaults(); });
    OnCommand(IDC_CLOSE_SHEET, [this] { OnCloseSheet(); });
}

CReportPropertySheet::~CReportPropertySheet() = default;

bool CReportPropertySheet::Create(QWidget* owner)
{
    // A repeated call while the sheet is up succeeds without setting the parent and attributes
    // again.
    if (isVisible() || (GetActivePage() && GetActivePage()->HasWindow()))
        return true;
    // The same test as in OnCreate, made here first so that a refused call leaves parent and
    // window flags as they were.
    if (!m_template.IsBound() || !m_pView)
        return false;
    // Qt::Dialog keeps the sheet a window of its own; with a parent and no window flag it would be
    // embedded in the owner.
    setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);  // the report window keeps the activation
    return PropertySheet::Create();
}

bool CReportPropertySheet::OnCreate()
{
    if (!m_template.IsBound() || !m_pView)
        return false;
    CReportTemplate& t = m_template;
    m_pTitlesPage->m_pTitle = t.m_pTitle;
    m_pTitlesPage->m_pHeader = t.m_pHeader;
    m_pTitlesPage->m_pFooter = t.m_pFooter;
    m_pTitlesPage->m_pHeaderLoc = t.m_pHeaderLoc;
    m_pTitlesPage->m_pFooterLoc = t.m_pFooterLoc;
    m_pFontsPage->m_pFont = t.m_pFont;
    m_pFontsPage->m_pTitleSize = t.m_pTitleSize;
    m_pFontsPage->m_pColSize = t.m_pColSize;
    m_pFontsPage->m_pHFSize = t.m_pHFSize;
    m_pFontsPage->m_pDataSize = t.m_pDataSize;
    m_pLayoutPage->m_pPaperWidth = t.m_pPaperWidth;
    m_pLayoutPage->m_pLeftMargin = t.m_pLeftMargin;
    m_pLayoutPage->m_pTopMargin = t.m_pTopMargin;
    m_pLayoutPage->m_pLines = t.m_pLines;
    m_pLayoutPage->m_pColumnWidth = t.m_pColumnWidth;
    m_pFieldsPage->m_pDoc = t.m_pDoc;
    m_pFieldsPage->m_pColumns = t.m_pColumns;
    // The pages hold addresses, not copies, so values loaded into these variables now are what
    // their controls show later.
    t.LoadLast();
    return true;
}

bool CReportPropertySheet::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    const QString caption = LoadKesString(IDS_REPORT_SHEET_CAPTION);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    // Restore Defaults, then Close, at the right under the pages (40 x 13 dialog units, in
    // the pages' font).
    const QFontMetrics fm(m_pFieldsPage->font());
    // A dialog unit is a quarter of the average character width and an eighth of the font height.
    // With 7 x 16 pixels this gives 40 * 7 / 4 = 70 and 13 * 16 / 8 = 26; dividing first would
    // round 7 / 4 down to 1 and give 40.
    const int w = 40 * fm.averageCharWidth() / 4, h = 13 * fm.height() / 8;
    QPushButton* restore = AddButton(IDC_RESTORE_DEFAULTS, LoadKesString(IDS_REPORT_RESTORE_DEFAULTS));
    QPushButton* close = AddButton(IDC_CLOSE_SHEET, LoadKesString(IDS_REPORT_CLOSE_SHEET));
    for (QPushButton* b : {restore, close}) {
        b->setFont(m_pFieldsPage->font());
        b->setMinimumSize(w, h);
    }
    return true;
}

void CReportPropertySheet::NotifyView()
{
    if (m_pView)
        platform::framework::SendMessage(m_pView, WM_KES_REPORT_CHANGED, 0, 0);
}

void CReportPropertySheet::LoadNamedTemplate(const QString& name)
{
    m_template.LoadTemplate(name);
    // The templates page is left out because it starts the load and updates its own controls. The
    // view is not told here; the caller does that.
    for (CReportPage* page : std::initializer_list<CReportPage*>{m_pFieldsPage, m_pFontsPage, m_pLayoutPage, m_pTitlesPage})
        page->m_bRefresh = true;
}

void CReportPropertySheet::OnRestoreDefaults()
{
    m_template.SetDefaults();
    for (CReportPage* page : std::initializer_list<CReportPage*>{m_pFieldsPage, m_pFontsPage, m_pLayoutPage, m_pTitlesPage, m_pTemplatesPage})
        page->m_bRefresh = true;
    // Must precede the refresh below: the templates page enables its Save button from this flag.
    m_bChanged = true;
    // The active page gets no OnSetActive until it is shown again, so it is reloaded at once. The
    // others keep their flag and reload when shown.
    if (auto* page = dynamic_cast<CReportPage*>(GetActivePage()); page && page->HasWindow()) {
        page->RefreshControls();
        page->m_bRefresh = false;
    }
    NotifyView();
}

void CReportPropertySheet::OnCloseSheet()
{
    // Queued, so the button's click handler has returned before the sheet closes.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CReportPropertySheet::reject()
{
    // What an edit still holds counts; then the sheet hides, and the report window closes.
    if (auto* page = dynamic_cast<CReportPage*>(GetActivePage()); page && page->HasWindow())
        page->OnKillActive();
    PropertySheet::reject();
    // The sheet goes with the view, so closing the frame directly could destroy this object while
    // reject is still running; the queued call waits until it has returned.
    if (m_pView)
        if (platform::framework::ChildFrame* frame = m_pView->GetParentFrame())
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}
