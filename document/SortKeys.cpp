/*
 * Keeps the sort choice as two parallel lists, column positions and directions, and turns it into
 * display lines and SQL text. Load comes first: it fills the names, labels and hidden flags that
 * the other methods look up by column position. Every change touches both lists alike, so one
 * index means the same key in each.
 */
#include "SortKeys.h"

#include "database/KesSet.h"

void CSortKeys::Load(const CKesSet& set, bool withHidden)
{
    m_bWithHidden = withHidden;
    m_names.clear();
    m_labels.clear();
    m_hidden.clear();
    for (int i = 0; i < set.GetColumnCount(); ++i) {
        const CColumnInfo& c = *set.Column(i);
        m_names << (c.m_strSqlName.isEmpty() ? c.m_strName : c.m_strSqlName);
        m_labels << (c.m_strLabel.isEmpty() ? c.m_strName : c.m_strLabel);
        m_hidden.push_back(c.m_bHidden);
    }
    m_keys.clear();
    m_directions.clear();
    for (qsizetype i = 0; i < set.m_sortFields.size(); ++i) {
        // i counts the set's entries, not the kept keys, so directions stay matched when entries
        // are dropped. With at least six columns, fields 0, 5, 5, 3 and orders 1, 0, 1 give key 5
        // descending and key 3 ascending, as a missing order means ascending.
        const int key = set.m_sortFields[i];
        if (key < 1 || key >= m_names.size() || m_keys.contains(std::uint16_t(key)) || KeyCount() >= kMaxKeys)
            continue;
        m_keys << std::uint16_t(key);
        m_directions << (i < set.m_sortOrders.size() && set.m_sortOrders[i] == 0 ? 0 : 1);
    }
}

std::vector<int> CSortKeys::FieldList() const
{
    std::vector<int> fields;
    for (int i = 1; i < int(m_names.size()); ++i)
        if ((m_bWithHidden || !m_hidden[size_t(i)]) && !m_keys.contains(std::uint16_t(i)))
            fields.push_back(i);
    return fields;
}

QString CSortKeys::KeyLine(int key) const
{
    if (key < 0 || key >= KeyCount())
        return QString();
    return (m_directions[key] ? QStringLiteral("[A] ") : QStringLiteral("[D] ")) + m_labels.value(m_keys[key]);
}

bool CSortKeys::Add(int column, bool ascending)
{
    if (!CanAdd() || column < 1 || column >= m_names.size() || m_keys.contains(std::uint16_t(column)))
        return false;
    m_keys << std::uint16_t(column);
    m_directions << (ascending ? 1 : 0);
    return true;
}

bool CSortKeys::Remove(int key)
{
    if (key < 0 || key >= KeyCount())
        return false;
    m_keys.removeAt(key);
    m_directions.removeAt(key);
    return true;
}

void CSortKeys::RemoveAll()
{
    m_keys.clear();
    m_directions.clear();
}

bool CSortKeys::MoveUp(int key)
{
    if (key < 1 || key >= KeyCount())
        return false;
    m_keys.swapItemsAt(key, key - 1);
    m_directions.swapItemsAt(key, key - 1);
    return true;
}

bool CSortKeys::MoveDown(int key)
{
    if (key < 0 || key + 1 >= KeyCount())
        return false;
    // Moving a key down is the same swap as moving the next one up.
    return MoveUp(key + 1);
}

bool CSortKeys::SetDirection(int key, bool ascending)
{
    if (key < 0 || key >= KeyCount() || (m_directions[key] != 0) == ascending)
        return false;
    m_directions[key] = ascending ? 1 : 0;
    return true;
}

QString CSortKeys::OrderByText() const
{
    // Without keys the text stays empty, so a caller has no sort terms to put after ORDER BY.
    QString text;
    for (int i = 0; i < KeyCount(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += m_names.value(m_keys[i]) + (m_directions[i] ? QStringLiteral(" ") : QStringLiteral(" DESC "));
    }
    return text;
}
