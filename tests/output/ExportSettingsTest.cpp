/*
 * Checks how the export settings start, are stored and travel through profile files. A CHTMLExport
 * reads the registry values when it is made and writes them back when it goes out of scope, so the
 * tests store values first and use inner blocks to decide when the writing happens. Values from
 * the registry and from a profile's line of numbers are both brought into range, so the generator
 * never starts with an empty table. Profiles are text files in the template folder, and how many
 * numbers such a file holds tells which options it knows.
 */
#include "ExportTestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Settings = ExportTestHome;

// A missing file gives a text of its own, so it cannot be taken for an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // A fresh test home may not have the folder yet, and opening a file for writing does not
    // create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(Settings, DefaultsOfThisSystemAndOurTemplatesInstalled)
{
    // Has to be there before the export object is made, because that is when the templates are
    // installed.
    WriteFile(TemplateFolder() + QStringLiteral("Search.htt"), "mine");
    {
        // The block ends before the stored values are read below: they are written when the object
        // is destroyed.
        CHTMLExport e;
        EXPECT_EQ(e.m_strTemplatePath, TemplateFolder());
        EXPECT_EQ(e.m_strWebRoot, QStringLiteral("/var/www/html"));
        EXPECT_EQ(e.m_strCGIPath, QStringLiteral("/usr/lib/cgi-bin/"));
        EXPECT_EQ(e.m_strCGI, QStringLiteral("Kes.cgi"));
        EXPECT_EQ(e.m_strMCGI, QStringLiteral("KesM.cgi"));
        // Ten lines, each ended by a carriage return and a line feed: web root, destination, two
        // templates, the 21 numbers, the search template, the two programs, their folder and the
        // full-image template. Unset paths stay as empty lines, so the later ones keep their
        // places.
        EXPECT_EQ(e.ProfileText(), QByteArray("/var/www/html\r\n\r\n\r\n\r\n96 96 5 4 0 0 640 480 0 0 1 95 0 95 0 0 1 0 0 0 1\r\n"
                                              "\r\nKes.cgi\r\nKesM.cgi\r\n/usr/lib/cgi-bin/\r\n\r\n"));
        for (const char* name : {"Thumbnails.htt", "InfoSheet.htt", "LargeImage.htt", "kesweb.css"})
            EXPECT_TRUE(QFile::exists(TemplateFolder() + QLatin1String(name))) << name;
        EXPECT_EQ(ReadFile(TemplateFolder() + QStringLiteral("Search.htt")), "mine");  // a user's file stays
        // Kind 0 leaves the file out: Search.htt holds only the word written above and is no
        // template.
        for (auto [name, kind] : {std::pair{"Thumbnails.htt", 1}, {"InfoSheet.htt", 2}, {"Search.htt", 0}, {"LargeImage.htt", 4}}) {
            if (kind) {
                EXPECT_TRUE(CHTMLExport::IsTemplateOfKind(TemplateFolder() + QLatin1String(name), kind)) << name;
            }
        }
    }
    EXPECT_EQ(StoredText("HTML Export", "Template Path"), TemplateFolder());
    EXPECT_EQ(StoredNumber("HTML Export", "Overwrite Template Table Dimentions"), 0);
    EXPECT_EQ(StoredNumber("HTML Export", "Keyword List"), 1);
}

TEST_F(Settings, NumbersFromTheRegistryAreBroughtIntoRange)
{
    // Stored before the object is made, since the values are read and corrected in its
    // constructor.
    StoreNumber("HTML Export", "Table Width", 0);
    StoreNumber("HTML Export", "Table Height", 100000);
    StoreNumber("HTML Export", "Thumb Compress Ratio", 500);
    StoreNumber("HTML Export", "Link Type", 7);
    StoreNumber("HTML Export", "Target Width", -5);
    StoreNumber("HTML Export", "Horizontal Caption", -3);
    StoreText("HTML Export", "Template Path", m_home.filePath("t"));
    CHTMLExport e;
    // Too small or too large goes to the nearest limit: 0 becomes 1, 100000 becomes 1024 and 500
    // becomes 100.
    EXPECT_EQ(e.m_nTableWidth, 1);
    EXPECT_EQ(e.m_nTableHeight, 1024);
    EXPECT_EQ(e.m_nThumbCompressRatio, 100);
    // A choice is not moved to its nearest neighbour: 7 means nothing, so it goes back to 0.
    EXPECT_EQ(e.m_nLinkType, 0);
    EXPECT_EQ(e.m_nTargetWidth, 320);
    EXPECT_EQ(e.m_nHorizontalCaption, 0);
    // The folder is completed with a slash, because file names are appended to it directly.
    EXPECT_EQ(e.m_strTemplatePath, m_home.filePath("t") + QLatin1Char('/'));
}

TEST_F(Settings, CancelledWizardLeavesTheStartValuesFinishedOneTheNew)
{
    StoreNumber("HTML Export", "Table Width", 7);
    // The order matters: the cancelled round puts 7 back into the registry, and the second round
    // expects to start from 7.
    for (bool finish : {false, true}) {
        {
            CHTMLExport command;
            command.m_strProfileName = QStringLiteral("old");
            {
                CHTMLExport copy(command);
                // The profile's name is not copied with the settings.
                EXPECT_TRUE(copy.m_strProfileName.isEmpty());
                EXPECT_EQ(copy.m_nTableWidth, 7);
                copy.m_nTableWidth = 3;
                copy.m_strDestinationPath = QStringLiteral("/srv/site/index.htm");
                // Without Assign the command object keeps 7, and with it takes over the 3.
                if (finish)
                    command.Assign(copy);
            }
            // The inner object is gone and has written its 3, whether or not the wizard was
            // finished. The outer one writes last when its block ends, and so decides what stays:
            // 7 after a cancel, 3 after a finish.
            EXPECT_EQ(StoredNumber("HTML Export", "Table Width"), 3);  // the copy wrote first
        }
        EXPECT_EQ(StoredNumber("HTML Export", "Table Width"), finish ? 3 : 7) << finish;
        EXPECT_EQ(StoredText("HTML Export", "Destination Path"), finish ? "/srv/site/index.htm" : "") << finish;
    }
}

// ---- profiles ------------------------------------------------------------------------------------

TEST_F(Settings, ProfileVersionsAndTheirResets)
{
    // One line of numbers, whether it loads, and the options expected afterwards. The count of
    // numbers decides which options the file provides and which are reset.
    struct Row {
        const char* numbers;
        bool ok;
        int separate, keywordLine, keywordList, keywordTable, search, fit, compress, thumbCompress, recompressJpg, recompressGif;
    } rows[] = {
        // 21: as written
        {"32 32 6 5 2 3 800 600 2 0 0 70 1 60 1 1 0 1 1 0 0", true, 0, 1, 0, 1, 1, 1, 70, 60, 1, 0},
        // 20: one page per file
        {"32 32 6 5 2 3 800 600 2 0 0 70 1 60 1 1 0 1 1 0", true, 1, 1, 0, 1, 1, 1, 70, 60, 1, 0},
        // 14: keyword options and the search site reset, Recompress GIF kept (1 before loading)
        {"32 32 6 5 2 3 800 600 2 0 0 70 1 60", true, 1, 0, 1, 0, 0, 0, 70, 60, 1, 1},
        // 11: qualities and recompression reset too
        {"32 32 6 5 2 3 800 600 2 0 0", true, 1, 0, 1, 0, 0, 0, 95, 95, 0, 0},
        // 17: damaged; the search flag parsed from it is reset
        {"32 32 6 5 2 3 800 600 2 0 0 70 1 60 1 1 0", false, 1, 0, 1, 0, 0, 0, 95, 95, 0, 0},
        {"32 32 x 5", false, 1, 0, 1, 0, 0, 0, 95, 95, 0, 0},
    };
    CHTMLExport e;
    for (const Row& r : rows) {
        // Both start as the opposite of their reset values, so every row shows whether the option
        // was read, reset or left alone, whatever the row before did.
        e.m_bRecompressGIF = 1;
        e.m_bSeparatePages = 0;
        const QByteArray text = QByteArray("/var/www\r\n/var/www/s/d.htm\r\n/t/Thumb.htt\r\n/t/ri.htt\r\n") + r.numbers +
                                "\r\n/t/s.htt\r\nK.cgi\r\nKM.cgi\r\n/cgi\r\n/t/fi.htt\r\n";
        // A rejected line of numbers does not stop the loading: the text lines behind it are still
        // taken, as the folder checked below shows.
        EXPECT_EQ(e.LoadProfileText(text), r.ok) << r.numbers;
        EXPECT_EQ(e.m_bSeparatePages, r.separate) << r.numbers;
        EXPECT_EQ(e.m_bKeywordLine, r.keywordLine) << r.numbers;
        EXPECT_EQ(e.m_bKeywordList, r.keywordList) << r.numbers;
        EXPECT_EQ(e.m_bKeywordTable, r.keywordTable) << r.numbers;
        EXPECT_EQ(e.m_bSearchEngine, r.search) << r.numbers;
        EXPECT_EQ(e.m_bFitToScreen, r.fit) << r.numbers;
        EXPECT_EQ(e.m_nCompressRatio, r.compress) << r.numbers;
        EXPECT_EQ(e.m_nThumbCompressRatio, r.thumbCompress) << r.numbers;
        EXPECT_EQ(e.m_bRecompressJPG, r.recompressJpg) << r.numbers;
        EXPECT_EQ(e.m_bRecompressGIF, r.recompressGif) << r.numbers;
        EXPECT_EQ(e.m_strCGIPath, QStringLiteral("/cgi/"));
    }
    // The last row was damaged and held neither value, so the 6 and the 800 come from an earlier
    // row: numbers that cannot be read leave the sizes as they were.
    EXPECT_EQ(e.m_nTableWidth, 6);
    EXPECT_EQ(e.m_nTargetWidth, 800);
    EXPECT_EQ(e.m_strFITemplateFile, QStringLiteral("/t/fi.htt"));
}

TEST_F(Settings, ShortProfilesAndRoundTrip)
{
    CHTMLExport e;
    // A value that must not survive, to show that a missing line sets the default and does not
    // keep what was there.
    e.m_strCGI = QStringLiteral("x");
    // Lines 6 to 10 missing: the default programs and folder, no full-image template.
    EXPECT_TRUE(e.LoadProfileText("/w\n/w/a.htm\n/t.htt\n\n96 96 5 4 0 0 640 480 0 0 1 95 0 95 0 0 1 0 0 0 1\n"));
    EXPECT_EQ(e.m_strCGI, QStringLiteral("Kes.cgi"));
    EXPECT_EQ(e.m_strMCGI, QStringLiteral("KesM.cgi"));
    EXPECT_EQ(e.m_strCGIPath, QStringLiteral("/usr/lib/cgi-bin/"));
    EXPECT_TRUE(e.m_strFITemplateFile.isEmpty());
    EXPECT_TRUE(e.m_strSearchPageTemplate.isEmpty());
    // The line of numbers is the one part a profile cannot do without.
    EXPECT_FALSE(e.LoadProfileText("/w\r\n/w/a.htm\r\n/t.htt\r\n"));
    // Numbers of a profile are held to their ranges: no empty table reaches the generator.
    EXPECT_TRUE(e.LoadProfileText("/w\n/w/a.htm\n/t.htt\n\n96 96 0 -4 0 0 640 480 9 0 1 95 0 95 0 0 1 0 0 0 1\n"));
    // The table of 0 by -4 becomes 1 by 1 and link type 9 becomes 0, while the load itself still
    // counts as a success.
    EXPECT_EQ(e.m_nTableWidth, 1);
    EXPECT_EQ(e.m_nTableHeight, 1);
    EXPECT_EQ(e.m_nLinkType, 0);

    // Letters outside ASCII must come through the file unchanged.
    e.m_strDestinationPath = QStringLiteral("/var/www/html/Ünïcode/default.htm");
    e.m_nTableWidth = 7;
    ASSERT_TRUE(e.SaveProfile(QStringLiteral("Mine")));
    CHTMLExport other;
    ASSERT_TRUE(other.LoadProfile(QStringLiteral("Mine")));
    // Comparing the whole text covers every line of the profile in one check.
    EXPECT_EQ(other.ProfileText(), e.ProfileText());
    EXPECT_TRUE(ReadFile(TemplateFolder() + QStringLiteral("Mine.hts")).endsWith("\r\n"));
}

TEST_F(Settings, ProfileNamesAndTheList)
{
    CHTMLExport e;
    // Saved out of order, so the sorted list below cannot come from the order of saving.
    for (const char* name : {"zeta", "Alpha", "beta"})
        ASSERT_TRUE(e.SaveProfile(QString::fromUtf8(name)));
    // A folder with the ending of a profile must not be listed, so the count stays at three.
    QDir().mkpath(TemplateFolder() + QStringLiteral("folder.hts"));
    EXPECT_EQ(e.ListProfiles(), 3);
    EXPECT_EQ(e.m_profileNames, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("zeta")}));
    EXPECT_TRUE(e.DeleteProfile(QStringLiteral("beta")));
    // The file is already gone, and deleting it again reports a failure.
    EXPECT_FALSE(e.DeleteProfile(QStringLiteral("beta")));
    EXPECT_EQ(e.ListProfiles(), 2);
    // An empty name and names that would lead out of the template folder or into another are
    // refused by all three calls alike.
    for (const char* bad : {"", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(e.SaveProfile(QString::fromUtf8(bad))) << bad;
        EXPECT_FALSE(e.LoadProfile(QString::fromUtf8(bad))) << bad;
        EXPECT_FALSE(e.DeleteProfile(QString::fromUtf8(bad))) << bad;
    }
    // This is where "../escape" would have ended up, one folder above the profiles.
    EXPECT_FALSE(QFile::exists(m_home.filePath("data/kestrela/escape.hts")));
}

}  // namespace
