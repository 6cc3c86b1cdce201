#pragma once

#include "ReportPropertySheet.h"

#include <QPushButton>
#include <QString>

#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QMenu;

// The two lists of the fields page without a window: the fields still available ("<<PAGE
// BREAK>>" first, then every field from 1 on that the report does not use) and the entries of
// the column list that the report shows.
//
// Invariant: every shown entry is a page break or a field 1 .. count - 1 taken by no earlier
// entry, and knows its position in the column list (`position`). Entries the page does not
// show (0, beyond the fields, below -1, a field taken before) stay in the column list where
// they are: every change goes through the shown entries' positions, so none of them is ever
// moved, removed or mistaken for a shown one.
class CReportFieldsModel {
public:
    struct Item {
        QString text;
        int data = -1;      // field index, -1 a page break
        int position = -1;  // in the column list (shown entries only)
        bool operator==(const Item&) const = default;
    };

    CReportFieldsModel(std::vector<int>& columns, std::vector<QString> labels, QString pageBreakText);

    // Both lists again from the column list.
    void FillLists();
    const std::vector<Item>& Available() const { return m_available; }
    const std::vector<Item>& Shown() const { return m_shown; }

    // Each returns what becomes selected afterwards: (report rows, available rows).
    struct Selection {
        std::vector<int> shown, available;
    };
    // The selected available items (rows ascending) go in their order before the shown row
    // after the lowest selected shown row, or at the top when none is selected.
    Selection Add(const std::vector<int>& availableRows, const std::vector<int>& shownRows);
    Selection Remove(const std::vector<int>& shownRows);
    // The shown row moves one up (down); -1 when it cannot, else its new row.
    int MoveUp(int row);
    int MoveDown(int row);
    void RemoveAll();

    struct Buttons {
        bool add, removeAll, remove, moveUp, moveDown;
        bool operator==(const Buttons&) const = default;
    };
    Buttons ButtonStates(const std::vector<int>& availableRows, const std::vector<int>& shownRows) const;

private:
    int Swap(int row, int other);
    std::vector<int>& m_columns;
    std::vector<QString> m_labels;   // by field index; 0 is never offered
    QString m_strPageBreak;
    std::vector<Item> m_available, m_shown;
};

// The fields page: the report's columns and page breaks, chosen and ordered.
class CReportFieldsPage : public CReportPage {
    Q_OBJECT
public:
    CReportFieldsPage();
    ~CReportFieldsPage() override;
    void RefreshControls() override;

    void FillLists();
    void OnAddColumns();
    void OnRemoveColumns();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemoveAll();
    void UpdateButtons();

    QListWidget* ReportList() const;
    QListWidget* AvailableList() const;
    CReportFieldsModel* Model() const { return m_pModel.get(); }

    static constexpr int IDC_REMOVE_ALL = 1129, IDC_REMOVE = 1022, IDC_MOVE_UP = 1029, IDC_MOVE_DOWN = 1291, IDC_ADD = 1021,
                         IDC_REPORT_LIST = 1124, IDC_AVAILABLE_LIST = 1105;

    std::vector<int>* m_pColumns = nullptr;
    CKesDoc* m_pDoc = nullptr;

protected:
    void OnInitPage() override;

private:
    void ShowModel(const CReportFieldsModel::Selection& selection);
    std::vector<int> SelectedRows(QListWidget* list) const;
    std::unique_ptr<CReportFieldsModel> m_pModel;
};

// The owner-drawn macro button of the titles page (16 x 16).
class CMacroButton : public QPushButton {
    Q_OBJECT
public:
    explicit CMacroButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The titles page: title, header and footer with macros, header and footer alignment.
class CReportTitlesPage : public CReportPage {
    Q_OBJECT
public:
    CReportTitlesPage();
    void RefreshControls() override;

    // The pop-up of a macro button (1680, 1682, 1683), which becomes the macro target's
    // button; its commands run OnMenuCommand.
    QMenu* MacroMenu(int button);
    void OnMacroButton(int button);
    void OnMenuCommand(unsigned id);
    void InsertMacro(const QString& macro);
    // Kill focus of edit `id`: the three texts into the bound ones.
    void OnEditKillFocus(int id);

    static constexpr int IDC_HEADER_MACROS = 1683, IDC_FOOTER_MACROS = 1682, IDC_TITLE_MACROS = 1680;
    static constexpr int IDC_TITLE = 1356, IDC_HEADER = 1357, IDC_FOOTER = 1358;
    static constexpr unsigned IDR_MACRO_MENU = 307;
    static constexpr unsigned ID_HEADER_LEFT = 1205, ID_HEADER_RIGHT = 1206, ID_FOOTER_LEFT = 1208, ID_FOOTER_RIGHT = 1209;
    static constexpr unsigned ID_MACRO_TITLE = 27901, ID_MACRO_PAGE = 27902, ID_MACRO_FIRST = 27903, ID_MACRO_LAST = 27904;
    static constexpr int kMaxText = 48;

    QString* m_pTitle = nullptr;
    QString* m_pFooter = nullptr;
    QString* m_pHeader = nullptr;
    int* m_pFooterLoc = nullptr;
    int* m_pHeaderLoc = nullptr;
    int m_nMacroTarget = IDC_TITLE;

protected:
    void OnInitPage() override;
    void CommitFocus() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(int id) const;
    void ReadTexts();
    QMenu* m_pMenu = nullptr;
};

inline constexpr unsigned IDB_MACRO_BUTTON = 804;
inline constexpr unsigned IDS_ALIGN_LEFT = 31030;   // the header and footer macro menus
inline constexpr unsigned IDS_ALIGN_RIGHT = 31031;
inline constexpr unsigned IDB_REPORT_PAGE_TOOLBAR = 305;
