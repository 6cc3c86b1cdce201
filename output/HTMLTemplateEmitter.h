#pragma once

#include "HTMLExportSettings.h"
#include "HTMLTemplate.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class CStatusProgress;
class QIODevice;

// The passes of the emitter.
enum EmitPass {
    PASS_THUMBNAILS = 0,        // thumbnail pages
    PASS_RECORD_PAGES = 1,      // Info Sheet pages and full-image pages
    PASS_KEYWORD_PAGES = 2,     // the search page and the keyword letter pages
    PASS_SERVER_TEMPLATES = 3,  // templates handed to the search program on the web server
};

// The catalogued file of the current record, as the full-image rules need it.
struct TemplateRecordFile {
    bool known = false;   // the stored path could be read
    QString path;         // the file, re-rooted onto where its volume is mounted
    bool media = false;   // a movie or a sound
    bool gif = false;     // a GIF file by name or by its format
    bool jpeg = false;    // a JPEG file by name or by its format
    bool turned = false;  // turned by its record
};

// What the template language reads of the collection, for the record the emitter positions.
// Column numbers are those of the main record set: 0 is TAGS, the fields follow.
class CTemplateData {
public:
    virtual ~CTemplateData() = default;
    virtual bool Position(int index) = 0;          // the exported record at list position index
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    virtual QString ColumnLabel(int column) const = 0;
    virtual int FindColumn(const QString& name) const = 0;         // -1 when none
    virtual int FindColumnByLabel(const QString& label) const = 0; // may lie beyond the columns
    virtual QString FieldText(int column) const = 0;
    virtual QStringList RecordKeywords() = 0;      // in keyword order
    virtual bool ImageSize(int& width, int& height) = 0;  // as shown, turn included
    virtual TemplateRecordFile RecordFile() = 0;
    virtual QString Description() = 0;             // first long text, at most 64,899 characters
    virtual QString CollectionName() = 0;
    virtual QString CollectionInfo() = 0;
    virtual bool PumpMessages() = 0;               // true: the user asked to stop
    virtual void MissingLabel(const QString& name) = 0;  // tells that a field has no label
};

// A keyword of the exported records and the positions that carry it.
struct KeywordEntry {
    QString keyword;
    std::vector<long> positions;
};

// The template language at work: the emit state, the block semantics of both dialects, the
// variables and the escaping. Pages go to an output device with CR LF line ends; one page
// holds at most kMaxPageBytes.
class CHTMLTemplateEmitter : public CHTMLExportSettings {
public:
    CHTMLTemplateEmitter();
    virtual ~CHTMLTemplateEmitter();

    // ---- classifying template files ------------------------------------------------------------
    static int GetTemplateKind(const QString& path, int& declared);
    static bool IsTemplateFile(const QString& path);
    static bool IsTemplateOfKind(const QString& path, int kind);

    // ---- emitting ----------------------------------------------------------------------------
    // Writes a node and its subtree; false when the user stopped it or the page grew too large.
    bool EmitTemplate(const CTemplateNode& node, CStatusProgress* progress);
    bool EmitChildren(const CTemplateNode& node, CStatusProgress* progress);
    bool EmitTemplate(const CHTMLTemplate& tpl, CStatusProgress* progress);  // its root, in its dialect
    void ExpandTag(const QString& text);
    QString ExpandBracketVariables(const QString& text);
    QString ExpandPercentCodes(const QString& text);
    // At text[at] == '[': the variable code (0 none) and its argument; the result is the
    // position of the closing ']' (text.size() when there is none).
    static qsizetype MatchVariable(const QString& text, qsizetype at, int& code, QString& argument);
    static QString HtmlEscape(const QString& text);
    void PageFileName(int page, QString& fullPath, QString& fileName) const;
    QString FieldContentForTag(const QString& argument);
    QString FieldLabelForTag(const QString& name);
    QString FullImageFileName(int index, const TemplateRecordFile& file) const;

    // The fit of an image into a box by the smaller ratio (never enlarged unless allowed);
    // the box when the size is unknown.
    static void FitSize(bool known, int width, int height, int boxWidth, int boxHeight, bool enlarge, int& outWidth,
                        int& outHeight);
    static QString Hex8(long value);  // "%08x"

    // Adds a keyword position to the sorted keyword list.
    void AddKeywordRecord(const QString& keyword, long position);
    // The fold that both the keyword order and the letter pages use.
    static QString KeywordFold(const QString& text);

    // ---- output ------------------------------------------------------------------------------
    void BeginOutput(QIODevice* device);  // pages go to the device (null: kept in m_output only)
    bool EndOutput();                     // false when a write failed or the page was too large
    void Write(const QString& text);      // "\n" becomes CR LF
    QByteArray m_output;                  // what is not yet written to the device

    // ---- emit state --------------------------------------------------------------------------
    CTemplateData* m_pData = nullptr;
    int m_nRecordCount = 0;
    int m_nImagesPerPage = 1;
    int m_nPageCount = 0;
    int m_nCurrentPage = 0;
    int m_nCurrentRecord = 0;
    int m_nPageStart = 0;
    int m_nRowStart = 0;
    int m_nPass = PASS_THUMBNAILS;
    bool m_bCurrentDialect = true;
    bool m_bSubfolder = false;           // pages in "fi/": links get "../"
    bool m_bThumbnailsUsed = false;
    bool m_bImagesUsed = false;
    std::vector<KeywordEntry> m_keywordList;
    QChar m_cKeywordLetter;              // 0: every keyword
    QString m_strCurrentKeyword;         // already escaped
    QString m_strSitePath;               // the start page below the web root, '/' separated
    QSet<QString> m_labelsReported;      // field names told missing once

    static constexpr qint64 kMaxPageBytes = 64 << 20;

protected:
    virtual void StepProgress(CStatusProgress* progress, int current) {}
    void ResetEmitState();

private:
    QString Variable(int code, const QString& argument);
    QString CaptionText(int column) const;
    QString StartPageName() const;       // the site path after its last '/'
    QString PageName(int page) const;    // page names in pass 0, by Separate Pages
    QString Prefix() const { return m_bSubfolder ? QStringLiteral("../") : QString(); }
    void ThumbnailSize(int& w, int& h);
    void ImageSize(int& w, int& h);
    bool Position(int index);

    QIODevice* m_pDevice = nullptr;
    qint64 m_nPageBytes = 0;
    bool m_bOutputFailed = false;
};
