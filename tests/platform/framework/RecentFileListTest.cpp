/*
 * Checks the recent file list against a profile store in a temporary directory, from adding and
 * removing entries to reading them back and building menu texts.
 */
#include "platform/framework/RecentFileList.h"

#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using platform::framework::RecentFileList;
using platform::registry::Store;

TEST(RecentFileList, KeepsTheMostRecentFilesOnceEachAndSurvivesARestart)
{
    QTemporaryDir dir;
    Store profile(dir.filePath("profile.conf"), false);
    {
        RecentFileList list(profile, 4);
        // With room for four, adding e drops a; adding b again moves it to the front instead of
        // listing it twice.
        for (const char* f : {"/c/a.kes", "/c/b.kes", "/c/c.kes", "/c/d.kes", "/c/e.kes", "/c/b.kes"})
            list.Add(f);
        EXPECT_EQ(list.Files(), (QStringList{"/c/b.kes", "/c/e.kes", "/c/d.kes", "/c/c.kes"}));
        // Index 1 is e at this point, so b, d and c are written.
        list.Remove(1);
        list.Write();
    }
    RecentFileList again(profile, 4);
    again.Read();
    EXPECT_EQ(again.Files(), (QStringList{"/c/b.kes", "/c/d.kes", "/c/c.kes"}));
    EXPECT_EQ(again.MenuText(0), "&1 /c/b.kes");
}

TEST(RecentFileList, MenuTextsKeepAmpersandsLiteralAndShortenLongPaths)
{
    QTemporaryDir dir;
    Store profile(dir.filePath("profile.conf"), false);
    RecentFileList list(profile, 4);
    list.Add("/pics/cats & dogs.kes");
    EXPECT_EQ(list.MenuText(0), "&1 /pics/cats && dogs.kes");
    // This path has 92 characters, while the menu text may have 52 with its number.
    list.Add("/" + QString(80, 'x') + "/summer.kes");
    EXPECT_LE(list.MenuText(0).size(), 52);
    EXPECT_TRUE(list.MenuText(0).endsWith(".../summer.kes"));
}
