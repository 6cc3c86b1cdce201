#include "AppTestHome.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MountTable.h"

#include "platform/framework/CommandTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>

using namespace platform::framework;

namespace {

// A file tree standing for several disks: each "mount point" is a folder of a temporary
// tree, and the mount table the application sees is made up over it.
class VolumesTest : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        ASSERT_TRUE(m_disks.isValid());
        m_root = QFileInfo(m_disks.path()).canonicalFilePath();
        // PHOTOS1 (UUID 1234-ABCD) is now mounted at mnt/stick; another disk OTHER sits at
        // mnt/usb, where PHOTOS1 used to be, and holds a file of the same name.
        MakeFile("mnt/stick/pics/a.jpg");
        MakeFile("mnt/usb/pics/a.jpg");
        MakeFile("mnt/stickier/pics/a.jpg");
        MakeFile("mnt/stick/IMG_0001.JPG");  // another picture of the same name in the card's root
        m_mounts = {
            Mount("/", "", ""),
            Mount(Path("mnt/stick"), "PHOTOS1", "1234-ABCD"),
            Mount(Path("mnt/usb"), "OTHER", "9999-0000"),
        };
        theApp.SetMountTableSource([this] {
            ++m_reads;
            return m_mounts;
        });
    }
    void TearDown() override
    {
        theApp.SetMountTableSource(nullptr);
        AppTestHome::TearDown();
    }

    static MountedVolume Mount(const QString& point, const QString& label, const QString& uuid)
    {
        MountedVolume m;
        m.mountPoint = point;
        m.root = QStringLiteral("/");
        m.fsType = QStringLiteral("ext4");
        m.label = label;
        m.uuid = uuid;
        return m;
    }
    QString Path(const QString& relative) const { return m_root + '/' + relative; }
    void MakeFile(const QString& relative)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::ofstream(path.toStdString()) << "x";
    }

    QTemporaryDir m_disks;
    QString m_root;
    MountList m_mounts;
    int m_reads = 0;
};

TEST_F(VolumesTest, AStoredPathFollowsItsVolumeAndNeverLandsOnAnotherDisk)
{
    struct Case {
        const char* what;
        QString path;
        QString volume;
        bool resolved;
        QString expected;
    };
    const QString onStick = Path("mnt/stick/pics/a.jpg");
    const Case cases[] = {
        {"already on its volume", onStick, "PHOTOS1", true, onStick},
        {"volume name ignores case", onStick, "photos1", true, onStick},
        {"no volume name: as it is", Path("mnt/usb/pics/a.jpg"), "", true, Path("mnt/usb/pics/a.jpg")},
        {"old mount point named after the volume", Path("media/alice/PHOTOS1/pics/a.jpg"), "PHOTOS1", true, onStick},
        {"old mount point now holds another disk with the same file", Path("mnt/usb/pics/a.jpg"), "PHOTOS1", true,
         onStick},
        {"known by its UUID after it got a label", Path("media/alice/1234-ABCD/pics/a.jpg"), "1234-abcd", true, onStick},
        {"missing file stays on the right volume", Path("mnt/usb/pics/gone.jpg"), "PHOTOS1", true,
         Path("mnt/stick/pics/gone.jpg")},
        {"volume not mounted", Path("mnt/usb/pics/a.jpg"), "MISSING", false, ""},
        // Only the whole path below the old mount point is looked for; no shorter tail of it.
        {"a picture deeper on the card is not one in its root", Path("media/alice/PHOTOS1/DCIM/101/IMG_0001.JPG"),
         "PHOTOS1", true, Path("mnt/stick/DCIM/101/IMG_0001.JPG")},
        {"a folder on the card named like the card", Path("media/alice/PHOTOS1/PHOTOS1/IMG_0001.JPG"), "PHOTOS1", true,
         Path("mnt/stick/PHOTOS1/IMG_0001.JPG")},
        {"a path on the unnamed root is taken whole", Path("mnt/stickier/pics/a.jpg"), "PHOTOS1", true,
         Path("mnt/stick") + Path("mnt/stickier/pics/a.jpg")},
        {"share of this machine", "//localhost/PHOTOS1/pics/a.jpg", "", true, onStick},
        {"share of this machine, backslashes", "\\\\LOCALHOST\\PHOTOS1\\pics\\a.jpg", "IGNORED", true, onStick},
        {"share of this machine, volume not mounted", "//localhost/MISSING/a.jpg", "", false, ""},
        {"share of another machine", "//server/share/a.jpg", "PHOTOS1", true, "//server/share/a.jpg"},
        {"colon form", "PHOTOS1:pics:a.jpg", "PHOTOS1", true, onStick},
        {"colon form takes the caller's volume", "ELSEWHERE:pics:a.jpg", "PHOTOS1", true, onStick},
        {"colon form without a volume", "PHOTOS1:pics:a.jpg", "", true, "pics/a.jpg"},
        {"colon in a file name of an absolute path", Path("mnt/stick/a:b.jpg"), "PHOTOS1", true, Path("mnt/stick/a:b.jpg")},
        {"empty path", "", "PHOTOS1", true, ""},
    };
    for (const Case& c : cases) {
        QString path = c.path;
        EXPECT_EQ(theApp.ResolveVolumePath(path, c.volume), c.resolved) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
    }
}

TEST_F(VolumesTest, VolumeNameOfAPathIsThatOfTheMountHoldingIt)
{
    QString name;
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("mnt/stick/pics/a.jpg")), "PHOTOS1");
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("mnt/stick")), "PHOTOS1");
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("mnt/stickier/pics/a.jpg")), "");  // on the nameless root
    EXPECT_EQ(theApp.GetDriveVolumeName(name, "pics/a.jpg"), "");
    // A link into a volume counts as the volume it points into.
    ASSERT_TRUE(QFile::link(Path("mnt/stick/pics"), Path("shortcut")));
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("shortcut/a.jpg")), "PHOTOS1");

    // A network share without a label is known by the share's name.
    MountedVolume share = Mount(Path("mnt/nas"), "", "");
    share.fsType = "cifs";
    share.source = "//nas/photos";
    EXPECT_EQ(share.VolumeName(), "//nas/photos");
    share.fsType = "tmpfs";
    EXPECT_EQ(share.VolumeName(), "");
}

// A record keeps at most 32 characters of a volume name: an ext4 volume without a label is
// known by its 36-character UUID, which the engines refuse or cut. The UUID loses its hyphens
// (its 32 digits stay whole), and the volume still answers to the name stored in full before.
TEST_F(VolumesTest, AVolumeNameFitsARecordAndStillMatchesItsLongForm)
{
    const QString uuid = "0f6a1c2e-93b4-4d1f-8a7e-5c2b9d0e1f34";
    const MountedVolume disk = Mount(Path("mnt/disk"), "", uuid);
    EXPECT_EQ(disk.VolumeName(), "0f6a1c2e93b44d1f8a7e5c2b9d0e1f34");
    EXPECT_LE(disk.VolumeName().size(), kMaxVolumeNameLength);
    EXPECT_TRUE(disk.IsNamed("0F6A1C2E93B44D1F8A7E5C2B9D0E1F34"));
    EXPECT_TRUE(disk.IsNamed(uuid));
    EXPECT_FALSE(disk.IsNamed("0f6a1c2e93b44d1f8a7e5c2b9d0e1f35"));

    struct Case {
        QString name, stored;
    } cases[] = {
        {"PHOTOS", "PHOTOS"},
        {"1234-ABCD", "1234-ABCD"},  // a FAT volume's serial is short already
        {QString(32, 'x'), QString(32, 'x')},
        {QString(40, 'y'), QString(32, 'y')},
        {QString(31, 'z') + QString::fromUtf8("\xF0\x9F\x93\xB7"), QString(31, 'z')},  // no half character
        {"not-a-uuid-but-long-enough-to-be-cut-here", "not-a-uuid-but-long-enough-to-be"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredVolumeName(c.name), c.stored) << c.name.toStdString();

    // A long label is stored cut and found again by either form.
    const MountedVolume card = Mount(Path("mnt/card"), QString(40, 'L'), "");
    EXPECT_EQ(card.VolumeName(), QString(32, 'L'));
    EXPECT_TRUE(card.IsNamed(QString(32, 'L')));
    EXPECT_TRUE(card.IsNamed(QString(40, 'L')));
}

TEST_F(VolumesTest, TheTableIsReadOnceUntilRefreshVolumesResetsIt)
{
    QString name;
    theApp.GetDriveVolumeName(name, Path("mnt/stick/x"));
    theApp.GetDriveVolumeName(name, Path("mnt/usb/x"));
    EXPECT_EQ(m_reads, 1);

    // The stick moves; the cached table still has it at the old place until the refresh.
    m_mounts[1].mountPoint = Path("mnt/usb");
    m_mounts[2].mountPoint = Path("mnt/stick");
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("mnt/usb/x")), "OTHER");

    // Always enabled: the application handles it and no update handler limits it.
    EXPECT_TRUE(UpdateCommand(theApp, ID_REFRESH_VOLUMES).m_bEnabled);
    ASSERT_TRUE(theApp.OnCmdMsg(ID_REFRESH_VOLUMES, CmdCode::Command, nullptr));
    EXPECT_EQ(theApp.GetDriveVolumeName(name, Path("mnt/usb/x")), "PHOTOS1");
    EXPECT_EQ(m_reads, 2);
}

TEST(MountTableTest, ReadsMountPointsLabelsAndUuidsFromTheKernelsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // Stand-ins for device nodes, with udev's links to them (names escaped as udev does).
    QDir().mkpath(root + "/dev/disk/by-label");
    QDir().mkpath(root + "/dev/disk/by-uuid");
    std::ofstream((root + "/dev/sdb1").toStdString()) << "";
    std::ofstream((root + "/dev/sdc1").toStdString()) << "";
    ASSERT_TRUE(QFile::link(root + "/dev/sdb1", root + "/dev/disk/by-label/My\\x20Photos"));
    ASSERT_TRUE(QFile::link(root + "/dev/sdb1", root + "/dev/disk/by-uuid/1234-abcd"));
    ASSERT_TRUE(QFile::link(root + "/dev/sdc1", root + "/dev/disk/by-uuid/0f0e-0d0c"));
    ASSERT_TRUE(QFile::link(root + "/dev/gone", root + "/dev/disk/by-label/Dangling"));

    const QByteArray info =
        "22 1 0:21 / / rw,relatime shared:1 - overlay overlay rw\n"
        "40 22 8:17 / /media/alice/My\\040Photos rw,nosuid shared:7 master:1 - vfat " +
        QFile::encodeName(root) + "/dev/sdb1 rw\n"
        "41 22 8:33 /sub /srv/bind rw - ext4 " + QFile::encodeName(root) + "/dev/sdc1 rw\n"
        "42 22 0:50 / /mnt/nas rw - cifs //nas/photos rw\n"
        "garbage line\n"
        "\n";
    QFile file(root + "/mountinfo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(info);
    file.close();

    const MountList mounts = ReadMountTable(root + "/mountinfo", root + "/dev/disk");
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].VolumeName(), "");
    EXPECT_EQ(mounts[1].mountPoint, "/media/alice/My Photos");
    EXPECT_EQ(mounts[1].label, "My Photos");
    EXPECT_EQ(mounts[1].uuid, "1234-abcd");
    EXPECT_EQ(mounts[1].VolumeName(), "My Photos");
    EXPECT_EQ(mounts[2].root, "/sub");
    EXPECT_EQ(mounts[2].VolumeName(), "0f0e-0d0c");
    EXPECT_EQ(mounts[3].VolumeName(), "//nas/photos");

    EXPECT_EQ(FindMountOf(mounts, "/media/alice/My Photos/a.jpg"), &mounts[1]);
    EXPECT_EQ(FindMountOf(mounts, "/media/alice/My Photos2/a.jpg"), &mounts[0]);
    EXPECT_EQ(FindMountOf(mounts, "relative/a.jpg"), nullptr);
}

TEST_F(VolumesTest, WorkingFolderIsTheFirstWritableCandidateAndTheCurrentFolderStays)
{
    const QString start = QDir::currentPath();
    MakeFile("not-a-folder");
    QDir().mkpath(Path("writable"));

    // TMPDIR names nothing, TEMP a file, TMP a folder that can be written.
    SetEnvironment("TMPDIR", Path("nowhere"));
    SetEnvironment("TEMP", Path("not-a-folder"));
    SetEnvironment("TMP", Path("writable"));
    ASSERT_TRUE(theApp.FindTempFolder());
    EXPECT_EQ(theApp.m_workDir, Path("writable"));
    EXPECT_EQ(QDir::currentPath(), start);
    EXPECT_TRUE(QDir(Path("writable")).isEmpty()) << "the probe file was left behind";
    EXPECT_TRUE(m_boxes.empty());

    // Back to the working folder after something else changed the current folder.
    ASSERT_TRUE(SetCurrentDir(Path("mnt")));
    theApp.RestoreWorkingDir();
    EXPECT_EQ(QDir::currentPath(), Path("writable"));
    SetCurrentDir(start);

    theApp.LoadLanguageDll(0);
    EXPECT_FALSE(theApp.FindTempFolder({Path("nowhere"), Path("not-a-folder"), QString()}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.front(), LoadKesString(IDS_NO_WORKING_FOLDER));
    EXPECT_FALSE(m_boxes.front().isEmpty());
}

TEST_F(VolumesTest, LogAppendsFormattedLinesInTheStateFolder)
{
    LogPrintf("Exception: %s\n", "first");
    LogPrintf("%d %s\n", 42, "caf\xc3\xa9");
    EXPECT_EQ(LogFilePath(), m_home.filePath("state") + "/kestrela/~kes30~.log");
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("Exception: first\n42 caf\xc3\xa9\n"));
    EXPECT_EQ(QFileInfo(QFileInfo(LogFilePath()).absolutePath()).permissions().toInt() & 0x0077, 0);
}

}  // namespace
