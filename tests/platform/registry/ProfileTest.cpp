/*
 * Checks that a lookup by section and name tries the user's settings file first, the machine's
 * file second and the caller's default last. The fixture writes the machine file before each test
 * body runs, and the tests then open both files as stores and join them in a Profile. Writes and
 * deletions go to the user store alone, so the machine file can be compared byte for byte
 * afterwards. A machine store may be null or have no file behind it, and both cases must lead to
 * the defaults.
 */
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>

namespace platform::registry {
namespace {

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest()
    {
        // Each setter writes its change to the file at once, so the machine file is complete when
        // the constructor ends and this store goes away.
        Store installer(MachinePath(), false);  // what the installation writes
        installer.SetNumber({"Settings"}, "ThumbSize", 96);
        installer.SetNumber({"Settings"}, "FullViews", 4);
        installer.SetText({"Settings"}, "DSConfig", "machine dsn");
        installer.SetText({"Settings"}, "TextOnly", "not a number");
        installer.SetNumber({"Settings"}, "NumberOnly", 5);
        installer.SetBinary({"Toolbar"}, "State", "mach");
        installer.SetNumber({}, "AtRoot", 11);
    }

    QString MachinePath() const { return m_dir.filePath("machine"); }
    // The "user" folder does not exist yet: each test starts without a user file, and the first
    // write has to create the folder too.
    QString UserPath() const { return m_dir.filePath("user/settings"); }

    static QByteArray ReadAll(const QString& path)
    {
        // A missing file and an empty one both give an empty array, so a comparison of contents
        // cannot tell them apart.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(ProfileTest, UserRootWinsOverMachineRootOverDefault)
{
    Store user(UserPath(), false);
    const Store machine(MachinePath(), true);
    Profile p(user, &machine);

    EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 96);   // machine only
    EXPECT_EQ(p.GetInt("Settings", "Missing", 128), 128);    // neither
    EXPECT_EQ(p.GetString("Settings", "DSConfig", "def"), QStringLiteral("machine dsn"));
    EXPECT_EQ(p.GetString("Settings", "Missing", "def"), QStringLiteral("def"));
    EXPECT_EQ(p.GetBinary("Toolbar", "State"), QByteArray("mach"));
    EXPECT_EQ(p.GetBinary("Toolbar", "Missing"), std::nullopt);
    EXPECT_EQ(p.GetInt("", "AtRoot", 0), 11);                // the empty section is the root

    const QByteArray machineBefore = ReadAll(MachinePath());
    ASSERT_TRUE(p.WriteInt("Settings", "ThumbSize", 64));
    // Written in another case than the installer used, yet the read of "DSConfig" below must find
    // this text.
    ASSERT_TRUE(p.WriteString("settings", "dsconfig", "user dsn"));
    ASSERT_TRUE(p.WriteBinary("Toolbar", "State", "user"));
    EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 64);
    EXPECT_EQ(p.GetString("Settings", "DSConfig", "def"), QStringLiteral("user dsn"));
    EXPECT_EQ(p.GetBinary("Toolbar", "State"), QByteArray("user"));
    EXPECT_EQ(user.GetNumber({"Settings"}, "ThumbSize"), 64u);
    EXPECT_EQ(ReadAll(MachinePath()), machineBefore);

    // After a restart the user's value still wins.
    Store user2(UserPath(), false);
    EXPECT_EQ(Profile(user2, &machine).GetInt("Settings", "ThumbSize", 128), 64);

    // Deleting the user's value lets the machine default show through again.
    ASSERT_TRUE(p.DeleteValue("Settings", "ThumbSize"));
    EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 96);
    // The user has no such value any more, so this fails even though a read still finds the
    // machine's 96.
    EXPECT_FALSE(p.DeleteValue("Settings", "ThumbSize"));
    ASSERT_TRUE(p.DeleteKey("Toolbar"));
    EXPECT_EQ(p.GetBinary("Toolbar", "State"), QByteArray("mach"));
    // The empty section means the root, and the root cannot be deleted.
    EXPECT_FALSE(p.DeleteKey(""));
}

TEST_F(ProfileTest, ValueOfTheWrongTypeIsPassedOver)
{
    Store user(UserPath(), false);
    const Store machine(MachinePath(), true);
    Profile p(user, &machine);
    ASSERT_TRUE(user.SetText({"Settings"}, "FullViews", "9"));
    ASSERT_TRUE(user.SetNumber({"Settings"}, "DSConfig", 1));

    // Text is not converted: a parsed user value would give 9, a search that stopped there would
    // give 1.
    EXPECT_EQ(p.GetInt("Settings", "FullViews", 1), 4);               // user text skipped, machine number
    EXPECT_EQ(p.GetInt("Settings", "TextOnly", 7), 7);                // machine text skipped
    EXPECT_EQ(p.GetString("Settings", "DSConfig", "def"), QStringLiteral("machine dsn"));
    EXPECT_EQ(p.GetString("Settings", "NumberOnly", "def"), QStringLiteral("def"));
    // The name exists in both roots, as text and as a number, but neither is binary.
    EXPECT_EQ(p.GetBinary("Settings", "FullViews"), std::nullopt);
}

TEST_F(ProfileTest, NumbersKeepTheirSignThroughThirtyTwoBits)
{
    Store user(UserPath(), false);
    Profile p(user, nullptr);
    for (int value : {-1, INT_MIN, INT_MAX, 0}) {
        ASSERT_TRUE(p.WriteInt("Settings", "ioMegaDefDrive", value));
        // A new read-only store takes the number from the file, not from the writer's memory. The
        // temporary store lives until the whole expression ends, so the profile's reference to it
        // stays valid during the read. The default 5 is none of the tested values, so a stored 0
        // taken for missing would show.
        EXPECT_EQ(Profile(*std::make_unique<Store>(UserPath(), true), nullptr).GetInt("Settings", "ioMegaDefDrive", 5),
                  value);
    }
    // The loop ended with 0, so -1 is written again to look at its stored form: modulo 2^32 it is
    // 4294967295.
    ASSERT_TRUE(p.WriteInt("Settings", "ioMegaDefDrive", -1));
    EXPECT_EQ(user.GetNumber({"Settings"}, "ioMegaDefDrive"), 0xFFFFFFFFu);
}

TEST_F(ProfileTest, ReadingNeverWrites)
{
    Store user(UserPath(), false);
    Profile p(user, nullptr);
    EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 128);
    EXPECT_FALSE(QFile::exists(UserPath()));

    // Now a file exists, so the second half can show that reads leave its bytes alone and add no
    // section.
    ASSERT_TRUE(p.WriteInt("Other", "x", 1));
    const QByteArray before = ReadAll(UserPath());
    p.GetInt("Settings", "ThumbSize", 128);
    p.GetString("Toolbar", "Band0_ID", "");
    p.GetBinary("New section", "x");
    EXPECT_EQ(ReadAll(UserPath()), before);
    EXPECT_FALSE(user.KeyExists({"Settings"}));
}

TEST_F(ProfileTest, MissingMachineRootGivesTheDefaults)
{
    Store user(UserPath(), false);
    const Store absent(m_dir.filePath("not installed"), true);
    // The cast gives both list elements one type, without which the loop's list could not be
    // deduced. In the second round "Safe" already exists and is simply overwritten.
    for (const Store* machine : {static_cast<const Store*>(nullptr), &absent}) {
        Profile p(user, machine);
        EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 128);
        EXPECT_EQ(p.GetString("Settings", "DSConfig", "def"), QStringLiteral("def"));
        ASSERT_TRUE(p.WriteString("SafeToOpen", "Safe", "No"));
        EXPECT_EQ(p.GetString("SafeToOpen", "Safe", "Yes"), QStringLiteral("No"));
    }
    EXPECT_FALSE(absent.IsPresent());
}

TEST_F(ProfileTest, WritesFailOnAReadOnlyUserRoot)
{
    // The machine file serves as the user root because its values exist: the deletion below is
    // refused for the read-only mode, not for a missing key.
    Store user(MachinePath(), true);
    Profile p(user, nullptr);
    EXPECT_FALSE(p.WriteInt("Settings", "ThumbSize", 64));
    EXPECT_FALSE(p.WriteString("Settings", "DSConfig", "x"));
    EXPECT_FALSE(p.WriteBinary("Toolbar", "State", "x"));
    EXPECT_FALSE(p.DeleteKey("Settings"));
    EXPECT_EQ(p.GetInt("Settings", "ThumbSize", 128), 96);
}

}  // namespace
}  // namespace platform::registry
