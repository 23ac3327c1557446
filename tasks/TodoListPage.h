#pragma once
// The to-do list panel "tasklistPanel": the filter bar (刷新 and the four
// filter sub-menus 标签, 环境, 耗时, 精力 whose captions carry the value in
// force) above the to-do list "VirtualStringTree1" of next actions.
//
// The panel is self-contained: the today page may re-parent it into its own
// tabs and give it back; it reads the task tree through its source and
// hands completed tasks to its refresh callback.
#include "tasks/TodoListRules.h"

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TodoListModel;
class TodoListView;

class TodoListPage : public QWidget {
    Q_OBJECT
public:
    explicit TodoListPage(QWidget* parent = nullptr);

    // The tree the list is derived from (nullptr: none). A task this panel
    // changes reaches it again through the notice hub and the task view.
    std::function<const TaskForest*()> forestSource;

    TodoListView* list() const { return list_; }
    TodoListModel* model() const { return model_; }
    QToolButton* filterButton(TodoListRules::FilterKind kind) const;
    QMenu* filterMenu(TodoListRules::FilterKind kind) const;
    QAction* refreshAction() const { return refresh_; }

    // The values in force, read from the sub-menu captions.
    TodoFilter filter() const;

    // Refill the sub-menus ("全部" checked, then the values); the captions,
    // and with them the filters in force, stay as they are.
    // Fills the four filter menus. fromTasks: the environment, time and
    // energy values come from the tree in memory (after a load or a
    // refresh), else from the account.
    void loadFilterMenus(bool fromTasks = false);
    void loadFilterMenu(TodoListRules::FilterKind kind, bool fromTasks = false);

    // Applies a chosen filter item (when given), then rebuilds and sorts the
    // list; the selection stays with its tasks.
    void rebuild(QAction* item = nullptr);
    // The list's sort for [TASK] OrderByIndex.
    void setOrderByIndex(int orderByIndex);

    // Completes a task from its row's box: asks, stores, refreshes.
    bool checkRow(int id, Qt::CheckState state);

private:
    void applyFilterItem(QAction* item);

    QToolBar* bar_;
    QAction* refresh_;
    QToolButton* buttons_[4] = {};
    QMenu* menus_[4] = {};
    TodoListModel* model_;
    TodoListView* list_;
};
