// The web export wizard driven page by page: the location rules, the program names, skipping
// pages both ways, template checks, profiles (Finish now, load and save failures), the card
// page, Cancel, and the template manager's kind filter and Import.

#include "SiteTestSupport.h"

#include "app/KesApp.h"
#include "output/ExportBrowse.h"
#include "output/HTMLDlg.h"
#include "output/HTMLExport.h"
#include "output/HTMLTemplateDlg.h"
#include "platform/framework/Beep.h"
#include "platform/framework/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace fw = platform::framework;
using kes::test::SiteTest;

// Needs no fixture or running wizard: the helpers are static functions of text, so each row holds
// the inputs and the exact result.
TEST(WebWizard, LocationAndProgramNameRules)
{
    struct Place { const char* root; const char* folder; const char* name; const char* destination; };
    // Root and folder are joined by a single slash whether or not either ends in one: "/var/www/"
    // with "site", and "/var/www" with "a/b/", both come out without a doubled slash. An empty
    // folder becomes "untitled" and an empty name "default.htm".
    const Place places[] = {
        {"/var/www", "/srv/web", "", "/srv/web/default.htm"},         // a leading '/' is absolute
        {"/var/www/", "site", "index.html", "/var/www/site/index.html"},
        {"/var/www", "a/b/", "p.htm", "/var/www/a/b/p.htm"},
        {"/var/www", "", "", "/var/www/untitled/default.htm"},
    };
    for (const Place& p : places)
        EXPECT_EQ(CHTMLPage1::DestinationOf(QString::fromLatin1(p.root), QString::fromLatin1(p.folder),
                                            QString::fromLatin1(p.name)),
                  QString::fromLatin1(p.destination))
            << p.folder;

    struct Names { const char* cgi; const char* mcgi; int choice; };
    // The result is 0 for the stock .cgi pair, 1 for the stock .exe pair and 2 for a custom
    // choice. One changed name of the two is enough for 2, and the comparison is case-sensitive,
    // so "KES.CGI" counts as custom.
    const Names names[] = {
        {"Kes.cgi", "KesM.cgi", 0}, {"Kes.exe", "KesM.exe", 1}, {"search.cgi", "KesM.cgi", 2},
        {"Kes.cgi", "mine.cgi", 2}, {"tool.exe", "tool2.exe", 2}, {"KES.CGI", "KESM.CGI", 2},
    };
    for (const Names& n : names)
        EXPECT_EQ(CHTMLPage7::ChoiceOfNames(QString::fromLatin1(n.cgi), QString::fromLatin1(n.mcgi)), n.choice) << n.cgi;

    // A shown name loses ".htt", and loses the folder only when the file lies directly in it;
    // "sub/T.htt" keeps its full path. Storing reverses this, except that an empty name stays
    // empty instead of becoming the folder plus ".htt".
    const QString folder = QStringLiteral("/t/Templates/");
    EXPECT_EQ(CHTMLPage::ShownTemplateName(folder + "Thumbs.htt", folder), QStringLiteral("Thumbs"));
    EXPECT_EQ(CHTMLPage::ShownTemplateName(QStringLiteral("/else/Thumbs.htt"), folder), QStringLiteral("/else/Thumbs"));
    EXPECT_EQ(CHTMLPage::ShownTemplateName(folder + "sub/T.htt", folder), folder + "sub/T");
    EXPECT_EQ(CHTMLPage::StoredTemplateName(QStringLiteral("Thumbs"), folder), folder + "Thumbs.htt");
    EXPECT_EQ(CHTMLPage::StoredTemplateName(QStringLiteral("/else/Thumbs"), folder), QStringLiteral("/else/Thumbs.htt"));
    EXPECT_EQ(CHTMLPage::StoredTemplateName(QString(), folder), QString());
}

namespace {

// Replaces message boxes and file choosers with handlers that answer at once, so a test never
// waits for a user. Message texts collect in m_messages in the order they appear, which lets tests
// check both the count and the position.
class WizardTest : public SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        // The handler captures this fixture, so TearDown has to remove it before the object goes
        // away.
        fw::SetMessageBoxHandler([this](const fw::MessageBoxRequest& r) {
            m_messages << r.text;
            return fw::IDOK;
        });
        SetExportBrowseHandler([](ExportBrowseKind, const QString&) { return QString(); });
        m_export = NewExport();
    }
    void TearDown() override
    {
        // The export object goes first because its settings reach the registry when it is
        // destroyed, which the Cancel test relies on. The base class may only take its environment
        // down after that.
        m_export.reset();
        SetExportBrowseHandler({});
        fw::SetMessageBoxHandler({});
        SiteTest::TearDown();
    }

    // Runs the wizard while `drive` works it; template managers that open are cancelled and
    // counted.
    int Run(std::function<void(CHTMLDlg&)> drive)
    {
        // A template manager opened by a page runs its own modal loop, so the button press inside
        // drive does not return until it closes. Only a timer can still act during that loop,
        // hence the polling every 5 ms.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* manager = dynamic_cast<CHTMLTemplateDlg*>(w); manager && manager->isVisible()) {
                    // The visibility test above keeps a manager that is already closed, but not
                    // yet deleted, from being counted again at the next tick.
                    ++m_nManagers;
                    manager->done(fw::IDCANCEL);
                }
        });
        closer.start(5);
        // Queued before RunWizard blocks, so it first fires inside the wizard's modal loop, when
        // the sheet is the active modal widget.
        QTimer::singleShot(0, [drive] {
            auto* sheet = dynamic_cast<CHTMLDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            drive(*sheet);
            // A failed ASSERT in drive leaves only drive, and control comes back here. Ending a
            // sheet that is still open keeps the test from hanging, and -7 cannot be mistaken for
            // the 1 that Finish returns.
            if (sheet->isVisible())
                sheet->EndDialog(-7);
        });
        return CHTMLDlg::RunWizard(*m_export, m_db.get(), m_list);
    }
    static unsigned Shown(const CHTMLDlg& sheet) { return sheet.GetActivePage()->TemplateId(); }
    // Looks a page up by dialog template id, not by position. The result is null when no page has
    // that id or the page is not a T; callers use it unchecked, so the id and the class must
    // belong together.
    template <class T>
    static T* Page(const CHTMLDlg& sheet, unsigned templateId)
    {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetPage(i)->TemplateId() == templateId)
                return dynamic_cast<T*>(sheet.GetPage(i));
        return nullptr;
    }
    // Writes raw bytes without going through SaveProfile, so a test can plant a profile that is
    // malformed.
    void WriteProfile(const QString& name, const QByteArray& text)
    {
        Write(TemplateFolder() + name + QStringLiteral(".hts"), text);
    }

    std::unique_ptr<CHTMLExport> m_export;
    QStringList m_messages;
    // Runs on over all Run calls of one test; nothing resets it.
    int m_nManagers = 0;
};

}  // namespace

TEST_P(WizardTest, PagesAreSkippedBothWaysAndFinishAssignsTheWorkingCopy)
{
    const int result = Run([&](CHTMLDlg& sheet) {
        EXPECT_EQ(Shown(sheet), 1554u);
        EXPECT_FALSE(sheet.Button(fw::ID_WIZBACK)->isEnabled());
        sheet.PressButton(fw::ID_WIZNEXT);
        ASSERT_EQ(Shown(sheet), 1555u);
        auto* location = Page<CHTMLPage1>(sheet, 1555);
        // Below the web root the folder shows relative to it.
        EXPECT_EQ(location->GetDlgItemText(1210), QStringLiteral("site/"));
        EXPECT_EQ(location->GetDlgItemText(1211), QStringLiteral("default.htm"));
        location->SetDlgItemText(1210, QStringLiteral("other"));
        // The route with neither the search nor the card option: 1560, 1561 and 1652 are passed
        // over between 1558 and 1562.
        for (unsigned page : {1556u, 1557u, 1558u, 1562u, 1563u, 1564u}) {
            sheet.PressButton(fw::ID_WIZNEXT);
            EXPECT_EQ(Shown(sheet), page);
        }
        // The last page shows Finish in place of Next.
        EXPECT_TRUE(sheet.Button(fw::ID_WIZFINISH)->isVisible());
        EXPECT_FALSE(sheet.Button(fw::ID_WIZNEXT)->isVisible());
        for (unsigned page : {1563u, 1562u, 1558u}) {
            sheet.PressButton(fw::ID_WIZBACK);
            EXPECT_EQ(Shown(sheet), page);
        }
        // The card option brings in the program and card pages, both ways.
        sheet.PressButton(fw::ID_WIZBACK);
        sheet.PressButton(fw::ID_WIZBACK);
        ASSERT_EQ(Shown(sheet), 1556u);
        // Ticked in mid-run, after the later pages were already visited once, so the route has to
        // be worked out at each press. Page 1560 stays out, as it belongs to the search option.
        Page<CHTMLPage2>(sheet, 1556)->CheckDlgButton(1067, 1);
        for (unsigned page : {1557u, 1558u, 1561u, 1652u, 1562u}) {
            sheet.PressButton(fw::ID_WIZNEXT);
            EXPECT_EQ(Shown(sheet), page);
        }
        sheet.PressButton(fw::ID_WIZBACK);
        EXPECT_EQ(Shown(sheet), 1652u);
        // The card path already follows the folder typed on the location page, although the export
        // object still holds the old destination.
        EXPECT_EQ(Page<CHTMLPage71>(sheet, 1652)->CardPath(), m_home.filePath("www/other/mavlet.exe"));
        EXPECT_EQ(m_export->m_strDestinationPath, Site(QStringLiteral("default.htm")));  // only the copy changed
        // Three steps: 1652 to 1562, 1563 and then 1564.
        sheet.PressButton(fw::ID_WIZNEXT);
        sheet.PressButton(fw::ID_WIZNEXT);
        sheet.PressButton(fw::ID_WIZNEXT);
        ASSERT_EQ(Shown(sheet), 1564u);
        sheet.PressButton(fw::ID_WIZFINISH);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_export->m_strDestinationPath, m_home.filePath("www/other/default.htm"));
    EXPECT_EQ(m_export->m_bMavletMaker, 1);
    EXPECT_NE(m_export->m_mavEngine.m_strPath, m_home.filePath("www/other/mavlet.exe"));  // stored path kept
}

TEST_P(WizardTest, PageChecksKeepTheUserOnThePage)
{
    // Each of these settings prepares a refusal: an empty template on page 1557, and on page 1561,
    // reached through the search option, a program name with a path in it.
    m_export->m_strThumbTemplateFile.clear();
    m_export->m_bSearchEngine = 1;
    m_export->m_strCGI = QStringLiteral("../evil");
    // Only the difference is checked, since earlier tests in the same process may have beeped.
    const int beeps = fw::BeepCount();
    Run([&](CHTMLDlg& sheet) {
        for (int i = 0; i < 3; ++i)
            sheet.PressButton(fw::ID_WIZNEXT);
        ASSERT_EQ(Shown(sheet), 1557u);
        sheet.PressButton(fw::ID_WIZNEXT);  // no thumbnail template
        EXPECT_EQ(Shown(sheet), 1557u);
        // The refusal opened a template manager, which the timer in Run cancelled. As no template
        // was chosen, the page stays.
        EXPECT_EQ(m_nManagers, 1);
        EXPECT_EQ(fw::BeepCount(), beeps + 1);
        auto* thumbs = Page<CHTMLPage3>(sheet, 1557);
        thumbs->SetDlgItemText(1178, QStringLiteral("Thumbnails"));
        thumbs->CheckDlgButton(1208, 1);
        thumbs->SetDlgItemText(1189, QStringLiteral("300"));  // out of range
        sheet.PressButton(fw::ID_WIZNEXT);
        EXPECT_EQ(Shown(sheet), 1557u);
        // A count of 1 also shows that the missing template brought a beep and the manager but no
        // message box.
        ASSERT_EQ(m_messages.size(), 1);
        thumbs->SetDlgItemText(1189, QStringLiteral("8"));
        sheet.PressButton(fw::ID_WIZNEXT);
        // From 1557 this passes 1558 and lands on 1560, which the search option adds to the route.
        sheet.PressButton(fw::ID_WIZNEXT);
        ASSERT_EQ(Shown(sheet), 1560u);
        sheet.PressButton(fw::ID_WIZNEXT);
        ASSERT_EQ(Shown(sheet), 1561u);
        // A custom name is kept as typed, and refused when it is no plain file name.
        auto* program = Page<CHTMLPage7>(sheet, 1561);
        // "../evil" matches neither stock pair, so the custom choice is selected and its edit
        // field enabled.
        EXPECT_EQ(program->IsDlgButtonChecked(1362), 1);
        EXPECT_EQ(program->GetDlgItemText(1360), QStringLiteral("../evil"));
        EXPECT_TRUE(program->GetDlgItem(1360)->isEnabled());
        sheet.PressButton(fw::ID_WIZNEXT);
        EXPECT_EQ(Shown(sheet), 1561u);
        EXPECT_EQ(m_messages.size(), 2);
        program->SetDlgItemText(1360, QStringLiteral("find.cgi"));
        sheet.PressButton(fw::ID_WIZNEXT);
        EXPECT_EQ(Shown(sheet), 1562u);
        // Coming back fills the page again, which shows that "find.cgi" was stored on leaving and
        // is still recognized as custom.
        sheet.PressButton(fw::ID_WIZBACK);
        EXPECT_EQ(program->IsDlgButtonChecked(1362), 1);
        EXPECT_EQ(program->GetDlgItemText(1360), QStringLiteral("find.cgi"));
        sheet.EndDialog(fw::IDCANCEL);
    });
    EXPECT_EQ(m_export->m_strCGI, QStringLiteral("../evil"));  // Cancel: the export object unchanged
}

TEST_P(WizardTest, ProfilesLoadFinishNowAndReportFailures)
{
    {
        // The changes go into a copy, so m_export keeps its own destination until the profile is
        // loaded and finished.
        CHTMLExport saved(*m_export);
        saved.m_strDestinationPath = m_home.filePath("www/fromprofile/default.htm");
        saved.m_nTargetWidth = 1024;
        saved.m_nTargetHeight = 768;
        ASSERT_TRUE(saved.SaveProfile(QStringLiteral("Good")));
    }
    WriteProfile(QStringLiteral("Broken"), "only\r\nthree\r\nlines\r\n");
    const QString before = m_export->m_strDestinationPath;
    const int result = Run([&](CHTMLDlg& sheet) {
        auto* profiles = Page<CHTMLPage0>(sheet, 1554);
        auto* list = profiles->Controls().ControlAs<QListWidget>(1104);
        // The row numbers below depend on this order: "Broken" at 0, "Good" at 1.
        ASSERT_EQ(list->count(), 2);
        // 1176 is enabled for a selected profile that is not loaded, 1367 for the selected one
        // that is. With nothing selected both are off.
        EXPECT_FALSE(profiles->GetDlgItem(1176)->isEnabled());
        EXPECT_FALSE(profiles->GetDlgItem(1367)->isEnabled());

        list->setCurrentRow(0);  // "Broken"
        EXPECT_TRUE(profiles->GetDlgItem(1176)->isEnabled());
        profiles->OnLoadProfile();
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("Broken")));
        EXPECT_EQ(sheet.WorkingCopy()->m_strDestinationPath, before);  // as it was
        // A second field is compared because a load that fails halfway must not leave some values
        // behind.
        EXPECT_EQ(sheet.WorkingCopy()->m_strThumbTemplateFile, m_export->m_strThumbTemplateFile);
        EXPECT_FALSE(profiles->GetDlgItem(1367)->isEnabled());

        list->setCurrentRow(1);  // "Good"
        profiles->OnLoadProfile();
        EXPECT_TRUE(profiles->GetDlgItem(1367)->isEnabled());
        EXPECT_FALSE(profiles->GetDlgItem(1176)->isEnabled());
        list->setCurrentRow(0);
        EXPECT_FALSE(profiles->GetDlgItem(1367)->isEnabled());  // only for the loaded profile
        list->setCurrentRow(1);
        // Ends the wizard from the first page, without a visit to the others, and gives the same
        // result as Finish on the last page.
        profiles->Controls().ControlAs<QPushButton>(1367)->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_export->m_strDestinationPath, m_home.filePath("www/fromprofile/default.htm"));
    EXPECT_EQ(m_export->m_nTargetWidth, 1024);

    // Saving: a name that is no plain file name, and a template folder that cannot be written.
    m_messages.clear();
    // A regular file is put where the folder should be, so nothing can be created below this path.
    m_export->m_strTemplatePath = m_home.filePath("blocker") + QStringLiteral("/");
    Write(m_home.filePath("blocker"), "a file, not a folder");
    Run([&](CHTMLDlg& sheet) {
        // Jumps straight to the last page, so the checks of the pages between play no part here.
        sheet.SetActivePage(sheet.GetPageCount() - 1);
        auto* finish = Page<CHTMLPageA>(sheet, 1564);
        auto* name = finish->Controls().ControlAs<QComboBox>(1008);
        // The first name is refused for its form, the second passes that check and fails at
        // writing. This order fixes which message is at index 0 and which at 1.
        name->setEditText(QStringLiteral("../up"));
        finish->OnSaveProfile();
        name->setEditText(QStringLiteral("plain"));
        finish->OnSaveProfile();
        sheet.EndDialog(fw::IDCANCEL);
    });
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("../up")));
    EXPECT_TRUE(m_messages[1].contains(QStringLiteral("could not be saved")));
}

TEST_P(WizardTest, CancelLeavesTheRegistryAsReadAndADeletedProfileDeleted)
{
    m_export.reset();  // its settings are in the registry now
    const QString section = QString::fromLatin1(CHTMLExport::kSection);
    // Read before the wizard runs, as the values to compare with after Cancel.
    const QString destination = theApp.GetProfileString(section, QStringLiteral("Destination Path"));
    const QString cardPath = theApp.GetProfileString(QString::fromLatin1(CMavEngine::kSection), QStringLiteral("Mav Path"));
    {
        CHTMLExport saved;
        ASSERT_TRUE(saved.SaveProfile(QStringLiteral("Old")));
    }
    m_export = std::make_unique<CHTMLExport>();
    // Puts the card page on the route, so that page is visited too before Cancel.
    m_export->m_bMavletMaker = 1;
    Run([&](CHTMLDlg& sheet) {
        auto* profiles = Page<CHTMLPage0>(sheet, 1554);
        profiles->Controls().ControlAs<QListWidget>(1104)->setCurrentRow(0);
        // Deleting acts on the file at once and is not part of the working copy, so Cancel does
        // not bring the profile back.
        profiles->OnDeleteProfile();
        EXPECT_EQ(profiles->Controls().ControlAs<QListWidget>(1104)->count(), 0);
        sheet.PressButton(fw::ID_WIZNEXT);
        Page<CHTMLPage1>(sheet, 1555)->SetDlgItemText(1210, QStringLiteral("/somewhere/else"));
        // The last page is a second stop, so a route that lacks the card page ends the loop and
        // fails the check below.
        while (Shown(sheet) != 1652u && Shown(sheet) != 1564u)
            sheet.PressButton(fw::ID_WIZNEXT);
        EXPECT_EQ(Shown(sheet), 1652u);
        sheet.PressButton(fw::IDCANCEL);
    });
    // Destroying the object writes its settings, so a value that had leaked from the working copy
    // would show up in the registry now.
    m_export.reset();
    EXPECT_EQ(theApp.GetProfileString(section, QStringLiteral("Destination Path")), destination);
    EXPECT_EQ(theApp.GetProfileString(QString::fromLatin1(CMavEngine::kSection), QStringLiteral("Mav Path")), cardPath);
    EXPECT_FALSE(QFile::exists(TemplateFolder() + QStringLiteral("Old.hts")));
}

TEST_P(WizardTest, TemplateManagerListsOneKindAndImports)
{
    // The kind is read from this META tag, and the file starts outside the template folder so that
    // it has to be imported.
    const QByteArray thumbs = "<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">\n<HTML></HTML>\n";
    Write(m_home.filePath("elsewhere/Mine.htt"), thumbs);
    CHTMLTemplateDlg manager;
    // Folder and kind must be set before Create, which fills the list from them.
    manager.m_strFolder = TemplateFolder();
    manager.m_nKind = TEMPLATE_THUMBNAIL;
    ASSERT_TRUE(manager.Create());
    auto* list = manager.Controls().ControlAs<QListWidget>(1104);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Thumbnails")});
    list->setCurrentRow(0);
    EXPECT_EQ(manager.GetDlgItemText(1007), QStringLiteral("Thumbnails"));

    // Takes the place of the handler from SetUp and also checks what the manager asks for: a
    // template file, starting in the template folder.
    SetExportBrowseHandler([&](ExportBrowseKind kind, const QString& start) {
        EXPECT_EQ(kind, ExportBrowseKind::TemplateFile);
        EXPECT_EQ(start, TemplateFolder());
        return m_home.filePath("elsewhere/Mine.htt");
    });
    // Browsing only fills in the name. The file lies outside the template folder, so its full path
    // shows, without ".htt".
    manager.Controls().ControlAs<QPushButton>(1180)->click();
    EXPECT_EQ(manager.GetDlgItemText(1007), m_home.filePath("elsewhere/Mine"));
    // Import copies the file unchanged into the template folder. From then on the short name is
    // enough, and the list grows from one entry to two.
    manager.Controls().ControlAs<QPushButton>(1021)->click();
    EXPECT_EQ(manager.GetDlgItemText(1007), QStringLiteral("Mine"));
    EXPECT_EQ(Read(TemplateFolder() + QStringLiteral("Mine.htt")), thumbs);
    EXPECT_EQ(list->count(), 2);

    // With no such source file the import ends in a single message that names it.
    manager.SetDlgItemText(1007, m_home.filePath("elsewhere/Missing"));
    manager.Controls().ControlAs<QPushButton>(1021)->click();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("Missing")));
}

// Runs each TEST_P above once, with SQLite; the plain TEST at the top does not depend on it.
INSTANTIATE_TEST_SUITE_P(Engines, WizardTest, ::testing::Values(kes::test::Engine::SQLite), kes::test::EngineName);
