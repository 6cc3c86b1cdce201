#pragma once

#include "KeywordQuery.h"

#include "platform/framework/Dialog.h"

class CKesDoc;
class QLineEdit;
class QListWidget;

// The keyword search: the collection's keywords, one or more chosen and combined with AND,
// AND NOT, OR or OR NOT (one chosen keyword: AND, or AND NOT with the NOT box), or a longer
// expression from the query builder. OK leaves the keyword groups in m_groups.
class CKeywordSearchDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1539;
    static constexpr int IDC_KEYWORDS = 1033, IDC_ENTRY = 1034, IDC_NOT = 1058, IDC_AND = 1044, IDC_AND_NOT = 1045,
                         IDC_OR = 1046, IDC_OR_NOT = 1047, IDC_COMBINE = 1057, IDC_ALL = 1298, IDC_FOUND = 1300,
                         IDC_BUILDER = 3;

    CKeywordSearchDlg(QWidget* parent, bool searchShown);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnQueryBuilder();

    QListWidget* KeywordList() const;
    QLineEdit* Entry() const;

    KeywordQuery m_groups;      // the result
    CKesDoc* m_pDoc = nullptr;  // set by the caller
    bool m_bInEntry = false;    // the dialog changes the entry box itself
    bool m_bSearchShown;
    bool m_bSearchAll = true;

private:
    void UpdateControls();
    void OnEntryChange();
    void OnCaretChange();
};

// The entry box rule of both keyword dialogs: the typed text is cut from its end until some
// keyword of the list begins with it, with a beep when it had to be cut. The first keyword that
// begins with it, -1 when none.
int ApplyTypedKeyword(QLineEdit* entry, QListWidget* list);

// The common start of both keyword dialogs (the same control ids): the collection's keywords
// in the list, "all records" chosen, "found records" offered only while a search is shown.
void InitKeywordChoices(platform::framework::ControlHost& dialog, CKesDoc* doc, bool searchShown);
