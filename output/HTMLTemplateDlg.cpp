/*
 * Lets the user pick an export template by name: from the folder's list, by browsing, or by
 * importing a file into the folder. Run seeds the members and shows the dialog; the list, Browse
 * and Import all work through the name field, which data exchange moves to and from m_strName.
 * Names travel without their extension, and a slash in one marks a template outside the folder.
 */
#include "HTMLTemplateDlg.h"

#include "ExportBrowse.h"
#include "HTMLTemplateEmitter.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

namespace fw = platform::framework;

namespace {
constexpr int IDC_NAME = 1007, IDC_IMPORT = 1021, IDC_LIST = 1104, IDC_BROWSE = 1180;

QString WithoutExtension(const QString& path)
{
    // In "/a.b/page" the last dot belongs to a folder, so the path comes back whole.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.left(dot) : path;
}
}  // namespace

CHTMLTemplateDlg::CHTMLTemplateDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommand(IDC_IMPORT, [this] { OnImport(); });
    if (auto* list = Controls().ControlAs<QListWidget>(IDC_LIST))
        connect(list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
            // The text is empty when no row is current, and that must not wipe a typed name.
            if (!text.isEmpty())
                SetDlgItemText(IDC_NAME, text);
        });
}

int CHTMLTemplateDlg::Run(const QString& folder, QString& name, int kind)
{
    m_strFolder = folder;
    m_strName = name;
    m_nKind = kind;
    const int result = DoModal();
    // Cancel leaves the caller's name untouched, even after an import.
    if (result == fw::IDOK)
        name = m_strName;
    return result;
}

bool CHTMLTemplateDlg::OnInitDialog()
{
    FillList();
    return Dialog::OnInitDialog();
}

void CHTMLTemplateDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_NAME, m_strName);
}

void CHTMLTemplateDlg::FillList()
{
    auto* list = Controls().ControlAs<QListWidget>(IDC_LIST);
    if (!list)
        return;
    // Without the block, refilling the list could overwrite the name field through the handler
    // connected in the constructor.
    const QSignalBlocker block(list);
    list->clear();
    const QDir folder(m_strFolder);
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.htt")}, QDir::Files, QDir::Name))
        if (CHTMLTemplateEmitter::IsTemplateOfKind(file.filePath(), m_nKind))
            list->addItem(WithoutExtension(file.fileName()));
}

void CHTMLTemplateDlg::OnBrowse()
{
    const QString chosen = ExportBrowse(this, ExportBrowseKind::TemplateFile, m_strFolder);
    if (chosen.isEmpty())
        return;
    QString name = WithoutExtension(chosen);
    // A template in the folder is named by its bare name (paths compare exactly here).
    if (!m_strFolder.isEmpty() && name.startsWith(m_strFolder) && !name.mid(m_strFolder.size()).contains(QLatin1Char('/')))
        name = name.mid(m_strFolder.size());
    SetDlgItemText(IDC_NAME, name);
}

void CHTMLTemplateDlg::OnImport()
{
    UpdateData(true);
    if (!m_strName.contains(QLatin1Char('/')))
        return;
    const QString source = m_strName + QStringLiteral(".htt");
    const QString bare = QFileInfo(m_strName).fileName();
    const QString target = m_strFolder + bare + QStringLiteral(".htt");
    QDir().mkpath(m_strFolder);
    bool ok = QFileInfo(source).isFile();
    // A missing target has an empty canonical path, so it differs and is copied. Importing a file
    // onto itself skips this block, since remove() would delete the source.
    if (ok && QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        // copy() does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        ok = QFile::copy(source, target);
    }
    if (!ok) {
        fw::MessageBoxId(IDS_IMPORT_FAILED, fw::MB_OK | fw::MB_ICONEXCLAMATION, source);
        return;
    }
    m_strName = bare;
    UpdateData(false);
    FillList();
}
