#pragma once

#include "CollectionSchema.h"
#include "FieldDesign.h"

#include "platform/framework/Dialog.h"

#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace platform::registry {
class Profile;
}

// The field designer (template 182): a custom design is built field by field, checked, and
// saved and loaded by name under "DBTemplates". OK leaves the design's column text and index
// statements in m_layout and its name in m_strDesignName. The design itself, its checks and
// its stored form are CFieldDesign; the dialog keeps the controls in step with it.
class CFieldDesignDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    // Without a profile no designs are listed or stored.
    explicit CFieldDesignDlg(platform::registry::Profile* profile, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // Builds m_layout from the design; a failure shows string 30286 and gives false.
    bool BuildColumnsSql();
    static bool IsReservedName(const QString& name) { return CFieldDesign::IsReservedName(name); }
    void FillTemplateList();
    void LoadTemplate(int index);  // an index into the stored designs as listed
    void SaveTemplate();
    void DeleteTemplate();

    // The handlers of the controls (public so that they can be driven without a user).
    void OnAdd();
    void OnTakeOut();
    void OnMoveUp();
    void OnMoveDown();
    void OnIndexedClicked();
    void OnListSelection();
    void OnTypeChange();
    void OnTemplateChosen(int index);
    void CheckEntry();

    CFieldDesign m_design;             // the fields
    FieldLayout m_layout;              // the result column text and index statements
    QString m_strDesignName;           // the name under which the design was last saved or accepted
    bool m_bModified = false;
    bool m_bWarned = false;            // the row-size warning was given
    int m_nIndexed = 0;                // indexed fields of the design
    std::vector<StoredDesign> m_stored;  // the stored designs, in list order

    static constexpr unsigned IDD = 182;
    static constexpr int IDC_DESIGN_NAME = 1170;
    static constexpr int IDC_SAVE = 1171;
    static constexpr int IDC_DELETE = 1172;
    static constexpr int IDC_FIELD_NAME = 1155;
    static constexpr int IDC_FIELD_TYPE = 1156;
    static constexpr int IDC_FIELD_SIZE = 1157;
    static constexpr int IDC_INDEXED = 1154;
    static constexpr int IDC_ADD = 1021;
    static constexpr int IDC_TAKE_OUT = 1022;
    static constexpr int IDC_MOVE_UP = 1029;
    static constexpr int IDC_MOVE_DOWN = 1291;
    static constexpr int IDC_FIELDS = 1105;
    static constexpr int IDC_INDEX_COUNT = 1651;

private:
    QStringList TypeTexts() const;
    int SelectedField() const;
    void SelectField(int index);
    void RefillList(int select);
    void ProposeNextName();
    void TakeOut(int index);
    bool SaveDesign(const QString& name);  // writes; a refused write is shown

    platform::registry::Profile* m_pProfile;  // where designs are stored; may be null
    QComboBox* m_pDesignName = nullptr;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pType = nullptr;
    QLineEdit* m_pSize = nullptr;
    QCheckBox* m_pIndexed = nullptr;
    QListWidget* m_pFields = nullptr;
    QString m_strShownName;            // the design name as 1170 showed it before a choice
    bool m_bFilling = false;           // the controls are being filled by the dialog itself
};

// The strings of the designer.
inline constexpr unsigned IDS_SAVE_MODIFIED_DESIGN = 4;
inline constexpr unsigned IDS_FIRST_FIELD_NAME = 54;
inline constexpr unsigned IDS_ROW_TOO_LARGE_ADD = 135;
inline constexpr unsigned IDS_ROW_TOO_LARGE_LOAD = 136;
inline constexpr unsigned IDS_DESIGN_NAME_QUOTE = 834;
inline constexpr unsigned IDS_PROPOSED_FIELD_NAME = 27776;
inline constexpr unsigned IDS_INDEXED_FIELD_COUNT = 27803;
inline constexpr unsigned IDS_BUILD_COLUMNS_FAILED = 30286;
inline constexpr unsigned IDS_RESERVED_FIELD_NAME = 30398;
inline constexpr unsigned IDS_DELETE_DESIGN = 30399;
inline constexpr unsigned IDS_DESIGN_NOT_SAVED = 30470;
