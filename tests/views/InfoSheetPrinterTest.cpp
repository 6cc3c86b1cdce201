// Info Sheets printed from the thumbnail view to PDF and read back, the printer's paging on its
// own, and its two counting helpers.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/ThumbTestSupport.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "views/InfoSheetPrinter.h"
#include "views/PrintRangeDlg.h"
#include "views/ThumbFrame.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

using namespace kes::test;
using platform::framework::DocTemplate;
using platform::framework::PrintInfo;

namespace {

// "w0001 w0002 ..." up to `count` words (w10000 on with five digits): every break is a blank, and the words tell where a
// page went on.
QString Words(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QString::asprintf("w%04d", i);
    return words.join(QLatin1Char(' '));
}

// The numbers of the w-words in a text, in order.
std::vector<int> WordNumbers(const QString& text)
{
    std::vector<int> numbers;
    static const QRegularExpression word(QStringLiteral("\\bw(\\d{4,5})\\b"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

class InfoSheetTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        theApp.m_nThumbSize = 64;
        theApp.m_bThumbLabels = false;
        theApp.SetColors();
        m_template = std::make_unique<DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new CThumbFrame; }, [] { return new CThumbView; });
    }

    // Records 1..texts.size() with thumbnails; record i has long text texts[i - 1], keywords
    // keywords[i - 1], "Title r<i>" in the first user text field and "Hidden r<i>" in the
    // second, which is then hidden.
    bool MakeCollection(const QStringList& texts, const std::vector<QStringList>& keywords)
    {
        m_doc = Open(CreateCollection(Engine::SQLite));
        if (!m_doc || !AddThumbRecords(m_doc, int(texts.size()), [](int id) { return QSize(60, 40 + id); }))
            return false;
        CKesSet& set = m_doc->m_mainSet;
        std::vector<int> textColumns;
        for (int i = 1; i < set.GetColumnCount() && textColumns.size() < 2; ++i)
            if (!set.IsSystemColumn(i) && set.IsTextColumn(i))
                textColumns.push_back(i);
        if (textColumns.size() < 2)
            return false;
        for (int id = 1; id <= texts.size(); ++id) {
            Exec(m_doc, QStringLiteral("UPDATE KesData SET %1 = 'Title r%3', %2 = 'Hidden r%3' WHERE ID = %3")
                            .arg(set.Column(textColumns[0])->m_strSqlName, set.Column(textColumns[1])->m_strSqlName)
                            .arg(id));
            if (!set.WriteLongText(id, 0, texts[id - 1]))
                return false;
            for (const QString& k : keywords[std::size_t(id - 1)])
                if (!m_doc->AddKeywordToRecord(id, k, false))
                    return false;
        }
        set.Close();
        if (!set.Open())
            return false;
        m_strTitleLabel = set.Column(textColumns[0])->m_strLabel;
        m_strHiddenLabel = set.Column(textColumns[1])->m_strLabel;
        set.Column(textColumns[1])->m_bHidden = true;
        m_strTextLabel = set.m_strLongTextLabels.value(0);
        return !m_strTextLabel.isEmpty();
    }
    CThumbView* ShowView()
    {
        auto* frame = m_template->CreateNewFrame(m_doc);
        if (!frame)
            return nullptr;
        m_template->InitialUpdateFrame(frame, m_doc, true);
        frame->show();
        return dynamic_cast<CThumbView*>(frame->GetActiveView());
    }
    // Info Sheets of every record through the range dialog, as printing or as a preview.
    bool Prepare(CThumbView* view, PrintInfo& info)
    {
        const auto answer = AnswerNextDialog(CPrintRangeDlg::IDD, [](platform::framework::Dialog& dlg) {
            CheckAndOk(dlg, {{CPrintRangeDlg::IDC_RANGE_ALL, 1}, {CPrintRangeDlg::IDC_STYLE_INFO_SHEETS, 1}});
        });
        return view->OnPreparePrinting(info);
    }
    QStringList Print(CThumbView* view, PrintInfo& info, const QString& name)
    {
        const QString pdf = m_dir.filePath(name);
        auto printer = PdfPrinter(pdf);
        EXPECT_TRUE(view->DoPrint(*printer, info));
        printer.reset();
        m_nPdfPages = PdfPageCount(pdf);
        return PdfPageTexts(pdf);
    }

    std::unique_ptr<DocTemplate> m_template;
    CKesDoc* m_doc = nullptr;
    QString m_strTitleLabel, m_strHiddenLabel, m_strTextLabel;
    int m_nPdfPages = 0;
};

TEST_F(InfoSheetTest, SheetsWithFieldsKeywordsAndATextContinuedOverPages)
{
    ASSERT_TRUE(MakeCollection({Words(1500), QStringLiteral("Short text.")}, {{"alpha", "beta"}, {}}));
    CThumbView* view = ShowView();
    ASSERT_TRUE(view);
    PrintInfo info;
    ASSERT_TRUE(Prepare(view, info));
    const QStringList pages = Print(view, info, QStringLiteral("sheets.pdf"));

    // The page count is the pages printed.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(m_nPdfPages, pages.size());
    EXPECT_EQ(info.m_nMaxPage, pages.size());

    const QString& first = pages[0];
    EXPECT_TRUE(first.contains(m_strTitleLabel + QLatin1Char(':')));
    EXPECT_TRUE(first.contains(QStringLiteral("Title r1")));
    EXPECT_TRUE(first.contains(QStringLiteral("Keywords:")));
    EXPECT_TRUE(first.contains(QStringLiteral("alpha, beta")));
    EXPECT_FALSE(first.contains(QStringLiteral("continued")));
    const QRegularExpression continued(QRegularExpression::escape(m_strTextLabel) + QStringLiteral("\\s+-- continued"));
    EXPECT_TRUE(pages[1].contains(continued)) << pages[1].left(200).toStdString();

    // Every word of the long text once, in order: each page goes on after the last blank
    // printed on the page before.
    QString text;
    int last = -1;
    for (int p = 0; p < pages.size(); ++p) {
        if (pages[p].contains(QStringLiteral("Title r2")))
            break;
        text += pages[p] + QLatin1Char('\n');
        last = p;
    }
    std::vector<int> expected(1500);
    for (int i = 0; i < 1500; ++i)
        expected[std::size_t(i)] = i + 1;
    EXPECT_EQ(WordNumbers(text), expected);

    // The second record starts a page of its own: no keywords, so no keywords label.
    ASSERT_EQ(last + 2, pages.size());
    const QString& second = pages.back();
    EXPECT_TRUE(second.contains(QStringLiteral("Short text.")));
    EXPECT_FALSE(second.contains(QStringLiteral("Keywords")));
    EXPECT_FALSE(second.contains(QStringLiteral("continued")));

    // Hidden fields are not printed at all.
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains(QStringLiteral("Hidden r")));
        EXPECT_FALSE(page.contains(m_strHiddenLabel + QLatin1Char(':')));
    }
}

TEST_F(InfoSheetTest, PreviewRendersAlikeAndARangePrintsItsOwnPages)
{
    ASSERT_TRUE(MakeCollection({Words(1500), QStringLiteral("Short text.")}, {{"alpha"}, {}}));
    CThumbView* view = ShowView();
    ASSERT_TRUE(view);

    // A preview asks once and renders every page again whenever it is asked to.
    PrintInfo preview;
    preview.m_bPreview = true;
    ASSERT_TRUE(Prepare(view, preview));
    PrintInfo run1 = preview, run2 = preview;
    const QStringList once = Print(view, run1, QStringLiteral("preview1.pdf"));
    const QStringList twice = Print(view, run2, QStringLiteral("preview2.pdf"));
    ASSERT_GE(once.size(), 3);
    EXPECT_EQ(once, twice);
    EXPECT_TRUE(twice[0].contains(QStringLiteral("Title r1")));  // Info Sheets, not thumbnail pages
    EXPECT_TRUE(view->m_bInfoSheetMode);
    view->OnEndPrintPreview();
    EXPECT_FALSE(view->m_bInfoSheetMode);

    // Pages 2 to 3 alone are pages 2 to 3 of the whole.
    PrintInfo range;
    ASSERT_TRUE(Prepare(view, range));
    range.m_nFromPage = 2;
    range.m_nToPage = 3;
    const QStringList part = Print(view, range, QStringLiteral("range.pdf"));
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part[0], once[1]);
    EXPECT_EQ(part[1], once[2]);
}

TEST_F(InfoSheetTest, TextsWithoutBreaksAndBeyondTheOldBufferPrintWhole)
{
    const QString unbroken(3000, QChar(0x0416));  // one "word" of 3000 Cyrillic Zhe
    const QString huge = Words(12000) + QStringLiteral(" ENDMARK");  // 72,008 characters
    ASSERT_GT(huge.size(), 64900);
    ASSERT_TRUE(MakeCollection({unbroken, huge}, {{}, {}}));
    CThumbView* view = ShowView();
    ASSERT_TRUE(view);
    PrintInfo info;
    ASSERT_TRUE(Prepare(view, info));
    const QStringList pages = Print(view, info, QStringLiteral("long.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(info.m_nMaxPage, pages.size());
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(QChar(0x0416)), 3000);
    EXPECT_EQ(WordNumbers(all).size(), 12000u);
    EXPECT_TRUE(pages.back().contains(QStringLiteral("ENDMARK")));
}

TEST_F(InfoSheetTest, AnEarlierPagePrintsAgainAsBeforeWhereverTheMainSetWent)
{
    ASSERT_TRUE(MakeCollection({Words(3000), QStringLiteral("Other.")}, {{"alpha"}, {}}));
    CInfoSheetPrinter printer;
    printer.m_pDoc = m_doc;
    printer.m_printItems = {1, 2};
    QImage device(1240, 1754, QImage::Format_RGB32);
    const auto render = [&](PrintInfo& info) {
        QImage page(device.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter dc(&page);
        printer.OnPrepareDC(dc, info);
        if (info.m_bContinuePrinting)
            printer.PrintPage(dc, info);
        return page;
    };
    PrintInfo info;
    {
        QPainter dc(&device);
        printer.OnBeginPrinting(dc, info);
    }
    std::vector<QImage> pages;
    for (info.m_nCurPage = 1; info.m_nCurPage <= 3; ++info.m_nCurPage)
        pages.push_back(render(info));
    ASSERT_TRUE(info.m_bContinuePrinting);
    EXPECT_EQ(printer.m_pageStarts.size(), 4u);  // page 4 goes on with the same record

    // Another window moves the shared main set; page 2 is still record 1's page 2.
    ASSERT_TRUE(m_doc->m_mainSet.MoveToID(2));
    info.m_nCurPage = 2;
    EXPECT_TRUE(render(info) == pages[1]);
    EXPECT_EQ(m_doc->m_mainSet.m_ID, 1);

    // Beyond the pages started: refused.
    info.m_nCurPage = 9;
    EXPECT_FALSE(printer.PreparePage(info));
}

TEST(InfoSheetPrinterTest, CountWrappedChars)
{
    const struct {
        const char* text;
        int lines, width, expected;
    } cases[] = {
        {"abcdefgh", 1, 3, 3},      // a line ends after width characters
        {"abcdefgh", 2, 3, 6},
        {"abcdefgh", 5, 3, 8},      // the text ends first
        {"ab\ncdefg", 1, 3, 3},     // or at a line feed, which it takes
        {"ab\ncdefg", 2, 3, 6},
        {"\n\n\nabc", 2, 10, 2},
        {"abc", 0, 3, 0},
        {"abc", 2, 0, 2},           // a width below 1 counts as 1
        {"", 3, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CInfoSheetPrinter::CountWrappedChars(QString::fromLatin1(c.text), c.lines, c.width), c.expected)
            << c.text << " " << c.lines << " x " << c.width;
}

TEST(InfoSheetPrinterTest, RoundUpToLines)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const struct {
        int height, step, expected;
    } cases[] = {
        {h, 30, 2 * 30},            // one line, and one more
        {h + h / 2 - 1, 30, 2 * 30},
        {h + (h + 1) / 2, 30, 3 * 30},  // half a line rounds up
        {3 * h, 25, 4 * 25},
        {0, 25, 25},
    };
    for (const auto& c : cases) {
        QRect r(10, 20, 100, c.height);
        CInfoSheetPrinter::RoundUpToLines(r, metrics, c.step);
        EXPECT_EQ(r.top(), 20);
        EXPECT_EQ(r.height(), c.expected) << c.height;
    }
}

}  // namespace
