/*
 * Draws the cells of a task list and fixes their row height. The column test splits the work: text
 * cells go through the kept-lines painter when it can draw them and through the style otherwise,
 * while icon cells get their background first and a centred image over it.
 */
#include "tasks/TaskRowDelegate.h"

#include <QApplication>
#include <QPainter>

TaskRowDelegate::TaskRowDelegate(IconColumnTest isIconColumn, QObject* parent)
    : QStyledItemDelegate(parent), isIconColumn_(isIconColumn)
{
}

void TaskRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!isIconColumn_ || !isIconColumn_(index.column())) {
        if (CellTextPainter::canDraw(opt, style))
            cellText_.draw(painter, opt, style);
        else
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The icon is set aside before the option is stripped, so the background pass cannot draw it a
    // second time.
    const QIcon icon = opt.icon;
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    if (!CellTextPainter::drawBackgroundOnly(painter, opt, style))
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (icon.isNull()) return;
    const int side = std::min({16, option.rect.width() - 2, option.rect.height() - 2});
    if (side <= 0) return;
    // In an 18 by 20 cell side is 16 and the image starts at x 1, y 2, which leaves even margins.
    const QRect r(option.rect.center().x() - side / 2 + 1, option.rect.center().y() - side / 2 + 1, side, side);
    icon.paint(painter, r, Qt::AlignCenter);
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(rowHeight_);
    return s;
}
