#pragma once

#include <vector>

class QListWidget;

namespace platform::framework {

// The rows of a list's selected items, in ascending order; none for a null list.
std::vector<int> SelectedRows(const QListWidget* list);

}  // namespace platform::framework
