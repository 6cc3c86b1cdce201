#pragma once

#include "views/ReportTemplate.h"

#include <QString>

#include <vector>

class CKesDoc;

namespace kes::test {

// The variables a report template's owner binds: what the template loads, sets to its
// defaults and saves. -7 marks a value nothing has set.
struct ReportOwner {
    QString title, header, footer, font;
    int headerLoc = -7, footerLoc = -7, titleSize = -7, colSize = -7, hfSize = -7, dataSize = -7;
    int paperWidth = -7, leftMargin = -7, topMargin = -7, lines = -7, columnWidth = -7;
    std::vector<int> columns;

    void Bind(CReportTemplate& t, CKesDoc* doc)
    {
        t.m_pTitle = &title;
        t.m_pHeader = &header;
        t.m_pFooter = &footer;
        t.m_pFont = &font;
        t.m_pHeaderLoc = &headerLoc;
        t.m_pFooterLoc = &footerLoc;
        t.m_pTitleSize = &titleSize;
        t.m_pColSize = &colSize;
        t.m_pHFSize = &hfSize;
        t.m_pDataSize = &dataSize;
        t.m_pPaperWidth = &paperWidth;
        t.m_pLeftMargin = &leftMargin;
        t.m_pTopMargin = &topMargin;
        t.m_pLines = &lines;
        t.m_pColumnWidth = &columnWidth;
        t.m_pDoc = doc;
        t.m_pColumns = &columns;
    }
    bool operator==(const ReportOwner&) const = default;
};

}  // namespace kes::test
