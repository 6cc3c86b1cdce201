/*
 * Extends Qt's own file dialog with a pane built from a resource template, holding a preview and a
 * few controls. The constructor builds the pane and connects the signals; DoModal then sets the
 * per-run state through OnInitDialog and runs the dialog. Each change of the current file goes
 * through OnFileNameChange to the preview window, and switching the preview check box sends the
 * remembered path the same way. The caller's option is read back on acceptance, and the "choose
 * other" button ends the dialog as a cancel with a flag set.
 */
#include "media/PreviewFileDialog.h"

#include "media/IomegaDrives.h"
#include "media/PreviewWnd.h"
#include "platform/framework/DialogBuilder.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/Ids.h"
#include "platform/framework/ResourceManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QDir>
#include <QScreen>

#include <memory>

using platform::framework::DialogBuilder;
using platform::framework::ResourceManager;

QStringList CPreviewFileDialog::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes two parts at a time. "Images|*.jpg;*.png|All files|*.*||" splits into six parts,
    // giving "Images (*.jpg *.png)" and "All files (*.*)"; the empty fifth part ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Both texts go in with one arg call, so a "%1" or "%2" inside the description is not
        // replaced in turn.
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}

CPreviewFileDialog::CPreviewFileDialog(const QString& defaultExt, const QString& fileName, QFileDialog::Options flags,
                                       const QString& filter, QWidget* parent, const QString& initialFile)
    : QFileDialog(parent), m_strInitialFile(initialFile)
{
    // The program's own pane needs the program's own dialog, not the desktop's.
    setOptions(flags | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (!defaultExt.isEmpty())
        setDefaultSuffix(defaultExt);
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    QString folder;
    GetIomegaDefaultFolder(folder);
    if (!folder.isEmpty())
        setDirectory(folder);
    // The initial file wins over fileName. Its folder, if absolute and present, replaces the
    // default folder set above; a bare name leaves that folder in place.
    const QString start = !initialFile.isEmpty() ? initialFile : fileName;
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (info.isAbsolute() && info.dir().exists())
            setDirectory(info.dir().path());
        selectFile(info.fileName());
    }

    m_pPane = new QWidget(this);
    m_pBuilder = std::make_unique<DialogBuilder>();
    if (const auto* tmpl = ResourceManager::Instance().Dialog(IDD))
        m_pBuilder->Build(*tmpl, m_pPane);
    // columnCount() is one past the last column, so the pane gets a new column at the right edge,
    // spanning all the rows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pPane, 0, grid->columnCount(), grid->rowCount(), 1);
    // Created without a parent; CreateInPlaceholder makes the placeholder its parent and thereby
    // its owner.
    m_pPreview = new CPreviewWnd;
    m_pPreview->CreateInPlaceholder(m_pBuilder->Control(IDC_PLACEHOLDER));

    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnFileNameChange(path); });
    // Toggling brings no path with it, so the last one reported is shown or cleared again.
    if (auto* check = m_pBuilder->ControlAs<QAbstractButton>(IDC_PREVIEW))
        connect(check, &QAbstractButton::toggled, this, [this] { OnFileNameChange(m_strCurrent); });
    if (auto* other = m_pBuilder->ControlAs<QAbstractButton>(IDC_CHOOSE_OTHER))
        connect(other, &QAbstractButton::clicked, this, [this] { OnChooseOther(); });
}

CPreviewFileDialog::~CPreviewFileDialog() = default;

void CPreviewFileDialog::OnInitDialog()
{
    // The placeholder has its size once the dialog is laid out.
    if (layout())
        layout()->activate();
    // The second call for the same window: it takes the placeholder's rectangle anew, now that the
    // layout has set it.
    if (QWidget* placeholder = m_pBuilder->Control(IDC_PLACEHOLDER)) {
        m_pPreview->CreateInPlaceholder(placeholder);
    }
    // The flag is an input here and a result afterwards. It must be read before it is cleared, so
    // that after DoModal it is true only if the button was pressed.
    if (QWidget* other = m_pBuilder->Control(IDC_CHOOSE_OTHER))
        other->setVisible(m_bCancelChooseOther);
    m_bCancelChooseOther = false;
    if (auto* check = m_pBuilder->ControlAs<QCheckBox>(IDC_OPTION))
        check->setChecked(m_nOption != 0);
    setWindowTitle(platform::framework::FormatString(IDS_CAPTION, m_str1));
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    else if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

int CPreviewFileDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::framework::IDOK : platform::framework::IDCANCEL;
}

QString CPreviewFileDialog::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool CPreviewFileDialog::PreviewOn() const
{
    // A template without this check box counts as preview off.
    const auto* check = m_pBuilder->ControlAs<QAbstractButton>(IDC_PREVIEW);
    return check && check->isChecked();
}

void CPreviewFileDialog::OnFileNameChange(const QString& path)
{
    // Remembered even while the preview is off, so that checking the box later can show this file.
    m_strCurrent = path;
    // The dialog names one existing file at a time; a folder or a half-typed name shows nothing.
    const bool file = QFileInfo(path).isFile();
    // An empty path makes the preview close its media and drop its picture.
    m_pPreview->SetFile(PreviewOn() && file ? path : QString());
}

void CPreviewFileDialog::OnChooseOther()
{
    // DoModal returns IDCANCEL for this too; the flag lets the caller tell it from a plain cancel.
    m_bCancelChooseOther = true;
    reject();
}

void CPreviewFileDialog::accept()
{
    // The option is stored only on this route, so cancelling leaves m_nOption unchanged.
    if (const auto* check = m_pBuilder->ControlAs<QCheckBox>(IDC_OPTION))
        m_nOption = check->isChecked() ? 1 : 0;
    QFileDialog::accept();
}
