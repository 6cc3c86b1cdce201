#pragma once

#include <QListWidget>

#include <cstdint>
#include <vector>

class CKesSet;

// The records that go into a card, one line each: the file name, the second caption field's
// value at one fifth of the width and the first caption field's value at three fifths, drawn
// on white from the dialog's record set.
class CMavListBox : public QListWidget {
public:
    explicit CMavListBox(QWidget* parent = nullptr);
    ~CMavListBox() override;

    void SetRecords(CKesSet* set, const std::vector<std::int32_t>& ids);
    void SetCaptionFields(int first, int second);  // column numbers, 0 none

    // The three texts of a line as drawn: " %-15.15s" of the file name, "%-34.34s" of the
    // second caption and "%-40.40s" of the first (empty when that field is not set).
    struct Line {
        QString name, second, first;
    };
    Line LineAt(int row) const;
    int ItemHeight() const;  // the height of "Wpgy" in the list's font, less 2

private:
    class Delegate;
    CKesSet* m_pSet = nullptr;
    std::vector<std::int32_t> m_ids;
    int m_nFirst = 0, m_nSecond = 0;
};
