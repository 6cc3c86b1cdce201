/*
 * Builds, before each test, a small picture collection on the engine the test parameter names, and
 * hands out export objects preset for it. SetUp connects and creates the schema, then writes the
 * picture files and their rows, and only then opens record sets to add what the plain INSERTs
 * leave out. NewExport takes the caption column SetUp has found, so it belongs after SetUp. A
 * failed ASSERT in Write or Exec leaves just that helper: SetUp goes on, but googletest then skips
 * the test body.
 */
#include "SiteTestSupport.h"

#include "tests/media/MediaTestSupport.h"
#include "tests/support/OdbcSandbox.h"
#include "tests/support/PostgresServer.h"

#include "database/CollectionSchema.h"
#include "database/Info.h"
#include "database/KesSet.h"
#include "media/ImageError.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>

namespace kes::test {

namespace {
// The comma operator runs OdbcSandboxUserIni for its effect during static initialisation, so
// before SetUp can connect; true is just a value to store.
[[maybe_unused]] const bool g_sandboxReady = (OdbcSandboxUserIni(), true);
}

// googletest appends this to the test name, where it accepts only letters, digits and underscores.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

QByteArray SiteTest::Read(const QString& path)
{
    QFile f(path);
    // The marker tells a file that can't be opened from one that is there but empty, which reads
    // as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void SiteTest::Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void SiteTest::Exec(const QString& sql)
{
    ASSERT_TRUE(m_db->Execute(sql)) << sql.toStdString() << CCollectionDatabase::LastError().toStdString();
}

QStringList SiteTest::SiteFiles() const
{
    QStringList files;
    QDirIterator it(Site(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(Site()).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to compare equal from run to run.
    files.sort();
    return files;
}

void SiteTest::SetUp()
{
    ExportTestHome::SetUp();
    CHTMLExport().InstallDefaultTemplates();
    m_db = std::make_unique<CCollectionDatabase>();
    if (GetParam() == Engine::SQLite) {
        m_db->m_strDriver = QStringLiteral("SQLite3");
        m_db->m_strConnectAttributes = QStringLiteral("DRIVER={SQLite3};");
        m_db->m_strDatabasePath = m_home.filePath("collection.db");
    } else {
        QString error;
        PostgresServer* server = PostgresServer::Shared(&error);
        ASSERT_TRUE(server) << error.toStdString();
        m_db->m_strDriver = QStringLiteral("PostgreSQL Unicode");
        m_db->m_strConnectAttributes = server->ConnectItems();
    }
    ASSERT_TRUE(m_db->Connect()) << CCollectionDatabase::LastError().toStdString();
    FieldLayout layout;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
    ASSERT_TRUE(m_db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();

    struct File {
        QString path;
        int width, height;
        int tags = TAGS_NEW_RECORD;
    };
    std::vector<File> files;
    // i counts from 0 but record IDs from 1: p3.jpg belongs to ID 4. The rows, keywords, paths and
    // thumbnails below use the ID.
    for (int i = 0; i < 24; ++i) {
        File f{Source(QStringLiteral("p%1.jpg").arg(i)), 60, 40};
        switch (i) {
        // Only the rotation bits are replaced by 90; the other bits of TAGS_NEW_RECORD stay.
        case 3: f.width = 650; f.height = 600; f.tags = (TAGS_NEW_RECORD & ~TAGS_ROTATION_MASK) | 90; break;
        // Assigning a whole File, here and in the cases below, leaves tags at its default,
        // TAGS_NEW_RECORD.
        case 4: f = {Source(QStringLiteral("p4.gif")), 50, 30}; break;
        case 5: f = {Source(QStringLiteral("a/clip.avi")), 100, 100}; break;
        case 6: f = {Source(QStringLiteral("b/clip.avi")), 100, 100}; break;
        case 7: f = {Source(QStringLiteral("gone.jpg")), 60, 40}; break;
        case 8: f = {Source(QStringLiteral("p8.png")), 800, 700}; break;
        default: break;
        }
        // GIF goes through WriteImage because Qt reads GIF but has no writer for it.
        if (i == 4)
            ASSERT_TRUE(WriteImage(f.path, Picture(f.width, f.height), IMG_FORMAT_GIF));
        else if (i == 5 || i == 6)
            Write(f.path, QByteArray("movie ") + QByteArray::number(i));
        else if (i == 9)
            ASSERT_TRUE(WriteBytes(f.path, JpegWithExif(Picture(f.width, f.height), OrientationTiff(6))));
        else if (i != 7) {
            // i = 0 comes here first and creates src/, so the folder exists by the time 4 and 9
            // take their own branches. 7 writes no file, yet still gets a row and a path.
            QDir().mkpath(QFileInfo(f.path).absolutePath());
            ASSERT_TRUE(Picture(f.width, f.height).save(f.path));
        }
        const QString title = QStringLiteral("Title %1").arg(i);
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS, ImageWidth, ImageHeight, BitsPerPixel, Field1, Field2) "
                            "VALUES (%1, %2, %3, %4, 24, '%5', 'Place %6')")
                 .arg(i + 1).arg(f.tags).arg(f.width).arg(f.height).arg(title).arg(i));
        files.push_back(f);
    }
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea')"));
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (2, 'Sun')"));
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (3, 'apple,pie')"));
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (4, 'hidden')"));
    // Each pair is record ID and KID: {3, 3} gives 'apple,pie' to p2.jpg.
    for (auto [id, kid] : {std::pair{2, 1}, {3, 1}, {4, 2}, {3, 3}, {24, 4}})
        Exec(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, %2)").arg(id).arg(kid));

    // Opened after the INSERTs, since a snapshot holds the rows found when it opens.
    CKesSet set(m_db.get());
    ASSERT_TRUE(set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")))
        << set.LastError().toStdString();
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(set.WritePath(i + 1, files[size_t(i)].path));
    QImage still(32, 24, QImage::Format_RGB32);
    still.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    still.save(&buffer, "JPG");
    ASSERT_TRUE(set.WriteThumbnail(6, jpeg.constData(), jpeg.size()));
    ASSERT_TRUE(set.WriteThumbnail(7, jpeg.constData(), jpeg.size()));
    const QByteArray description("<b>bold</b>");
    // The length counts the closing zero byte too: 11 characters, 12 bytes. QByteArray keeps that
    // byte behind its data.
    ASSERT_TRUE(set.WriteDescription(1, description.constData(), int(description.size()) + 1));
    m_nCaptionColumn = set.FindColumn(QStringLiteral("Field1"));
    ASSERT_GT(m_nCaptionColumn, 0);
    // ID 3 is p2.jpg. The order matters: move to the record, Edit, set the text, then Update to
    // write it.
    ASSERT_TRUE(set.MoveToID(3));
    set.Edit();
    ASSERT_TRUE(set.SetFieldText(m_nCaptionColumn, QStringLiteral("Comma, \"quoted\"\nline")));
    ASSERT_TRUE(set.Update());
    set.Column(m_nCaptionColumn)->m_strLabel = QStringLiteral("Title");
    ASSERT_TRUE(set.SaveFieldSettings());
    set.Close();

    CInfo info(m_db.get());
    ASSERT_TRUE(info.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo")));
    for (auto [kind, text] : {std::pair{KIND_COLLECTION_NAME, "My <Birds>"}, {KIND_COLLECTION_INFO, "About\nus"}}) {
        info.AddNew();
        info.m_ID = 0;
        info.m_KIND = kind;
        info.m_DATA = 0;
        info.m_NAME = QString();
        info.SetTextValue(QString::fromUtf8(text));
        info.Update();
    }
    info.Close();

    // ID 24 stays out of the list, though its row, file and keyword exist.
    for (int i = 1; i <= 23; ++i)
        m_list.Add(i);
}

void SiteTest::TearDown()
{
    // The reverse of SetUp: the database object goes before the base class tears down.
    m_db.reset();
    ExportTestHome::TearDown();
}

std::unique_ptr<CHTMLExport> SiteTest::NewExport()
{
    auto e = std::make_unique<CHTMLExport>();
    e->m_strWebRoot = m_home.filePath("www");
    e->m_strDestinationPath = Site(QStringLiteral("default.htm"));
    e->m_strThumbTemplateFile = TemplateFolder() + QStringLiteral("Thumbnails.htt");
    e->m_strRITemplateFile = TemplateFolder() + QStringLiteral("InfoSheet.htt");
    e->m_strFITemplateFile = TemplateFolder() + QStringLiteral("LargeImage.htt");
    e->m_strSearchPageTemplate = TemplateFolder() + QStringLiteral("Search.htt");
    e->m_strCGIPath = m_home.filePath("cgi-bin");
    e->m_nHorizontalCaption = m_nCaptionColumn;
    e->m_bLaunchBrowser = 0;
    // Every export writes its settings back, so nothing of an earlier one is left to chance.
    e->m_strCGI = QStringLiteral("Kes.cgi");
    e->m_strMCGI = QStringLiteral("KesM.cgi");
    e->m_nTableWidth = 5;
    e->m_nTableHeight = 4;
    e->m_nLinkType = 0;
    e->m_bSearchEngine = e->m_bMavletMaker = e->m_bOverwriteTableDimensions = 0;
    e->m_bSeparatePages = 1;
    e->m_bKeywordLine = e->m_bKeywordTable = 0;
    e->m_bKeywordList = 1;
    e->m_bRecompressJPG = e->m_bRecompressGIF = 0;
    QDir().mkpath(e->m_strCGIPath);
    return e;
}

}  // namespace kes::test
