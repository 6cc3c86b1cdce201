// A stand-in for the Iomega drive library, built only for the tests: the drives it reports are
// set through IomegaTestSetDrive, and every call is written to a log the test reads back.
// Built twice: in full, and without GetDevType and TestUnitReady (KES_IOMEGA_PARTIAL).

#include <cstdio>
#include <string>

namespace {

struct DriveState {
    int general = 0;   // 0: not an Iomega drive
    int type = 0;
    int ready = 0;
};
DriveState g_drives[26];
std::string g_log;

bool Valid(int drive) { return drive >= 0 && drive < 26; }

void Log(const char* format, int a, int b = 0)
{
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    g_log += line;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void IomegaTestSetDrive(int drive, int general, int type, int ready)
{
    if (Valid(drive))
        g_drives[drive] = DriveState{general, type, ready};
}

__attribute__((visibility("default"))) const char* IomegaTestLog()
{
    return g_log.c_str();
}

__attribute__((visibility("default"))) int IsIomegaDrive(int drive)
{
    return Valid(drive) && g_drives[drive].general != 0;
}

__attribute__((visibility("default"))) int GetGeneralDevType(int drive)
{
    return Valid(drive) ? g_drives[drive].general : -1;
}

__attribute__((visibility("default"))) int GetDllVersion()
{
    return 0x0203;
}

__attribute__((visibility("default"))) int SpinUp_Down(int drive, int spin)
{
    Log("SpinUp_Down(%d,%d);", drive, spin);
    return 1;
}

__attribute__((visibility("default"))) int SetLockState(int drive, int lock, const char* text, int* out)
{
    Log("SetLockState(%d,%d,", drive, lock);
    g_log += text ? text : "(null)";
    g_log += ");";
    if (out)
        *out = 77;
    return 1;
}

__attribute__((visibility("default"))) int ForceMediaChange(int drive)
{
    Log("ForceMediaChange(%d);", drive);
    return 1;
}

#ifndef KES_IOMEGA_PARTIAL
__attribute__((visibility("default"))) int TestUnitReady(int drive)
{
    Log("TestUnitReady(%d);", drive);
    return Valid(drive) ? g_drives[drive].ready : 0;
}

__attribute__((visibility("default"))) int GetDevType(int drive)
{
    return Valid(drive) ? g_drives[drive].type : -1;
}
#endif

}  // extern "C"
