// The collection document: creating, opening, saving and closing collections and portfolios,
// settling the data source, the busy close, the idle change check, and hint dispatch.

#include "DocumentTestSupport.h"

#include "document/CollectionFile.h"
#include "document/RangeHint.h"
#include "tests/support/PostgresServer.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FormatMessage.h"
#include "platform/odbc/Installer.h"
#include "platform/registry/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <sys/stat.h>

using namespace kes::test;
using platform::framework::FormatString;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with expected bytes fails without a separate open check.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate drops what an earlier case left in the same file. The result is true only if the whole
// array was taken, and the file is closed when f goes out of scope.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A failed load is recorded with EXPECT and does not stop the caller, which then goes on with
// whatever the loader left in d. The version is passed on only when the caller gives a place for
// it.
CollectionFileData ReadData(const QString& path, std::uint32_t* version = nullptr)
{
    CollectionFileData d;
    EXPECT_EQ(LoadCollectionFile(path, &d, version), CollectionFileError::None) << path.toStdString();
    return d;
}

// Documents that close are deleted through posted deferred deletes, and no event loop runs in
// these tests. Delivering them by hand makes the deletion happen now, so that a QPointer to a
// closed document can be checked for null.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// A title is the file name without a final ".kes": "coll.old.kes" gives "coll.old", while a name
// that consists of ".kes" alone is kept whole so that the title is not empty.
TEST(KesDocNames, TitlesAndPortfolioPaths)
{
    const std::pair<const char*, const char*> titles[] = {
        {"/a/coll.kes", "coll"}, {"/a/coll.old.kes", "coll.old"}, {"/a/.kes", ".kes"}, {"/a/coll", "coll"}, {"coll.kes", "coll"}};
    for (const auto& [path, title] : titles)
        EXPECT_EQ(CKesDoc::TitleFromPath(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;

    // A portfolio path ends with its marker: the last "(Portfolio " and the closing ")" of
    // the whole path; a folder named like a marker is part of the collection's path.
    struct Case {
        const char* path;
        const char* collection;  // null: not a portfolio path
        const char* name;
    };
    // The name runs to the last ")" of the path, so "(Portfolio Best Of) x)" gives "Best Of) x".
    // The marker word matches in either case, but it needs the space after it, which is why
    // "(Portfolio)" is no portfolio.
    const Case cases[] = {
        {"/a/coll.kes(Portfolio Best)", "/a/coll.kes", "Best"},
        {"/a/coll.kes(PORTFOLIO best)", "/a/coll.kes", "best"},
        {"/a/coll.kes(Portfolio Best Of) x)", "/a/coll.kes", "Best Of) x"},
        {"/p/(Portfolio 2020)/coll.kes(Portfolio Best)", "/p/(Portfolio 2020)/coll.kes", "Best"},
        {"/p/(Portfolio 2020)/coll.kes", nullptr, nullptr},
        {"/p/(Portfolio 2020)", nullptr, nullptr},
        {"/a/coll.kes(Portfolio Best", nullptr, nullptr},
        {"/a/coll.kes(Portfolio Best).kes", nullptr, nullptr},
        {"/a/coll.kes(Portfolio)", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Both results start as "?", so a split that reports success without filling them in fails
        // the comparison. For paths that are refused, the test does not look at what became of
        // them.
        QString collection = QStringLiteral("?"), name = QStringLiteral("?");
        EXPECT_EQ(CKesDoc::SplitPortfolioPath(QString::fromUtf8(c.path), &collection, &name), c.collection != nullptr) << c.path;
        EXPECT_EQ(CKesDoc::IsPortfolioPath(QString::fromUtf8(c.path)), c.collection != nullptr) << c.path;
        if (c.collection) {
            EXPECT_EQ(collection, QString::fromUtf8(c.collection)) << c.path;
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.path;
        }
    }
}


// The engine is the test parameter, so the same round trip through file and database runs once for
// SQLite and once for PostgreSQL.
class KesDocEngineTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {};

TEST_P(KesDocEngineTest, CreatedClosedAndOpenedAgainFromItsFile)
{
    const QString path = CreateCollection(GetParam());
    // CreateCollection leaves no document open, so everything read below comes from the file and
    // not from a live document.
    EXPECT_TRUE(theApp.m_docList.empty());

    // The file as the document wrote it.
    std::uint32_t version = 0;
    const CollectionFileData data = ReadData(path, &version);
    const QByteArray bytes = ReadBytes(path);
    EXPECT_EQ(version, kCollectionFileVersion);
    // Writing the loaded data again must give identical bytes. This shows that loading loses
    // nothing and that the document added nothing the loader skips.
    EXPECT_EQ(bytes, WriteCollectionFile(data));
    const QByteArray dsn = GetParam() == Engine::SQLite ? QByteArray("Orn Access") : QByteArray("Kes Server");
    // The file starts with the version as four little-endian bytes, 4f 01 00 00 for 335, then one
    // length byte and the data source name. For "Orn Access" that is 5 + 10 = 15 bytes to compare.
    EXPECT_EQ(bytes.left(5 + dsn.size()).toHex(), (QByteArray::fromHex("4f010000") + char(dsn.size()) + dsn).toHex());
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(data.databasePath, m_dir.filePath(QStringLiteral("coll.db")));
        EXPECT_EQ(data.driver, QStringLiteral("SQLite3"));
    } else {
        EXPECT_TRUE(data.databasePath.isEmpty());
        EXPECT_EQ(data.driver, QStringLiteral("PostgreSQL Unicode"));
    }
    EXPECT_TRUE(data.filter.isEmpty());
    EXPECT_TRUE(data.sort.isEmpty());
    EXPECT_TRUE(data.thumbTable);
    EXPECT_TRUE(data.longTextTable);
    EXPECT_EQ(bytes.right(4).toHex(), QByteArray("00000000"));  // no grid layout yet
    // The missing data source was made for the stored driver.
    EXPECT_EQ(platform::odbc::installer::UserDataSourceDriver(QString::fromLatin1(dsn)), data.driver);

    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(theApp.m_docList, std::list<platform::framework::Document*>{doc});
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("coll"));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->m_mainSet.IsOpen());
    EXPECT_EQ(doc->m_mainSet.GetCount(), 0);
    EXPECT_EQ(ReadBytes(path), bytes);  // nothing changed, nothing written

    // A grid layout and a sort are kept through a close and an opening.
    doc->m_gridColumnOrder = {3, 1, 2};
    // The layout and the sort are assigned directly to the fields, so the document is marked as
    // modified by hand before it is asked to save.
    doc->m_gridColumnWidths = {100, 60};
    doc->m_mainSet.m_strSort = QStringLiteral("FileName DESC ");
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->SaveModified());
    doc->OnCloseDocument();
    FlushDeletes();
    EXPECT_TRUE(theApp.m_docList.empty());
    // Each array is stored as a 16-bit little-endian count followed by its values: 0300 then 3, 1,
    // 2, and 0200 then 6400 (100) and 3c00 (60). That makes 8 + 6 = 14 bytes at the end of the
    // file.
    EXPECT_EQ(ReadBytes(path).right(14).toHex(), QByteArray("0300030001000200020064003c00"));

    doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(doc->m_gridColumnOrder, (QVector<std::uint16_t>{3, 1, 2}));
    EXPECT_EQ(doc->m_gridColumnWidths, (QVector<std::uint16_t>{100, 60}));
    // The comparison is exact, so the trailing space of the sort text has to survive the file as
    // well.
    EXPECT_EQ(doc->m_mainSet.m_strSort, QStringLiteral("FileName DESC "));
    EXPECT_TRUE(doc->m_mainSet.IsOpen());
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, KesDocEngineTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

class KesDocTest : public DocumentTest {};

// The folder carries a complete portfolio marker, but the path does not end with one. The null
// m_pMaster shows that the document was opened as a collection of its own.
TEST_F(KesDocTest, ACollectionInAFolderNamedLikeAPortfolioOpens)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("(Portfolio 2020)")));
    const QString path = CreateCollection(Engine::SQLite, QStringLiteral("(Portfolio 2020)/coll"));
    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(doc->m_pMaster, nullptr);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("coll"));
    EXPECT_EQ(theApp.m_docList, std::list<platform::framework::Document*>{doc});
}

// An old file is put together by hand from the current format, then opened. The document has to
// load it and replace it on disk with the current version without waiting for a save.
TEST_F(KesDocTest, OldestVersionIsRewrittenAtOnce)
{
    const QString path = CreateCollection(Engine::SQLite);
    const CollectionFileData d = ReadData(path);
    // Version 334: the four connection texts, two ignored texts, filter, sort, the flags.
    QByteArray v334 = QByteArray::fromHex("4e010000");
    // With filter and sort empty, each takes a single length byte, so the tail to be cut off below
    // has a known size.
    CollectionFileData head = d;
    head.filter.clear();
    head.sort.clear();
    // mid(4) drops the version number. The chop then takes 14 bytes: two empty texts, two
    // four-byte flags and two empty array counts. What is left is the four connection texts, which
    // both versions store alike.
    QByteArray four = WriteCollectionFile(head).mid(4);
    four.chop(1 + 1 + 4 + 4 + 2 + 2);  // filter, sort, flags, arrays
    // The two ignored texts are "abc" (length 3) and an empty one. Empty filter and sort texts
    // follow, then the flags 1 and 0, and the file ends there because this version has no grid
    // arrays.
    v334 += four + QByteArray::fromHex("03616263" "00") + QByteArray::fromHex("00" "00") +
            QByteArray::fromHex("01000000" "00000000");
    ASSERT_TRUE(WriteBytes(path, v334));

    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(doc->m_bOldFileVersion);
    // The rewrite already happened during the opening, so nothing is left to save, although
    // m_bOldFileVersion still tells where the document came from.
    EXPECT_FALSE(doc->IsModified());
    std::uint32_t version = 0;
    const CollectionFileData now = ReadData(path, &version);
    EXPECT_EQ(version, kCollectionFileVersion);
    EXPECT_FALSE(now.longTextTable);
    EXPECT_TRUE(now.columnOrder.isEmpty());
    // The rewritten file ends with the two zero counts of the grid arrays, which the old file did
    // not have.
    EXPECT_EQ(ReadBytes(path).right(4).toHex(), QByteArray("00000000"));
}

// Every case must fail in the same way: no document returned, one message, nothing left in the
// application's list or the template's, and the file on disk unchanged.
TEST_F(KesDocTest, DamagedFilesOpenNothing)
{
    const QString good = CreateCollection(Engine::SQLite);
    const QByteArray bytes = ReadBytes(good);
    CollectionFileData unsafePath = ReadData(good);
    // A semicolon separates the items of a connect string, so this path would bring an item of its
    // own if it were placed there as it is.
    unsafePath.databasePath += QStringLiteral(";LoadExt=/tmp/x.so");
    CollectionFileData pipedDatabase = ReadData(good);
    pipedDatabase.databasePath = m_dir.filePath(QStringLiteral("pipe.db"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipedDatabase.databasePath).constData(), 0600), 0);
    // Only the lowest version byte changes: 52 01 00 00 reads as 338, a version above the current
    // one, while the rest of the content stays valid.
    QByteArray v338 = bytes;
    v338[0] = char(0x52);
    // The last four bytes are the two zero counts. They are replaced by ffff, a column count of
    // 65535 with no values behind it, so a reader that believes the count runs past the end of the
    // file.
    QByteArray hugeCount = bytes;
    hugeCount.chop(4);
    hugeCount += QByteArray::fromHex("ffff");

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"version 338", v338},
        {"huge count", hugeCount},
        {"database path with connect items", WriteCollectionFile(unsafePath)},
        {"database path naming a pipe", WriteCollectionFile(pipedDatabase)},
    };
    for (const auto& [name, content] : cases) {
        const QString path = m_dir.filePath(QStringLiteral("damaged.kes"));
        ASSERT_TRUE(WriteBytes(path, content));
        m_boxes.clear();
        EXPECT_EQ(Open(path), nullptr) << name;
        ASSERT_EQ(m_boxes.size(), 1u) << name;
        // The expected text is formatted with an empty second insertion and trimmed, so only the
        // part before the reason is compared and the reason may differ from case to case.
        EXPECT_TRUE(m_boxes[0].text.startsWith(FormatString(IDS_COLLECTION_FILE_DAMAGED, path, QString()).trimmed())) << name;
        EXPECT_TRUE(theApp.m_docList.empty()) << name;
        EXPECT_TRUE(s_pTemplate->Documents().empty()) << name;
        EXPECT_EQ(ReadBytes(path), content) << name;  // never rewritten
    }

    // A pipe or a device in place of the file is refused without being opened for reading,
    // which would wait for a writer for ever.
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.kes"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    m_boxes.clear();
    EXPECT_EQ(Open(pipe), nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.startsWith(FormatString(IDS_COLLECTION_FILE_DAMAGED, pipe, QString()).trimmed()));
    EXPECT_TRUE(theApp.m_docList.empty());

    m_boxes.clear();
    EXPECT_EQ(Open(m_dir.path()), nullptr);  // a folder: no message
    EXPECT_TRUE(m_boxes.empty());
    // A file that does not exist gets the status message, not the one for damaged files.
    EXPECT_EQ(Open(m_dir.filePath(QStringLiteral("none.kes"))), nullptr);
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_COLLECTION_FILE_STATUS, m_dir.filePath(QStringLiteral("none.kes")))});
}

// Unlike a bad database path, bad connect items, filters and sorts do not stop the opening. They
// are dropped, the records open without them, and the file is written again.
TEST_F(KesDocTest, UnsafeStoredItemsAreLeftOut)
{
    const QString path = CreateCollection(Engine::SQLite);
    CollectionFileData d = ReadData(path);
    d.connectAttributes = QStringLiteral("DRIVER=/tmp/evil.so;LoadExt=/tmp/x.so;StepAPI=0;");
    // The filter begins with a valid condition and carries a second statement after the semicolon.
    // The whole text has to go, not just its tail.
    d.filter = QStringLiteral("1 = 1; DROP TABLE KesData");
    d.sort = QStringLiteral("load_extension('/tmp/x.so')");
    ASSERT_EQ(SaveCollectionFile(path, d), CollectionFileError::None);

    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(doc->m_mainSet.m_strFilter.isEmpty());
    EXPECT_TRUE(doc->m_mainSet.m_strSort.isEmpty());
    EXPECT_TRUE(doc->m_mainSet.IsOpen());
    const CollectionFileData now = ReadData(path);  // written again without them
    EXPECT_FALSE(now.connectAttributes.contains(QLatin1String("evil")));
    EXPECT_FALSE(now.connectAttributes.contains(QLatin1String("x.so"))) << now.connectAttributes.toStdString();
    EXPECT_TRUE(now.filter.isEmpty());
    EXPECT_TRUE(now.sort.isEmpty());
}

// Made again over itself, a collection replaces its own database without a question; a file of
// the database's name that is no collection's is kept unless the user agrees.
TEST_F(KesDocTest, ANewCollectionReplacesOnlyItsOwnDatabaseUnasked)
{
    const QString path = CreateCollection(Engine::SQLite, QStringLiteral("trip"));
    ASSERT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("trip.db"))));
    m_boxes.clear();
    CreateCollection(Engine::SQLite, QStringLiteral("trip"));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
    // Opening the collection shows that the database made in place of the first one is usable, not
    // merely that no question was asked.
    ASSERT_TRUE(Open(path));
    theApp.CloseAllDocuments(false);

    QFile other(m_dir.filePath(QStringLiteral("walk.db")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a collection's");
    other.close();
    // Answering No makes OpenNewDatabase fail. The document is built by hand here so that this
    // result can be checked, and the test deletes it itself.
    m_nAnswer = platform::framework::IDNO;
    auto* doc = new CKesDoc;
    s_pTemplate->AddDocument(doc);
    PrepareConnection(*doc, Engine::SQLite);
    EXPECT_FALSE(doc->OpenNewDatabase(m_dir.filePath(QStringLiteral("walk.kes"))));
    delete doc;
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].type & platform::framework::MB_TYPEMASK, platform::framework::MB_YESNO);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("not a collection's"));
    // The refusal also has to leave no collection file behind, since such a file would point to a
    // database that was never made.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("walk.kes"))));
}

// Opening goes on asking for a data source until one works or the chooser is cancelled. Each case
// changes the stored source and driver of the same collection and lists the expected messages in
// their order.
TEST_F(KesDocTest, DataSourceIsSettledUntilChosenOrCancelled)
{
    const QString path = CreateCollection(Engine::SQLite);
    const CollectionFileData made = ReadData(path);
    // The chooser entries are the names picked, in order, and running out of them means cancel. In
    // the second case "bad[name" is invalid, "Other Gone" cannot be made for lack of a driver, and
    // the empty list then ends the opening.
    struct Case {
        const char* name;
        const char* dataSource;
        const char* driver;
        QStringList chooser;
        bool opens;
        QStringList boxes;
    } cases[] = {
        {"missing source, driver given by a path", "Gone Source", "/tmp/evil.so", {QStringLiteral("Orn Access")}, true,
         {FormatString(IDS_DATA_SOURCE_NOT_MADE, QStringLiteral("Gone Source"), QStringLiteral("/tmp/evil.so"))}},
        {"invalid name, then a missing one, then cancel", "bad[name", "", {QStringLiteral("Other Gone")}, false,
         {LoadKesString(IDS_DATA_SOURCE_INVALID),
          FormatString(IDS_DATA_SOURCE_NOT_MADE, QStringLiteral("Other Gone"), QStringLiteral(""))}},
        {"missing source made for its installed driver", "Fresh Source", "SQLite3", {}, true, {}},
    };
    for (const Case& c : cases) {
        // Each case starts again from the data as first made, because a successful opening changes
        // the stored source and driver.
        CollectionFileData d = made;
        d.dataSource = QString::fromUtf8(c.dataSource);
        d.driver = QString::fromUtf8(c.driver);
        ASSERT_EQ(SaveCollectionFile(path, d), CollectionFileError::None);
        m_boxes.clear();
        m_chooserAnswers = c.chooser;
        CKesDoc* doc = Open(path);
        EXPECT_EQ(doc != nullptr, c.opens) << c.name;
        EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
        // An answer left over would mean that the chooser was shown fewer times than the case
        // expects.
        EXPECT_TRUE(m_chooserAnswers.isEmpty()) << c.name;
        // A driver given as a path must not be registered, so no data source of this name may
        // exist after any of the cases.
        EXPECT_TRUE(platform::odbc::installer::UserDataSourceDriver(QStringLiteral("Gone Source")).isEmpty()) << c.name;
        if (!doc) {
            EXPECT_TRUE(theApp.m_docList.empty()) << c.name;
            continue;
        }
        // The file now names the driver of the source that was settled on. In the first case this
        // replaces the stored path.
        EXPECT_EQ(ReadData(path).driver, QStringLiteral("SQLite3")) << c.name;
        doc->OnCloseDocument();
        FlushDeletes();
    }
    EXPECT_EQ(platform::odbc::installer::UserDataSourceDriver(QStringLiteral("Fresh Source")), QStringLiteral("SQLite3"));
}

// A collection with two portfolios: "Best" holds record 1, "Other" record 2.
class PortfolioTest : public DocumentTest {
protected:
    // The rows go straight into the tables after the document has opened its record set, so the
    // set is opened again at the end to see both records. KesP2ID ties a record (ID) to a
    // portfolio (PID).
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_path = CreateCollection(Engine::SQLite);
        m_c = Open(m_path);
        ASSERT_TRUE(m_c);
        for (const char* sql : {"INSERT INTO KesData (ID, TAGS) VALUES (1, 511)", "INSERT INTO KesData (ID, TAGS) VALUES (2, 511)",
                                "INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')",
                                "INSERT INTO KesFols (PID, PORTFOLIO) VALUES (2, 'Other')",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (1, 1, 1)",
                                "INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (2, 2, 1)"})
            Exec(m_c, QString::fromLatin1(sql));
        ASSERT_TRUE(m_c->m_mainSet.Open());
    }

    QString m_path;
    CKesDoc* m_c = nullptr;
};

// A portfolio is a document of its own but works on its collection's database object. The
// collection keeps it in m_portfolioDocs, and the application's list holds the collection alone.
TEST_F(PortfolioTest, OpenedOnItsCollectionsConnection)
{
    // The name is matched without regard to case. The path keeps the spelling it was opened with,
    // while the title takes the stored one.
    CKesDoc* p = Open(m_path + QStringLiteral("(Portfolio best)"));
    ASSERT_TRUE(p) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(p->GetTitle(), QStringLiteral("coll - Best"));  // the name as stored
    EXPECT_EQ(p->GetPathName(), m_path + QStringLiteral("(Portfolio best)"));
    EXPECT_EQ(p->m_pMaster, m_c);
    EXPECT_EQ(p->GetRootDatabase(), &m_c->m_db);
    EXPECT_EQ(p->m_mainSet.m_lPortfolioID, 1);
    EXPECT_EQ(p->m_mainSet.GetCount(), 1);
    EXPECT_EQ(m_c->m_portfolioDocs, std::vector<CKesDoc*>{p});
    EXPECT_EQ(theApp.m_docList, std::list<platform::framework::Document*>{m_c});

    // The same portfolio under another spelling gives no second document.
    EXPECT_EQ(Open(m_path + QStringLiteral("(Portfolio Best)")), nullptr);
    EXPECT_EQ(s_pTemplate->Documents().size(), 2u);
    EXPECT_EQ(Open(m_path + QStringLiteral("(Portfolio Nothing)")), nullptr);
    // The list holds this one message only, so the refused second opening of "Best" just above was
    // silent.
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_PORTFOLIO_NOT_FOUND, QStringLiteral("Nothing"), m_path)});

    // Closing the collection closes its portfolios first.
    CKesDoc* q = Open(m_path + QStringLiteral("(Portfolio Other)"));
    ASSERT_TRUE(q);
    // The guards are taken before the close because the documents live on, marked as closing,
    // until the deferred deletes are delivered. Only after that may the plain pointers no longer
    // be used.
    QPointer<CKesDoc> pp(p), qq(q);
    m_c->OnCloseDocument();
    EXPECT_TRUE(p->IsClosing());
    EXPECT_TRUE(q->IsClosing());
    FlushDeletes();
    EXPECT_FALSE(pp);
    EXPECT_FALSE(qq);
    EXPECT_TRUE(theApp.m_docList.empty());
    EXPECT_TRUE(s_pTemplate->Documents().empty());
}

TEST_F(PortfolioTest, TheOpenListKeepsPortfoliosAfterTheirCollections)
{
    // The configuration folder has to be moved below the test's folder before the program keys are
    // opened, so that the test writes to a store of its own.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), true);
    const QString second = CreateCollection(Engine::SQLite, QStringLiteral("second"));
    ASSERT_TRUE(Open(second));
    ASSERT_TRUE(Open(m_path + QStringLiteral("(Portfolio Other)")));
    ASSERT_TRUE(Open(m_path + QStringLiteral("(Portfolio Best)")));
    theApp.SaveOpenCollections();

    platform::registry::Store store(CKesApp::UserStorePath(), true);
    QStringList stored;
    // An entry that is absent reads as "<missing>" and so differs from one stored as an empty
    // text. Unused slots must really be written empty, or entries of a longer earlier list would
    // remain.
    for (int i = 0; i < KES_MAX_REOPEN; ++i)
        stored << store.GetText({QStringLiteral("OpenDatabases")}, QStringLiteral("DB%1").arg(i)).value_or(QStringLiteral("<missing>"));
    // Both collections come first, then the portfolios in the order they were opened, with "Other"
    // before "Best", which is neither the order of their names nor that of their numbers.
    QStringList expected{m_path, second, m_path + QStringLiteral("(Portfolio Other)"), m_path + QStringLiteral("(Portfolio Best)")};
    while (expected.size() < KES_MAX_REOPEN)
        expected << QString();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(store.GetText({QStringLiteral("SafeToOpen")}, QStringLiteral("Safe")).value_or(QString()), QStringLiteral("Yes"));
}

// A hint given to one document reaches the whole family: the other portfolios, then the
// collection, with the document that was notified last. The log holds "title:hint number" for each
// view that was called.
TEST_F(PortfolioTest, HintsReachEveryDocumentOfTheCollectionInOrder)
{
    CKesDoc* p = Open(m_path + QStringLiteral("(Portfolio Best)"));
    CKesDoc* q = Open(m_path + QStringLiteral("(Portfolio Other)"));
    ASSERT_TRUE(p && q);

    CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
    // The log is shared by all recording views, so it is emptied before each step to show only
    // that step's calls.
    RecordingView::Log().clear();
    p->NotifyViews(nullptr, 0, &reload);
    EXPECT_EQ(RecordingView::Log(), (QStringList{"coll - Other:5", "coll:5", "coll - Best:5"}));
    RecordingView::Log().clear();
    m_c->NotifyViews(nullptr, 0, &reload);
    EXPECT_EQ(RecordingView::Log(), (QStringList{"coll - Best:5", "coll - Other:5", "coll:5"}));
    // The sender view itself is skipped.
    RecordingView::Log().clear();
    q->NotifyViews(q->Views().front(), 0, &reload);
    EXPECT_EQ(RecordingView::Log(), (QStringList{"coll - Best:5", "coll:5"}));

    // A record changed through a portfolio's window: its collection reads the set again, the
    // other portfolio does not.
    Exec(m_c, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (3, 511)"));
    // Record 3 joins "Other" behind the documents' backs. From here a count tells whether a set
    // was read again: a fresh read gives 3 for the collection and 2 for "Other", a stale one 2 and
    // 1.
    Exec(m_c, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (3, 2, 2)"));
    CRangeHint changed(HINT_RECORD_CHANGED, 1, 1);
    p->NotifyViews(p->Views().front(), 0, &changed);
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 3);
    EXPECT_EQ(q->m_mainSet.GetCount(), 1);
    EXPECT_EQ(p->m_mainSet.GetCount(), 1);
    // Through the collection's window: every portfolio reads again.
    m_c->NotifyViews(m_c->Views().front(), 0, &changed);
    EXPECT_EQ(q->m_mainSet.GetCount(), 2);
    // Without a sender nothing is read again.
    Exec(m_c, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (4, 511)"));
    m_c->NotifyViews(nullptr, 0, &changed);
    // The table holds four records by now, so a count of 3 shows that the set was left as it was.
    EXPECT_EQ(m_c->m_mainSet.GetCount(), 3);
}

TEST_F(PortfolioTest, RenamedAndDeletedPortfolios)
{
    CKesDoc* p = Open(m_path + QStringLiteral("(Portfolio Best)"));
    CKesDoc* q = Open(m_path + QStringLiteral("(Portfolio Other)"));
    ASSERT_TRUE(p && q);
    // With two windows on the portfolio, the test shows that a deletion closes the document with
    // all its frames and not just one of them.
    auto* second = s_pTemplate->CreateNewFrame(p);  // a second window of the portfolio
    s_pTemplate->InitialUpdateFrame(second, p);
    ASSERT_EQ(p->Frames().size(), 2u);

    // The tables are changed directly, so the open documents learn of it only through the hint
    // sent below. Portfolios are found again by their PID, which is how the renamed one survives.
    Exec(m_c, QStringLiteral("UPDATE KesFols SET PORTFOLIO = 'Renamed' WHERE PID = 2"));
    Exec(m_c, QStringLiteral("DELETE FROM KesFols WHERE PID = 1"));
    QPointer<CKesDoc> pp(p);
    CRangeHint portfolios(HINT_PORTFOLIO_CHANGED, HINT_ALL, HINT_ALL);
    RecordingView::Log().clear();
    m_c->NotifyViews(nullptr, 0, &portfolios);

    // The deleted one closed with both its windows, the others took the hint.
    EXPECT_TRUE(p->IsClosing());
    EXPECT_TRUE(p->Frames().empty());
    EXPECT_EQ(m_c->m_portfolioDocs, std::vector<CKesDoc*>{q});
    EXPECT_EQ(RecordingView::Log(), (QStringList{"coll - Other:17", "coll:17"}));
    // The path follows the new name while the title is expected to stay, which is also why the log
    // above and below still shows "coll - Other".
    EXPECT_EQ(q->GetPathName(), m_path + QStringLiteral("(Portfolio Renamed)"));
    EXPECT_EQ(q->GetTitle(), QStringLiteral("coll - Other"));
    FlushDeletes();
    EXPECT_FALSE(pp);

    // Sent to the surviving portfolio, the hint still reaches the collection.
    RecordingView::Log().clear();
    q->NotifyViews(nullptr, 0, &portfolios);
    EXPECT_EQ(RecordingView::Log(), (QStringList{"coll:17", "coll - Other:17"}));
}

TEST_F(KesDocTest, CloseWhileAnOperationRunsWaitsForIt)
{
    const QString path = CreateCollection(Engine::SQLite);
    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc);
    // Being busy is derived from the main window's progress display, so a real frame is needed.
    // Showing a progress of 0 of 10 is what makes IsBusy true.
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME) && frame->OnCreate());
    theApp.m_pMainWnd = frame;
    frame->SetProgress(0, 10, true);
    ASSERT_TRUE(theApp.IsBusy());

    // The refusal count is static and would otherwise carry over from earlier closes. The abort
    // flag is cleared in every round to show that each refusal sets it anew.
    CKesDoc::ResetBusyRefusals();
    for (int i = 0; i < KES_BUSY_CLOSE_REFUSALS; ++i) {
        theApp.m_bAbort = false;
        EXPECT_FALSE(doc->SaveModified()) << i;
        EXPECT_TRUE(theApp.m_bAbort) << i;
    }
    EXPECT_TRUE(doc->SaveModified());  // the sixth goes through
    EXPECT_EQ(CKesDoc::BusyRefusals(), KES_BUSY_CLOSE_REFUSALS);

    // The close itself waits until the operation has ended.
    theApp.m_bAbort = false;
    // Even after SaveModified has agreed, the close is only noted as pending and the operation is
    // asked to stop. The record set stays open meanwhile, since the running operation may still be
    // using it.
    doc->OnCloseDocument();
    EXPECT_FALSE(doc->IsClosing());
    EXPECT_TRUE(doc->IsClosePending());
    EXPECT_TRUE(theApp.m_bAbort);
    EXPECT_TRUE(doc->m_mainSet.IsOpen());
    doc->OnIdle();
    EXPECT_FALSE(doc->IsClosing());
    // Taking the progress away ends the busy state. The application's idle call then carries out
    // the pending close, which the document's own idle call could not do while busy.
    frame->SetProgress(-1, -1, false);
    theApp.OnIdle(0);
    EXPECT_TRUE(doc->IsClosing());
    EXPECT_TRUE(theApp.m_docList.empty());

    // The application object outlives the test, so it must let go of the frame before the frame is
    // deleted, and the abort flag must not stay set for the tests that follow.
    theApp.m_pMainWnd = nullptr;
    delete frame;
    theApp.m_bAbort = false;
}

TEST_F(KesDocTest, OtherUsersChangesAreNoticedAtIdleTime)
{
    const QString path = CreateCollection(Engine::PostgreSQL);
    CKesDoc* doc = Open(path);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    ASSERT_TRUE(doc->m_db.m_bServerMode);
    // The last check is moved back so that this idle call is due at once. Without a stamp learned
    // here, the later check would have nothing to compare the other user's stamp with.
    doc->m_dwLastChangeCheck = static_cast<std::uint32_t>(ChangeStampNow()) - 4000;
    doc->OnIdle();  // the first check learns the stamp
    RecordingView::Log().clear();

    // Another user writes a change stamp.
    CCollectionDatabase other;
    other.m_strDataSource = doc->m_db.m_strDataSource;
    other.m_strConnectAttributes = doc->m_db.m_strConnectAttributes;
    other.m_strDriver = doc->m_db.m_strDriver;
    ASSERT_TRUE(other.Connect());
    {
        CKesSet set(&other);
        ASSERT_TRUE(set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
        set.CheckForChanges();  // learns the stamp the document wrote
        set.NotifyChange();
    }

    // With the last check set to now, no time has passed, so the change must go unnoticed although
    // it is already in the database.
    doc->m_dwLastChangeCheck = static_cast<std::uint32_t>(ChangeStampNow());
    doc->OnIdle();  // too soon
    EXPECT_TRUE(RecordingView::Log().isEmpty());
    // One more than the interval makes the check due without waiting for real time to pass.
    doc->m_dwLastChangeCheck = static_cast<std::uint32_t>(ChangeStampNow()) - KES_CHANGE_CHECK_INTERVAL - 1;
    doc->OnIdle();
    // First the database hint; the files-changed notice of every collection follows.
    ASSERT_FALSE(RecordingView::Log().isEmpty());
    EXPECT_EQ(RecordingView::Log().first(), QStringLiteral("coll:19"));
}
