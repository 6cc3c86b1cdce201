/*
 * Walks a parsed template tree and writes the HTML for one pass: thumbnail pages, record pages,
 * keyword pages or server templates. A caller sets the state, calls BeginOutput, then
 * EmitTemplate, then EndOutput. Block nodes loop over pages, rows, cells or keywords and move the
 * current record; text nodes expand their variables against that record, in the bracket or the
 * older percent dialect. Everything written passes through Write, which buffers, counts bytes and
 * sets a failure flag that stops the walk. Record numbers are zero-based and also form the names
 * of the linked files.
 */
#include "HTMLTemplateEmitter.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace {

// Ties a template name to the case number that the method Variable() switches on. Inside member
// functions the plain name Variable means that method, so MatchVariable loops over the table with
// auto.
struct Variable {
    int code;
    const char* name;
};

// Names in the order they are tried: the first name that is a prefix wins, so the longer
// Kes.PageFirstImage and Kes.PageLastImage stand before Kes.PageFirst and Kes.PageLast.
const Variable kVariables[] = {
    {1, "Kes.CollectionName"},     {2, "Kes.CollectionInfo"},      {3, "Kes.CollectionTotalImages"},
    {4, "Kes.CollectionTotalPages"}, {5, "Kes.Html.ImageWidth"},   {6, "Kes.Html.ImageHeight"},
    {7, "Kes.Html.ImageFirst"},    {8, "Kes.Html.ImageLast"},      {9, "Kes.Html.ImagePrevious"},
    {10, "Kes.Html.ImageNext"},    {11, "Kes.Html.ThumbnailWidth"}, {12, "Kes.Html.ThumbnailHeight"},
    {13, "Kes.ImageDescription"},  {14, "Kes.ImageCaption"},       {15, "Kes.FieldName."},
    {16, "Kes.FieldContent."},     {17, "Kes.Html.ParentPage"},    {18, "Kes.ImageWidth"},
    {19, "Kes.ImageHeight"},       {20, "Kes.ImageNumber"},        {21, "Kes.ImageTotal"},
    {22, "Kes.ImageFirst"},        {23, "Kes.ImageLast"},          {24, "Kes.ImagePrevious"},
    {25, "Kes.ImageNext"},         {26, "Kes.ThumbnailWidth"},     {27, "Kes.ThumbnailHeight"},
    {28, "Kes.PageNumber"},        {29, "Kes.PageTotal"},          {34, "Kes.PageFirstImage"},
    {35, "Kes.PageLastImage"},     {36, "Kes.PageImages"},         {30, "Kes.PageFirst"},
    {31, "Kes.PageLast"},          {32, "Kes.PagePrevious"},       {33, "Kes.PageNext"},
    {37, "Kes.Html.PageFirst"},    {38, "Kes.Html.PageLast"},      {39, "Kes.Html.PagePrevious"},
    {40, "Kes.Html.PageNext"},     {41, "Kes.Html.Home"},          {42, "Kes.Html.Keyword"},
    {43, "Kes.ScriptName"},        {44, "Kes.MavletScriptName"},   {45, "Kes.Html.ThumbnailFile"},
    {46, "Kes.Html.ImageFile"},    {47, "Kes.Html.ImagePage"},     {48, "Kes.Html.InfoSheet"},
    {49, "Kes.Html.Folder"},
};

QString Num(long long v)
{
    return QString::number(v);
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reads at most kMaxFileBytes, so a longer file is judged by its beginning alone. An empty file
// and one that cannot be opened both give empty bytes; only `opened` tells them apart.
QByteArray ReadAll(const QString& path, bool& opened)
{
    QFile file(path);
    opened = file.open(QIODevice::ReadOnly);
    return opened ? file.read(CHTMLTemplate::kMaxFileBytes) : QByteArray();
}

}  // namespace

CHTMLTemplateEmitter::CHTMLTemplateEmitter() = default;
CHTMLTemplateEmitter::~CHTMLTemplateEmitter() = default;

// Clears what belongs to one run and leaves the options, the data source and the output buffer
// alone. The dialect set here lasts only until EmitTemplate is given a whole template, which
// brings its own.
void CHTMLTemplateEmitter::ResetEmitState()
{
    m_nRecordCount = m_nPageCount = m_nCurrentPage = m_nCurrentRecord = m_nPageStart = m_nRowStart = 0;
    // One rather than zero, because the parent page of a record is found by dividing by this
    // value.
    m_nImagesPerPage = 1;
    m_nPass = PASS_THUMBNAILS;
    m_bCurrentDialect = true;
    m_bSubfolder = m_bThumbnailsUsed = m_bImagesUsed = false;
    m_keywordList.clear();
    m_cKeywordLetter = QChar();
    m_strCurrentKeyword.clear();
    m_labelsReported.clear();
}

// ---- classifying --------------------------------------------------------------------------------

int CHTMLTemplateEmitter::GetTemplateKind(const QString& path, int& declared)
{
    bool opened = false;
    const QByteArray text = ReadAll(path, opened);
    declared = 0;
    if (!opened)
        return TEMPLATE_NONE;
    bool isDeclared = false;
    // `declared` is kept apart from the kind: IsTemplateFile demands both, while IsTemplateOfKind
    // compares the kind alone and also accepts one that was not declared.
    const int kind = ScanTemplateKind(text, isDeclared);
    declared = isDeclared ? 1 : 0;
    return kind;
}

bool CHTMLTemplateEmitter::IsTemplateFile(const QString& path)
{
    int declared = 0;
    return GetTemplateKind(path, declared) > 0 && declared;
}

bool CHTMLTemplateEmitter::IsTemplateOfKind(const QString& path, int kind)
{
    int declared = 0;
    return GetTemplateKind(path, declared) == kind;
}

// ---- output -------------------------------------------------------------------------------------

void CHTMLTemplateEmitter::BeginOutput(QIODevice* device)
{
    // The device is borrowed: it is neither opened, closed nor deleted here. With a null device
    // nothing is flushed and the whole text stays in m_output, even after EndOutput.
    m_pDevice = device;
    m_output.clear();
    m_nPageBytes = 0;
    m_bOutputFailed = false;
}

bool CHTMLTemplateEmitter::EndOutput()
{
    // Writes the rest that never reached the flush size in Write. Without this call a page shorter
    // than 64 KB would leave the device empty.
    if (m_pDevice && !m_output.isEmpty()) {
        if (m_pDevice->write(m_output) != m_output.size())
            m_bOutputFailed = true;
        m_output.clear();
    }
    m_pDevice = nullptr;
    // Reports output failures only. A walk stopped by PumpMessages does not set the flag, so the
    // caller also has to heed what EmitTemplate returned.
    return !m_bOutputFailed;
}

// Takes text with bare "\n" line ends. Once the failure flag is set, later calls do nothing, so
// callers may write several pieces and test the flag once at the end.
void CHTMLTemplateEmitter::Write(const QString& text)
{
    if (m_bOutputFailed)
        return;
    QByteArray bytes = text.toUtf8();
    // Done before counting, so that the limit applies to the bytes really sent: "a\n" counts as
    // three.
    bytes.replace("\n", "\r\n");
    m_nPageBytes += bytes.size();
    // The piece that would pass the limit is dropped whole and the page is marked as failed.
    // m_nPageBytes runs from BeginOutput on and is not lowered by a flush.
    if (m_nPageBytes > kMaxPageBytes) {
        m_bOutputFailed = true;
        return;
    }
    m_output += bytes;
    // 1 << 16 is 65536 bytes. A short write counts as a failure, and the buffer is emptied either
    // way, so the same bytes are not sent twice.
    if (m_pDevice && m_output.size() >= (1 << 16)) {
        if (m_pDevice->write(m_output) != m_output.size())
            m_bOutputFailed = true;
        m_output.clear();
    }
}

// ---- emitting -----------------------------------------------------------------------------------

bool CHTMLTemplateEmitter::Position(int index)
{
    return m_pData && m_pData->Position(index);
}

bool CHTMLTemplateEmitter::EmitTemplate(const CHTMLTemplate& tpl, CStatusProgress* progress)
{
    // Has to be set before the walk, since ExpandTag picks the expander by it. The node overload
    // called directly uses whatever dialect was set last.
    m_bCurrentDialect = tpl.m_bCurrent;
    return EmitTemplate(tpl.m_root, progress);
}

bool CHTMLTemplateEmitter::EmitChildren(const CTemplateNode& node, CStatusProgress* progress)
{
    for (const auto& child : node.m_children) {
        if (!EmitTemplate(*child, progress))
            return false;
    }
    return !m_bOutputFailed;
}

// Emits one node and its children. False means that the walk must stop, because output failed or
// PumpMessages asked for it, and each level hands it up at once. A block that does not apply in
// this pass or on this page is no failure: it writes nothing and returns true.
bool CHTMLTemplateEmitter::EmitTemplate(const CTemplateNode& node, CStatusProgress* progress)
{
    if (m_bOutputFailed)
        return false;
    const bool server = m_nPass == PASS_SERVER_TEMPLATES;
    // For the server pass: the block is kept in full, between a condition and its endif, instead
    // of being repeated or left out here. The children are visited once.
    auto wrap = [&](const char* condition) {
        Write(QString::fromLatin1(condition));
        if (!EmitChildren(node, progress))
            return false;
        Write(QStringLiteral("<%endif%>\n"));
        return !m_bOutputFailed;
    };
    // A block that is switched off returns the state of the output, not false, so its siblings are
    // still emitted.
    auto when = [&](bool on) { return on ? EmitChildren(node, progress) : !m_bOutputFailed; };

    switch (node.m_nKind) {
    case NODE_TEXT:
        // The server pass writes text as it stands, with the variables still in it, whichever
        // dialect the template uses.
        if (server)
            Write(node.m_strText + QLatin1Char('\n'));
        else
            ExpandTag(node.m_strText);
        return !m_bOutputFailed;
    case NODE_TABLE:
        if (server)
            return wrap("<%if Kes.Table EQ 1%>\n");
        if (m_nPass != PASS_THUMBNAILS)
            return true;
        // With separate pages each walk covers a single page, so m_nCurrentPage, m_nPageStart and
        // m_nCurrentRecord must be set beforehand. The rows below count from m_nPageStart.
        if (m_bSeparatePages) {
            Position(m_nCurrentRecord);
            return EmitChildren(node, progress);
        }
        // All pages go into one file, so the table block repeats for each. With 25 records, 12 per
        // page and 3 pages, the starts are 0, 12 and 24. The second condition ends the loop when a
        // page would start past the last record, and with no records nothing is emitted. The
        // product is taken in 64 bits to avoid overflow.
        for (m_nCurrentPage = 0; m_nCurrentPage < m_nPageCount &&
                                 (long long)m_nCurrentPage * m_nImagesPerPage < m_nRecordCount;
             ++m_nCurrentPage) {
            m_nPageStart = m_nCurrentRecord = m_nCurrentPage * m_nImagesPerPage;
            Position(m_nCurrentRecord);
            if (!EmitChildren(node, progress))
                return false;
        }
        return true;
    case NODE_ROW:
        if (server)
            return wrap("<%if Kes.Row EQ 1%>\n");
        for (int r = 0; r < m_nTableHeight; ++r) {
            // With a page start of 12 and a width of 4, row 2 starts at record 20. The break below
            // keeps a short last page from getting empty rows.
            const long long index = m_nPageStart + (long long)r * m_nTableWidth;
            if (index >= m_nRecordCount)
                break;
            // The cells count from m_nRowStart, so it must be set before the children run.
            // m_nCurrentRecord moves with it so that text in the row but outside a cell sees the
            // row's first record.
            m_nRowStart = m_nCurrentRecord = int(index);
            Position(m_nCurrentRecord);
            if (!EmitChildren(node, progress))
                return false;
        }
        return true;
    case NODE_CELL:
        if (server)
            return wrap("<%if Kes.Cell EQ 1%>\n");
        for (int c = 0; c < m_nTableWidth; ++c) {
            // A last row may be short: with 25 records and a row start of 24, cell 0 shows record
            // 24 and cell 1 ends the loop.
            const long long index = (long long)m_nRowStart + c;
            if (index >= m_nRecordCount)
                break;
            m_nCurrentRecord = int(index);
            Position(m_nCurrentRecord);
            if (!EmitChildren(node, progress))
                return false;
            // Called after each cell to keep the application responsive during a long export; a
            // true result abandons the walk.
            if (m_pData && m_pData->PumpMessages())
                return false;
            StepProgress(progress, m_nCurrentRecord);
        }
        return true;
    case NODE_MAVLET:
        return when(m_bMavletMaker);
    case NODE_SINGLEPAGE:
        // Outside the server pass the four page blocks exclude one another. With one page or none
        // only this block applies. With two pages there is a first and a last but no middle; with
        // three, pages 0, 1 and 2 are first, middle and last.
        return server ? wrap("<%if Kes.SinglePage EQ 1%>\n") : when(m_nPageCount <= 1);
    case NODE_FIRSTPAGE:
        return server ? wrap("<%if Kes.FirstPage EQ 1%>\n") : when(m_nPageCount > 1 && m_nCurrentPage == 0);
    case NODE_MIDDLEPAGE:
        return server ? wrap("<%if Kes.MiddlePage EQ 1%>\n")
                      : when(m_nPageCount > 1 && m_nCurrentPage != 0 && m_nCurrentPage != m_nPageCount - 1);
    case NODE_LASTPAGE:
        return server ? wrap("<%if Kes.LastPage EQ 1%>\n")
                      : when(m_nPageCount > 1 && m_nCurrentPage == m_nPageCount - 1);
    case NODE_INFOSHEET:
        // The three link types select one block each: 0 the plain one, 1 the large image, 2 the
        // info sheet. This one is also limited to the thumbnail and server passes.
        return when(m_nLinkType == 2 && (server || m_nPass == PASS_THUMBNAILS));
    case NODE_LARGEIMAGE:
        return when(m_nLinkType == 1);
    case NODE_EDITLINE:
        return when(m_nPass == PASS_KEYWORD_PAGES && m_bKeywordLine);
    case NODE_LISTBOX:
        return when(m_nPass == PASS_KEYWORD_PAGES && m_bKeywordList);
    case NODE_KEYTABLE:
        return when(m_nPass == PASS_KEYWORD_PAGES && m_bKeywordTable);
    case NODE_KEYWORDS:
        if (server)
            return wrap("<%if Kes.Keywords EQ 1%>\n");
        if (m_nPass == PASS_KEYWORD_PAGES) {
            // A null letter means one page with the whole list. The letter is folded in the same
            // way as the list's sort key, so the comparisons below agree with the order of the
            // list.
            const QString letter = m_cKeywordLetter.isNull() ? QString() : KeywordFold(QString(m_cKeywordLetter));
            for (const KeywordEntry& entry : m_keywordList) {
                if (!letter.isEmpty()) {
                    const int order = KeywordFold(entry.keyword.left(1)).compare(letter);
                    // The list is sorted by folded keyword, so the first entry past the letter
                    // ends the search. For "b", "Apple" is skipped, "Bear" is emitted and "Cat"
                    // stops the loop.
                    if (order > 0)
                        break;
                    if (order < 0)
                        continue;
                }
                // Escaped here once. Both dialects insert m_strCurrentKeyword as it is, so
                // escaping it again there would turn "&amp;" into "&amp;amp;".
                m_strCurrentKeyword = HtmlEscape(entry.keyword);
                if (!EmitChildren(node, progress))
                    return false;
            }
            return true;
        }
        // In the other passes the block lists the keywords of the current record, so the data must
        // already be positioned on it.
        if (m_pData) {
            const QStringList keywords = m_pData->RecordKeywords();
            for (const QString& keyword : keywords) {
                m_strCurrentKeyword = HtmlEscape(keyword);
                if (!EmitChildren(node, progress))
                    return false;
            }
        }
        return true;
    case NODE_SEARCH:
        return when(m_bSearchEngine);
    case NODE_KINDTAG:
        // The bracket names in this line go out literally: Write does no expansion, only ExpandTag
        // does.
        if (m_bSearchEngine && m_nPass != PASS_KEYWORD_PAGES)
            Write(QStringLiteral("<base href=\"http://[Kes.ServerName][Kes.Html.Folder]/\">\n"));
        return !m_bOutputFailed;
    case NODE_MAVFORM:
        if (!m_bMavletMaker)
            return true;
        // The tag is left open on purpose of the structure: the children are written inside it, as
        // its attributes, before the closing bracket. NODE_MAVFORMEND writes the matching end tag
        // under the same switch.
        Write(QStringLiteral("<FORM"));
        if (!EmitChildren(node, progress))
            return false;
        Write(QStringLiteral(">\n"));
        return !m_bOutputFailed;
    case NODE_MAVFORMEND:
        if (m_bMavletMaker)
            Write(QStringLiteral("</FORM>\n"));
        return !m_bOutputFailed;
    case NODE_LINKNONE:
        return when(m_nLinkType == 0);
    case NODE_ROOT:
        return EmitChildren(node, progress);
    // An unknown kind is skipped together with its children and does not stop the walk.
    default:
        return true;
    }
}

void CHTMLTemplateEmitter::ExpandTag(const QString& text)
{
    // Adds the line end itself, so a text node whose expansion is empty still gives an empty line.
    Write((m_bCurrentDialect ? ExpandBracketVariables(text) : ExpandPercentCodes(text)) + QLatin1Char('\n'));
}

// ---- current dialect ----------------------------------------------------------------------------

qsizetype CHTMLTemplateEmitter::MatchVariable(const QString& text, qsizetype at, int& code, QString& argument)
{
    code = 0;
    argument.clear();
    const QStringView rest = QStringView(text).mid(at + 1);
    for (const auto& v : kVariables) {
        const QLatin1String name(v.name);
        if (rest.startsWith(name, Qt::CaseInsensitive)) {
            code = v.code;
            const qsizetype argAt = at + 1 + name.size();
            qsizetype close = text.indexOf(QLatin1Char(']'), argAt);
            // With no closing bracket the argument takes the rest of the text, and the returned
            // index lies just past its end, which finishes the caller's loop.
            if (close < 0)
                close = text.size();
            argument = text.mid(argAt, close - argAt);
            return close;
        }
    }
    return at;
}

QString CHTMLTemplateEmitter::ExpandBracketVariables(const QString& text)
{
    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('[')) {
            out += text[i];
            continue;
        }
        int code = 0;
        QString argument;
        const qsizetype close = MatchVariable(text, i, code, argument);
        // An unknown name is ordinary text. Only the '[' is copied and scanning goes on right
        // behind it, so script such as "a[0]" survives and a known variable further inside is
        // still found.
        if (code == 0) {
            out += text[i];
            continue;
        }
        // The value is appended without being scanned again, so brackets in a caption or a field
        // are not taken for variables.
        out += Variable(code, argument);
        i = close;
    }
    return out;
}

QString CHTMLTemplateEmitter::StartPageName() const
{
    // With no slash lastIndexOf gives -1, so mid(0) returns the whole path.
    return m_strSitePath.mid(m_strSitePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CHTMLTemplateEmitter::PageName(int page) const
{
    // When all pages share one file, a page is an anchor such as "#page2"; otherwise it is a file
    // name built by the same PageFileName that gives the full path.
    if (!m_bSeparatePages)
        return QStringLiteral("#page") + Num(page);
    QString full;
    QString name;
    PageFileName(page, full, name);
    return name;
}

void CHTMLTemplateEmitter::ThumbnailSize(int& w, int& h)
{
    int iw = 0, ih = 0;
    const bool known = m_pData && m_pData->ImageSize(iw, ih);
    // Thumbnails are scaled up to meet their box, while ImageSize passes false and leaves a small
    // image at its own size.
    FitSize(known, iw, ih, m_nThumbWidth, m_nThumbHeight, true, w, h);
}

void CHTMLTemplateEmitter::ImageSize(int& w, int& h)
{
    int iw = 0, ih = 0;
    const bool known = m_pData && m_pData->ImageSize(iw, ih);
    FitSize(known, iw, ih, m_nTargetWidth, m_nTargetHeight, false, w, h);
}

QString CHTMLTemplateEmitter::CaptionText(int column) const
{
    // Column 0 counts as no caption here, though a field tag may name it.
    if (column <= 0 || !m_pData || column >= m_pData->ColumnCount())
        return QString();
    return m_pData->FieldText(column);
}

// Gives the text for one code from kVariables. It has side effects: the thumbnail and image codes
// set a flag that the template refers to such files, and a field code may move the data source for
// a moment.
QString CHTMLTemplateEmitter::Variable(int code, const QString& argument)
{
    const long n = m_nRecordCount;
    const long cur = m_nCurrentRecord;
    const long page = m_nCurrentPage;
    const long pages = m_nPageCount;
    const long perPage = m_nImagesPerPage;
    // Keeps file names valid for an empty collection: with n = 0 it is 0, not -1.
    const long last = std::max(n - 1, 0L);
    int w = 0, h = 0;
    switch (code) {
    case 1: return m_pData ? HtmlEscape(m_pData->CollectionName()) : QString();
    case 2: return m_pData ? HtmlEscape(m_pData->CollectionInfo()) : QString();
    case 3: return Num(n);
    case 4: return Num(pages);
    case 5: ImageSize(w, h); return QStringLiteral("width=") + Num(w);
    case 6: ImageSize(w, h); return QStringLiteral("height=") + Num(h);
    case 7: return QStringLiteral("00000000.htm");
    case 8: return Hex8(last) + QStringLiteral(".htm");
    case 9: return Hex8(std::max(cur - 1, 0L)) + QStringLiteral(".htm");
    case 10: return Hex8(std::min(cur + 1, last)) + QStringLiteral(".htm");
    case 11: ThumbnailSize(w, h); return QStringLiteral("width=") + Num(w);
    case 12: ThumbnailSize(w, h); return QStringLiteral("height=") + Num(h);
    case 13: return m_pData ? HtmlEscape(m_pData->Description()) : QString();
    case 14: return HtmlEscape(CaptionText(m_nHorizontalCaption));
    case 15: return HtmlEscape(FieldLabelForTag(argument));
    case 16: return HtmlEscape(FieldContentForTag(argument));
    case 17:
        if (m_bSeparatePages)
            return Prefix() + PageName(int(cur / perPage));
        return Prefix() + StartPageName() + QStringLiteral("#page") + Num(cur / perPage);
    case 18: ImageSize(w, h); return Num(w);
    case 19: ImageSize(w, h); return Num(h);
    case 20: return Num(cur);
    case 21: return Num(n);
    case 22: return QStringLiteral("0");
    case 23: return Num(n - 1);
    case 24: return Num(std::max(cur - 1, 0L));
    case 25: return Num(std::min(cur + 1, n - 1));
    case 26: ThumbnailSize(w, h); return Num(w);
    case 27: ThumbnailSize(w, h); return Num(h);
    case 28: return Num(page);
    case 29: return Num(pages);
    case 30: return QStringLiteral("0");
    case 31: return Num(pages - 1);
    case 32: return Num(std::max(page - 1, 0L));
    case 33: return Num(std::min(page + 1, pages - 1));
    // Next stops at the last page and previous at the first, so a link at either end points to its
    // own page: with 3 pages, page 2 gives 2 again.
    case 34: return Num((long long)page * perPage + 1);
    // The image numbers of a page count from one, unlike the record and page numbers above. With
    // 25 records and 12 per page, page 1 shows 13 to 24, which is 12 images, and page 2 shows 25
    // to 25, which is 1.
    case 35: return Num(std::min((long long)(page + 1) * perPage, (long long)n));
    case 36: return Num(std::min((long long)perPage, (long long)n - (long long)page * perPage));
    case 37:
    case 38:
    case 39:
    case 40: {
        // The same four codes follow the pass: pages while emitting thumbnails, record files while
        // emitting record pages, nothing in other passes.
        if (m_nPass == PASS_THUMBNAILS) {
            const long target = code == 37 ? 0 : code == 38 ? pages - 1 : code == 39 ? std::max(page - 1, 0L)
                                                                                     : std::min(page + 1, pages - 1);
            // With no pages, pages - 1 is -1; the clamp turns it into page 0.
            return PageName(int(std::max(target, 0L)));
        }
        if (m_nPass == PASS_RECORD_PAGES) {
            const long target = code == 37 ? 0 : code == 38 ? last : code == 39 ? std::max(cur - 1, 0L)
                                                                                : std::min(cur + 1, last);
            return Hex8(target) + QStringLiteral(".htm");
        }
        return QString();
    }
    case 41: return Prefix() + StartPageName();
    case 42: return m_strCurrentKeyword;
    case 43: return m_strCGI;
    case 44: return m_strMCGI;
    case 45:
        m_bThumbnailsUsed = true;
        return QStringLiteral("ti/") + Hex8(cur) + QStringLiteral(".jpg");
    case 46: {
        m_bImagesUsed = true;
        const TemplateRecordFile file = m_pData ? m_pData->RecordFile() : TemplateRecordFile();
        if (!file.known)
            return QString();
        // Pages that lie in the subfolder themselves link to the image beside them, without the
        // folder part.
        return (m_bSubfolder ? QString() : QStringLiteral("fi/")) + FullImageFileName(int(cur), file);
    }
    case 47: {
        m_bImagesUsed = true;
        const TemplateRecordFile file = m_pData ? m_pData->RecordFile() : TemplateRecordFile();
        // A media file is linked directly; other records, and those whose file is not known, link
        // to their own page in the folder.
        if (file.known && file.media)
            return QStringLiteral("fi/") + FullImageFileName(int(cur), file);
        return QStringLiteral("fi/") + Hex8(cur) + QStringLiteral(".htm");
    }
    case 48: return Hex8(cur) + QStringLiteral(".htm");
    case 49: {
        const qsizetype slash = m_strSitePath.lastIndexOf(QLatin1Char('/'));
        // "/a/b.htm" gives "/a". A path in the root, or one without a slash, gives "/".
        return slash > 0 ? m_strSitePath.left(slash) : QStringLiteral("/");
    }
    default: return QString();
    }
}

// ---- old dialect --------------------------------------------------------------------------------

QString CHTMLTemplateEmitter::ExpandPercentCodes(const QString& text)
{
    const bool thumbs = m_nPass == PASS_THUMBNAILS;
    const bool records = m_nPass == PASS_RECORD_PAGES;
    const long n = m_nRecordCount;
    const long cur = m_nCurrentRecord;
    const long page = m_nCurrentPage;
    const long pages = m_nPageCount;
    const long last = std::max(n - 1, 0L);
    // The clamp covers an empty export, where pages - 1 is -1.
    auto pageRef = [](long p) { return Quoted(QStringLiteral("#page") + Num(std::max(p, 0L))); };
    auto recordRef = [](long i) { return Quoted(Hex8(i) + QStringLiteral(".htm")); };
    auto keywordsJoined = [this](const QString& separator) {
        QStringList escaped;
        if (m_pData) {
            for (const QString& k : m_pData->RecordKeywords())
                escaped << HtmlEscape(k);
        }
        return escaped.join(separator);
    };

    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            break;  // a lone '%' at the end writes nothing
        // Steps onto the code letter, so the loop's own increment goes on behind it. Codes with a
        // longer form move i further in the same way.
        const QChar c = text[++i];
        int w = 0, h = 0;
        switch (c.unicode()) {
        case '%': out += QLatin1Char('%'); break;
        case '<':
        case '[': {
            // In "%<Title>" i is 1 and end is 7, so the name is the 5 characters from index 2.
            // Angle brackets give the field's content, square ones its label.
            const QChar close = c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(']');
            const qsizetype end = text.indexOf(close, i + 1);
            if (end < 0)
                return out;  // an unclosed name writes nothing more of the line
            const QString name = text.mid(i + 1, end - i - 1);
            out += HtmlEscape(c == QLatin1Char('<') ? FieldContentForTag(name) : FieldLabelForTag(name));
            i = end;
            break;
        }
        case 'C': out += m_pData ? HtmlEscape(m_pData->CollectionInfo()) : QString(); break;
        case 'F':
            if (thumbs)
                out += pageRef(0);
            else if (records)
                out += recordRef(0);
            break;
        case 'H': out += HtmlEscape(CaptionText(m_nHorizontalCaption)); break;
        case 'V': out += HtmlEscape(CaptionText(m_nVerticalCaption)); break;
        case 'I':
            m_bImagesUsed = true;
            out += Quoted(QStringLiteral("fi/") + Hex8(cur) + QStringLiteral(".htm"));
            break;
        case 'T':
            m_bThumbnailsUsed = true;
            out += Quoted(QStringLiteral("ti/") + Hex8(cur) + QStringLiteral(".jpg"));
            break;
        case 'R': out += recordRef(cur); break;
        case 'K': out += m_pData ? HtmlEscape(m_pData->Description()) : QString(); break;
        case 'L':
            if (thumbs)
                out += pageRef(pages - 1);
            else if (records)
                out += recordRef(last);
            break;
        case 'N':
            if (thumbs)
                out += pageRef(std::min(page + 1, pages - 1));
            else if (records)
                out += recordRef(std::min(cur + 1, last));
            break;
        case 'P':
            if (thumbs)
                out += pageRef(std::max(page - 1, 0L));
            else if (records)
                out += recordRef(std::max(cur - 1, 0L));
            break;
        case 'O': out += m_strSitePath; break;
        case 'Z': {
            const qsizetype slash = m_strSitePath.lastIndexOf(QLatin1Char('/'));
            // Differs from the bracket form of the folder: a path with no slash is returned whole,
            // and one in the root gives an empty text.
            out += slash < 0 ? m_strSitePath : m_strSitePath.left(slash);
            break;
        }
        case 'S':
        case 'W': {
            // These two letters need a second one to choose the output. If the line ends first,
            // nothing more is written.
            if (i + 1 >= text.size())
                return out;
            const QChar d = text[++i];
            if (c == QLatin1Char('S') && d == QLatin1Char('i'))
                out += m_strCGI;
            else if (c == QLatin1Char('S') && d == QLatin1Char('z'))
                out += m_strMCGI;
            else if (c == QLatin1Char('W') && d == QLatin1Char('x')) {
                out += QStringLiteral("<CENTER><SELECT NAME=\"Keyword\" SIZE=\"4\">\n");
                if (m_pData) {
                    for (const QString& k : m_pData->RecordKeywords()) {
                        const QString e = HtmlEscape(k);
                        out += QStringLiteral("<OPTION VALUE=\"") + e + QStringLiteral("\">") + e + QLatin1Char('\n');
                    }
                }
                out += QStringLiteral("</SELECT></CENTER>\n");
            } else if (c == QLatin1Char('W') && d == QLatin1Char('h'))
                out += keywordsJoined(QStringLiteral(", "));
            else if (c == QLatin1Char('W') && d == QLatin1Char('v'))
                out += keywordsJoined(QStringLiteral("<br>"));
            else
                out += QLatin1Char('%') + c + d;
            break;
        }
        // The number follows the pass: the record on record pages, the page everywhere else. The
        // codes l, n and p switch in the same way, and s and e write nothing on record pages.
        case 'c': out += Num(records ? cur : page); break;
        case 'e':
            if (!records)
                out += Num(std::min((long long)(page + 1) * m_nImagesPerPage, (long long)n));
            break;
        case 'f': out += QLatin1Char('0'); break;
        case 'h': ThumbnailSize(w, h); out += Num(h); break;
        case 'w': ThumbnailSize(w, h); out += Num(w); break;
        case 'i': out += Num(cur); break;
        case 'k': out += m_strCurrentKeyword; break;
        case 'l': out += Num(records ? n - 1 : pages - 1); break;
        case 'n': out += Num(records ? std::min(cur + 1, last) : std::min(page + 1, pages - 1)); break;
        case 'p': out += Num(records ? std::max(cur - 1, 0L) : std::max(page - 1, 0L)); break;
        case 's':
            if (!records)
                out += Num((long long)page * m_nImagesPerPage + 1);
            break;
        case 't': out += Num(n); break;
        default: out += c; break;
        }
    }
    return out;
}

// ---- helpers ------------------------------------------------------------------------------------

QString CHTMLTemplateEmitter::HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // "\r\n", a lone "\r" and a lone "\n" each become one break. No "\r" is left over, which
        // matters because Write puts one before each "\n".
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("<br>\n");
            break;
        case '\n': out += QStringLiteral("<br>\n"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Gives the common stem of thumbnail, image and record page names, which is how links find their
// files: 26 gives "0000001a". The cast keeps a negative value at eight digits.
QString CHTMLTemplateEmitter::Hex8(long value)
{
    return QStringLiteral("%1").arg(static_cast<unsigned>(value), 8, 16, QLatin1Char('0'));
}

void CHTMLTemplateEmitter::PageFileName(int page, QString& fullPath, QString& fileName) const
{
    const QString& d = m_strDestinationPath;
    // Both kinds of slash are accepted. With neither, slash is -1, the folder is empty and the
    // name is the whole path.
    const qsizetype slash = std::max(d.lastIndexOf(QLatin1Char('/')), d.lastIndexOf(QLatin1Char('\\')));
    const QString folder = d.left(slash + 1);
    const QString name = d.mid(slash + 1);
    // Searched in the name only, so a dot in a folder name does not count as an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // The first page keeps the chosen name and later ones put their number before the extension:
    // "album.htm", "album1.htm", "album2.htm".
    fileName = page == 0 ? name : base + Num(page) + extension;
    fullPath = folder + fileName;
}

void CHTMLTemplateEmitter::FitSize(bool known, int width, int height, int boxWidth, int boxHeight, bool enlarge,
                                   int& outWidth, int& outHeight)
{
    // An image whose size is not known, or not positive, is given the full box; this also keeps
    // zero out of the divisions below.
    outWidth = boxWidth;
    outHeight = boxHeight;
    if (!known || width <= 0 || height <= 0)
        return;
    if (!enlarge && width <= boxWidth && height <= boxHeight) {
        outWidth = width;
        outHeight = height;
        return;
    }
    // The side whose ratio to the box is the larger meets the box; the other follows.
    if ((long long)width * boxHeight >= (long long)height * boxWidth) {
        outWidth = boxWidth;
        // At least one pixel: 10000 by 10 in the same box would round down to a height of 0.
        outHeight = int(std::max<long long>(1, (long long)height * boxWidth / width));
    } else {
        outHeight = boxHeight;
        outWidth = int(std::max<long long>(1, (long long)width * boxHeight / height));
    }
}

QString CHTMLTemplateEmitter::FullImageFileName(int index, const TemplateRecordFile& file) const
{
    // Media keeps its own extension: "clip.avi" as record 26 becomes "0000001a.avi".
    if (file.media) {
        const QString name = file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return Hex8(index) + (dot < 0 ? QString() : name.mid(dot));
    }
    // A GIF keeps its format only if it is neither recompressed nor turned; all other images are
    // named as JPEG.
    if (file.gif && !m_bRecompressGIF && !file.turned)
        return Hex8(index) + QStringLiteral(".gif");
    return Hex8(index) + QStringLiteral(".jpg");
}

// ---- field lookups ------------------------------------------------------------------------------

namespace {

// "field<digits>" (any case, longer than five characters): the column number; -1 otherwise.
int FieldNumber(const QString& name)
{
    // The length test comes first because name[5] is read at the end of the condition.
    if (name.size() <= 5 || !name.startsWith(QLatin1String("field"), Qt::CaseInsensitive) ||
        !(name[5] >= QLatin1Char('0') && name[5] <= QLatin1Char('9')))
        return -1;
    long long number = 0;
    // Stops at the first character that is no digit, so "field12x" gives 12. The cap at 1 << 30
    // prevents overflow, and callers reject a number beyond the column count.
    for (qsizetype i = 5; i < name.size() && name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9'); ++i)
        number = std::min<long long>(number * 10 + (name[i].unicode() - '0'), 1 << 30);
    return int(number);
}

}  // namespace

// Finds a field by column name, then by label, then as "field<number>", so a column really named
// "field3" wins over column 3. With "ID=12 Title" the name is "Title" and the text is read from
// record 12 instead of the current one.
QString CHTMLTemplateEmitter::FieldContentForTag(const QString& argument)
{
    if (!m_pData)
        return QString();
    QString name = argument;
    int other = -1;
    if (name.startsWith(QLatin1String("ID="), Qt::CaseInsensitive)) {
        qsizetype i = 3;
        // Starts at -1 to tell missing digits from record 0. The cap keeps a long run of digits
        // from overflowing and is still beyond any int record count.
        long long number = -1;
        while (i < name.size() && name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9')) {
            number = std::min<long long>(std::max(number, 0LL) * 10 + (name[i].unicode() - '0'), 1LL << 40);
            ++i;
        }
        while (i < name.size() && (name[i] == QLatin1Char(' ') || name[i] == QLatin1Char('\t')))
            ++i;
        // An index outside the collection leaves `other` at -1, and the current record is used.
        if (number >= 0 && number < m_nRecordCount)
            other = int(number);
        name = name.mid(i);
    }
    const int columns = m_pData->ColumnCount();
    int column = m_pData->FindColumn(name);
    if (column < 0 || column >= columns)
        column = m_pData->FindColumnByLabel(name);
    if (column < 0 || column >= columns)
        column = FieldNumber(name);
    if (column < 0 || column >= columns)
        return QString();
    if (other < 0)
        return m_pData->FieldText(column);
    m_pData->Position(other);
    const QString text = m_pData->FieldText(column);
    // The data must go back to the current record, or the rest of the page would read its fields
    // from record `other`.
    m_pData->Position(m_nCurrentRecord);
    return text;
}

QString CHTMLTemplateEmitter::FieldLabelForTag(const QString& name)
{
    QString label;
    if (m_pData) {
        const int columns = m_pData->ColumnCount();
        int column = m_pData->FindColumn(name);
        // Labels are not searched here, since the label is the result; only the column name and
        // "field<number>" count.
        if (column < 0 || column >= columns)
            column = FieldNumber(name);
        if (column >= 0 && column < columns)
            label = m_pData->ColumnLabel(column);
        // Reported once for each name until ResetEmitState, because the same tag may be expanded
        // for every record. A column that exists but has an empty label is reported too.
        if (label.isEmpty() && !m_labelsReported.contains(name)) {
            m_labelsReported.insert(name);
            m_pData->MissingLabel(name);
        }
    }
    return label;
}

// ---- keyword list -------------------------------------------------------------------------------

QString CHTMLTemplateEmitter::KeywordFold(const QString& text)
{
    return text.toUpper();
}

// Keeps m_keywordList sorted by folded keyword, with one entry for each exact spelling and its
// record positions in the order they were added. A position given twice is stored twice.
void CHTMLTemplateEmitter::AddKeywordRecord(const QString& keyword, long position)
{
    const QString fold = KeywordFold(keyword);
    auto at = m_keywordList.begin();
    for (; at != m_keywordList.end(); ++at) {
        // Compared by exact spelling, so "Sea" and "sea" stay separate. The test comes before the
        // order test, and an equal spelling has an equal fold, so the break cannot pass over an
        // existing entry.
        if (at->keyword == keyword) {
            at->positions.push_back(position);
            return;
        }
        if (KeywordFold(at->keyword).compare(fold) > 0)
            break;
    }
    // Goes before the first greater fold, or at the end. Adding "sea" to "Sea", "sky" gives "Sea",
    // "sea", "sky": entries that fold alike keep their order of arrival.
    m_keywordList.insert(at, KeywordEntry{keyword, {position}});
}
