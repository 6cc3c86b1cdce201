/*
 * Checks how language bundles are named, loaded and replaced, and how the current source decides
 * what a lookup returns. The resource manager is a single object for the whole process, so tests
 * that look up language resources first load the bundle they need. Special folders are built in a
 * temporary directory by copying bundle files under the names the loader looks for.
 * LoadLanguageBundle answers with the number of the language that was really loaded, or -1 for
 * none, so a fallback shows in its result.
 */
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

using namespace platform::framework;

namespace {

const QString kEnglish = QStringLiteral(KES_BUILD_RESOURCE_DIR "/lang/kesEnglish.rcc");
// String 0xE000 tells the first two bundles apart: "Kestrela 4" in the built one and "Sample
// Title" here.
const QString kSample = QStringLiteral(KES_SAMPLE_RESOURCE_DIR "/lang/kesEnglish.rcc");
const QString kBroken = QStringLiteral(KES_TEST_BUNDLE_DIR "/kesBroken.rcc");

// A resource folder in a temporary directory, filled with chosen bundle files.
class ResourceFolder {
public:
    // The bundle name is independent of the source, which lets the sample bundle, itself named
    // kesEnglish.rcc, be loaded as French.
    void Put(const QString& bundleName, const QString& source)
    {
        // mkpath also succeeds when the folder exists, so several bundles can be put in one after
        // another.
        QDir(m_dir.path()).mkpath(QStringLiteral("lang"));
        // QFile::copy does not overwrite, so each bundle name can be put only once per folder.
        ASSERT_TRUE(QFile::copy(source, Path() + QStringLiteral("/lang/") + bundleName));
    }
    void PutJunk(const QString& bundleName)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("lang"));
        QFile f(Path() + QStringLiteral("/lang/") + bundleName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    }
    QString Path() const { return m_dir.path(); }

private:
    // Deletes the folder and its bundles when the object goes out of scope.
    QTemporaryDir m_dir;
};

}  // namespace

TEST(ResourceManager, LanguageNumbersNameTheirBundleFiles)
{
    // Numbers outside the known languages, here 5 and -1, name the English bundle.
    const struct {
        int language;
        const char* file;
    } cases[] = {{0, "kesEnglish.rcc"}, {1, "kesFrench.rcc"}, {2, "kesGerman.rcc"}, {3, "kesItalian.rcc"},
                 {4, "kesSpanish.rcc"}, {5, "kesEnglish.rcc"}, {-1, "kesEnglish.rcc"}};
    for (const auto& c : cases)
        EXPECT_EQ(ResourceManager::BundlePath(c.language, QStringLiteral("/opt/kes/resources")),
                  QStringLiteral("/opt/kes/resources/lang/") + QLatin1String(c.file))
            << c.language;
}

// The chosen language when its bundle loads, else English, else nothing at all.
TEST(ResourceManager, FallsBackToEnglishThenToNothing)
{
    ResourceManager& rm = ResourceManager::Instance();
    // Take "French faulty": number 1 is asked for and its file is there, but one bad template
    // rejects the whole bundle. English is loaded instead, the answer is 0 and the title is
    // "Kestrela 4".
    const struct {
        const char* name;
        bool french;       // a valid French bundle (the sample one) is present
        bool frenchJunk;   // a French file that is no bundle is present
        bool frenchBroken; // a French bundle with a faulty template is present
        bool english;
        int asked;
        int loaded;
        const char* title;  // string 0xE000 afterwards
    } cases[] = {
        {"French present", true, false, false, true, 1, 1, "Sample Title"},
        {"French missing", false, false, false, true, 1, 0, "Kestrela 4"},
        {"French not a bundle", false, true, false, true, 1, 0, "Kestrela 4"},
        {"French faulty", false, false, true, true, 1, 0, "Kestrela 4"},
        {"unknown number means English", true, false, false, true, 9, 0, "Kestrela 4"},
        {"nothing there", false, false, false, false, 1, -1, ""},
        {"English asked and missing", true, false, false, false, 0, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no bundle of an earlier case can be found.
        ResourceFolder folder;
        if (c.french)
            folder.Put(QStringLiteral("kesFrench.rcc"), kSample);
        if (c.frenchJunk)
            folder.PutJunk(QStringLiteral("kesFrench.rcc"));
        if (c.frenchBroken)
            folder.Put(QStringLiteral("kesFrench.rcc"), kBroken);
        if (c.english)
            folder.Put(QStringLiteral("kesEnglish.rcc"), kEnglish);

        // In the last case a French bundle is present but English was asked for, so it is not
        // tried and the answer is -1.
        EXPECT_EQ(rm.LoadLanguageBundle(c.asked, folder.Path()), c.loaded);
        EXPECT_EQ(rm.Language(), c.loaded);
        // A failed load also drops the bundle of the case before: after "nothing there" the title
        // is empty and not the earlier "Kestrela 4".
        EXPECT_EQ(rm.String(0xE000), QString::fromLatin1(c.title));
        EXPECT_EQ(rm.Bundle() != nullptr, c.loaded >= 0);
        EXPECT_EQ(rm.CurrentSource(), c.loaded >= 0 ? ResourceSource::Language : ResourceSource::Program);
        // Qt's own texts follow a translation that loaded, and go back to English with English.
        if (c.loaded >= 0)
            EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel") == QLatin1String("Cancel"), c.loaded == 0);
        if (c.loaded < 0) {
            EXPECT_FALSE(rm.Menu(1));
            EXPECT_FALSE(rm.Dialog(100));
            EXPECT_FALSE(rm.LastLoadError().isEmpty());
        }
    }
}

TEST(ResourceManager, LoadedBundleOutlivesItsFileAndLaterLoads)
{
    ResourceManager& rm = ResourceManager::Instance();
    // Declared outside the block so that it survives the folder, which is deleted at the closing
    // brace.
    const MenuTemplate* menu = nullptr;
    {
        ResourceFolder folder;
        folder.Put(QStringLiteral("kesEnglish.rcc"), kSample);
        ASSERT_EQ(rm.LoadLanguageBundle(0, folder.Path()), 0);
        menu = rm.Menu(2);
        ASSERT_TRUE(menu);
    }
    EXPECT_EQ(rm.Menu(2), menu);
    EXPECT_EQ(rm.String(200), QStringLiteral("Found %d files in \"%s\"."));

    ASSERT_EQ(rm.LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    // The newly loaded bundle has no menu 2, so a null answer shows that the sample bundle is no
    // longer searched.
    EXPECT_FALSE(rm.Menu(2));
    EXPECT_EQ(menu->items.front().text, QStringLiteral("&Edit"));  // still valid memory
}

TEST(ResourceManager, ProgramResourceScopeHidesLanguageResourcesAndRestores)
{
    ResourceManager& rm = ResourceManager::Instance();
    ASSERT_EQ(rm.LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    ASSERT_EQ(rm.CurrentSource(), ResourceSource::Language);
    {
        ProgramResourceScope scope;
        EXPECT_EQ(rm.CurrentSource(), ResourceSource::Program);
        // The title exists in the language bundle just loaded; an empty answer shows that lookups
        // do not fall back to it.
        EXPECT_TRUE(rm.String(0xE000).isEmpty());
        EXPECT_FALSE(rm.HasString(0xE000));
        EXPECT_FALSE(rm.Menu(1));
        EXPECT_FALSE(rm.Accelerators(1));
        {
            // The inner scope has to restore the source it found, which is Program, and not simply
            // switch back to Language.
            ProgramResourceScope nested;
        }
        EXPECT_EQ(rm.CurrentSource(), ResourceSource::Program);
    }
    EXPECT_EQ(rm.CurrentSource(), ResourceSource::Language);
    EXPECT_EQ(rm.String(0xE000), QStringLiteral("Kestrela 4"));
    EXPECT_TRUE(rm.Menu(1));

    // Switching to the language has no effect while none is loaded.
    ResourceFolder empty;
    ASSERT_EQ(rm.LoadLanguageBundle(0, empty.Path()), -1);
    rm.UseSource(ResourceSource::Language);
    EXPECT_EQ(rm.CurrentSource(), ResourceSource::Program);
}

TEST(ResourceManager, ResourceFolderAndProgramResources)
{
    ResourceManager& rm = ResourceManager::Instance();
    // An empty path selects the default folder beside the executable.
    rm.SetResourceFolder(QString());
    EXPECT_EQ(rm.ResourceFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/resources"));
    rm.SetResourceFolder(QStringLiteral("/somewhere/resources"));
    EXPECT_EQ(rm.ResourceFolder(), QStringLiteral("/somewhere/resources"));
    // The manager is shared by the whole process, so the default is put back for whatever runs
    // next.
    rm.SetResourceFolder(QString());

    EXPECT_EQ(ResourceManager::ProgramResourcePath(QStringLiteral("bitmaps/a.png")), QStringLiteral(":/kes/program/bitmaps/a.png"));
    // The program's resources are there whatever the current source.
    ProgramResourceScope scope;
    EXPECT_TRUE(ResourceManager::ProgramData(QStringLiteral("README.txt")).contains("program's own resources"));
    rm.UseSource(ResourceSource::Language);
    EXPECT_FALSE(ResourceManager::ProgramData(QStringLiteral("README.txt")).isEmpty());
    // Missing names give empty data or a null pixmap, so callers test the result itself.
    EXPECT_TRUE(ResourceManager::ProgramData(QStringLiteral("missing.bin")).isEmpty());
    EXPECT_TRUE(ResourceManager::ProgramPixmap(QStringLiteral("missing.png")).isNull());
}
