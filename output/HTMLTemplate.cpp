/*
 * Turns a template's text into a tree of text pieces and marker blocks, and collects the dependent
 * file names and table sizes it declares. Loading first scans the whole text for its kind, because
 * the answer picks which of two marker dialects the parser looks for. A second pass then reads
 * line by line and recurses once per block. All levels of that recursion share one line reader and
 * one line buffer, so whatever a block leaves after its end marker is picked up by its parent.
 * Matching runs on an upper-cased copy of the line, while text and names are cut from the line
 * itself.
 */
#include "HTMLTemplate.h"

#include <QFile>

namespace {

// Both strings must be in ASCII upper case, because they are searched for in the AsciiUpper form
// of a line; a lower-case letter here would never match.
struct Marker {
    int kind;
    const char* start;
    const char* end;
};

// Start markers in table order (on a tie the earlier entry wins) with the end of their block.
const Marker kCurrentMarkers[] = {
    {NODE_TABLE, "<%IF KES.TABLE EQ 1%>", "<%ENDIF%>"},
    {NODE_ROW, "<%IF KES.ROW EQ 1%>", "<%ENDIF%>"},
    {NODE_CELL, "<%IF KES.CELL EQ 1%>", "<%ENDIF%>"},
    {NODE_MAVLET, "<%IF KES.MAVLET EQ 1%>", "<%ENDIF%>"},
    {NODE_SINGLEPAGE, "<%IF KES.SINGLEPAGE EQ 1%>", "<%ENDIF%>"},
    {NODE_FIRSTPAGE, "<%IF KES.FIRSTPAGE EQ 1%>", "<%ENDIF%>"},
    {NODE_MIDDLEPAGE, "<%IF KES.MIDDLEPAGE EQ 1%>", "<%ENDIF%>"},
    {NODE_LASTPAGE, "<%IF KES.LASTPAGE EQ 1%>", "<%ENDIF%>"},
    {NODE_INFOSHEET, "<%IF KES.INFOSHEET EQ 1%>", "<%ENDIF%>"},
    {NODE_LARGEIMAGE, "<%IF KES.LARGEIMAGE EQ 1%>", "<%ENDIF%>"},
    {NODE_EDITLINE, "<%IF KES.EDITLINE EQ 1%>", "<%ENDIF%>"},
    {NODE_LISTBOX, "<%IF KES.LISTBOX EQ 1%>", "<%ENDIF%>"},
    {NODE_KEYTABLE, "<%IF KES.KEYTABLE EQ 1%>", "<%ENDIF%>"},
    {NODE_KEYWORDS, "<%IF KES.KEYWORDS EQ 1%>", "<%ENDIF%>"},
    {NODE_SEARCH, "<%IF KES.SEARCH EQ 1%>", "<%ENDIF%>"},
    {NODE_KINDTAG, "<META NAME=\"KES.KIND", ">"},
    {NODE_MAVFORM, "<KES.MAVFORM", ">"},
    {NODE_MAVFORMEND, "</KES.MAVFORM", ">"},
    {NODE_LINKNONE, "<%IF KES.LINKNONE EQ 1%>", "<%ENDIF%>"},
};

// There are no entries for NODE_MAVFORM, NODE_MAVFORMEND or NODE_LINKNONE, so their markers stay
// plain text in this dialect. The KES.KIND entry still matters here: a tag whose content is not in
// kKindMarkers leaves the text in this dialect, yet becomes a node.
const Marker kOldMarkers[] = {
    {NODE_TABLE, "<!--KESPAGE>", "</KESPAGE-->"},
    {NODE_ROW, "<!--KESTR>", "</KESTR-->"},
    {NODE_CELL, "<!--KESTD>", "</KESTD-->"},
    {NODE_MAVLET, "<!--KESMAV>", "</KESMAV-->"},
    {NODE_SINGLEPAGE, "<!--KESSP>", "</KESSP-->"},
    {NODE_FIRSTPAGE, "<!--KESFP>", "</KESFP-->"},
    {NODE_MIDDLEPAGE, "<!--KESMP>", "</KESMP-->"},
    {NODE_LASTPAGE, "<!--KESLP>", "</KESLP-->"},
    {NODE_INFOSHEET, "<!--KESRI>", "</KESRI-->"},
    {NODE_LARGEIMAGE, "<!--KESIM>", "</KESIM-->"},
    {NODE_EDITLINE, "<!--KESEDIT>", "</KESEDIT-->"},
    {NODE_LISTBOX, "<!--KESLIST>", "</KESLIST-->"},
    {NODE_KEYTABLE, "<!--KESTABLE>", "</KESTABLE-->"},
    {NODE_KEYWORDS, "<!--KESOPT>", "</KESOPT-->"},
    {NODE_SEARCH, "<!--KESSEARCH>", "</KESSEARCH-->"},
    {NODE_KINDTAG, "<META NAME=\"KES.KIND", ">"},
};

// Both spellings are accepted. The name starts right after the last character of the tag, so the
// opening quote here, or the trailing space in the old form, is part of the match.
const char* const kCurrentDependentTags[] = {"<META NAME=\"KES.DEPENDENT\" CONTENT=\"",
                                             "<META NAME=\"KES.DEPENDANT\" CONTENT=\""};
const char* const kOldDependentTags[] = {"<!--KESDEPENDENT ", "<!--KESDEPENDANT "};
const char* const kTableWidthTag = "<META NAME=\"KES.TABLEWIDTH\" CONTENT=\"";
const char* const kTableHeightTag = "<META NAME=\"KES.TABLEHEIGHT\" CONTENT=\"";

struct KindMarker {
    const char* text;
    int kind;
    bool declared;
};
// Within one line the table order decides, so a KES.KIND tag wins over an old marker on the same
// line. Across lines the earlier line wins.
const KindMarker kKindMarkers[] = {
    {"<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">", TEMPLATE_THUMBNAIL, true},
    {"<META NAME=\"KES.KIND\" CONTENT=\"INFOSHEET\">", TEMPLATE_INFOSHEET, true},
    {"<META NAME=\"KES.KIND\" CONTENT=\"SEARCH\">", TEMPLATE_SEARCH, true},
    {"<META NAME=\"KES.KIND\" CONTENT=\"LARGEIMAGE\">", TEMPLATE_LARGEIMAGE, true},
    {"<!--KESPAGE>", TEMPLATE_THUMBNAIL, false},
    {"<!--KESLIST>", TEMPLATE_SEARCH, false},
};

}  // namespace

// Changes characters one for one, so an index found in the result is valid in the source line. A
// full Unicode conversion could turn one character into two, as with the German sharp s, and shift
// every later cut.
QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}

bool CTemplateLines::Next(QString& line)
{
    // At the end the caller's line is left untouched. A final line break adds no extra empty line:
    // "a\n" gives "a", then false, while "a\n\nb" gives "a", an empty line and "b".
    if (m_pos >= m_text.size())
        return false;
    qsizetype end = m_text.indexOf('\n', m_pos);
    if (end < 0)
        end = m_text.size();
    qsizetype stop = end;
    // The first test keeps the look back inside this line, so an empty line never inspects the
    // byte before its own start.
    if (stop > m_pos && m_text.at(stop - 1) == '\r')
        --stop;
    line = QString::fromUtf8(m_text.constData() + m_pos, stop - m_pos);
    // Without a closing line break this lands one past the size, which is why the test at the top
    // uses >= and not equality.
    m_pos = end + 1;
    return true;
}

int ScanTemplateKind(const QByteArray& text, bool& declared)
{
    declared = false;
    CTemplateLines lines(text);
    QString line;
    while (lines.Next(line)) {
        const QString upper = AsciiUpper(line);
        for (const KindMarker& m : kKindMarkers) {
            if (upper.contains(QLatin1String(m.text))) {
                declared = m.declared;
                return m.kind;
            }
        }
    }
    // Leaves declared false, so such a text is parsed with the old markers.
    return TEMPLATE_INFOSHEET;
}

// Recurses through the children; its depth is bounded by the nesting limit that Parse keeps.
// Quotes inside a text are not escaped.
QString CTemplateNode::Dump() const
{
    if (m_nKind == NODE_TEXT)
        return QStringLiteral("T\"") + m_strText + QLatin1Char('"');
    QString out = m_nKind == NODE_ROOT ? QStringLiteral("R") : QString::number(m_nKind);
    out += QLatin1Char('[');
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += m_children[i]->Dump();
    }
    return out + QLatin1Char(']');
}

CHTMLTemplate::CHTMLTemplate() : m_root(NODE_ROOT) {}

bool CHTMLTemplate::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    // The limit is repeated so that no more than kMaxFileBytes is read even if the file grows
    // after the size test.
    const QByteArray text = file.read(kMaxFileBytes);
    file.close();
    LoadText(text);
    return true;
}

void CHTMLTemplate::LoadText(const QByteArray& text)
{
    bool declared = false;
    // Must be set before Parse runs, since it selects the marker and dependent tag tables. The
    // scan uses a reader of its own, so parsing starts again at the first line.
    m_bCurrent = ScanTemplateKind(text, declared) > 0 && declared;
    CTemplateLines lines(text);
    QString line;
    if (!lines.Next(line))
        return;
    const QString first = AsciiUpper(line);
    // Only a first line that consists entirely of one of these marks is dropped; with anything
    // else on it, the line is parsed as usual. Parse skips the emptied line and fetches the next.
    if (first == QLatin1String("<--T-->") || first == QLatin1String("<--S-->") || first == QLatin1String("<--I-->"))
        line.clear();
    Parse(lines, line, m_root, QString());
}

// Each round handles one tag, marker or remaining text, then rescans what is left. For
// "A<!--KESTR>B</KESTR-->C" the root adds "A" and passes on "B</KESTR-->C"; the nested call adds
// "B", leaves "C" in line and returns, and the root adds "C".
void CHTMLTemplate::Parse(CTemplateLines& file, QString& line, CTemplateNode& parent, const QString& endMarker,
                          int depth)
{
    auto addText = [&parent](const QString& text) {
        if (!text.isEmpty())
            parent.m_children.push_back(std::make_unique<CTemplateNode>(NODE_TEXT, text));
    };
    for (;;) {
        // Blank lines produce no node. When the text ends inside a block, the block keeps what it
        // has, and each outer level returns here in turn.
        while (line.isEmpty()) {
            if (!file.Next(line))
                return;
        }
        const QString upper = AsciiUpper(line);

        // Dependent tags: the name between the tag and its close, in the line's own case.
        qsizetype tagAt = -1;
        qsizetype tagLength = 0;
        for (const char* tag : m_bCurrent ? kCurrentDependentTags : kOldDependentTags) {
            const qsizetype at = upper.indexOf(QLatin1String(tag));
            // Takes the leftmost tag of either spelling, so several names on one line are recorded
            // in reading order.
            if (at >= 0 && (tagAt < 0 || at < tagAt)) {
                tagAt = at;
                tagLength = qsizetype(qstrlen(tag));
            }
        }
        if (tagAt >= 0) {
            const QLatin1String close = m_bCurrent ? QLatin1String("\">") : QLatin1String("-->");
            const qsizetype nameAt = tagAt + tagLength;
            const qsizetype closeAt = line.indexOf(close, nameAt);
            if (closeAt < 0) {
                line.clear();  // a tag without its close declares nothing
                continue;
            }
            m_dependents << line.mid(nameAt, closeAt - nameAt);
            // Keeps the two lists the same length; the empty entry means the site folder.
            m_destinations << QString();
            line = line.mid(closeAt + close.size());
            continue;
        }

        // Table size tags (both dialects).
        bool sized = false;
        for (const char* tag : {kTableWidthTag, kTableHeightTag}) {
            const qsizetype at = upper.indexOf(QLatin1String(tag));
            if (at < 0)
                continue;
            const qsizetype valueAt = at + qsizetype(qstrlen(tag));
            const qsizetype closeAt = line.indexOf(QLatin1String("\">"), valueAt);
            if (closeAt < 0) {
                line.clear();
            } else {
                const QString value = line.mid(valueAt, closeAt - valueAt).trimmed();
                qsizetype digits = 0;
                // Reads leading ASCII digits only: "80%" gives 80 and "auto" gives 0. Nine digits
                // at most, 999999999, always fit an int, and the check against 128 rejects digits
                // of other scripts, which isDigit accepts.
                while (digits < value.size() && digits < 9 && value[digits].isDigit() && value[digits].unicode() < 128)
                    ++digits;
                const int number = value.left(digits).toInt();
                (tag == kTableWidthTag ? m_nTableWidth : m_nTableHeight) = number;
                line = line.mid(closeAt + 2);
            }
            sized = true;
            break;
        }
        if (sized)
            continue;

        // Block markers.
        qsizetype startAt = -1;
        const Marker* start = nullptr;
        // The root runs at depth 0, so blocks can nest 64 deep. At the limit no start marker is
        // searched for, which bounds the recursion, but the end marker still is.
        if (depth < kMaxDepth) {
            const auto scan = [&](const Marker* begin, const Marker* end) {
                for (const Marker* m = begin; m != end; ++m) {
                    const qsizetype at = upper.indexOf(QLatin1String(m->start));
                    if (at >= 0 && (startAt < 0 || at < startAt)) {
                        startAt = at;
                        start = m;
                    }
                }
            };
            if (m_bCurrent)
                scan(std::begin(kCurrentMarkers), std::end(kCurrentMarkers));
            else
                scan(std::begin(kOldMarkers), std::end(kOldMarkers));
        }
        const qsizetype endAt = endMarker.isEmpty() ? -1 : upper.indexOf(endMarker);
        // The end marker closes this block only if no start marker precedes it. Current blocks
        // share "<%ENDIF%>", so this order is what pairs each one with the innermost open block.
        if (endAt >= 0 && (startAt < 0 || endAt < startAt)) {
            addText(line.left(endAt));
            line = line.mid(endAt + endMarker.size());
            return;
        }
        if (startAt < 0) {
            addText(line);
            line.clear();
            continue;
        }
        // The text ahead of the marker must be added before the block, so that children stay in
        // document order.
        addText(line.left(startAt));
        line = line.mid(startAt + qsizetype(qstrlen(start->start)));
        auto block = std::make_unique<CTemplateNode>(start->kind);
        // The nested call consumes lines from the same reader and returns with line holding the
        // rest after the end marker, or empty at the end of the text.
        Parse(file, line, *block, QString::fromLatin1(start->end), depth + 1);
        parent.m_children.push_back(std::move(block));
    }
}
