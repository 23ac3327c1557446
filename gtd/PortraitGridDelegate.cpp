/*
 * Fills a grid cell with its background and centres the model's decoration pixmap on it; the size
 * hint makes each cell a square of the model's CellSize.
 */
#include "gtd/PortraitGridDelegate.h"

#include "gtd/PortraitGridModel.h"

#include <QPainter>

void PortraitGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
    // Places past the last picture and unreadable files give no pixmap, so only their background
    // shows.
    if (pm.isNull()) return;
    const QPoint at(option.rect.left() + (option.rect.width() - pm.width()) / 2,
                    option.rect.top() + (option.rect.height() - pm.height()) / 2);
    painter->drawPixmap(at, pm);
}

QSize PortraitGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(PortraitGridModel::CellSize, PortraitGridModel::CellSize);
}
