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

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using platform::framework::ResourceManager;

// ---- CReportPage ------------------------------------------------------------------------------

CReportPage::CReportPage(unsigned templateId, QWidget* parent) : QWidget(parent), m_nTemplateId(templateId) {}

bool CReportPage::Create()
{
    if (m_bCreated)
        return true;
    const platform::framework::DialogTemplate* t = ResourceManager::Instance().Dialog(m_nTemplateId);
    if (!t || !m_builder.Build(*t, this))
        return false;
    m_bCreated = true;
    OnInitPage();
    return true;
}

void CReportPage::OnSetActive()
{
    if (m_bRefresh)
        RefreshControls();
    m_bRefresh = false;
}

void CReportPage::NotifyChanged()
{
    if (!m_pSheet)
        return;
    m_pSheet->NotifyView();
    m_pSheet->m_bChanged = true;
}

// ---- CReportPropertySheet -------------------------------------------------------------------

CReportPropertySheet::CReportPropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent), m_pFieldsPage(new CReportFieldsPage), m_pFontsPage(new CReportFontsPage),
      m_pLayoutPage(new CReportLayoutPage), m_pTitlesPage(new CReportTitlesPage), m_pTemplatesPage(new CReportTemplatesPage)
{
    setWindowTitle(caption);
    m_pages = {m_pFieldsPage, m_pTitlesPage, m_pLayoutPage, m_pFontsPage, m_pTemplatesPage};
    for (CReportPage* page : m_pages) {
        page->setParent(this);
        page->hide();
        page->m_pSheet = this;
    }
}

CReportPropertySheet::~CReportPropertySheet() = default;

bool CReportPropertySheet::Create(QWidget* owner)
{
    if (m_pTabs)
        return true;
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
    t.LoadLast();

    setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QString caption = LoadKesString(IDS_REPORT_SHEET_CAPTION);
    if (!caption.isEmpty())
        setWindowTitle(caption);

    m_pTabs = new QTabWidget(this);
    for (CReportPage* page : m_pages) {
        const platform::framework::DialogTemplate* tmpl = ResourceManager::Instance().Dialog(page->TemplateId());
        m_pTabs->addTab(page, tmpl ? tmpl->caption : QString());
    }
    // The own buttons under the tabs, Close at the right edge of the pages, Restore Defaults
    // half a button's width to its left; both in the pages' font.
    const QFontMetrics fm(m_pFieldsPage->font());
    const int w = 40 * fm.averageCharWidth() / 4, h = 13 * fm.height() / 8;
    m_pRestore = new QPushButton(LoadKesString(IDS_REPORT_RESTORE_DEFAULTS), this);
    m_pClose = new QPushButton(LoadKesString(IDS_REPORT_CLOSE_SHEET), this);
    for (QPushButton* b : {m_pRestore, m_pClose}) {
        b->setFont(m_pFieldsPage->font());
        b->setMinimumSize(w, h);
        b->setAutoDefault(false);
    }
    m_pRestore->setProperty("kesControlId", IDC_RESTORE_DEFAULTS);
    m_pClose->setProperty("kesControlId", IDC_CLOSE_SHEET);
    connect(m_pRestore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { OnCloseSheet(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pRestore);
    buttons->addSpacing(w / 2);
    buttons->addWidget(m_pClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addLayout(buttons);

    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    OnTabChanged(m_pTabs->currentIndex());
    return true;
}

CReportPage* CReportPropertySheet::ActivePage() const
{
    return m_nActive >= 0 ? m_pages[std::size_t(m_nActive)] : nullptr;
}

void CReportPropertySheet::SetActivePage(int index)
{
    if (m_pTabs)
        m_pTabs->setCurrentIndex(index);
}

void CReportPropertySheet::OnTabChanged(int index)
{
    if (CReportPage* old = ActivePage())
        old->OnKillActive();
    m_nActive = index;
    CReportPage* page = ActivePage();
    if (!page)
        return;
    // A page's controls are made when it is first shown and read the variables then.
    if (!page->IsCreated()) {
        page->Create();
        page->m_bRefresh = false;
    }
    page->OnSetActive();
}

void CReportPropertySheet::NotifyView()
{
    if (m_pView)
        platform::framework::SendMessage(m_pView, WM_KES_REPORT_CHANGED, 0, 0);
}

void CReportPropertySheet::LoadNamedTemplate(const QString& name)
{
    m_template.LoadTemplate(name);
    for (CReportPage* page : {static_cast<CReportPage*>(m_pFieldsPage), static_cast<CReportPage*>(m_pFontsPage),
                              static_cast<CReportPage*>(m_pLayoutPage), static_cast<CReportPage*>(m_pTitlesPage)})
        page->m_bRefresh = true;
}

void CReportPropertySheet::OnRestoreDefaults()
{
    m_template.SetDefaults();
    for (CReportPage* page : m_pages)
        page->m_bRefresh = true;
    m_bChanged = true;
    if (CReportPage* page = ActivePage()) {
        page->RefreshControls();
        page->m_bRefresh = false;
    }
    NotifyView();
}

void CReportPropertySheet::OnCloseSheet()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CReportPropertySheet::reject()
{
    close();
}

void CReportPropertySheet::closeEvent(QCloseEvent* event)
{
    // The sheet stays with its view; the report window closes, and the sheet with it.
    event->ignore();
    if (CReportPage* page = ActivePage())
        page->OnKillActive();
    hide();
    if (m_pView)
        if (platform::framework::ChildFrame* frame = m_pView->GetParentFrame())
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}
