#pragma once
// The to-do and delegated pages of the task module and its details panel,
// joined to the task view: the pages go into the view's page control (待办事项
// at index 1, 委派事项 at 2), the details panel behind a splitter at its
// right, 保存 into its toolbar. The lists follow the tree through the view's
// signals; the selection of the tree, of both lists and of the review list
// shows its task in the details panel. The menu of the to-do, delegated and
// review lists (PopupMenu1) lives here too, and the rows the two pages print.
//
// One exists per task view, created by it; the entry points of Tasks.h reach
// it through current().
#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QVector>

#include "tasks/DelegatedListPage.h"
#include "tasks/TaskStore.h"
#include "tasks/TodoListPage.h"

class QAction;
class QMenu;
class QPoint;
class QSplitter;
class QWidget;
class TaskDetailsPanel;
class TodoListView;
class TasksPage;

class TaskListPages : public QObject {
    Q_OBJECT
public:
    explicit TaskListPages(TasksPage* view);
    ~TaskListPages() override;

    // The pages of the task view that exists; nullptr without one.
    static TaskListPages* current();

    TodoListPage* todoPage() const { return todo_; }
    DelegatedListPage* delegatedPage() const { return delegated_; }
    TaskDetailsPanel* details() const { return details_; }
    QWidget* todoTab() const { return todoTab_; }
    QWidget* delegatedTab() const { return delegatedTab_; }
    QSplitter* splitter() const { return splitter_; }
    QMenu* listMenu() const { return listMenu_; }
    QAction* saveAction() const { return actSave_; }

    // Borrowing by the today page.
    QWidget* takeTodoPanel();
    QWidget* takeDelegatedPanel();
    void returnPanels();

    // The window's 删除 while a list page is shown (the to-do, delegated or
    // review list "VirtualStringTree2"; the to-do list when the window is
    // hidden): true when a list took it.
    bool deleteSelectedRows();
    // Deletes the tasks of a list's selected rows (only the first with
    // firstOnly) with their subtasks, after asking.
    void deleteRows(QAbstractItemView* list, bool firstOnly);
    // 六点优先工作 on the to-do list's focused row: rank 1..6, or -1 (取消).
    void setSixPointRank(int rank);
    // Opens the list menu for a list at a global position.
    void popupListMenu(QAbstractItemView* list, const QPoint& globalPos);
    // The list the menu was last opened on.
    QAbstractItemView* menuList() const { return menuList_; }
    // 另存为... and 导出当前窗口数据 of a list (to-do, delegated or review).
    void saveListAs(QAbstractItemView* list);
    void exportListData(QAbstractItemView* list);
    // 已完成 on a list's focused row: as a click on its box (the review
    // list, which shows none, asks the same question).
    void completeFocusedRow(QAbstractItemView* list);
    // The rows the to-do or delegated page prints.
    static QVector<TaskRow> printRowsOf(const TodoListView* list);

    // The module closes (program end, account switch): pending details are
    // stored. saveLayout writes the lists' column layouts.
    void closeView();
    void saveLayout();
    // Row height, font size and colours of both lists from the settings.
    void applyLook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildListMenu();
    void placeWidgets();
    void readSettings();
    void onReloaded();
    void onRefreshed(int id);
    void onRemoved(int id);
    void scheduleRebuild();
    void showDetailsOf(int id);
    static int focusedIdOf(QAbstractItemView* list);
    static QVector<int> selectedIdsOf(QAbstractItemView* list);
    QAbstractItemView* reviewList() const;

    TasksPage* view_;
    // Guarded: a borrowing window could free them.
    QPointer<TodoListPage> todo_;
    QPointer<DelegatedListPage> delegated_;
    // Rows of a batch reached the tree: the to-do list follows at its end.
    bool todoBehindBatch_ = false;
    TaskDetailsPanel* details_ = nullptr;
    QWidget* todoTab_ = nullptr;
    QWidget* delegatedTab_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QAction* actSave_ = nullptr;

    QMenu* listMenu_ = nullptr;
    QPointer<QAbstractItemView> menuList_;
    QAction* actShowInTree_ = nullptr;
    QMenu* sixPointMenu_ = nullptr;
    QAction* actEdit_ = nullptr;
    QAction* actNew_ = nullptr;
    QAction* actNewSub_ = nullptr;
    QAction* actDone_ = nullptr;
    QAction* actCopyLink_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actSaveAs_ = nullptr;
    QAction* actExportData_ = nullptr;

    bool rebuildPending_ = false;
};
