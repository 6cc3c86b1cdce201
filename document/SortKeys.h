#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

class CKesSet;

// The sort choice of the Sort dialog, widget-free: up to ten keys, each a column position of
// the main record set with a direction, and the fields that can still become keys.
//
// Column position 0 (TAGS) is never a key; keys that are not columns of the set, and repeated
// keys, are dropped when the choice is taken from the set, so every key always names a column
// and each column is a key at most once.
class CSortKeys {
public:
    static constexpr int kMaxKeys = 10;

    // The set's columns and its current sort choice. Hidden fields are offered only with
    // `withHidden`; an existing key on a hidden field stays.
    void Load(const CKesSet& set, bool withHidden);

    // The column positions that can still become keys, in column order.
    std::vector<int> FieldList() const;
    // "[A] " or "[D] " and the field's label.
    QString KeyLine(int key) const;
    int KeyCount() const { return int(m_keys.size()); }
    bool CanAdd() const { return KeyCount() < kMaxKeys; }

    bool Add(int column, bool ascending);  // as the last key
    bool Remove(int key);
    void RemoveAll();
    bool MoveUp(int key);
    bool MoveDown(int key);
    // False when the key has that direction already.
    bool SetDirection(int key, bool ascending);
    bool IsAscending(int key) const { return key >= 0 && key < KeyCount() && m_directions[key] != 0; }

    // The keys in order, ", " between them, each its column's name followed by " " (ascending)
    // or " DESC " (descending): "FileName , FileSize DESC ".
    QString OrderByText() const;

    QVector<std::uint16_t> m_keys;        // column positions
    QVector<std::uint16_t> m_directions;  // 1 ascending, 0 descending
    QStringList m_names;                  // column names for SQL, by position
    QStringList m_labels;                 // labels, by position
    std::vector<bool> m_hidden;           // hidden fields, by position
    bool m_bWithHidden = false;
};
