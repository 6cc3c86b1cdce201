#pragma once

#include "platform/framework/Dialog.h"

class CEditCtrl;

// The stored print choices of the grid and the thumbnail view and the number of thumbnails on
// a printed page (template 185). The print-options command fills it from the stored values,
// runs it and writes them back after OK.
class CPrintOptionsDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 185;
    static constexpr int IDC_THUMBS_ACROSS = 1162;
    static constexpr int IDC_THUMBS_DOWN = 1163;
    static constexpr int IDC_LIST_RANGE = 1205;     // first of the list range group
    static constexpr int IDC_LIST_STYLE = 1207;     // first of the list style group
    static constexpr int IDC_THUMB_STYLE = 1209;    // first of the thumbnail style group
    static constexpr int IDC_THUMB_RANGE = 1350;    // first of the thumbnail range group
    static constexpr int IDC_ASK_LISTS = 1354;
    static constexpr int IDC_ASK_THUMBS = 1355;
    static constexpr int IDC_COLLATE = 1382;

    static constexpr int kMaxAcross = 12;
    static constexpr int kMaxDown = 24;

    explicit CPrintOptionsDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    // Ends with OK, then takes the two counts when both are in range; otherwise message 30364
    // and the counts stay as they were (the other choices are taken all the same).
    void OnOK() override;

    CEditCtrl* m_pEditDown = nullptr;    // thumbnails down a page
    CEditCtrl* m_pEditAcross = nullptr;  // thumbnails across a page
    int m_nListRange = 0;                // 0 selected records, 1 all records
    int m_nThumbRange = 0;
    int m_bAskLists = 1;                 // ask before printing a list
    int m_bAskThumbs = 1;                // ask before printing thumbnails
    int m_nListStyle = 0;                // 0 text list, 1 Info Sheets
    int m_nThumbStyle = 0;               // 0 thumbnail pages, 1 Info Sheets
    int m_bCollate = 0;                  // all column pages of a block of rows together
    int m_nThumbsAcross = 4;             // "PrintThumbsW", in and out
    int m_nThumbsDown = 5;               // "PrintThumbsH", in and out
};

// Thumbnails across or down out of range.
inline constexpr unsigned IDS_PRINT_THUMBS_RANGE = 30364;
