/*
 * Presents a composition as a tree of two levels and four columns, items on top and their records
 * beneath. setComposition replaces the rows and works out where each item falls in the fully
 * expanded list. index, parent and rowCount tell the levels apart by the internal id alone, so
 * there are no node objects. data resolves an index through rowOf and then picks text, colour or
 * font for the role.
 */
#include "records/MoneyCompositionModel.h"

#include "core/ProgramSettings.h"
#include "records/MoneyBook.h"

#include <QFont>

// An item row's internal id is 0; a record's is its item's row + 1.
MoneyCompositionModel::MoneyCompositionModel(int type, QObject* parent)
    : QAbstractItemModel(parent), type_(type), amountColour_(type == 0 ? QColor(Qt::darkGreen) : QColor(Qt::red))
{
}

void MoneyCompositionModel::setComposition(const MoneyComposition& c)
{
    // Indexes hold bare row numbers, so those handed out for the old items mean nothing for the
    // new ones; the reset makes views drop them.
    beginResetModel();
    items_ = c.items;
    firstShown_.clear();
    firstShown_.reserve(size_t(items_.size()));
    int shown = 0;
    for (const MoneyRow& item : std::as_const(items_)) {
        // Items with 2 and 3 records get the places 0 and 3: each item takes one place plus one
        // for each record.
        firstShown_.push_back(shown);
        shown += 1 + int(item.children.size());
    }
    endResetModel();
}

QModelIndex MoneyCompositionModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= 4) return {};
    if (!parent.isValid()) return row < items_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= items_.size()) return {};
    if (row >= items_[parent.row()].children.size()) return {};
    // The + 1 keeps the first item's records (id 1) apart from the item rows (id 0).
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex MoneyCompositionModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0) return {};
    // Undoes the + 1 of index: id 3 leads to item row 2. The parent is given in column 0, the one
    // column for which rowCount reports children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int MoneyCompositionModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(items_.size());
    if (parent.column() != 0 || parent.internalId() != 0 || parent.row() >= items_.size()) return 0;
    return int(items_[parent.row()].children.size());
}

int MoneyCompositionModel::columnCount(const QModelIndex&) const { return 4; }

// Gives null for an invalid index or one past the current rows, and then leaves shown untouched.
// The place counts every record as visible, so collapsing an item does not change the shading of
// the rows below it.
const MoneyRow* MoneyCompositionModel::rowOf(const QModelIndex& index, int* shown) const
{
    if (!index.isValid()) return nullptr;
    if (index.internalId() == 0) {
        if (index.row() >= items_.size()) return nullptr;
        *shown = firstShown_[size_t(index.row())];
        return &items_[index.row()];
    }
    const int item = int(index.internalId() - 1);
    if (item >= items_.size() || index.row() >= items_[item].children.size()) return nullptr;
    *shown = firstShown_[size_t(item)] + 1 + index.row();
    return &items_[item].children[index.row()];
}

QVariant MoneyCompositionModel::data(const QModelIndex& index, int role) const
{
    int shown = 0;
    const MoneyRow* r = rowOf(index, &shown);
    if (!r) return {};
    const bool item = index.internalId() == 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case 0: return r->itemName;
        case 1: return item ? QString() : MoneyBook::dayText(r->date);
        case 2:
            if (item) return QString();
            // The cell gets the shortened remark, the tooltip the full one.
            return role == Qt::DisplayRole ? MoneyBook::remarkLine(r->remark) : r->remark;
        // Composition rows carry their amount in income for both types; type_ changes just the
        // colour and the captions.
        case 3: return MoneyBook::amountCell(r->income);
        }
        return {};
    case Qt::ForegroundRole:
        if (index.column() == 3) return amountColour_;
        return {};
    case Qt::FontRole:
        if (item) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (shown % 2 == 1) return Settings().listBgColor;
        return {};
    }
    return {};
}

QVariant MoneyCompositionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4)
        return QAbstractItemModel::headerData(section, orientation, role);
    static const char* const captions[] = {"日期", "说明"};
    if (section == 0) return type_ == 0 ? QStringLiteral("收入项目") : QStringLiteral("支出项目");
    if (section == 3) return type_ == 0 ? QStringLiteral("收入金额") : QStringLiteral("支出金额");
    // Sections 0 and 3 have returned above, so section - 1 is 0 or 1 here.
    return QString::fromUtf8(captions[section - 1]);
}
