#pragma once

#include "HTMLTemplateEmitter.h"
#include "MavEngine.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

class CCollectionDatabase;
class CKesDoc;
class CKesSet;
class CRecordIDList;
class CStatusProgress;

// Message ids of the web-site export.
constexpr unsigned IDS_HTML_RECORDS_FAILED = 27;      // "records.csv" failed
constexpr unsigned IDS_HTML_KEYWORDS_FAILED = 28;     // "keywords.csv" failed
constexpr unsigned IDS_HTML_OVERWRITE_SITE = 29;      // the folder already holds a site
constexpr unsigned IDS_HTML_NO_FIELD_LABEL = 134;     // a field named by a template has no label
constexpr unsigned IDS_HTML_TEMPLATE_FAILED = 142;    // a template did not load
constexpr unsigned IDS_HTML_RECORDSET_FAILED = 143;
constexpr unsigned IDS_HTML_PAGE_CREATE_FAILED = 144;
constexpr unsigned IDS_HTML_EMIT_FAILED = 145;
constexpr unsigned IDS_HTML_TEXT_CREATE_FAILED = 146;
constexpr unsigned IDS_HTML_RECORD_PAGE_FAILED = 147;
constexpr unsigned IDS_HTML_IMAGES_FAILED = 148;
constexpr unsigned IDS_HTML_DEPENDENTS_FAILED = 149;
constexpr unsigned IDS_HTML_BAD_START_PAGE = 30691;   // the start page is no absolute .htm/.html path
constexpr unsigned IDS_HTML_BAD_PROGRAM_NAME = 30692; // a search program name is no plain file name

// The web-site export of one command: its settings in the registry section "HTML Export" (read
// when made, written back when destroyed), its profiles, and the site generator.
class CHTMLExport : public CHTMLTemplateEmitter {
public:
    explicit CHTMLExport(CKesDoc* pDoc = nullptr);
    CHTMLExport(const CHTMLExport& source);  // the wizard's working copy: settings only
    CHTMLExport& operator=(const CHTMLExport&) = delete;
    ~CHTMLExport() override;

    void Assign(const CHTMLExport& source);

    static constexpr const char* kSection = "HTML Export";

    // Copies the templates this program ships into the template folder, each only when a file
    // of that name is not there yet.
    void InstallDefaultTemplates() const;
    static QString ShippedTemplateFolder();  // <resource folder>/templates

    // ---- the generator -------------------------------------------------------------------------
    bool GenerateSite(CCollectionDatabase* pDatabase, const CRecordIDList& list);
    bool PrepareImages();
    bool WriteFullImagePage(int index, const CHTMLTemplate& tpl);
    bool WriteKeywordsFile(const QString& path);
    bool WriteRecordsFile(const QString& path);
    bool CopyDependents(const QStringList& names, const QStringList& destinations);
    bool CopyTemplateDependents(const QStringList& names);
    void ReportStepFailure(bool ok, unsigned stringId, const QString& text = QString());
    int IndexOfRecord(std::int32_t id) const;

    static bool CreateFolderTree(const QString& path);
    static bool FileExists(const QString& path);
    static QString CsvQuote(const QString& value);
    static bool IsGifFile(const QString& path);
    static bool IsJpegFile(const QString& path);
    // The site path of a start page under a web root: the part after the root when the page lies
    // inside it (at a '/'), else the page itself; '/' separators.
    static QString SitePath(const QString& destination, const QString& webRoot);
    // A dependent's source below the template folder, or empty when the name is refused.
    static QString DependentSource(const QString& templateFolder, const QString& name);

    CKesDoc* m_pDoc = nullptr;
    CMavEngine m_mavEngine;           // the site's image card; its settings go with copies
    CCollectionDatabase* m_pDatabase = nullptr;
    std::unique_ptr<CKesSet> m_pSet;     // during GenerateSite only
    std::vector<std::int32_t> m_ids;     // the exported records, in order
    QString m_strSiteFolder;             // S: the start page's folder, ends with '/'

protected:
    void StepProgress(CStatusProgress* progress, int current) override;

private:
    void ReadRegistry();
    void WriteRegistry() const;
    bool LoadTemplate(CHTMLTemplate& tpl, const QString& path);
    bool OpenPage(const QString& path, unsigned failureId);  // creates the output file
    bool ClosePage();                                        // false when writing failed
    bool EmitPage(const QString& path, const CHTMLTemplate& tpl, CStatusProgress* progress, unsigned createId,
                  unsigned emitId);
    bool WriteDataFile(const QString& path, const QByteArray& bytes);
    bool WriteLongTexts();
    bool WriteSearchSite(const CHTMLTemplate& thumbs, CHTMLTemplate& search);
    bool WriteThumbnailPages(const CHTMLTemplate& thumbs);
    bool WriteRecordPages(CHTMLTemplate& record);
    bool PrepareImage(int index, const CHTMLTemplate* fullImageTemplate);

    std::unique_ptr<CTemplateData> m_pTemplateData;
    QFile m_outFile;                     // the page being written
};
