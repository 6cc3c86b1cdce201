/*
 * Runs folder choosers on Qt's own file dialog, with the controls of a resource template in a pane
 * beside the folder list. DoModal clears the result, lets OnInitDialog adjust the controls and
 * enters the event loop; accept then resolves the folder pointed at, asks OnConfirm and stores it
 * in the dialog and in the last folder shared by the whole run. StartFolder reads that shared
 * folder when a later dialog has no usable folder of its own. BrowseForFolder wraps a dialog
 * without a template and can hand it to an installed runner.
 */
#include "media/FolderDialog.h"

#include "media/IomegaDrives.h"
#include "platform/framework/DialogBuilder.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/Ids.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/ResourceManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QScreen>

using platform::framework::DialogBuilder;
using platform::framework::ResourceManager;

namespace {

QString g_lastFolder;                   // the folder chosen last in this run
BrowseForFolderRunner g_browseRunner;   // tests answer the browser

QString CleanFolder(const QString& folder)
{
    // Made absolute first, because cleanPath keeps a relative path relative; "/a/b/../c/" becomes
    // "/a/c".
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

}  // namespace

QString CFolderDialogBase::LastFolder()
{
    return g_lastFolder;
}

void CFolderDialogBase::SetLastFolder(const QString& folder)
{
    g_lastFolder = folder;
}

QString CFolderDialogBase::StartFolder(const QString& wanted)
{
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir())
        return CleanFolder(wanted);
    // Tested at each use, since the folder may have been deleted or unmounted after it was chosen.
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    return QDir::homePath();
}

CFolderDialogBase::CFolderDialogBase(unsigned templateId, QWidget* parent)
    : QFileDialog(parent), m_pBuilder(std::make_unique<DialogBuilder>())
{
    // Must come before layout() is used below: only the non-native dialog has the widgets and the
    // grid that the pane joins.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    // A removable disk chosen as the default drive comes first, when there is one.
    QString folder;
    GetIomegaDefaultFolder(folder);
    setDirectory(StartFolder(folder));

    m_pPane = new QWidget(this);
    if (const auto* tmpl = templateId ? ResourceManager::Instance().Dialog(templateId) : nullptr) {
        m_pBuilder->Build(*tmpl, m_pPane);
        if (!tmpl->caption.isEmpty())
            setWindowTitle(tmpl->caption);
    }
    // columnCount() is one past the last column, so the pane gets a new column on the right across
    // the existing rows: in a grid of 4 rows and 3 columns, column 3, rows 0 to 3.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pPane, 0, grid->columnCount(), grid->rowCount(), 1);
}

CFolderDialogBase::~CFolderDialogBase() = default;

QString CFolderDialogBase::CurrentFolder() const
{
    // A selection that is not an existing folder is passed over for the directory on show.
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty() && QFileInfo(chosen.first()).isDir())
        return CleanFolder(chosen.first());
    return CleanFolder(directory().absolutePath());
}

void CFolderDialogBase::Centre()
{
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    else if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void CFolderDialogBase::OnInitDialog()
{
    Centre();
}

bool CFolderDialogBase::OnConfirm(const QString&)
{
    return true;
}

int CFolderDialogBase::DoModal()
{
    // Without this, a second run that is cancelled would still hold the folder of the first.
    m_strFolder.clear();
    OnInitDialog();
    const int result = exec();
    return result == QDialog::Accepted && !m_strFolder.isEmpty() ? platform::framework::IDOK
                                                                  : platform::framework::IDCANCEL;
}

void CFolderDialogBase::accept()
{
    // A refusal returns before anything is stored, so the dialog stays open and the last folder is
    // unchanged. The end goes straight to QDialog::accept, because QFileDialog::accept would apply
    // its own checks to the selection.
    const QString folder = CurrentFolder();
    // Only a folder of the file system can be confirmed.
    if (!QFileInfo(folder).isDir() || !OnConfirm(folder))
        return;
    m_strFolder = folder;
    g_lastFolder = folder;
    QDialog::accept();
}

// ---- the destination of copies and moves -------------------------------------------------------

CDestFolderDialog::CDestFolderDialog(int mode, QWidget* parent) : CFolderDialogBase(IDD, parent), m_nMode(mode) {}

void CDestFolderDialog::OnInitDialog()
{
    // The template's own texts serve copying; a move replaces them before the dialog is shown.
    if (m_nMode != 0) {
        if (QWidget* check = m_pBuilder->Control(IDC_POINT_TO_COPIES)) {
            check->setEnabled(false);
            check->hide();
        }
        setWindowTitle(platform::framework::LoadResourceString(IDS_MOVE_CAPTION));
        if (QWidget* label = m_pBuilder->Control(IDC_LABEL))
            DialogBuilder::SetControlText(label, platform::framework::LoadResourceString(IDS_MOVE_LABEL));
    }
    CFolderDialogBase::OnInitDialog();
}

bool CDestFolderDialog::OnConfirm(const QString&)
{
    if (m_nMode == 0) {
        const auto* check = m_pBuilder->ControlAs<QAbstractButton>(IDC_POINT_TO_COPIES);
        // A template without the check box counts as unchecked.
        m_bOption = check && check->isChecked();
    }
    return true;
}

// ---- the plain browser -----------------------------------------------------------------------

void SetBrowseForFolderRunner(BrowseForFolderRunner runner)
{
    g_browseRunner = std::move(runner);
}

bool BrowseForFolder(QString& path, QWidget* owner, const QString& title)
{
    CFolderDialogBase dialog(0, owner);
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Select folder") : title);
    // Otherwise the directory set by the constructor stays, which may be the removable disk's.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        dialog.setDirectory(CFolderDialogBase::StartFolder(path));
    // A runner has to get the folder confirmed, for instance through accept(), as well as return
    // IDOK; IDOK with an empty folder counts as Cancel.
    const int result = g_browseRunner ? g_browseRunner(dialog) : dialog.DoModal();
    if (result != platform::framework::IDOK || dialog.GetFolder().isEmpty())
        return false;
    path = dialog.GetFolder();
    return true;
}
