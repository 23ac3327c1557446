#pragma once
// Draws the nodes of the schedule view's day tree: the day node and nodes
// with a record in dark blue ("宋体" 9 points), a record's time part at the
// left and its title 68 pixels further right, done schedule entries struck
// out, the selected node white on the menu highlight.
#include <QStyledItemDelegate>

class DayTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The item data role that holds a node's ScheduleEntry.
    static constexpr int InfoRole = Qt::UserRole + 1;
    // The text colour of the tree ($00873A1F).
    static QColor textColor();
    // Where a record's title starts, right of the start of its time part.
    static int titleOffset(const QFont& font);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
