#pragma once
// The lists of a contact's records and links (联系记录, 相关任务/日程): flat
// rows of read-only cells, sorted by a click on a header, with a pop-up menu.
#include <QAbstractItemView>

class QMenu;
class QStandardItemModel;
class QTreeView;

// The list over model, named objectName, with its pop-up menu at a right
// click; the owner connects the header's clicks to its sorting.
QTreeView* NewContactActionList(QWidget* parent, QStandardItemModel* model, const QString& objectName,
                                QAbstractItemView::SelectionMode selection, QMenu* menu);
// Appends a row of read-only cells, one per column of the model.
void AppendContactActionRow(QStandardItemModel* model);
