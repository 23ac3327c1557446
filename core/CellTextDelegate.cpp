/*
 * Each cell is offered to the kept-line painter first, then to the background-only path, and what
 * both refuse goes to the style.
 */
#include "core/CellTextDelegate.h"

#include <QApplication>

CellTextDelegate::CellTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Must come before the checks below, which read the text, features and state it fills in.
    initStyleOption(&opt, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (CellTextPainter::canDraw(opt, style)) {
        cellText_.draw(painter, opt, style);
        return;
    }
    if (opt.text.isEmpty() && CellTextPainter::drawBackgroundOnly(painter, opt, style)) return;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
}
