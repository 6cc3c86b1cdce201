/*
 * Checks the Iomega drive wrappers with no library, a full test library and one that lacks some
 * entries, and then the default folder and the settings behind it. A test opens the library a
 * second time through TestLibrary to set up drives and read the call log; both openings share one
 * loaded copy, so changes made there show through CIomegaDrives at once. Prompt, reset and root
 * lookup are replaced by hooks, which outlive a single call and are cleared after each test.
 */
#include "app/KesAppBase.h"
#include "media/IomegaDrives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

// The functions under test are not handed this object, yet they read and change its settings, so
// one must exist while they run.
class SettingsApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};

// The test library's own controls, reached the way the program reaches its entries.
struct TestLibrary {
    // With no handle both pointers stay null. dlsym is not called then, because a null handle
    // makes it search the whole program on Linux.
    explicit TestLibrary(const char* path)
        : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)),
          setDrive(reinterpret_cast<void (*)(int, int, int, int)>(handle ? dlsym(handle, "IomegaTestSetDrive") : nullptr)),
          log(reinterpret_cast<const char* (*)()>(handle ? dlsym(handle, "IomegaTestLog") : nullptr))
    {
    }
    // Must hold before setDrive or Log is used, as both call straight through the pointers.
    bool IsValid() const { return setDrive && log; }
    std::string Log() const { return log(); }

    // Declared ahead of the two pointers because members are initialised in this order and both
    // need the handle.
    void* handle;
    void (*setDrive)(int drive, int general, int type, int ready);
    const char* (*log)();
};

class IomegaTest : public ::testing::Test {
protected:
    // The hooks capture locals of the test body by reference, so they must not remain once the
    // body has ended.
    void TearDown() override { SetIomegaFolderHooks({}); }
    SettingsApp app;
};

}  // namespace

TEST_F(IomegaTest, WithoutTheLibraryEveryWrapperAnswersUnavailable)
{
    CIomegaDrives drives;  // looked up by its usual name, which no Linux system has
    // An unlikely start value, so that the check below can tell that SetLockState left it alone.
    int out = -5;
    EXPECT_EQ(drives.IsIomegaDrive(4), 0);
    EXPECT_EQ(drives.GetGeneralDevType(4), -1);
    EXPECT_EQ(drives.GetDevType(4), -1);
    EXPECT_EQ(drives.GetDllVersion(), 0);
    EXPECT_EQ(drives.TestUnitReady(4), 0);
    EXPECT_EQ(drives.SpinUp_Down(4, 0), 0);
    EXPECT_EQ(drives.SetLockState(4, 0, "", &out), 0);
    EXPECT_EQ(out, -5);
    drives.ForceMediaChange(4);
    for (int i = 0; i < CIomegaDrives::kEntryCount; ++i)
        EXPECT_FALSE(drives.HasEntry(i)) << CIomegaDrives::kEntryNames[i];

    drives.ScanDrives();
    EXPECT_EQ(drives.GetDriveCount(), 0);
    EXPECT_EQ(IomegaDrives().GetDllVersion(), 0);

    // A default drive left in the settings asks nothing and gives no folder.
    int prompts = 0;
    // The hook would answer OK, so a wrongly shown prompt is counted and not mistaken for a
    // cancel.
    SetIomegaFolderHooks({[&](int) { return ++prompts, true; }, {}, {}});
    app.m_nioMegaDefDrive = 4;
    app.m_bDontAskioMegaDefDrive = true;
    QString folder = QStringLiteral("stale");
    EXPECT_TRUE(GetIomegaDefaultFolder(folder, drives).isEmpty());
    EXPECT_EQ(prompts, 0);
    // A missing library keeps the settings, whereas a drive whose root cannot be opened loses them
    // in a later test.
    EXPECT_EQ(app.m_nioMegaDefDrive, 4);
    EXPECT_TRUE(app.m_bDontAskioMegaDefDrive);
}

TEST_F(IomegaTest, WrappersCallTheLibraryAndTheScanNamesItsDrives)
{
    TestLibrary lib(KES_IOMEGA_FULL_LIBRARY);
    ASSERT_TRUE(lib.IsValid()) << dlerror();
    // Drives count from 0 for A:, so 4 is E:. The other arguments are the general type, the exact
    // type and whether a disk is ready.
    lib.setDrive(4, 100, 200, 1);    // E: a Zip drive with a disk
    lib.setDrive(6, 1000, 1000, 0);  // G: an empty Jaz drive
    lib.setDrive(9, 7, 3, 0);        // J: some other Iomega drive
    CIomegaDrives drives(QStringLiteral(KES_IOMEGA_FULL_LIBRARY));

    EXPECT_EQ(drives.GetDllVersion(), 0x0203);
    EXPECT_NE(drives.IsIomegaDrive(4), 0);
    // Drive 5 was never set up, so the library does not know it.
    EXPECT_EQ(drives.IsIomegaDrive(5), 0);
    EXPECT_EQ(drives.GetGeneralDevType(6), 1000);
    EXPECT_EQ(drives.GetDevType(4), 200);
    EXPECT_NE(drives.TestUnitReady(4), 0);
    EXPECT_EQ(drives.TestUnitReady(6), 0);
    int out = 0;
    EXPECT_EQ(drives.SetLockState(6, 0, "", &out), 1);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(drives.SpinUp_Down(6, 0), 1);
    drives.ForceMediaChange(6);
    // The whole log is compared. The version and type queries above leave no entry, but one more
    // TestUnitReady call before this line would change the expected text.
    EXPECT_EQ(lib.Log(), "TestUnitReady(4);TestUnitReady(6);SetLockState(6,0,);SpinUp_Down(6,0);ForceMediaChange(6);");

    drives.ScanDrives();
    ASSERT_EQ(drives.GetDriveCount(), 3);
    struct Expected {
        int index, drive;
        const char* name;
    };
    // The drives get indexes 0, 1 and 2 in rising order of drive number. Indexes 3, -1 and 26 lie
    // outside the list and must still overwrite both outputs, with -1 and an empty name.
    const Expected expected[] = {
        {0, 4, "Iomega Zip drive"}, {1, 6, "Iomega Jaz drive"}, {2, 9, "Iomega drive"},
        {3, -1, ""}, {-1, -1, ""}, {26, -1, ""},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.index);
        int drive = 99;
        QString name = QStringLiteral("stale");
        drives.GetDrive(e.index, &drive, name);
        EXPECT_EQ(drive, e.drive);
        EXPECT_EQ(name, QString::fromLatin1(e.name));
    }
}

TEST_F(IomegaTest, MissingEntryMakesOnlyItsOwnWrapperAnswerUnavailable)
{
    TestLibrary lib(KES_IOMEGA_PARTIAL_LIBRARY);
    ASSERT_TRUE(lib.IsValid()) << dlerror();
    // Type 100 and ready 1 are set on purpose: the -1 and 0 expected below can then only come from
    // the missing entries.
    lib.setDrive(4, 200, 100, 1);
    CIomegaDrives drives(QStringLiteral(KES_IOMEGA_PARTIAL_LIBRARY));
    EXPECT_NE(drives.IsIomegaDrive(4), 0);
    EXPECT_EQ(drives.GetGeneralDevType(4), 200);
    EXPECT_EQ(drives.GetDevType(4), -1);
    EXPECT_EQ(drives.TestUnitReady(4), 0);
    EXPECT_NE(drives.GetDllVersion(), 0);
}

// The first OK finds the drive still empty and leads to a second prompt. The disk arrives during
// that one, so the next check succeeds and the root is returned.
TEST_F(IomegaTest, DefaultFolderAsksForADiskUntilOneIsReadyOrTheUserCancels)
{
    TestLibrary lib(KES_IOMEGA_FULL_LIBRARY);
    ASSERT_TRUE(lib.IsValid()) << dlerror();
    lib.setDrive(4, 100, 100, 0);  // E: empty
    CIomegaDrives drives(QStringLiteral(KES_IOMEGA_FULL_LIBRARY));
    QTemporaryDir root;
    const QString before = QDir::currentPath();

    int prompts = 0, resets = 0, depthDuringPrompt = -1;
    bool answer = true;
    // The three hooks ask for a disk, count the resets, and give the folder for a drive, here a
    // temporary one in place of "E:\".
    SetIomegaFolderHooks({[&](int drive) {
                              EXPECT_EQ(drive, 4);
                              // The depth is 1 while the prompt is up and 0 afterwards, so the
                              // prompt counts as modal and the count is balanced again.
                              depthDuringPrompt = app.m_nModalDepth;
                              if (++prompts == 2)
                                  lib.setDrive(4, 100, 100, 1);  // the disk is in at the second OK
                              return answer;
                          },
                          [&] { ++resets; },
                          [&](int drive) { return drive == 4 ? root.path() : QString(); }});
    app.m_nioMegaDefDrive = 4;
    QString folder;
    EXPECT_EQ(GetIomegaDefaultFolder(folder, drives), root.path());
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(resets, 2);  // after each OK, the media change first
    EXPECT_EQ(depthDuringPrompt, 1);
    EXPECT_EQ(app.m_nModalDepth, 0);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_NE(lib.Log().find("ForceMediaChange(4);TestUnitReady(4);"), std::string::npos);

    // Cancel: no folder, the settings are kept.
    lib.setDrive(4, 100, 100, 0);
    answer = false;
    EXPECT_TRUE(GetIomegaDefaultFolder(folder, drives).isEmpty());
    EXPECT_EQ(app.m_nioMegaDefDrive, 4);
}

// No hooks are set, so the drive's real root is tried. Unlike a cancel, this failure clears both
// the drive and the "don't ask" choice.
TEST_F(IomegaTest, DefaultDriveWhoseRootCannotBeOpenedIsForgotten)
{
    TestLibrary lib(KES_IOMEGA_FULL_LIBRARY);
    ASSERT_TRUE(lib.IsValid()) << dlerror();
    lib.setDrive(4, 100, 100, 1);
    CIomegaDrives drives(QStringLiteral(KES_IOMEGA_FULL_LIBRARY));
    app.m_nioMegaDefDrive = 4;
    app.m_bDontAskioMegaDefDrive = true;
    QString folder;
    EXPECT_TRUE(GetIomegaDefaultFolder(folder, drives).isEmpty());  // "E:\" is no folder here
    EXPECT_EQ(app.m_nioMegaDefDrive, -1);
    EXPECT_FALSE(app.m_bDontAskioMegaDefDrive);
}

TEST_F(IomegaTest, DriveChoiceSettlesTheSettings)
{
    struct Case {
        int chosen;
        bool checkBox;
        int defDrive;
        bool dontAsk;
    };
    const Case cases[] = {
        {4, false, 4, true},   // a chosen drive stops the question whatever the box says
        {-1, true, -1, true},  // Cancel keeps the box's choice and clears the drive
        {-1, false, -1, false},
    };
    for (const Case& c : cases) {
        // Both settings start with values that differ from the expected ones, so a case passes
        // only if the call writes them.
        app.m_nioMegaDefDrive = 2;
        app.m_bDontAskioMegaDefDrive = !c.dontAsk;
        ApplyIomegaDriveChoice(c.chosen, c.checkBox);
        EXPECT_EQ(app.m_nioMegaDefDrive, c.defDrive);
        EXPECT_EQ(app.m_bDontAskioMegaDefDrive, c.dontAsk);
    }
}
