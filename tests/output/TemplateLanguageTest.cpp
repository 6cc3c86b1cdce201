/*
 * Checks the template language in the order a template passes through it: its kind is scanned, its
 * text parsed into a tree, the tree emitted for one of the output passes, and the variables in the
 * text expanded. Many tests are tables of input and expected output run through one loop. The
 * emitting ones use a FakeEmitter over records in memory, where the emitter's current record and
 * the position of the data are set separately and have to agree. The last tests emit whole pages.
 */
#include "TemplateFake.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace kes::test;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// Calls Parse directly instead of LoadText, so the caller picks the dialect and not the text. In
// the result R is the root, a number is a block's kind and T a text: R[T"A" 2[T"B"] T"C"] is a row
// block with B between two texts. Pass out to look at the other members the parse has filled.
QString Dump(const QString& text, bool current, CHTMLTemplate* out = nullptr)
{
    CHTMLTemplate local;
    CHTMLTemplate& tpl = out ? *out : local;
    tpl.m_bCurrent = current;
    CTemplateLines lines(text.toUtf8());
    QString line;
    tpl.Parse(lines, line, tpl.m_root, QString());
    return tpl.m_root.Dump();
}

// ---- kind scan ----------------------------------------------------------------------------------

TEST(TemplateKind, FirstMatchingLineDecides)
{
    struct Row {
        const char* text;
        int kind;
        bool declared;
    } rows[] = {
        {"<html>\n<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">", 1, true},
        {"<meta name=\"kes.kind\" content=\"infosheet\">", 2, true},
        {"x <META NAME=\"KES.KIND\" CONTENT=\"SEARCH\"> y", 3, true},
        {"<META NAME=\"KES.KIND\" CONTENT=\"LARGEIMAGE\">", 4, true},
        {"<!--kespage>\n<META NAME=\"KES.KIND\" CONTENT=\"SEARCH\">", 1, false},
        {"<p>\n<!--KESLIST>", 3, false},
        {"<html><body>plain</body></html>", 2, false},
        {"", 2, false},
    };
    for (const Row& r : rows) {
        bool declared = true;
        EXPECT_EQ(ScanTemplateKind(QByteArray(r.text), declared), r.kind) << r.text;
        EXPECT_EQ(declared, r.declared) << r.text;
    }
    int declared = 1;
    EXPECT_EQ(CHTMLTemplateEmitter::GetTemplateKind(QStringLiteral("/nonexistent/x.htt"), declared), 0);
    EXPECT_FALSE(CHTMLTemplateEmitter::IsTemplateFile(QStringLiteral("/nonexistent/x.htt")));
}

// ---- parsing ------------------------------------------------------------------------------------

TEST(TemplateParse, TreeShapes)
{
    // Markers match in either case, and those of one dialect are plain text in the other. An end
    // marker without a block stays text, while a block left open at the end of the input is
    // accepted. Empty lines vanish, but a line of blanks is kept. The dependent tag discards what
    // stands before it in its line, even an opened block, which is why the ENDIF after z has
    // nothing to close.
    struct Row {
        bool current;
        const char* text;
        // Dump puts quotes round a text without escaping those inside. The text in node 16
        // therefore begins with two: one from Dump, the other the quote that ends KES.KIND. The
        // MAVFORM tags give two siblings, 17 with the attributes and 18 for the end tag, with the
        // contents between them rather than inside.
        const char* tree;
    } rows[] = {
        {true, "A<%IF KES.ROW EQ 1%>B<%ENDIF%>C", "R[T\"A\" 2[T\"B\"] T\"C\"]"},
        {true, "<%if kes.row eq 1%>x<%IF KES.ROW EQ 1%>y<%ENDIF%>z<%ENDIF%>", "R[2[T\"x\" 2[T\"y\"] T\"z\"]]"},
        {true, "<%IF KES.CELL EQ 1%>a\nb", "R[3[T\"a\" T\"b\"]]"},
        {true, "a<%ENDIF%>b", "R[T\"a<%ENDIF%>b\"]"},
        {true, "<%IF KES.ROW EQ 1%><%ENDIF%>", "R[2[]]"},
        {true, "<META NAME=\"KES.KIND\" CONTENT=\"SEARCH\">x", "R[16[T\"\" CONTENT=\"SEARCH\"\"] T\"x\"]"},
        {true, "<KES.MAVFORM action=\"a\">b</KES.MAVFORM>", "R[17[T\" action=\"a\"\"] T\"b\" 18[]]"},
        {true, "a\n\n\nb\r\n\r\nc\r\n", "R[T\"a\" T\"b\" T\"c\"]"},
        {true, "  \n", "R[T\"  \"]"},
        {true, "x<%IF KES.ROW EQ 1%>y<META NAME=\"KES.DEPENDENT\" CONTENT=\"a.css\">z<%ENDIF%>", "R[T\"z<%ENDIF%>\"]"},
        {true, "<%IF KES.LINKNONE EQ 1%>n<%ENDIF%><%IF KES.SEARCH EQ 1%>s<%ENDIF%>", "R[19[T\"n\"] 15[T\"s\"]]"},
        {true, "<!--KESPAGE>x</KESPAGE-->", "R[T\"<!--KESPAGE>x</KESPAGE-->\"]"},
        {false, "<!--KESPAGE>a<!--kestr>b</KESTR-->c</KESPAGE-->", "R[1[T\"a\" 2[T\"b\"] T\"c\"]]"},
        {false, "<%IF KES.ROW EQ 1%>x", "R[T\"<%IF KES.ROW EQ 1%>x\"]"},
        {false, "<!--KESOPT>%k</KESOPT--><!--KESSEARCH>s", "R[14[T\"%k\"] 15[T\"s\"]]"},
        {false, "<KES.MAVFORM>", "R[T\"<KES.MAVFORM>\"]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(S(Dump(QString::fromUtf8(r.text), r.current)), r.tree) << r.text;
}

TEST(TemplateParse, DependentAndTableTags)
{
    CHTMLTemplate current;
    // The tag is also found under the spelling dependant and in lower case. The word head is
    // dropped with it, the two table tags leave no node, and the last tag, which lacks its end,
    // gives neither a node nor a dependent.
    EXPECT_EQ(S(Dump(QStringLiteral("head<META NAME=\"kes.dependant\" CONTENT=\"img/Logo.PNG\">tail\n"
                                    "<META NAME=\"KES.TABLEWIDTH\" CONTENT=\"3\"><META NAME=\"KES.TABLEHEIGHT\" CONTENT=\"2\">\n"
                                    "<META NAME=\"KES.DEPENDENT\" CONTENT=\"open"),
                     true, &current)),
              "R[T\"tail\"]");
    EXPECT_EQ(current.m_dependents, QStringList{QStringLiteral("img/Logo.PNG")});  // in its own case
    // Runs in step with m_dependents, one entry each, still empty after parsing.
    EXPECT_EQ(current.m_destinations, QStringList{QString()});
    EXPECT_EQ(current.m_nTableWidth, 3);
    EXPECT_EQ(current.m_nTableHeight, 2);

    CHTMLTemplate old;
    EXPECT_EQ(S(Dump(QStringLiteral("x<!--KESDEPENDENT style.css-->y"), false, &old)), "R[T\"y\"]");
    EXPECT_EQ(old.m_dependents, QStringList{QStringLiteral("style.css")});
}

TEST(TemplateParse, FirstLineMarkersAndDepthBound)
{
    CHTMLTemplate a;
    // A first line that holds the marker is taken out of the content; without one, as in b, the
    // first line is kept.
    a.LoadText("<--s-->\r\n<HTML>\r\n");
    EXPECT_EQ(S(a.m_root.Dump()), "R[T\"<HTML>\"]");
    CHTMLTemplate b;
    b.LoadText("<HTML>\nx");
    EXPECT_EQ(S(b.m_root.Dump()), "R[T\"<HTML>\" T\"x\"]");
    EXPECT_FALSE(b.m_bCurrent);

    // Markers deeper than the bound stay text, so no input nests without end.
    QString deep;
    for (int i = 0; i < 1000; ++i)
        deep += QStringLiteral("<%IF KES.ROW EQ 1%>");
    CHTMLTemplate c;
    c.m_bCurrent = true;
    CTemplateLines lines(deep.toUtf8());
    QString line;
    c.Parse(lines, line, c.m_root, QString());
    int depth = 0;
    const CTemplateNode* node = &c.m_root;
    // Follows the first child down while it is a row block. The first marker beyond the bound is a
    // text node, which ends the walk, so depth counts just the nested blocks.
    while (!node->m_children.empty() && node->m_children.front()->m_nKind == NODE_ROW) {
        node = node->m_children.front().get();
        ++depth;
    }
    EXPECT_EQ(depth, CHTMLTemplate::kMaxDepth);
    EXPECT_TRUE(c.Load(QStringLiteral("/nonexistent/t.htt")) == false);
}

// ---- the block x pass matrix --------------------------------------------------------------------

TEST(TemplateEmit, BlocksByPass)
{
    // Each row starts from FakeEmitter's defaults: 5 records in a 2 x 2 table, so 4 to a page and
    // (5 + 3) / 4 = 2 pages.
    struct Row {
        const char* text;
        // 0 is the thumbnail pages, 1 the record pages, 2 the keyword pages and 3 the server
        // templates. A row block stops with the records in pass 0, so a page start of 4 gives one
        // row, while pass 1 repeats it for the table height of 2 and gives B twice.
        int pass;
        // Changes the defaults for one row; empty means none. m_nLinkType 0 selects LINKNONE, 1
        // LARGEIMAGE and 2 INFOSHEET, yet with 2 the record pages write none of the three. The
        // MAVFORM tag becomes a FORM only with m_bMavletMaker; otherwise the tag goes and its
        // contents stay.
        std::function<void(FakeEmitter&)> setup;
        const char* output;
    } rows[] = {
        // server templates: text raw, page blocks wrapped for the search program
        {"<%IF KES.TABLE EQ 1%>[Kes.ImageNumber]<%ENDIF%>", 3, {}, "<%if Kes.Table EQ 1%>\n[Kes.ImageNumber]\n<%endif%>\n"},
        {"<%IF KES.ROW EQ 1%><%IF KES.CELL EQ 1%>c<%ENDIF%><%ENDIF%><%IF KES.KEYWORDS EQ 1%>k<%ENDIF%>", 3, {},
         "<%if Kes.Row EQ 1%>\n<%if Kes.Cell EQ 1%>\nc\n<%endif%>\n<%endif%>\n<%if Kes.Keywords EQ 1%>\nk\n<%endif%>\n"},
        {"<%IF KES.SINGLEPAGE EQ 1%>s<%ENDIF%><%IF KES.LASTPAGE EQ 1%>l<%ENDIF%>", 3, {},
         "<%if Kes.SinglePage EQ 1%>\ns\n<%endif%>\n<%if Kes.LastPage EQ 1%>\nl\n<%endif%>\n"},
        {"<%IF KES.EDITLINE EQ 1%>e<%ENDIF%>x", 3, [](FakeEmitter& e) { e.m_bKeywordLine = 1; }, "x\n"},
        // rows and cells: 5 records in a 2 x 2 table
        {"<%IF KES.ROW EQ 1%>r<%IF KES.CELL EQ 1%>[Kes.ImageNumber]<%ENDIF%><%ENDIF%>", 0, {}, "r\n0\n1\nr\n2\n3\n"},
        {"<%IF KES.ROW EQ 1%>r<%IF KES.CELL EQ 1%>[Kes.ImageNumber]<%ENDIF%><%ENDIF%>", 0,
         [](FakeEmitter& e) { e.m_nPageStart = 4; }, "r\n4\n"},
        {"A<%IF KES.ROW EQ 1%>B<%ENDIF%>C", 1, {}, "A\nB\nB\nC\n"},
        // pages in one file: the table block once per page
        {"<%IF KES.TABLE EQ 1%>p[Kes.PageNumber] [Kes.Html.PageNext]<%ENDIF%>", 0,
         [](FakeEmitter& e) { e.m_bSeparatePages = 0; }, "p0 #page1\np1 #page1\n"},
        {"<%IF KES.TABLE EQ 1%>[Kes.ImageNumber]<%ENDIF%>", 0, [](FakeEmitter& e) { e.m_nCurrentRecord = 4; }, "4\n"},
        {"<%IF KES.TABLE EQ 1%>t<%ENDIF%>x", 1, {}, "x\n"},
        // page conditions
        {"<%IF KES.SINGLEPAGE EQ 1%>s<%ENDIF%><%IF KES.FIRSTPAGE EQ 1%>f<%ENDIF%><%IF KES.MIDDLEPAGE EQ 1%>m<%ENDIF%><%IF KES.LASTPAGE EQ 1%>l<%ENDIF%>",
         0, [](FakeEmitter& e) { e.m_nPageCount = 1; }, "s\n"},
        {"<%IF KES.SINGLEPAGE EQ 1%>s<%ENDIF%><%IF KES.FIRSTPAGE EQ 1%>f<%ENDIF%><%IF KES.MIDDLEPAGE EQ 1%>m<%ENDIF%><%IF KES.LASTPAGE EQ 1%>l<%ENDIF%>",
         0, [](FakeEmitter& e) { e.m_nPageCount = 3; e.m_nCurrentPage = 0; }, "f\n"},
        {"<%IF KES.SINGLEPAGE EQ 1%>s<%ENDIF%><%IF KES.FIRSTPAGE EQ 1%>f<%ENDIF%><%IF KES.MIDDLEPAGE EQ 1%>m<%ENDIF%><%IF KES.LASTPAGE EQ 1%>l<%ENDIF%>",
         0, [](FakeEmitter& e) { e.m_nPageCount = 3; e.m_nCurrentPage = 1; }, "m\n"},
        {"<%IF KES.SINGLEPAGE EQ 1%>s<%ENDIF%><%IF KES.FIRSTPAGE EQ 1%>f<%ENDIF%><%IF KES.MIDDLEPAGE EQ 1%>m<%ENDIF%><%IF KES.LASTPAGE EQ 1%>l<%ENDIF%>",
         0, [](FakeEmitter& e) { e.m_nPageCount = 3; e.m_nCurrentPage = 2; }, "l\n"},
        // links
        {"<%IF KES.INFOSHEET EQ 1%>i<%ENDIF%><%IF KES.LARGEIMAGE EQ 1%>g<%ENDIF%><%IF KES.LINKNONE EQ 1%>n<%ENDIF%>", 0,
         [](FakeEmitter& e) { e.m_nLinkType = 2; }, "i\n"},
        {"<%IF KES.INFOSHEET EQ 1%>i<%ENDIF%><%IF KES.LARGEIMAGE EQ 1%>g<%ENDIF%><%IF KES.LINKNONE EQ 1%>n<%ENDIF%>", 1,
         [](FakeEmitter& e) { e.m_nLinkType = 2; }, ""},
        {"<%IF KES.INFOSHEET EQ 1%>i<%ENDIF%>", 3, [](FakeEmitter& e) { e.m_nLinkType = 2; }, "i\n"},
        {"<%IF KES.INFOSHEET EQ 1%>i<%ENDIF%><%IF KES.LARGEIMAGE EQ 1%>g<%ENDIF%><%IF KES.LINKNONE EQ 1%>n<%ENDIF%>", 1,
         [](FakeEmitter& e) { e.m_nLinkType = 1; }, "g\n"},
        {"<%IF KES.INFOSHEET EQ 1%>i<%ENDIF%><%IF KES.LARGEIMAGE EQ 1%>g<%ENDIF%><%IF KES.LINKNONE EQ 1%>n<%ENDIF%>", 0, {}, "n\n"},
        // keyword options only on the search pages
        {"<%IF KES.EDITLINE EQ 1%>e<%ENDIF%><%IF KES.LISTBOX EQ 1%>l<%ENDIF%><%IF KES.KEYTABLE EQ 1%>t<%ENDIF%>", 2,
         [](FakeEmitter& e) { e.m_bKeywordLine = 1; e.m_bKeywordTable = 1; }, "e\nl\nt\n"},
        {"<%IF KES.EDITLINE EQ 1%>e<%ENDIF%><%IF KES.LISTBOX EQ 1%>l<%ENDIF%>", 0, [](FakeEmitter& e) { e.m_bKeywordLine = 1; }, ""},
        // the record's keywords, escaped; a record without keywords writes no block
        {"<%IF KES.KEYWORDS EQ 1%><option value=\"[Kes.Html.Keyword]\"><%ENDIF%>", 0,
         [](FakeEmitter& e) { e.data.records[0].keywords = {QStringLiteral("say \"hi\""), QStringLiteral("a&b")}; },
         "<option value=\"say &quot;hi&quot;\">\n<option value=\"a&amp;b\">\n"},
        {"<%IF KES.KEYWORDS EQ 1%>k<%ENDIF%>x", 1, {}, "x\n"},
        // the kind tag, card and search blocks
        {"<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">", 3, [](FakeEmitter& e) { e.m_bSearchEngine = 1; },
         "<base href=\"http://[Kes.ServerName][Kes.Html.Folder]/\">\n"},
        {"<META NAME=\"KES.KIND\" CONTENT=\"SEARCH\">x", 2, [](FakeEmitter& e) { e.m_bSearchEngine = 1; }, "x\n"},
        {"<META NAME=\"KES.KIND\" CONTENT=\"SEARCH\">x", 0, {}, "x\n"},
        {"<KES.MAVFORM a=\"[Kes.ImageNumber]\">f</KES.MAVFORM><%IF KES.MAVLET EQ 1%>m<%ENDIF%>", 0,
         [](FakeEmitter& e) { e.m_bMavletMaker = 1; }, "<FORM a=\"0\"\n>\nf\n</FORM>\nm\n"},
        {"<KES.MAVFORM a>f</KES.MAVFORM><%IF KES.SEARCH EQ 1%>s<%ENDIF%>", 0, {}, "f\n"},
    };
    for (const Row& r : rows) {
        FakeEmitter e;
        // The emitter and its data keep the position separately, so both go to record 0. This
        // comes before setup, which may move on from it.
        e.m_nCurrentRecord = 0;
        e.data.Position(0);
        if (r.setup)
            r.setup(e);
        EXPECT_EQ(S(e.Run(QString::fromUtf8(r.text), r.pass)), r.output) << r.text << " pass " << r.pass;
    }
}

TEST(TemplateEmit, KeywordListAndLetterFilterFoldAlike)
{
    FakeEmitter e;
    for (const char* k : {"banana", "_under", "apple", "--all images--", "Avocado", "[x]", "apple"})
        e.AddKeywordRecord(QString::fromUtf8(k), 1);
    QStringList order;
    for (const KeywordEntry& k : e.m_keywordList)
        order << k.keyword;
    // The order is that of upper-case codes: - is 0x2D, A to Z are 0x41 to 0x5A, [ is 0x5B and _
    // is 0x5F. Folding to lower case instead would put [x] and _under ahead of apple, whose a is
    // 0x61.
    EXPECT_EQ(order.join(QLatin1Char('|')).toStdString(), "--all images--|apple|Avocado|banana|[x]|_under");
    // The two calls with apple share one entry, which holds a position for each call, though both
    // passed 1.
    EXPECT_EQ(e.m_keywordList[1].positions.size(), 2u);

    const QString tpl = QStringLiteral("<%IF KES.KEYWORDS EQ 1%>[Kes.Html.Keyword]<%ENDIF%>");
    // 0 becomes a null QChar, which means no filter. Case is folded as in the sort, so A finds
    // both apple and Avocado; a letter with no keyword leaves the output empty.
    struct Row {
        char letter;
        const char* output;
    } rows[] = {{0, "--all images--\napple\nAvocado\nbanana\n[x]\n_under\n"}, {'A', "apple\nAvocado\n"}, {'B', "banana\n"}, {'Z', ""}};
    for (const Row& r : rows) {
        e.m_cKeywordLetter = r.letter ? QChar(QLatin1Char(r.letter)) : QChar();
        EXPECT_EQ(S(e.Run(tpl, PASS_KEYWORD_PAGES)), r.output) << r.letter;
    }
}

TEST(TemplateEmit, EscInACellStopsEverything)
{
    FakeEmitter e(5, 5, 1);
    e.data.stopAfterPumps = 2;  // the third cell's poll says stop
    // Begins as true, so the false below must come from Run. The fake's poll answers ++pumps > 2,
    // thus false, false, true. The third cell's text is already out by then, but the r of the row
    // and the text after the block are not.
    bool ok = true;
    const QString out = e.Run(QStringLiteral("<%IF KES.ROW EQ 1%><%IF KES.CELL EQ 1%>[Kes.ImageNumber]<%ENDIF%>r<%ENDIF%>after"),
                              PASS_THUMBNAILS, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(S(out), "0\n1\n2\n");
}

TEST(TemplateEmit, PageOutputIsBoundedAndLinesEndCrLf)
{
    FakeEmitter e;
    e.m_nPass = PASS_THUMBNAILS;
    e.BeginOutput(nullptr);
    // ExpandTag replaces the variables and ends the line. The line feed inside the collection
    // information becomes a br tag and CR LF, so no bare line feed reaches the page.
    e.ExpandTag(QStringLiteral("a[Kes.CollectionInfo]"));
    EXPECT_EQ(e.m_output.toStdString(), "aline 1<br>\r\nline 2\r\n");
    EXPECT_TRUE(e.EndOutput());

    e.BeginOutput(nullptr);
    const QString big(1 << 20, QLatin1Char('x'));
    // With <= the loop writes one MiB more than the limit holds: a limit of 4 MiB would take 5
    // writes. The excess is refused, EndOutput reports it, and m_output stays within the limit.
    for (int i = 0; i <= CHTMLTemplateEmitter::kMaxPageBytes >> 20; ++i)
        e.Write(big);
    EXPECT_FALSE(e.EndOutput());
    EXPECT_LE(e.m_output.size(), CHTMLTemplateEmitter::kMaxPageBytes);
}

// ---- variables ----------------------------------------------------------------------------------

// 23 records in a 5 x 4 table, page 1, record 21 of 650 x 600 pixels.
class Variables : public ::testing::Test {
protected:
    // 20 records to a page give (23 + 19) / 20 = 2 pages, so page 1 starts at record 20 and holds
    // 3. googletest builds the fixture anew for each test, so changes to e don't carry over.
    Variables() : e(23, 5, 4)
    {
        e.m_nCurrentPage = 1;
        e.m_nPageStart = 20;
        e.m_nCurrentRecord = 21;
        e.m_nHorizontalCaption = 1;
        e.m_nVerticalCaption = 2;
        // Already escaped: the variables write this keyword as it stands, so the & is not escaped
        // a second time.
        e.m_strCurrentKeyword = QStringLiteral("k&amp;1");
        FakeRecord& r = e.data.records[21];
        r.width = 650;
        r.height = 600;
        r.description = QStringLiteral("a < b");
        r.keywords = {QStringLiteral("x\"y"), QStringLiteral("z")};
        e.data.Position(21);
    }
    // The dialect flag picks the expander, so one helper serves both sets of variables. The pass
    // is set on each call because links and numbers depend on it.
    std::string Expand(const QString& text, int pass = PASS_THUMBNAILS)
    {
        e.m_nPass = pass;
        return S(e.m_bCurrentDialect ? e.ExpandBracketVariables(text) : e.ExpandPercentCodes(text));
    }
    FakeEmitter e;
};

TEST_F(Variables, AllNamesInTableOrder)
{
    // File names are the record number in eight hex digits: 21 is 00000015. 650 x 600 goes into
    // 640 x 480 by the smaller ratio, 480 / 600 = 0.8, which gives 520 x 480; the thumbnail is 600
    // x 96 / 650 = 88.6 high, cut to 88. ImageNumber counts from 0, but PageFirstImage and
    // PageLastImage from 1, so records 20 to 22 read 21 to 23.
    struct Row {
        const char* name;
        const char* value;
    } rows[] = {
        {"Kes.CollectionName", "Birds &amp; &lt;Bees&gt;"}, {"Kes.CollectionInfo", "line 1<br>\nline 2"},
        {"Kes.CollectionTotalImages", "23"}, {"Kes.CollectionTotalPages", "2"},
        {"Kes.Html.ImageWidth", "width=520"}, {"Kes.Html.ImageHeight", "height=480"},
        {"Kes.Html.ImageFirst", "00000000.htm"}, {"Kes.Html.ImageLast", "00000016.htm"},
        {"Kes.Html.ImagePrevious", "00000014.htm"}, {"Kes.Html.ImageNext", "00000016.htm"},
        {"Kes.Html.ThumbnailWidth", "width=96"}, {"Kes.Html.ThumbnailHeight", "height=88"},
        {"Kes.ImageDescription", "a &lt; b"}, {"Kes.ImageCaption", "T21"},
        {"Kes.FieldName.Place", "Where"}, {"Kes.FieldContent.Place", "P21"},
        {"Kes.Html.ParentPage", "default1.htm"}, {"Kes.ImageWidth", "520"}, {"Kes.ImageHeight", "480"},
        {"Kes.ImageNumber", "21"}, {"Kes.ImageTotal", "23"}, {"Kes.ImageFirst", "0"}, {"Kes.ImageLast", "22"},
        {"Kes.ImagePrevious", "20"}, {"Kes.ImageNext", "22"}, {"Kes.ThumbnailWidth", "96"},
        {"Kes.ThumbnailHeight", "88"}, {"Kes.PageNumber", "1"}, {"Kes.PageTotal", "2"},
        {"Kes.PageFirstImage", "21"}, {"Kes.PageLastImage", "23"}, {"Kes.PageImages", "3"},
        {"Kes.PageFirst", "0"}, {"Kes.PageLast", "1"}, {"Kes.PagePrevious", "0"}, {"Kes.PageNext", "1"},
        {"Kes.Html.PageFirst", "default.htm"}, {"Kes.Html.PageLast", "default1.htm"},
        {"Kes.Html.PagePrevious", "default.htm"}, {"Kes.Html.PageNext", "default1.htm"},
        {"Kes.Html.Home", "default.htm"}, {"Kes.Html.Keyword", "k&amp;1"}, {"Kes.ScriptName", "Kes.cgi"},
        {"Kes.MavletScriptName", "KesM.cgi"}, {"Kes.Html.ThumbnailFile", "ti/00000015.jpg"},
        {"Kes.Html.ImageFile", "fi/00000015.jpg"}, {"Kes.Html.ImagePage", "fi/00000015.htm"},
        {"Kes.Html.InfoSheet", "00000015.htm"}, {"Kes.Html.Folder", "/site"},
    };
    EXPECT_EQ(std::size(rows), 49u);
    for (const Row& r : rows)
        EXPECT_EQ(Expand(QStringLiteral("[%1]").arg(QString::fromUtf8(r.name))), r.value) << r.name;
    EXPECT_TRUE(e.m_bThumbnailsUsed);
    EXPECT_TRUE(e.m_bImagesUsed);
}

TEST_F(Variables, MatchingAndLookups)
{
    // An unknown name stays in the text with its brackets; a known one is found even without its
    // closing bracket or with a suffix it doesn't use. For ID=99 the fake's Position refuses and
    // stays on record 21, hence T21, while -1 yields nothing. Fields are found by name, by label,
    // or as field2 for column 2. Long text maps to column 4, one past the last, where the fake has
    // no text.
    struct Row {
        const char* text;
        const char* value;
    } rows[] = {
        {"[kes.pagefirstimage]", "21"},
        {"<[Kes.Nope]>", "<[Kes.Nope]>"},
        {"http://[Kes.ServerName]/", "http://[Kes.ServerName]/"},
        {"[[Kes.ImageNumber]]", "[21]"},
        {"x[Kes.ImageNumber", "x21"},
        {"[Kes.ImageNumber.ignored]!", "21!"},
        {"[Kes.FieldContent.ID=2 \tTitle]", "T2"},
        {"[Kes.FieldContent.ID=99 Title]", "T21"},
        {"[Kes.FieldContent.ID=-1 Title]", ""},
        {"[Kes.FieldContent.field2]", "P21"},
        {"[Kes.FieldContent.Where]", "P21"},
        {"[Kes.FieldContent.Long text]", ""},
        {"[Kes.FieldContent.field9]", ""},
        {"[Kes.FieldContent.Nothing]", ""},
        {"[Kes.FieldName.field1]", "Title"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Expand(QString::fromUtf8(r.text)), r.value) << r.text;
    EXPECT_EQ(e.data.current, 21);  // back on the current record after an ID= lookup
}

TEST_F(Variables, MissingLabelToldOncePerName)
{
    // Notes has no label and Nope is no column; both expand to nothing and are reported. The
    // second Notes in this text and the one in the next call add no report, so what was told is
    // remembered between calls.
    EXPECT_EQ(Expand(QStringLiteral("[Kes.FieldName.Notes][Kes.FieldName.Notes][Kes.FieldName.Nope]")), "");
    EXPECT_EQ(Expand(QStringLiteral("[Kes.FieldName.Notes]")), "");
    EXPECT_EQ(e.data.missingLabels, (QStringList{QStringLiteral("Notes"), QStringLiteral("Nope")}));
}

TEST_F(Variables, StateChangesTheLinks)
{
    // From a page in the subfolder the links to the table pages need ../ in front, while the
    // image, now in the same folder, loses its fi/.
    e.m_bSubfolder = true;
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.ParentPage] [Kes.Html.Home] [Kes.Html.ImageFile]")),
              "../default1.htm ../default.htm 00000015.jpg");
    e.m_bSubfolder = false;
    // With all pages in one file a link to a page is an anchor; the parent link of record 21 adds
    // the file name, since it leads there from another page.
    e.m_bSeparatePages = 0;
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.ParentPage] [Kes.Html.PageNext] [Kes.Html.PageFirst]")),
              "default.htm#page1 #page1 #page0");
    // On record pages the page links go from record to record; on keyword pages they are empty.
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.PageFirst] [Kes.Html.PageLast] [Kes.Html.PagePrevious] [Kes.Html.PageNext]"),
                     PASS_RECORD_PAGES),
              "00000000.htm 00000016.htm 00000014.htm 00000016.htm");
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.PageFirst][Kes.Html.PageLast][Kes.Html.PageNext]"), PASS_KEYWORD_PAGES), "");
    e.m_strSitePath = QStringLiteral("default.htm");
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.Folder] [Kes.Html.Home]")), "/ default.htm");

    FakeRecord& r = e.data.records[21];
    r.file.path = QStringLiteral("/m/clip.AVI");
    // A movie gets no page of its own: ImagePage links to the file itself, and the extension keeps
    // its case.
    r.file.media = true;
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.ImagePage] [Kes.Html.ImageFile]")), "fi/00000015.AVI fi/00000015.AVI");
    r.file = TemplateRecordFile();
    EXPECT_EQ(Expand(QStringLiteral("[Kes.Html.ImagePage]|[Kes.Html.ImageFile]")), "fi/00000015.htm|");
    r.width = 0;  // size unknown: the boxes
    EXPECT_EQ(Expand(QStringLiteral("[Kes.ThumbnailWidth]x[Kes.ThumbnailHeight] [Kes.ImageWidth]x[Kes.ImageHeight]")),
              "96x96 640x480");
    e.m_nHorizontalCaption = 9;  // beyond the columns: nothing
    EXPECT_EQ(Expand(QStringLiteral("[Kes.ImageCaption]")), "");
}

TEST_F(Variables, PercentCodes)
{
    e.m_bCurrentDialect = false;
    // In pass1 a page is a single record, so %c, %l, %n and %p count records, and %e and %s are
    // empty. pass2 equals pass0 except that the page links %F, %L, %N and %P are empty. Those
    // links are anchors in pass0, though the same state gives default.htm with bracket variables.
    // An unknown code such as %q stays as it is.
    struct Row {
        const char* text;
        const char* pass0;
        const char* pass1;
        const char* pass2;
    } rows[] = {
        {"%%|%q|%", "%|q|", "%|q|", "%|q|"},
        {"%<Place>|%[Place]|%<Place", "P21|Where|", "P21|Where|", "P21|Where|"},
        {"%C", "line 1<br>\nline 2", "line 1<br>\nline 2", "line 1<br>\nline 2"},
        {"%F|%L|%N|%P", "\"#page0\"|\"#page1\"|\"#page1\"|\"#page0\"",
         "\"00000000.htm\"|\"00000016.htm\"|\"00000016.htm\"|\"00000014.htm\"", "|||"},
        {"%H|%V", "T21|P21", "T21|P21", "T21|P21"},
        {"%I|%T|%R|%K", "\"fi/00000015.htm\"|\"ti/00000015.jpg\"|\"00000015.htm\"|a &lt; b",
         "\"fi/00000015.htm\"|\"ti/00000015.jpg\"|\"00000015.htm\"|a &lt; b",
         "\"fi/00000015.htm\"|\"ti/00000015.jpg\"|\"00000015.htm\"|a &lt; b"},
        {"%O|%Z", "/site/default.htm|/site", "/site/default.htm|/site", "/site/default.htm|/site"},
        {"%Si|%Sz|%Sq|%S", "Kes.cgi|KesM.cgi|%Sq|", "Kes.cgi|KesM.cgi|%Sq|", "Kes.cgi|KesM.cgi|%Sq|"},
        {"%Wh|%Wv|%Wq", "x&quot;y, z|x&quot;y<br>z|%Wq", "x&quot;y, z|x&quot;y<br>z|%Wq", "x&quot;y, z|x&quot;y<br>z|%Wq"},
        {"%Wx", "<CENTER><SELECT NAME=\"Keyword\" SIZE=\"4\">\n<OPTION VALUE=\"x&quot;y\">x&quot;y\n<OPTION VALUE=\"z\">z\n</SELECT></CENTER>\n",
         "<CENTER><SELECT NAME=\"Keyword\" SIZE=\"4\">\n<OPTION VALUE=\"x&quot;y\">x&quot;y\n<OPTION VALUE=\"z\">z\n</SELECT></CENTER>\n",
         "<CENTER><SELECT NAME=\"Keyword\" SIZE=\"4\">\n<OPTION VALUE=\"x&quot;y\">x&quot;y\n<OPTION VALUE=\"z\">z\n</SELECT></CENTER>\n"},
        {"%c %e %f %h %w %i %k", "1 23 0 88 96 21 k&amp;1", "21  0 88 96 21 k&amp;1", "1 23 0 88 96 21 k&amp;1"},
        {"%l %n %p %s %t", "1 1 0 21 23", "22 22 20  23", "1 1 0 21 23"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Expand(QString::fromUtf8(r.text), PASS_THUMBNAILS), r.pass0) << r.text;
        EXPECT_EQ(Expand(QString::fromUtf8(r.text), PASS_RECORD_PAGES), r.pass1) << r.text;
        EXPECT_EQ(Expand(QString::fromUtf8(r.text), PASS_KEYWORD_PAGES), r.pass2) << r.text;
    }
    // Column 1 is the horizontal caption. Markup in a field must come out as text.
    e.data.records[21].fields[1] = QStringLiteral("<script>\"");
    EXPECT_EQ(Expand(QStringLiteral("%H")), "&lt;script&gt;&quot;");
}

// ---- escaping, fitting, page names --------------------------------------------------------------

TEST(TemplateHelpers, EscapeFitAndPageNames)
{
    // CR LF, LF and CR each count as one line end, so the CR of a pair must not give a break of
    // its own. The apostrophe isn't escaped.
    struct Esc {
        const char* in;
        const char* out;
    } escapes[] = {
        {"a&b<c>d\"e'", "a&amp;b&lt;c&gt;d&quot;e'"}, {"1\r\n2\n3\r4", "1<br>\n2<br>\n3<br>\n4"}, {"\n\n", "<br>\n<br>\n"}, {"", ""}};
    for (const Esc& r : escapes)
        EXPECT_EQ(S(CHTMLTemplateEmitter::HtmlEscape(QString::fromUtf8(r.in))), r.out) << r.in;

    // The box is bw x bh, the result rw x rh. Fractions are cut off, but not below 1: 50 x 40
    // enlarged to 96 wide is 76.8 high, so 76, and 10000 x 1 would be 0.0096 high, so 1. Without
    // enlarge a picture that fits keeps its size. An unknown size or a width of 0 returns the box
    // itself.
    struct Fit {
        bool known;
        int w, h, bw, bh;
        bool enlarge;
        int rw, rh;
    } fits[] = {
        {true, 650, 600, 640, 480, false, 520, 480},   // the smaller ratio, as the resize writes
        {true, 4000, 3000, 640, 480, false, 640, 480}, {true, 3000, 4000, 640, 480, false, 360, 480},
        {true, 300, 200, 640, 480, false, 300, 200},   {true, 300, 200, 96, 96, true, 96, 64},
        {true, 50, 40, 96, 96, true, 96, 76},          {true, 10000, 1, 96, 96, true, 96, 1},
        {false, 10, 10, 96, 80, true, 96, 80},         {true, 0, 10, 96, 80, false, 96, 80},
    };
    for (const Fit& f : fits) {
        int w = 0, h = 0;
        CHTMLTemplateEmitter::FitSize(f.known, f.w, f.h, f.bw, f.bh, f.enlarge, w, h);
        EXPECT_EQ(w, f.rw) << f.w << "x" << f.h;
        EXPECT_EQ(h, f.rh) << f.w << "x" << f.h;
    }

    CHTMLTemplateEmitter e;
    // Page 0 keeps the destination's name; later numbers go in front of the extension. The dot in
    // my.site belongs to a folder, so index has no extension and page 2 is index2.
    struct Name {
        const char* destination;
        int page;
        const char* full;
        const char* name;
    } names[] = {
        {"/var/www/html/site/default.htm", 0, "/var/www/html/site/default.htm", "default.htm"},
        {"/var/www/html/site/default.htm", 1, "/var/www/html/site/default1.htm", "default1.htm"},
        {"/w/my.site/index.html", 12, "/w/my.site/index12.html", "index12.html"},
        {"/w/my.site/index", 2, "/w/my.site/index2", "index2"},
    };
    for (const Name& n : names) {
        e.m_strDestinationPath = QString::fromUtf8(n.destination);
        QString full, name;
        e.PageFileName(n.page, full, name);
        EXPECT_EQ(S(full), n.full);
        EXPECT_EQ(S(name), n.name);
    }
}

// ---- golden pages -------------------------------------------------------------------------------

TEST(TemplateGolden, ThumbnailPagesOfBothDialects)
{
    const QString current = QStringLiteral(
        "<--T-->\n<html><META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">\n<title>[Kes.CollectionName]</title>\n"
        "<%IF KES.TABLE EQ 1%><table>\n<%IF KES.ROW EQ 1%><tr><%IF KES.CELL EQ 1%>"
        "<td><img src=\"[Kes.Html.ThumbnailFile]\" [Kes.Html.ThumbnailWidth]>[Kes.FieldContent.Title]</td><%ENDIF%></tr><%ENDIF%>\n"
        "</table><%IF KES.FIRSTPAGE EQ 1%><a href=\"[Kes.Html.PageNext]\">next</a><%ENDIF%>"
        "<%IF KES.LASTPAGE EQ 1%><a href=\"[Kes.Html.PagePrevious]\">back</a><%ENDIF%><%ENDIF%>\n</html>\n");
    // The same page in the percent dialect. The results differ in two places: %C is the
    // collection's information rather than its name, and the back link is an anchor in the same
    // file.
    const QString old = QStringLiteral(
        "<html>\n<title>%C</title>\n<!--KESPAGE><table>\n<!--KESTR><tr><!--KESTD><td><img src=%T width=%w>%<Title></td></KESTD--></tr></KESTR-->\n"
        "</table><!--KESFP><a href=%N>next</a></KESFP--><!--KESLP><a href=%P>back</a></KESLP--></KESPAGE-->\n</html>\n");
    const char* expectCurrent =
        "<html>\n<title>Birds &amp; &lt;Bees&gt;</title>\n<table>\n<tr>\n<td><img src=\"ti/00000004.jpg\" width=96>T4</td>\n"
        "</tr>\n</table>\n<a href=\"default.htm\">back</a>\n</html>\n";
    const char* expectOld =
        "<html>\n<title>line 1<br>\nline 2</title>\n<table>\n<tr>\n<td><img src=\"ti/00000004.jpg\" width=96>T4</td>\n"
        "</tr>\n</table>\n<a href=\"#page0\">back</a>\n</html>\n";
    for (bool isCurrent : {true, false}) {
        FakeEmitter e(5, 2, 2);  // page 1 of 2: one record, row and cell
        e.m_nCurrentPage = 1;
        e.m_nPageStart = e.m_nCurrentRecord = 4;
        CHTMLTemplate tpl;
        tpl.LoadText((isCurrent ? current : old).toUtf8());
        // LoadText chose the dialect from the text; nothing here has set it.
        EXPECT_EQ(tpl.m_bCurrent, isCurrent);
        e.m_nPass = PASS_THUMBNAILS;
        e.BeginOutput(nullptr);
        ASSERT_TRUE(e.EmitTemplate(tpl, nullptr));
        const QString out = QString::fromUtf8(e.m_output);
        EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));  // CR LF only
        EXPECT_EQ(S(QString(out).replace(QLatin1String("\r\n"), QLatin1String("\n"))), isCurrent ? expectCurrent : expectOld);
    }
}

TEST(TemplateGolden, RecordPageAndServerTemplate)
{
    const QString text = QStringLiteral(
        "<META NAME=\"KES.KIND\" CONTENT=\"INFOSHEET\"><h1>[Kes.ImageCaption]</h1>\n"
        "<%IF KES.FIRSTPAGE EQ 1%>first<%ENDIF%><%IF KES.MIDDLEPAGE EQ 1%><a href=\"[Kes.Html.PagePrevious]\">[Kes.ImagePrevious]</a><%ENDIF%>\n"
        "<%IF KES.KEYWORDS EQ 1%><li>[Kes.Html.Keyword]</li><%ENDIF%>\n<p>[Kes.ImageDescription]</p>\n");
    CHTMLTemplate tpl;
    tpl.LoadText(text.toUtf8());
    FakeEmitter e(5, 2, 2);
    e.m_nHorizontalCaption = 1;
    e.m_nPageCount = 5;  // record pages: one page per record
    // Page 2 of 0 to 4 is a middle page, so the FIRSTPAGE block writes nothing and the previous
    // link leads to record 1, 00000001.htm.
    e.m_nCurrentPage = e.m_nCurrentRecord = 2;
    e.data.records[2].keywords = {QStringLiteral("sea"), QStringLiteral("<sun>")};
    // Keywords, caption and description come from the data, so it has to stand on the same record
    // as the emitter.
    e.data.Position(2);
    e.m_nPass = PASS_RECORD_PAGES;
    e.BeginOutput(nullptr);
    ASSERT_TRUE(e.EmitTemplate(tpl, nullptr));
    EXPECT_EQ(S(QString::fromUtf8(e.m_output).replace(QLatin1String("\r\n"), QLatin1String("\n"))),
              "<h1>T2</h1>\n<a href=\"00000001.htm\">1</a>\n<li>sea</li>\n<li>&lt;sun&gt;</li>\n<p>about 2</p>\n");

    // The same tree is emitted again for the server. Variables now stay as text and both page
    // blocks are kept inside if lines, which leaves the choice to the search program. The KIND
    // tag, silent on the record page, becomes the base line because m_bSearchEngine is on.
    e.m_bSearchEngine = 1;
    e.m_nPass = PASS_SERVER_TEMPLATES;
    e.BeginOutput(nullptr);
    ASSERT_TRUE(e.EmitTemplate(tpl, nullptr));
    EXPECT_EQ(S(QString::fromUtf8(e.m_output).replace(QLatin1String("\r\n"), QLatin1String("\n"))),
              "<base href=\"http://[Kes.ServerName][Kes.Html.Folder]/\">\n<h1>[Kes.ImageCaption]</h1>\n"
              "<%if Kes.FirstPage EQ 1%>\nfirst\n<%endif%>\n<%if Kes.MiddlePage EQ 1%>\n<a href=\"[Kes.Html.PagePrevious]\">"
              "[Kes.ImagePrevious]</a>\n<%endif%>\n<%if Kes.Keywords EQ 1%>\n<li>[Kes.Html.Keyword]</li>\n<%endif%>\n"
              "<p>[Kes.ImageDescription]</p>\n");
}

}  // namespace
