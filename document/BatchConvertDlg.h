#pragma once

#include "BatchConvertSettings.h"

#include "platform/framework/Dialog.h"

#include <functional>

// The batch conversion settings (template 1656). Opens with the stored "BatchConversion"
// values, keeps every change in the dialog until OK, checks the target folder (offering to
// create it) and the numbers, then stores everything and leaves the converter's values in the
// members below.
class CBatchConvertDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1656;
    static constexpr int IDC_BROWSE = 1180;
    static constexpr int IDC_TYPE = 1657;
    static constexpr int IDC_SUBTYPE = 1658;
    static constexpr int IDC_JPEG_QUALITY = 1659;
    static constexpr int IDC_JPEG_LABEL = 1660;
    static constexpr int IDC_WIDTH = 1661;
    static constexpr int IDC_HEIGHT = 1662;
    static constexpr int IDC_SUFFIX = 1663;
    static constexpr int IDC_EXTENSION = 1664;
    static constexpr int IDC_RESIZE = 1665;
    static constexpr int IDC_UPSIZE = 1666;
    static constexpr int IDC_APPLY_THRESHOLD = 1667;
    static constexpr int IDC_THRESHOLD = 1668;
    static constexpr int IDC_COLORS = 1669;
    static constexpr int IDC_PROMOTE = 1670;
    static constexpr int IDC_ROTATION = 1671;
    static constexpr int IDC_UPDATE_COLLECTION = 1672;
    static constexpr int IDC_UPDATE_THUMBS = 1673;
    static constexpr int IDC_FOLDER = 1674;
    static constexpr int IDC_ANGLE_LABEL = 1675;
    static constexpr int IDC_ANGLE = 1676;
    static constexpr int IDC_DEFAULT_EXTENSION = 1677;

    explicit CBatchConvertDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // How Browse asks for a folder (tests answer it): true with the folder in `path`.
    static std::function<bool(QString& path, QWidget* owner)> s_browse;

    // The converter's values, set by OK.
    int m_nFormat = 0;          // format code, compression option in the high 16 bits
    int m_nJpegQuality = 95;
    int m_nWidth = 640;
    int m_nHeight = 480;
    int m_nThreshold = 0;       // KB; 0 when not applied
    int m_nRotation = 0;        // degrees
    int m_nResize = 0;
    int m_nExtension = 0;
    QString m_strSuffix;
    bool m_bResizeAlways = true;
    bool m_bConvertAlways = true;
    int m_nColors = 0;
    bool m_bUpdateCollection = false;
    bool m_bUpdateThumbs = false;
    QString m_strFolder;

private:
    void OnTypeChange();
    void UpdateControls();
    void OnBrowse();
    void ReadControls();
    bool CheckFolder();
    bool CheckNumber(int id, int low, int high, const QString& message, int& value);
    void FocusEdit(int id);
    int ComboIndex(int id) const;
    void SetComboIndex(int id, int index);

    BatchConvertSettings m_settings;
    int m_nShownType = -1;       // the type whose compression list is shown
    bool m_bJpegShown = false;   // the JPEG quality field is shown
};
