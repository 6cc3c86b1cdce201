/*
 * Moves the preferences between theApp and the five pages of a property sheet. LoadFromSettings
 * copies theApp into a page's members, DoDataExchange carries them to and from the controls, and
 * OnOK writes them back, limiting numbers to their ranges. Restoring the defaults takes a shorter
 * path: it changes theApp at once and then reloads every page, so edits not yet confirmed are
 * overwritten. Pages without a window only get their members filled.
 */
#include "SystemPropSheet.h"

#include "EditCtrl.h"
#include "KesApp.h"

#include "document/CollectionFile.h"
#include "media/IomegaDrives.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "platform/odbc/Environment.h"
#include "platform/odbc/Installer.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

using namespace platform::framework;

namespace {

// The pages hold check box states as int 0 or 1 for DDX_Check, while theApp holds bool.
int Flag(bool value)
{
    return value ? 1 : 0;
}

// A version of 0 is taken to mean that the library is not there.
bool IomegaLibraryPresent()
{
    return IomegaDrives().GetDllVersion() != 0;
}

}  // namespace

// ---- pages ----------------------------------------------------------------------------------

bool CPrefsPage::OnInitDialog()
{
    const bool result = PropertyPage::OnInitDialog();
    SetModified(true);
    return result;
}

// Marks the page again on each activation, because OnRestoreDefaults clears the mark on all pages.
bool CPrefsPage::OnSetActive()
{
    const bool result = PropertyPage::OnSetActive();
    SetModified(true);
    return result;
}

void CDisplayPrefsPage::LoadFromSettings()
{
    m_bScaleFont = Flag(theApp.m_bScaleFont);
    m_bDarkBackground = Flag(theApp.m_bDarkBackground);
    m_bTime = Flag(theApp.m_bTime);
    m_bFullPathName = Flag(theApp.m_bFullPathName);
    m_nFullViews = theApp.m_nFullViews;
    m_nRecViews = theApp.m_nRecViews;
    m_nTimeFormat = theApp.m_nTimeFormat;
    m_bThumbLabels = Flag(theApp.m_bThumbLabels);
}

// Runs in both directions: members to controls when loading, controls to members when
// m_bSaveAndValidate is set.
void CDisplayPrefsPage::DoDataExchange(DataExchange& dx)
{
    DDX_Check(dx, 1280, m_bScaleFont);
    DDX_Check(dx, 1109, m_bDarkBackground);
    DDX_Check(dx, 1311, m_bTime);
    DDX_Check(dx, 1283, m_bFullPathName);
    DDX_Text(dx, 1118, m_nFullViews);
    DDV_MaxChars(dx, QString::number(m_nFullViews), 1);
    DDX_Text(dx, 1119, m_nRecViews);
    DDV_MaxChars(dx, QString::number(m_nRecViews), 1);
    DDX_Radio(dx, 1297, m_nTimeFormat);
    DDX_Check(dx, 1284, m_bThumbLabels);
    // The length check limits the text to one character but still admits 0, which becomes 1 here.
    m_nFullViews = std::clamp(m_nFullViews, 1, 9);
    m_nRecViews = std::clamp(m_nRecViews, 1, 9);
}

void CDisplayPrefsPage::OnOK()
{
    theApp.m_bScaleFont = m_bScaleFont != 0;
    theApp.m_bDarkBackground = m_bDarkBackground != 0;
    theApp.m_bTime = m_bTime != 0;
    theApp.m_bFullPathName = m_bFullPathName != 0;
    theApp.m_nFullViews = std::clamp(m_nFullViews, 1, 9);
    theApp.m_nRecViews = std::clamp(m_nRecViews, 1, 9);
    // An index outside 0..3, such as -1 for no choice, leaves the setting as it was.
    if (m_nTimeFormat >= 0 && m_nTimeFormat <= 3)
        theApp.m_nTimeFormat = m_nTimeFormat;
    theApp.m_bThumbLabels = m_bThumbLabels != 0;
}

CSlideShowPrefsPage::CSlideShowPrefsPage() : CPrefsPage(IDD)
{
    // Both buttons of the group lead to the same update, since a click on either one changes
    // whether fitting is chosen.
    OnCommand(IDC_FIT, [this] { UpdateEnlargeControls(); });
    OnCommand(IDC_ACTUAL_SIZE, [this] { UpdateEnlargeControls(); });
}

void CSlideShowPrefsPage::LoadFromSettings()
{
    m_bMultiRecords = Flag(theApp.m_bMultiRecords);
    m_bSearchByHidden = Flag(theApp.m_bSearchByHidden);
    m_nSlideShowDelay = theApp.m_nSlideShowDelay;
    m_bSlideShowLoop = Flag(theApp.m_bSlideShowLoop);
    m_nSlideShowSmall = Flag(theApp.m_bSlideShowSmall);
    m_nSlideShowMax = std::clamp(theApp.m_nSlideShowMax, 1, 5);
}

bool CSlideShowPrefsPage::OnInitDialog()
{
    // Limited before the base call, so that the controls start from a value within 1..5.
    m_nSlideShowMax = std::clamp(m_nSlideShowMax, 1, 5);
    const bool result = CPrefsPage::OnInitDialog();
    // Must follow the base call: it reads the radio button, which has to show the loaded value by
    // then.
    UpdateEnlargeControls();
    return result;
}

// Asks the control and not m_nSlideShowSmall, because the member does not change on a click, only
// when data is exchanged.
void CSlideShowPrefsPage::UpdateEnlargeControls()
{
    const bool fit = IsDlgButtonChecked(IDC_FIT) == 1;
    for (int id : {1317, 1318, 1319})
        ShowDlgItem(id, fit);
}

void CSlideShowPrefsPage::DoDataExchange(DataExchange& dx)
{
    DDX_Check(dx, 1117, m_bMultiRecords);
    DDX_Check(dx, 1094, m_bSearchByHidden);
    DDX_Text(dx, 1008, m_nSlideShowDelay);
    DDV_MinMaxInt(dx, m_nSlideShowDelay, 0, 3600);
    DDX_Check(dx, 1169, m_bSlideShowLoop);
    DDX_Radio(dx, IDC_ACTUAL_SIZE, m_nSlideShowSmall);
    DDX_Text(dx, 1318, m_nSlideShowMax);
    DDV_MaxChars(dx, QString::number(m_nSlideShowMax), 1);
}

void CSlideShowPrefsPage::OnOK()
{
    theApp.m_bMultiRecords = m_bMultiRecords != 0;
    theApp.m_bSearchByHidden = m_bSearchByHidden != 0;
    theApp.m_nSlideShowDelay = std::clamp(m_nSlideShowDelay, 0, 3600);
    theApp.m_bSlideShowLoop = m_bSlideShowLoop != 0;
    // A negative index means that neither button is chosen, and the setting is kept; otherwise 1
    // is fit and 0 is actual size.
    if (m_nSlideShowSmall >= 0)
        theApp.m_bSlideShowSmall = m_nSlideShowSmall == 1;
    theApp.m_nSlideShowMax = std::clamp(m_nSlideShowMax, 1, 5);
}

void CGeneralPrefsPage::LoadFromSettings()
{
    m_bConfirmCreateKeyword = Flag(theApp.m_bConfirmCreateKeyword);
    m_bConfirmDetachKeyword = Flag(theApp.m_bConfirmDetachKeyword);
    m_bConfirmDeleteKeyword = Flag(theApp.m_bConfirmDeleteKeyword);
    m_bWatchOtherUsersChanges = Flag(theApp.m_bWatchOtherUsersChanges);
    m_bWarnings = Flag(theApp.m_bWarnings);
    // The box asks the opposite of what is stored: a stored true shows as unchecked, and OnOK
    // inverts it back.
    m_bAskIomegaDrive = Flag(!theApp.m_bDontAskioMegaDefDrive);
}

bool CGeneralPrefsPage::OnInitDialog()
{
    const bool result = CPrefsPage::OnInitDialog();
    // Without the library the question has no use, so its box is hidden.
    ShowDlgItem(IDC_ASK_IOMEGA, IomegaLibraryPresent());
    return result;
}

void CGeneralPrefsPage::DoDataExchange(DataExchange& dx)
{
    DDX_Check(dx, 1279, m_bConfirmCreateKeyword);
    DDX_Check(dx, 1092, m_bConfirmDetachKeyword);
    DDX_Check(dx, 1281, m_bConfirmDeleteKeyword);
    DDX_Check(dx, 1093, m_bWatchOtherUsersChanges);
    DDX_Check(dx, 1103, m_bWarnings);
    DDX_Check(dx, IDC_ASK_IOMEGA, m_bAskIomegaDrive);
}

void CGeneralPrefsPage::OnOK()
{
    theApp.m_bConfirmCreateKeyword = m_bConfirmCreateKeyword != 0;
    theApp.m_bConfirmDetachKeyword = m_bConfirmDetachKeyword != 0;
    theApp.m_bConfirmDeleteKeyword = m_bConfirmDeleteKeyword != 0;
    theApp.m_bWatchOtherUsersChanges = m_bWatchOtherUsersChanges != 0;
    theApp.m_bWarnings = m_bWarnings != 0;
    // The box was hidden if the library is absent, so the stored answer stays untouched.
    if (IomegaLibraryPresent())
        theApp.m_bDontAskioMegaDefDrive = m_bAskIomegaDrive == 0;
}

CThumbnailPrefsPage::CThumbnailPrefsPage() : CPrefsPage(IDD)
{
    // Follows the check box at each click, before any data exchange updates m_bCompressThumbs.
    OnCommand(IDC_COMPRESS, [this] { EnableDlgItem(IDC_RATIO, IsDlgButtonChecked(IDC_COMPRESS) == 1); });
}

int CThumbnailPrefsPage::SizeIndex(int size)
{
    switch (size) {
    case 64:
        return 0;
    case 96:
        return 1;
    case 128:
        return 2;
    default:
        return -1;
    }
}

// Not an exact inverse of SizeIndex: a stored size of 80 loads as -1, selects no button and, if
// the user picks none, is saved as 128.
int CThumbnailPrefsPage::IndexSize(int index)
{
    return index == 0 ? 64 : index == 1 ? 96 : 128;
}

void CThumbnailPrefsPage::LoadFromSettings()
{
    m_nThumbSize = SizeIndex(theApp.m_nThumbSize);
    m_nAcquireThumbSize = SizeIndex(theApp.m_nAcquireThumbSize);
    m_bCompressThumbs = Flag(theApp.m_bCompressThumbs);
    m_nCompressRatio = theApp.m_nCompressRatio;
    m_bDontScaleThumbUp = Flag(theApp.m_bDontScaleThumbUp);
    // Keeps the edit's remembered text in step with the loaded number. m_pRatio is null until
    // OnInitDialog has attached the edit, and the constructor of the sheet loads the settings
    // before that.
    if (m_pRatio)
        m_pRatio->m_strLastText = QString::number(m_nCompressRatio);
}

bool CThumbnailPrefsPage::OnInitDialog()
{
    auto* edit = new CEditCtrl;
    // Attached before the base call, so that the number filter and the limit of three characters,
    // enough for 100, are in place first. If attaching fails, the object is deleted here and
    // m_pRatio stays null.
    if (edit->SubclassDlgItem(IDC_RATIO, Controls())) {
        edit->m_nEditMode = EDIT_NUMBER;
        edit->m_nMaxLength = 3;
        m_pRatio = edit;
    } else {
        delete edit;
    }
    const bool result = CPrefsPage::OnInitDialog();
    EnableDlgItem(IDC_RATIO, m_bCompressThumbs != 0);
    return result;
}

void CThumbnailPrefsPage::DoDataExchange(DataExchange& dx)
{
    DDX_Radio(dx, IDC_THUMB_64, m_nThumbSize);
    DDX_Radio(dx, IDC_ACQUIRE_64, m_nAcquireThumbSize);
    DDX_Check(dx, IDC_COMPRESS, m_bCompressThumbs);
    DDX_Text(dx, IDC_RATIO, m_nCompressRatio);
    DDX_Check(dx, 1378, m_bDontScaleThumbUp);
    // Only on loading, so that restored defaults also enable or disable the ratio field without a
    // click on the check box.
    if (!dx.m_bSaveAndValidate)
        EnableDlgItem(IDC_RATIO, m_bCompressThumbs != 0);
}

void CThumbnailPrefsPage::OnOK()
{
    theApp.m_nThumbSize = IndexSize(m_nThumbSize);
    theApp.m_nAcquireThumbSize = IndexSize(m_nAcquireThumbSize);
    theApp.m_bCompressThumbs = m_bCompressThumbs != 0;
    // Three digits allow 0 to 999, so 10 is stored as 25 and 999 as 100.
    theApp.m_nCompressRatio = std::clamp(m_nCompressRatio, 25, 100);
    theApp.m_bDontScaleThumbUp = m_bDontScaleThumbUp != 0;
}

std::function<bool(QStringList& names)> CDataSourcePrefsPage::s_listDataSources = [](QStringList& names) {
    std::vector<platform::odbc::DataSourceInfo> sources;
    const bool ok = platform::odbc::Environment::Shared().DataSources(&sources);
    // Names are added even when the listing failed, so the user can still choose among those read
    // before the error.
    for (const auto& source : sources)
        names.append(source.name);
    return ok;
};

void CDataSourcePrefsPage::LoadFromSettings()
{
    m_strDefaultDSN = theApp.m_strDefaultDSN;
    m_bEnableDSConfig = Flag(theApp.m_bEnableDSConfig);
    m_strDSConfig = theApp.m_strDSConfig;
}

// The list is filled before the base call because DoDataExchange selects the default by searching
// the entries. The blank first entry stands for no default data source. An empty s_listDataSources
// counts as a successful listing without names, and a failure is reported only after the names
// obtained are in the list.
bool CDataSourcePrefsPage::OnInitDialog()
{
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_DSN))) {
        QStringList names;
        const bool ok = s_listDataSources ? s_listDataSources(names) : true;
        combo->clear();
        combo->addItem(QString());
        combo->addItems(names);
        if (!ok)
            MessageBoxId(IDS_DSN_LIST_FAILED, MB_OK | MB_ICONEXCLAMATION);
    }
    return CPrefsPage::OnInitDialog();
}

void CDataSourcePrefsPage::DoDataExchange(DataExchange& dx)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_DSN));
    if (combo && !dx.m_bSaveAndValidate) {
        // The entry equal to the default data source, else the empty one.
        const int index = combo->findText(m_strDefaultDSN, Qt::MatchFixedString);
        // MatchFixedString ignores case, so a default of "photos" selects an entry "Photos", and
        // saving then takes the list's spelling. A name that is not listed gives -1 and falls back
        // to entry 0, the blank one.
        combo->setCurrentIndex(m_strDefaultDSN.isEmpty() || index < 0 ? 0 : index);
    } else if (combo && combo->currentIndex() >= 0) {
        m_strDefaultDSN = combo->currentText();
    }
    DDX_Check(dx, 1067, m_bEnableDSConfig);
    DDX_Text(dx, 1008, m_strDSConfig);
}

void CDataSourcePrefsPage::OnOK()
{
    theApp.m_strDefaultDSN = m_strDefaultDSN;
    theApp.m_bEnableDSConfig = m_bEnableDSConfig != 0;
    // Every new collection passes these items to the driver manager: only those a collection
    // file may carry are kept, so no password or driver library path is stored.
    theApp.m_strDSConfig = SafeConnectAttributes(m_strDSConfig.trimmed(), platform::odbc::installer::InstalledDrivers());
}

// ---- the sheet ------------------------------------------------------------------------------

CSystemPropSheet::CSystemPropSheet(QWidget* parent, const QString& caption)
    : PropertySheet(caption.isEmpty() ? LoadKesString(IDS_PREFERENCES) : caption, parent)
{
    m_pDisplay = new CDisplayPrefsPage;
    m_pSlideShow = new CSlideShowPrefsPage;
    m_pGeneral = new CGeneralPrefsPage;
    m_pThumbnail = new CThumbnailPrefsPage;
    m_pDataSource = new CDataSourcePrefsPage;
    for (PropertyPage* page : {static_cast<PropertyPage*>(m_pDisplay), static_cast<PropertyPage*>(m_pSlideShow),
                               static_cast<PropertyPage*>(m_pGeneral), static_cast<PropertyPage*>(m_pThumbnail),
                               static_cast<PropertyPage*>(m_pDataSource)})
        AddPage(page);
    // Takes over the Apply command, so the button restores the defaults instead of saving the
    // pages.
    OnCommand(ID_APPLY_NOW, [this] { OnRestoreDefaults(); });
    // Comes after AddPage, because the loop inside reaches the pages through the sheet's own list.
    LoadFromSettings();
}

bool CSystemPropSheet::OnInitDialog()
{
    const bool result = PropertySheet::OnInitDialog();
    // The label is set after the base call, once the sheet has had its chance to create the
    // button; a missing button is skipped.
    if (QPushButton* apply = Button(ID_APPLY_NOW))
        apply->setText(LoadKesString(IDS_RESTORE_DEFAULTS));
    return result;
}

void CSystemPropSheet::LoadFromSettings()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        auto* page = dynamic_cast<CPrefsPage*>(GetPage(i));
        if (!page)
            continue;
        page->LoadFromSettings();
        // Pushes the new members into controls that already exist; the other pages show them when
        // they are first opened.
        if (page->HasWindow())
            page->UpdateData(false);
    }
    // The slide show page's data exchange sets the radio buttons but does not show or hide the
    // enlargement controls, so this is done separately.
    if (m_pSlideShow && m_pSlideShow->HasWindow())
        m_pSlideShow->UpdateEnlargeControls();
}

void CSystemPropSheet::OnRestoreDefaults()
{
    // The defaults must be in theApp before LoadFromSettings copies from it. m_bDefaultsRestored
    // is never cleared again, so it still tells of the change after the sheet is cancelled.
    theApp.SetDefaultSettings();
    m_bDefaultsRestored = true;
    LoadFromSettings();
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetModified(false);
    // The button restores the defaults, which is always possible.
    if (QPushButton* apply = Button(ID_APPLY_NOW))
        apply->setEnabled(true);
}
