#pragma once

#include <QString>
#include <QStringList>

// The settings of the web-site export and its named profiles (".hts" files in the template
// folder). Pure data and file work: the registry side lives in CHTMLExport.
//
// Invariants after ClampSettings (run after every read from the registry, a profile or a
// template): the table is 1..256 x 1..1024, the thumbnail box 8..2048 square pixels each way,
// the image box 320..32767 x 200..32767, the qualities 25..100, the link type 0..2, the captions
// at least 0, and the flags 0 or 1. Nothing later divides by a size of zero. Template Path and
// the two server folders end with '/'.
class CHTMLExportSettings {
public:
    CHTMLExportSettings();

    // The values one export object takes from another (copy construction and Assign): every
    // setting, none of the generator state.
    void CopySettingsFrom(const CHTMLExportSettings& source);
    void ClampSettings();

    // ---- profiles ---------------------------------------------------------------------------
    // Template Path + name + ".hts". A name must be a plain file name (IsPlainFileName).
    QString ProfilePath(const QString& name) const;
    bool SaveProfile(const QString& name);
    bool LoadProfile(const QString& name);
    bool LoadProfileText(const QByteArray& text);  // the rules of LoadProfile on a file's bytes
    QByteArray ProfileText() const;                // what SaveProfile writes
    bool DeleteProfile(const QString& name);
    int ListProfiles();                            // fills m_profileNames, sorted

    // A name that is one file name in a folder: not empty, no '/', no NUL, not "." or "..".
    static bool IsPlainFileName(const QString& name);
    // A folder text with its trailing '/' (empty stays empty).
    static QString WithSlash(const QString& folder);

    // The defaults of this system.
    static QString DefaultTemplatePath();   // $XDG_DATA_HOME/kestrela/Templates/
    static inline const char* const kDefaultWebRoot = "/var/www/html";
    static inline const char* const kDefaultCGI = "Kes.cgi";
    static inline const char* const kDefaultMCGI = "KesM.cgi";
    static inline const char* const kDefaultCGIPath = "/usr/lib/cgi-bin/";

    // ---- the settings ("HTML Export" values) -------------------------------------------------
    QString m_strTemplatePath;        // "Template Path": templates and profiles, ends with '/'
    QString m_strDestinationPath;     // "Destination Path": the site's start page
    QString m_strThumbTemplateFile;   // "Thumb Template File"
    QString m_strRITemplateFile;      // "RI Template File": record pages
    QString m_strSearchPageTemplate;  // "Search Page Template"
    QString m_strFITemplateFile;      // "FI Template File": full-image pages
    int m_nThumbWidth = 96;           // "Thumb Width"
    int m_nThumbHeight = 96;          // "Thumb Height"
    int m_nTableWidth = 5;            // "Table Width": thumbnails per row
    int m_nTableHeight = 4;           // "Table Height": rows per page
    int m_nVerticalCaption = 0;       // "Vertical Caption": second caption field (old dialect)
    int m_nHorizontalCaption = 0;     // "Horizontal Caption": caption field, 0 none
    int m_nLinkType = 0;              // "Link Type": 0 none, 1 full image, 2 record page
    int m_bMavletMaker = 0;           // "Mavlet Maker": an image card in the site
    int m_bSearchEngine = 0;          // "Search Engine": served by a search program
    int m_bSeparatePages = 1;         // "Separate Pages": one file per thumbnail page
    int m_bFitToScreen = 0;           // "Fit To Screen": kept, read by no step
    int m_bRecompressJPG = 0;         // "Recompress JPG"
    int m_bRecompressGIF = 0;         // "Recompress GIF"
    int m_bOverwriteTableDimensions = 0;  // "Overwrite Template Table Dimentions"
    int m_nThumbCompressRatio = 95;   // "Thumb Compress Ratio": thumbnail JPEG quality
    int m_nCompressRatio = 95;        // "Compress Ratio": full-image JPEG quality
    int m_bLaunchBrowser = 1;         // "Launch Browser"
    int m_bKeywordLine = 0;           // "Keyword Line"
    int m_bKeywordList = 1;           // "Keyword List"
    int m_bKeywordTable = 0;          // "Keyword Table"
    int m_nTargetWidth = 640;         // "Target Width": image box
    int m_nTargetHeight = 480;        // "Target Height"
    QString m_strWebRoot;             // "Web Root"
    QString m_strCGI;                 // "CGI": the search program's name
    QString m_strMCGI;                // "MCGI": the card-enabled search program's name
    QString m_strCGIPath;             // "CGI Path": the search programs' folder, ends with '/'

    QString m_strProfileName;         // the profile loaded last in this object
    QStringList m_profileNames;       // filled by ListProfiles

    // The 21 numbers of a profile's fifth line, in their order.
    static constexpr int kProfileNumbers = 21;
    int* ProfileNumber(int index);
};
