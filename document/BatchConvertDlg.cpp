/*
 * Runs the batch conversion dialog on one settings object, m_settings, which is loaded into the
 * controls and read back on OK. OnInitDialog fills the controls before it connects the combo
 * boxes, so the handlers do not run on a half-filled dialog. From then on a changed combo box or
 * check box leads to UpdateControls; a change of type runs OnTypeChange first, because the
 * compression list must be rebuilt before it is read. OnOK checks the folder and the numbers, and
 * only then saves and derives the converter's values.
 */
#include "BatchConvertDlg.h"

#include "media/FolderDialog.h"

#include "platform/framework/Ids.h"
#include "platform/framework/MessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <unistd.h>

using namespace platform::framework;

std::function<bool(QString&, QWidget*)> CBatchConvertDlg::s_browse = [](QString& path, QWidget* owner) {
    return BrowseForFolder(path, owner);
};

CBatchConvertDlg::CBatchConvertDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
    for (int id : {IDC_UPSIZE, IDC_APPLY_THRESHOLD, IDC_PROMOTE, IDC_UPDATE_COLLECTION, IDC_UPDATE_THUMBS})
        OnCommand(id, [this] { UpdateControls(); });
}

// Gives -1 both when there is no such combo box and when nothing is selected; callers that need an
// array index raise it to 0.
int CBatchConvertDlg::ComboIndex(int id) const
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
    return combo ? combo->currentIndex() : -1;
}

void CBatchConvertDlg::SetComboIndex(int id, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)))
        combo->setCurrentIndex(index);
}

bool CBatchConvertDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The suffix field still holds the template's text here, which serves as the default suffix;
    // it must be read before OnTypeChange overwrites the field.
    m_settings = BatchConvertSettings::Load(GetDlgItemText(IDC_SUFFIX));
    const BatchConvertSettings& s = m_settings;
    SetDlgItemText(IDC_FOLDER, s.folder);
    SetDlgItemText(IDC_JPEG_QUALITY, s.jpegQuality);
    SetDlgItemText(IDC_WIDTH, s.width);
    SetDlgItemText(IDC_HEIGHT, s.height);
    SetDlgItemText(IDC_THRESHOLD, s.threshold);
    SetDlgItemText(IDC_ANGLE, s.angle);
    CheckDlgButton(IDC_APPLY_THRESHOLD, s.applyThreshold);
    CheckDlgButton(IDC_UPDATE_COLLECTION, s.updateCollection);
    CheckDlgButton(IDC_UPDATE_THUMBS, s.updateThumbs);
    CheckDlgButton(IDC_UPSIZE, s.upsize);
    CheckDlgButton(IDC_PROMOTE, s.promote);
    SetComboIndex(IDC_TYPE, s.type);
    SetComboIndex(IDC_RESIZE, s.resize);
    SetComboIndex(IDC_EXTENSION, s.extension);
    SetComboIndex(IDC_COLORS, s.colors);
    SetComboIndex(IDC_ROTATION, s.rotation);
    // On the first opening m_nShownType is -1, so no earlier type's values are picked up from the
    // unfilled controls.
    OnTypeChange();
    UpdateControls();
    for (int id : {IDC_RESIZE, IDC_EXTENSION, IDC_COLORS, IDC_SUBTYPE})
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)))
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE)))
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            OnTypeChange();
            UpdateControls();
        });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_ROTATION)))
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            UpdateControls();
            if (index == 4)
                FocusEdit(IDC_ANGLE);
        });
    return true;
}

void CBatchConvertDlg::OnTypeChange()
{
    // The previous type keeps its suffix and compression in the dialog until OK.
    if (m_nShownType >= 0) {
        // After a change from type 2 to type 1 and back, the compression and suffix chosen for
        // type 2 are found again in these arrays. An empty selection is stored as 0 to stay a
        // usable index.
        m_settings.suffix[m_nShownType] = GetDlgItemText(IDC_SUFFIX);
        m_settings.subtype[m_nShownType] = std::max(0, ComboIndex(IDC_SUBTYPE));
    }
    const int type = std::max(0, ComboIndex(IDC_TYPE));
    m_nShownType = type;
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SUBTYPE))) {
        // Clearing and filling the list changes its current index, which would run UpdateControls
        // on a list that is only half rebuilt.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(BatchConvertSettings::Compressions(type));
        combo->setCurrentIndex(m_settings.subtype[type]);
    }
    SetDlgItemText(IDC_DEFAULT_EXTENSION, QStringLiteral("Extension: %1").arg(BatchConvertSettings::DefaultExtension(type)));
    SetDlgItemText(IDC_SUFFIX, m_settings.suffix[type]);
}

void CBatchConvertDlg::UpdateControls()
{
    const int resize = ComboIndex(IDC_RESIZE);
    // Resize 2 uses only the width and 3 only the height; 1 and 4 use both, and 0 uses neither.
    EnableDlgItem(IDC_WIDTH, resize != 0 && resize != 3);
    EnableDlgItem(IDC_HEIGHT, resize != 0 && resize != 2);
    EnableDlgItem(IDC_UPSIZE, resize != 0);
    EnableDlgItem(IDC_THRESHOLD, IsDlgButtonChecked(IDC_APPLY_THRESHOLD) == 1);
    const bool angle = ComboIndex(IDC_ROTATION) == 4;
    for (int id : {IDC_ANGLE, IDC_ANGLE_LABEL}) {
        ShowDlgItem(id, angle);
        EnableDlgItem(id, angle);
    }
    const int colors = ComboIndex(IDC_COLORS);
    // Colour choice 6 rules promotion out, so the box is cleared as well as disabled; otherwise
    // ReadControls would still pick up its old tick.
    if (colors == 6)
        CheckDlgButton(IDC_PROMOTE, 0);
    EnableDlgItem(IDC_PROMOTE, colors > 0 && colors != 6);
    EnableDlgItem(IDC_SUFFIX, ComboIndex(IDC_EXTENSION) == 0 || ComboIndex(IDC_EXTENSION) == 1);
    const bool update = IsDlgButtonChecked(IDC_UPDATE_COLLECTION) == 1;
    if (!update)
        CheckDlgButton(IDC_UPDATE_THUMBS, 0);
    EnableDlgItem(IDC_UPDATE_THUMBS, update);
    const bool jpeg = BatchConvertSettings::UsesJpegQuality(ComboIndex(IDC_TYPE), ComboIndex(IDC_SUBTYPE));
    for (int id : {IDC_JPEG_QUALITY, IDC_JPEG_LABEL}) {
        ShowDlgItem(id, jpeg);
        EnableDlgItem(id, jpeg);
    }
    // The focus moves only when the field has just appeared, not at each later update, and not
    // before the dialog is on screen. m_bJpegShown carries the former state between calls.
    if (jpeg && !m_bJpegShown && isVisible())
        FocusEdit(IDC_JPEG_QUALITY);
    m_bJpegShown = jpeg;
}

void CBatchConvertDlg::FocusEdit(int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        edit->setFocus();
        edit->selectAll();
    }
}

void CBatchConvertDlg::OnBrowse()
{
    QString folder = GetDlgItemText(IDC_FOLDER);
    if (!s_browse || !s_browse(folder, this))
        return;
    // Only the dot goes and the slash stays: "/home/u/." becomes "/home/u/".
    if (folder.endsWith(QLatin1String("/.")))
        folder.chop(1);
    SetDlgItemText(IDC_FOLDER, folder);
}

void CBatchConvertDlg::ReadControls()
{
    BatchConvertSettings& s = m_settings;
    s.folder = GetDlgItemText(IDC_FOLDER);
    s.jpegQuality = GetDlgItemText(IDC_JPEG_QUALITY);
    s.width = GetDlgItemText(IDC_WIDTH);
    s.height = GetDlgItemText(IDC_HEIGHT);
    s.threshold = GetDlgItemText(IDC_THRESHOLD);
    s.angle = GetDlgItemText(IDC_ANGLE);
    s.applyThreshold = IsDlgButtonChecked(IDC_APPLY_THRESHOLD) == 1;
    s.updateCollection = IsDlgButtonChecked(IDC_UPDATE_COLLECTION) == 1;
    s.updateThumbs = s.updateCollection && IsDlgButtonChecked(IDC_UPDATE_THUMBS) == 1;
    s.upsize = IsDlgButtonChecked(IDC_UPSIZE) == 1;
    s.promote = IsDlgButtonChecked(IDC_PROMOTE) == 1;
    s.type = std::max(0, ComboIndex(IDC_TYPE));
    s.resize = std::max(0, ComboIndex(IDC_RESIZE));
    s.extension = std::max(0, ComboIndex(IDC_EXTENSION));
    s.colors = std::max(0, ComboIndex(IDC_COLORS));
    s.rotation = std::max(0, ComboIndex(IDC_ROTATION));
    // Only the shown type's entries are read here; OnTypeChange has put those of the other types
    // into the arrays. s.type must be set before it serves as the index.
    s.subtype[s.type] = std::max(0, ComboIndex(IDC_SUBTYPE));
    s.suffix[s.type] = GetDlgItemText(IDC_SUFFIX);
}

bool CBatchConvertDlg::CheckFolder()
{
    const QString folder = m_settings.folder;
    // An empty folder text also gets here: the question is asked, and after Yes CreateFolderPath
    // refuses it.
    if (!QFileInfo(folder).isDir()) {
        if (MessageBox(this, QStringLiteral("Folder ") + folder + QStringLiteral(" does not exist\nDo you want to create it?"),
                       QStringLiteral("Target folder"), MB_YESNO) != IDYES)
            return false;
        if (!CreateFolderPath(folder) || !QFileInfo(folder).isDir()) {
            MessageBox(this, QStringLiteral("Failed to create folder\n") + folder);
            return false;
        }
    }
    const QByteArray native = QFile::encodeName(folder);
    // Making files in a folder takes both write and search permission on it, hence W_OK together
    // with X_OK.
    if (::access(native.constData(), W_OK | X_OK) != 0) {
        MessageBox(this, QStringLiteral("Folder ") + folder + QStringLiteral("\nis write protected or does not exist."));
        return false;
    }
    return true;
}

bool CBatchConvertDlg::CheckNumber(int id, int low, int high, const QString& message, int& value)
{
    bool ok = false;
    // toInt clears ok for text that is empty, not a whole number or too large for an int. Blanks
    // around the number are accepted.
    value = GetDlgItemText(id).trimmed().toInt(&ok);
    if (ok && value >= low && value <= high)
        return true;
    MessageBox(this, message);
    FocusEdit(id);
    return false;
}

void CBatchConvertDlg::OnOK()
{
    ReadControls();
    if (!CheckFolder())
        return;
    int quality = 0, width = 0, height = 0, threshold = 0, angle = 0;
    // The chain stops at the first bad number, so there is one message and the focus goes to that
    // field. Disabled fields are checked too, and their texts are saved as well.
    if (!CheckNumber(IDC_JPEG_QUALITY, 15, 100, QStringLiteral("Jpeg Compression is out of 15..100 range"), quality) ||
        !CheckNumber(IDC_WIDTH, 1, 8192, QStringLiteral("Width is out of 1..8192 range"), width) ||
        !CheckNumber(IDC_HEIGHT, 1, 8192, QStringLiteral("Height is out of 1..8192 range"), height) ||
        !CheckNumber(IDC_THRESHOLD, 1, 16384, QStringLiteral("Threshold is out of 1..16384 KB range"), threshold) ||
        !CheckNumber(IDC_ANGLE, 0, 359, QStringLiteral("Rotation angle is out of 0..359 degree range"), angle))
        return;
    const BatchConvertSettings& s = m_settings;
    s.Save();
    m_nFormat = BatchConvertSettings::FormatCode(s.type, s.subtype[s.type]);
    m_nJpegQuality = quality;
    m_nWidth = width;
    m_nHeight = height;
    m_nThreshold = s.applyThreshold ? threshold : 0;
    // Quarter turns become degrees, 3 giving 270; only choice 4 takes the typed angle.
    m_nRotation = s.rotation == 4 ? angle : s.rotation * 90;
    m_nResize = s.resize;
    m_nExtension = s.extension;
    m_strSuffix = s.suffix[s.type];
    m_bResizeAlways = !s.upsize;
    m_bConvertAlways = !s.promote;
    m_nColors = s.colors;
    m_bUpdateCollection = s.updateCollection;
    m_bUpdateThumbs = s.updateThumbs;
    m_strFolder = s.folder;
    EndDialog(IDOK);
}
