/*
 * Paints and measures the entries of an icon list. paint() gets the picture from pictureOf() by
 * the path kept in the item, places it with placePicture() and sets the caption under a fixed icon
 * rectangle; sizeHint() leaves room for both. Pictures once read stay in pictures_ until forget()
 * empties it, so a file changed on disk shows its old picture till then.
 */
#include "documents/TemplateThumbDelegate.h"

#include <QFileInfo>
#include <QPainter>

TemplateThumbDelegate::TemplateThumbDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    default_.load(QStringLiteral(":/templateart/default.jpg"));
}

const QImage& TemplateThumbDelegate::pictureOf(const QString& path) const
{
    if (path.isEmpty()) return default_;
    auto it = pictures_.find(path);
    if (it == pictures_.end()) {
        QImage img;
        // A missing or unreadable file is stored as the default picture too, so it is not tried
        // again at each repaint.
        if (!QFileInfo(path).isFile() || !img.load(path)) img = default_;
        it = pictures_.insert(path, img);
    }
    return *it;
}

QRect TemplateThumbDelegate::placePicture(const QRect& icon, const QSize& picture)
{
    // A 60 wide picture in the 84 wide icon starts 12 to the right; a 100 wide one would start at
    // -8 and is held at the left edge instead.
    const int left = std::max(icon.left(), icon.left() + (icon.width() - picture.width()) / 2);
    const int top = std::max(icon.top(), icon.top() + (icon.height() - picture.height()) / 2);
    return QRect(QPoint(left, top), picture);
}

QSize TemplateThumbDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(IconWidth + 16, IconHeight + option.fontMetrics.height() + 12);
}

void TemplateThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect;
    const QRect icon(cell.left() + (cell.width() - IconWidth) / 2, cell.top() + 2, IconWidth, IconHeight);
    painter->save();
    painter->setClipRect(cell);
    const QImage& picture = pictureOf(index.data(Qt::UserRole).toString());
    painter->drawImage(placePicture(icon, picture.size()), picture);
    painter->setPen(selected ? QColor(Qt::blue) : QColor(192, 192, 192));
    painter->setBrush(Qt::NoBrush);
    // drawRect with a thin pen covers one pixel more than the width and height given.
    painter->drawRect(icon.adjusted(0, 0, -1, -1));
    const QString caption = index.data(Qt::DisplayRole).toString();
    const QRect label(cell.left() + 2, icon.bottom() + 4, cell.width() - 4, option.fontMetrics.height() + 2);
    const QString shown = option.fontMetrics.elidedText(caption, Qt::ElideRight, label.width());
    QRect text = option.fontMetrics.boundingRect(label, Qt::AlignLeft | Qt::AlignTop, shown);
    painter->fillRect(text.adjusted(-1, 0, 1, 0), selected ? QColor(0xcc, 0xe0, 0xff) : QColor(Qt::white));
    painter->setPen(QColor(Qt::blue));
    painter->drawText(label, Qt::AlignLeft | Qt::AlignTop, shown);
    painter->restore();
}
