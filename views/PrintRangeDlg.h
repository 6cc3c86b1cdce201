#pragma once

#include "platform/framework/Dialog.h"

// The question before a print or print preview (template 252): the selected records or all
// of them, the view's own printout or Info Sheets, whether to ask again, and for lists whether
// the column pages of a block of rows come together. The caller sets range, style, collate,
// the counts and the list mode, runs it and reads range, style, don't-ask and collate after OK.
// What a print of a view starts from: the stored choices, or the answer just given.
struct PrintChoices {
    int range = 0;    // 0 selected records, 1 all records
    int style = 0;    // 0 the view's own printout, 1 Info Sheets
    int collate = 1;  // lists only: every column page of a block of rows before the next rows
};

// Reads the stored choices of list prints ("ListPrint…", "CollateList") or thumbnail prints
// ("ThumbPrint…"), stored values other than the two choices counting as the first; unless
// "…DontAsk" is set, asks them with the range dialog over `parent` and stores the answer. False
// when the user cancelled.
bool AskPrintChoices(QWidget* parent, bool listMode, int total, int selected, PrintChoices& choices);

class CPrintRangeDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 252;
    static constexpr int IDC_RANGE_SELECTED = 1205;  // first of the range group
    static constexpr int IDC_RANGE_ALL = 1206;
    static constexpr int IDC_DONT_ASK = 1349;
    static constexpr int IDC_STYLE_OWN = 1207;       // first of the style group
    static constexpr int IDC_STYLE_INFO_SHEETS = 1208;
    static constexpr int IDC_COLLATE = 1382;

    explicit CPrintRangeDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    int m_nRange = 0;          // 0 selected records, 1 all records
    int m_bDontAsk = 0;        // print without this question from now on
    int m_nStyle = 0;          // 0 the view's own printout, 1 Info Sheets
    int m_bCollate = 0;        // lists: every column page of a block of rows before the next rows
    int m_nTotal = 0;          // records in the view
    int m_nSelected = 0;       // records selected (the current one when none is)
    bool m_bListMode = false;  // asked by the grid view

private:
    void ShowCollate();
};

// Strings of the range captions: a format with the count.
inline constexpr unsigned IDS_PRINT_SELECTED_RECORDS = 24;
inline constexpr unsigned IDS_PRINT_ALL_RECORDS = 25;
// What a view that asks says when there is nothing to print.
inline constexpr unsigned IDS_PRINT_NOTHING_SELECTED = 30962;  // no selection, no current record
inline constexpr unsigned IDS_PRINT_NO_RECORDS = 30963;        // an empty list
