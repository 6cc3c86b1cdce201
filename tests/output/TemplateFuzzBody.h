#pragma once

// One round of the template-language fuzzing, shared by the libFuzzer target
// (tests/fuzz/FuzzHtmlTemplate.cpp) and the bounded loop of the normal test run: any bytes are a
// template of either dialect, a profile, or both; classifying, parsing and emitting them in
// every pass must neither crash nor run without bound.

#include "tests/output/TemplateFake.h"

#include <cstdlib>

namespace kes::test {

inline void FuzzTemplateRound(const QByteArray& bytes)
{
    bool declared = false;
    const int kind = ScanTemplateKind(bytes, declared);
    if (kind < 1 || kind > 4)
        std::abort();

    CHTMLTemplate tpl;
    tpl.LoadText(bytes);
    if (tpl.m_dependents.size() != tpl.m_destinations.size())
        std::abort();

    FakeEmitter e(7, 2, 2);
    e.data.records[1].keywords = {QStringLiteral("a\"b"), QStringLiteral("<x>")};
    e.data.records[2].width = 0;
    e.data.records[3].file.media = true;
    e.m_nTableWidth = std::clamp(tpl.m_nTableWidth, 1, 16);
    e.m_nTableHeight = std::clamp(tpl.m_nTableHeight, 1, 16);
    e.m_nImagesPerPage = e.m_nTableWidth * e.m_nTableHeight;
    e.m_nPageCount = (e.m_nRecordCount + e.m_nImagesPerPage - 1) / e.m_nImagesPerPage;
    e.m_nHorizontalCaption = bytes.size() % 6;
    e.m_bSearchEngine = e.m_bMavletMaker = bytes.size() & 1;
    e.m_bSeparatePages = (bytes.size() >> 1) & 1;
    e.m_nLinkType = bytes.size() % 3;
    e.AddKeywordRecord(QStringLiteral("_k"), 0);
    e.AddKeywordRecord(QStringLiteral("Ka"), 1);
    for (int pass = PASS_THUMBNAILS; pass <= PASS_SERVER_TEMPLATES; ++pass) {
        e.m_nPass = pass;
        e.m_cKeywordLetter = pass == PASS_KEYWORD_PAGES ? QChar(QLatin1Char('K')) : QChar();
        e.m_nCurrentRecord = e.m_nPageStart = e.m_nCurrentPage = 0;
        e.BeginOutput(nullptr);
        e.EmitTemplate(tpl, nullptr);
        e.EndOutput();
    }

    CHTMLExportSettings settings;
    settings.LoadProfileText(bytes);
    if (settings.m_nTableWidth < 1 || settings.m_nTableHeight < 1 || settings.m_nThumbWidth < 8 ||
        settings.m_nCompressRatio < 25 || settings.m_nLinkType < 0 || settings.m_nLinkType > 2)
        std::abort();
    CHTMLExportSettings again;
    if (!again.LoadProfileText(settings.ProfileText()) || again.ProfileText() != settings.ProfileText())
        std::abort();
}

}  // namespace kes::test
