#pragma once
// Paints the rows of the task lists (the tree, the to-do and delegated lists
// and the review list): the icon columns, as the list's own test tells them,
// show their image centred in the cell and no text; every row is rowHeight
// pixels high. Plain text cells keep their laid-out lines between paints.
#include "core/CellTextPainter.h"

#include <QStyledItemDelegate>

class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Whether a column of the list is an icon column.
    using IconColumnTest = bool (*)(int column);

    explicit TaskRowDelegate(IconColumnTest isIconColumn, QObject* parent = nullptr);
    void setRowHeight(int height) { rowHeight_ = height; }
    int rowHeight() const { return rowHeight_; }
    // How many laid-out cell texts are kept for the next paints.
    size_t keptTextLines() const { return cellText_.keptLines(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    IconColumnTest isIconColumn_;
    int rowHeight_ = 20;
    // Plain text cells are drawn through it (the style draws the others).
    mutable CellTextPainter cellText_;
};
