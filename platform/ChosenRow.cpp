/*
 * Selects the current row whenever nothing is selected, at the call and on each later change of
 * the current row.
 */
#include "platform/ChosenRow.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

void ChooseCurrentRow(QAbstractItemView* view)
{
    QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!selection) return;
    const auto choose = [view, selection](const QModelIndex& current) {
        // An existing selection stays, so several chosen rows survive a move of the current one.
        if (!current.isValid() || selection->hasSelection()) return;
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        if (view->selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
        selection->select(current, how);
    };
    QObject::connect(selection, &QItemSelectionModel::currentChanged, view,
                     [choose](const QModelIndex& current) { choose(current); });
    // A row that became current before the connection sends no signal.
    choose(selection->currentIndex());
}
