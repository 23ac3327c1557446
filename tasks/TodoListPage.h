#pragma once
// The to-do list panel "tasklistPanel": the filter bar (刷新 and the four
// filter sub-menus 标签, 环境, 耗时, 精力 whose captions carry the value in
// force) above the to-do list "VirtualStringTree1" of next actions.
//
// The panel is self-contained: the today page may re-parent it into its own
// tabs and give it back; it reads the task tree through its source and
// hands completed tasks to its refresh callback.
//
// While the panel is off screen a change of the tree only marks the list
// (and the filter menus) out of date; they are brought up to date when the
// panel is shown or its list, model or menus are asked for.
#include "tasks/TodoListRules.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class ReadInTurns;
class TodoListModel;
class TodoListView;

class TodoListPage : public QWidget {
    Q_OBJECT
public:
    explicit TodoListPage(QWidget* parent = nullptr);
    ~TodoListPage() override;

    // The tree the list is derived from (nullptr: none). A task this panel
    // changes reaches it again through the notice hub and the task view.
    std::function<const TaskForest*()> forestSource;

    // Up to date with the tree (see followTree).
    TodoListView* list();
    // The list widget as it is, rows not brought up to date: for its
    // column layout and look, which need no rows.
    TodoListView* listWidget() const { return list_; }
    TodoListModel* model();
    QToolButton* filterButton(TodoListRules::FilterKind kind) const;
    QMenu* filterMenu(TodoListRules::FilterKind kind);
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

    // The tree changed: the list (and with menus the environment, time
    // and energy menus from the tasks, the label menu from the account)
    // follows now when the panel is on screen, else once it is shown or
    // read.
    void followTree(bool menus);
    // Brings what followTree left for later up to date.
    void catchUp();
    // A task left the tree: its row goes at once (also while the rest
    // waits), so the current row moves on as it always did.
    void removeRow(int id);

    // Completes a task from its row's box: asks, stores, refreshes.
    bool checkRow(int id, Qt::CheckState state);

    // Whether the list is being rebuilt over turns of the event loop.
    bool rebuilding() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyFilterItem(QAction* item);
    void showRows(QVector<TaskRow> rows);
    void dropWalk();

    QToolBar* bar_;
    QAction* refresh_;
    QToolButton* buttons_[4] = {};
    QMenu* menus_[4] = {};
    TodoListModel* model_;
    TodoListView* list_;
    bool rowsBehind_ = false;
    // A rebuild of a large tree's list, walked over turns.
    ReadInTurns* walkTurns_ = nullptr;
    std::unique_ptr<TodoCollect> walk_;
    bool walkStale_ = false;
    bool menusBehind_[4] = {};
    // The first filling reads the values from the account, as the page
    // would have read them when it was made; later ones follow the tree.
    bool menusFromAccount_ = true;
};
