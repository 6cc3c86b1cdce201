/*
 * Calls the functions of a drive library loaded at run time and builds on them a list of drives
 * and a default folder. Load fills the table of function pointers; the wrappers test their entry
 * before calling through it, so the rest works without the library too. ScanDrives fills the list
 * that GetDrive reads. GetIomegaDefaultFolder joins the stored default drive, the wrappers and the
 * hooks of the upper layers, so the hooks have to be set before it can prompt for a disk.
 * ApplyIomegaDriveChoice writes the settings it reads.
 */
#include "IomegaDrives.h"

#include "app/KesAppBase.h"
#include "app/Log.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

// The position ties a name to its pointer: Load stores the address of name i in m_entries[i], and
// EntryIndex holds the same positions. Inserting or reordering a name means changing EntryIndex
// with it.
const char* const CIomegaDrives::kEntryNames[kEntryCount] = {
    "IsIomegaDrive", "GetGeneralDevType", "GetDllVersion", "GetInqueryString", "SpinUp_Down",
    "TestUnitReady", "ReadCapacity", "GetDeviceInfo", "GetAdapterInfo", "ReadAbs",
    "RequestSense", "SetFixedDrive", "SendDiagnostics", "IsProtectable", "SetLockState",
    "GetLockState", "IsWriteProtected", "GetInfoNonSense", "ForceMediaChange", "GetMediaType",
    "IomegaDriverName", "GetInquiryString", "ReadABS", "WriteABS", "SetSleepTimer",
    "IssueFormat", "GetDevType", "IsFixedDrive",
};

namespace {

// Positions in kEntryNames of the entries the program calls.
enum EntryIndex {
    kIsIomegaDrive = 0,
    kGetGeneralDevType = 1,
    kGetDllVersion = 2,
    kSpinUpDown = 4,
    kTestUnitReady = 5,
    kSetLockState = 14,
    kForceMediaChange = 18,
    kGetDevType = 26,
};

using DriveFn = int (*)(int drive);
using VersionFn = int (*)();
using SpinFn = int (*)(int drive, int spin);
using LockFn = int (*)(int drive, int lock, const char* text, int* out);

IomegaFolderHooks& Hooks()
{
    static IomegaFolderHooks hooks;
    return hooks;
}

QString LetterRoot(int drive)
{
    return QStringLiteral("%1:\\").arg(QChar(char('A' + drive)));
}

}  // namespace

CIomegaDrives::CIomegaDrives()
{
    Load(LibraryName());
}

CIomegaDrives::CIomegaDrives(const QString& library)
{
    Load(library);
}

QString CIomegaDrives::LibraryName()
{
    return QStringLiteral("RDYWARNT.DLL");
}

void CIomegaDrives::Load(const QString& library)
{
    // Kept loaded for the life of the process: nothing here ever closes it.
    void* module = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    // The entries keep their initial null, so the wrappers fall back to their defaults.
    if (!module)
        return;
    for (int i = 0; i < kEntryCount; ++i)
        m_entries[i] = dlsym(module, kEntryNames[i]);
}

int CIomegaDrives::IsIomegaDrive(int drive)
{
    return HasEntry(kIsIomegaDrive) ? Entry<DriveFn>(kIsIomegaDrive)(drive) : 0;
}

int CIomegaDrives::GetGeneralDevType(int drive)
{
    return HasEntry(kGetGeneralDevType) ? Entry<DriveFn>(kGetGeneralDevType)(drive) : -1;
}

int CIomegaDrives::GetDevType(int drive)
{
    return HasEntry(kGetDevType) ? Entry<DriveFn>(kGetDevType)(drive) : -1;
}

int CIomegaDrives::GetDllVersion()
{
    return HasEntry(kGetDllVersion) ? Entry<VersionFn>(kGetDllVersion)() : 0;
}

int CIomegaDrives::TestUnitReady(int drive)
{
    return HasEntry(kTestUnitReady) ? Entry<DriveFn>(kTestUnitReady)(drive) : 0;
}

int CIomegaDrives::SpinUp_Down(int drive, int spin)
{
    return HasEntry(kSpinUpDown) ? Entry<SpinFn>(kSpinUpDown)(drive, spin) : 0;
}

int CIomegaDrives::SetLockState(int drive, int lock, const char* text, int* out)
{
    return HasEntry(kSetLockState) ? Entry<LockFn>(kSetLockState)(drive, lock, text, out) : 0;
}

void CIomegaDrives::ForceMediaChange(int drive)
{
    if (HasEntry(kForceMediaChange))
        Entry<DriveFn>(kForceMediaChange)(drive);
}

QString CIomegaDrives::DriveKindName(int generalDevType)
{
    if (generalDevType == kZipType1 || generalDevType == kZipType2)
        return QStringLiteral("Iomega Zip drive");
    if (generalDevType == kJazType)
        return QStringLiteral("Iomega Jaz drive");
    return QStringLiteral("Iomega drive");
}

void CIomegaDrives::ScanDrives()
{
    m_nDrives = 0;
    // Old entries go first, so a shorter list leaves no drives of the previous scan behind its
    // end.
    for (Drive& d : m_drives)
        d = Drive{};
    for (int drive = 0; drive < kDriveSlots; ++drive) {
        if (!IsIomegaDrive(drive))
            continue;
        // With Iomega drives at 3 and 5 the entries 0 and 1 are filled. One entry at most per
        // drive keeps the index below kDriveSlots.
        m_drives[m_nDrives++] = Drive{drive, DriveKindName(GetGeneralDevType(drive))};
    }
}

void CIomegaDrives::GetDrive(int index, int* drive, QString& name) const
{
    // Bounded by the array and not by m_nDrives: slots past the last drive hold -1 and an empty
    // name already.
    if (index < 0 || index >= kDriveSlots) {
        if (drive)
            *drive = -1;
        name.clear();
        return;
    }
    if (drive)
        *drive = m_drives[index].drive;
    name = m_drives[index].name;
}

CIomegaDrives& IomegaDrives()
{
    static CIomegaDrives drives;
    return drives;
}

void SetIomegaFolderHooks(IomegaFolderHooks hooks)
{
    Hooks() = std::move(hooks);
}

QString& GetIomegaDefaultFolder(QString& out)
{
    return GetIomegaDefaultFolder(out, IomegaDrives());
}

QString& GetIomegaDefaultFolder(QString& out, CIomegaDrives& drives)
{
    out.clear();
    CKesAppBase& app = KesApp();
    const int drive = app.m_nioMegaDefDrive;
    // Without the library the version is 0 and the routine ends here; otherwise the 0 from
    // TestUnitReady would start the prompt loop.
    if (!drives.GetDllVersion() || drive < 0 || drive >= CIomegaDrives::kDriveSlots)
        return out;

    const IomegaFolderHooks& hooks = Hooks();
    // Asked again after each inserted disk until the drive is ready or the prompt is cancelled.
    // Without a prompt hook the first failure ends it with the empty text.
    while (!drives.TestUnitReady(drive)) {
        ++app.m_nModalDepth;
        const bool ok = hooks.insertDisk ? hooks.insertDisk(drive) : false;
        --app.m_nModalDepth;
        if (!ok)
            return out;
        // The library is told of the new medium, and the drive table reset, before the loop tests
        // the drive again.
        drives.ForceMediaChange(drive);
        if (hooks.resetDriveTable)
            hooks.resetDriveTable();
    }

    const QString root = hooks.driveRoot ? hooks.driveRoot(drive) : LetterRoot(drive);
    // The program's current folder stays the working folder; the root only has to be there.
    if (root.isEmpty() || !QFileInfo(root).isDir() || !QFileInfo(root).isReadable()) {
        LogPrintf("Iomega drive %d: its root folder cannot be opened\n", drive);
        app.m_nioMegaDefDrive = -1;
        app.m_bDontAskioMegaDefDrive = false;
        return out;
    }
    out = root;
    return out;
}

void ApplyIomegaDriveChoice(int chosenDrive, bool dontAsk)
{
    CKesAppBase& app = KesApp();
    // Drive 0 is a valid choice (A), so the test is on the range and not on non-zero.
    if (chosenDrive >= 0 && chosenDrive < CIomegaDrives::kDriveSlots) {
        app.m_nioMegaDefDrive = chosenDrive;
        app.m_bDontAskioMegaDefDrive = true;
        return;
    }
    app.m_nioMegaDefDrive = -1;
    app.m_bDontAskioMegaDefDrive = dontAsk;
}
