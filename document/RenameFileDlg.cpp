/*
 * Runs the rename dialog and a display of file facts, both exchanging text between controls and
 * string members. In the rename dialog each edit switches the OK button through OnNameChange, and
 * OnOK applies the stricter IsAcceptableName before the base class may close it.
 */
#include "document/RenameFileDlg.h"

#include "platform/framework/Beep.h"
#include "platform/framework/DataExchange.h"

#include <QLineEdit>

namespace fw = platform::framework;

CRenameFileDlg::CRenameFileDlg(QWidget* parent) : Dialog(IDD, parent)
{
    if (auto* edit = Controls().ControlAs<QLineEdit>(IDC_NEW_NAME)) {
        edit->setMaxLength(kMaxName);
        connect(edit, &QLineEdit::textChanged, this, [this] { OnNameChange(); });
    }
}

bool CRenameFileDlg::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    // Done after the base call, so a text change signalled during it cannot leave OK enabled; the
    // next edit decides again.
    EnableDlgItem(fw::IDOK, false);
    if (QWidget* owner = parentWidget()) {
        // The size must be settled before rect() is used for centring over the owner's window.
        adjustSize();
        move(owner->window()->geometry().center() - rect().center());
    }
    return focus;
}

void CRenameFileDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_OLD_NAME, m_strOldName);
    fw::DDX_Text(dx, IDC_FOLDER, m_strFolder);
    fw::DDX_Text(dx, IDC_NEW_NAME, m_strNewName);
}

void CRenameFileDlg::OnNameChange()
{
    EnableDlgItem(fw::IDOK, !GetDlgItemText(IDC_NEW_NAME).isEmpty());
}

// The comparison is case-sensitive, so changing "Photo.jpg" to "photo.jpg" is accepted.
bool CRenameFileDlg::IsAcceptableName(const QString& newName, const QString& oldName)
{
    return !newName.isEmpty() && newName != oldName && !newName.contains(QLatin1String(":\\")) &&
           !newName.startsWith(QLatin1Char('/'));
}

void CRenameFileDlg::OnOK()
{
    // Read from the control, since the check comes before the base OnOK. A refusal returns early,
    // keeping the dialog open with the focus in the name box.
    const QString typed = GetDlgItemText(IDC_NEW_NAME);
    if (!IsAcceptableName(typed, m_strOldName)) {
        if (QWidget* edit = GetDlgItem(IDC_NEW_NAME))
            edit->setFocus();
        fw::Beep();
        return;
    }
    Dialog::OnOK();
}

CRecordInfoDlg::CRecordInfoDlg(QWidget* parent) : Dialog(IDD, parent) {}

// All values are strings, so size, dimensions and time have to be formatted before the dialog is
// shown.
void CRecordInfoDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_LOCATION, m_strLocation);
    fw::DDX_Text(dx, IDC_VOLUME, m_strVolume);
    fw::DDX_Text(dx, IDC_FILE_NAME, m_strFileName);
    fw::DDX_Text(dx, IDC_FILE_SIZE, m_strFileSize);
    fw::DDX_Text(dx, IDC_FILE_TYPE, m_strFileType);
    fw::DDX_Text(dx, IDC_WIDTH, m_strWidth);
    fw::DDX_Text(dx, IDC_HEIGHT, m_strHeight);
    fw::DDX_Text(dx, IDC_MOD_TIME, m_strModTime);
}
