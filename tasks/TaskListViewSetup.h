#pragma once
// What the task lists' views (the tree, the to-do and delegated lists and
// the review list) share beyond their models: the stored column layout and
// the installation-wide look.
//
// A column layout lives in [TASK] of config.ini as taskcolpos<suffix>,
// taskcolwidth<suffix> and taskcolvisible<suffix>: one comma-ended number
// per column, in column order (visual position, width, 1 shown / 0 hidden).
#include "tasks/TaskListLook.h"

#include <QString>
#include <QVector>

class QTreeView;
class TaskRowDelegate;

// Applies the stored layout to the view's first columnCount columns. Every
// stored width above 0 is also kept in widths (the width a hidden column
// comes back with). A missing or unreadable number leaves its column alone.
void ReadTaskColumnLayout(QTreeView* view, int columnCount, const QString& suffix, QVector<int>& widths);
// Stores the layout; a hidden column is stored with its width in widths.
// The width of fittedColumn (a column that takes the free width rather than
// a width of its own) is stored as 0, which reading skips.
void WriteTaskColumnLayout(const QTreeView* view, int columnCount, const QString& suffix, const QVector<int>& widths,
                           int fittedColumn = -1);
// Whether the stored layout gives the column a width of its own.
bool TaskColumnWidthStored(const QString& suffix, int column);

// The header's popup 定制列表头: the field chooser lists the view's first
// offeredColumns columns (caption, or hint where the header shows none) in
// their shown order, ticked when shown; after 确定 each column takes the
// place the user left it at and is shown when ticked. At least one column
// stays shown.
void InstallTaskColumnChooser(QTreeView* view, int offeredColumns);
// The chooser itself (the popup runs it).
bool ChooseTaskColumns(QTreeView* view, int offeredColumns);

// Sets the row height, the rows' font size and the colour of every other
// row, and lays the rows out again. The model takes the look itself.
void ApplyTaskListLook(QTreeView* view, TaskRowDelegate* delegate, const TaskListLook& look);
