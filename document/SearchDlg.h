#pragma once

#include "SearchCriteria.h"

#include "platform/framework/Dialog.h"

#include <QSize>
#include <QString>

#include <vector>

class CEditCtrl;
class CKesDoc;
class QComboBox;
class QListWidget;

// The Find dialog: conditions on fields or long texts, joined with AND and OR, each possibly
// negated, saved and loaded as ".srh" files. It opens short (one condition and OK) and grows
// to the full dialog with the criteria list.
//
// The entry controls show the current criterion: the fresh entry while the empty last line of
// the list is selected (the *adding* state), else the selected criterion, which every change
// edits at once. While the selected criterion's value is empty its line is locked: the
// selection stays on it and the search cannot be saved or run. After the first criterion the
// field list offers only that criterion's kind (columns, or long texts).
class CSearchDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1640;
    static constexpr int IDC_FIELD = 1082, IDC_OPERATOR = 1083, IDC_NOT = 1058, IDC_VALUE = 1084,
                         IDC_CRITERIA = 1031, IDC_AND = 1044, IDC_OR = 1046, IDC_DELETE = 1048, IDC_MORE = 1045,
                         IDC_LOAD = 1085, IDC_SAVE = 1086, IDC_ALL = 1298, IDC_FOUND = 1300, IDC_SHORT_OK = 3,
                         IDC_SHORT_CANCEL = 5, IDC_HEADING = 1312;

    CSearchDlg(QWidget* parent, CKesDoc* doc, bool searchShown);
    ~CSearchDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    void OnSaveSearch() { SaveSearch(); }
    void OnLoadSearch();
    void OnMore();  // the full dialog, with the entry as its first criterion

    // The current criterion can be added: a value, and no criterion like it.
    bool CanAdd() const;
    bool IsFull() const { return m_bFull; }
    bool IsLocked() const { return m_bLocked; }
    QListWidget* CriteriaList() const;
    CEditCtrl* ValueBox() const { return m_pValue; }

    CKesDoc* m_pDoc;
    CSearchCriterion m_current;        // the fresh entry
    CSearchCriteria m_criteria;
    QString m_strKeywordLabel;         // string 30376
    int m_nColumnEntries = 0;          // column entries of the field list
    int m_nLongTextEntries = 0;        // long-text entries of the field list
    bool m_bAdding = true;             // the empty last line is selected
    bool m_bLocked = false;            // a selected criterion's value is empty
    int m_nLockedLine = -1;
    bool m_bCanSearchFound;            // a search result is shown
    bool m_bSearchAll = true;          // 1298 rather than 1300
    int m_nReentry = 0;                // the dialog is changing its own controls
    bool m_bSaved = true;
    QSize m_fullSize;

private:
    CSearchCriterion& Target();        // what the entry controls edit
    int SelectedLine() const;
    bool AddCriterion(int connector);  // the entry as a new criterion
    void OnAndOr(int connector);
    void OnDelete();
    bool SaveSearch();
    void FillFieldList();
    void FillOperators();
    void ShowEntry();                  // the target's values into the entry controls
    void UpdateValueMode();
    void RefreshLine(int line);
    void RefreshLines();
    void UpdateControls();
    void OnFieldChange(int index);
    void OnOperatorChange(int index);
    void OnNotChange();
    void OnValueChange(const QString& text);
    void OnLineChange();
    void SetFull(bool full);
    void RefuseValue(int line);        // 30443, the value selected
    QString LineText(const CSearchCriterion& c) const;

    QComboBox* m_pField = nullptr;
    QComboBox* m_pOperator = nullptr;
    CEditCtrl* m_pValue = nullptr;
    std::vector<SearchField> m_fields;  // the entries of the field list
    bool m_bFull = false;
};
