#pragma once

#include "views/ReportTemplate.h"

#include "platform/framework/PropertyPage.h"
#include "platform/framework/PropertySheet.h"

class CKesDoc;
class CReportPropertySheet;
class CRowRptView;
class QPushButton;

// Base of the five pages of the report settings sheet: a property page built from its dialog
// template, pointers to the report variables it edits (set by the sheet, not owned) and a
// refresh flag, set when those variables were replaced behind the page's back and honoured
// when the page is next shown. Every change a page makes ends with NotifyChanged.
class CReportPage : public platform::framework::PropertyPage {
    Q_OBJECT
public:
    explicit CReportPage(unsigned templateId);

    // Reloads the controls from the bound variables.
    virtual void RefreshControls() = 0;
    // A stale page reloads its controls when it becomes the shown one.
    bool OnSetActive() override;
    // Leaving the page commits what an edit still holds; never refused.
    bool OnKillActive() override;
    // Tells the sheet: the view repaints, the settings count as changed.
    void NotifyChanged();

    template <class T>
    T* ControlAs(int id) const { return Controls().ControlAs<T>(id); }

    bool m_bRefresh = false;

protected:
    bool OnInitDialog() override;
    virtual void OnInitPage() {}
    virtual void CommitFocus() {}  // hands the focus to a control without a commit of its own
    CReportPropertySheet* ReportSheet() const;
};

class CReportFieldsPage;
class CReportFontsPage;
class CReportLayoutPage;
class CReportTitlesPage;
class CReportTemplatesPage;

// The modeless settings sheet of the row report: five pages (fields, titles, layout, fonts,
// templates) that write every edit at once into the view's report variables and tell the
// view synchronously; Restore Defaults and Close below the pages. Closing the sheet closes the
// report window; when the window goes first, the sheet goes with the view and posts nothing.
class CReportPropertySheet : public platform::framework::PropertySheet {
    Q_OBJECT
public:
    explicit CReportPropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~CReportPropertySheet() override;

    // Makes the window, owned by `owner`; false when OnCreate refuses.
    bool Create(QWidget* owner);
    // Refused unless the template store and the owner view are bound. Hands the pointers to
    // the pages and loads the collection's last settings.
    bool OnCreate() override;
    // The caption and the two own buttons.
    bool OnInitDialog() override;
    void NotifyView();
    void LoadNamedTemplate(const QString& name);
    void OnRestoreDefaults();
    void OnCloseSheet();

    QPushButton* RestoreButton() const { return Button(IDC_RESTORE_DEFAULTS); }
    QPushButton* CloseButton() const { return Button(IDC_CLOSE_SHEET); }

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
    // The sheet is closed (its Close button, the system menu, Esc): the report window closes.
    void reject() override;
};

inline constexpr unsigned IDS_REPORT_SHEET_CAPTION = 30675;
inline constexpr unsigned IDS_REPORT_RESTORE_DEFAULTS = 30676;
inline constexpr unsigned IDS_REPORT_CLOSE_SHEET = 30677;
inline constexpr unsigned IDS_REPORT_SAVE_NEW = 30678;
inline constexpr unsigned IDS_REPORT_SAVE_EXISTING = 30679;
