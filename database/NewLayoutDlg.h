#pragma once

#include "CollectionSchema.h"

#include "platform/framework/Dialog.h"

#include <QString>
#include <QStringList>

namespace platform::registry {
class Profile;
}

// The column text of the layout choice that asks for a custom design.
inline constexpr const char* LAYOUT_CUSTOM_COLUMNS = "*custom*";

// The choice of a new collection's user fields (template 156): three fixed layouts and a
// custom design. The results are the layout's column text and index statements, or the column
// text "*custom*"; both stay empty after Cancel.
class CNewLayoutDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    explicit CNewLayoutDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    // Fills the results for a layout's radio control; any other control only beeps.
    void SelectLayout(int radio);

    QString m_strColumns;           // the user column text, or "*custom*"
    QStringList m_indexStatements;  // the layout's index statements

    static constexpr unsigned IDD = 156;
};

// Asks for the user fields of a new collection: the layout choice, then for a custom design
// the field designer (its designs kept in the profile; none: no stored designs). False when
// the user cancelled either.
bool ChooseCollectionLayout(platform::registry::Profile* profile, FieldLayout* layout, QWidget* parent = nullptr);
// Makes CCollectionDatabase::CreateCollectionTables ask with these dialogs.
void InstallLayoutChooser(platform::registry::Profile* profile);
