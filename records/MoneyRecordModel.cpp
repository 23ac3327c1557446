/*
 * Holds the account book's records for a table view and turns them into cell texts, colours and
 * ids. The rows are the model's own copy: setRows() replaces them, while removeIds() and sort()
 * change them in place, so rows() returns them in the order shown. Texts and sorting rules come
 * from MoneyBook, whose column numbers the captions here have to follow.
 */
#include "records/MoneyRecordModel.h"

#include <QSet>

#include "core/ProgramSettings.h"
#include "records/MoneyBook.h"

#include <QColor>

MoneyRecordModel::MoneyRecordModel(QObject* parent) : QAbstractTableModel(parent) {}

void MoneyRecordModel::setRows(QVector<MoneyRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void MoneyRecordModel::removeIds(const QVector<qint64>& ids)
{
    // A set makes each row's test quick however many ids are given; ids that are not in the list
    // have no effect.
    const QSet<qint64> gone(ids.cbegin(), ids.cend());
    // From the last row up, each run of neighbours at once.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (!gone.contains(rows_[i].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && gone.contains(rows_[first - 1].id)) --first;
        // The view is told the row numbers as they are before the removal. Working upwards keeps
        // the numbers of the rows still to be visited valid: with ids 1 to 5 and 2, 3 and 5 to go,
        // row 4 is removed first, then rows 1 to 2 in one step.
        beginRemoveRows({}, first, i);
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
}

int MoneyRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int MoneyRecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : MoneyBook::ColumnCount; }

QVariant MoneyRecordModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which rowAt() gives null, so this one test covers it and
    // rows past the end.
    const MoneyRow* r = rowAt(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case MoneyBook::ItemCol: return r->itemName;
        case MoneyBook::DateCol: return MoneyBook::dayText(r->date);
        // The cell shows the remark as remarkLine() makes it, while the tooltip gives the full
        // text.
        case MoneyBook::RemarkCol: return role == Qt::DisplayRole ? MoneyBook::remarkLine(r->remark) : r->remark;
        case MoneyBook::IncomeCol: return MoneyBook::amountCell(r->income);
        case MoneyBook::ExpenseCol: return MoneyBook::amountCell(r->expense);
        case MoneyBook::MemberCol: return r->member;
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        if (index.column() == MoneyBook::IncomeCol) return QColor(Qt::darkGreen);
        if (index.column() == MoneyBook::ExpenseCol) return QColor(Qt::red);
    }
    if (role == Qt::BackgroundRole && index.row() % 2 == 1) return Settings().listBgColor;
    // The record's id can be read from any column of its row.
    if (role == Qt::UserRole) return r->id;
    return {};
}

QVariant MoneyRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[] = {"收支项目", "日期", "说明", "收入金额", "支出金额", "家庭成员"};
    // The range test guards the array as well: captions needs an entry for each of the ColumnCount
    // columns, in the order of the column numbers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < MoneyBook::ColumnCount)
        return QString::fromUtf8(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MoneyRecordModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 when no column is to be sorted by; the rows then stay in their present order.
    if (column < 0) return;
    Q_EMIT layoutAboutToBeChanged();
    MoneyBook::sortRows(rows_, column, order == Qt::AscendingOrder);
    Q_EMIT layoutChanged();
}
