#pragma once
// The item-data roles that every task list model (the tree, the to-do and
// delegated lists, the review list) answers besides Qt's own, so exports
// and list commands read any of the lists alike.
#include <Qt>

namespace TaskItemRoles {

enum Role : int {
    TaskIdRole = Qt::UserRole + 1, // int: the task's id
    IconIndexRole,                  // int: image of an icon column, -1 none
    CellTextRole,                   // QString: the cell's text (hint, exports)
};

} // namespace TaskItemRoles
