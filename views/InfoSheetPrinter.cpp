/*
 * Turns database records into printed pages, breaking fields, keywords and long texts to fit the
 * device. OnBeginPrinting comes first, as it fixes the margins, line height and fonts that later
 * measuring uses. For each page OnPrepareDC has PreparePage choose the starting point and load the
 * record, and PrintPage then passes the page to LayOutPage. LayOutPage moves m_nNextField,
 * m_nLongText and m_nOffset forward and stores them in m_pageStarts when the record goes on, where
 * PreparePage finds them for the following page. The same layout code runs with and without
 * output, so skipped pages break where printed ones would.
 */
#include "InfoSheetPrinter.h"

#include "app/KesApp.h"
#include "database/KeywordOperations.h"
#include "document/KesDoc.h"
#include "media/DIB.h"

#include "platform/framework/View.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <optional>

#include <algorithm>

using platform::framework::PrintInfo;

namespace {

constexpr int kMaxKeywords = 100;
constexpr int kLineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// "Times New Roman" whose lines are `height` device pixels high.
QFont PrintFont(int height, int weight, bool italic, QPaintDevice* device)
{
    // The pixel size sets the size of the glyphs, while the line height on the device can be
    // larger. The size is then scaled down by height / cell: for a height of 50 and a measured 57
    // it becomes 2500 / 57 = 43.
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setPixelSize(height);
    const int cell = QFontMetrics(font, device).height();
    if (cell > height)
        font.setPixelSize(std::max(1, height * height / cell));
    return font;
}

// Word-wrapped text in a column `width` pixels wide: lines break after a blank where they
// can and anywhere in a word longer than a line; line feeds end lines; tabs stop every eight
// average characters. Measuring and printing lay the text out the same way.
class WrappedText {
public:
    WrappedText(const QFont& font, QPaintDevice* device, int width, const QString& text)
        : m_layout(Normalised(text), font, device)
    {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(8.0 * QFontMetricsF(font, device).averageCharWidth());
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_nHeight = int(std::ceil(y));
    }
    int Height() const { return m_nHeight; }
    // The characters of the whole lines that end within `height` pixels.
    int CharactersWithin(int height) const
    {
        int end = 0;
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            if (line.y() + line.height() > height)
                break;
            end = line.textStart() + line.textLength();
        }
        return end;
    }
    void Draw(QPainter& dc, const QPoint& topLeft) const { m_layout.draw(&dc, topLeft); }

private:
    // Line feeds as line separators, of the same length, so that positions in the layout are
    // positions in the text.
    static QString Normalised(QString text)
    {
        // The pass runs forwards, so the line feed after a carriage return is still unchanged when
        // the return is looked at. A pair becomes a blank and one separator, which gives a single
        // line break; a lone carriage return breaks the line itself.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\n'))
                text[i] = QChar::LineSeparator;
            else if (text[i] == QLatin1Char('\r'))
                text[i] = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QChar(u' ') : QChar(QChar::LineSeparator);
        }
        return text;
    }

    QTextLayout m_layout;
    int m_nHeight = 0;
};

}  // namespace

CInfoSheetPrinter::CInfoSheetPrinter() = default;
CInfoSheetPrinter::~CInfoSheetPrinter() = default;

bool CInfoSheetPrinter::IsBreakCharacter(QChar c)
{
    switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '`': case ';': case ':': case '-': case ' ': case '\n':
        return true;
    default:
        return false;
    }
}

int CInfoSheetPrinter::CountWrappedChars(QStringView text, int lines, int width)
{
    if (lines <= 0)
        return 0;
    width = std::max(1, width);
    int line = 0, column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The line feed is tested first and so does not add to the column. With 2 lines of width
        // 3, "ab\ncdef" ends its first line at the line feed and its second at 'e', giving 6.
        if (text[i] == QLatin1Char('\n') || ++column == width) {
            column = 0;
            if (++line == lines)
                return int(i + 1);
        }
    }
    return int(text.size());
}

void CInfoSheetPrinter::RoundUpToLines(QRect& rect, const QFontMetrics& metrics, int step)
{
    const int h = std::max(1, metrics.height());
    rect.setHeight(((rect.height() + h / 2) / h + 1) * step);
}

void CInfoSheetPrinter::OnBeginPrinting(QPainter& dc, PrintInfo&)
{
    if (!m_pDoc)
        return;
    CKesSet& set = m_pDoc->m_mainSet;
    // Clears what a former job left behind, except m_printItems, which the view has already filled
    // for this job.
    m_nRecordID = -1;
    m_strKeywords.clear();
    m_nPage = 0;
    m_nNextField = 1;
    m_pageStarts.clear();
    m_longTexts.clear();
    m_nLongTextCount = set.CountLongTextTables();
    m_nLongText = 0;
    m_nOffset = 0;
    m_nPagesLaidOut = 0;
    m_nNextItem = 0;
    m_nFieldCount = set.GetColumnCount();

    QPaintDevice* device = dc.device();
    const int W = device->width(), V = device->height();
    // With a device 2000 wide and 2800 high the left margin is 200, the top margin 100, the print
    // area 1700 by 2600 and the line height 2600 / 60 = 43.
    m_nLeftMargin = W / 10;
    m_nTopMargin = W / 20;
    m_nPrintWidth = W - W / 20 - W / 10;
    m_nPrintHeight = V - 2 * (W / 20);
    m_nLineHeight = std::max(1, std::max(m_nPrintWidth, m_nPrintHeight) / 60);
    m_fontRegular = PrintFont(m_nLineHeight, 400, false, device);
    m_fontBold = PrintFont(m_nLineHeight, 700, false, device);
    m_fontItalic = PrintFont(m_nLineHeight, 400, true, device);

    // Labels are drawn in bold, so they are measured in bold.
    const QFontMetrics bold(m_fontBold, device);
    m_nLabelWidth = 0;
    for (int i = 1; i < m_nFieldCount; ++i)
        if (const CColumnInfo* column = set.Column(i); column && !column->m_bHidden)
            m_nLabelWidth = std::max(m_nLabelWidth, bold.horizontalAdvance(column->m_strLabel + QLatin1Char(':')));

    m_strKeywordLabel = LoadKesString(IDS_KEYWORDS_LABEL);
    if (m_strKeywordLabel.isEmpty())
        m_strKeywordLabel = QStringLiteral("Keywords");
}

void CInfoSheetPrinter::OnPrepareDC(QPainter& dc, PrintInfo& info)
{
    if (!m_pDoc || info.m_nCurPage > info.m_nMaxPage) {
        info.m_bContinuePrinting = false;
        return;
    }
    // A range that starts after the pages laid out so far: where its first page begins is only
    // known once the pages before it are laid out.
    const int wanted = info.m_nCurPage;
    for (int page = m_nPagesLaidOut + 1; page < wanted; ++page) {
        // PreparePage reads the page number from info, so it is changed for each page in between
        // and put back before returning. With nothing laid out yet and page 4 wanted, pages 1 to 3
        // pass through here.
        info.m_nCurPage = page;
        if (!PreparePage(info)) {
            info.m_nCurPage = wanted;
            info.m_bContinuePrinting = false;
            return;
        }
        LayOutPage(dc, info, false);
    }
    info.m_nCurPage = wanted;
    info.m_bContinuePrinting = PreparePage(info);
}

bool CInfoSheetPrinter::PreparePage(PrintInfo& info)
{
    if (!m_pDoc)
        return false;
    CKesSet& set = m_pDoc->m_mainSet;
    // i is zero-based while m_nCurPage counts from 1. An i equal to started asks for the next new
    // page; anything further is refused, since its start depends on the pages before it.
    const int i = info.m_nCurPage - 1;
    const int started = int(m_pageStarts.size());
    if (i < 0 || i > started)
        return false;
    PageStart start;
    bool newPage = false;
    if (i < started) {
        start = m_pageStarts[std::size_t(i)];
    } else if (i == 0 || m_nNextField > m_nFieldCount + m_nLongTextCount) {
        if (m_nNextItem >= m_printItems.size()) {
            info.SetMaxPage(i);
            return false;
        }
        start.id = m_printItems[m_nNextItem++];
        newPage = true;
    } else {
        start = {m_nRecordID, m_nNextField, m_nLongText, m_nOffset};
        newPage = true;
    }
    // Other windows move the shared main set between pages.
    if (!set.MoveToID(start.id)) {
        if (newPage)
            info.SetMaxPage(i);
        return false;
    }
    // The entry is made only after the move has succeeded, so a record that cannot be reached adds
    // no started page here.
    if (newPage)
        m_pageStarts.push_back(start);
    // Pages of the same record share the texts already loaded; m_nRecordID tells whose they are.
    if (start.id != m_nRecordID)
        LoadRecordTexts(start.id);
    m_nNextField = start.nextField;
    m_nLongText = start.longText;
    m_nOffset = start.offset;
    m_nPage = i;
    return true;
}

void CInfoSheetPrinter::LoadRecordTexts(std::int32_t id)
{
    CKesSet& set = m_pDoc->m_mainSet;
    m_longTexts.clear();
    for (int t = 0; t < m_nLongTextCount; ++t) {
        QString text;
        // An entry is added for every table, even when the text stays empty, so the index in
        // m_longTexts matches the table number that LayOutPage works out.
        set.ReadLongText(id, t, text);
        m_longTexts << text;
    }
    GetRecordKeywords(set, m_strKeywords, id);
    m_nRecordID = id;
}

void CInfoSheetPrinter::PrintPage(QPainter& dc, PrintInfo& info)
{
    // PreparePage sets m_nPage as its last step, so this check keeps a page it refused from being
    // drawn with another page's state.
    if (m_pDoc && m_nPage == info.m_nCurPage - 1 && m_nPage < int(m_pageStarts.size()))
        LayOutPage(dc, info, true);
}

void CInfoSheetPrinter::LayOutPage(QPainter& dc, PrintInfo& info, bool draw)
{
    CKesSet& set = m_pDoc->m_mainSet;
    QPaintDevice* device = dc.device();
    const QFontMetrics regular(m_fontRegular, device), italic(m_fontItalic, device);
    const int lh = m_nLineHeight, left = m_nLeftMargin, top = m_nTopMargin;
    const int pw = m_nPrintWidth, ph = m_nPrintHeight, bottomMargin = m_nTopMargin;
    const int R = left + pw;
    const int fieldCount = m_nFieldCount;
    // The top of the next item, counted from the device's top edge. It grows by the same amounts
    // whether or not anything is drawn, which keeps the page breaks equal.
    int y = top;
    int labelWidth = m_nLabelWidth;
    int boxWidth = 0, boxBottom = 0;  // the thumbnail box, when the page has one

    if (draw) {
        dc.save();
        dc.setPen(Qt::black);
        dc.setBrush(Qt::NoBrush);
    }
    const auto put = [&](const QFont& font, const QRect& r, int flags, const QString& text) {
        if (!draw)
            return;
        dc.setFont(font);
        dc.drawText(r, flags, text);
    };
    const auto wrappedHeight = [&](const QFont& font, int width, const QString& text) {
        return WrappedText(font, device, width, text).Height();
    };
    const auto putWrapped = [&](const QFont& font, const QRect& r, const QString& text) {
        if (draw)
            WrappedText(font, device, r.width(), text).Draw(dc, r.topLeft());
    };

    // 1. The thumbnail, on the record's first page.
    if (m_nNextField == 1) {
        DIB* image = m_pDoc->GetThumbnail(m_nRecordID, true);
        if (image && image->GetWidth() > 0 && image->GetHeight() > 0) {
            // The longer side of the picture becomes b and the other follows in proportion. For pw
            // = 1700 an 800 x 600 picture becomes 340 x 255, and with a gap g of 34 on each side
            // the box is 408 x 323.
            const int b = pw / 5, g = pw / 50;
            int w = b, h = b;
            if (image->GetWidth() >= image->GetHeight())
                h = std::max(1, int(qint64(image->GetHeight()) * b / image->GetWidth()));
            else
                w = std::max(1, int(qint64(image->GetWidth()) * b / image->GetHeight()));
            const QRect box(R - w - 2 * g, top, w + 2 * g, h + 2 * g);
            if (draw) {
                dc.setPen(QPen(Qt::black, std::max(1, pw / 1000)));
                dc.drawRoundedRect(box, g / 2.0, g / 2.0);
                image->Draw(dc, QRect(box.left() + g, box.top() + g, w, h), nullptr, 0);
                dc.setPen(Qt::black);
            }
            boxWidth = box.width();
            boxBottom = box.top() + box.height();
            labelWidth = std::max(0, std::min(labelWidth, pw - boxWidth));
        }
    }

    // 2. The visible fields.
    bool pageFull = false;
    while (m_nNextField < fieldCount) {
        if (y > ph) {
            pageFull = true;
            break;
        }
        const CColumnInfo* column = set.Column(m_nNextField);
        if (!column || column->m_bHidden) {
            ++m_nNextField;
            continue;
        }
        const QString label = column->m_strLabel + QLatin1Char(':');
        const QString value = set.GetFieldText(m_nNextField);
        const int labelRight = left + labelWidth;
        if (value.isEmpty()) {
            put(m_fontBold, QRect(left, y, labelWidth, lh), kLineFlags, label);
            y += lh;
        } else {
            // A row that starts above the box's lower edge loses the box width. With pw 1700, a
            // label width of 300 and a box of 408 the room is 992, and at a line height of 43 a
            // value of up to 906 pixels stays beside its label.
            const int room = pw - labelWidth - (y < boxBottom ? boxWidth : 0);
            if (regular.horizontalAdvance(value) + 2 * lh <= room) {
                put(m_fontBold, QRect(left, y, labelWidth, lh), kLineFlags, label);
                put(m_fontRegular, QRect(labelRight + lh, y, room, lh), kLineFlags, value);
                y += lh;
            } else {
                // On the next line across the page, whole or on the next page, label and all;
                // cut at the page's end only when the page holds nothing else.
                const int valueTop = y + lh;
                const int width = pw - (valueTop < boxBottom ? boxWidth : 0);
                QRect r(left, valueTop, width, wrappedHeight(m_fontRegular, width, value));
                RoundUpToLines(r, regular, lh);
                // Tested before anything is drawn and before m_nNextField moves, so the next page
                // begins with this same field. At the top of a page waiting would gain nothing, so
                // the height is limited instead, to at least one line.
                if (r.top() + r.height() > ph) {
                    if (y > top) {
                        pageFull = true;
                        break;
                    }
                    r.setHeight(std::max(lh, ph - r.top()));
                }
                put(m_fontBold, QRect(left, y, labelWidth, lh), kLineFlags, label);
                if (draw) {
                    dc.save();
                    dc.setClipRect(r);
                    putWrapped(m_fontRegular, r, value);
                    dc.restore();
                }
                y = r.top() + r.height();
            }
        }
        ++m_nNextField;
    }

    // 3. The keywords, once the fields are done and there is room.
    // A part that starts a page is printed however little room the page leaves.
    const int partLimit = ph - 3 * bottomMargin;
    if (!pageFull && m_nNextField == fieldCount && (y < partLimit || y == top)) {
        const int room = pw - (y < boxBottom ? boxWidth : 0);
        const int blanks = italic.horizontalAdvance(QStringLiteral("  "));
        QString lines, line;
        int count = 0;
        for (const QString& keyword : m_strKeywords.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            if (++count > kMaxKeywords)
                break;
            // A keyword moves to the next line whole. The first one on a line is taken whatever
            // its width, so no empty line arises; WrappedText breaks it further if it is wider
            // than the room.
            if (line.isEmpty() || italic.horizontalAdvance(line) + italic.horizontalAdvance(keyword) + blanks < room) {
                if (!line.isEmpty())
                    line += QStringLiteral(", ");
                line += keyword;
            } else {
                lines += line + QLatin1Char('\n');
                line = keyword;
            }
        }
        lines += line;
        if (!lines.isEmpty()) {
            y += lh / 2;
            put(m_fontBold, QRect(left, y, room, lh), kLineFlags, m_strKeywordLabel + QLatin1Char(':'));
            QRect r(left, y + lh, room, wrappedHeight(m_fontItalic, room, lines));
            RoundUpToLines(r, italic, lh);
            putWrapped(m_fontItalic, r, lines);
            y += lh + r.height();
        }
        // Moves on without keywords too, since otherwise the record would never reach its long
        // texts.
        ++m_nNextField;
    }

    // 4. The long texts, continued from page to page.
    while (!pageFull && m_nNextField > fieldCount && m_nNextField <= fieldCount + m_nLongTextCount
           && (y < partLimit || y == top) && m_nPage < int(m_pageStarts.size())) {
        const int k = m_nNextField - fieldCount - 1;
        // A different k means that another long text begins, so the offset left by the one before
        // no longer applies. On a continued page k equals m_nLongText and the offset survives.
        if (k != m_nLongText && k < m_nLongTextCount) {
            m_nOffset = 0;
            m_nLongText = k;
        }
        const QString text = k < m_longTexts.size() ? m_longTexts[k] : QString();
        const int offset = std::clamp(m_nOffset, 0, int(text.size()));
        y += lh;
        const QString label = k < set.m_strLongTextLabels.size() ? set.m_strLongTextLabels[k] : QString();
        if (!label.isEmpty()) {
            const bool continued = offset > 0 && m_nPage > 0;
            put(m_fontBold, QRect(left, y, pw, lh), kLineFlags, continued ? label + QLatin1String(kContinued) : label);
            y += lh;
        }
        if (boxWidth > 0)
            y = std::max(y, boxBottom + 2 * lh);
        const int room = ph - y - top;
        const QStringView rest = QStringView(text).mid(offset);
        // One layout of what may fit: the whole lines within the room tell how much does, and
        // the text goes back from there to the last break character.
        int n = CountWrappedChars(rest, room / lh, pw * 3 / lh);
        std::optional<WrappedText> layout(std::in_place, m_fontRegular, device, pw, rest.left(n).toString());
        if (n > 0 && layout->Height() > room) {
            const int fits = layout->CharactersWithin(room);
            int cut = 0;
            // The break character itself stays on this page. If 500 characters fit and the last
            // blank among them is at index 493, n becomes 494 and the text goes on with the
            // character after the blank.
            for (int p = std::min(fits, n - 1) - 1; p >= 0 && cut == 0; --p)
                if (IsBreakCharacter(rest[p]))
                    cut = p + 1;
            // No break character to go back to: the text is cut mid-word.
            n = std::max(cut > 0 ? cut : fits, 1);
            layout.emplace(m_fontRegular, device, pw, rest.left(n).toString());
        } else if (n == 0 && !rest.isEmpty()) {
            n = 1;  // every page moves the text on
            layout.emplace(m_fontRegular, device, pw, rest.left(n).toString());
        }
        const QRect r(left, y, pw, layout->Height());
        if (draw)
            layout->Draw(dc, r.topLeft());
        y += r.height();
        // m_nOffset counts from the start of the whole text, while n counts from the start of
        // rest. Until the end is reached m_nNextField stays, so the same text comes up again.
        m_nOffset = offset + n;
        if (m_nOffset >= text.size())
            ++m_nNextField;
    }

    if (draw)
        dc.restore();
    m_nPagesLaidOut = std::max(m_nPagesLaidOut, m_nPage + 1);

    // 5. Where the next page goes on.
    const bool newest = m_nPage + 1 == int(m_pageStarts.size());
    if (m_nNextField <= fieldCount + m_nLongTextCount) {
        if (newest)
            m_pageStarts.push_back({m_nRecordID, m_nNextField, m_nLongText, m_nOffset});
        return;
    }
    // The record is finished, and an m_nNextField beyond the last part makes PreparePage take the
    // next item for a new page.
    ++m_nNextField;
    if (m_nNextItem >= m_printItems.size() && newest)
        info.SetMaxPage(m_nPage + 1);
}

void CInfoSheetPrinter::OnEndPrinting(QPainter&, PrintInfo&)
{
    m_fontBold = m_fontItalic = m_fontRegular = QFont();
    m_nRecordID = -1;
    m_strKeywords.clear();
    m_nPage = 0;
    m_nNextField = 1;
    m_nPagesLaidOut = 0;
    m_pageStarts.clear();
    m_longTexts.clear();
    // The view has to fill the items again before the next job; m_pDoc is left as it is.
    m_printItems.clear();
    m_nNextItem = 0;
}
