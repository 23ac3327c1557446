/*
 * Builds the flat list view and appends blank rows to its model. The view shows a sort indicator
 * but never sorts by itself, since sorting is not enabled on it, so the header's click signal has
 * to be handled elsewhere.
 */
#include "contacts/ContactActionList.h"

#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>

QTreeView* NewContactActionList(QWidget* parent, QStandardItemModel* model, const QString& objectName,
                                QAbstractItemView::SelectionMode selection, QMenu* menu)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(objectName);
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(selection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not the
    // list. With menu as context, the connection ends when either object is destroyed.
    QObject::connect(list, &QTreeView::customContextMenuRequested, menu,
                     [list, menu](const QPoint& pos) { menu->popup(list->viewport()->mapToGlobal(pos)); });
    return list;
}

void AppendContactActionRow(QStandardItemModel* model)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < model->columnCount(); ++c) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        items << item;
    }
    // The model takes ownership of the items.
    model->appendRow(items);
}
