// The preview page of the row report without a window: pagination, what a page draws, the
// preview macros, sample values and text fitting, measured by a fixed-width stand-in.

#include "database/KesSet.h"
#include "output/ReportToolDrawThread.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Every character 100 units wide; line heights by font; wrapped text takes as many lines as
// its width needs.
class FixedMeasure : public ReportTextMeasure {
public:
    int LineHeight(int font) override { return kHeights[font]; }
    QSize TextSize(int font, const QRect& rect, int flags, const QString& text) override
    {
        const int width = int(text.size()) * 100;
        if ((flags & Qt::TextWordWrap) && rect.width() > 0 && width > rect.width())
            return QSize(rect.width(), (width + rect.width() - 1) / rect.width() * kHeights[font]);
        return QSize(width, kHeights[font]);
    }
    static constexpr int kHeights[4] = {300, 200, 150, 100};  // title, heading, data, header/footer
};

constexpr int kText = CKesSet::TYPE_VARCHAR;

// Fields 1..12 text columns "F1".."F12", then a numeric, an integer, a date and a bit column.
ReportPreviewSettings Settings(std::vector<int> columns)
{
    ReportPreviewSettings s;
    s.fields.push_back({CKesSet::TYPE_INTEGER, QStringLiteral("TAGS")});
    for (int i = 1; i <= 12; ++i)
        s.fields.push_back({kText, QStringLiteral("F%1").arg(i)});
    s.fields.push_back({CKesSet::TYPE_NUMERIC, QStringLiteral("Price")});
    s.fields.push_back({CKesSet::TYPE_INTEGER, QStringLiteral("Count")});
    s.fields.push_back({CKesSet::TYPE_DATE, QStringLiteral("Day")});
    s.fields.push_back({CKesSet::TYPE_BIT, QStringLiteral("Flag")});
    s.columns = std::move(columns);
    s.paperWidth = 8500;
    s.leftMargin = 500;  // right limit 7060: five text columns of 1200 to a page
    s.topMargin = 500;
    s.columnWidth = 1200;
    s.title = QStringLiteral("%C");
    s.header = QStringLiteral("%C Records %N through %n");
    s.footer = QStringLiteral("Page %P");
    s.docTitle = QStringLiteral("Holidays");
    s.sampleText = QStringLiteral("Sample %X");
    s.ellipsis = QStringLiteral("...");
    return s;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

const QRect kPage(0, 0, 8500, 11000);

ReportPreviewPage Layout(const ReportPreviewSettings& s, int page, const std::atomic<bool>* cancel = nullptr)
{
    FixedMeasure measure;
    return CReportToolDrawThread::DrawPreview(s, page, kPage, measure, cancel);
}

// The heading texts of a page, left to right.
std::vector<const ReportPreviewPage::Text*> Headings(const ReportPreviewPage& p)
{
    std::vector<const ReportPreviewPage::Text*> out;
    for (const auto& t : p.texts)
        if (t.font == PREVIEW_FONT_HEADING)
            out.push_back(&t);
    return out;
}

TEST(RowReportPreview, PaginationCountsOnlyUpToThePageAfterTheCurrentOne)
{
    const struct {
        const char* what;
        std::vector<int> columns;
        int asked, page, count;
        std::vector<int> fields;
    } cases[] = {
        {"first of three pages", Range(1, 12), 1, 1, 2, Range(1, 5)},
        {"second of three", Range(1, 12), 2, 2, 3, Range(6, 10)},
        {"last of three", Range(1, 12), 3, 3, 3, {11, 12}},
        {"beyond the last", Range(1, 5), 5, 1, 1, Range(1, 5)},
        {"page 5 of two", Range(1, 7), 5, 2, 2, {6, 7}},
        {"only page breaks", {-1, -1, -1}, 1, 1, 1, {}},
        {"two breaks make one", {1, -1, -1, 2}, 2, 2, 2, {2}},
        {"leading and trailing breaks end nothing", {-1, 1, 2, -1, -1}, 2, 1, 1, {1, 2}},
        {"entries naming no field are skipped", {0, 99, -2, 3, 32767, 1}, 1, 1, 1, {3, 1}},
        {"other columns are 91 units a point", {13, 14, 15, 16, 1, 2}, 1, 1, 2, {13, 14, 15, 16, 1}},
    };
    for (const auto& c : cases) {
        const ReportPreviewPage p = Layout(Settings(c.columns), c.asked);
        EXPECT_FALSE(p.cancelled) << c.what;
        EXPECT_EQ(p.page, c.page) << c.what;
        EXPECT_EQ(p.pageCount, c.count) << c.what;
        EXPECT_EQ(p.fields, c.fields) << c.what;
    }
}

TEST(RowReportPreview, ColumnsReachTheRightLimitAndATooWideOneStandsAlone)
{
    // Five text columns: the last one is widened to the right limit; separators stand 20
    // units before every column but the first.
    ReportPreviewPage p = Layout(Settings(Range(1, 5)), 1);
    auto heads = Headings(p);
    ASSERT_EQ(heads.size(), 5u);
    EXPECT_EQ(heads[0]->rect.left(), 500);
    EXPECT_EQ(heads[3]->rect.left(), 500 + 3 * 1200);
    EXPECT_EQ(heads[3]->rect.width(), 1200);
    EXPECT_EQ(heads[4]->rect.left() + heads[4]->rect.width(), 7060);
    std::vector<int> separators;
    for (const auto& l : p.lines)
        if (l.line.x1() == l.line.x2() && l.line.y1() == heads[0]->rect.top())
            separators.push_back(l.line.x1());
    EXPECT_EQ(separators, (std::vector<int>{1680, 2880, 4080, 5280}));

    // A column wider than the room: alone on its page, cut at the right limit; the next one
    // starts the next page.
    ReportPreviewSettings wide = Settings({1, 13});
    wide.columnWidth = 9000;
    p = Layout(wide, 1);
    EXPECT_EQ(p.pageCount, 2);
    heads = Headings(p);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0]->rect.left(), 500);
    EXPECT_EQ(heads[0]->rect.left() + heads[0]->rect.width(), 7060);
    p = Layout(wide, 2);
    EXPECT_EQ(p.fields, std::vector<int>{13});
}

TEST(RowReportPreview, MacrosExpandOnceAndUnknownOnesBecomeBlanks)
{
    const QString label = QStringLiteral("Name");
    const struct {
        QString text, title;
        const QString* supplied;
        QString expected;
    } cases[] = {
        {QStringLiteral("%C Records %N through %n"), QStringLiteral("Holidays"), nullptr,
         QStringLiteral("Holidays Records [1st rec/pg] through [Last rec/pg]")},
        {QStringLiteral("%c %F %f %P %p"), QStringLiteral("T"), nullptr,
         QStringLiteral("T [Sample 1st rec/pg] [Sample last rec/pg] [Page# here] [Page# here]")},
        {QStringLiteral("a%Qb"), QString(), nullptr, QStringLiteral("a Qb")},
        {QStringLiteral("%X and %x"), QString(), nullptr, QStringLiteral(" X and  x")},
        {QStringLiteral("%X and %x"), QString(), &label, QStringLiteral("Name and Name")},
        {QStringLiteral("end%"), QString(), nullptr, QStringLiteral("end ")},
        {QStringLiteral("%%C"), QStringLiteral("T"), nullptr, QStringLiteral(" T")},
        // An inserted text is never read again, and nothing is a printf format.
        {QStringLiteral("%C"), QStringLiteral("100%s %C"), nullptr, QStringLiteral("100%s %C")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReportToolDrawThread::ExpandMacros(c.text, c.title, c.supplied), c.expected) << c.text.toStdString();
}

TEST(RowReportPreview, SampleValuesByTypeShowTheirWholeText)
{
    const ReportPreviewSettings s = Settings({});
    const struct {
        int field;
        QString expected;
    } cases[] = {{1, QStringLiteral("Sample F1")}, {13, QStringLiteral(".02")}, {14, QStringLiteral(" ")},
                 {15, QStringLiteral("05/16/97")}, {16, QStringLiteral("unknown")}};
    for (const auto& c : cases)
        EXPECT_EQ(CReportToolDrawThread::SampleValue(s, c.field), c.expected) << c.field;
    // Late in the column list a number still shows all of its sample.
    const ReportPreviewPage p = Layout(Settings({1, 2, 3, 13}), 1);
    QStringList samples;
    for (const auto& t : p.texts)
        if (t.font == PREVIEW_FONT_DATA)
            samples << t.text;
    EXPECT_EQ(samples.last(), QStringLiteral(".02"));
}

TEST(RowReportPreview, FitTextEndsWithTheEllipsisOrTheEllipsisAlone)
{
    FixedMeasure m;
    const QString e = QStringLiteral("...");
    const int single = Qt::TextSingleLine;
    EXPECT_EQ(CReportToolDrawThread::FitText(m, 0, QStringLiteral("abc"), QRect(0, 0, 300, 300), single, e), QStringLiteral("abc"));
    EXPECT_EQ(CReportToolDrawThread::FitText(m, 0, QStringLiteral("abcdefgh"), QRect(0, 0, 500, 300), single, e),
              QStringLiteral("ab..."));
    EXPECT_EQ(CReportToolDrawThread::FitText(m, 0, QStringLiteral("abcdefgh"), QRect(0, 0, 100, 300), single, e), e);
    // Wrapped: too tall counts as well (two lines of 300 in a box of 300).
    EXPECT_EQ(CReportToolDrawThread::FitText(m, 0, QStringLiteral("abcdef"), QRect(0, 0, 500, 300), Qt::TextWordWrap, e),
              QStringLiteral("ab..."));
}

TEST(RowReportPreview, ACancelledLayoutStopsAndTheWorkerLeavesThePageAlone)
{
    std::atomic<bool> cancel{true};
    const ReportPreviewPage p = Layout(Settings(Range(1, 12)), 2, &cancel);
    EXPECT_TRUE(p.cancelled);
    EXPECT_TRUE(p.texts.empty());

    std::atomic<int> page{5}, count{1000};
    {
        CReportToolDrawThread worker(nullptr, QRect(0, 0, 400, 300), &page, &count);
        worker.m_settings = Settings(Range(1, 7));
        worker.Start();
        worker.Join();
        EXPECT_FALSE(worker.Cancelled());
        EXPECT_EQ(worker.m_image.size(), QSize(400, 300));
    }
    EXPECT_EQ(page.load(), 2);
    EXPECT_EQ(count.load(), 2);
}

}  // namespace
