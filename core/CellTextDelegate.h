#pragma once
// A list delegate that draws plain one-line text cells from kept lines
// (CellTextPainter: each text is laid out once, not several times on every
// paint) and empty cells as their bare background, pixel for pixel as the
// style draws them; every other cell is left to the style.
#include "core/CellTextPainter.h"

#include <QStyledItemDelegate>

class CellTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellTextDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable CellTextPainter cellText_;
};
