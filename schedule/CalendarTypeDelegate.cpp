/*
 * Paints a calendar type row from the model's icon, colour and text, with vertical positions taken
 * from the offsets given at construction and horizontal ones fixed here. The row height comes from
 * those offsets too.
 */
#include "schedule/CalendarTypeDelegate.h"

#include "schedule/CalendarTypeModel.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

CalendarTypeDelegate::CalendarTypeDelegate(Offsets offsets, QObject* parent)
    : QStyledItemDelegate(parent), offsets_(offsets)
{
}

QSize CalendarTypeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(offsets_.rowHeight);
    const QFontMetrics fm(option.font);
    // The name starts at 38 and gets 4 pixels of room after it: a name 60 wide needs 102, unless
    // the base hint is wider.
    s.setWidth(std::max(s.width(), 38 + fm.horizontalAdvance(index.data().toString()) + 4));
    return s;
}

void CalendarTypeDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    // A selected row keeps the selection colour; others are white.
    p->fillRect(r, selected ? option.palette.brush(QPalette::Highlight) : QBrush(Qt::white));

    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull()) icon.paint(p, QRect(r.left(), r.top() + offsets_.iconTop, 16, 16));

    // The swatch covers (left + 20, top + s) up to, not including,
    // (left + 32, top + s + 12).
    const QColor colour = qvariant_cast<QColor>(index.data(CalendarTypeModel::ColorRole));
    const QRect swatch(r.left() + 20, r.top() + offsets_.swatchTop, 12, 12);
    p->fillRect(swatch, colour.isValid() ? colour : QColor(Qt::white));
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so 12 is
    // cut to 11 to keep the frame on the swatch.
    p->drawRect(swatch.adjusted(0, 0, -1, -1));

    p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::WindowText));
    p->setFont(option.font);
    const QFontMetrics fm(option.font);
    // drawText() at a point takes the baseline, so the ascent is added: textTop 4 and ascent 12
    // put it 16 below the row's top.
    p->drawText(QPoint(r.left() + 38, r.top() + offsets_.textTop + fm.ascent()), index.data().toString());
    p->restore();
}
