#pragma once
// Draws one cell of the portrait grid: the window colour (the highlight
// colour when selected) and the picture in the middle.
#include <QStyledItemDelegate>

class PortraitGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
