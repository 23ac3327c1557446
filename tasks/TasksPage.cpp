/*
 * Shows the account's tasks as a tree beside the review and list pages, and carries out the
 * commands on them. The tasks live in the model's TaskForest; the database is written first for
 * ticks and deletions, and the signals taskRefreshed, taskRemoved and tasksReloaded carry changes
 * on to the other lists. Changes made elsewhere arrive as notices and are applied singly, as a
 * batch, or by a reload read in slices over turns of the event loop. The page's own writes run
 * under OwnWriteScope, and notices are dropped while ownWrites_ is above 0. Filtering sets a
 * hidden flag on each node, which syncHidden then copies to the view.
 */
#include "tasks/TasksPage.h"

#include "gtd/Gtd.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskScheduleCommand.h"

#include "core/ChangeNotices.h"
#include "core/SelectionWork.h"
#include "core/DataModule.h"
#include "core/ReadInTurns.h"
#include "core/WorkerRelease.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "core/SettingsEvents.h"
#include "platform/StatementWatch.h"
#include "tasks/ReviewPage.h"
#include "tasks/SubjectColumnFit.h"
#include "tasks/TaskHelpMenu.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskListLook.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskListViewSetup.h"
#include "tasks/TaskRowDelegate.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace {

const QString kTask = QStringLiteral("TASK");
// A batch of notices with more rows than this is taken in one reload of the
// tree; fewer are each read where they stand.
constexpr int kTaskBatchRowsReadAlone = 200;
// New tasks of a batch up to this many are read by their ids and put in
// place at once (about as long as one turn of a reload); more are taken by
// the reload over turns.
constexpr int kTaskBatchRowsAddedAtOnce = 20000;
// A reload reads tasks for this long in one turn of the event loop; it
// looks at the clock between steps.
constexpr qint64 kTaskReloadMsPerTurn = 100;
// The clock is read after each step, so a turn can run over its 100 ms by the time of one step of
// 500 rows.
constexpr int kTaskReloadRowsPerStep = 500;

// A store is made for each call from the database Db() gives at that moment, so the page keeps
// none across a change of account.
TaskStore Store() { return TaskStore(Db()); }

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& tip = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The actions report by triggered, which setChecked does not emit. That lets showCompletedMode
// tick an action without calling onPick. The disabled line goes in before mode 1, where the modes
// counted in days begin.
QActionGroup* TasksPage::addCompletedModeActions(QMenu* menu, QObject* owner, std::function<void(int mode)> onPick)
{
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (const auto& [mode, caption] : completedModes()) {
        if (mode == 1) {
            QAction* line = menu->addAction(QStringLiteral("——————————"));
            line->setEnabled(false);
        }
        QAction* a = menu->addAction(caption);
        a->setCheckable(true);
        a->setData(mode);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, owner, [onPick, mode = mode] { onPick(mode); });
    }
    return group;
}

// Ticks the action whose data equals mode and gives the box its caption. A mode that has no action
// changes neither, so callers pass only modes from completedModes.
void TasksPage::showCompletedMode(QActionGroup* group, int mode, QCheckBox* box)
{
    for (QAction* a : group->actions()) {
        if (a->data().toInt() != mode) continue;
        a->setChecked(true);
        box->setText(a->text());
    }
}

const QVector<QPair<int, QString>>& TasksPage::completedModes()
{
    // The keys are what showtype stores, and readSettings accepts no others. Positive keys up to
    // 30 are days since completion; 0, -1 and 100 are the three modes without a day count.
    static const QVector<QPair<int, QString>> modes = {
        {0, QStringLiteral("显示已完成的任务")},      {-1, QStringLiteral("隐藏已完成的任务")},
        {100, QStringLiteral("只显示已完成的任务")},  {1, QStringLiteral("隐藏1天前完成的任务")},
        {3, QStringLiteral("隐藏3天前完成的任务")},   {5, QStringLiteral("隐藏5天前完成的任务")},
        {7, QStringLiteral("隐藏7天前完成的任务")},   {30, QStringLiteral("隐藏30天前完成的任务")},
    };
    return modes;
}

// A reload of the tree read in slices: the tasks as read so far, in a
// forest of their own apart from the one shown.
struct TasksPage::TreeReload {
    // The forest is held by pointer so that it can be moved to a worker for freeing apart from the
    // rest of the job.
    explicit TreeReload(Database& db) : load(db), forest(std::make_unique<TaskForest>()) {}
    TaskLoad load;
    std::unique_ptr<TaskForest> forest;
    size_t placed = 0;
    bool read = false;   // every task read
    bool linked = false; // and linked into the forest
    // A change came while the tasks were read.
    bool stale = false;

    bool step(int rows)
    {
        // The loader asks for one record at a time and gets the next slot of the forest, so the
        // rows are read straight into place. placed counts the slots handed out and later tells
        // linkRecords how many to link. True means that the reading has ended.
        return load.step(rows, [this]() -> TaskRow& { return forest->recordAt(placed++); });
    }
};

TasksPage::TasksPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("frmtaskfrm"));
    setWindowTitle(QStringLiteral("任务"));
    // The widths start from the design values, since readSettings hands this vector to
    // ReadTaskColumnLayout.
    columnWidths_.resize(TaskRowRules::ColumnCount);
    for (int c = 0; c < TaskRowRules::ColumnCount; ++c) columnWidths_[c] = TaskRowRules::designWidth(c);
    // The steps depend on each other: the toolbar and menu take the actions, readSettings sets
    // widgets that buildUi makes, and listPages_ comes last, which is why applyRowMetrics tests it
    // for null.
    buildActions();
    buildUi();
    readSettings();
    applyRowMetrics();
    updateEditorCommands();
    listPages_ = new TaskListPages(this);
    // Tasks written anywhere (the editor, the reminder pop-up, another
    // module) reach the tree and, through it, every list of the view.
    // What 选项 applies reaches the lists at once, and the ticking of subtasks.
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this, [this](const SysSettings& now, const SysSettings&) {
        setAutoCheckSubtasks(now.autoCheckSubtasks);
        applyRowMetrics();
    });
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                if (kind != RecordKind::Task) return;
                const bool inserted = change == ChangeKind::Inserted, deleted = change == ChangeKind::Deleted;
                // Inside a batch a notice is only noted down, unless it comes from the page's own
                // write. Reading the task at once would cost one query per row of a large import.
                if (ChangeNotices::inBatch()) {
                    // Taken with the rest of the batch at its end.
                    if (ownWrites_ == 0) batchNotices_.append({int(id), inserted, deleted});
                    return;
                }
                if (ownWrites_ > 0) return;
                // A reload reading meanwhile may have missed it: it reads again after.
                if (reload_) reload_->stale = true;
                // A first read still under way is told as well; readTasksInTurns asks for this at
                // its end and reads the tree again.
                firstRead_->noteChange();
                onTaskChanged(int(id), inserted, deleted);
                Q_EMIT tasksRefreshed();
            });
    connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, this, [this](RecordKind kind) {
        if (kind != RecordKind::Task || batchNotices_.isEmpty()) return;
        // The list is emptied before it is applied, so notices that arrive meanwhile start a new
        // one and are not lost.
        applyBatch(std::exchange(batchNotices_, {}));
        // A reload says so when its tasks are in place.
        if (!reload_) Q_EMIT tasksRefreshed();
    });
    // A reload under way reads nothing more from an account that closes.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &TasksPage::cancelReload);
}

// Defined here because TreeReload is complete only in this source file, and the unique_ptr reload_
// must see the whole type to delete it.
TasksPage::~TasksPage() = default;

// ---------------------------------------------------------------- building

void TasksPage::buildActions()
{
    // Toolbar and popup menu share these actions, so one setVisible or setEnabled changes both
    // places.
    auto make = [this](const QString& name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        return a;
    };
    actNew_ = make(QStringLiteral("SpeedButton5"), QStringLiteral("新任务"));
    actNewSub_ = make(QStringLiteral("ToolButton13"), QStringLiteral("新子任务"));
    actEdit_ = make(QStringLiteral("editItem"), QStringLiteral("编辑"));
    actDelete_ = make(QStringLiteral("delToolButton"), QStringLiteral("删除"));
    actDone_ = make(QStringLiteral("doneItem"), QStringLiteral("已完成"));
    actExpand_ = make(QStringLiteral("expandItem"), QStringLiteral("展开子任务"));
    actCollapse_ = make(QStringLiteral("collapseItem"), QStringLiteral("隐藏子任务"));
    actExpandAll_ = make(QStringLiteral("expandAllItem"), QStringLiteral("展开全部子任务"));
    actCollapseAll_ = make(QStringLiteral("collapseAllItem"), QStringLiteral("隐藏全部子任务"));
    actCopyLink_ = make(QStringLiteral("copyLinkItem"), QStringLiteral("复制内部链接地址"));
    actMoveOut_ = make(QStringLiteral("moveOutItem"), QStringLiteral("移出   Ctrl+Alt+←"));
    actMoveIn_ = make(QStringLiteral("moveInItem"), QStringLiteral("移入   Ctrl+Alt+→"));
    actMoveUp_ = make(QStringLiteral("moveUpItem"), QStringLiteral("上移   Ctrl+Alt+↑"));
    actMoveDown_ = make(QStringLiteral("moveDownItem"), QStringLiteral("下移   Ctrl+Alt+↓"));
    actPrint_ = make(QStringLiteral("printButton"), QStringLiteral("打印预览"));
    actSaveAs_ = make(QStringLiteral("N8"), QStringLiteral("另存为..."));
    actSuperSearch_ = make(QStringLiteral("superSearchButton"), QStringLiteral("超级搜索"));
    actSaveToSchedule_ = make(QStringLiteral("ToolButton2"), QStringLiteral("另存为日程"));
    actConvertToSchedule_ = make(QStringLiteral("N59"), QStringLiteral("转换为日程"));

    connect(actNew_, &QAction::triggered, this, [this] { openEditor(0, 0); });
    connect(actNewSub_, &QAction::triggered, this, [this] {
        // The focused task becomes the parent only while the tree page is in front. From another
        // page, or with nothing focused, the new task goes to the top level.
        const int focused = pages_->currentWidget() == treePage_ ? focusedId() : TaskForest::RootId;
        openEditor(0, focused == TaskForest::RootId ? 0 : focused);
    });
    connect(actEdit_, &QAction::triggered, this, [this] {
        const int id = focusedId();
        if (id != TaskForest::RootId) openEditor(id, 0);
    });
    connect(actDelete_, &QAction::triggered, this, &TasksPage::deleteSelected);
    connect(actDone_, &QAction::triggered, this, &TasksPage::completeFocused);
    connect(actExpand_, &QAction::triggered, this, [this] {
        // The current index may stand in any column, but the children of a row hang under column
        // 0.
        const QModelIndex i = tasktreelist_->currentIndex().siblingAtColumn(0);
        if (i.isValid() && model_->hasChildren(i)) tasktreelist_->expandRecursively(i);
    });
    connect(actCollapse_, &QAction::triggered, this, [this] {
        const int id = focusedId();
        if (id == TaskForest::RootId || model_->forest().childrenOf(id).isEmpty()) return;
        // The descendants are collapsed too; otherwise opening the task again would bring back the
        // whole subtree as it stood, not just its first level.
        for (int d : model_->forest().descendants(id)) tasktreelist_->collapse(model_->indexOf(d));
        tasktreelist_->collapse(model_->indexOf(id));
    });
    connect(actExpandAll_, &QAction::triggered, this, [this] { tasktreelist_->expandAll(); });
    connect(actCollapseAll_, &QAction::triggered, this, [this] { tasktreelist_->collapseAll(); });
    connect(actCopyLink_, &QAction::triggered, this, &TasksPage::copyInternalLinks);
    connect(actMoveOut_, &QAction::triggered, this, [this] { moveFocused(ViewCommand::MoveOut); });
    connect(actMoveIn_, &QAction::triggered, this, [this] { moveFocused(ViewCommand::MoveIn); });
    connect(actMoveUp_, &QAction::triggered, this, [this] { moveFocused(ViewCommand::MoveUp); });
    connect(actMoveDown_, &QAction::triggered, this, [this] { moveFocused(ViewCommand::MoveDown); });
    connect(actPrint_, &QAction::triggered, this, &TasksPage::printPreview);
    connect(actSaveAs_, &QAction::triggered, this, &TasksPage::saveTreeAs);
    connect(actSuperSearch_, &QAction::triggered, this, [] { Tasks::RunGlobalSearch(); });
    connect(actSaveToSchedule_, &QAction::triggered, this, [this] {
        // A group header (negative id) finds no task: the command says so.
        const int id = focusedIdOfShownPage();
        if (id != 0) SaveTaskAsScheduleItem(this, id, false);
    });
    connect(actConvertToSchedule_, &QAction::triggered, this, [this] {
        const int id = focusedId();
        // Converting works on the tree's focused task alone, whereas saving as a schedule item
        // takes the focused row of whichever page is shown.
        if (id != TaskForest::RootId && id > 0) SaveTaskAsScheduleItem(this, id, true);
    });
}

void TasksPage::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar_->addAction(actNew_);
    toolbar_->addAction(actNewSub_);
    toolbar_->addAction(actDelete_);
    toolbar_->addAction(actPrint_);
    toolbar_->addAction(actSuperSearch_);
    toolbar_->addAction(actSaveToSchedule_);
    layout->addWidget(toolbar_);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // While the tree is the only page the tab bar stays out of the way.
    pages_->setTabBarAutoHide(true);
    layout->addWidget(pages_, 1);

    buildTreePage();
    pages_->addTab(treePage_, QStringLiteral("任务树"));
    reviewPage_ = new ReviewPage(this);
    // The doubled ampersand shows as one; a single one would mark a shortcut letter in the tab's
    // text.
    pages_->addTab(reviewPage_, QStringLiteral("回顾&&搜索"));
    connect(pages_, &QTabWidget::currentChanged, reviewPage_, &ReviewPage::uncheckPickers);
    // The signal carries only the id, so the row is looked up in the forest at this point. A task
    // that is not there is passed over.
    connect(this, &TasksPage::taskRefreshed, reviewPage_, [this](int id) {
        if (const TaskRow* t = model_->forest().task(id)) reviewPage_->taskRefreshed(*t);
    });
    connect(this, &TasksPage::taskRemoved, reviewPage_, &ReviewPage::taskRemoved);

    taskPopupMenu_ = new QMenu(this);
    taskPopupMenu_->setObjectName(QStringLiteral("taskPopupMenu"));
    taskPopupMenu_->addAction(actNew_);
    taskPopupMenu_->addAction(actNewSub_);
    taskPopupMenu_->addAction(actEdit_);
    taskPopupMenu_->addAction(actDelete_);
    taskPopupMenu_->addAction(actDone_);
    taskPopupMenu_->addSeparator();
    taskPopupMenu_->addAction(actExpand_);
    taskPopupMenu_->addAction(actCollapse_);
    taskPopupMenu_->addAction(actExpandAll_);
    taskPopupMenu_->addAction(actCollapseAll_);
    taskPopupMenu_->addSeparator();
    taskPopupMenu_->addAction(actCopyLink_);
    taskPopupMenu_->addAction(actSaveAs_);
    taskPopupMenu_->addAction(actSaveToSchedule_);
    taskPopupMenu_->addAction(actConvertToSchedule_);
    taskPopupMenu_->addSeparator();
    taskPopupMenu_->addAction(actMoveIn_);
    taskPopupMenu_->addAction(actMoveOut_);
    taskPopupMenu_->addAction(actMoveUp_);
    taskPopupMenu_->addAction(actMoveDown_);
    taskPopupMenu_->addSeparator();
    AddTaskTreeHelpMenu(taskPopupMenu_);
}

void TasksPage::buildTreePage()
{
    treePage_ = new QWidget(this);
    treePage_->setObjectName(QStringLiteral("TabSheet1"));
    auto* v = new QVBoxLayout(treePage_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(treePage_);
    bar->setObjectName(QStringLiteral("moveBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 2, 2, 2);
    manualSortButton_ = makeButton(bar, QStringLiteral("SpeedButton4"), QStringLiteral("手动排序"));
    sbTaskLeft_ = makeButton(bar, QStringLiteral("sbTaskLeft"), QStringLiteral("移出"), QStringLiteral("移出 (Ctrl+Alt+←)"));
    sbTaskRight_ = makeButton(bar, QStringLiteral("sbTaskRight"), QStringLiteral("移入"), QStringLiteral("移入 (Ctrl+Alt+→)"));
    sbTaskUp_ = makeButton(bar, QStringLiteral("sbTaskUp"), QStringLiteral("上移"), QStringLiteral("上移 (Ctrl+Alt+↑)"));
    sbTaskDown_ = makeButton(bar, QStringLiteral("sbTaskDown"), QStringLiteral("下移"), QStringLiteral("下移 (Ctrl+Alt+↓)"));
    for (QToolButton* b : {manualSortButton_, sbTaskLeft_, sbTaskRight_, sbTaskUp_, sbTaskDown_}) h->addWidget(b);
    h->addStretch(1);
    chHideCompletedTasks_ = new QCheckBox(bar);
    chHideCompletedTasks_->setObjectName(QStringLiteral("chHideCompletedTasks"));
    h->addWidget(chHideCompletedTasks_);
    completedButton_ = makeButton(bar, QStringLiteral("SpeedButton6"), QStringLiteral("▾"), QStringLiteral("已完成任务的显示方式"));
    h->addWidget(completedButton_);
    v->addWidget(bar);

    completedMenu_ = new QMenu(this);
    completedMenu_->setObjectName(QStringLiteral("PopupMenu3"));
    modeGroup_ = addCompletedModeActions(completedMenu_, this, [this](int mode) { setCompletedMode(mode); });

    tasktreelist_ = new TaskTreeView(treePage_);
    tasktreelist_->setObjectName(QStringLiteral("tasktreelist"));
    firstRead_ = new ReadInTurns(this);
    firstRead_->signOver(tasktreelist_, QStringLiteral("正在读取任务..."));
    model_ = new TaskTreeModel(this);
    delegate_ = new TaskRowDelegate(&TaskRowRules::isIconColumn, this);
    tasktreelist_->setModel(model_);
    // A model reset makes QTreeView forget its hidden rows. After it syncAllHidden need only visit
    // the nodes that are to be hidden.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { treeHidesNoRow_ = true; });
    tasktreelist_->setItemDelegate(delegate_);
    // With this set Qt measures one row and takes its height for the rest, which keeps a large
    // tree fast but requires that rows do not differ in height.
    tasktreelist_->setUniformRowHeights(true);
    tasktreelist_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tasktreelist_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tasktreelist_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tasktreelist_->setAllColumnsShowFocus(true);
    tasktreelist_->setAlternatingRowColors(true);
    tasktreelist_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view's own sorting stays off: header clicks go to sortByColumn, which also tracks the
    // manual order and the move buttons. The arrow therefore has to be set by hand wherever the
    // order changes.
    tasktreelist_->setSortingEnabled(false);
    QHeaderView* header = tasktreelist_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sortColumn_, sortOrder_);
    for (int c = 0; c < TaskRowRules::ColumnCount; ++c) header->resizeSection(c, TaskRowRules::designWidth(c));
    tasktreelist_->setColumnHidden(TaskRowRules::Order, true);
    subjectFit_ = new SubjectColumnFit(tasktreelist_);
    // Every column but the hidden order column can be chosen.
    InstallTaskColumnChooser(tasktreelist_, TaskRowRules::Order);
    v->addWidget(tasktreelist_, 1);

    // Ticks are decided by the page, not by the model: onUserCheck may ask the user, stores the
    // completion and reports whether the tick holds.
    model_->onUserCheck = [this](int id, Qt::CheckState state) { return onUserCheck(id, state); };

    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a column reports size 0. Skipping it keeps the last real width for the time the
        // column is shown again, and for writeColumnLayout.
        if (size > 0 && logical >= 0 && logical < columnWidths_.size()) columnWidths_[logical] = size;
    });
    connect(header, &QHeaderView::sectionClicked, this, &TasksPage::sortByColumn);
    connect(manualSortButton_, &QToolButton::clicked, this, &TasksPage::manualSort);
    connect(sbTaskLeft_, &QToolButton::clicked, this, [this] { moveFocused(ViewCommand::MoveOut); });
    connect(sbTaskRight_, &QToolButton::clicked, this, [this] { moveFocused(ViewCommand::MoveIn); });
    connect(sbTaskUp_, &QToolButton::clicked, this, [this] { moveFocused(ViewCommand::MoveUp); });
    connect(sbTaskDown_, &QToolButton::clicked, this, [this] { moveFocused(ViewCommand::MoveDown); });
    // clicked comes only from the user. setShowCompletedBox calls setChecked itself, and that must
    // not lead back into it.
    connect(chHideCompletedTasks_, &QCheckBox::clicked, this, &TasksPage::setShowCompletedBox);
    connect(completedButton_, &QToolButton::clicked, this, [this] { completedMenu_->popup(QCursor::pos()); });
    // Remembers the pressed row, so that onUserCheck can tell a tick on that row from one that
    // came another way.
    connect(tasktreelist_, &TaskTreeView::rowPressed, this, [this](int id) { pressedId_ = id; });
    connect(tasktreelist_, &TaskTreeView::deleteRequested, this, &TasksPage::deleteSelected);
    connect(tasktreelist_, &TaskTreeView::moveRequested, this, &TasksPage::moveFocused);
    connect(tasktreelist_, &TaskTreeView::dropRequested, this, &TasksPage::dropOn);
    connect(tasktreelist_, &QTreeView::customContextMenuRequested, this, &TasksPage::showPopup);
    connect(tasktreelist_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && Tasks::HasTaskEditor()) openEditor(TaskTreeModel::idOf(i), 0);
    });
}

// ---------------------------------------------------------------- settings

void TasksPage::readSettings()
{
    IniFile ini(ConfigIniPath());
    // The older key serves as the default for showstate: with CheckBox1 true and showstate false
    // the box ends unticked, and without showstate it ends ticked.
    bool box = ini.readBool(kTask, QStringLiteral("CheckBox1"), true);
    readColumnLayout();
    // The box as it was at the last close wins over the last click.
    box = ini.readBool(kTask, QStringLiteral("showstate"), box);
    int mode = ini.readInteger(kTask, QStringLiteral("showtype"), 0);
    bool known = false;
    // A stored mode that the menu does not offer, such as 2, falls back to 0; otherwise no action
    // would be ticked and the box would have no caption.
    for (const auto& m : completedModes()) known = known || m.first == mode;
    if (!known) mode = 0;
    treeCompletedMode_ = mode;
    autoCheck_ = ini.readBool(kTask, QStringLiteral("autocheck"), true);

    chHideCompletedTasks_->setChecked(box);
    showCompletedMode(modeGroup_, mode, chHideCompletedTasks_);
}

void TasksPage::readColumnLayout()
{
    ReadTaskColumnLayout(tasktreelist_, TaskRowRules::ColumnCount, QString(), columnWidths_);
    // A stored width for the subject column is taken to mean that the user sized it.
    subjectFit_->setUserSized(TaskColumnWidthStored(QString(), TaskRowRules::Subject));
}

void TasksPage::writeColumnLayout()
{
    WriteTaskColumnLayout(tasktreelist_, TaskRowRules::ColumnCount, QString(), columnWidths_,
                          subjectFit_->userSized() ? -1 : TaskRowRules::Subject);
}

void TasksPage::writeFilterSettings()
{
    IniFile ini(ConfigIniPath());
    ini.writeInteger(kTask, QStringLiteral("showtype"), treeCompletedMode_);
    ini.writeBool(kTask, QStringLiteral("showstate"), completedBox());
}

void TasksPage::applyRowMetrics()
{
    // One look is read and given to the tree, the review page and the lists alike, so the pages
    // cannot differ after a change of settings.
    const TaskListLook look = CurrentTaskListLook();
    model_->setLook(look);
    ApplyTaskListLook(tasktreelist_, delegate_, look);
    reviewPage_->applyLook(look);
    if (listPages_) listPages_->applyLook();
}

// ---------------------------------------------------------------- module view

void TasksPage::firstLoad()
{
    // A large account's tasks are read over turns of the event loop, the
    // page shown meanwhile.
    if (Db().isOpen() && ReadInTurns::takesTurns(Db().rowidSpan(QLatin1StringView("mytask")))) {
        readTasksInTurns();
    } else {
        const ReadBound bound(ReadInTurns::kCountedFirst);
        loadTasks();
    }
}

bool TasksPage::loading() const { return firstRead_->running() || reloading(); }

void TasksPage::readTasksInTurns()
{
    cancelReload();
    // Both callbacks below hold the job and run after this function has ended, so it is shared
    // between them and goes when the last one is released.
    auto job = std::make_shared<TreeReload>(Db());
    firstRead_->start(
        [job](int rows) {
            if (!job->read) {
                job->read = job->step(rows);
                // False is returned even when the last rows have just been read, so that linking
                // the records gets a turn of its own.
                return false;
            }
            // Every task read: they are linked into their forest.
            job->forest->linkRecords(job->load.failed() ? 0 : job->placed);
            return true;
        },
        [this, job] {
            // The forests change places: afterwards the job holds the tree shown before, and that
            // is what the worker frees.
            showTasksRead(*job->forest);
            ReleaseOnWorker(std::move(job->forest));
            // Tasks saved meanwhile: the tree is read again.
            if (firstRead_->changedMeanwhile()) reloadKeepingPlace();
        });
}

// Puts a forest that has been read into the model and brings sort order and filter into force. The
// caller keeps the forest object, which then holds the former content.
void TasksPage::showTasksRead(TaskForest& forest)
{
    model_->swapForest(forest);
    // The rows come in the manual order; a column the user sorted by (its
    // arrow on the header) orders them again.
    if (sortColumn_ != TaskRowRules::Order) model_->sortTree(sortColumn_, sortOrder_);
    // As a click on the box: the filter applies and the box is stored.
    setShowCompletedBox(completedBox());
    Q_EMIT tasksReloaded();
}

void TasksPage::perSwitch()
{
    applyRowMetrics();
    updateEditorCommands();
}

void TasksPage::saveLayout()
{
    writeFilterSettings();
    writeColumnLayout();
    listPages_->saveLayout();
    reviewPage_->saveLayout();
}

void TasksPage::closeView()
{
    listPages_->closeView();
    saveLayout();
}

bool TasksPage::supports(ViewCommand command) const
{
    switch (command) {
    case ViewCommand::Delete:
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown:
    case ViewCommand::SelectAll:
    case ViewCommand::PrintPreview:
        return true;
    case ViewCommand::NewItem:
        return Tasks::HasTaskEditor();
    default:
        return false;
    }
}

void TasksPage::runCommand(ViewCommand command)
{
    // supports is not asked again here. A new item without an editor does nothing, since
    // Tasks::OpenTaskEditor returns false when no opener is set.
    switch (command) {
    case ViewCommand::NewItem: openEditor(0, 0); break;
    case ViewCommand::Delete: deleteSelected(); break;
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown: moveFocused(command); break;
    case ViewCommand::SelectAll: tasktreelist_->selectAll(); break;
    case ViewCommand::PrintPreview: printPreview(); break;
    default: break;
    }
}

void TasksPage::showEvent(QShowEvent* e)
{
    // The search window may have come or gone without a word to the page, so the commands are
    // checked each time the page is shown.
    updateEditorCommands();
    reviewPage_->uncheckPickers();
    ModuleView::showEvent(e);
}

void TasksPage::updateEditorCommands()
{
    const bool has = Tasks::HasTaskEditor();
    actNew_->setVisible(has);
    actNewSub_->setVisible(has);
    actEdit_->setVisible(has);
    actSuperSearch_->setVisible(Tasks::HasGlobalSearchRunner());
}

void TasksPage::showPage(int index)
{
    // An index outside the tabs is ignored and the page in front stays.
    if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
}

QWidget* TasksPage::pageWidget(Tasks::TaskPage page) const
{
    // The list pages answer null until listPages_ has been made, and showPage then leaves the
    // current tab in front.
    switch (page) {
    case Tasks::TaskPage::Tree: return treePage_;
    case Tasks::TaskPage::Todo: return listPages_ ? listPages_->todoTab() : nullptr;
    case Tasks::TaskPage::Delegated: return listPages_ ? listPages_->delegatedTab() : nullptr;
    case Tasks::TaskPage::Review: return reviewPage_;
    }
    return nullptr;
}

void TasksPage::showPage(Tasks::TaskPage page)
{
    if (QWidget* w = pageWidget(page)) pages_->setCurrentWidget(w);
}

void TasksPage::showReviewPage()
{
    pages_->setCurrentWidget(reviewPage_);
    reviewPage_->keywordEdit()->setFocus();
}

// ---------------------------------------------------------------- printing

void TasksPage::setPrintSource(QWidget* page, PrintSource source) { printSources_.insert(page, std::move(source)); }

void TasksPage::setHiddenPrintSource(PrintSource source) { hiddenPrintSource_ = std::move(source); }

QVector<TaskRow> TasksPage::printRows() const
{
    // While the page itself is not visible another page may be showing its lists; the source set
    // for that case then decides what is printed.
    if (!isVisible() && hiddenPrintSource_) return hiddenPrintSource_();
    QWidget* page = pages_->currentWidget();
    if (page == reviewPage_) return reviewPage_->printRows();
    if (page != treePage_) {
        // A page that has not registered a source, or registered an empty one, prints no rows.
        const auto it = printSources_.constFind(page);
        return it != printSources_.cend() && *it ? (*it)() : QVector<TaskRow>();
    }
    return TaskPrint::collectRows(tasktreelist_, [this](const QModelIndex& i) -> std::optional<TaskRow> {
        const TaskRow* t = model_->forest().task(TaskTreeModel::idOf(i));
        // A row whose id has no task in the forest gives no record. For the others the task is
        // copied, so the print rows do not depend on later changes to the tree.
        if (!t) return std::nullopt;
        return *t;
    });
}

void TasksPage::printPreview() { TaskPrint::preview(this, printRows()); }

void TasksPage::saveTreeAs()
{
    const int id = focusedId();
    TaskListExport::saveAs(this, tasktreelist_, id == TaskForest::RootId ? 0 : id);
}

// ---------------------------------------------------------------- load and refresh

void TasksPage::loadTasks()
{
    // Both kinds of slow read are dropped first. One that finished later would put its older rows
    // in place of those read here.
    cancelReload();
    firstRead_->cancel();
    // The previous load's records are read over in place.
    model_->reloadTasks([](const TaskForest::RecordSource& next) { return Store().loadTasksInto(next); });
    // The rows come in the manual order; a column the user sorted by (its
    // arrow on the header) orders them again.
    if (sortColumn_ != TaskRowRules::Order) model_->sortTree(sortColumn_, sortOrder_);
    // As a click on the box: the filter applies and the box is stored.
    setShowCompletedBox(completedBox());
    Q_EMIT tasksReloaded();
}

void TasksPage::refreshTask(int id)
{
    // The task is always read afresh and the result decides: no row removes the node, an unknown
    // id adds one, a known id updates it. Callers need not know which of these applies.
    const std::optional<TaskRow> row = Store().loadTask(id);
    TaskForest& forest = model_->forest();
    if (!row) {
        // The task is gone from the account: its node goes, its subtasks
        // (when they still exist) take its place.
        if (forest.contains(id)) {
            model_->removeTaskKeepingChildren(id);
            Q_EMIT taskRemoved(id);
        }
        return;
    }
    if (!forest.contains(id)) {
        // A task whose parent is not in the tree, or that names itself as parent, goes to the top
        // level. With id 7 and parentId 7 it would otherwise hang under itself, and walks up to
        // the root would not end.
        const int parent = row->parentId != id && forest.contains(row->parentId) ? row->parentId : TaskForest::RootId;
        model_->addTask(*row, parent);
    } else {
        model_->updateTask(*row);
    }
    // The refreshed task is shown or hidden by the filter in force.
    forest.node(id)->hidden = !TaskForest::passesFilter(*forest.task(id), treeCompletedMode_, completedBox(), Clock::today());
    syncHidden(id);
    Q_EMIT taskRefreshed(id);
}

bool TasksPage::findTaskNode(int id) const { return model_->forest().contains(id); }

void TasksPage::onTaskChanged(int id, bool inserted, bool deleted)
{
    if (ownWrites_ > 0 || !Db().isOpen()) return;
    if (deleted) {
        removeTaskFromLists(id);
        return;
    }
    // Asked before refreshTask, which adds the node. Only a task that was really missing is
    // revealed; an insert notice for one already shown must not move the user's selection.
    const bool isNew = !model_->forest().contains(id);
    refreshTask(id);
    if (inserted && isNew && model_->forest().contains(id)) revealNewTask(id);
}

// Chooses the cheapest way to take a batch. A read under way is only told to read again; up to 200
// notices are taken one by one; from 201 to 20000 addNewTasks is tried; beyond that, or when it
// declines, the tree is reloaded.
void TasksPage::applyBatch(const QList<PendingTaskNotice>& notices)
{
    if (ownWrites_ > 0 || !Db().isOpen()) return;
    // The first load reads the tree again once it is in place.
    if (firstRead_->running()) {
        firstRead_->noteChange();
        return;
    }
    if (reload_) {
        // With a reload running this call starts nothing new but marks it stale, so another one
        // follows it.
        reloadKeepingPlace();
        return;
    }
    if (notices.size() > kTaskBatchRowsReadAlone) {
        // New tasks alone (an import) are read by themselves and put in
        // place; any other large batch reads the tree again.
        if (notices.size() > kTaskBatchRowsAddedAtOnce || !addNewTasks(notices)) reloadKeepingPlace();
        return;
    }
    // The flag is set while the signals of this batch go out and gets its former value back
    // however the function is left.
    const QScopedValueRollback batch(applyingBatch_, true);
    for (const PendingTaskNotice& n : notices) {
        if (n.deleted) removeTaskFromLists(n.id);
        else refreshTask(n.id);
    }
}

// Takes a batch made up of new tasks only. False sends the caller to a full reload; up to the call
// of model_->addTasks the tree is unchanged, so declining costs no more than the reading.
bool TasksPage::addNewTasks(const QList<PendingTaskNotice>& notices)
{
    const TaskForest& forest = model_->forest();
    QSet<int> ids;
    ids.reserve(notices.size());
    // The lowest and highest id bound the range to be read. With 300 new ids the span may be up to
    // 2 x 300 + 1000 = 1600 rows; one more and the tree is reloaded instead. The span is worked
    // out in 64 bits, since the difference of two ints can overflow.
    int low = INT_MAX, high = INT_MIN;
    for (const PendingTaskNotice& n : notices) {
        // One update, deletion or known id is enough to decline, because this way can only add
        // nodes.
        if (!n.inserted || n.deleted || forest.contains(n.id)) return false;
        ids.insert(n.id);
        low = std::min(low, n.id);
        high = std::max(high, n.id);
    }
    // New ids lie together; ones spread among the old are read with the tree.
    if (qint64(high) - low + 1 > 2 * qint64(ids.size()) + 1000) return false;
    QVector<TaskRow> tasks;
    tasks.reserve(ids.size());
    TaskLoad load(Db(), low, high);
    load.step(std::numeric_limits<int>::max(), [&tasks]() -> TaskRow& { return tasks.emplace_back(); });
    if (load.failed()) return false;
    // The range can hold tasks that the batch did not name. They are dropped, as they may be in
    // the tree already.
    tasks.removeIf([&ids](const TaskRow& t) { return !ids.contains(t.id); });
    QVector<int> added;
    added.reserve(tasks.size());
    // The ids are noted before the rows are moved into the model, since tasks is not to be used
    // after that.
    for (const TaskRow& t : std::as_const(tasks)) added.append(t.id);
    // The row at the top stays there when rows come in above it.
    const int top = TaskTreeModel::idOf(tasktreelist_->indexAt(QPoint(0, 0)));
    if (!model_->addTasks(std::move(tasks))) return false;
    // A column's order is in force while the move buttons are off.
    if (!sbTaskUp_->isEnabled()) model_->sortTree(sortColumn_, sortOrder_);
    const QScopedValueRollback batch(applyingBatch_, true);
    const QDate today = Clock::today();
    const bool box = completedBox();
    for (int id : std::as_const(added)) {
        // The node is looked up after adding and sorting. Its flag follows the same filter as in
        // refreshTask, and only hidden ones need a call to the view, because new rows start out
        // shown.
        TaskForest::Node* n = model_->forest().node(id);
        n->hidden = !TaskForest::passesFilter(n->task, treeCompletedMode_, box, today);
        if (n->hidden) syncHidden(id);
        Q_EMIT taskRefreshed(id);
    }
    if (const QModelIndex i = model_->indexOf(top); i.isValid()) tasktreelist_->scrollTo(i, QAbstractItemView::PositionAtTop);
    return true;
}

void TasksPage::reloadKeepingPlace()
{
    // At most one reload runs at a time. A further request only marks it stale, and finishReload
    // then starts the next, so many changes in a row end in one more read.
    if (reload_) {
        reload_->stale = true;
        return;
    }
    if (!Db().isOpen()) return;
    reload_ = std::make_unique<TreeReload>(Db());
    setCursor(Qt::BusyCursor);
    // The reading begins in a later turn of the event loop, so the code that reported the change
    // returns first.
    QTimer::singleShot(0, this, &TasksPage::continueReload);
}

void TasksPage::cancelReload()
{
    if (!reload_) return;
    // Freeing a large forest takes time, so a worker does it. A turn already queued finds reload_
    // empty and returns.
    ReleaseOnWorker(std::move(reload_->forest));
    reload_.reset();
    unsetCursor();
}

void TasksPage::continueReload()
{
    if (!reload_) return;
    TreeReload& job = *reload_;
    // Once every task is read: a turn links them into their forest, the
    // next shows it.
    if (job.linked) {
        finishReload();
        return;
    }
    if (job.read) {
        // After a failed read no record is linked, so the tree ends up empty and not with part of
        // the tasks.
        job.forest->linkRecords(job.load.failed() ? 0 : job.placed);
        job.linked = true;
    } else {
        // Each turn reads at least one step, and further ones until 100 ms have gone by or the
        // tasks are all read.
        QElapsedTimer clock;
        clock.start();
        const ReadBound bound("a turn of the task page's reload over turns");
        while (!job.read && clock.elapsed() < kTaskReloadMsPerTurn) job.read = job.step(kTaskReloadRowsPerStep);
    }
    QTimer::singleShot(0, this, &TasksPage::continueReload);
}

void TasksPage::finishReload()
{
    // The job leaves reload_ before anything else happens. The signals below then see no reload
    // running, and the call at the end starts a new one where it would otherwise only mark this
    // one stale.
    const std::unique_ptr<TreeReload> job = std::move(reload_);
    unsetCursor();
    const TaskForest& forest = model_->forest();
    // What the user sees is written down as task ids, not as indexes: the swap resets the model,
    // which makes indexes invalid and clears selection and open nodes.
    const int current = TaskTreeModel::idOf(tasktreelist_->currentIndex());
    const QVector<int> selected = selectedIds();
    QVector<int> opened;
    forest.forEachNode([&](int id, const TaskForest::Node&) {
        // Only nodes with children are asked, as a leaf has nothing to open.
        if (!forest.childrenOf(id).isEmpty() && tasktreelist_->isExpanded(model_->indexOf(id))) opened.append(id);
    });
    const int top = TaskTreeModel::idOf(tasktreelist_->indexAt(QPoint(0, 0)));
    const int across = tasktreelist_->horizontalScrollBar()->value();
    // A column's order is in force while the move buttons are off.
    const bool byColumn = !sbTaskUp_->isEnabled();

    // The tasks read take the place of the tree's in one reset; the old
    // tree is freed on a worker.
    model_->swapForest(*job->forest);
    ReleaseOnWorker(std::move(job->forest));
    setShowCompletedBox(completedBox());
    Q_EMIT tasksReloaded();
    if (byColumn) model_->sortTree(sortColumn_, sortOrder_);
    // The view lays out once, when it is next asked where a row stands.
    for (int id : std::as_const(opened)) tasktreelist_->expand(model_->indexOf(id));
    QItemSelection selection;
    for (int id : selected) {
        // A task that went away during the reload has no index and drops out of the selection. The
        // others are selected from column 0 to the last, the way a click selects whole rows.
        const QModelIndex i = model_->indexOf(id);
        if (i.isValid()) selection.select(i, i.siblingAtColumn(TaskRowRules::ColumnCount - 1));
    }
    QItemSelectionModel* picked = tasktreelist_->selectionModel();
    // Setting the current index would scroll the view to it. Automatic scrolling is off for that
    // moment, so the row that was at the top can be put back there afterwards.
    const bool autoScroll = tasktreelist_->hasAutoScroll();
    tasktreelist_->setAutoScroll(false);
    picked->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the focus alone; the selection restored just before stays.
    if (const QModelIndex i = model_->indexOf(current); i.isValid()) picked->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    tasktreelist_->setAutoScroll(autoScroll);
    if (const QModelIndex i = model_->indexOf(top); i.isValid()) tasktreelist_->scrollTo(i, QAbstractItemView::PositionAtTop);
    tasktreelist_->horizontalScrollBar()->setValue(across);
    Q_EMIT tasksRefreshed();
    // Changes that came while the rows were read may be missing from them, so the reading starts
    // over.
    if (job->stale) reloadKeepingPlace();
}

void TasksPage::revealNewTask(int id)
{
    const TaskForest& forest = model_->forest();
    // The ancestors are opened even while another page is in front, so the task can be seen once
    // the user turns to the tree.
    for (int p = forest.parentOf(id); p != TaskForest::RootId; p = forest.parentOf(p)) tasktreelist_->expand(model_->indexOf(p));
    // Selection and scrolling are left alone when the tree is not the page being worked on.
    if (pages_->currentWidget() != treePage_) return;
    const QModelIndex i = model_->indexOf(id);
    tasktreelist_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tasktreelist_->scrollTo(i);
}

void TasksPage::removeTaskFromLists(int id)
{
    // The lists drop the task in any case, while the node stays as long as the account still holds
    // the task. Subtasks move up in its place and are not removed with it.
    Q_EMIT taskRemoved(id);
    if (model_->forest().contains(id) && !Store().taskExists(id)) model_->removeTaskKeepingChildren(id);
}

bool TasksPage::deleteTaskNode(int id)
{
    const TaskForest& forest = model_->forest();
    if (!forest.contains(id)) return false;
    QVector<int> ids{id};
    // The subtree is collected while the nodes still exist, for both the store and the signals
    // below.
    ids += forest.descendants(id);
    const OwnWriteScope own(this);
    // The store comes first: when it fails, the tree stays as it is and still agrees with the
    // account.
    if (!Store().deleteTasks(ids)) return false;
    model_->removeTask(id);
    for (int gone : std::as_const(ids)) Q_EMIT taskRemoved(gone);
    return true;
}

void TasksPage::showTaskInTree(int id)
{
    const TaskForest& forest = model_->forest();
    if (!forest.contains(id)) return;
    // Climbs to the top-level ancestor, since opening from there makes each row on the way to the
    // task visible.
    int top = id;
    while (forest.parentOf(top) != TaskForest::RootId) top = forest.parentOf(top);
    tasktreelist_->clearSelection();
    tasktreelist_->expandRecursively(model_->indexOf(top));
    const QModelIndex i = model_->indexOf(id);
    tasktreelist_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pages_->setCurrentWidget(treePage_);
    tasktreelist_->scrollTo(i);
}

// Boxes already ticked stay as they are; the switch is read at the next tick.
void TasksPage::setAutoCheckSubtasks(bool on) { autoCheck_ = on; }

// ---------------------------------------------------------------- filter

bool TasksPage::completedBox() const { return chHideCompletedTasks_->isChecked(); }

void TasksPage::setCompletedMode(int mode)
{
    showCompletedMode(modeGroup_, mode, chHideCompletedTasks_);
    // Picking a mode also ticks the box, as the mode has to take effect at once. setChecked does
    // not emit clicked, so the filter runs just once, below.
    chHideCompletedTasks_->setChecked(true);
    treeCompletedMode_ = mode;
    applyFilter();
    // Stores showtype and showstate. CheckBox1 is not written here, but readSettings lets
    // showstate win over it.
    writeFilterSettings();
}

void TasksPage::setShowCompletedBox(bool on)
{
    chHideCompletedTasks_->setChecked(on);
    applyFilter();
    // Every load comes here: the settings are written only when they change.
    IniFile ini(ConfigIniPath());
    const QString box = QStringLiteral("CheckBox1"), state = QStringLiteral("showstate");
    // Both keys must exist and agree before writing is skipped; a missing key could read as the
    // wanted value by default and would then never be stored.
    if (ini.valueExists(kTask, box) && ini.readBool(kTask, box) == on && ini.valueExists(kTask, state) &&
        ini.readBool(kTask, state) == on)
        return;
    ini.writeBool(kTask, box, on);
    ini.writeBool(kTask, state, on);
}

void TasksPage::applyFilter()
{
    // The forest works out the flag of each node first, then syncAllHidden brings the view into
    // line.
    model_->forest().applyFilter(treeCompletedMode_, completedBox(), Clock::today());
    syncAllHidden();
}

void TasksPage::syncHidden(int id)
{
    const TaskForest::Node* n = model_->forest().node(id);
    if (!n) return;
    const QModelIndex i = model_->indexOf(id);
    // The view is told only of a real change, because setRowHidden makes it lay out its rows
    // again.
    if (tasktreelist_->isRowHidden(i.row(), i.parent()) != n->hidden) {
        tasktreelist_->setRowHidden(i.row(), i.parent(), n->hidden);
        // From now on a row is hidden, so later passes must visit the shown nodes too, as some may
        // have to be brought back.
        if (n->hidden) treeHidesNoRow_ = false;
    }
}

void TasksPage::syncAllHidden()
{
    const TaskForest& forest = model_->forest();
    // With no row hidden yet (a load), only the rows to hide need a visit.
    const bool onlyHidden = treeHidesNoRow_;
    // The flag was copied beforehand because syncHidden clears the member at the first row it
    // hides; read directly, it would make the rest of this walk visit every node.
    forest.forEachNode([&](int id, const TaskForest::Node& n) {
        if (!onlyHidden || n.hidden) syncHidden(id);
    });
}

// ---------------------------------------------------------------- completion

bool TasksPage::onUserCheck(int id, Qt::CheckState state)
{
    TaskForest& forest = model_->forest();
    // A box that already has the wanted state is no change, so nothing is asked or written.
    if (!forest.contains(id) || forest.node(id)->check == state) return false;
    // Only the row last pressed, or the one completeFocused names, is asked about. The id is
    // cleared before the question, so it serves for one tick.
    if (state == Qt::Checked && id == pressedId_) {
        pressedId_ = TaskForest::RootId;
        if (!MsgBox::ask(this, QStringLiteral("是否确认该任务已完成？"))) return false;
    }
    // The forest changes its boxes here already, those of related tasks too when autoCheck_ is on,
    // and returns what it changed. From this point a failure has to be undone.
    const QVector<TaskForest::CheckChange> changes = forest.setCheck(id, state, autoCheck_);
    if (changes.isEmpty()) return false;
    const OwnWriteScope own(this);

    // Checked boxes complete their tasks. A box that was unchecked by the
    // user, or followed its parent, reopens its task; a parent whose box
    // follows its children is reopened only when it was completed.
    QVector<TaskCompletion> writes;
    for (const TaskForest::CheckChange& c : changes) {
        // For example, unticking a subtask of a completed task writes two reopenings: the subtask
        // as the direct change, and the parent because it was completed. A parent that was still
        // open gets no write.
        if (c.to == Qt::Checked) writes.append({c.id, true});
        else if (c.direct || forest.task(c.id)->isCompleted()) writes.append({c.id, false});
    }
    if (!Store().setCompletion(writes)) {
        // Undone from last to first, so that a task listed more than once ends with the state it
        // had before the tick.
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) forest.node(it->id)->check = it->from;
        for (const TaskForest::CheckChange& c : changes) model_->rowChanged(c.id);
        return false;
    }
    pressedId_ = TaskForest::RootId;
    bool anyCompleted = false;
    for (const TaskForest::CheckChange& c : changes) model_->rowChanged(c.id);
    for (const TaskCompletion& w : std::as_const(writes)) {
        anyCompleted = anyCompleted || w.completed;
        // The notices of the page's own writes are dropped, so it reads the written tasks again
        // itself to show what was stored.
        refreshTask(w.id);
    }
    // refreshTask settles only the one task it reads, so after a completion the filter is run over
    // the whole forest.
    if (anyCompleted) applyFilter();
    Gtd::RefreshCurrentTab();
    return true;
}

void TasksPage::completeFocused()
{
    const QModelIndex i = tasktreelist_->currentIndex();
    if (!i.isValid()) return;
    // Naming the row as pressed makes this command ask the same question as a click on the box.
    pressedId_ = TaskTreeModel::idOf(i);
    model_->setData(i.siblingAtColumn(0), int(Qt::Checked), Qt::CheckStateRole);
}

// ---------------------------------------------------------------- commands

int TasksPage::focusedIdOfShownPage() const
{
    QWidget* page = pages_->currentWidget();
    if (page == treePage_) {
        const int id = focusedId();
        return id == TaskForest::RootId ? 0 : id;
    }
    if (!page) return 0;
    // The page's list that has the focus, else its first shown list.
    QAbstractItemView* list = nullptr;
    // The first visible list is taken, and a later one replaces it only when it has the focus.
    // Without any focus the first therefore stays.
    for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>()) {
        if (!v->isVisible()) continue;
        if (!list || v->hasFocus()) list = v;
    }
    const QModelIndex i = list ? list->currentIndex().siblingAtColumn(0) : QModelIndex();
    return i.isValid() ? i.data(TaskItemRoles::TaskIdRole).toInt() : 0;
}

int TasksPage::focusedId() const
{
    const QModelIndex i = tasktreelist_->currentIndex();
    return i.isValid() ? TaskTreeModel::idOf(i) : TaskForest::RootId;
}

QVector<int> TasksPage::selectedIds() const
{
    QSet<int> chosen;
    // The set is only for looking up; the result takes its order from the walk over the forest, so
    // it does not depend on the order in which the user clicked.
    for (const QModelIndex& i : tasktreelist_->selectionModel()->selectedRows(0)) chosen.insert(TaskTreeModel::idOf(i));
    QVector<int> ids;
    if (chosen.isEmpty()) return ids;
    for (int id : model_->forest().treeOrder())
        if (chosen.contains(id)) ids.append(id);
    return ids;
}

void TasksPage::deleteSelected()
{
    // The list pages get the first chance. Only when they did not take the command does it go on
    // to the tree's selection.
    if (listPages_ && listPages_->deleteSelectedRows()) return;
    const QVector<int> selected = selectedIds();
    if (selected.isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的任务数据以及与之有关的所有数据吗？"))) return;
    deleteTaskNodes(selected);
}

// Deletes whole subtrees, each just once. With 2 under 1 and 3 under 2, selecting 1 and 3 leaves 1
// as the only top with the tree 1, 2, 3; task 3 is skipped because an ancestor is chosen.
bool TasksPage::deleteTaskNodes(const QVector<int>& selected)
{
    const TaskForest& forest = model_->forest();
    // A selected task under another selected task goes with it.
    const QSet<int> chosen(selected.cbegin(), selected.cend());
    QVector<int> tops, ids;
    QVector<QVector<int>> trees;
    for (int id : selected) {
        if (!forest.contains(id)) continue;
        bool under = false;
        for (int p = forest.parentOf(id); p != TaskForest::RootId && !under; p = forest.parentOf(p)) under = chosen.contains(p);
        if (under) continue;
        QVector<int> tree{id};
        tree += forest.descendants(id);
        tops.append(id);
        ids += tree;
        trees.append(std::move(tree));
    }
    if (tops.isEmpty()) return false;
    const OwnWriteScope own(this);
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(trees.size()),
                                                      [this, &trees](int i) { return Store().deleteTasks(trees[i]); });
    if (done == SelectionWorkResult::Failed) MsgBox::warn(this, QStringLiteral("删除失败！"));
    if (done != SelectionWorkResult::Done) return false;
    // The nodes go only after the work has ended as Done. Removing a top takes its subtree along,
    // while the lists are told of every single task, since they may show subtasks on their own.
    for (int id : std::as_const(tops)) model_->removeTask(id);
    for (int id : std::as_const(ids)) Q_EMIT taskRemoved(id);
    return true;
}

void TasksPage::copyInternalLinks()
{
    QVector<QPair<int, QString>> links;
    for (int id : selectedIds()) links.append({id, TaskStore::wholeSubject(*model_->forest().task(id))});
    const QString text = TaskStore::internalLinkText(links);
    // With nothing to copy the clipboard keeps what it holds.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TasksPage::moveFocused(ViewCommand command)
{
    const int id = focusedId();
    if (id == TaskForest::RootId) return;
    TaskForest& forest = model_->forest();
    // Noted before the move, because afterwards the forest gives only the new row.
    const int oldRow = forest.rowOf(id);
    std::optional<TaskForest::MoveResult> result;
    QString kind;
    // The change runs inside restructure because the forest alone does not tell the view that rows
    // have moved; the model does that around the call.
    model_->restructure([&] {
        switch (command) {
        case ViewCommand::MoveOut: result = forest.moveOut(id); kind = QStringLiteral("left"); break;
        case ViewCommand::MoveIn: result = forest.moveIn(id); kind = QStringLiteral("right"); break;
        case ViewCommand::MoveUp: result = forest.moveUp(id); kind = QStringLiteral("up"); break;
        case ViewCommand::MoveDown: result = forest.moveDown(id); kind = QStringLiteral("down"); break;
        default: break;
        }
    });
    // Without a result the task did not move, and the record of the last move stays as it was.
    if (!result) return;
    moveKind_ = kind;
    moveOldIndex_ = oldRow;
    applyMove(result);
}

void TasksPage::dropOn(int targetId, TaskForest::DropPosition position)
{
    moveKind_ = QStringLiteral("Drag");
    const int id = focusedId();
    // The task that moves is the focused one, not the whole selection.
    if (id == TaskForest::RootId || !model_->forest().contains(targetId)) return;
    std::optional<TaskForest::MoveResult> result;
    model_->restructure([&] { result = model_->forest().drop(id, targetId, position); });
    if (result) applyMove(result);
}

void TasksPage::applyMove(const std::optional<TaskForest::MoveResult>& result)
{
    {
        // The block ends the scope right after the write, so notices count again before the view
        // is touched. Both callers have checked that result holds a value.
        const OwnWriteScope own(this);
        Store().savePositions(result->writes);
    }
    if (result->expandId != TaskForest::RootId) tasktreelist_->expandRecursively(model_->indexOf(result->expandId));
    const QModelIndex moved = model_->indexOf(result->id);
    // Moves the focus back to the task without changing the selection.
    tasktreelist_->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::NoUpdate);
    tasktreelist_->scrollTo(moved);
}

void TasksPage::setMoveButtonsEnabled(bool on)
{
    // The state of these buttons also records which order is in force: addNewTasks and
    // finishReload read sbTaskUp_ to decide whether to sort by column again.
    for (QToolButton* b : {sbTaskLeft_, sbTaskRight_, sbTaskUp_, sbTaskDown_}) b->setEnabled(on);
}

void TasksPage::manualSort()
{
    // Order is the hidden column of the manual order. Loads and reloads that find it here leave
    // the rows as they were read.
    sortColumn_ = TaskRowRules::Order;
    tasktreelist_->header()->setSortIndicator(sortColumn_, sortOrder_);
    setMoveButtonsEnabled(true);
    model_->sortTree(sortColumn_, sortOrder_);
}

void TasksPage::sortByColumn(int column)
{
    // A second click on the same column turns the direction round, while another column keeps the
    // current one: descending by one column and then a click on another gives descending by that
    // one.
    if (column == sortColumn_)
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        sortColumn_ = column;
    tasktreelist_->header()->setSortIndicator(sortColumn_, sortOrder_);
    // Moving up or down has no meaning while a column decides the order; manualSort switches the
    // buttons on again.
    setMoveButtonsEnabled(false);
    model_->sortTree(sortColumn_, sortOrder_);
}

void TasksPage::showPopup(const QPoint& pos)
{
    // The commands are brought up to date before the menu opens, as it shows the same actions as
    // the toolbar.
    updateEditorCommands();
    taskPopupMenu_->popup(tasktreelist_->viewport()->mapToGlobal(pos));
}

// Goes through the registered opener, so the page does not need to know the editor window. Id 0
// asks for a new task and parent 0 for the top level.
void TasksPage::openEditor(int taskId, int parentId) { Tasks::OpenTaskEditor(taskId, parentId); }

// Takes the same way as a click, so the filter runs and the new state is stored.
void TasksPage::toggleShowCompletedBox() { setShowCompletedBox(!completedBox()); }

void TasksPage::pressNewSubtask()
{
    // Triggering the action, and not openEditor, keeps its rule for choosing the parent task.
    if (actNewSub_->isEnabled()) actNewSub_->trigger();
}
