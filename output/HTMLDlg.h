#pragma once

#include "platform/framework/PropertyPage.h"
#include "platform/framework/PropertySheet.h"

#include <memory>

class CCollectionDatabase;
class CHTMLExport;
class CKesSet;
class CRecordIDList;

// Strings of the wizard beyond the numbered ones of the web export.
constexpr unsigned IDS_HTML_PROFILE_LOAD_FAILED = 31024;  // "The profile "%s" could not be loaded..."
constexpr unsigned IDS_HTML_PROFILE_SAVE_FAILED = 31025;  // "The profile "%s" could not be saved..."
constexpr unsigned IDS_HTML_BAD_PROFILE_NAME = 31027;     // a profile name is no plain file name

// The web export wizard: twelve pages on a working copy of the export settings. Each page reads
// its controls from the working copy when it becomes active and writes them back when it is
// left; a page whose settings make it pointless answers false to its activation and is skipped.
class CHTMLDlg : public platform::framework::PropertySheet {
public:
    explicit CHTMLDlg(QWidget* parent = nullptr);
    ~CHTMLDlg() override;

    // Runs the wizard on a copy of `exportObject`: 1 after Finish (the copy is then assigned
    // to the export object), else the sheet's result. The registry is written by the copy as
    // it goes, after Cancel too.
    static int RunWizard(CHTMLExport& exportObject, CCollectionDatabase* pDatabase, CRecordIDList& list,
                         QWidget* parent = nullptr);

    CHTMLExport* WorkingCopy() const { return m_pWorking; }

private:
    CHTMLExport* m_pWorking = nullptr;
};

// What every page of the wizard shares.
class CHTMLPage : public platform::framework::PropertyPage {
public:
    CHTMLPage(unsigned templateId, CHTMLExport* pExport, unsigned wizardButtons);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // The page's settings to its controls, and back; false when a value was refused.
    void LoadControls();
    bool SaveControls();

    // How a template path shows in a page: a template in the template folder by its bare
    // name, any other by its full path, without ".htt" either way; and back.
    static QString ShownTemplateName(const QString& path, const QString& folder);
    static QString StoredTemplateName(const QString& name, const QString& folder);

protected:
    virtual bool IsShown() const { return true; }
    virtual void Load() {}            // working copy -> page members
    virtual bool Store() { return true; }  // page members -> working copy
    virtual void UpdateEnabling() {}
    // The template manager for a template edit: on OK the page takes the chosen name.
    bool ChooseTemplate(int editId, int kind);
    // Next with an empty template name: beep, the manager, the focus to the edit, stay.
    bool CheckTemplateName(int editId, int kind);

    CHTMLExport* m_pExport;
    unsigned m_nWizardButtons;
};

class CHTMLPage0 : public CHTMLPage {  // profiles
public:
    explicit CHTMLPage0(CHTMLExport* pExport);
    bool OnInitDialog() override;
    QString SelectedName() const;
    void OnLoadProfile();
    void OnDeleteProfile();
    void OnFinishNow();
    QString m_strLoaded;  // the profile loaded last in this wizard

protected:
    void Load() override;
    void UpdateEnabling() override;
};

class CHTMLPage1 : public CHTMLPage {  // location
public:
    explicit CHTMLPage1(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    // The start page of a folder and file name typed under a web root.
    static QString DestinationOf(QString webRoot, QString folder, QString name);
    QString m_strWebRoot, m_strFolder, m_strName;

protected:
    void Load() override;
    bool Store() override;
};

class CHTMLPage2 : public CHTMLPage {  // kind of site
public:
    explicit CHTMLPage2(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
};

class CHTMLPage3 : public CHTMLPage {  // thumbnail pages
public:
    explicit CHTMLPage3(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    int OnWizardNext() override;
    QString m_strTemplate;
    int m_nLayout = 0, m_nColumns = 5, m_nRows = 4;

protected:
    void Load() override;
    bool Store() override;
    void UpdateEnabling() override;
};

class CHTMLPage4 : public CHTMLPage {  // thumbnails
public:
    CHTMLPage4(CHTMLExport* pExport, CCollectionDatabase* pDatabase);
    ~CHTMLPage4() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    int m_nBox = 2, m_nWidth = 96, m_nHeight = 96;

protected:
    void Load() override;
    bool Store() override;
    void UpdateEnabling() override;

private:
    CCollectionDatabase* m_pDatabase;
    std::unique_ptr<CKesSet> m_pSet;  // for the field list
};

class CHTMLPage5 : public CHTMLPage {  // record and full-image templates
public:
    explicit CHTMLPage5(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    QString m_strRecord, m_strFullImage;

protected:
    bool IsShown() const override;
    void Load() override;
    bool Store() override;
};

class CHTMLPage6 : public CHTMLPage {  // search page
public:
    explicit CHTMLPage6(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    int OnWizardNext() override;
    QString m_strTemplate;

protected:
    bool IsShown() const override;
    void Load() override;
    bool Store() override;
};

class CHTMLPage7 : public CHTMLPage {  // search program
public:
    CHTMLPage7(CHTMLExport* pExport, CCollectionDatabase* pDatabase, CRecordIDList* pList);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    // The radio choice for a pair of program names: 0 and 1 only for exactly their pairs.
    static int ChoiceOfNames(const QString& cgi, const QString& mcgi);
    int m_nChoice = 0;
    QString m_strCGI = QStringLiteral("Kes.a.out"), m_strMCGI = QStringLiteral("KesM.a.out");
    QString m_strPath;

protected:
    bool IsShown() const override;
    void Load() override;
    bool Store() override;
    void UpdateEnabling() override;

private:
    CCollectionDatabase* m_pDatabase;
    CRecordIDList* m_pList;
};

class CHTMLPage71 : public CHTMLPage {  // the site's image card
public:
    CHTMLPage71(CHTMLExport* pExport, CCollectionDatabase* pDatabase, CRecordIDList* pList);
    bool OnSetActive() override;
    QString CardPath() const;  // the site folder + "mavlet.exe"

protected:
    bool IsShown() const override;
    virtual int RunCardDialog();

private:
    CCollectionDatabase* m_pDatabase;
    CRecordIDList* m_pList;
};

class CHTMLPage8 : public CHTMLPage {  // image size
public:
    explicit CHTMLPage8(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    int m_nBox = 1, m_nWidth = 800, m_nHeight = 600;

protected:
    void Load() override;
    bool Store() override;
    void UpdateEnabling() override;
};

class CHTMLPage9 : public CHTMLPage {  // image quality
public:
    explicit CHTMLPage9(CHTMLExport* pExport);
    void DoDataExchange(platform::framework::DataExchange& dx) override;
};

class CHTMLPageA : public CHTMLPage {  // finish
public:
    explicit CHTMLPageA(CHTMLExport* pExport);
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnSaveProfile();
    QString m_strProfile;

protected:
    void Load() override;
};
