#pragma once

#include <QString>

#include <functional>

// The Iomega Zip and Jaz drives, through Iomega's drive library, looked up by name when the
// object is made. Every wrapper calls the library's entry of the same name with the drive
// index (0 = A); an entry the library lacks, or a library that is not there, makes the
// wrapper answer "not an Iomega drive", "no medium", "nothing done". The library stays loaded
// until the process ends.
//
// Invariants: m_entries holds the 28 entries in the order of kEntryNames, each null when
// missing (all null without the library); the first m_nDrives drive entries are the Iomega
// drives of the last scan in drive order, the others hold drive -1 and an empty name.
class CIomegaDrives {
public:
    static constexpr int kDriveSlots = 26;
    static constexpr int kEntryCount = 28;
    static const char* const kEntryNames[kEntryCount];  // looked up in this order

    // Device types as the library reports them.
    static constexpr int kZipType1 = 100;
    static constexpr int kZipType2 = 200;
    static constexpr int kJazType = 1000;

    CIomegaDrives();                                // the library by its usual name
    explicit CIomegaDrives(const QString& library); // a given library file (or name)
    CIomegaDrives(const CIomegaDrives&) = delete;
    CIomegaDrives& operator=(const CIomegaDrives&) = delete;

    static QString LibraryName();   // the name the library is looked up by

    int IsIomegaDrive(int drive);             // non-zero: an Iomega drive; 0 when missing
    int GetGeneralDevType(int drive);         // 100, 200 Zip; 1000 Jaz; -1 when missing
    int GetDevType(int drive);                // 100, 200 Zip; else Jaz; -1 when missing
    int GetDllVersion();                      // non-zero: the library is there; 0 when missing
    int TestUnitReady(int drive);             // non-zero: a medium is ready; 0 when missing
    int SpinUp_Down(int drive, int spin);     // 0 when missing
    int SetLockState(int drive, int lock, const char* text, int* out);  // 0 when missing
    void ForceMediaChange(int drive);         // nothing when missing

    // Fills the drive entries: every drive 0..25 the library calls an Iomega drive, in order.
    void ScanDrives();
    // The entry at a position: drive -1 and the empty text outside 0..25 or past the last.
    void GetDrive(int index, int* drive, QString& name) const;
    int GetDriveCount() const { return m_nDrives; }  // Iomega drives of the last scan

    bool HasEntry(int index) const { return index >= 0 && index < kEntryCount && m_entries[index]; }

    // The kind of drive as the chooser and the insert-disk prompt name it.
    static QString DriveKindName(int generalDevType);  // "Iomega Zip drive", ...

private:
    void Load(const QString& library);
    template <class F>
    F Entry(int index) const { return reinterpret_cast<F>(m_entries[index]); }

    // One Iomega drive found by the scan.
    struct Drive {
        int drive = -1;   // 0 = A; -1 for an empty entry
        QString name;     // "Iomega drive", "Iomega Zip drive" or "Iomega Jaz drive"
    };

    int m_nDrives = 0;                   // entries filled by the last scan
    void* m_entries[kEntryCount] = {};   // the library's functions, null when missing
    Drive m_drives[kDriveSlots];
};

// The program's one drive object, made (and the library looked up) on first use.
CIomegaDrives& IomegaDrives();

// What the default-folder routine needs of the layers above it. Unset members keep their
// defaults: no prompt (the user is taken to have cancelled), no drive-table reset, a drive's
// root named by its letter, a colon and a backslash.
struct IomegaFolderHooks {
    std::function<bool(int drive)> insertDisk;   // asks for a disk; true on OK
    std::function<void()> resetDriveTable;       // forget every drive's volume
    std::function<QString(int drive)> driveRoot; // the root folder of a drive
};
void SetIomegaFolderHooks(IomegaFolderHooks hooks);

// The root folder of the default Iomega drive ("ioMegaDefDrive"), or the empty text. While the
// drive holds no medium the user is asked for one (the modal depth raised meanwhile); Cancel
// gives the empty text. A root that cannot be opened clears the default drive and lets the
// start-up question be asked again. The current folder is left alone: it stays the working
// folder.
QString& GetIomegaDefaultFolder(QString& out);
QString& GetIomegaDefaultFolder(QString& out, CIomegaDrives& drives);

// The settings after the drive chooser closed: a chosen drive becomes "ioMegaDefDrive" and
// stops the start-up question; Cancel (drive -1) keeps the check box's choice for the
// question and clears the default drive.
void ApplyIomegaDriveChoice(int chosenDrive, bool dontAsk);
