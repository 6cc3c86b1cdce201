#pragma once

#include "platform/framework/Dialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CKesDoc;
class QListWidget;

// The name of a new portfolio (template 180, with the choice to take the selected records in)
// or a portfolio's new name (template 183). With force add the choice is made and fixed.
class CPortfolioNameDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD_NEW = 180;
    static constexpr unsigned IDD_RENAME = 183;
    static constexpr int IDC_NAME = 1008;
    static constexpr int IDC_ADD_SELECTED = 1293;

    CPortfolioNameDlg(unsigned templateId, bool forceAdd, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;

    QString m_strName;            // the name typed
    bool m_bForceAdd = false;     // the selected records always go into the new portfolio
    bool m_bAddSelected = false;  // after OK: the selected records go into the new portfolio
};

// The portfolio manager (template 179): the collection's portfolios by name, made, renamed,
// deleted and opened here. In choose mode it serves to pick the portfolio records are added
// to, and its open button says so. The names and the PIDs stay parallel to the list's rows;
// every change reads them again from the collection.
class CPortfolioDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 179;
    static constexpr int IDC_OPEN = 1130;
    static constexpr int IDC_NEW = 1131;
    static constexpr int IDC_RENAME = 1132;
    static constexpr int IDC_LIST = 1133;
    static constexpr int IDC_PATH = 1135;
    static constexpr int IDC_DELETE = 1022;

    explicit CPortfolioDlg(bool chooseMode, QWidget* parent = nullptr);

    bool OnInitDialog() override;

    void OnNew();
    void OnRename();
    void OnDelete();
    void OnOpen();  // also a double click on an entry
    void FillList();
    void UpdateButtons();

    QListWidget* List() const;
    const QStringList& Names() const { return m_names; }

    // How the name dialog is asked: true after OK with the name and whether the selected
    // records go in. The default shows CPortfolioNameDlg over this dialog. Tests script it.
    using NameAsker = std::function<bool(unsigned templateId, bool forceAdd, QString* name, bool* addSelected)>;
    static void SetNameAsker(NameAsker asker);

    CKesDoc* m_pDoc = nullptr;  // the collection document; set before DoModal
    QString m_strChosen;        // after OK: the portfolio to open or to add to
    bool m_bChooseMode = false; // picking the portfolio of the add-to-portfolio command

private:
    bool AskName(unsigned templateId, bool forceAdd, QString* name, bool* addSelected);
    // The row of another portfolio named `name`, ignoring case (opening matches so); -1 none.
    int FindName(const QString& name, int except = -1) const;
    void Select(int row);

    QStringList m_names;               // the list's rows
    std::vector<std::int32_t> m_pids;  // their PIDs
};

// The strings of the portfolio commands.
inline constexpr unsigned IDS_PORTFOLIO_NAME_TAKEN = 132;
inline constexpr unsigned IDS_PORTFOLIO_CHOOSE = 30362;
inline constexpr unsigned IDS_CONFIRM_DELETE_PORTFOLIO = 30363;  // formatted with the name; caption 30245
// The longest portfolio name KesFols takes.
inline constexpr int kPortfolioNameLength = 254;
