/*
 * Lets the user edit the settings of an image card engine for a fixed list of records, and
 * estimates or makes the card on request. Run opens a read-only record set and shows the dialog on
 * it; the engine, set and list are held by reference and must outlive the dialog. The fields write
 * straight into the engine through DoDataExchange, so there is no separate copy to apply or roll
 * back. Before an estimate or a card, AskToPrepare stores the fields and warns of a long
 * recompression, and the engine then does the work.
 */
#include "MavDlg.h"

#include "ExportBrowse.h"
#include "MavEngine.h"
#include "MavImageDlg.h"
#include "MavListBox.h"
#include "MavMediaDlg.h"
#include "MavTextDlg.h"

#include "database/CollectionDatabase.h"
#include "database/KesSet.h"
#include "database/RecordIDList.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStorageInfo>

namespace fw = platform::framework;

namespace {
constexpr int IDC_FIRST_CAPTION = 1222, IDC_SECOND_CAPTION = 1223, IDC_RECORDS = 1225;
constexpr int IDC_RESOLUTION = 1226, IDC_LIMIT = 1230, IDC_MEDIA = 1231, IDC_ESTIMATE_TEXT = 1232;
constexpr int IDC_ESTIMATE = 1233, IDC_PATH = 1234, IDC_BROWSE = 1235, IDC_TEXT = 1236, IDC_MAKE_FITTED = 1237;
constexpr int IDC_IMAGES = 1238, IDC_TITLE = 1239;

const char kPatience[] = "Requested operation may take up to several minutes.\nPlease be patient...";
}  // namespace

// The set is owned here and the dialog is declared after it, so the dialog is destroyed first and
// its reference stays valid. A null database, a failed open and a user's cancel give the same
// IDCANCEL.
int CMavDlg::Run(CMavEngine& engine, CCollectionDatabase* pDatabase, CRecordIDList& list, bool standalone,
                 const QString& cardPath, QWidget* parent)
{
    if (!pDatabase)
        return fw::IDCANCEL;
    auto set = std::make_unique<CKesSet>(pDatabase);
    bool opened = false;
    // An exception from the database layer counts as a set that did not open and does not reach
    // the caller.
    try {
        opened = set->Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"),
                           platform::odbc::kReadOnly);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        return fw::IDCANCEL;
    CMavDlg dialog(engine, *set, list, standalone, cardPath, parent);
    return dialog.DoModal();
}

CMavDlg::CMavDlg(CMavEngine& engine, CKesSet& set, CRecordIDList& list, bool standalone, const QString& cardPath,
                 QWidget* parent)
    : Dialog(IDD, parent), m_engine(engine), m_set(set), m_list(list), m_bStandalone(standalone), m_strCardPath(cardPath)
{
    // m_pList stays null when the template has no such control, which is why its later uses test
    // it.
    if (GetDlgItem(IDC_RECORDS))
        m_pList = static_cast<CMavListBox*>(Controls().ReplaceControl(IDC_RECORDS, new CMavListBox));
    OnCommand(IDC_ESTIMATE, [this] { OnEstimate(); });
    OnCommand(IDC_MAKE_FITTED, [this] { OnMakeFitted(); });
    OnCommand(IDC_BROWSE, [this] {
        const QString chosen = ExportBrowse(this, ExportBrowseKind::CardFile, m_engine.m_strPath);
        if (chosen.isEmpty())
            return;
        // The other fields are saved first. Setting the path before this exchange would lose the
        // choice, since the exchange copies the old text of the path field into the engine.
        UpdateData(true);
        m_engine.m_strPath = chosen;
        UpdateData(false);
    });
    // Fields are stored before a sub-dialog runs, so it works on what the user sees. Only the
    // media dialog reloads them, because the size limit shown here depends on the media choice.
    auto sub = [this](int id, int (CMavDlg::*run)(), bool reload) {
        OnCommand(id, [this, run, reload] {
            UpdateData(true);
            if ((this->*run)() == fw::IDOK && reload)
                UpdateData(false);
        });
    };
    sub(IDC_MEDIA, &CMavDlg::RunMediaDialog, true);
    sub(IDC_TEXT, &CMavDlg::RunTextDialog, false);
    sub(IDC_IMAGES, &CMavDlg::RunImageDialog, false);
    // The round trip works out the free space again for the file system of the newly typed path.
    if (auto* path = Controls().ControlAs<QLineEdit>(IDC_PATH))
        connect(path, &QLineEdit::editingFinished, this, [this] {
            if (UpdateData(true))
                UpdateData(false);
        });
}

CMavDlg::~CMavDlg() = default;

// With the counter "01", "Mavlet00.exe" becomes "Mavlet01.exe". A path without two digits before
// its extension, or a counter shorter than two characters, leaves the path unchanged.
QString CMavDlg::ApplyCounterToPath(const QString& path, const QString& counter)
{
    const qsizetype at = CMavEngine::CounterDigitsAt(path);
    if (at < 0 || counter.size() < 2)
        return path;
    QString out = path;
    out.replace(at, 2, counter.left(2));
    return out;
}

qint64 CMavDlg::FreeSpaceKB(const QString& path)
{
    // The file need not exist yet: its nearest existing folder tells the file system.
    QFileInfo info(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
    QString folder = info.exists() && info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Climbs one folder at a time: for "/home/new/sub/x.exe" with only "/home" present, it asks
    // about "/home".
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return 0;
    return storage.bytesAvailable() / 1024;
}

QString CMavDlg::ShownPath() const
{
    return m_bStandalone || m_strCardPath.isEmpty() ? m_engine.m_strPath : m_strCardPath;
}

bool CMavDlg::OnInitDialog()
{
    // The counter holds the number for the next card, so the proposed name moves on from the last
    // card made.
    if (m_bStandalone || m_strCardPath.isEmpty())
        m_engine.m_strPath = ApplyCounterToPath(m_engine.m_strPath, m_engine.m_strCounter);
    {
        fw::WaitCursor wait;
        const int columns = m_set.GetColumnCount();
        for (int id : {IDC_FIRST_CAPTION, IDC_SECOND_CAPTION}) {
            auto* combo = Controls().ControlAs<QComboBox>(id);
            if (!combo)
                continue;
            combo->clear();
            // The combo index doubles as the column number: entry 0 is no caption and column 0 is
            // left out. A missing column still gets an empty entry, or the entries after it would
            // stand for the wrong columns.
            combo->addItem(QStringLiteral("<NONE>"));
            for (int c = 1; c < columns; ++c)
                combo->addItem(m_set.Column(c) ? m_set.Column(c)->m_strLabel : QString());
        }
        if (columns <= 0)
            m_engine.m_nVerticalCaption = m_engine.m_nHorizontalCaption = 0;
        if (m_pList)
            m_pList->SetRecords(&m_set, m_list.Values());
    }
    // The values are copied before the combos are set. A number beyond the columns is shown as
    // <NONE>, and the signal is connected only afterwards, so that filling the dialog does not
    // count as a change by the user.
    const std::pair<int, int> captions[] = {{IDC_FIRST_CAPTION, m_engine.m_nVerticalCaption},
                                            {IDC_SECOND_CAPTION, m_engine.m_nHorizontalCaption}};
    for (const auto& [id, field] : captions) {
        if (auto* combo = Controls().ControlAs<QComboBox>(id)) {
            combo->setCurrentIndex(field >= 0 && field < combo->count() ? field : 0);
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnCaptionChanged(); });
        }
    }
    if (m_pList)
        m_pList->SetCaptionFields(m_engine.m_nVerticalCaption, m_engine.m_nHorizontalCaption);
    ShowDlgItem(IDC_MAKE_FITTED, m_bStandalone);
    ShowDlgItem(fw::IDOK, m_bStandalone);
    EnableDlgItem(IDC_PATH, m_bStandalone);
    EnableDlgItem(IDC_BROWSE, m_bStandalone);
    UpdateData(false);
    return true;
}

void CMavDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, IDC_RESOLUTION, m_engine.m_nResolution);
    // The exchange works on a local copy because the field may show the site's card path. That
    // path must not replace the engine's own, so it is stored back only when the engine's path is
    // the one shown.
    QString path = ShownPath();
    fw::DDX_Text(dx, IDC_PATH, path);
    if (dx.m_bSaveAndValidate && (m_bStandalone || m_strCardPath.isEmpty()))
        m_engine.m_strPath = path;
    fw::DDX_Text(dx, IDC_TITLE, m_engine.m_strTitle);
    if (dx.m_bSaveAndValidate)
        return;
    // Media 0 takes its limit from the free space of the target, in KB and capped to fit an int.
    // This happens only when the fields are filled, after the early return above.
    if (m_engine.m_nMedia == 0)
        m_engine.m_nSize = int(qMin<qint64>(FreeSpaceKB(ShownPath()), INT_MAX));
    SetDlgItemText(IDC_ESTIMATE_TEXT, m_nEstimateKB > 0 ? QString::number(m_nEstimateKB) : QStringLiteral("<N/A>"));
    SetDlgItemText(IDC_LIMIT, m_engine.m_nSize > 0 ? QString::number(m_engine.m_nSize) : QStringLiteral("<N/A>"));
}

void CMavDlg::OnCaptionChanged()
{
    auto* first = Controls().ControlAs<QComboBox>(IDC_FIRST_CAPTION);
    auto* second = Controls().ControlAs<QComboBox>(IDC_SECOND_CAPTION);
    m_engine.m_nVerticalCaption = first ? qMax(0, first->currentIndex()) : 0;
    m_engine.m_nHorizontalCaption = second ? qMax(0, second->currentIndex()) : 0;
    if (m_pList)
        m_pList->SetCaptionFields(m_engine.m_nVerticalCaption, m_engine.m_nHorizontalCaption);
}

// The fields are stored first because IsPrepared compares the engine's current settings with those
// of the finished pictures. The question appears only when pictures have to be made again.
bool CMavDlg::AskToPrepare()
{
    if (!UpdateData(true))
        return false;
    return m_engine.IsPrepared() ||
           fw::MessageBox(this, QString::fromLatin1(kPatience), QString(), fw::MB_OKCANCEL) == fw::IDOK;
}

void CMavDlg::OnEstimate()
{
    if (!AskToPrepare())
        return;
    // A stopped preparation gives 0, which the fields show as <N/A>.
    m_nEstimateKB = m_engine.EstimateKB(m_set, m_list);
    UpdateData(false);
}

void CMavDlg::OnMakeFitted()
{
    if (!m_bStandalone || !AskToPrepare())
        return;
    // The limit may make the engine lower its quality. A size of 0 or less sets no limit.
    m_engine.MakeCard(m_set, m_list, m_engine.m_nSize, true);
    UpdateData(false);
}

void CMavDlg::OnOK()
{
    if (!m_bStandalone || !AskToPrepare())
        return;
    m_engine.MakeCard(m_set, m_list, 0, true);
    // A written card has advanced the counter, so the path moves on to the next name: after
    // "Mavlet01.exe" the field shows "Mavlet02.exe". After a failure the counter is unchanged and
    // so is the name.
    m_engine.m_strPath = ApplyCounterToPath(m_engine.m_strPath, m_engine.m_strCounter);
    UpdateData(false);
}

void CMavDlg::OnCancel()
{
    // The result is ignored: the dialog closes even when a field cannot be stored.
    UpdateData(true);
    EndDialog(fw::IDCANCEL);
}

int CMavDlg::RunMediaDialog()
{
    CMavMediaDlg dialog(this);
    return dialog.Run(m_engine);
}

int CMavDlg::RunTextDialog()
{
    CMavTextDlg dialog(this);
    return dialog.Run(m_engine);
}

int CMavDlg::RunImageDialog()
{
    CMavImageDlg dialog(this);
    return dialog.Run(m_engine);
}
