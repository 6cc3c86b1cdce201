#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class CKesDoc;
class CKesSet;
class CRecordIDList;
class QIODevice;
class QTemporaryFile;

// Message ids of the card export.
constexpr unsigned IDS_MAV_NO_IMAGE = 133;      // a record's image or path cannot be read
constexpr unsigned IDS_MAV_OVERWRITE = 137;     // the card file exists: overwrite it?
constexpr unsigned IDS_MAV_WRITTEN = 138;       // the card was written
constexpr unsigned IDS_MAV_WRITE_FAILED = 139;  // the card cannot be written
constexpr unsigned IDS_MAV_NOT_PICTURE = 196;   // a record is a movie or a sound

// The card's font as the card file stores it: a record of the platform-neutral font fields.
struct CMavFont {
    long height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    int italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0,
        quality = 0, pitchAndFamily = 0;
    QByteArray faceName;  // UTF-8, at most 31 bytes

    static CMavFont FromQFont(const QFont& font);
    QFont ToQFont() const;
    bool operator==(const CMavFont&) const = default;
};

// The image card ("Mavlet") settings and writer: the registry section "Mav Engine" and the
// card's text file; the card images recompressed once into a temporary file, the size
// estimate, the quality lowered until the card fits, and the card file (the player program
// followed by the card data).
class CMavEngine {
public:
    explicit CMavEngine(CKesDoc* pDoc = nullptr);
    CMavEngine(const CMavEngine&) = delete;
    CMavEngine& operator=(const CMavEngine&) = delete;
    virtual ~CMavEngine();

    static constexpr const char* kSection = "Mav Engine";

    void CopyFrom(const CMavEngine& other);  // every setting but the counter; nothing prepared
    bool IsPrepared() const;
    bool Recompress(CKesSet& set, CRecordIDList& list);
    int EstimateKB(CKesSet& set, CRecordIDList& list);  // 0 when the preparation fails
    // Makes the card at `path`, or at the output path when `path` is empty.
    bool MakeCard(CKesSet& set, CRecordIDList& list, int limitKB, bool interactive, const QString& path = QString());
    bool WriteCard(QIODevice& file, CKesSet& set, CRecordIDList& list);

    static qint64 StubSize();
    static QByteArray Stub();  // the player program as built
    int StringBlockSize(CKesSet& set, CRecordIDList& list) const;
    void ReadTextFile();
    bool WriteTextFile() const;
    static QString FontToString(const CMavFont& font);
    static bool StringToFont(const QString& text, CMavFont* font);  // unchanged unless all 14 read
    static QByteArray PackFont(const CMavFont& font);               // the card's 50-byte record

    // The counter step after a card is written to `path`: true and the next counter when the
    // name has two digits right before its extension.
    static bool NextCounter(const QString& path, const QString& counter, QString* next);
    // Where the two counter digits of `path` stand: right before the last '.' of the file
    // name, that '.' at position 3 or later. -1 when the name has none.
    static qsizetype CounterDigitsAt(const QString& path);
    static QString DefaultPath();
    static QString DefaultTextPath();
    static QByteArray CutUtf8(const QByteArray& text, int maxBytes);  // on a character boundary
    // The size a picture is shrunk to so that it fits the box, keeping its aspect (never
    // enlarged).
    static QSize FitIntoBox(QSize image, QSize box);

    // ---- the settings ---------------------------------------------------------------------------
    QString m_strPath;                 // "Mav Path"
    QString m_strCounter = QStringLiteral("01");  // "Mav Counter"
    QString m_strTitle;                // "Mav Title"
    QString m_strTextPath;             // "Mav Text"
    QString m_strText;                 // the text file's contents
    int m_nVerticalCaption = 0;        // "Vertical Caption": first caption column, 0 none
    int m_nHorizontalCaption = 0;      // "Horizontal Caption": second caption column, 0 none
    int m_nResolution = 0;             // "Resolution": 0 640x480, 1 800x600, 2 1024x768, 3 1280x1024
    int m_nSize = 0;                   // "Size": limit in KB, 0 none
    int m_nMedia = 0;                  // "Media": 0 output drive, 1 1200 KB, 2 1440 KB, 3 custom
    int m_nCustomSize = 0;             // "Custom Size"
    int m_nGridWidth = 4;              // "Thumb Grid Width"
    int m_nGridHeight = 3;             // "Thumb Grid Height"
    int m_nFullWidth = 800;            // "Full Image Width" (read, never written)
    int m_nFullHeight = 600;           // "Full Image Height" (read, never written)
    int m_nFileType = 1;               // "File Type"
    int m_b3DPads = 0;                 // "Thumb 3D Pads"
    int m_bDecompressAll = 0;          // "Decompress All"
    int m_bApply = 1;                  // "Apply"
    int m_bGreyScale = 0;              // "Grey Scale"
    int m_nQuality = 100;              // "Quality" 1..100 (read, never written)
    int m_nSharpness = 200;            // "Sharpness" 1..255, 128 neutral (read, never written)
    int m_bLaunch = 0;                 // "Launch"
    std::uint32_t m_crText = 12632256; // "Text Color"
    std::uint32_t m_crBack = 4210752;  // "Back Color"
    CMavFont m_font;                   // "Font"

    CKesDoc* m_pDoc = nullptr;

    // ---- the prepared images --------------------------------------------------------------------
    QList<std::uint32_t> m_offsets;    // start of each prepared image in the temporary file
    int m_nPreparedQuality = -1, m_nPreparedSharpness = -1, m_nPreparedWidth = -1, m_nPreparedHeight = -1;
    qint64 TemporaryFileSize() const;

    // Workers that make the card pictures ahead: -1 one per core, 0 none (each record then
    // goes through RecompressRecord on this thread).
    int m_nWorkers = -1;

    // One record's card picture as the preparation makes it: what is read of the record (on
    // the main thread), then the picture (on any thread).
    struct CardPicture {
        QString path;
        int angle = 0;             // the record's turn
        bool measured = false;     // shown is known
        QSize shown;               // the picture's size as the record shows it
        QSize box;                 // the full image box
        int sharpness = 128, quality = 100;
    };
    bool PlanRecord(CKesSet& set, std::int32_t id, CardPicture* plan, unsigned* messageId, QString* path);
    // The JPEG bytes of a planned picture; *loaded is false when the file did not load.
    static bool MakePicture(const CardPicture& plan, QByteArray* jpeg, bool* loaded);

protected:
    // Appends one record's card image to `out`. On failure returns false with the message id
    // (0 for a cancel or a failed save) and the record's path in *path.
    virtual bool RecompressRecord(CKesSet& set, std::int32_t id, QIODevice& out, unsigned* messageId,
                                  QString* path);

private:
    void DiscardPrepared();
    QByteArray CaptionBytes(CKesSet& set, std::int32_t id, int column) const;
    static bool UsableColumn(const CKesSet& set, int column);

    std::unique_ptr<QTemporaryFile> m_pTemp;
};
