// The collection tools: update from files, collection information, record rotation, show
// selected only and the word count, on both engines.

#include "DocumentTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/CollectionSchema.h"
#include "database/Info.h"
#include "database/RecordOperations.h"
#include "document/CollectionInfoDlg.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "document/RecordWindows.h"
#include "document/TextReportDlg.h"
#include "tests/media/MediaTestSupport.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/imaging/Imaging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

#include <sys/stat.h>
#include <utime.h>

namespace fw = platform::framework;
using namespace kes::test;

namespace {

// A record window of the tests: shows the document's m_nWindowRecord.
class ToolRecordView : public fw::View, public IRecordWindow {
public:
    void OnInitialUpdate() override { m_nRecord = dynamic_cast<CKesDoc*>(GetDocument())->m_nWindowRecord; }
    std::int32_t GetWindowRecordID() const override { return m_nRecord; }
    std::int32_t m_nRecord = 0;
};

TEST(CountTextWordsTest, WordsAreRunsBetweenDelimiters)
{
    const struct {
        const char* text;
        int words;
    } cases[] = {
        {"", 0},
        {"Sun, sea -- and (sand)", 4},
        {" \t\r\n,;:.'\"[]{}`~!@#$%^&*()-_+=|\\/?><", 0},
        {"one", 1},
        {"a\tb\r\nc", 3},
        {"snake_case/path\\name", 4},
        {"don't", 2},
        {"\xc5\x81\xc3\xb3""d\xc5\xba caf\xc3\xa9", 2},
        {"42 3.5", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountTextWords(QString::fromUtf8(c.text)), c.words) << c.text;
}

class KesDocToolsTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(GetParam()));
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(ActivateListWindow(m_doc));
        m_list = m_pMainFrame->MdiArea()->subWindowList().last();
        m_src = m_dir.filePath(QStringLiteral("src"));
        ASSERT_TRUE(QDir().mkpath(m_src));
        RecordingView::Log().clear();
    }
    void TearDown() override
    {
        CKesDoc::SetToolDialogRunner({});
        DocumentTest::TearDown();
    }
    // Blank records 1..n with a text in Field1.
    void Records(int n)
    {
        for (int i = 1; i <= n; ++i)
            Exec(m_doc, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, 511)").arg(i));
        ASSERT_TRUE(m_doc->m_mainSet.Open());
    }
    std::int32_t Catalogue(const QString& name)
    {
        const QString path = m_src + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteBytes(path, Encode(Picture(32, 24), platform::imaging::kFormatJpeg)));
        const std::int32_t id = m_doc->AddImageFile(path, -1, false, false, false);
        EXPECT_GT(id, 0) << m_doc->m_strAddError.toStdString();
        return id;
    }
    void Select(std::initializer_list<int> positions, int current)
    {
        m_doc->m_selection.RemoveAll(false);
        for (const int p : positions)
            m_doc->m_selection.AddRange(p, p);
        m_doc->m_selection.m_nCurrent = current;
    }
    fw::CmdUI Update(unsigned id)
    {
        fw::CmdUI ui(id);
        EXPECT_TRUE(m_doc->OnCmdMsg(id, fw::CmdCode::Update, &ui)) << id;
        return ui;
    }
    QString Text(std::int32_t id, const char* column)
    {
        EXPECT_TRUE(m_doc->m_mainSet.MoveToID(id));
        return m_doc->m_mainSet.GetFieldText(m_doc->m_mainSet.FindColumn(QString::fromLatin1(column)));
    }
    // Hints of a kind the document sent, as one of its recording windows heard them.
    int HintCount(int kind) const
    {
        int windows = 0;
        for (fw::View* view : m_doc->Views())
            windows += dynamic_cast<RecordingView*>(view) ? 1 : 0;
        const int heard = int(RecordingView::Log().count(QStringLiteral("%1:%2").arg(m_doc->GetTitle()).arg(kind)));
        return windows > 0 ? heard / windows : -1;
    }
    QString InfoText(int kind)
    {
        CInfo info(m_doc->GetRootDatabase());
        info.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(kind));
        return info.IsBOF() && info.IsEOF() ? QStringLiteral("<none>") : info.GetTextValue();
    }

    CKesDoc* m_doc = nullptr;
    QMdiSubWindow* m_list = nullptr;
    QString m_src;
};

// Only records whose file's dates or size differ from what they keep are read again; a file
// that went is passed over silently. Dates are compared as values, so "Time" off changes
// nothing.
TEST_P(KesDocToolsTest, UpdateFromFilesReadsAgainOnlyRecordsThatDifferFromTheirFiles)
{
    theApp.m_bTime = false;
    theApp.m_nTimeFormat = 0;
    const std::int32_t same = Catalogue(QStringLiteral("same.jpg"));
    const std::int32_t touched = Catalogue(QStringLiteral("touched.jpg"));
    const std::int32_t grown = Catalogue(QStringLiteral("grown.jpg"));
    const std::int32_t gone = Catalogue(QStringLiteral("gone.jpg"));
    const std::int32_t renewed = Catalogue(QStringLiteral("renewed.jpg"));
    // A mark that only a new reading of the file replaces.
    Exec(m_doc, QStringLiteral("UPDATE KesData SET FileType = 'mark'"));
    // One second later on disk; the size the record keeps one byte off; a file that is gone;
    // a file rewritten larger.
    const QString touchedPath = m_src + QStringLiteral("/touched.jpg");
    const QDateTime mod = QFileInfo(touchedPath).lastModified();
    QFile touchedFile(touchedPath);
    ASSERT_TRUE(touchedFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touchedFile.setFileTime(mod.addSecs(1), QFileDevice::FileModificationTime));
    touchedFile.close();
    Exec(m_doc, QStringLiteral("UPDATE KesData SET FileSize = FileSize + 1 WHERE ID = %1").arg(grown));
    ASSERT_TRUE(QFile::remove(m_src + QStringLiteral("/gone.jpg")));
    ASSERT_TRUE(WriteBytes(m_src + QStringLiteral("/renewed.jpg"), Encode(Picture(64, 48), platform::imaging::kFormatJpeg)));
    ASSERT_TRUE(m_doc->m_mainSet.Open());

    Select({0, 1, 2, 3, 4}, 0);
    RecordingView::Log().clear();
    ASSERT_TRUE(Update(ID_UPDATE_FROM_FILES).m_bEnabled);
    m_doc->OnCmdMsg(ID_UPDATE_FROM_FILES, fw::CmdCode::Command, nullptr);
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    EXPECT_EQ(Text(same, "FileType"), QStringLiteral("mark"));
    EXPECT_EQ(Text(gone, "FileType"), QStringLiteral("mark"));
    EXPECT_NE(Text(touched, "FileType"), QStringLiteral("mark"));
    EXPECT_NE(Text(grown, "FileType"), QStringLiteral("mark"));
    EXPECT_NE(Text(renewed, "FileType"), QStringLiteral("mark"));
    EXPECT_EQ(Text(renewed, "ImageWidth"), QStringLiteral("64"));
    // What the record keeps now is what the next run finds the same.
    StoredFileFacts facts;
    ASSERT_TRUE(ReadStoredFileFacts(touchedPath, facts));
    EXPECT_EQ(Text(touched, "FileSize").toLongLong(), facts.size);
    EXPECT_EQ(HintCount(HINT_RECORD_THUMB_CHANGED), 3);

    Exec(m_doc, QStringLiteral("UPDATE KesData SET FileType = 'mark'"));
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    m_doc->OnUpdateFromFiles();
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    for (const std::int32_t id : {same, touched, grown, renewed})
        EXPECT_EQ(Text(id, "FileType"), QStringLiteral("mark")) << id;
}

// The command states of the tools and of the file commands that change records or files.
TEST_P(KesDocToolsTest, CommandStatesFollowSelectionReadOnlyAndBusy)
{
    Records(3);
    const unsigned writing[] = {ID_UPDATE_FROM_FILES, ID_ROTATE_0, ID_ROTATE_0 + 3, ID_RELINK_FILES, ID_MOVE_FILES,
                                ID_RENAME_FILES};
    const struct {
        const char* what;
        bool selected, current, readOnly;
        bool writingOn, wordCountOn, showSelectedOn;
    } cases[] = {
        {"nothing selected or current", false, false, false, false, false, false},
        {"a current record", false, true, false, true, true, false},
        {"a selection", true, true, false, true, true, true},
        {"a read-only collection file", true, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_selection.RemoveAll(false);
        if (c.selected)
            m_doc->m_selection.AddRange(1, 2);
        m_doc->m_selection.m_nCurrent = c.current ? 1 : -1;
        m_doc->m_bReadOnly = c.readOnly;
        for (const unsigned id : writing)
            EXPECT_EQ(Update(id).m_bEnabled, c.writingOn) << id;
        EXPECT_EQ(Update(ID_WORD_COUNT).m_bEnabled, c.wordCountOn);
        EXPECT_EQ(Update(ID_SHOW_SELECTED_ONLY).m_bEnabled, c.showSelectedOn);
        EXPECT_TRUE(Update(ID_COLLECTION_INFO).m_bEnabled);
    }
    m_doc->m_bReadOnly = false;
    // While the progress shows, the program is busy: nothing starts.
    CKesDoc::ShowProgress(1, 2, true);
    for (const unsigned id : {ID_UPDATE_FROM_FILES, ID_ROTATE_0, ID_WORD_COUNT, ID_SHOW_SELECTED_ONLY, ID_COLLECTION_INFO,
                              ID_RELINK_FILES, ID_MOVE_FILES, ID_RENAME_FILES})
        EXPECT_FALSE(Update(id).m_bEnabled) << id;
    CKesDoc::ShowProgress(-1, 2, false);
}

// Rotation goes to the selected records, or to the record of an active record window alone;
// the mark shows the single current record's rotation.
TEST_P(KesDocToolsTest, RotationTurnsTheSelectionOrTheRecordWindowsRecordAndMarksTheAngle)
{
    Records(4);
    const auto rotations = [this] {
        std::vector<int> r;
        for (std::int32_t id = 1; id <= 4; ++id)
            r.push_back(m_doc->m_mainSet.GetRotation(id));
        return r;
    };
    const auto checked = [this] {
        std::vector<int> c;
        for (unsigned id = ID_ROTATE_0; id <= ID_ROTATE_0 + 3; ++id)
            c.push_back(Update(id).m_nCheck);
        return c;
    };
    // A record without recorded rotation reads as upright.
    Select({}, 0);
    EXPECT_EQ(checked(), (std::vector<int>{1, 0, 0, 0}));

    Select({1, 2}, 2);
    EXPECT_EQ(checked(), (std::vector<int>{0, 0, 0, 0}));  // several selected: no mark
    m_doc->OnCmdMsg(ID_ROTATE_0 + 1, fw::CmdCode::Command, nullptr);
    EXPECT_EQ(rotations(), (std::vector<int>{0, 90, 90, 0}));
    EXPECT_EQ(HintCount(HINT_RECORD_THUMB_CHANGED), 2);
    Select({2}, 2);
    EXPECT_EQ(checked(), (std::vector<int>{0, 1, 0, 0}));

    // With a record window of record 4 active, only record 4 turns, whatever is selected.
    fw::DocTemplate recordTemplate(
        7, [] { return new CKesDoc; }, [] { return new fw::ChildFrame; }, [] { return new ToolRecordView; });
    m_doc->m_nWindowRecord = 4;
    auto* frame = recordTemplate.CreateNewFrame(m_doc);
    recordTemplate.InitialUpdateFrame(frame, m_doc);
    m_pMainFrame->MdiArea()->setActiveSubWindow(m_pMainFrame->MdiArea()->subWindowList().last());
    Select({0, 1, 2}, 0);
    EXPECT_EQ(checked(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(m_doc->SetRotation(270));
    EXPECT_EQ(rotations(), (std::vector<int>{0, 90, 90, 270}));
    EXPECT_EQ(checked(), (std::vector<int>{0, 0, 0, 1}));
    delete frame;
}

// A rotation written through one document's set reaches the other open documents of the
// collection: its portfolio's, or the collection's from a portfolio.
TEST_P(KesDocToolsTest, RotationReachesTheCollectionsOtherOpenDocuments)
{
    Records(3);
    Exec(m_doc, QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')"));
    Exec(m_doc, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (2, 1, 0, 0), (3, 1, 1, 0)"));
    CKesDoc* portfolio = Open(CKesDoc::MakePortfolioPath(m_doc->GetPathName(), QStringLiteral("Best")));
    ASSERT_TRUE(portfolio && portfolio->IsPortfolio());
    // Both sets have read their rows before the change.
    EXPECT_EQ(portfolio->m_mainSet.GetRotation(2), 0);
    EXPECT_EQ(m_doc->m_mainSet.GetRotation(3), 0);

    // The portfolio shows a search result: it stays shown.
    CRecordIDList found;
    found.Add(2);
    portfolio->m_mainSet.IntersectVisible(found);
    Select({1}, 1);  // record 2
    EXPECT_TRUE(m_doc->SetRotation(180));
    EXPECT_EQ(portfolio->m_mainSet.GetRotation(2), 180);
    EXPECT_EQ(portfolio->m_mainSet.m_visibleList.Values(), (std::vector<std::int32_t>{2}));
    portfolio->m_mainSet.ClearSearch();

    portfolio->m_selection.RemoveAll(false);
    portfolio->m_selection.m_nCurrent = 1;  // record 3
    EXPECT_TRUE(portfolio->SetRotation(90));
    EXPECT_EQ(m_doc->m_mainSet.GetRotation(3), 90);
    portfolio->OnCloseDocument();
}

// Show selected only keeps the selected records in their order, none selected, the first current.
TEST_P(KesDocToolsTest, ShowSelectedOnlyKeepsTheSelectedRecordsInOrder)
{
    Records(10);
    m_doc->m_selection.RemoveAll(false);
    m_doc->m_selection.AddRange(7, 7);
    m_doc->m_selection.AddRange(2, 4);
    m_doc->m_selection.m_nCurrent = 7;
    m_doc->OnCmdMsg(ID_SHOW_SELECTED_ONLY, fw::CmdCode::Command, nullptr);
    EXPECT_EQ(m_doc->m_mainSet.m_visibleList.Values(), (std::vector<std::int32_t>{3, 4, 5, 8}));
    EXPECT_EQ(m_doc->m_selection.Count(), 0);
    EXPECT_EQ(m_doc->m_selection.m_nCurrent, 0);
    EXPECT_EQ(HintCount(HINT_RELOAD_ALL), 1);
}

// The report counts text fields by label and the long texts, then the master keywords.
TEST_P(KesDocToolsTest, WordCountReportsFieldsDescriptionsAndKeywords)
{
    Records(3);
    Exec(m_doc, QStringLiteral("UPDATE KesData SET Field1 = 'Sun, sea -- and (sand)', Field2 = 'x' WHERE ID = 1"));
    Exec(m_doc, QStringLiteral("UPDATE KesData SET Field1 = 'one more' WHERE ID = 2"));
    Exec(m_doc, QStringLiteral("UPDATE KesData SET Field1 = 'not counted' WHERE ID = 3"));
    Exec(m_doc, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea'), (2, 'sand')"));
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    ASSERT_TRUE(m_doc->m_mainSet.WriteLongText(2, 0, QStringLiteral("A long day.")));
    const int field1 = m_doc->m_mainSet.FindColumn(QStringLiteral("Field1"));
    const int field2 = m_doc->m_mainSet.FindColumn(QStringLiteral("Field2"));
    ASSERT_GE(field1, 0);
    ASSERT_GE(field2, 0);
    const QString label1 = m_doc->m_mainSet.Column(field1)->m_strLabel;
    const QString label2 = m_doc->m_mainSet.Column(field2)->m_strLabel;

    QStringList reports;
    CKesDoc::SetToolDialogRunner([&](fw::Dialog& d) {
        auto& dialog = dynamic_cast<CTextReportDlg&>(d);
        reports << dialog.m_strReport;
        dialog.Create();
        reports << dialog.Controls().ControlAs<QPlainTextEdit>(CTextReportDlg::IDC_REPORT)->toPlainText();
        return int(fw::IDOK);
    });
    Select({0, 1}, 0);
    m_doc->OnCmdMsg(ID_WORD_COUNT, fw::CmdCode::Command, nullptr);
    ASSERT_EQ(reports.size(), 2);
    const QString expected = QStringLiteral("10 words in selected records\r\n\r\n")
        + QStringLiteral("    6 words in %1 fields\r\n").arg(label1) + QStringLiteral("    1 words in %1 fields\r\n").arg(label2)
        + QStringLiteral("    3 words in Description fields\r\n\r\n    2 words in Master Keyword List");
    EXPECT_EQ(reports[0], expected);
    EXPECT_EQ(reports[1], QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // Records without words: no field lines, the Description line with 0.
    reports.clear();
    Exec(m_doc, QStringLiteral("UPDATE KesData SET Field1 = NULL, Field2 = NULL"));
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    Select({0, 2}, 0);
    m_doc->CountWords();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0], QStringLiteral("0 words in selected records\r\n\r\n    0 words in Description fields\r\n\r\n"
                                         "    2 words in Master Keyword List"));
}

// The collection information dialog shows the stored texts and writes back only what changed;
// a portfolio works on its collection's rows.
TEST_P(KesDocToolsTest, CollectionInformationWritesWhatChanged)
{
    std::vector<std::pair<QString, QString>> shown;
    QString newInfo = QStringLiteral("Holidays\nby the sea"), newName;
    CKesDoc::SetToolDialogRunner([&](fw::Dialog& d) {
        auto& dialog = dynamic_cast<CCollectionInfoDlg&>(d);
        shown.emplace_back(dialog.m_strInfo, dialog.m_strName);
        dialog.m_strInfo = newInfo;
        if (!newName.isNull())
            dialog.m_strName = newName;
        return int(fw::IDOK);
    });
    m_doc->OnCmdMsg(ID_COLLECTION_INFO, fw::CmdCode::Command, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QString());
    EXPECT_EQ(InfoText(KIND_COLLECTION_INFO), newInfo);
    EXPECT_EQ(InfoText(KIND_COLLECTION_NAME), QStringLiteral("<none>"));  // unchanged: not written

    newName = QStringLiteral("Trips 'n' more");
    m_doc->OnCollectionInfo();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, newInfo);
    EXPECT_EQ(InfoText(KIND_COLLECTION_NAME), newName);
    EXPECT_EQ(InfoText(KIND_COLLECTION_INFO), newInfo);
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, KesDocToolsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
