#pragma once

#include <QString>

namespace platform::framework {
class Document;
}

// What the lower layers of the program (database, media) read of the application object: the
// "Settings" values, the pump of long operations and its flags, the working folder. The
// application object `theApp` derives from this class, so these are plain members of it; a
// lower layer reaches them through KesApp() without depending on the application layer.
class CKesAppBase {
public:
    CKesAppBase();
    virtual ~CKesAppBase();
    CKesAppBase(const CKesAppBase&) = delete;
    CKesAppBase& operator=(const CKesAppBase&) = delete;

    // The message pump of long operations: true when the user pressed Esc or an abort was
    // requested; the caller then stops.
    virtual bool PumpMessages() = 0;
    // True while a long operation shows its progress (new work is refused).
    virtual bool IsBusy() const = 0;

    // ---- volumes -----------------------------------------------------------------------------
    // The application object answers these from its drive table; the defaults know no volumes.
    // The volume name of the file system that holds an absolute path; empty when unknown.
    virtual QString& GetDriveVolumeName(QString& out, const QString& path)
    {
        out.clear();
        return out;
    }
    // Re-roots a stored path onto the mount point where its volume is found now; false (and
    // the path emptied) when the volume is wanted and not mounted. The default keeps the path.
    virtual bool ResolveVolumePath(QString& path, const QString& volumeName = QString(),
                                   platform::framework::Document* doc = nullptr)
    {
        return true;
    }

    // ---- pump and idle state -----------------------------------------------------------------
    bool m_bAbort = false;     // makes the next PumpMessages report a cancel
    bool m_bMoreIdle = false;  // set by idle clients that did a piece of work
    int m_nModalDepth = 0;     // modal dialogs opened in the middle of an operation

    // ---- "Settings" values -------------------------------------------------------------------
    // Each holds the "Settings" value of its name. CKesApp::SetDefaultSettings gives the
    // defaults, CKesApp::LoadSettings reads them (user root, then machine root) and brings
    // them into range, CKesApp::SaveSettings writes every one back at exit. Flags are stored
    // as the numbers 0 and 1.
    static constexpr const char* SETTINGS_SECTION = "Settings";  // the section they live in
    int m_nAcquireThumbSize = 128;          // "AcquireThumbSize": stored thumbnails, 64, 96 or 128
    int m_nThumbSize = 128;                 // "ThumbSize": displayed thumbnails, 64, 96 or 128
    bool m_bCompressThumbs = true;          // "CompressThumbs": store thumbnails as JPEG
    int m_nCompressRatio = 95;              // "CompressRatio": their JPEG quality, 25..100
    int m_nPrintThumbsW = 4;                // "PrintThumbsW": thumbnails across a printed page, 1..12
    int m_nPrintThumbsH = 5;                // "PrintThumbsH": thumbnails down a printed page, 1..24
    bool m_bDontScaleThumbUp = true;        // "DontScaleThumbUp": never enlarge small images
    int m_nioMegaDefDrive = -1;             // "ioMegaDefDrive": default Iomega drive, 0 = A; -1 none
    bool m_bDontAskioMegaDefDrive = false;  // "DontAskioMegaDefDrive": no drive question at start-up
    int m_nTimeFormat = 2;                  // "TimeFormat": 0 locale long date, 1 y/m/d, 2 m/d/y, 3 d/m/y
    bool m_bThumbLabels = true;             // "ThumbLabels": captions under thumbnails
    bool m_bScaleFont = false;              // "ScaleFont": form and grid fonts follow the window size
    bool m_bConfirmCreateKeyword = false;   // "ConfirmCreateKeyword"
    bool m_bConfirmDetachKeyword = false;   // "ConfirmDetachKeyword"
    bool m_bConfirmDeleteKeyword = true;    // "ConfirmDeleteKeyword"
    bool m_bWatchOtherUsersChanges = false; // "WatchOtherUsersChanges": Info Sheet refresh
    bool m_bSearchByHidden = false;         // "SearchByHidden": hidden fields in search and sort
    int m_nSlideShowDelay = 4;              // "SlideShowDelay": seconds per slide, 0..3600
    bool m_bSlideShowSmall = true;          // "SlideShowSmall": fit slides to the screen
    int m_nSlideShowMax = 4;                // "SlideShowMax": largest enlargement, 1..5
    bool m_bSlideShowLoop = true;           // "SlideShowLoop": start again after the last slide
    bool m_bWarnings = false;               // "Warnings": extra warnings
    bool m_bDarkBackground = true;          // "DarkBackground": the dark colour scheme
    bool m_bTime = false;                   // "Time": times shown with dates
    bool m_bFullPathName = false;           // "FullPathName": full-image caption shows the path
    bool m_bMultiRecords = true;            // "MultiRecords": several record windows of one kind
    int m_nFullViews = 4;                   // "FullViews": full-image windows at most, 1..9
    int m_nRecViews = 4;                    // "RecViews": record windows at most, 1..9
    bool m_bEnableDSConfig = false;         // "EnableDSConfig"
    QString m_strDSConfig;                  // "DSConfig": connect attributes of new collections
    QString m_strDefaultDSN;                // "DefaultDSN": data source of new collections
    bool m_bPCDAskAlways = false;           // "PCD Ask Always": Photo CD options before each import
    int m_nPCDPage = 2;                     // "PCD Page": Photo CD resolution, 0..5
    int m_nPCDColor = 1;                    // "PCD Color": Photo CD colour, 0..2
    bool m_bDoFastAcquire = true;           // "DoFastAcquire": fast add

    // ---- folders -----------------------------------------------------------------------------
    QString m_workDir;  // the working folder, kept as the current folder
};

// The application object seen from the lower layers.
CKesAppBase& KesApp();
