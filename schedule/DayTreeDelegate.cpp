/*
 * Draws the rows of a tree: an icon, then the entry's time part and its title in two aligned
 * columns, or just the display text for nodes without an entry. The entry travels in the model's
 * InfoRole, and both measuring and painting test for it there. The two also share the title offset
 * and the same font, so a change to either the font or the offsets must be made in both.
 */
#include "schedule/DayTreeDelegate.h"
#include "core/TextRoutines.h"

#include "schedule/ScheduleLoader.h"
#include "schedule/ScheduleEntry.h"

#include <QApplication>
#include <QPainter>

QColor DayTreeDelegate::textColor() { return QColor(0x1F, 0x3A, 0x87); }

int DayTreeDelegate::titleOffset(const QFont& font)
{
    // 68 pixels hold the widest time part in the tree's own font; a wider
    // font moves the title along rather than over the times.
    // Every node asks with the tree's one font: its offset is kept.
    static QString lastFont;
    // -1 means nothing has been measured yet; a measured offset is at least 68.
    static int lastOffset = -1;
    const QString key = font.key();
    if (lastOffset < 0 || key != lastFont) {
        const QFontMetrics fm(font);
        lastFont = key;
        // A sample 60 pixels wide gives 66, so 68 wins; one of 70 gives 76.
        lastOffset = qMax(68, fm.horizontalAdvance(QStringLiteral("00:00-00:00")) + 6);
    }
    return lastOffset;
}

QSize DayTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // 20 pixels leave a 16 pixel icon 2 pixels above and below.
    s.setHeight(qMax(s.height(), 20));
    const QVariant v = index.data(InfoRole);
    if (v.canConvert<ScheduleEntry>()) {
        QFont f(QStringLiteral("宋体"), 9);
        const QFontMetrics fm(f);
        // Painting starts the title at 19 + 2 + offset, so 20 + 8 leaves 7 pixels free after it.
        s.setWidth(20 + titleOffset(f) + fm.horizontalAdvance(DisplayPrefix(v.value<ScheduleEntry>().title)) + 8);
    }
    return s;
}

void DayTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Taken from the Active group, so the selection keeps its colour when the tree loses focus.
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    QRect r = option.rect;
    painter->save();
    // The icon at the left edge.
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // A pixmap takes precedence and is drawn at its own size; an icon is fitted into 16 x 16.
    const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pm.isNull()) painter->drawPixmap(r.left() + 1, r.top() + (r.height() - 16) / 2, pm);
    else if (!icon.isNull()) icon.paint(painter, QRect(r.left() + 1, r.top() + (r.height() - 16) / 2, 16, 16));
    // The fill below starts here, so the selection colour stays off the icon.
    r.setLeft(r.left() + 19);
    QFont font(QStringLiteral("宋体"), 9);
    const QVariant v = index.data(InfoRole);
    const bool hasRecord = v.canConvert<ScheduleEntry>();
    painter->fillRect(r, selected ? highlight : option.palette.color(QPalette::Base));
    painter->setPen(selected ? QColor(Qt::white) : textColor());
    const QRect textRect = r.adjusted(2, 3, 0, 0);
    if (hasRecord) {
        const ScheduleEntry info = v.value<ScheduleEntry>();
        const bool done = info.kind == QStringLiteral("日程") && info.progress == 100;
        painter->setFont(font);
        QRect timeBox, titleBox;
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, ScheduleLoader::timePart(info), &timeBox);
        painter->drawText(textRect.adjusted(titleOffset(font), 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, DisplayPrefix(info.title), &titleBox);
        if (done) {
            // Struck out: one line through both parts.
            const int y = timeBox.center().y() + 1;
            // The title's bounding box can be wider than the row, so the line is cut at the row's
            // right edge.
            painter->drawLine(timeBox.left(), y, qMin(titleBox.right(), r.right()), y);
        }
    } else {
        painter->setFont(font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, DisplayPrefix(index.data(Qt::DisplayRole).toString()));
    }
    painter->restore();
}
