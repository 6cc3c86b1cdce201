#pragma once

#include "ReportPropertySheet.h"

#include <QString>

class CEditCtrl;
class QComboBox;
class QPushButton;

// The layout page: paper width, margins and column width in inches, lines per row.
class CReportLayoutPage : public CReportPage {
    Q_OBJECT
public:
    CReportLayoutPage();
    void RefreshControls() override;

    // A measure typed in inches as thousandths: read as a number, rounded to the nearest
    // thousandth, without its sign; 0 when the text is no number.
    static int ReadInches(const QString& text);
    // What a typed measure makes of the bound value: the value to store and whether the change
    // is reported. `minimum` 0 for none; `fits` says whether the value may be stored at all.
    struct MeasureResult {
        int value;
        bool report;
    };
    static MeasureResult ApplyMeasure(int typed, int bound, int minimum, bool fits);
    // Lines per row as typed: at least 1.
    static int ReadLines(const QString& text);

    // Kill focus of the measurement edits and the lines combo box's changes.
    void OnMeasureEdited(int id);
    void OnLinesChanged(const QString& text, bool selected);

    static constexpr int IDC_TOP_MARGIN = 1382, IDC_LINES = 1370, IDC_PAPER_WIDTH = 1379, IDC_LEFT_MARGIN = 1380,
                         IDC_COLUMN_WIDTH = 1381;
    static constexpr int kMinColumnWidth = 750, kMinLeftMargin = 100;
    static constexpr int kMinPaperWidth = CReportTemplate::kMinPaperWidth, kMaxPaperWidth = CReportTemplate::kMaxPaperWidth;

    int* m_pColumnWidth = nullptr;
    int* m_pLines = nullptr;
    int* m_pLeftMargin = nullptr;
    int* m_pTopMargin = nullptr;
    int* m_pPaperWidth = nullptr;

protected:
    void OnInitPage() override;
    void CommitFocus() override;

private:
    CEditCtrl* Edit(int id) const;
};

// The fonts page: the face and the four point sizes.
class CReportFontsPage : public CReportPage {
    Q_OBJECT
public:
    CReportFontsPage();
    void RefreshControls() override;

    static constexpr int IDC_COL_SIZE = 1367, IDC_DATA_SIZE = 1368, IDC_FACE = 1371, IDC_HF_SIZE = 1369, IDC_TITLE_SIZE = 1366;

    int* m_pColSize = nullptr;
    int* m_pDataSize = nullptr;
    int* m_pTitleSize = nullptr;
    int* m_pHFSize = nullptr;
    QString* m_pFont = nullptr;

protected:
    void OnInitPage() override;

private:
    void OnSizeChosen(int id);
    void OnFaceChosen();
};

// The templates page: named report settings kept in the settings store.
class CReportTemplatesPage : public CReportPage {
    Q_OBJECT
public:
    CReportTemplatesPage();
    void RefreshControls() override;
    bool OnSetActive() override;

    void UpdateTemplateButtons();
    void OnSelectTemplate(int index);
    void OnSaveTemplate();
    void OnDeleteTemplate();

    static constexpr int IDC_NAME = 1170, IDC_SAVE = 1171, IDC_DELETE = 1172;

    QString m_strCurrent;  // the template last loaded or saved

protected:
    void OnInitPage() override;

private:
    QComboBox* Combo() const;
    void EnableButton(int id, bool on);
    int FindName(const QString& name) const;  // whole name, any case; -1 when none
};
