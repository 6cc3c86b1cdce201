#include "ListSelection.h"

#include <QListWidget>

#include <algorithm>

namespace platform::framework {

std::vector<int> SelectedRows(const QListWidget* list)
{
    std::vector<int> rows;
    if (!list)
        return rows;
    for (const QListWidgetItem* item : list->selectedItems())
        rows.push_back(list->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace platform::framework
