#pragma once
// Paints the rows of the flat task lists: icon columns show their image
// centred in the cell and no text; every row is rowHeight pixels high.
#include <QStyledItemDelegate>

class TodoRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TodoRowDelegate(QObject* parent = nullptr);
    void setRowHeight(int height) { rowHeight_ = height; }
    int rowHeight() const { return rowHeight_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_ = 20;
};
