/*
 * Generates whole web sites from a small set of records and checks the files on disk, byte for
 * byte where the content is fixed. Each site test takes a fresh export from NewExport, changes a
 * few options, calls GenerateSite and then reads the result through SiteFiles, Site and Read. The
 * expected numbers hang together: there are 23 records, a table of 5 x 4 unless the template
 * declares another, and file names that carry the record's position as eight hexadecimal digits.
 * Further tests cover the bundled card, failing runs, and the path and quoting helpers, which need
 * no database.
 */
#include "SiteTestSupport.h"
#include "app/KesApp.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

using namespace kes::test;

namespace {

int Count(const QByteArray& text, const char* what)
{
    return int(text.count(what));
}

// Finds a line feed with no carriage return before it. The second alternative is for a line feed
// at the very start, where there is no character for the first to match. A carriage return on its
// own is not noticed.
bool CrLfOnly(const QByteArray& text)
{
    return !QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("[^\r]\n|^\n")));
}

// The pattern may match anywhere in the name, so callers anchor it with ^ to tell "ti/" or
// "default" at the start from the same letters further on.
QStringList Filtered(const QStringList& files, const QString& pattern)
{
    return files.filter(QRegularExpression(pattern));
}

// Pages hold 5 x 4 = 20 records, so positions 0 to 19 are on default.htm and 20 to 22 on
// default1.htm. The names are hexadecimal: 00000014 is position 20, the first on the second page,
// and 00000016 is position 22, the last.
TEST_P(SiteTest, StaticSiteWithFullImages)
{
    auto e = NewExport();
    e->m_nLinkType = 1;
    ASSERT_TRUE(e->GenerateSite(m_db.get(), m_list)) << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
    const QStringList files = SiteFiles();

    // 23 records in a 5 x 4 table: two pages, the second showing 3 records.
    EXPECT_EQ(Filtered(files, QStringLiteral("^default")), (QStringList{QStringLiteral("default.htm"), QStringLiteral("default1.htm")}));
    const QByteArray first = Read(Site(QStringLiteral("default.htm")));
    const QByteArray second = Read(Site(QStringLiteral("default1.htm")));
    EXPECT_EQ(Count(first, "<td>"), 20);
    EXPECT_EQ(Count(second, "<td>"), 3);
    EXPECT_TRUE(CrLfOnly(first));
    EXPECT_TRUE(first.contains("<title>My &lt;Birds&gt;</title>"));
    EXPECT_TRUE(first.contains("Comma, &quot;quoted&quot;<br>\r\nline"));
    EXPECT_TRUE(first.contains("<a href=\"default1.htm\">Next page</a>"));
    EXPECT_TRUE(second.contains("<a href=\"fi/00000014.htm\"><img src=\"ti/00000014.jpg\" width=96 height=64 alt=\"\"></a>"));

    // Thumbnails and full images for every record with a file; the record without one has none.
    EXPECT_EQ(Filtered(files, QStringLiteral("^ti/")).size(), 22);
    // Position 7 is the record without a file. It still takes a cell in the table, which is why
    // the pages count 23 cells but there are 22 thumbnails.
    EXPECT_FALSE(files.contains(QStringLiteral("ti/00000007.jpg")));
    EXPECT_TRUE(Filtered(files, QStringLiteral("^fi/00000007")).isEmpty());
    EXPECT_EQ(Read(Site(QStringLiteral("fi/00000000.jpg"))), Read(Source(QStringLiteral("p0.jpg"))));  // copied
    EXPECT_TRUE(files.contains(QStringLiteral("fi/00000004.gif")));
    // Movies of the same name keep apart, and get no full-image page.
    EXPECT_EQ(Read(Site(QStringLiteral("fi/00000005.avi"))), "movie 5");
    // Naming by position, not by source name, is what keeps the two movies from overwriting each
    // other.
    EXPECT_EQ(Read(Site(QStringLiteral("fi/00000006.avi"))), "movie 6");
    EXPECT_FALSE(files.contains(QStringLiteral("fi/00000005.htm")));
    EXPECT_TRUE(first.contains("<a href=\"fi/00000005.avi\">"));
    EXPECT_EQ(QImage(Site(QStringLiteral("ti/00000005.jpg"))).size(), QSize(32, 24));  // the stored thumbnail
    // A turned JPEG is recompressed even with recompression off, so file and page agree; a PNG is
    // fitted into the image box by the smaller ratio.
    EXPECT_EQ(QImage(Site(QStringLiteral("fi/00000003.jpg"))).size(), QSize(443, 480));
    EXPECT_EQ(QImage(Site(QStringLiteral("ti/00000003.jpg"))).size(), QSize(88, 96));
    EXPECT_TRUE(Read(Site(QStringLiteral("fi/00000003.htm"))).contains("width=443 height=480"));
    EXPECT_EQ(QImage(Site(QStringLiteral("fi/00000008.jpg"))).size(), QSize(548, 480));
    // So is a JPEG its EXIF orientation turns.
    EXPECT_NE(Read(Site(QStringLiteral("fi/00000009.jpg"))), Read(Source(QStringLiteral("p9.jpg"))));
    // Turned but not enlarged: 40 x 60 stays well below the 480 that the larger pictures reach.
    EXPECT_EQ(QImage(Site(QStringLiteral("fi/00000009.jpg"))).size(), QSize(40, 60));
    const QByteArray page = Read(Site(QStringLiteral("fi/00000000.htm")));
    EXPECT_TRUE(page.contains("<img src=\"00000000.jpg\" width=60 height=40 alt=\"Title 0\">"));
    EXPECT_TRUE(page.contains("<a href=\"../default.htm\">Index</a>"));
    // The Index link leads back to the page that shows the record: 22 / 20 = 1, so default1.htm.
    // The "../" is needed because these pages lie in the fi folder.
    EXPECT_TRUE(Read(Site(QStringLiteral("fi/00000016.htm"))).contains("<a href=\"../default1.htm\">Index</a>"))
        << Read(Site(QStringLiteral("fi/00000016.htm"))).toStdString();

    // The collection name stands here as typed, while the HTML title has it escaped.
    EXPECT_EQ(Read(Site(QStringLiteral("kesweb.ini"))),
              "Caption = Title\r\nCollection Name = My <Birds>\r\nTable Width = 5\r\nTable Height = 4\r\n"
              "Script Name = Kes.cgi\r\nMavlet Script Name = KesM.cgi\r\n");
    EXPECT_EQ(Read(Site(QStringLiteral("kesweb.css"))), Read(TemplateFolder() + QStringLiteral("kesweb.css")));
    EXPECT_FALSE(files.contains(QStringLiteral("records.csv")));
}

// A template can declare its own table. At 3 x 3 the 23 records need three pages of 9, 9 and 5;
// with overwriting on, the export's 5 x 4 wins and two pages are enough.
TEST_P(SiteTest, TableDeclaredByTheTemplateUnlessOverwritten)
{
    QByteArray tpl = Read(TemplateFolder() + QStringLiteral("Thumbnails.htt"));
    tpl.replace("<head>", "<head><META NAME=\"KES.TABLEWIDTH\" CONTENT=\"3\">\n<META NAME=\"KES.TABLEHEIGHT\" CONTENT=\"3\">");
    Write(TemplateFolder() + QStringLiteral("Three.htt"), tpl);
    for (bool overwrite : {false, true}) {
        // Pages left from the first round would be listed in the second: default2.htm would still
        // be there when two pages are expected.
        QDir(Site()).removeRecursively();
        auto e = NewExport();
        e->m_strThumbTemplateFile = TemplateFolder() + QStringLiteral("Three.htt");
        e->m_bOverwriteTableDimensions = overwrite;
        ASSERT_TRUE(e->GenerateSite(m_db.get(), m_list));
        const QStringList files = SiteFiles();
        const QStringList pages = Filtered(files, QStringLiteral("^default"));
        if (overwrite) {
            EXPECT_EQ(pages.size(), 2);
        } else {
            EXPECT_EQ(pages, (QStringList{QStringLiteral("default.htm"), QStringLiteral("default1.htm"), QStringLiteral("default2.htm")}));
            EXPECT_EQ(Count(Read(Site(QStringLiteral("default1.htm"))), "<td>"), 9);
            EXPECT_EQ(Count(Read(Site(QStringLiteral("default2.htm"))), "<td>"), 5);
            // The settings file must carry the table really used, not the 5 x 4 of the export's
            // options.
            EXPECT_TRUE(Read(Site(QStringLiteral("kesweb.ini"))).contains("Table Width = 3\r\nTable Height = 3\r\n"));
        }
        // No link: thumbnails only.
        EXPECT_TRUE(Filtered(files, QStringLiteral("^fi/")).isEmpty());
        EXPECT_EQ(Filtered(files, QStringLiteral("^ti/")).size(), 22);
    }
}

// With separate pages off, the table pages become sections of default.htm, and links between them
// turn into anchors such as #page1. Position 22 falls in section 22 / 20 = 1.
TEST_P(SiteTest, OnePageFileWithRecordPages)
{
    auto e = NewExport();
    e->m_bSeparatePages = 0;
    e->m_nLinkType = 2;
    ASSERT_TRUE(e->GenerateSite(m_db.get(), m_list));
    const QStringList files = SiteFiles();
    EXPECT_EQ(Filtered(files, QStringLiteral("^default")), QStringList{QStringLiteral("default.htm")});
    const QByteArray index = Read(Site(QStringLiteral("default.htm")));
    EXPECT_TRUE(index.contains("<a id=\"page0\"></a>"));
    EXPECT_TRUE(index.contains("<a id=\"page1\"></a>"));
    EXPECT_EQ(Count(index, "<td>"), 23);
    EXPECT_TRUE(index.contains("<a href=\"#page1\">Next page</a>"));
    // Unlike thumbnails, record pages need no picture, so the record without a file has one too:
    // 23, not 22. The pattern leaves out default.htm, which is not eight hexadecimal digits.
    EXPECT_EQ(Filtered(files, QStringLiteral("^[0-9a-f]{8}\\.htm$")).size(), 23);
    const QByteArray record = Read(Site(QStringLiteral("00000002.htm")));
    EXPECT_TRUE(CrLfOnly(record));
    EXPECT_TRUE(record.contains("<a href=\"00000001.htm\">Previous</a> <a href=\"default.htm#page0\">Index</a> <a href=\"00000003.htm\">Next</a>"));
    // The comma belongs to the keyword, so "apple,pie" must stay one list entry.
    EXPECT_TRUE(record.contains("<li>apple,pie</li>"));
    EXPECT_TRUE(record.contains("<li>sea</li>"));
    EXPECT_TRUE(Read(Site(QStringLiteral("00000000.htm"))).contains("&lt;b&gt;bold&lt;/b&gt;"));
    EXPECT_TRUE(Read(Site(QStringLiteral("00000016.htm"))).contains("<a href=\"default.htm#page1\">Index</a>"));
    EXPECT_TRUE(Filtered(files, QStringLiteral("^fi/")).isEmpty());
}

// In a search site the record and image pages are made on request from the .htx templates and the
// CSV data, so link type 2 leaves no ready-made record pages. The server program is taken from the
// template folder and has to be there before GenerateSite runs.
TEST_P(SiteTest, SearchSiteDataFiles)
{
    Write(TemplateFolder() + QStringLiteral("Kes.cgi"), "#!/bin/sh\n");
    auto e = NewExport();
    e->m_bSearchEngine = 1;
    e->m_nLinkType = 2;
    e->m_bKeywordTable = 1;
    e->m_bKeywordLine = 1;
    ASSERT_TRUE(e->GenerateSite(m_db.get(), m_list)) << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(e->m_bKeywordTable, 1);
    EXPECT_EQ(e->m_bKeywordLine, 1);
    const QStringList files = SiteFiles();
    for (const char* name : {"default.htm", "template.htx", "fi.htx", "ri.htx", "records.csv", "keywords.csv", "cinfo.txt",
                             "kesweb.ini", "keyA.htm", "keyZ.htm", "lt/00000016.txt", "fi/00000000.jpg", "ti/00000016.jpg"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(Filtered(files, QStringLiteral("^fi/.*\\.htm$")).isEmpty());
    EXPECT_TRUE(Filtered(files, QStringLiteral("^[0-9a-f]{8}\\.htm$")).isEmpty());
    EXPECT_EQ(Read(m_home.filePath("cgi-bin/Kes.cgi")), "#!/bin/sh\n");

    // Each line is a keyword and the positions of its records, closed by a comma. The first line
    // lists all 23 positions under the name the search form uses for everything. Sorting ignores
    // case, so "sea" comes before "Sun".
    EXPECT_EQ(Read(Site(QStringLiteral("keywords.csv"))),
              "--all images--,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,\n"
              "\"apple,pie\",2,\nsea,1,2,\nSun,3,\n");
    const QList<QByteArray> lines = Read(Site(QStringLiteral("records.csv"))).split('\n');
    // Two header lines, 23 records, one more line for the break inside record 2 and the empty
    // piece after the last line feed: 27. Record 0 is therefore at index 2, record 2 covers 4 and
    // 5, and from record 3 on the index is the position plus 3.
    ASSERT_EQ(lines.size(), 2 + 23 + 2);  // the quoted line break splits record 2
    EXPECT_TRUE(lines[0].startsWith("__FullImageName,__ThumbImageName,__RecordInfoName,__LongTextName,__ThumbWidth,"
                                    "__ThumbHeight,__ImageWidth,__ImageHeight,"));
    EXPECT_FALSE(lines[0].toUpper().contains(",TAGS,"));
    const int field1 = int(lines[0].toLower().split(',').indexOf("field1"));  // engines may fold names
    // The eight built-in columns take indexes 0 to 7, so a field of the database must come after
    // them.
    ASSERT_GT(field1, 7);
    EXPECT_EQ(lines[1].split(',').value(field1), "Title");
    // The second line gives the captions of the columns in the first, so both need the same number
    // of commas.
    EXPECT_EQ(lines[1].count(','), lines[0].count(','));
    EXPECT_TRUE(lines[2].startsWith("00000000.jpg,00000000.jpg,00000000.htm,00000000.txt,96,64,60,40,"));
    EXPECT_TRUE(lines[4].startsWith("00000002.jpg,00000002.jpg,00000002.htm,00000002.txt,96,64,60,40,"));
    EXPECT_TRUE(lines[4].contains(",\"Comma, \"\"quoted\"\""));
    EXPECT_TRUE(lines[5].startsWith("line\",Place 2,")) << lines[5].toStdString();
    // The keywords close the line as separate values, in place of the TAGS column that the header
    // leaves out. One that holds a comma is quoted.
    EXPECT_TRUE(lines[5].endsWith(",\"apple,pie\",sea,")) << lines[5].toStdString();
    // The same sizes as the files of the static site: 88 x 96 for the thumbnail and 443 x 480 for
    // the turned picture.
    EXPECT_TRUE(lines[6].startsWith("00000003.jpg,00000003.jpg,00000003.htm,00000003.txt,88,96,443,480,"));
    EXPECT_TRUE(lines[6].endsWith(",Sun,"));
    EXPECT_TRUE(lines[7].startsWith("00000004.gif,"));
    EXPECT_TRUE(lines[8].startsWith("00000005.avi,00000005.jpg,00000005.htm,00000005.txt,96,96,100,100,"));
    EXPECT_TRUE(lines[10].startsWith("00000007.jpg,"));

    EXPECT_EQ(Read(Site(QStringLiteral("lt/00000000.txt"))), "&lt;b&gt;bold&lt;/b&gt;");
    EXPECT_EQ(Read(Site(QStringLiteral("lt/00000001.txt"))), "");
    EXPECT_EQ(Read(Site(QStringLiteral("cinfo.txt"))), "About<br>\nus");
    const QByteArray search = Read(Site(QStringLiteral("default.htm")));
    // The bracketed names must come through unreplaced, as the server fills them in when the page
    // is requested.
    EXPECT_TRUE(search.contains("<form action=\"http://[Kes.ServerName]/cgi-bin/Kes.cgi\" method=\"get\">"));
    EXPECT_TRUE(search.contains("<option value=\"--all images--\">"));
    EXPECT_TRUE(search.contains("<input type=\"text\""));
    EXPECT_TRUE(search.contains("<a href=\"keyA.htm\">A</a>"));
    const QByteArray keyS = Read(Site(QStringLiteral("keyS.htm")));
    // A letter page ignores case, so "sea" and "Sun" share the page for S.
    EXPECT_TRUE(keyS.contains("<option value=\"sea\">") && keyS.contains("<option value=\"Sun\">"));
    EXPECT_FALSE(keyS.contains("apple") || keyS.contains("keyA.htm") || keyS.contains("<input type=\"text\""));
    EXPECT_TRUE(Read(Site(QStringLiteral("keyA.htm"))).contains("<option value=\"apple,pie\">"));
    const QByteArray server = Read(Site(QStringLiteral("template.htx")));
    // The server program sends this page from its own address, so without a base the relative
    // links to thumbnails would not lead to the site folder.
    EXPECT_TRUE(server.contains("<base href=\"http://[Kes.ServerName][Kes.Html.Folder]/\">\r\n"));
    EXPECT_TRUE(server.contains("<%if Kes.Table EQ 1%>\r\n"));
    EXPECT_TRUE(server.contains("[Kes.Html.ThumbnailFile]"));
    EXPECT_TRUE(Read(Site(QStringLiteral("ri.htx"))).contains("[Kes.ImageDescription]"));
}

// The site's card is made with the export's own card engine, whose path and counter must come back
// unchanged. The stored name ends in 05 like the counter, so an ordinary card would have moved the
// counter to 06.
TEST_P(SiteTest, CardSiteGetsItsOwnCardAndTheCardProgramFiles)
{
    for (const char* name : {"KesM.cgi", "reply.htm", "mistake.htm"})
        Write(TemplateFolder() + QLatin1String(name), QByteArray("file ") + name);
    const QString storedCard = m_home.filePath("cards/Mavlet05.exe");
    {
        auto e = NewExport();
        e->m_mavEngine.m_strPath = storedCard;
        e->m_mavEngine.m_strCounter = QStringLiteral("05");
        e->m_bMavletMaker = 1;
        // A list without movies, as a card holds pictures only; the full list is refused in the
        // failure table below.
        CRecordIDList pictures;
        for (int id : {1, 2, 4})
            pictures.Add(id);
        ASSERT_TRUE(e->GenerateSite(m_db.get(), pictures)) << Boxes().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(e->m_mavEngine.m_strPath, storedCard);
        EXPECT_EQ(e->m_mavEngine.m_strCounter, QStringLiteral("05"));
    }
    const QStringList files = SiteFiles();
    for (const char* name : {"mavlet.exe", "reply.htm", "mistake.htm"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(QFileInfo(Site(QStringLiteral("pool"))).isDir());
    EXPECT_EQ(Read(m_home.filePath("cgi-bin/KesM.cgi")), "file KesM.cgi");
    const QByteArray card = Read(Site(QStringLiteral("mavlet.exe")));
    ASSERT_GT(card.size(), 4);
    // The last four bytes of a card give the size of the player, and so the place where the card
    // data starts. The two size checks keep the reads at the end and at this offset inside the
    // file.
    const qsizetype player = qFromLittleEndian<quint32>(card.constData() + card.size() - 4);
    ASSERT_LT(player + 12, card.size());
    EXPECT_EQ(card.mid(player, 8), "MAV_CARD");
    EXPECT_EQ(qFromLittleEndian<quint32>(card.constData() + player + 8), 3u);  // three pictures
    EXPECT_TRUE(QFileInfo(Site(QStringLiteral("mavlet.exe"))).isExecutable());
    EXPECT_FALSE(QFile::exists(storedCard));
    // The stored card path is written back as it was.
    EXPECT_EQ(theApp.GetProfileString(QString::fromLatin1(CMavEngine::kSection), QStringLiteral("Mav Path")), storedCard);
}

TEST_P(SiteTest, FailuresAreReportedAndNeverSucceed)
{
    std::vector<QString> shown;
    int answer = platform::framework::IDOK;
    // The handler holds references to both locals, so changing `answer` later in the test changes
    // the reply without setting a new handler.
    platform::framework::SetMessageBoxHandler([&](const platform::framework::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return answer;
    });
    // Gives a text even when no box was shown, since back() on an empty vector is undefined.
    const auto lastBox = [&shown] { return shown.empty() ? std::string("<none>") : shown.back().toStdString(); };
    struct Row {
        const char* what;
        std::function<void(CHTMLExport&)> setup;
        const char* message;
    } rows[] = {
        {"missing template", [this](CHTMLExport& e) { e.m_strThumbTemplateFile = TemplateFolder() + QStringLiteral("none.htt"); },
         "The template could not be loaded:"},
        {"relative start page", [](CHTMLExport& e) { e.m_strDestinationPath = QStringLiteral("site/default.htm"); }, "must be a full path"},
        {"start page not a page", [this](CHTMLExport& e) { e.m_strDestinationPath = Site(QStringLiteral("run.sh")); }, "must be a full path"},
        {"program with a folder", [](CHTMLExport& e) { e.m_strCGI = QStringLiteral("../../bin/x"); }, "plain file names"},
        {"card of a list with movies", [](CHTMLExport& e) { e.m_bMavletMaker = 1; }, "A card holds pictures only"},
        {"dependent outside the folder",
         [this](CHTMLExport& e) {
             // From data/kestrela/Templates the path "../../secret.txt" leads to data/secret.txt,
             // which is created next. The file does exist, so the copy fails because of where it
             // lies and not because it is missing.
             Write(TemplateFolder() + QStringLiteral("Evil.htt"),
                   "<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">\n<META NAME=\"KES.DEPENDENT\" CONTENT=\"../../secret.txt\">\nx\n");
             Write(m_home.filePath("data/secret.txt"), "secret");
             e.m_strThumbTemplateFile = TemplateFolder() + QStringLiteral("Evil.htt");
         },
         "could not be copied"},
        {"uncreatable server template",
         [this](CHTMLExport& e) {
             e.m_bSearchEngine = 1;
             // A folder of the same name is in the way, so the template file cannot be opened for
             // writing.
             QDir().mkpath(Site(QStringLiteral("fi.htx")));
         },
         "The page could not be written:"},
        {"page that cannot be written",
         [this](CHTMLExport&) {
             QDir().mkpath(Site());
             // On Linux /dev/full opens normally and fails each write as if the disk were full.
             // Since it stands in for the second page, the error comes while writing, not on
             // opening, and after the first page.
             QFile::link(QStringLiteral("/dev/full"), Site(QStringLiteral("default1.htm")));
         },
         "The page could not be written:"},
        {"Esc", [](CHTMLExport&) { theApp.m_bAbort = true; }, nullptr},
    };
    for (const Row& r : rows) {
        // Emptied before the row's setup runs, because some setups place their obstacle in this
        // folder. Rows that do so create the folder themselves.
        QDir(Site()).removeRecursively();
        shown.clear();
        auto e = NewExport();
        r.setup(*e);
        EXPECT_FALSE(e->GenerateSite(m_db.get(), m_list)) << r.what;
        if (r.message) {
            EXPECT_NE(lastBox().find(r.message), std::string::npos) << r.what << ": " << lastBox();
        }
        EXPECT_FALSE(QFile::exists(Site(QStringLiteral("secret.txt")))) << r.what;
        // The flag belongs to the application object, which outlives the export, so it is cleared
        // before another site is generated.
        theApp.m_bAbort = false;
    }

    // An earlier site: Cancel on the question leaves it as it was, with no further message.
    QDir(Site()).removeRecursively();
    ASSERT_TRUE(NewExport()->GenerateSite(m_db.get(), m_list));
    // Text that no export would write, so any rewriting of the page shows.
    Write(Site(QStringLiteral("default.htm")), "mine");
    shown.clear();
    answer = platform::framework::IDCANCEL;
    EXPECT_FALSE(NewExport()->GenerateSite(m_db.get(), m_list));
    // The question is the one box allowed; an error message after the Cancel would make it two.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(Read(Site(QStringLiteral("default.htm"))), "mine");
}

// A root counts only as a whole folder: html2 does not lie under html, so its path is returned in
// full, like one outside the root. A slash at the end of the root and a difference in case do not
// matter.
TEST(SitePaths, WebRootAndDependents)
{
    struct Row {
        const char* destination;
        const char* root;
        const char* path;
    } rows[] = {
        {"/var/www/html/site/default.htm", "/var/www/html", "/site/default.htm"},
        {"/var/www/html/site/default.htm", "/var/www/html/", "/site/default.htm"},
        {"/VAR/www/html/a.htm", "/var/www/html", "/a.htm"},
        {"/var/www/html2/s/default.htm", "/var/www/html", "/var/www/html2/s/default.htm"},
        {"/srv/x/default.htm", "/var/www/html", "/srv/x/default.htm"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CHTMLExport::SitePath(QString::fromUtf8(r.destination), QString::fromUtf8(r.root)).toStdString(), r.path)
            << r.destination;
    const QString folder = QStringLiteral("/t/");
    EXPECT_EQ(CHTMLExport::DependentSource(folder, QStringLiteral("a.css")), QStringLiteral("/t/a.css"));
    EXPECT_EQ(CHTMLExport::DependentSource(folder, QStringLiteral("img/logo.png")), QStringLiteral("/t/img/logo.png"));
    // An empty result means refused. "img/../../x" starts inside the folder but climbs out again,
    // so looking at the beginning of the path would not be enough.
    for (const char* refused : {"/etc/passwd", "../x", "img/../../x", "", "dir/"})
        EXPECT_TRUE(CHTMLExport::DependentSource(folder, QString::fromUtf8(refused)).isEmpty()) << refused;
    EXPECT_EQ(CHTMLExport::CsvQuote(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(CHTMLExport::CsvQuote(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    // A carriage return alone is enough to need quotes, as it can end a line for a CSV reader.
    EXPECT_EQ(CHTMLExport::CsvQuote(QStringLiteral("a\rb")), QStringLiteral("\"a\rb\""));
    // With nothing before the dot, ".gif" is a bare name and not an extension.
    EXPECT_FALSE(CHTMLExport::IsGifFile(QStringLiteral(".gif")));
    EXPECT_TRUE(CHTMLExport::IsJpegFile(QStringLiteral("x.JPEG")));
}

// The site tests run once per database engine. Expected values must hold for both, which is why
// column names are compared without case above.
INSTANTIATE_TEST_SUITE_P(Engines, SiteTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
