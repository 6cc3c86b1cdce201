#pragma once

#include "SortKeys.h"

#include "platform/framework/Dialog.h"

#include <QString>

#include <vector>

class CKesDoc;
class QListWidget;

// The Sort dialog: up to ten sort keys, each ascending or descending, chosen from the fields
// of the main record set. OK leaves the key list, the direction list and the ORDER BY text.
// While one of the two lists has the focus the other shows no selection, and the direction
// buttons show the direction of the selected key.
class CSortDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 175;
    static constexpr int IDC_FIELDS = 1105, IDC_KEYS = 1124, IDC_ADD = 1021, IDC_REMOVE = 1022,
                         IDC_REMOVE_ALL = 1129, IDC_UP = 1029, IDC_DOWN = 1291, IDC_ASCENDING = 1288,
                         IDC_DESCENDING = 1123;

    explicit CSortDlg(QWidget* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    void OnAdd();
    void OnRemove();
    void OnRemoveAll();
    void OnMove(bool up);
    void OnDirection(bool ascending);

    QListWidget* FieldList() const;
    QListWidget* KeyList() const;

    CKesDoc* m_pDoc = nullptr;  // set by the caller
    CSortKeys m_keys;
    std::vector<int> m_fieldMap;  // line of the field list -> column position
    QString m_strOrderBy;         // the result

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillFieldList(int select);
    void FillKeyList(int select);
    void UpdateControls();
    int SelectedKey() const;
    int SelectedField() const;
};
