#pragma once

#include "KeywordQuery.h"

#include "platform/framework/Dialog.h"

#include <QStringList>

class CKesDoc;
class CKeywordSearchDlg;
class QLineEdit;
class QListWidget;

// The keyword query builder: OR-lines of AND-terms, each possibly negated, saved and loaded as
// ".kqy" files. It opens over the keyword search dialog and hides it; on OK its line lists
// (one group per line) are the keyword search's groups.
class CKeywordQueryDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1538;
    static constexpr int IDC_KEYWORDS = 1033, IDC_ENTRY = 1034, IDC_QUERY = 1031, IDC_AND = 1044, IDC_AND_NOT = 1045,
                         IDC_OR = 1046, IDC_OR_NOT = 1047, IDC_DELETE = 1048, IDC_LOAD = 1049, IDC_SAVE = 1050,
                         IDC_ALL = 1298, IDC_FOUND = 1300;

    CKeywordQueryDlg(QWidget* parent, bool searchShown);

    bool OnInitDialog() override;
    void OnOK() override;
    // The lines into m_lineLists; false (after its message) when a keyword is missing.
    bool ParseQuery();
    void OnSaveQuery() { SaveQuery(); }
    void OnLoadQuery();
    void AddTerm(QueryTerm term);

    QListWidget* KeywordList() const;
    QListWidget* QueryList() const;
    QLineEdit* Entry() const;

    CKesDoc* m_pDoc = nullptr;                   // set by the caller
    CKeywordSearchDlg* m_pSearchDlg = nullptr;   // the dialog that opened this one
    QStringList m_lines;                         // the query lines, as the list shows them
    KeywordQuery m_lineLists;                    // one list per line, after ParseQuery
    bool m_bSaved = true;
    bool m_bSearchShown;
    bool m_bSearchAll = true;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool SaveQuery();
    void RefreshLines(int select);
    void UpdateControls();
    void OnEntryChange();
    bool m_bInEntry = false;
    bool m_bHidCaller = false;
};
