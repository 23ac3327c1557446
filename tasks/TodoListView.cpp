#include "tasks/TodoListView.h"

#include "tasks/TaskListLook.h"
#include "tasks/TaskListViewSetup.h"
#include "tasks/TaskRowDelegate.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListRules.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

TodoListView::TodoListView(TodoListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), delegate_(new TaskRowDelegate(&TodoListRules::isIconColumn, this))
{
    // Comes first: the header has no sections to size before the model is set, and setting a model
    // replaces the selection model that is connected at the end.
    setModel(model_);
    setItemDelegate(delegate_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Keeps Qt from sorting on a header click by itself; sectionClicked leads to sortByHeader
    // instead.
    setSortingEnabled(false);

    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // No sort column until one is chosen.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    widths_.resize(TodoListRules::ColumnCount);
    for (int c = 0; c < TodoListRules::ColumnCount; ++c) {
        widths_[c] = TodoListRules::designWidth(c);
        h->resizeSection(c, widths_[c]);
    }
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a column reports size 0, which is ignored so that widths_ keeps the width it had
        // while shown.
        if (size > 0 && logical >= 0 && logical < widths_.size()) widths_[logical] = size;
    });
    connect(h, &QHeaderView::sectionClicked, this, &TodoListView::sortByHeader);
    InstallTaskColumnChooser(this, TodoListRules::ColumnCount);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Q_EMIT currentTaskChanged(TodoListModel::idOf(current)); });
}

int TodoListView::focusedId() const { return TodoListModel::idOf(currentIndex()); }

QVector<int> TodoListView::selectedIds() const
{
    QSet<int> chosen;
    for (const QModelIndex& i : selectionModel()->selectedRows(0)) chosen.insert(TodoListModel::idOf(i));
    QVector<int> ids;
    // The set has no order, so the model's rows are walked to return the ids from top to bottom.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (chosen.contains(model_->idAt(r))) ids.append(model_->idAt(r));
    return ids;
}

void TodoListView::selectTask(int id)
{
    const QModelIndex i = model_->indexOf(id);
    // A task that is not listed leaves the current row and the selection as they are.
    if (!i.isValid()) return;
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

void TodoListView::applyLook(const TaskListLook& look)
{
    model_->setLook(look);
    ApplyTaskListLook(this, delegate_, look);
}

void TodoListView::fitSubjectColumn()
{
    int others = 0;
    for (int c = 1; c < TodoListRules::ColumnCount; ++c)
        if (!isColumnHidden(c)) others += header()->sectionSize(c);
    // With 600 pixels of other columns in a viewport of 1000, the subject gets 390; with 900 it
    // would get 90 and is held at 150.
    header()->resizeSection(TodoListRules::Subject, std::max(150, viewport()->width() - others - 10));
}

void TodoListView::sortByHeader(int column)
{
    Qt::SortOrder order = model_->sortOrder();
    if (column == model_->sortColumn())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The indicator only draws the arrow here, so the model must be sorted by a call of its own
    // with the same column and order.
    header()->setSortIndicator(column, order);
    model_->sortBy(column, order);
}

void TodoListView::readColumnLayout(const QString& suffix)
{
    ReadTaskColumnLayout(this, TodoListRules::ColumnCount, suffix, widths_);
}

void TodoListView::writeColumnLayout(const QString& suffix) const
{
    // widths_ goes along because the header gives 0 as the size of a hidden column.
    WriteTaskColumnLayout(this, TodoListRules::ColumnCount, suffix, widths_);
}

void TodoListView::keyPressEvent(QKeyEvent* e)
{
    // Delete together with a modifier is left to QTreeView.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        Q_EMIT deleteRequested();
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TodoListView::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    fitSubjectColumn();
}
