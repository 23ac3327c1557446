/*
 * Holds the fired reminders as a flat two-column table and answers a view's questions about text,
 * icon, font and background. The list changes through add(), removeAt() and clear(), which
 * announce the change around the edit so that attached views and their selection stay in step. A
 * record can also be edited in place through record(); the model does not notice that, so the
 * caller must follow it with rowChanged().
 */
#include "schedule/ReminderListModel.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

ReminderListModel::ReminderListModel(QObject* parent) : QAbstractTableModel(parent), doneBackground_(0xDC, 0xED, 0xED) {}

// A valid parent has no rows, otherwise a tree view would look for children below each entry.
int ReminderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

int ReminderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ReminderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const ReminderEntry& e = entries_.at(index.row());
    // Worked out at each request and not stored, so a changed record needs nothing more than a
    // repaint.
    const bool done = e.record.progress == 100;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text, which lets a clipped caption be read in full.
        return index.column() == 0 ? e.caption : e.timeText;
    case Qt::DecorationRole:
        if (index.column() == 0) return image(e.image);
        return {};
    case Qt::FontRole:
        if (done) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        // Not tied to a column, so the colour and the strike-out cover the whole row.
        if (done) return doneBackground_;
        return {};
    default:
        return {};
    }
}

QVariant ReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("主题") : QStringLiteral("提醒时间");
}

void ReminderListModel::add(const ReminderEntry& entry, bool atTop)
{
    // With three entries an appended one becomes row 3, while atTop gives row 0 and moves the
    // others down.
    const int row = atTop ? 0 : int(entries_.size());
    beginInsertRows(QModelIndex(), row, row);
    entries_.insert(row, entry);
    endInsertRows();
}

void ReminderListModel::removeAt(int row)
{
    // Row -1, the popup's value for no selection, is ignored here.
    if (row < 0 || row >= entries_.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    entries_.removeAt(row);
    endRemoveRows();
}

void ReminderListModel::clear()
{
    // A reset also drops the selection that views hold on this model.
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void ReminderListModel::rowChanged(int row)
{
    if (row < 0 || row >= entries_.size()) return;
    // Names both columns, since the done look spans them, and no roles, which tells views that all
    // may have changed.
    Q_EMIT dataChanged(index(row, 0), index(row, 1));
}

void ReminderListModel::setDoneBackground(const QColor& color)
{
    if (!color.isValid() || color == doneBackground_) return;
    doneBackground_ = color;
    // An empty list has no last row: index(-1, 1) would be invalid, so nothing is sent.
    if (!entries_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(entries_.size()) - 1, 1));
}

QIcon ReminderListModel::image(int index)
{
    // Small drawn symbols: a ticked box, a calendar leaf, a person, a note
    // and a tray.
    static QVector<QIcon> icons;
    // Drawn at the first call and shared afterwards. QPixmap needs a running GUI application, so
    // the icons cannot be built during static initialisation.
    if (icons.isEmpty()) {
        for (int i = 0; i < 5; ++i) {
            QPixmap pm(16, 16);
            // A new pixmap has undefined content, so it is cleared before drawing.
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            switch (i) {
            case 0: // task
                p.setPen(QPen(QColor(0x2e, 0x6d, 0xb4), 1.2));
                p.setBrush(Qt::white);
                p.drawRect(QRectF(2.5, 2.5, 11, 11));
                p.setPen(QPen(QColor(0x1d, 0x8a, 0x3a), 2));
                p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5)}));
                break;
            case 1: // schedule
                p.setPen(QPen(QColor(0x8a, 0x2b, 0x2b), 1));
                p.setBrush(Qt::white);
                // Half coordinates put a pen of width 1 on whole pixels: centred on 2.5 it covers
                // 2 to 3, which keeps the frame sharp under antialiasing. The red band from 3 to
                // 13 then fits exactly inside.
                p.drawRect(QRectF(2.5, 3.5, 11, 10));
                p.fillRect(QRectF(3, 4, 10, 3), QColor(0xd0, 0x3a, 0x3a));
                p.fillRect(QRectF(5, 9, 2, 2), QColor(0x55, 0x55, 0x55));
                p.fillRect(QRectF(9, 9, 2, 2), QColor(0x55, 0x55, 0x55));
                break;
            case 2: // contact
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x3a, 0x7d, 0x44));
                p.drawEllipse(QRectF(5, 1.5, 6, 6));
                p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
                break;
            case 3: // memo
                p.setPen(QPen(QColor(0x9a, 0x7a, 0x10), 1));
                p.setBrush(QColor(0xff, 0xe8, 0x7a));
                p.drawRect(QRectF(2.5, 2.5, 11, 11));
                p.drawLine(QPointF(4.5, 6), QPointF(11.5, 6));
                p.drawLine(QPointF(4.5, 9), QPointF(11.5, 9));
                break;
            // Reached with i = 4, the last pass of the loop. A sixth image needs its own case and
            // a higher loop limit.
            default: { // in-basket
                p.setPen(QPen(QColor(0x55, 0x4a, 0x8c), 1.2));
                p.setBrush(QColor(0xd9, 0xd4, 0xf2));
                QPainterPath path;
                path.moveTo(1.5, 8);
                path.lineTo(4, 3);
                path.lineTo(12, 3);
                path.lineTo(14.5, 8);
                path.lineTo(14.5, 13.5);
                path.lineTo(1.5, 13.5);
                path.closeSubpath();
                p.drawPath(path);
                p.drawLine(QPointF(1.5, 8), QPointF(5.5, 8));
                p.drawLine(QPointF(10.5, 8), QPointF(14.5, 8));
                break;
            }
            }
            // Painting must end before the pixmap is copied into the icon.
            p.end();
            icons.append(QIcon(pm));
        }
    }
    // An unknown number gives a null icon, so the row simply shows none.
    return index >= 0 && index < icons.size() ? icons.at(index) : QIcon();
}
