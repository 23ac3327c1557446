#include "gtd/GoalTreeModel.h"

#include "gtd/GoalStore.h"
#include "platform/Gbk.h"

#include <QFont>
#include <algorithm>

namespace {
int goalSortPosition(const QString& text) { return int(GoalStore::SortTexts().indexOf(text)); }

qint64 goalDayNumber(const QDateTime& t) { return t.isValid() ? t.date().toJulianDay() : 0; }

template <typename T>
int compareGoalFields(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

GoalTreeModel::GoalTreeModel(QObject* parent) : QStandardItemModel(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), QStringLiteral("状态"),
                               QStringLiteral("完成"), QStringLiteral("优先级"), QStringLiteral("类型"), QString()});
}

void GoalTreeModel::clearGoals()
{
    removeRows(0, rowCount());
    items_.clear();
    tags_.clear();
}

QString GoalTreeModel::cellText(const TTag& t, int column)
{
    switch (column) {
    case ColSubject: return t.tagname;
    case ColStart: return t.startdate.isValid() ? t.startdate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case ColDue: return t.enddate.isValid() ? t.enddate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case ColState: return t.tagstate;
    case ColProgress: return QString::number(std::clamp(t.tagjd, 0, 100)) + QLatin1Char('%');
    case ColLevel: return t.tagjb;
    case ColKind: return t.taglx;
    case ColPosition: return QString::number(t.nodeindex);
    default: return QString();
    }
}

QList<QStandardItem*> GoalTreeModel::makeRow(const TTag& tag)
{
    QList<QStandardItem*> row;
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        item->setData(tag.id, IdRole);
        if (c == ColDue || c == ColProgress) item->setTextAlignment(Qt::AlignCenter);
        row << item;
    }
    row.first()->setCheckable(true);
    return row;
}

QStandardItem* GoalTreeModel::parentItemOf(QStandardItem* item) const
{
    QStandardItem* p = item->parent();
    return p ? p : invisibleRootItem();
}

void GoalTreeModel::fillItems(const QList<QStandardItem*>& row, const TTag& tag)
{
    applying_ = true;
    QFont font;
    font.setStrikeOut(tag.isDone());
    for (int c = 0; c < row.size(); ++c) {
        QStandardItem* item = row[c];
        if (!item) continue;
        const QString text = cellText(tag, c);
        item->setText(text);
        item->setToolTip(text);
        item->setFont(font);
        if (tag.isDone()) item->setForeground(doneColor_);
        else item->setData(QVariant(), Qt::ForegroundRole);
    }
    if (!row.isEmpty() && row.first()) row.first()->setCheckState(tag.isDone() ? Qt::Checked : Qt::Unchecked);
    applying_ = false;
}

void GoalTreeModel::fillRow(QStandardItem* first, const TTag& tag)
{
    QStandardItem* parent = parentItemOf(first);
    const int row = first->row();
    QList<QStandardItem*> items;
    for (int c = 0; c < ColumnCount; ++c) items << parent->child(row, c);
    fillItems(items, tag);
}

QModelIndex GoalTreeModel::appendGoal(const TTag& tag)
{
    if (items_.contains(tag.id)) {
        setTag(tag);
        return indexOf(tag.id);
    }
    QStandardItem* parent = (tag.pid > 0 && items_.contains(tag.pid)) ? items_.value(tag.pid) : invisibleRootItem();
    // The row is filled before it joins the tree: one insertion, no
    // change of each cell announced.
    const QList<QStandardItem*> row = makeRow(tag);
    fillItems(row, tag);
    applying_ = true;
    parent->appendRow(row);
    applying_ = false;
    items_.insert(tag.id, row.first());
    tags_.insert(tag.id, tag);
    return row.first()->index();
}

void GoalTreeModel::setTag(const TTag& tag)
{
    QStandardItem* item = items_.value(tag.id);
    if (!item) return;
    tags_.insert(tag.id, tag);
    fillRow(item, tag);
}

void GoalTreeModel::removeGoal(qint64 id)
{
    QStandardItem* item = items_.value(id);
    if (!item) return;
    // Forget the goal and every goal below it.
    QVector<QStandardItem*> stack{item};
    while (!stack.isEmpty()) {
        QStandardItem* i = stack.takeLast();
        const qint64 gid = i->data(IdRole).toLongLong();
        items_.remove(gid);
        tags_.remove(gid);
        for (int r = 0; r < i->rowCount(); ++r) stack.append(i->child(r, 0));
    }
    parentItemOf(item)->removeRow(item->row());
}

QStandardItem* GoalTreeModel::itemOf(qint64 id) const { return items_.value(id); }

QModelIndex GoalTreeModel::indexOf(qint64 id) const
{
    QStandardItem* item = items_.value(id);
    return item ? item->index() : QModelIndex();
}

qint64 GoalTreeModel::idOf(const QModelIndex& index) const
{
    return index.isValid() ? index.siblingAtColumn(0).data(IdRole).toLongLong() : 0;
}

const TTag* GoalTreeModel::tagOf(qint64 id) const
{
    auto it = tags_.constFind(id);
    return it == tags_.constEnd() ? nullptr : &it.value();
}

static int goalColumnOrder(const TTag& a, const TTag& b, int column)
{
    int c = 0;
    switch (column) {
    case GoalTreeModel::ColSubject: c = Gbk::compare(a.tagname.toUpper(), b.tagname.toUpper()); break;
    case GoalTreeModel::ColStart: c = compareGoalFields(goalDayNumber(a.startdate), goalDayNumber(b.startdate)); break;
    case GoalTreeModel::ColDue: c = compareGoalFields(goalDayNumber(a.enddate), goalDayNumber(b.enddate)); break;
    case GoalTreeModel::ColState: c = compareGoalFields(goalSortPosition(a.tagstate), goalSortPosition(b.tagstate)); break;
    case GoalTreeModel::ColProgress: c = compareGoalFields(a.tagjd, b.tagjd); break;
    case GoalTreeModel::ColLevel: c = compareGoalFields(goalSortPosition(a.tagjb), goalSortPosition(b.tagjb)); break;
    case GoalTreeModel::ColKind: c = compareGoalFields(goalSortPosition(a.taglx), goalSortPosition(b.taglx)); break;
    default: break;
    }
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int GoalTreeModel::compareGoals(const TTag& a, const TTag& b, int column)
{
    const int c = goalColumnOrder(a, b, column);
    if (c != 0) return c;
    if (a.nodeindex != b.nodeindex) return a.nodeindex < b.nodeindex ? -1 : 1;
    return compareGoalFields(a.id, b.id);
}

void GoalTreeModel::sortLevel(QStandardItem* parent, int column, Qt::SortOrder order)
{
    const int n = parent->rowCount();
    if (n > 1) {
        QVector<QList<QStandardItem*>> rows;
        rows.reserve(n);
        applying_ = true;
        for (int r = n - 1; r >= 0; --r) rows.prepend(parent->takeRow(r));
        std::stable_sort(rows.begin(), rows.end(), [&](const QList<QStandardItem*>& x, const QList<QStandardItem*>& y) {
            const TTag* a = tagOf(x.first()->data(IdRole).toLongLong());
            const TTag* b = tagOf(y.first()->data(IdRole).toLongLong());
            if (!a || !b) return false;
            int c = goalColumnOrder(*a, *b, column);
            // Descending reverses the column's order; ties stay by position.
            if (order == Qt::DescendingOrder) c = -c;
            if (c == 0) c = compareGoals(*a, *b, ColPosition);
            return c < 0;
        });
        for (const auto& row : std::as_const(rows)) parent->appendRow(row);
        applying_ = false;
    }
    for (int r = 0; r < parent->rowCount(); ++r) sortLevel(parent->child(r, 0), column, order);
}

void GoalTreeModel::sortGoals(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    sortLevel(invisibleRootItem(), column, order);
    emit layoutChanged();
}

void GoalTreeModel::moveGoal(qint64 id, qint64 newParentId, int row)
{
    QStandardItem* item = items_.value(id);
    if (!item) return;
    QStandardItem* oldParent = parentItemOf(item);
    QStandardItem* newParent = newParentId > 0 && items_.contains(newParentId) ? items_.value(newParentId) : invisibleRootItem();
    applying_ = true;
    const QList<QStandardItem*> taken = oldParent->takeRow(item->row());
    row = std::clamp(row, 0, newParent->rowCount());
    newParent->insertRow(row, taken);
    applying_ = false;
}

bool GoalTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole && !applying_ && index.column() == ColSubject) {
        const qint64 id = idOf(index);
        const bool checked = Qt::CheckState(value.toInt()) == Qt::Checked;
        const TTag* t = tagOf(id);
        if (t && checked != t->isDone()) emit checkRequested(id, checked);
        return false;
    }
    return QStandardItemModel::setData(index, value, role);
}

Qt::ItemFlags GoalTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QStandardItemModel::flags(index);
    if (index.isValid()) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}
