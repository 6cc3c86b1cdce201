#pragma once

#include "document/RangeSet.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

class CKesDoc;
class QFontMetrics;
class QPainter;
class QRect;

namespace platform::framework {
struct PrintInfo;
}

// Prints records as Info Sheets: one or more pages per record with the thumbnail in a rounded
// box at the top right, every visible field as a bold label and its value, the keywords, and
// each long text under its label, continued on further pages when it is long. Not a window:
// a view embeds one and hands it the print calls while the user prints Info Sheets.
//
// The parts of a record are numbered by m_nNextField: 1 .. field count - 1 are the fields,
// field count is the keywords block, field count + 1 .. field count + long-text count are the
// long texts; a record is finished once m_nNextField passes them all.
//
// Invariants: m_pageStarts holds one entry for every page started so far, in page order, and
// an entry never changes once made, so any started page can be printed again from it (print
// preview going back). Every page moves the main set to its record first, since other windows
// move it in between. Each page advances: a field, keywords block or long text that cannot
// fit a fresh page is printed cut at the page's end (a long text without a break character is
// cut mid-word), so a job always ends.
//
// The embedding view sets m_pDoc and fills m_printItems with the record identifiers to print
// before OnBeginPrinting; OnEndPrinting empties them. Long texts are held whole, whatever
// their length.
class CInfoSheetPrinter {
public:
    CInfoSheetPrinter();
    ~CInfoSheetPrinter();

    // Where a started page begins.
    struct PageStart {
        std::int32_t id = -1;  // the record
        int nextField = 1;     // its first part on the page
        int longText = 0;      // the long text being printed
        int offset = 0;        // the first character of it on the page
    };

    // The print calls of the embedding view, in Info Sheet mode.
    void OnBeginPrinting(QPainter& dc, platform::framework::PrintInfo& info);
    // Printing continues only with a document and a page PreparePage accepts. A page after the
    // pages laid out so far has the ones before it laid out first, without output.
    void OnPrepareDC(QPainter& dc, platform::framework::PrintInfo& info);
    void PrintPage(QPainter& dc, platform::framework::PrintInfo& info);
    void OnEndPrinting(QPainter& dc, platform::framework::PrintInfo& info);

    // Sets up page info.m_nCurPage: a new page starts the next record or goes on with the
    // unfinished one, a page started before is taken back from its entry. False beyond the
    // pages started, when no record is left (the last page is then known) and when the main
    // set cannot move to the record.
    bool PreparePage(platform::framework::PrintInfo& info);

    // The characters of `text` up to the end of `lines` lines, a line ending at a line feed or
    // after `width` characters; the text's length when it ends first.
    static int CountWrappedChars(QStringView text, int lines, int width);
    // Rounds rect's height up to whole lines of `step`, plus one: with h the font's height the
    // height becomes ((height + h / 2) / h + 1) x step.
    static void RoundUpToLines(QRect& rect, const QFontMetrics& metrics, int step);
    // The characters a long text may break after on a page.
    static bool IsBreakCharacter(QChar c);

    static constexpr const char* kContinued = "  -- continued";

    // ---- members ----------------------------------------------------------------------------
    CRangeSet m_printRange;                  // list positions to print, filled by the view
    std::int32_t m_nRecordID = -1;           // the record whose texts are loaded; -1 none
    QStringList m_longTexts;                 // its long texts, one per long-text table
    QString m_strKeywords;                   // its keywords, each followed by a tab
    QString m_strKeywordLabel;               // string 30376
    QFont m_fontBold, m_fontItalic, m_fontRegular;  // "Times New Roman" of the line height
    int m_nPrintWidth = 0;                   // printable width, device pixels
    int m_nPrintHeight = 0;                  // printable height
    int m_nLeftMargin = 0;                   // W / 10
    int m_nTopMargin = 0;                    // W / 20, the right and bottom margins as well
    int m_nLineHeight = 1;
    int m_nLabelWidth = 0;                   // the widest "label:" in bold
    int m_nFieldCount = 0;                   // columns of the main set
    int m_nPage = 0;                         // index of the page being printed
    int m_nNextField = 1;                    // the part of the record printed next
    int m_nLongText = 0;                     // the long text being printed
    int m_nLongTextCount = 0;                // long-text tables of the collection
    int m_nOffset = 0;                       // where that long text goes on
    int m_nPagesLaidOut = 0;                 // pages printed or laid out so far
    std::vector<PageStart> m_pageStarts;     // one per started page
    std::vector<std::int32_t> m_printItems;  // record identifiers to print, in order
    std::size_t m_nNextItem = 0;             // the first of them not started yet
    CKesDoc* m_pDoc = nullptr;

private:
    // Prints (draw) or only measures the prepared page, leaving the state for the next one.
    void LayOutPage(QPainter& dc, platform::framework::PrintInfo& info, bool draw);
    void LoadRecordTexts(std::int32_t id);
};

inline constexpr unsigned IDS_KEYWORDS_LABEL = 30376;  // the keywords label, shared with the search dialog
