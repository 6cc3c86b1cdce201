/*
 * Paints each list item as three texts laid over each other in one rectangle, so that a single
 * line can change colour midway. The delegate takes the item's string, has SplitLayers pad it into
 * equally long layers, and draws each with its own pen. The overlay lines up only because the
 * constructor sets a fixed-pitch font, which both painting and measuring take from the list.
 */
#include "ColorListBox.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kMaxText = 255;     // characters of an item that are drawn
constexpr int kItemWidth = 500;

// Draws the three layers of an item over each other.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    explicit ColorItemDelegate(CColorListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setFont(m_list->font());
        const std::array<QString, 3> layers = CColorListBox::SplitLayers(index.data(Qt::DisplayRole).toString());
        const QColor colours[3] = {selected ? palette.highlightedText().color() : palette.text().color(),
                                   QColor(0, 255, 0), QColor(255, 0, 0)};
        for (int layer = 0; layer < 3; ++layer) {
            painter->setPen(colours[layer]);
            painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layers[size_t(layer)]);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_list->MeasureItem(); }

private:
    CColorListBox* m_list;
};

}  // namespace

CColorListBox::CColorListBox(QWidget* parent) : QListWidget(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Holds because MeasureItem ignores the item's text; the view may then measure one item for
    // all.
    setUniformItemSizes(true);
    setItemDelegate(new ColorItemDelegate(this));
}

std::array<QString, 3> CColorListBox::SplitLayers(const QString& text)
{
    std::array<QString, 3> layers;
    // Markers count towards the limit, and one cut in half here leaves a plain "&" that is drawn.
    const QString t = text.left(kMaxText);
    int colour = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts digits of other scripts, hence the ASCII test. An "&" before
        // anything else, or at the end, is shown as text.
        if (c == QLatin1Char('&') && i + 1 < t.size() && t[i + 1].isDigit() && t[i + 1].unicode() < 128) {
            colour = t[i + 1].digitValue();
            ++i;
            continue;
        }
        // "a&1b" gives "a ", " b" and two blanks. Colours 3 to 9 match no layer, so hidden
        // characters still take up their width.
        for (int layer = 0; layer < 3; ++layer)
            layers[size_t(layer)] += layer == colour ? c : QLatin1Char(' ');
    }
    return layers;
}

QSize CColorListBox::MeasureItem() const
{
    return QSize(kItemWidth, QFontMetrics(font()).boundingRect(QStringLiteral("ABC")).height());
}
