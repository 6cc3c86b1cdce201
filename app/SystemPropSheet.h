#pragma once

#include "platform/framework/PropertyPage.h"
#include "platform/framework/PropertySheet.h"

#include <QString>
#include <QStringList>

#include <functional>

class CEditCtrl;

// The pages of the preferences sheet. Each holds the values of its settings while the sheet is
// up: LoadFromSettings fills them from the application, each page's OK copies them back.
// Every page counts as modified from its first showing on, so that the sheet's relabelled
// Apply button (restore defaults) is always enabled.
class CPrefsPage : public platform::framework::PropertyPage {
    Q_OBJECT
public:
    using PropertyPage::PropertyPage;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    // Copies the application's values into the page's members.
    virtual void LoadFromSettings() = 0;
};

class CDisplayPrefsPage : public CPrefsPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1641;
    CDisplayPrefsPage() : CPrefsPage(IDD) {}
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;
    void LoadFromSettings() override;

    int m_bScaleFont = 0;
    int m_bDarkBackground = 0;
    int m_bTime = 0;
    int m_bFullPathName = 0;
    int m_nFullViews = 4;   // 1..9
    int m_nRecViews = 4;    // 1..9
    int m_nTimeFormat = 0;  // 0..3
    int m_bThumbLabels = 0;
};

class CSlideShowPrefsPage : public CPrefsPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1644;
    static constexpr int IDC_ACTUAL_SIZE = 1206;  // first of the fitting group (value 0)
    static constexpr int IDC_FIT = 1205;          // value 1
    CSlideShowPrefsPage();
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;
    void LoadFromSettings() override;
    // Shows the largest-enlargement controls only while fitting is chosen.
    void UpdateEnlargeControls();

    int m_bMultiRecords = 0;
    int m_bSearchByHidden = 0;
    int m_nSlideShowDelay = 4;  // 0..3600
    int m_bSlideShowLoop = 0;
    int m_nSlideShowSmall = 1;  // 0 actual size, 1 fit to the screen
    int m_nSlideShowMax = 4;    // 1..5
};

class CGeneralPrefsPage : public CPrefsPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1642;
    static constexpr int IDC_ASK_IOMEGA = 1336;
    CGeneralPrefsPage() : CPrefsPage(IDD) {}
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;
    void LoadFromSettings() override;

    int m_bConfirmCreateKeyword = 0;
    int m_bConfirmDetachKeyword = 0;
    int m_bConfirmDeleteKeyword = 0;
    int m_bWatchOtherUsersChanges = 0;
    int m_bWarnings = 0;
    int m_bAskIomegaDrive = 0;  // the opposite of "DontAskioMegaDefDrive"
};

class CThumbnailPrefsPage : public CPrefsPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1643;
    static constexpr int IDC_THUMB_64 = 1096;     // displayed size group
    static constexpr int IDC_ACQUIRE_64 = 1100;   // stored size group
    static constexpr int IDC_COMPRESS = 1151;
    static constexpr int IDC_RATIO = 1150;
    CThumbnailPrefsPage();
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;
    void LoadFromSettings() override;

    // The radio index of a size (64, 96, 128), -1 for any other; and back (128 for none).
    static int SizeIndex(int size);
    static int IndexSize(int index);

    CEditCtrl* m_pRatio = nullptr;  // edit 1150
    int m_nThumbSize = 2;           // radio index
    int m_nAcquireThumbSize = 2;    // radio index
    int m_bCompressThumbs = 0;
    int m_nCompressRatio = 95;      // 25..100 on OK
    int m_bDontScaleThumbUp = 0;
};

class CDataSourcePrefsPage : public CPrefsPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1650;
    static constexpr int IDC_DSN = 1025;
    CDataSourcePrefsPage() : CPrefsPage(IDD) {}
    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;
    void LoadFromSettings() override;

    // The data source names in the driver manager's order; false when the listing ended with
    // an error (the names read so far are in `names`). Tests replace it.
    static std::function<bool(QStringList& names)> s_listDataSources;

    QString m_strDefaultDSN;
    int m_bEnableDSConfig = 0;
    QString m_strDSConfig;
};

// The preferences sheet of command 27801: five pages over most "Settings" values. Its Apply
// button is relabelled and restores the default values at once (Cancel does not undo that).
class CSystemPropSheet : public platform::framework::PropertySheet {
    Q_OBJECT
public:
    explicit CSystemPropSheet(QWidget* parent = nullptr, const QString& caption = QString());

    bool OnInitDialog() override;
    // The application's values into every page, and into the controls of pages already shown.
    void LoadFromSettings();
    // Apply: SetDefaultSettings, LoadFromSettings, and every page unmodified.
    void OnRestoreDefaults();
    // True once the defaults were restored while the sheet was up.
    bool DefaultsRestored() const { return m_bDefaultsRestored; }

    CDisplayPrefsPage* m_pDisplay = nullptr;
    CSlideShowPrefsPage* m_pSlideShow = nullptr;
    CGeneralPrefsPage* m_pGeneral = nullptr;
    CThumbnailPrefsPage* m_pThumbnail = nullptr;
    CDataSourcePrefsPage* m_pDataSource = nullptr;

private:
    bool m_bDefaultsRestored = false;
};

// Strings of the preferences.
inline constexpr unsigned IDS_PREFERENCES = 30397;
inline constexpr unsigned IDS_RESTORE_DEFAULTS = 30395;
inline constexpr unsigned IDS_THUMB_SIZES_DIFFER = 30301;
inline constexpr unsigned IDS_THUMB_SIZES_CAPTION = 30245;
inline constexpr unsigned IDS_DSN_LIST_FAILED = 30264;
