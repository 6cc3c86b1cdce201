/*
 * Checks how a collection's tables are made from a field layout, from the choice of the layout to
 * the columns the engine reports afterwards. The engine tests take a layout from the fixed ones,
 * from a field design or written by hand, and pass it to CreateSchema directly or through the
 * static chooser that CreateCollectionTables asks. They then read KesData back through a fresh
 * CKesSet. Scripted message box answers decide whether existing tables stay and whether a failed
 * index ends the work. The last test drives the layout dialog without an engine.
 */
#include "DatabaseTestSupport.h"

#include "database/FieldDesign.h"
#include "database/KesSet.h"
#include "database/NewLayoutDlg.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

class CollectionLayouts : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db = ConnectedDatabase();
        ASSERT_TRUE(m_db->IsOpen());
    }
    void TearDown() override
    {
        // The chooser is static, so it outlives m_db and the test; an empty one is put back lest a
        // later test be handed this test's layout.
        CCollectionDatabase::SetLayoutChooser({});
        EngineTest::TearDown();
    }
    // The columns of KesData as the main record set finds them, ID first.
    QStringList Columns()
    {
        CKesSet set(m_db.get());
        // EXPECT instead of ASSERT, because a fatal gtest assertion can stand only in a function
        // that returns void.
        EXPECT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << set.LastError().toStdString();
        // The set does not count ID among its columns: its column 0 is TAGS. ID is put in by hand,
        // so column i of the set stands at i + 1 in this list.
        QStringList names{QStringLiteral("ID")};
        for (int i = 0; i < set.GetColumnCount(); ++i)
            names << set.Column(i)->m_strName;
        return names;
    }
    void Choose(const FieldLayout& layout)
    {
        // The layout is captured by value because the chooser is called after Choose has returned,
        // possibly when the caller's own layout has changed.
        CCollectionDatabase::SetLayoutChooser([layout](FieldLayout* out) {
            *out = layout;
            return true;
        });
    }

    std::unique_ptr<CCollectionDatabase> m_db;
};

}  // namespace

TEST_P(CollectionLayouts, FixedLayoutsMakeTheirColumnsInOrder)
{
    struct Case {
        int radio;
        int columns;
        int indexes;
        const char* last;  // the last user column
    };
    // The column counts are ID and TAGS, the layout's own fields and the 13 system columns: 2 + 7
    // + 13 = 22, 2 + 12 + 13 = 27, 2 + 24 + 13 = 39. The middle layout has 12 fields but 8 index
    // statements, so the two numbers must be kept apart.
    for (const Case& c : {Case{LAYOUT_7TEXT, 22, 7, "Field7"}, Case{LAYOUT_8TEXT_2NUM_2DATE, 27, 8, "DateField12"},
                          Case{LAYOUT_16TEXT_4NUM_4DATE, 39, 24, "DateField24"}}) {
        FieldLayout layout;
        ASSERT_TRUE(GetFixedLayout(c.radio, &layout));
        EXPECT_EQ(layout.indexStatements.size(), c.indexes);
        int failures = 0;
        // The same database is used for the three layouts, so CreateSchema has to replace the
        // tables of the pass before; otherwise the second pass would still find 22 columns. The
        // callback counts the reported failures and answers true.
        ASSERT_TRUE(m_db->CreateSchema(layout, [&failures](const QString&, int) { return ++failures, true; }));
        EXPECT_EQ(failures, 0) << c.radio;
        const QStringList columns = Columns();
        ASSERT_EQ(columns.size(), c.columns) << c.radio;
        EXPECT_EQ(columns[1], QStringLiteral("TAGS"));
        // Every engine keeps the spelling of the layout, also one that folds the names it makes.
        EXPECT_EQ(columns[columns.size() - 14], QLatin1String(c.last)) << c.radio;
        EXPECT_EQ(columns[2], QStringLiteral("Field1")) << c.radio;
        EXPECT_EQ(columns[columns.size() - 13], QStringLiteral("FileSize"));
        EXPECT_EQ(columns.last(), QStringLiteral("RecCreTime"));
    }
    FieldLayout seven;
    GetFixedLayout(LAYOUT_7TEXT, &seven);
    EXPECT_EQ(seven.columns, QStringLiteral("Field1 TEXT(80), Field2 TEXT(80), Field3 TEXT(80), Field4 TEXT(80), "
                                            "Field5 TEXT(80), Field6 TEXT(80), Field7 TEXT(80), "));
    EXPECT_EQ(seven.indexStatements.first(), QStringLiteral("CREATE INDEX KesD00X ON KesData (Field1)"));
}

TEST_P(CollectionLayouts, ADesignWithWrappedAndTypedFieldsCreatesItsTableAndIndexes)
{
    CFieldDesign design;
    for (const char* name : {"date", "Order", "Count", "Limit", "Tags", "Memo", "Plain"}) {
        bool wrapped = false;
        // CheckedName puts underscores around a name that cannot be used as it is, so "date"
        // becomes "_date_" while "Plain" passes unchanged.
        design.Append(CFieldDesign::CheckedName(QLatin1String(name), &wrapped), FIELD_TYPE_TEXT, 40, true);
    }
    design.Append(QStringLiteral("Seen"), FIELD_TYPE_BIT, 0, true);
    design.Append(QStringLiteral("When"), FIELD_TYPE_DATETIME, 0, true);  // WHEN is reserved: refused
    FieldLayout layout;
    // "When" was appended without going through CheckedName, so it was not wrapped, and one such
    // name makes the build refuse the whole design. Taking that last field off makes the design
    // usable again.
    EXPECT_FALSE(design.BuildColumnsSql(&layout));
    design.RemoveAt(design.GetCount() - 1);
    design.Append(QStringLiteral("Rating"), FIELD_TYPE_LONG, 0, true);
    ASSERT_TRUE(design.BuildColumnsSql(&layout));
    EXPECT_EQ(layout.indexStatements.size(), 8);  // every field but the yes/no one

    int failures = 0;
    ASSERT_TRUE(m_db->CreateSchema(layout, [&failures](const QString&, int) { return ++failures, true; }))
        << CCollectionDatabase::LastError().toStdString();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Columns().size(), 2 + 9 + 13);
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_GE(set.FindColumn(QStringLiteral("_date_")), 0);
    EXPECT_GE(set.FindColumn(QStringLiteral("_Tags_")), 0);
    // The wrapped "_Tags_" and the collection's own TAGS live side by side; TAGS keeps position 0.
    EXPECT_EQ(set.FindColumn(QStringLiteral("TAGS")), 0);
    // The names and labels are spelt as the design spells them, on every engine.
    QStringList names, labels;
    // Starts at 1 to step over TAGS, so column i of the set is field i - 1 of the design.
    for (int i = 1; i <= design.GetCount(); ++i) {
        names << set.Column(i)->m_strName;
        labels << set.Column(i)->m_strLabel;
    }
    const QStringList expected{"_date_", "_Order_", "_Count_", "_Limit_", "_Tags_", "_Memo_", "Plain", "Seen", "Rating"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(labels, expected);
    // A search and a sort name the columns as the user sees them.
    ASSERT_TRUE(m_db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Plain) VALUES (1, -1, 'x')")));
    CKesSet found(m_db.get());
    found.m_strSort = QStringLiteral("Plain DESC");
    ASSERT_TRUE(found.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData WHERE Plain = 'x'"))) << found.LastError().toStdString();
    EXPECT_EQ(found.GetCount(), 1);
}

TEST_P(CollectionLayouts, CreatingKeepsOrReplacesExistingTablesAsTheUserSays)
{
    FieldLayout first;
    GetFixedLayout(LAYOUT_7TEXT, &first);
    Choose(first);
    bool tried = true;
    ASSERT_TRUE(m_db->CreateCollectionTables(&tried));
    EXPECT_TRUE(tried);
    ASSERT_TRUE(m_db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -1)")));

    FieldLayout second;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &second);
    Choose(second);
    m_nAnswer = platform::framework::IDYES;  // keep them
    ASSERT_TRUE(m_db->CreateCollectionTables(&tried));
    // The flag tells whether making the tables was attempted, while the return value tells whether
    // the collection can be used: keeping the old tables gives true with tried false.
    EXPECT_FALSE(tried);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(Columns().size(), 22);
    CKesSet kept(m_db.get());
    ASSERT_TRUE(kept.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(kept.GetCount(), 1);

    m_nAnswer = platform::framework::IDNO;  // replace them
    ASSERT_TRUE(m_db->CreateCollectionTables(&tried));
    EXPECT_TRUE(tried);
    // The second layout was chosen before the earlier call too, but takes effect only now that the
    // old tables may go: 27 columns instead of 22, and the inserted record is gone.
    EXPECT_EQ(Columns().size(), 27);
    CKesSet fresh(m_db.get());
    ASSERT_TRUE(fresh.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(fresh.GetCount(), 0);

    // A cancelled choice creates nothing.
    CCollectionDatabase::SetLayoutChooser([](FieldLayout*) { return false; });
    EXPECT_FALSE(m_db->CreateCollectionTables(&tried));
    EXPECT_FALSE(tried);
}

TEST_P(CollectionLayouts, AFailingLayoutIndexLetsTheUserGoOnOrGiveUp)
{
    FieldLayout layout;
    // The text ends in a comma and a space, as in the fixed layouts, because the system columns
    // follow it in the table.
    layout.columns = QStringLiteral("[Title] TEXT(20), ");
    // No column is called Missing, so statement 0 fails on both engines while statement 1 is
    // sound. That 0 is the place the question has to show.
    layout.indexStatements = {QStringLiteral("CREATE INDEX KesD0X ON KesData(Missing)"),
                              QStringLiteral("CREATE INDEX KesD1X ON KesData(Title)")};
    layout.designName = QStringLiteral("Mine");
    Choose(layout);
    m_nAnswer = platform::framework::IDCANCEL;
    bool tried = false;
    EXPECT_FALSE(m_db->CreateCollectionTables(&tried));
    EXPECT_TRUE(tried);
    // The statement's own error, then the question naming the field, the buttons, the design
    // and the statement's place.
    ASSERT_GE(m_boxes.size(), 2u);
    const QString question = m_boxes.back().text;
    for (const char* part : {"Missing", "OK", "Cancel", "Mine", "0"})
        EXPECT_TRUE(question.contains(QLatin1String(part))) << part << " in " << question.toStdString();
    // The low four bits of the type hold the set of buttons; the mask drops the icon and other
    // flags.
    EXPECT_EQ(m_boxes.back().type & 0xF, platform::framework::MB_OKCANCEL);

    m_boxes.clear();
    m_nAnswer = platform::framework::IDNO;  // do not keep the half-made tables
    CCollectionDatabase::SetLayoutChooser([layout](FieldLayout* out) {
        *out = layout;
        return true;
    });
    // OK goes on: the second index and the fixed ones are made.
    int answers = 0;
    // One fixed answer no longer serves, since the boxes differ: No to the Yes/No question
    // replaces the tables left by the cancelled attempt, and OK to the others carries on past the
    // failed index.
    platform::framework::SetMessageBoxHandler([&answers](const platform::framework::MessageBoxRequest& r) {
        ++answers;
        return (r.type & 0xF) == platform::framework::MB_YESNO ? platform::framework::IDNO : platform::framework::IDOK;
    });
    EXPECT_TRUE(m_db->CreateCollectionTables(&tried));
    EXPECT_EQ(answers, 3);  // keep the tables?, the statement's error, the question
    EXPECT_EQ(Columns().size(), 2 + 1 + 13);
}

INSTANTIATE_TEST_SUITE_P(Engines, CollectionLayouts, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

TEST(NewLayoutDlg, OffersTheEightTextLayoutAndFillsTheChosenOne)
{
    // The resources come first: the dialog needs its template from them, which HasTemplate
    // confirms.
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    CNewLayoutDlg dlg;
    ASSERT_TRUE(dlg.HasTemplate());
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.IsDlgButtonChecked(LAYOUT_8TEXT_2NUM_2DATE), 1);
    dlg.OnOK();
    FieldLayout expected;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &expected);
    EXPECT_EQ(dlg.m_strColumns, expected.columns);
    EXPECT_EQ(dlg.m_indexStatements, expected.indexStatements);

    // SelectLayout fills the members at once, without OnOK. The custom choice brings starting
    // columns but no indexes, so the statements of the earlier choice must be cleared.
    dlg.SelectLayout(LAYOUT_CUSTOM);
    EXPECT_EQ(dlg.m_strColumns, QLatin1String(LAYOUT_CUSTOM_COLUMNS));
    EXPECT_TRUE(dlg.m_indexStatements.isEmpty());
    // The beep counter keeps running, so the test compares it with its value just before the call.
    const int beeps = platform::framework::BeepCount();
    // 1021 is not accepted as a layout: it gives one beep and leaves the previous choice standing.
    dlg.SelectLayout(1021);
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_EQ(dlg.m_strColumns, QLatin1String(LAYOUT_CUSTOM_COLUMNS));  // unchanged
}
