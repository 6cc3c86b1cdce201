/*
 * Drives copy and paste of records and keywords through the system clipboard, and keyword lists
 * through files, against SQLite collections. The fixture opens a collection with two records: m_a
 * mostly serves as the source and m_b as the target. Values are written and read back through the
 * document's m_mainSet, while the commands under test find their record through the selection, so
 * a test selects a record before it pastes into it. Some tests put bytes on the clipboard
 * themselves to control what a paste finds. Message boxes are collected in m_boxes, which shows
 * whether a paste complained.
 */
#include "document/KesDoc.h"
#include "document/RecordClip.h"
#include "tests/document/DocumentTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/KeywordOperations.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

namespace {

class KesDocClipboardTest : public kes::test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(kes::test::Engine::SQLite));
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(ActivateListWindow(m_doc));
        m_a = m_doc->AddNewRecords(2);
        ASSERT_GT(m_a, 0);
        // Relies on AddNewRecords returning the first new ID and numbering the two records
        // consecutively.
        m_b = m_a + 1;
        ASSERT_TRUE(m_doc->m_mainSet.Open());
    }
    void TearDown() override
    {
        // The script is static and holds a lambda that refers to a test's local paths, so it must
        // not outlive the test.
        CKesDoc::SetFileDialogScript({});
        DocumentTest::TearDown();
    }
    int Col(CKesDoc* doc, const char* name) { return doc->m_mainSet.FindColumn(QString::fromLatin1(name)); }
    // Sets Field1..Field3 and the description of a record.
    void Fill(CKesDoc* doc, std::int32_t id, const QStringList& fields, const QString& description)
    {
        CKesSet& set = doc->m_mainSet;
        ASSERT_TRUE(set.MoveToID(id));
        set.Edit();
        for (int i = 0; i < fields.size(); ++i)
            ASSERT_TRUE(set.SetFieldText(Col(doc, qPrintable(QStringLiteral("Field%1").arg(i + 1))), fields[i]));
        set.Update();
        // The long text is addressed by record ID and index, apart from the field edit that Update
        // has just finished; index 0 is the description.
        ASSERT_TRUE(set.WriteLongText(id, 0, description));
    }
    // Returns Field1, Field2, Field3 and the description, the order of the expected lists. EXPECT
    // is used because ASSERT needs a function returning void.
    QStringList Values(CKesDoc* doc, std::int32_t id)
    {
        CKesSet& set = doc->m_mainSet;
        EXPECT_TRUE(set.MoveToID(id));
        QString description;
        set.ReadLongText(id, 0, description);
        return {set.GetFieldText(Col(doc, "Field1")), set.GetFieldText(Col(doc, "Field2")),
                set.GetFieldText(Col(doc, "Field3")), description};
    }
    // The selection holds row positions, not IDs, so the ID is translated first. The range has the
    // same start and end and thus covers one row.
    void Select(std::int32_t id)
    {
        m_doc->m_selection.RemoveAll(false);
        const int position = m_doc->m_mainSet.FindID(id);
        m_doc->m_selection.AddRange(position, position);
        m_doc->m_selection.m_nCurrent = position;
    }
    void Copy(std::int32_t id)
    {
        Select(id);
        m_doc->OnCopyRecord();
    }
    CKesDoc* m_doc = nullptr;
    std::int32_t m_a = 0, m_b = 0;
};

}  // namespace

// The three paste modes, and the description as the only long text that is written.
TEST_F(KesDocClipboardTest, PasteModes)
{
    // Field3 is left empty so that the modes differ in how they treat an empty source value.
    Fill(m_doc, m_a, {QStringLiteral("a1"), QStringLiteral("a2"), QString()}, QStringLiteral("about a"));
    Copy(m_a);
    struct Case {
        int mode;
        QStringList expected;
    };
    // The target starts as b1, empty, b3 with no description. Pasting into empty fields fills just
    // Field2 and the description; overwriting also carries the empty Field3 over and clears b3;
    // pasting non-empty values skips it, so b3 stays.
    const Case cases[] = {
        {CKesDoc::PASTE_INTO_EMPTY, {"b1", "a2", "b3", "about a"}},
        {CKesDoc::PASTE_OVERWRITE, {"a1", "a2", "", "about a"}},
        {CKesDoc::PASTE_NON_EMPTY, {"a1", "a2", "b3", "about a"}},
    };
    for (const Case& c : cases) {
        // The previous round changed the target, so it is reset each time. The single copy made
        // above serves all three pastes.
        Fill(m_doc, m_b, {QStringLiteral("b1"), QString(), QStringLiteral("b3")}, QString());
        Select(m_b);
        m_doc->PasteRecordIntoSelection(c.mode);
        EXPECT_EQ(Values(m_doc, m_b), c.expected) << c.mode;
    }
    EXPECT_EQ(Values(m_doc, m_a), (QStringList{"a1", "a2", "", "about a"}));
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();

    // A hidden field is neither copied nor pasted: the visible ones keep their own values.
    m_doc->m_mainSet.Column(Col(m_doc, "Field2"))->m_bHidden = true;
    // Copied again because the block on the clipboard was made while Field2 was still visible.
    Copy(m_a);
    Fill(m_doc, m_b, {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")}, QString());
    Select(m_b);
    m_doc->PasteRecordIntoSelection(CKesDoc::PASTE_OVERWRITE);
    EXPECT_EQ(Values(m_doc, m_b), (QStringList{"a1", "b2", "", "about a"}));
}

// A record of a collection with three long texts pasted as a new record into one with the
// description alone: values and description arrive, nothing else.
TEST_F(KesDocClipboardTest, PasteAsNewRecordInAnotherCollection)
{
    CKesDoc* other = Open(CreateCollection(kes::test::Engine::SQLite, QStringLiteral("other")));
    ASSERT_TRUE(other);
    for (const char* table : {"KesLT01", "KesLT02"})
        Exec(other, QStringLiteral("CREATE TABLE %1(ID LONG NOT NULL, DESCTEXT LONGBINARY)").arg(QLatin1String(table)));
    // Reopened after the two tables are created, so that the set counts them beside the
    // description.
    ASSERT_TRUE(other->m_mainSet.Open());
    ASSERT_EQ(other->m_mainSet.CountLongTextTables(), 3);
    const std::int32_t source = other->AddNewRecords(1);
    Fill(other, source, {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3")}, QStringLiteral("told"));
    ASSERT_TRUE(other->m_mainSet.WriteLongText(source, 1, QStringLiteral("second text")));
    ASSERT_TRUE(other->m_mainSet.WritePath(source, QStringLiteral("/pics/x.jpg")));
    ASSERT_TRUE(GetOrCreateKeyword(other->m_mainSet, QStringLiteral("kept there")));
    // No selection is made in this collection; the set is positioned on the source record instead.
    ASSERT_TRUE(other->m_mainSet.MoveToID(source));
    other->CopyRecordToClipboard();

    const int before = m_doc->m_mainSet.GetCount();
    m_doc->OnPasteNewRecord();
    ASSERT_EQ(m_doc->m_mainSet.GetCount(), before + 1);
    // Positions count from zero, so the old count is the position of the appended record: with two
    // records before, the new one is at 2.
    const std::int32_t made = m_doc->m_mainSet.GetIDAt(before);
    EXPECT_EQ(Values(m_doc, made), (QStringList{"x1", "x2", "x3", "told"}));
    QString location, volume;
    m_doc->m_mainSet.ReadPath(made, location, volume);
    EXPECT_TRUE(location.isEmpty());
    int keywords = 0;
    EnumRecordKeywords(m_doc->m_mainSet, made, [&keywords](const QString&) { ++keywords; });
    EXPECT_EQ(keywords, 0);
}

// A damaged block is refused: the record stays, and a new record for it is taken back.
TEST_F(KesDocClipboardTest, DamagedBlockIsRefused)
{
    Fill(m_doc, m_b, {QStringLiteral("b1"), QString(), QString()}, QStringLiteral("kept"));
    auto* mime = new QMimeData;
    // The length is given because the data contains zero bytes, at the first of which QByteArray
    // would otherwise stop. Four bytes plus the five of "short" make 9.
    mime->setData(theApp.m_cfRecord, QByteArray("\x40\x00\x00\x00short", 9));
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    Select(m_b);
    m_doc->PasteRecordIntoSelection(CKesDoc::PASTE_OVERWRITE);
    EXPECT_EQ(Values(m_doc, m_b), (QStringList{"b1", "", "", "kept"}));
    // An ASSERT, since the next line indexes the first box.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("damaged")));
    const int before = m_doc->m_mainSet.GetCount();
    m_doc->OnPasteNewRecord();
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), before);
}

// Keyword lists: read (cut, cleaned, either encoding), written as UTF-8 lines; pasted
// keywords stop at an empty line and are cleaned as a list's are.
TEST_F(KesDocClipboardTest, KeywordListsAndPastedKeywords)
{
    const QString in = m_dir.filePath(QStringLiteral("in.txt")), out = m_dir.filePath(QStringLiteral("out.txt"));
    {
        // The inner block closes the file at its end, so the import reads complete contents.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The single byte E9 is not valid UTF-8 here, so it has to be read in the other encoding.
        // The tab separates two keywords, and the outer spaces and the empty line must vanish.
        f.write("  Sunset|Sea  \r\nCaf\xE9\tBeach\r\n\r\n");
    }
    CKesDoc::FileDialogScript script;
    // One callback answers both dialogs: the export asks with save set and gets out, the import
    // gets in.
    script.keywordList = [&](bool save) { return save ? out : in; };
    CKesDoc::SetFileDialogScript(script);
    m_doc->OnImportKeywordList();
    m_doc->OnExportKeywordList();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    for (const char* line : {"Sunset!Sea\r\n", "Caf\xC3\xA9\r\n", "Beach\r\n"})
        EXPECT_TRUE(written.contains(line)) << line;
    // Together with the three lines found above, the count shows that nothing else was written,
    // such as an empty line.
    EXPECT_EQ(written.count("\r\n"), 3);

    auto* mime = new QMimeData;
    mime->setData(theApp.m_cfKeywords, QByteArray("sky| \nsea\n\nnot this\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    Select(m_b);
    m_doc->PasteKeywords(-1);
    QStringList linked;
    EnumRecordKeywords(m_doc->m_mainSet, m_b, [&linked](const QString& k) { linked << k; });
    // "sky| " loses its trailing space and its bar becomes an exclamation mark, as in the imported
    // list.
    EXPECT_EQ(linked, (QStringList{"sea", "sky!"}));
    // Zero means not found: text after the empty line is not even created as a keyword, let alone
    // linked.
    EXPECT_EQ(FindKeyword(m_doc->m_mainSet, QStringLiteral("not this")), 0);
}
