#pragma once

#include "CommandTarget.h"

#include <QDialog>

#include <map>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace platform::framework {

class PropertyPage;

// Ids of the sheet's standard buttons; ID_WIZFINISH is also DoModal's result after Finish.
inline constexpr int ID_APPLY_NOW = 12321;
inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

// Wizard buttons (SetWizardButtons). Finish takes the place of Next.
inline constexpr unsigned PSWIZB_BACK = 0x1;
inline constexpr unsigned PSWIZB_NEXT = 0x2;
inline constexpr unsigned PSWIZB_FINISH = 0x4;
inline constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

// A window of several pages (PropertyPage), shown one at a time.
// - Modal (DoModal): tabs, then OK, Cancel and Apply. OK and Apply first let the active page
//   check its values (OnKillActive), then call OnApply on every page that has a window; OK
//   then ends with IDOK. Apply is enabled while some page is modified.
// - Modeless (Create): tabs and no standard buttons; closing it ends with IDCANCEL.
// - Wizard (SetWizardMode before DoModal): no tabs; Back, Next or Finish, and Cancel. Moving
//   asks the active page (OnWizardBack/OnWizardNext), then OnKillActive; a page whose
//   OnSetActive answers false is skipped in the direction of travel, and when no page takes
//   the activation the current one stays. Finish asks OnKillActive and OnWizardFinish and
//   ends with ID_WIZFINISH.
// Cancel, Esc and the close box ask the active page (OnQueryCancel), call OnCancel on every
// page that has a window and end with IDCANCEL. A command handler (OnCommand) registered for
// a standard button's id replaces the button's own action; buttons added with AddButton are
// routed as commands through OnCmdMsg. The sheet does not own its pages' objects beyond Qt's
// parent chain: AddPage makes the sheet the page's parent.
class PropertySheet : public QDialog, public CommandTarget {
    Q_OBJECT
public:
    explicit PropertySheet(const QString& caption = {}, QWidget* parent = nullptr, int selectPage = 0);
    ~PropertySheet() override;

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;  // -1 when not in the sheet
    PropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    // Makes a page active as a tab click would: false when the active page refused to be
    // left or the new page refused the activation. Before the window is shown it only chooses
    // the first page.
    bool SetActivePage(int index);

    void SetTitle(const QString& caption) { setWindowTitle(caption); }
    void SetWizardMode();
    bool IsWizard() const { return m_bWizard; }
    void SetWizardButtons(unsigned flags);
    unsigned WizardButtons() const { return m_nWizardButtons; }

    // Runs OnInitDialog and the sheet's own event loop: IDOK, IDCANCEL, ID_WIZFINISH or the
    // EndDialog value; -1 when the sheet has no page.
    int DoModal();
    // Modeless use: OnCreate, then OnInitDialog, and shows the sheet. False when OnCreate
    // refused or the sheet has no page.
    bool Create();
    void EndDialog(int result);

    // A standard button (IDOK, IDCANCEL, ID_APPLY_NOW, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH)
    // or one added with AddButton; null when the mode has none.
    QPushButton* Button(int id) const;
    // A button of the sheet's own below the pages, before the standard ones.
    QPushButton* AddButton(int id, const QString& text);
    // Acts as a click on a standard or added button.
    void PressButton(int id);

    // Before a modeless sheet's window is made; false refuses it.
    virtual bool OnCreate();
    // Once the pages are in place, before the sheet is shown; the first page is active.
    virtual bool OnInitDialog();

    // The sheet's own handlers, then the application for command ids 0x8000 to 0xEFFF.
    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

    // Enables Apply when some page is modified (the pages call it).
    void UpdateApply();

protected:
    void accept() override;  // Enter without a default button: the default action
    void reject() override;  // Esc and the close box: Cancel

private:
    void BuildWindow();
    void OnButtonClicked(int id);
    void DefaultButtonAction(int id);
    bool Activate(int index);          // creates the page's window when needed, OnSetActive
    void ShowPage(int index);
    bool LeaveActive();                // OnKillActive of the active page
    bool ApplyAll();
    void WizardMove(int step);         // +1 Next, -1 Back
    void DoCancel();
    int PageIndexOfTemplate(int templateId) const;

    std::vector<PropertyPage*> m_pages;   // in tab order; children of the sheet's stack
    int m_nActive = -1;                   // index of the active page, -1 before the window
    int m_nSelectPage;                    // page to show first
    bool m_bWizard = false;
    bool m_bBuilt = false;                // tabs and buttons are made
    unsigned m_nWizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QHBoxLayout* m_pButtonRow = nullptr;
    std::map<int, QPushButton*> m_buttons;  // standard and added buttons by id
};

}  // namespace platform::framework
