#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class CKesDoc;
class QComboBox;

// The settings of the custom row report in the settings store: the last settings used for each
// collection and any number of named report templates. The store owns no values: its owner
// binds the pointers to its own variables, and the store reads, writes and resets those.
//
// Keys (sections of the program's settings):
//   "KES_REPORT_TEMPLATES"          the directory: text values "KESTEMPL000" .. "KESTEMPL999",
//                                   each a template name, or empty for a free slot;
//   "KES_REPORT_" + template name   the values of one named template;
//   "KESRPT@@@" + document title    the last settings used for that collection.
// Texts are text values and sizes number values under the names of kValueNames; the column
// list "_FIELDS" is text, one ",%04d" per entry (field 3 is ",0003", a page break ",-001").
//
// Answers: 1 done, 2 defaults used, 0 refused (no free slot, not found, a name the directory
// key would take, or the store could not write), -1 unbound (nothing is done).
//
// Stored values are taken as they come, except that an impossible paper width reads as the
// default and "_FIELDS" keeps only entries that are whole numbers from -1 to 32767, so a
// damaged list never turns into other fields. The sizes are guarded where they are printed.
class CReportTemplate {
public:
    CReportTemplate();

    // Every pointer, title to column list, is set.
    bool IsBound() const;

    int Load(const QString& key);        // 1 loaded, 2 defaults used
    int Save(const QString& key);        // 1; tidies the bound column list first
    int LoadLast();                      // Load("KESRPT@@@" + the document's title)
    int SaveLast();
    int LoadTemplate(const QString& name);
    // 1 saved, 0 no free slot or a name that cannot be a template's
    int SaveTemplate(const QString& name);
    // 1 deleted, 0 not found or not deleted
    int DeleteTemplate(const QString& name);
    // The template names in slot order into the combo box; their count.
    int EnumTemplates(QComboBox* combo);
    int SetDefaults();                   // 2

    // The template names in slot order.
    static QStringList TemplateNames();
    // False for the empty name and for a name whose key would be the directory's.
    static bool IsValidTemplateName(const QString& name);
    // The column list of a "_FIELDS" text (fieldCount for the short form) and its stored form.
    static std::vector<int> ParseColumnList(const QString& text, int fieldCount);
    static QString FormatColumnList(const std::vector<int>& columns);
    // Leading and trailing page breaks dropped, a run of page breaks kept as one.
    static void TidyColumnList(std::vector<int>& columns);
    static QString SlotName(int slot);  // "KESTEMPL%03d"
    // Whether the paper leaves room for two columns beside the margin; settings that fail
    // this are replaced by the defaults when they load. Counted in 64 bits, so that no stored
    // width wraps round into a pass.
    static bool ColumnsFit(int paperWidth, int leftMargin, int columnWidth);
    // A report font: the face (the default one when empty) at `points`, as a pixel size in
    // the report's logical units of 1/1000 inch (a point size would be scaled twice).
    static QFont ReportFont(const QString& face, int points);

    static constexpr const char* kDirectoryKey = "KES_REPORT_TEMPLATES";
    static constexpr const char* kTemplatePrefix = "KES_REPORT_";
    static constexpr const char* kLastSettingsPrefix = "KESRPT@@@";
    static constexpr int kSlots = 1000;
    static constexpr int kPageBreak = -1;
    static constexpr int kMinPaperWidth = 4000, kMaxPaperWidth = 24000;  // as the settings sheet takes it

    // Defaults of the bound variables.
    static constexpr const char* kDefaultTitle = "%C Collection Report";
    static constexpr const char* kDefaultHeader = "%C Records %N through %n";
    static constexpr const char* kDefaultFooter = "Page %P of report";
    static constexpr const char* kDefaultFont = "Times New Roman";
    static constexpr const char* kDefaultFields = ",1,2,3,4,5,6,7,8,9,10,11,12";
    static constexpr int kDefaultHeaderLoc = 1, kDefaultFooterLoc = 1;
    static constexpr int kDefaultTitleSize = 20, kDefaultColSize = 14, kDefaultHFSize = 10, kDefaultDataSize = 12;
    static constexpr int kDefaultPaperWidth = 8500, kDefaultLeftMargin = 500, kDefaultTopMargin = 500;
    static constexpr int kDefaultLines = 2, kDefaultColumnWidth = 1200;

    // ---- the bound variables, set by the owner ---------------------------------------------
    QString* m_pTitle = nullptr;             // "_TITLE"
    QString* m_pHeader = nullptr;            // "_HEADER"
    QString* m_pFooter = nullptr;            // "_FOOTER"
    QString* m_pFont = nullptr;              // "_FONT", a face name
    int* m_pHeaderLoc = nullptr;             // "_HEADER_LOC": 0 left, otherwise right
    int* m_pFooterLoc = nullptr;             // "_FOOTER_LOC"
    int* m_pTitleSize = nullptr;             // "_TITLESIZE", points
    int* m_pColSize = nullptr;               // "_COLSIZE", column headings, points
    int* m_pHFSize = nullptr;                // "_HFSIZE", header and footer, points
    int* m_pDataSize = nullptr;              // "_DATSIZE", points
    int* m_pPaperWidth = nullptr;            // "_PAPERSIZE", 1/1000 inch
    int* m_pLeftMargin = nullptr;            // "_LMARGIN", 1/1000 inch
    int* m_pTopMargin = nullptr;             // "_TMARGIN", 1/1000 inch
    int* m_pLines = nullptr;                 // "_LINES", lines per row
    int* m_pColumnWidth = nullptr;           // "_COLW", text columns, 1/1000 inch
    CKesDoc* m_pDoc = nullptr;               // its title names the last settings
    std::vector<int>* m_pColumns = nullptr;  // "_FIELDS": field indexes, -1 a page break

    // Binds the variables above but the document to an owner's report members, which the row
    // view and the row report window name alike; `paperWidth` is the owner's paper width.
    template <typename Owner>
    void BindTo(Owner& owner, int* paperWidth)
    {
        m_pTitle = &owner.m_strTitle;
        m_pHeader = &owner.m_strHeader;
        m_pFooter = &owner.m_strFooter;
        m_pFont = &owner.m_strFontFace;
        m_pHeaderLoc = &owner.m_nHeaderLoc;
        m_pFooterLoc = &owner.m_nFooterLoc;
        m_pTitleSize = &owner.m_nTitleSize;
        m_pColSize = &owner.m_nColSize;
        m_pHFSize = &owner.m_nHFSize;
        m_pDataSize = &owner.m_nDataSize;
        m_pPaperWidth = paperWidth;
        m_pLeftMargin = &owner.m_nLeftMargin;
        m_pTopMargin = &owner.m_nTopMargin;
        m_pLines = &owner.m_nLinesPerRow;
        m_pColumnWidth = &owner.m_nColumnWidth;
        m_pColumns = &owner.m_columns;
    }

private:
    int FieldCount() const;  // columns of the document's main set
    void AllFields();        // the column list: every field from 1 on
};
