/*
 * Draws a list whose items hold only record ids as text; what the user sees is fetched from the
 * record set each time a row is painted. SetRecords supplies the set and the ids, SetCaptionFields
 * picks the two extra columns, and the delegate asks LineAt for the texts. Painting therefore
 * moves the set's current record, and the set must stay alive as long as rows can be drawn.
 */
#include "MavListBox.h"

#include "database/KesSet.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// printf's "%-w.ws": at most w characters, padded on the right to w.
QString Padded(const QString& text, int width)
{
    // left() does the cutting, since leftJustified() alone leaves longer text whole: at width 15 a
    // 9-character name gets 6 spaces and a 20-character one loses 5.
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}
}  // namespace

class CMavListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CMavListBox* list) : QStyledItemDelegate(list), m_pList(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {qMax(1, m_pList->viewport()->width() - 4), m_pList->ItemHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? option.palette.highlight() : QBrush(Qt::white));
        p->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::black));
        const Line line = m_pList->LineAt(index.row());
        const int w = r.width();
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        p->drawText(r, flags, line.name);
        // The offsets share one row rectangle: in a row 500 wide the second caption starts at 100
        // and the first at 300.
        if (!line.second.isEmpty())
            p->drawText(r.adjusted(w / 5, 0, 0, 0), flags, line.second);
        if (!line.first.isEmpty())
            p->drawText(r.adjusted(3 * w / 5, 0, 0, 0), flags, line.first);
    }

private:
    CMavListBox* m_pList;
};

CMavListBox::CMavListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
}

CMavListBox::~CMavListBox() = default;

int CMavListBox::ItemHeight() const
{
    return qMax(1, fontMetrics().boundingRect(QStringLiteral("Wpgy")).height() - 2);
}

void CMavListBox::SetRecords(CKesSet* set, const std::vector<std::int32_t>& ids)
{
    m_pSet = set;
    m_ids = ids;
    clear();
    for (std::int32_t id : ids)
        addItem(QString::number(id));
}

void CMavListBox::SetCaptionFields(int first, int second)
{
    m_nFirst = first;
    m_nSecond = second;
    // A repaint is enough, because LineAt reads the column numbers afresh for each row.
    viewport()->update();
}

CMavListBox::Line CMavListBox::LineAt(int row) const
{
    Line line;
    // The fields below are read from the current record, so a failed move must give a blank line.
    if (!m_pSet || row < 0 || row >= int(m_ids.size()) || !m_pSet->MoveToID(m_ids[size_t(row)]))
        return line;
    const int nameColumn = m_pSet->FindColumn(QStringLiteral("FileName"));
    line.name = QLatin1Char(' ') + Padded(nameColumn >= 0 ? m_pSet->GetFieldText(nameColumn) : QString(), 15);
    if (m_nSecond > 0 && m_nSecond < m_pSet->GetColumnCount())
        line.second = Padded(m_pSet->GetFieldText(m_nSecond), 34);
    if (m_nFirst > 0 && m_nFirst < m_pSet->GetColumnCount())
        line.first = Padded(m_pSet->GetFieldText(m_nFirst), 40);
    return line;
}
