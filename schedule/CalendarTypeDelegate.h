#pragma once
// How a calendar type is drawn in a list: its icon stretched into 16 × 16
// at the left, a swatch of its colour 12 × 12 from 20 pixels to the right
// (black frame of one pixel), then its name from 38 pixels. The rows of the
// calendar types dialog are 22 pixels high (icon 2, swatch 4 and name 4
// pixels below the top); those of a type box 16 (icon 0, swatch 2, name 1).
#include <QStyledItemDelegate>

class CalendarTypeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Offsets {
        int rowHeight;
        int iconTop;
        int swatchTop;
        int textTop;
    };
    static Offsets dialogRows() { return {22, 2, 4, 4}; }
    static Offsets boxRows() { return {16, 0, 2, 1}; }

    explicit CalendarTypeDelegate(Offsets offsets, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Offsets offsets_;
};
