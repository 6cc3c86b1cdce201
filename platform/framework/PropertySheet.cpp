/*
 * Runs a set of pages as a tabbed dialog, a modeless window or a wizard. DoModal and Create call
 * OnCreate, build the buttons, activate a first page, run OnInitDialog and show the window. Button
 * clicks then arrive in OnButtonClicked, where a registered handler comes before the default
 * action. Page changes pass through LeaveActive, Activate and ShowPage, and m_nActive is the
 * record of the current page that the tabs and the stack follow. The mode must be chosen before
 * BuildWindow, which works only once.
 */
#include "PropertySheet.h"

#include "Application.h"
#include "ControlHost.h"
#include "Ids.h"
#include "LanguageBundle.h"
#include "PropertyPage.h"
#include "ResourceManager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace platform::framework {

namespace {

// Texts of the sheet's buttons: the standard button texts for OK and Cancel, the sheet's own
// strings for the others; English stands in when the resources have none.
QString ButtonText(int id)
{
    struct Text {
        int id;
        unsigned stringId;
        const char* english;
    };
    static const Text texts[] = {
        {IDOK, kStdButtonTextBase + IDOK, "OK"},
        {IDCANCEL, kStdButtonTextBase + IDCANCEL, "Cancel"},
        {ID_APPLY_NOW, 31020, "&Apply"},
        {ID_WIZBACK, 31021, "< &Back"},
        {ID_WIZNEXT, 31022, "&Next >"},
        {ID_WIZFINISH, 31023, "Finish"},
    };
    for (const Text& t : texts) {
        if (t.id != id)
            continue;
        const ResourceManager& res = ResourceManager::Instance();
        return res.HasString(t.stringId) ? res.String(t.stringId) : QString::fromLatin1(t.english);
    }
    return {};
}

bool IsStandardButton(int id)
{
    return id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == ID_WIZBACK || id == ID_WIZNEXT ||
           id == ID_WIZFINISH;
}

// Runs a hook that answers a value; an escaping exception counts as `failed`.
template <class T, class F>
T Ask(F&& hook, T failed)
{
    // When the hook throws, the assignment is not reached and the answer keeps this starting
    // value.
    T answer = failed;
    RunGuarded([&] { answer = hook(); });
    return answer;
}

}  // namespace

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), m_nSelectPage(selectPage)
{
    setWindowTitle(caption);
    auto* column = new QVBoxLayout(this);
    m_pTabs = new QTabBar(this);
    m_pTabs->setDrawBase(true);
    m_pStack = new QStackedWidget(this);
    m_pButtonRow = new QHBoxLayout;
    m_pButtonRow->addStretch(1);
    column->addWidget(m_pTabs);
    column->addWidget(m_pStack, 1);
    column->addLayout(m_pButtonRow);
    // The bar has already moved when this runs, so it is set back before the pages are asked. With
    // page 0 active and tab 2 clicked, the bar returns to 0 and reaches 2 only when ShowPage runs
    // after both pages agreed.
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_nActive)
            return;
        {
            // The tab follows the page that is really active.
            const QSignalBlocker block(m_pTabs);
            m_pTabs->setCurrentIndex(m_nActive);
        }
        SetActivePage(index);
    });
}

PropertySheet::~PropertySheet() = default;

void PropertySheet::AddPage(PropertyPage* page)
{
    // Refusing null and repeated pages keeps one index valid for m_pages, the stack and the tabs
    // alike.
    if (!page || GetPageIndex(page) >= 0)
        return;
    page->m_pSheet = this;
    m_pages.push_back(page);
    m_pStack->addWidget(page);
    // The first tab added to an empty bar becomes current and emits currentChanged, which would be
    // taken for a click.
    const QSignalBlocker block(m_pTabs);
    m_pTabs->addTab(page->Caption());
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == page)
            return i;
    return -1;
}

int PropertySheet::PageIndexOfTemplate(int templateId) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (static_cast<int>(m_pages[static_cast<size_t>(i)]->TemplateId()) == templateId)
            return i;
    return -1;
}

void PropertySheet::SetWizardMode()
{
    m_bWizard = true;
}

void PropertySheet::BuildWindow()
{
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    m_pTabs->setVisible(!m_bWizard);

    // The page area takes the size of the largest page template.
    QSize size;
    // A page without a template adds nothing; if no page has one, the size stays invalid and no
    // minimum is set.
    for (PropertyPage* page : m_pages)
        if (const DialogTemplate* t = ResourceManager::Instance().Dialog(page->TemplateId()))
            size = size.expandedTo(t->size);
    if (size.isValid())
        m_pStack->setMinimumSize(size);

    std::vector<int> standard;
    if (m_bWizard)
        standard = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL};
    else if (isModal())
        standard = {IDOK, IDCANCEL, ID_APPLY_NOW};
    for (int id : standard) {
        auto* button = new QPushButton(ButtonText(id), this);
        // With autoDefault off, Enter goes to the button chosen by setDefault and not to whichever
        // button has the focus.
        button->setAutoDefault(false);
        m_buttons[id] = button;
        m_pButtonRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id] { OnButtonClicked(id); });
    }
    if (QPushButton* ok = Button(IDOK))
        ok->setDefault(true);
    // Flags given before the buttons existed were only stored; they take effect here.
    if (m_bWizard)
        SetWizardButtons(m_nWizardButtons);
    UpdateApply();
}

QPushButton* PropertySheet::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

QPushButton* PropertySheet::AddButton(int id, const QString& text)
{
    // A known id returns its existing button, and the new text is ignored.
    if (Button(id))
        return Button(id);
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    m_buttons[id] = button;
    // After the stretch and the buttons added before, ahead of the standard ones.
    int own = 0;
    // The new button is in the map already and must not count itself. With two earlier buttons
    // `own` is 2 and the new one goes to position 3, since the stretch holds position 0.
    for (const auto& [otherId, other] : m_buttons)
        if (!IsStandardButton(otherId) && other != button)
            ++own;
    m_pButtonRow->insertWidget(1 + own, button);
    connect(button, &QPushButton::clicked, this, [this, id] { OnButtonClicked(id); });
    return button;
}

void PropertySheet::PressButton(int id)
{
    QPushButton* button = Button(id);
    if (button && !button->isHidden() && button->isEnabled())
        button->click();
}

void PropertySheet::SetWizardButtons(unsigned flags)
{
    // Stored even when the buttons are not made yet, so that BuildWindow can apply the flags
    // later.
    m_nWizardButtons = flags;
    QPushButton* back = Button(ID_WIZBACK);
    QPushButton* next = Button(ID_WIZNEXT);
    QPushButton* finish = Button(ID_WIZFINISH);
    if (!back || !next || !finish)
        return;
    // Either Finish flag swaps Next for Finish, but only PSWIZB_FINISH enables it. Flags 0x9 (Back
    // and disabled Finish) give an enabled Back, a hidden Next and a greyed Finish.
    const bool finishShown = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    back->setEnabled(flags & PSWIZB_BACK);
    next->setVisible(!finishShown);
    next->setEnabled(flags & PSWIZB_NEXT);
    finish->setVisible(finishShown);
    finish->setEnabled(flags & PSWIZB_FINISH);
    (finishShown ? finish : next)->setDefault(true);
    (finishShown ? next : finish)->setDefault(false);
}

void PropertySheet::UpdateApply()
{
    QPushButton* apply = Button(ID_APPLY_NOW);
    if (!apply)
        return;
    bool modified = false;
    for (PropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    apply->setEnabled(modified);
}

bool PropertySheet::Activate(int index)
{
    PropertyPage* page = GetPage(index);
    if (!page)
        return false;
    if (!page->HasWindow())
        RunGuarded([&] { page->CreateWindow(); });
    // A refusal leaves m_nActive and the visible page as they were. The refusing page keeps the
    // window made above, so ApplyAll and DoCancel will still call it.
    if (!Ask([&] { return page->OnSetActive(); }, false))
        return false;
    ShowPage(index);
    return true;
}

void PropertySheet::ShowPage(int index)
{
    // Changed before the tab bar, whose currentChanged handler compares against it.
    m_nActive = index;
    m_pStack->setCurrentIndex(index);
    const QSignalBlocker block(m_pTabs);
    m_pTabs->setCurrentIndex(index);
}

bool PropertySheet::LeaveActive()
{
    PropertyPage* page = GetActivePage();
    return !page || Ask([&] { return page->OnKillActive(); }, false);
}

bool PropertySheet::SetActivePage(int index)
{
    if (!GetPage(index))
        return false;
    // No page is active yet, so no hook runs; the index is only remembered for DoModal or Create.
    if (m_nActive < 0) {
        m_nSelectPage = index;
        return true;
    }
    if (index == m_nActive)
        return true;
    if (!LeaveActive())
        return false;
    if (Activate(index))
        return true;
    // The old page has already passed OnKillActive, so it gets OnSetActive again. It stays visible
    // whatever it answers, because the failed activation did not change m_nActive.
    Activate(m_nActive);
    return false;
}

bool PropertySheet::ApplyAll()
{
    for (PropertyPage* page : m_pages) {
        // A page never activated has no controls to read, so its values cannot have been edited
        // there.
        if (!page->HasWindow())
            continue;
        // The first refusal ends the loop; pages before it have already been applied and are not
        // rolled back.
        if (!Ask([&] { return page->OnApply(); }, false))
            return false;
    }
    UpdateApply();
    return true;
}

void PropertySheet::WizardMove(int step)
{
    PropertyPage* page = GetActivePage();
    if (!page)
        return;
    const int answer = Ask([&] { return step > 0 ? page->OnWizardNext() : page->OnWizardBack(); }, -1);
    if (answer == -1)
        return;
    int start = m_nActive + step;
    // A template id replaces both target and direction. From page 2, an answer naming page 0 gives
    // start 0 and step -1, even for Next, so a refusal there continues backwards. An id not in the
    // sheet means staying.
    if (answer != 0) {
        start = PageIndexOfTemplate(answer);
        if (start < 0)
            return;
        step = start < m_nActive ? -1 : 1;
    }
    if (!LeaveActive())
        return;
    const int from = m_nActive;
    // Tries pages until one accepts. Passing over `from` matters when the answer named the current
    // page: start equals `from`, step is 1, and the search goes on with the page after it.
    for (int i = start; i >= 0 && i < GetPageCount(); i += step)
        if (i != from && Activate(i))
            return;
    Activate(from);  // no page took the activation: stay
}

void PropertySheet::DoCancel()
{
    PropertyPage* active = GetActivePage();
    // OnKillActive is not asked here, so values that fail their check do not prevent cancelling.
    if (active && !Ask([&] { return active->OnQueryCancel(); }, false))
        return;
    for (PropertyPage* page : m_pages)
        if (page->HasWindow())
            RunGuarded([&] { page->OnCancel(); });
    EndDialog(IDCANCEL);
}

void PropertySheet::DefaultButtonAction(int id)
{
    switch (id) {
    case IDOK:
        // The active page's values are read first, so OnApply on the pages works with current
        // data.
        if (LeaveActive() && ApplyAll())
            EndDialog(IDOK);
        break;
    case IDCANCEL:
        DoCancel();
        break;
    case ID_APPLY_NOW:
        if (LeaveActive())
            ApplyAll();
        break;
    case ID_WIZBACK:
        WizardMove(-1);
        break;
    case ID_WIZNEXT:
        WizardMove(1);
        break;
    case ID_WIZFINISH:
        // Finish does not call ApplyAll, so OnApply does not run; a wizard has to store its
        // results in OnWizardFinish or after DoModal returns.
        if (PropertyPage* page = GetActivePage();
            LeaveActive() && (!page || Ask([&] { return page->OnWizardFinish(); }, false)))
            EndDialog(ID_WIZFINISH);
        break;
    default:
        break;
    }
}

void PropertySheet::OnButtonClicked(int id)
{
    RunGuarded([&] {
        // DispatchOwn comes first so that a handler registered for a standard id replaces the
        // default action. What it leaves goes to that action or, for added buttons, through
        // OnCmdMsg, which also reaches the application.
        if (DispatchOwn(static_cast<unsigned>(id), CmdCode::Command, nullptr))
            return;
        if (IsStandardButton(id))
            DefaultButtonAction(id);
        else
            OnCmdMsg(static_cast<unsigned>(id), CmdCode::Command, nullptr);
    });
}

bool PropertySheet::OnCreate()
{
    return true;
}

bool PropertySheet::OnInitDialog()
{
    return true;
}

int PropertySheet::DoModal()
{
    if (m_pages.empty() || !Ask([&] { return OnCreate(); }, false)) {
        qWarning("property sheet \"%s\" cannot open", qPrintable(windowTitle()));
        return -1;
    }
    // Must come before BuildWindow, which reads isModal() to choose the buttons.
    setModal(true);
    BuildWindow();
    // The empty case has returned above, so the upper bound is at least 0. With three pages a
    // selection of 7 becomes 2 and -1 becomes 0.
    int first = std::clamp(m_nSelectPage, 0, GetPageCount() - 1);
    // Only a wizard moves on past a refusing page; a tabbed sheet tries the chosen one alone.
    while (!Activate(first) && m_bWizard && first + 1 < GetPageCount())
        ++first;
    // Nobody accepted, so the last page tried is shown anyway and the sheet has an active page.
    if (m_nActive < 0)
        ShowPage(first);
    RunGuarded([&] { OnInitDialog(); });
    return exec();
}

bool PropertySheet::Create()
{
    if (m_pages.empty() || !Ask([&] { return OnCreate(); }, false))
        return false;
    BuildWindow();
    const int first = std::clamp(m_nSelectPage, 0, GetPageCount() - 1);
    if (!Activate(first))
        ShowPage(first);
    RunGuarded([&] { OnInitDialog(); });
    show();
    return true;
}

void PropertySheet::EndDialog(int result)
{
    // Calls the base directly: accept() and reject() are overridden here to press buttons and
    // would ask the pages again.
    QDialog::done(result);
}

bool PropertySheet::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    return DispatchOwnThenApplication(id, code, pUI);
}

void PropertySheet::accept()
{
    if (m_bWizard) {
        QPushButton* finish = Button(ID_WIZFINISH);
        // Enter takes the same path as a click, so a disabled button also blocks Enter.
        PressButton(finish && !finish->isHidden() ? ID_WIZFINISH : ID_WIZNEXT);
    } else {
        PressButton(IDOK);
    }
}

void PropertySheet::reject()
{
    // Going through the button lets a handler registered for IDCANCEL act on Esc too. A modeless
    // sheet has no such button and cancels directly.
    if (Button(IDCANCEL))
        PressButton(IDCANCEL);
    else
        RunGuarded([&] { DoCancel(); });
}

}  // namespace platform::framework
