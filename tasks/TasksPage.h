#pragma once
// The task module's window "任务": a toolbar and a page control whose first
// page is the task tree with its move bar and completed-task filter. The
// to-do, delegated and review lists and the details panel join as further
// pages and panels; they follow the tree through the signals below.
#include "core/ModuleView.h"
#include "tasks/TaskForest.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskStore.h"
#include "tasks/Tasks.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class ReadInTurns;
class TaskListPages;
class ReviewPage;
class SubjectColumnFit;
class TaskRowDelegate;
class TaskTreeModel;
class TaskTreeView;
class QActionGroup;
class QCheckBox;
class QMenu;

class TasksPage : public ModuleView {
    Q_OBJECT
public:
    explicit TasksPage(QWidget* parent = nullptr);
    ~TasksPage() override;

    // Modes of the completed-task filter ([TASK] showtype).
    static const QVector<QPair<int, QString>>& completedModes();
    // Adds one checkable action per mode to the menu, a rule before the
    // "hide N days" modes, in one exclusive group owned by owner; onPick
    // gets the mode the user picks.
    static QActionGroup* addCompletedModeActions(QMenu* menu, QObject* owner, std::function<void(int mode)> onPick);
    // Checks the mode's action and shows its caption on the box.
    static void showCompletedMode(QActionGroup* group, int mode, QCheckBox* box);

    // ModuleView
    void firstLoad() override;
    // The first load or a reload reading over turns of the event loop.
    bool loading() const override;
    void perSwitch() override;
    void saveLayout() override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // Full reload of the tree from the account.
    void loadTasks();
    // Re-reads one task (see Tasks::RefreshTask).
    void refreshTask(int id);
    bool findTaskNode(int id) const;
    // Removes the task's rows from the lists; its tree node goes only when
    // the task no longer exists in the account.
    void removeTaskFromLists(int id);
    // Deletes the task with its subtasks and all their rows, and its node.
    bool deleteTaskNode(int id);
    // Deletes the tasks (each with its subtasks) as one work: one
    // transaction, one batch of notices, a progress with 取消 for many; the
    // tree follows once it is done. False when nothing was deleted.
    bool deleteTaskNodes(const QVector<int>& ids);
    void showTaskInTree(int id);
    void setAutoCheckSubtasks(bool on);
    bool autoCheckSubtasks() const { return autoCheck_; }

    // The tree page's commands.
    void deleteSelected();            // 删除, with its question
    void completeFocused();           // 已完成
    void copyInternalLinks();         // 复制内部链接地址
    void moveFocused(ViewCommand command);
    void dropOn(int targetId, TaskForest::DropPosition position);
    void manualSort();                // 手动排序
    void sortByColumn(int column);    // a click on the tree's header
    void setCompletedMode(int mode);  // an item of the filter menu
    void setShowCompletedBox(bool on); // a click on the filter box
    void toggleShowCompletedBox();     // 全局 › 隐藏/显示已完成项
    void pressNewSubtask();            // 全局 › 新建子任务
    void showPage(int index);
    void showPage(Tasks::TaskPage page);
    QWidget* pageWidget(Tasks::TaskPage page) const;
    void showReviewPage();
    // Row height, font size and colours of the four lists from the settings.
    void applyRowMetrics();

    // Printing and 另存为... of the shown list. Each page hands over its
    // own rows: the tree and the review page are known here; other pages
    // register theirs. While the window is hidden (its to-do list shown
    // elsewhere) the hidden-window source prints.
    using PrintSource = std::function<QVector<TaskRow>()>;
    void setPrintSource(QWidget* page, PrintSource source);
    void setHiddenPrintSource(PrintSource source);
    QVector<TaskRow> printRows() const;
    void printPreview();              // 打印预览
    void saveTreeAs();                // 另存为... of the tree
    // The task editor became available or went away.
    void updateEditorCommands();

    // While one exists, the view's own writes update the view themselves:
    // their notices from the hub are not applied a second time.
    class OwnWriteScope {
    public:
        explicit OwnWriteScope(TasksPage* view) : view_(view) { ++view_->ownWrites_; }
        ~OwnWriteScope() { --view_->ownWrites_; }
        OwnWriteScope(const OwnWriteScope&) = delete;
        OwnWriteScope& operator=(const OwnWriteScope&) = delete;

    private:
        TasksPage* view_;
    };

    int completedMode() const { return treeCompletedMode_; }
    bool completedBox() const;
    QString moveKind() const { return moveKind_; }
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    TaskTreeView* tree() const { return tasktreelist_; }
    TaskTreeModel* model() const { return model_; }
    QTabWidget* pages() const { return pages_; }
    // The to-do and delegated pages and the details panel.
    TaskListPages* listPages() const { return listPages_; }
    ReviewPage* reviewPage() const { return reviewPage_; }
    // True while the rows of a batch of notices go into the tree one by one:
    // the lists follow once, at its tasksRefreshed.
    bool applyingBatch() const { return applyingBatch_; }
    // Whether a reload is reading its tasks (the old tree still shown).
    bool reloading() const { return bool(reload_); }

Q_SIGNALS:
    // For the lists that follow the tree.
    void tasksReloaded();
    // Once per refresh from the notice hub: a single notice, or a batch of
    // them (an import) taken in one pass.
    void tasksRefreshed();
    void taskRefreshed(int id);
    void taskRemoved(int id);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void buildTreePage();
    void buildActions();
    void readSettings();
    void readColumnLayout();
    void writeColumnLayout();
    void writeFilterSettings();
    void applyFilter();
    void syncHidden(int id);
    void syncAllHidden();
    void setMoveButtonsEnabled(bool on);
    bool onUserCheck(int id, Qt::CheckState state);
    void showPopup(const QPoint& pos);
    int focusedId() const;
    // The focused row's task of the list the shown page holds (0 none).
    int focusedIdOfShownPage() const;
    QVector<int> selectedIds() const;
    void applyMove(const std::optional<TaskForest::MoveResult>& result);
    void openEditor(int taskId, int parentId);
    // A task was written elsewhere (the hub's notice).
    void onTaskChanged(int id, bool inserted, bool deleted);
    // A new task: its parent chain expanded, its row selected on the tree page.
    void revealNewTask(int id);

    QToolBar* toolbar_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* treePage_ = nullptr;
    ReviewPage* reviewPage_ = nullptr;
    QHash<QWidget*, PrintSource> printSources_;
    PrintSource hiddenPrintSource_;
    TaskTreeView* tasktreelist_ = nullptr;
    TaskTreeModel* model_ = nullptr;
    TaskRowDelegate* delegate_ = nullptr;
    SubjectColumnFit* subjectFit_ = nullptr;
    QToolButton* manualSortButton_ = nullptr; // 手动排序
    QToolButton* sbTaskLeft_ = nullptr;       // 移出
    QToolButton* sbTaskRight_ = nullptr;      // 移入
    QToolButton* sbTaskUp_ = nullptr;         // 上移
    QToolButton* sbTaskDown_ = nullptr;       // 下移
    QCheckBox* chHideCompletedTasks_ = nullptr;
    QToolButton* completedButton_ = nullptr; // opens the filter menu
    QMenu* completedMenu_ = nullptr;         // completed-task modes
    QActionGroup* modeGroup_ = nullptr;
    QMenu* taskPopupMenu_ = nullptr;

    QAction* actNew_ = nullptr;
    QAction* actNewSub_ = nullptr;
    QAction* actEdit_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actDone_ = nullptr;
    QAction* actExpand_ = nullptr;
    QAction* actCollapse_ = nullptr;
    QAction* actExpandAll_ = nullptr;
    QAction* actCollapseAll_ = nullptr;
    QAction* actCopyLink_ = nullptr;
    QAction* actMoveIn_ = nullptr;
    QAction* actMoveOut_ = nullptr;
    QAction* actMoveUp_ = nullptr;
    QAction* actMoveDown_ = nullptr;
    QAction* actPrint_ = nullptr;
    QAction* actSaveAs_ = nullptr;
    QAction* actSuperSearch_ = nullptr;
    QAction* actSaveToSchedule_ = nullptr;    // 另存为日程
    QAction* actConvertToSchedule_ = nullptr; // 转换为日程

    int treeCompletedMode_ = 0;
    bool autoCheck_ = true;
    int pressedId_ = TaskForest::RootId;  // the row under the last mouse press
    QString moveKind_;
    int moveOldIndex_ = -1;
    // The tree loads in the manual order (the hidden order column): no
    // column shows the sort arrow until the user sorts by one.
    int sortColumn_ = TaskRowRules::Order;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QVector<int> columnWidths_;           // last shown width of each column
    TaskListPages* listPages_ = nullptr;
    int ownWrites_ = 0;
    // The notices of a batch still going out: id, inserted, deleted.
    struct PendingTaskNotice {
        int id;
        bool inserted;
        bool deleted;
    };
    QList<PendingTaskNotice> batchNotices_;
    bool applyingBatch_ = false;
    // A batch of notices (an import, a sync pass) in one refresh: a few rows
    // are read into the tree where they stand, more in one reload of the
    // tree; no row of it is selected or scrolled to.
    void applyBatch(const QList<PendingTaskNotice>& notices);
    bool addNewTasks(const QList<PendingTaskNotice>& notices);
    // Reads the tree again, keeping what the user sees by task id: the
    // focused and selected rows, the opened branches, the order chosen by a
    // column, the row at the top and the sideways scroll. The tasks are
    // read in slices on turns of the event loop (the page busy meanwhile);
    // the old tree stays shown until they are all read and then gives way
    // in one reset. A change that comes meanwhile has the tree read again
    // once this reload is done.
    void reloadKeepingPlace();
    void continueReload();
    void finishReload();
    void cancelReload();
    struct TreeReload;
    std::unique_ptr<TreeReload> reload_;
    // The first load of a large account: the tasks read over turns of the
    // event loop under the tree's busy sign, then shown as LoadTasks()
    // shows them.
    void readTasksInTurns();
    void showTasksRead(TaskForest& forest);
    ReadInTurns* firstRead_ = nullptr;
    // The tree hides no row (true after every reset of its model, which
    // shows every row again).
    bool treeHidesNoRow_ = true;
};
