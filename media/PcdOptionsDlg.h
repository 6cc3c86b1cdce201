#pragma once

#include "platform/framework/Dialog.h"

// The Photo CD options (template 224): whether to ask before each Photo CD image opens in the
// full-image window, the resolution read ("PCD Page", 0..5) and the colour ("PCD Color", 0..2).
// The caller sets the members, runs it and reads them back after OK.
class CPcdOptionsDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 224;
    static constexpr int IDC_COLOR = 225;       // first of the three colour buttons
    static constexpr int IDC_RESOLUTION = 228;  // first of the six resolution buttons
    static constexpr int IDC_ASK_ALWAYS = 233;

    explicit CPcdOptionsDlg(QWidget* parent = nullptr);

    void DoDataExchange(platform::framework::DataExchange& dx) override;

    int m_bAskAlways = 0;
    int m_nResolution = -1;  // -1: no button chosen
    int m_nColor = -1;
};
