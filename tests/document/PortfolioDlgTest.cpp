// The portfolio manager, the name dialog and the two portfolio commands, offscreen on SQLite.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/DirectQuery.h"
#include "document/PortfolioDlg.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>

using namespace kes::test;
using platform::framework::FormatString;
using platform::framework::LoadResourceString;

namespace {

// Records 1..4; portfolio "Trip" (PID 1) holds 2, "album" (PID 2) holds nothing. A main window
// whose active window is the collection's, so that its selection counts.
class PortfolioDlgTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_path = CreateCollection(Engine::SQLite);
        m_main = new CMainFrame;
        ASSERT_TRUE(m_main->LoadFrame(IDR_MAINFRAME) && m_main->OnCreate());
        theApp.m_pMainWnd = m_main;
        m_c = Open(m_path);
        ASSERT_TRUE(m_c);
        for (int id = 1; id <= 4; ++id)
            Exec(m_c, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, 511)").arg(id));
        for (const char* sql : {"INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Trip')",
                                "INSERT INTO KesFols (PID, PORTFOLIO) VALUES (2, 'album')",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (2, 1, 0, 0)"})
            Exec(m_c, QString::fromLatin1(sql));
        ASSERT_TRUE(m_c->m_mainSet.Open());
        ASSERT_FALSE(m_c->Frames().empty());
        m_main->MdiArea()->setActiveSubWindow(m_c->Frames().front());
        theApp.m_thumbViews.push_back(m_c->Views().front());
        CPortfolioDlg::SetNameAsker([this](unsigned templateId, bool forceAdd, QString* name, bool* add) {
            m_asked.push_back({templateId, forceAdd});
            if (m_names.empty())
                return false;
            *name = m_names.front();
            m_names.pop_front();
            *add = forceAdd || m_bAdd;
            return true;
        });
        m_nAnswer = platform::framework::IDYES;
    }
    void TearDown() override
    {
        CPortfolioDlg::SetNameAsker({});
        CKesDoc::SetPortfolioChooser({});
        theApp.m_thumbViews.clear();
        DocumentTest::TearDown();
        theApp.m_pMainWnd = nullptr;
        delete m_main;
    }
    std::unique_ptr<CPortfolioDlg> Manager(bool chooseMode)
    {
        auto dlg = std::make_unique<CPortfolioDlg>(chooseMode, m_main);
        dlg->m_pDoc = m_c;
        dlg->OnInitDialog();
        return dlg;
    }
    std::vector<std::int32_t> Members(std::int32_t pid)
    {
        return QueryIds(m_c, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = %1 ORDER BY SEQNO").arg(pid));
    }
    static std::vector<bool> Buttons(const CPortfolioDlg& dlg)
    {
        std::vector<bool> enabled;
        for (int id : {CPortfolioDlg::IDC_RENAME, CPortfolioDlg::IDC_OPEN, CPortfolioDlg::IDC_DELETE})
            enabled.push_back(dlg.GetDlgItem(id)->isEnabled());
        return enabled;
    }
    void Select(int first, int last, int current)
    {
        m_c->m_selection.RemoveAll(false);
        m_c->m_selection.AddRange(first, last);
        m_c->m_selection.SetCurrent(current);
    }
    // Scripts the manager of the commands: the name it gives, and what it was asked.
    void Choose(const QString& name)
    {
        CKesDoc::SetPortfolioChooser([this, name](CKesDoc* collection, bool chooseMode, QString* chosen) {
            m_chooser.push_back({collection, chooseMode});
            *chosen = name;
            return true;
        });
    }

    QString m_path;
    CMainFrame* m_main = nullptr;
    CKesDoc* m_c = nullptr;
    std::deque<QString> m_names;                      // the names the name dialog gives; then Cancel
    bool m_bAdd = false;                              // its check box, when not forced
    std::vector<std::pair<unsigned, bool>> m_asked;   // template and force add of every name dialog
    std::vector<std::pair<CKesDoc*, bool>> m_chooser; // the manager's document and mode
};

}  // namespace

TEST_F(PortfolioDlgTest, NameDialogForcesTheChoiceOnlyWhenAsked)
{
    struct Case {
        unsigned templateId;
        bool force;
        bool checkBefore;   // the user's check before OK (when the box may change)
        bool hasBox, enabled, addSelected;
    };
    for (const Case& c : {Case{CPortfolioNameDlg::IDD_NEW, true, false, true, false, true},
                          Case{CPortfolioNameDlg::IDD_NEW, false, false, true, true, false},
                          Case{CPortfolioNameDlg::IDD_NEW, false, true, true, true, true},
                          Case{CPortfolioNameDlg::IDD_RENAME, false, false, false, false, false},
                          Case{CPortfolioNameDlg::IDD_RENAME, true, false, false, false, false}}) {
        CPortfolioNameDlg dlg(c.templateId, c.force, m_main);
        ASSERT_TRUE(dlg.HasTemplate()) << c.templateId;
        dlg.OnInitDialog();
        auto* box = dlg.Controls().ControlAs<QCheckBox>(CPortfolioNameDlg::IDC_ADD_SELECTED);
        EXPECT_EQ(box != nullptr, c.hasBox) << c.templateId;
        if (box) {
            EXPECT_EQ(box->isChecked(), c.force);
            EXPECT_EQ(box->isEnabled(), c.enabled);
            if (c.checkBefore)
                box->setChecked(true);
        }
        auto* edit = dlg.Controls().ControlAs<QLineEdit>(CPortfolioNameDlg::IDC_NAME);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->maxLength(), kPortfolioNameLength);
        edit->setText(QStringLiteral("Sea (2001)"));
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), platform::framework::IDOK);
        EXPECT_EQ(dlg.m_strName, QStringLiteral("Sea (2001)"));
        EXPECT_EQ(dlg.m_bAddSelected, c.addSelected) << c.templateId << c.force << c.checkBefore;
    }
}

TEST_F(PortfolioDlgTest, ManagerListsByNameAndEnablesButtonsWithASelection)
{
    auto dlg = Manager(false);
    EXPECT_EQ(dlg->Names(), (QStringList{"Trip", "album"}));  // the engine's name order
    EXPECT_EQ(dlg->GetDlgItemText(CPortfolioDlg::IDC_PATH), m_c->GetPathName());
    EXPECT_EQ(dlg->List()->currentRow(), 0);
    EXPECT_EQ(Buttons(*dlg), (std::vector<bool>{true, true, true}));
    EXPECT_NE(dlg->GetDlgItemText(CPortfolioDlg::IDC_OPEN), LoadResourceString(IDS_PORTFOLIO_CHOOSE));
    dlg->List()->clearSelection();
    EXPECT_EQ(Buttons(*dlg), (std::vector<bool>{false, false, false}));
    dlg->OnOpen();  // nothing chosen: the dialog stays
    EXPECT_TRUE(dlg->m_strChosen.isEmpty());

    dlg->List()->setCurrentRow(1);
    dlg->OnOpen();
    EXPECT_EQ(dlg->m_strChosen, QStringLiteral("album"));
    EXPECT_EQ(dlg->result(), platform::framework::IDOK);

    // Choose mode: the open button says what it does.
    EXPECT_EQ(Manager(true)->GetDlgItemText(CPortfolioDlg::IDC_OPEN), LoadResourceString(IDS_PORTFOLIO_CHOOSE));
}

TEST_F(PortfolioDlgTest, NewAndRenameRefuseANameTakenIgnoringCase)
{
    auto dlg = Manager(false);
    // "TRIP" is taken (opening would find "Trip"): 132 and the dialog again; an empty name ends.
    m_names = {QStringLiteral("TRIP"), QString()};
    dlg->OnNew();
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_PORTFOLIO_NAME_TAKEN)});
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(dlg->Names().size(), 2);

    // A new name with the check box: the selected records go in, in list order.
    m_boxes.clear();
    m_bAdd = true;
    Select(2, 3, 3);
    m_names = {QStringLiteral("Sea (North) )")};
    dlg->OnNew();
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(dlg->Names(), (QStringList{"Sea (North) )", "Trip", "album"}));
    EXPECT_EQ(dlg->List()->currentRow(), 0);  // the new one selected
    EXPECT_EQ(Members(3), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(m_asked.back(), (std::pair<unsigned, bool>{CPortfolioNameDlg::IDD_NEW, false}));

    // Renaming "Trip" to another's name in other letters: 132, asked again; its own name in
    // other letters is taken.
    m_boxes.clear();
    dlg->List()->setCurrentRow(1);
    m_names = {QStringLiteral("ALBUM"), QStringLiteral("TRIP")};
    dlg->OnRename();
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_PORTFOLIO_NAME_TAKEN)});
    EXPECT_EQ(m_asked.back(), (std::pair<unsigned, bool>{CPortfolioNameDlg::IDD_RENAME, false}));
    EXPECT_EQ(dlg->Names(), (QStringList{"Sea (North) )", "TRIP", "album"}));
    EXPECT_EQ(dlg->List()->currentRow(), 1);
    EXPECT_EQ(Members(1), std::vector<std::int32_t>{2});

    // The name as typed opens: the last ")" ends it.
    EXPECT_TRUE(Open(CKesDoc::MakePortfolioPath(m_path, QStringLiteral("Sea (North) )"))));
}

TEST_F(PortfolioDlgTest, DeleteSelectsTheNextOrTheLast)
{
    auto dlg = Manager(false);
    m_nAnswer = platform::framework::IDNO;
    dlg->List()->setCurrentRow(1);
    dlg->OnDelete();
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_CONFIRM_DELETE_PORTFOLIO, QStringLiteral("album"))});
    EXPECT_EQ(dlg->Names().size(), 2);

    m_nAnswer = platform::framework::IDYES;
    dlg->OnDelete();  // the last entry: the new last one is selected
    EXPECT_EQ(dlg->Names(), QStringList{"Trip"});
    EXPECT_EQ(dlg->List()->currentRow(), 0);
    EXPECT_EQ(Buttons(*dlg), (std::vector<bool>{true, true, true}));
    dlg->OnDelete();  // the only one: nothing left to select
    EXPECT_TRUE(dlg->Names().isEmpty());
    EXPECT_TRUE(dlg->List()->selectedItems().isEmpty());
    EXPECT_EQ(Buttons(*dlg), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(Members(1).empty());  // its records left the portfolio, not the collection
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 4);
    m_boxes.clear();
    dlg->OnDelete();
    dlg->OnRename();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(PortfolioDlgTest, RenamingKeepsAnOpenWindowAndDeletingClosesIt)
{
    CKesDoc* trip = Open(CKesDoc::MakePortfolioPath(m_path, QStringLiteral("Trip")));
    ASSERT_TRUE(trip);
    QPointer<CKesDoc> watched(trip);
    auto dlg = Manager(false);
    m_names = {QStringLiteral("Journey")};
    dlg->OnRename();
    EXPECT_EQ(trip->GetPathName(), CKesDoc::MakePortfolioPath(m_c->GetPathName(), QStringLiteral("Journey")));
    EXPECT_FALSE(trip->Frames().empty());

    dlg->List()->setCurrentRow(dlg->Names().indexOf(QStringLiteral("Journey")));
    dlg->OnDelete();
    EXPECT_TRUE(trip->IsClosing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
}

TEST_F(PortfolioDlgTest, CommandsOpenTheChosenPortfolioShiftedAndAddOnlyNewRecords)
{
    using platform::framework::ExecuteCommand;
    using platform::framework::UpdateCommand;
    Choose(QStringLiteral("trip"));
    ASSERT_TRUE(ExecuteCommand(*m_c, ID_PORTFOLIOS));
    ASSERT_EQ(m_c->m_portfolioDocs.size(), 1u);
    CKesDoc* trip = m_c->m_portfolioDocs.front();
    EXPECT_EQ(m_chooser.back(), (std::pair<CKesDoc*, bool>{m_c, false}));
    platform::framework::ChildFrame* frame = trip->Frames().front();
    const QPoint before = frame->pos();

    // From the portfolio's own window the manager runs on the collection; the open portfolio
    // moves 20 pixels right and down, and a maximised one stays where it is.
    ASSERT_TRUE(ExecuteCommand(*trip, ID_PORTFOLIOS));
    EXPECT_EQ(m_chooser.back().first, m_c);
    EXPECT_EQ(m_c->m_portfolioDocs.size(), 1u);
    EXPECT_EQ(frame->pos(), before + QPoint(kPortfolioWindowShift, kPortfolioWindowShift));
    frame->showMaximized();
    const QPoint maximised = frame->pos();
    ExecuteCommand(*m_c, ID_PORTFOLIOS);
    EXPECT_EQ(frame->pos(), maximised);
    EXPECT_TRUE(frame->isMaximized());
    frame->showMinimized();
    ExecuteCommand(*m_c, ID_PORTFOLIOS);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMinimized());

    // Add to portfolio: only in the collection, with a selection or a current record.
    m_main->MdiArea()->setActiveSubWindow(m_c->Frames().front());
    EXPECT_FALSE(UpdateCommand(*trip, ID_ADD_TO_PORTFOLIO).m_bEnabled);
    Select(0, 2, 2);  // records 1, 2, 3; 2 is in already
    EXPECT_TRUE(UpdateCommand(*m_c, ID_ADD_TO_PORTFOLIO).m_bEnabled);
    ASSERT_TRUE(ExecuteCommand(*m_c, ID_ADD_TO_PORTFOLIO));
    EXPECT_EQ(m_chooser.back(), (std::pair<CKesDoc*, bool>{m_c, true}));
    EXPECT_EQ(Members(1), (std::vector<std::int32_t>{2, 1, 3}));
    EXPECT_EQ(trip->m_mainSet.GetCount(), 3);

    m_c->m_selection.RemoveAll(false);
    m_c->m_selection.SetCurrent(3);  // record 4 alone
    ExecuteCommand(*m_c, ID_ADD_TO_PORTFOLIO);
    EXPECT_EQ(Members(1), (std::vector<std::int32_t>{2, 1, 3, 4}));

    m_c->m_selection.SetCurrent(-1);
    EXPECT_FALSE(UpdateCommand(*m_c, ID_ADD_TO_PORTFOLIO).m_bEnabled);
    m_c->m_selection.SetCurrent(0);
    m_c->m_bReadOnly = true;
    EXPECT_FALSE(UpdateCommand(*m_c, ID_ADD_TO_PORTFOLIO).m_bEnabled);
    m_c->m_bReadOnly = false;
    m_main->SetProgress(0, 10, true);  // busy
    EXPECT_FALSE(UpdateCommand(*m_c, ID_ADD_TO_PORTFOLIO).m_bEnabled);
    EXPECT_FALSE(UpdateCommand(*m_c, ID_PORTFOLIOS).m_bEnabled);
    m_main->SetProgress(0, 0, false);
    EXPECT_TRUE(UpdateCommand(*m_c, ID_PORTFOLIOS).m_bEnabled);
}

TEST_F(PortfolioDlgTest, ManagerAndNameDialogRunModallyThroughTheirButtons)
{
    CPortfolioDlg::SetNameAsker({});  // the real name dialog
    CPortfolioDlg dlg(false, m_main);
    dlg.m_pDoc = m_c;
    QStringList steps;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Posted: a click that opens a dialog runs its loop, and this timer does not fire
        // again inside its own handler.
        const auto click = [](QWidget* button) {
            if (auto* b = qobject_cast<QPushButton*>(button))
                QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
        };
        if (auto* name = dynamic_cast<CPortfolioNameDlg*>(modal); name && name->isVisible()) {
            steps << QStringLiteral("name");
            name->SetDlgItemText(CPortfolioNameDlg::IDC_NAME, QStringLiteral("Winter"));
            click(name->GetDlgItem(platform::framework::IDOK));
        } else if (modal == &dlg && dlg.isVisible()) {
            if (!dlg.Names().contains(QStringLiteral("Winter"))) {
                steps << QStringLiteral("new");
                click(dlg.GetDlgItem(CPortfolioDlg::IDC_NEW));
            } else {
                steps << QStringLiteral("open");
                click(dlg.GetDlgItem(CPortfolioDlg::IDC_OPEN));
            }
        }
    });
    driver.start(10);
    EXPECT_EQ(dlg.DoModal(), platform::framework::IDOK);
    driver.stop();
    EXPECT_EQ(steps, (QStringList{"new", "name", "open"}));
    EXPECT_EQ(dlg.m_strChosen, QStringLiteral("Winter"));  // the new one is selected
}
