#pragma once

#include "views/ReportTemplate.h"

#include "platform/framework/DialogBuilder.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

class CKesDoc;
class CReportPropertySheet;
class CRowRptView;
class QPushButton;
class QTabWidget;

// Base of the five pages of the report settings sheet: a page built from its dialog template,
// pointers to the report variables it edits (set by the sheet, not owned) and a refresh flag,
// set when those variables were replaced behind the page's back and honoured when the page is
// next shown. Every change a page makes ends with NotifyChanged.
class CReportPage : public QWidget {
    Q_OBJECT
public:
    explicit CReportPage(unsigned templateId, QWidget* parent = nullptr);

    // Builds the controls (once) and runs OnInitPage; false when the template is missing.
    bool Create();
    bool IsCreated() const { return m_bCreated; }
    unsigned TemplateId() const { return m_nTemplateId; }

    // Reloads the controls from the bound variables.
    virtual void RefreshControls() = 0;
    // The page becomes the shown one (a stale page reloads first) or stops being it.
    virtual void OnSetActive();
    virtual void OnKillActive() {}
    // Tells the sheet: the view repaints, the settings count as changed.
    void NotifyChanged();

    QWidget* Control(int id) const { return m_builder.Control(id); }
    template <class T>
    T* ControlAs(int id) const { return m_builder.ControlAs<T>(id); }

    bool m_bRefresh = false;
    CReportPropertySheet* m_pSheet = nullptr;

protected:
    virtual void OnInitPage() {}
    platform::framework::DialogBuilder m_builder;

private:
    unsigned m_nTemplateId;
    bool m_bCreated = false;
};

class CReportFieldsPage;
class CReportFontsPage;
class CReportLayoutPage;
class CReportTitlesPage;
class CReportTemplatesPage;

// The modeless settings sheet of the row report: five pages (fields, titles, layout, fonts,
// templates) that write every edit at once into the view's report variables and tell the
// view synchronously; Restore Defaults and Close below the tabs. Closing the sheet closes the
// report window; when the window goes first, the sheet goes with the view and posts nothing.
class CReportPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CReportPropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~CReportPropertySheet() override;

    // Makes the window under `owner`: refused (false) unless the template store and the owner
    // view are bound. Hands the pointers to the pages and loads the collection's last settings.
    bool Create(QWidget* owner);
    void NotifyView();
    void LoadNamedTemplate(const QString& name);
    void OnRestoreDefaults();
    void OnCloseSheet();

    int PageCount() const { return int(m_pages.size()); }
    CReportPage* Page(int index) const { return m_pages[std::size_t(index)]; }
    CReportPage* ActivePage() const;
    void SetActivePage(int index);
    QPushButton* RestoreButton() const { return m_pRestore; }
    QPushButton* CloseButton() const { return m_pClose; }

    static constexpr int IDC_RESTORE_DEFAULTS = 1388, IDC_CLOSE_SHEET = 1389;

    CReportFieldsPage* m_pFieldsPage;
    CReportFontsPage* m_pFontsPage;
    CReportLayoutPage* m_pLayoutPage;
    CReportTitlesPage* m_pTitlesPage;
    CReportTemplatesPage* m_pTemplatesPage;
    bool m_bChanged = true;           // changed since a template was last loaded, saved or deleted
    CReportTemplate m_template;       // bound by the view before Create
    CRowRptView* m_pView = nullptr;   // the owner view

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;           // Esc: closes like the system menu

private:
    void OnTabChanged(int index);
    std::vector<CReportPage*> m_pages;  // in tab order
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pRestore = nullptr;
    QPushButton* m_pClose = nullptr;
    int m_nActive = -1;
};

inline constexpr unsigned IDS_REPORT_SHEET_CAPTION = 30675;
inline constexpr unsigned IDS_REPORT_RESTORE_DEFAULTS = 30676;
inline constexpr unsigned IDS_REPORT_CLOSE_SHEET = 30677;
inline constexpr unsigned IDS_REPORT_SAVE_NEW = 30678;
inline constexpr unsigned IDS_REPORT_SAVE_EXISTING = 30679;
