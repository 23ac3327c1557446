/*
 * Adds the to-do page, the delegated page and the details panel to a task view and keeps them in
 * step with its tree. The view's signals drive the follow methods, and the current row of the tree
 * or of a list decides what the details panel shows. One context menu serves the lists, the review
 * list included, and its commands act on the list it was last opened on. The task records are
 * those of the tree model's forest; changes go through the store or the view. The functions in
 * Tasks at the end reach the current pages object through one shared pointer.
 */
#include "tasks/TaskListPages.h"
#include "tasks/TaskScheduleCommand.h"

#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "tasks/DelegatedListPage.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskCsvExport.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskHelpMenu.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskListLook.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// A QPointer turns null by itself when the pages object is deleted, so the entry points in Tasks
// need only test it before use.
QPointer<TaskListPages>& currentPages()
{
    static QPointer<TaskListPages> p;
    return p;
}

// The tab is a plain wrapper around the panel. The panel can thus be lent out and put back while
// the tab keeps its place among the pages.
QWidget* makeTab(QWidget* parent, const QString& name, QWidget* panel)
{
    auto* tab = new QWidget(parent);
    tab->setObjectName(name);
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(panel);
    return tab;
}

} // namespace

TaskListPages* TaskListPages::current() { return currentPages(); }

// The order of the steps matters: the panels must exist before placeWidgets moves them into tabs,
// and readSettings and the connections need the list widgets. The print sources at the end are
// keyed by the tabs that placeWidgets makes.
TaskListPages::TaskListPages(TasksPage* view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("taskListPages"));
    currentPages() = this;

    // The forest is looked up through the view's model at each call, so the pages keep no pointer
    // to it.
    auto forest = [this]() -> const TaskForest* { return &view_->model()->forest(); };

    todo_ = new TodoListPage;
    todo_->forestSource = forest;
    delegated_ = new DelegatedListPage;
    delegated_->forestSource = forest;
    details_ = new TaskDetailsPanel;

    buildListMenu();
    placeWidgets();
    readSettings();

    connect(view_, &TasksPage::tasksReloaded, this, &TaskListPages::onReloaded);
    connect(view_, &TasksPage::taskRefreshed, this, &TaskListPages::onRefreshed);
    // The flag is cleared as it is read. A batch that refreshed 50 tasks makes the to-do list
    // follow once, and a batch that set no flag costs nothing.
    connect(view_, &TasksPage::tasksRefreshed, this, [this] {
        if (std::exchange(todoBehindBatch_, false) && todo_) todo_->followTree(true);
    });
    connect(view_, &TasksPage::taskRemoved, this, &TaskListPages::onRemoved);
    connect(view_->tree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // When the tree loses its current row, the details shown stay as they are.
                if (current.isValid()) showDetailsOf(TaskTreeModel::idOf(current));
            });
    for (TodoListView* list : {todo_->listWidget(), delegated_->listWidget()}) {
        connect(list, &TodoListView::currentTaskChanged, this, &TaskListPages::showDetailsOf);
        connect(list, &TodoListView::deleteRequested, this, [this, list] { deleteRows(list, false); });
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            popupListMenu(list, list->viewport()->mapToGlobal(pos));
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [](const QModelIndex& i) {
            const int id = i.data(TaskItemRoles::TaskIdRole).toInt();
            if (id > 0) Tasks::OpenTaskEditor(id, 0);
        });
    }
    // The review list shares the lists' menu and the Delete key; its task
    // rows (not its group headers) show in the details panel too.
    if (QAbstractItemView* review = reviewList()) {
        connect(review->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            if (current.isValid()) showDetailsOf(current.siblingAtColumn(0).data(TaskItemRoles::TaskIdRole).toInt());
        });
        connect(review, &QWidget::customContextMenuRequested, this, [this, review](const QPoint& pos) {
            popupListMenu(review, review->viewport()->mapToGlobal(pos));
        });
        // The Delete key of this list arrives through eventFilter, where the other two lists send
        // deleteRequested.
        review->installEventFilter(this);
    }
    connect(view_->pages(), &QTabWidget::currentChanged, this, [this](int) {
        if (view_->pages()->currentWidget() == todoTab_) todo_->rebuild();
    });
    // Lets eventFilter apply the look again whenever the view is shown, so that changed row
    // heights, fonts and colours reach the lists.
    view_->installEventFilter(this);

    // Each page prints its own rows; while the view is hidden (its to-do
    // list shown by the today page) the to-do list prints.
    auto todoRows = [this] { return todo_ ? printRowsOf(todo_->list()) : QVector<TaskRow>(); };
    view_->setPrintSource(todoTab_, todoRows);
    view_->setHiddenPrintSource(todoRows);
    view_->setPrintSource(delegatedTab_, [this] { return delegated_ ? printRowsOf(delegated_->list()) : QVector<TaskRow>(); });
}

QAbstractItemView* TaskListPages::reviewList() const
{
    return view_->reviewPage() ? view_->reviewPage()->list() : nullptr;
}

// Copies the records out of the list's model. An index whose id has no task there yields nothing
// instead of a record, and a null list gives no rows.
QVector<TaskRow> TaskListPages::printRowsOf(const TodoListView* list)
{
    if (!list) return {};
    const TodoListModel* model = list->listModel();
    return TaskPrint::collectRows(list, [model](const QModelIndex& i) -> std::optional<TaskRow> {
        const TaskRow* t = model->task(TodoListModel::idOf(i));
        if (!t) return std::nullopt;
        return *t;
    });
}

// A panel still inside the view is left to Qt's deletion of child widgets. One lent out has
// another parent or none, so it is deleted here, unless it is gone already and its pointer is
// null.
TaskListPages::~TaskListPages()
{
    // Borrowed panels go with the task view, wherever they are shown.
    for (QWidget* panel : {static_cast<QWidget*>(todo_.data()), static_cast<QWidget*>(delegated_.data())})
        if (panel && !view_->isAncestorOf(panel)) delete panel;
}

void TaskListPages::placeWidgets()
{
    QTabWidget* pages = view_->pages();
    todoTab_ = makeTab(pages, QStringLiteral("TabSheet2"), todo_);
    delegatedTab_ = makeTab(pages, QStringLiteral("TabSheet3"), delegated_);
    // Indexes 1 and 2 put the two tabs right behind the page at 0 and move later pages back.
    pages->insertTab(1, todoTab_, QStringLiteral("待办事项"));
    pages->insertTab(2, delegatedTab_, QStringLiteral("委派事项"));

    // The details panel at the right of the pages, behind a splitter.
    splitter_ = new QSplitter(Qt::Horizontal, view_);
    splitter_->setObjectName(QStringLiteral("detailsSplitter"));
    if (auto* layout = qobject_cast<QBoxLayout*>(view_->layout())) {
        // The place is read before the removal, as the layout no longer knows the pages
        // afterwards. If they were not in it, the splitter goes to the end.
        const int at = layout->indexOf(pages);
        layout->removeWidget(pages);
        layout->insertWidget(at < 0 ? layout->count() : at, splitter_, 1);
    }
    splitter_->addWidget(pages);
    splitter_->addWidget(details_);
    // Extra width goes to the pages; with factor 0 the details panel keeps its width when the
    // window grows.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({800, 380});

    // 保存 of the toolbar stores the details.
    actSave_ = new QAction(QStringLiteral("保存"), view_);
    actSave_->setObjectName(QStringLiteral("systool02"));
    connect(actSave_, &QAction::triggered, details_, &TaskDetailsPanel::saveDetails);
    if (auto* bar = view_->findChild<QToolBar*>(QStringLiteral("ToolBar1"))) {
        QAction* del = view_->findChild<QAction*>(QStringLiteral("delToolButton"));
        // 保存 goes directly before the delete button if the toolbar holds that button, otherwise to
        // its end.
        if (del && bar->actions().contains(del)) bar->insertAction(del, actSave_);
        else bar->addAction(actSave_);
    }
}

void TaskListPages::readSettings()
{
    IniFile ini(ConfigIniPath());
    // The keys "1" and "2" must be the same as in saveLayout, or a list would open with the other
    // list's columns.
    todo_->listWidget()->readColumnLayout(QStringLiteral("1"));
    delegated_->listWidget()->readColumnLayout(QStringLiteral("2"));
    todo_->setOrderByIndex(ini.readInteger(QStringLiteral("TASK"), QStringLiteral("OrderByIndex"), 0));
    applyLook();
}

void TaskListPages::applyLook()
{
    const TaskListLook look = CurrentTaskListLook();
    todo_->listWidget()->applyLook(look);
    delegated_->listWidget()->applyLook(look);
}

bool TaskListPages::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Show) applyLook();
    // The event type is tested first, so the review list is looked up for key presses only.
    if (event->type() == QEvent::KeyPress && watched == reviewList()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Delete is taken and consumed; with Shift or Ctrl held, the key goes on to
        // the list.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteRows(reviewList(), false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Builds the menu once. The handlers look up the list and its focused row when they are triggered,
// not here, so the same actions work for whichever list popupListMenu recorded.
void TaskListPages::buildListMenu()
{
    listMenu_ = new QMenu(view_);
    listMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const QString& name, const QString& text) {
        QAction* a = listMenu_->addAction(text);
        a->setObjectName(name);
        return a;
    };
    actShowInTree_ = add(QStringLiteral("showInTreeItem"), QStringLiteral("查看所在任务树"));
    sixPointMenu_ = listMenu_->addMenu(QStringLiteral("六点优先工作"));
    sixPointMenu_->setObjectName(QStringLiteral("sixPointMenu"));
    static const char* const ranks[] = {"第一优先", "第二优先", "第三优先", "第四优先", "第五优先", "第六优先"};
    for (int r = 1; r <= 6; ++r) {
        QAction* a = sixPointMenu_->addAction(QString::fromUtf8(ranks[r - 1]));
        a->setData(r);
        connect(a, &QAction::triggered, this, [this, r] { setSixPointRank(r); });
    }
    sixPointMenu_->addSeparator();
    QAction* cancel = sixPointMenu_->addAction(QStringLiteral("取消"));
    // -1 is what a record holds when it has no rank; setSixPointRank takes a rank below 1 as the
    // wish to clear it.
    cancel->setData(-1);
    connect(cancel, &QAction::triggered, this, [this] { setSixPointRank(-1); });
    listMenu_->addSeparator();
    actEdit_ = add(QStringLiteral("listEditItem"), QStringLiteral("编辑"));
    actNew_ = add(QStringLiteral("listNewItem"), QStringLiteral("新任务"));
    actNewSub_ = add(QStringLiteral("listNewSubItem"), QStringLiteral("新子任务"));
    actDone_ = add(QStringLiteral("listDoneItem"), QStringLiteral("已完成"));
    listMenu_->addSeparator();
    actCopyLink_ = add(QStringLiteral("listCopyLinkItem"), QStringLiteral("复制链接地址"));
    actDelete_ = add(QStringLiteral("listDeleteItem"), QStringLiteral("删除"));
    listMenu_->addSeparator();
    actSaveAs_ = add(QStringLiteral("listSaveAsItem"), QStringLiteral("另存为..."));
    QAction* toSchedule = add(QStringLiteral("N46"), QStringLiteral("另存为日程"));
    QAction* convertToSchedule = add(QStringLiteral("N60"), QStringLiteral("转换为日程"));
    connect(toSchedule, &QAction::triggered, this, [this] {
        // A group header (negative id) finds no task: the command says so.
        const int id = focusedIdOf(menuList_);
        if (id != 0) SaveTaskAsScheduleItem(view_, id, false);
    });
    connect(convertToSchedule, &QAction::triggered, this, [this] {
        const int id = focusedIdOf(menuList_);
        if (id != 0) SaveTaskAsScheduleItem(view_, id, true);
    });
    actExportData_ = add(QStringLiteral("N45"), QStringLiteral("导出当前窗口数据"));
    listMenu_->addSeparator();
    AddTaskListHelpMenu(listMenu_);

    connect(actShowInTree_, &QAction::triggered, this, [this] {
        const int id = focusedIdOf(menuList_);
        if (id > 0) view_->showTaskInTree(id);
    });
    connect(actEdit_, &QAction::triggered, this, [this] {
        const int id = focusedIdOf(menuList_);
        if (id > 0) Tasks::OpenTaskEditor(id, 0);
    });
    connect(actNew_, &QAction::triggered, this, [] { Tasks::OpenTaskEditor(0, 0); });
    connect(actNewSub_, &QAction::triggered, this, [this] {
        const int id = focusedIdOf(menuList_);
        // The focused task becomes the parent only if the tree has it. Otherwise the editor opens
        // with parent 0, just as for 新任务.
        Tasks::OpenTaskEditor(0, id > 0 && view_->findTaskNode(id) ? id : 0);
    });
    connect(actDone_, &QAction::triggered, this, [this] { completeFocusedRow(menuList_); });
    connect(actCopyLink_, &QAction::triggered, this, [this] {
        if (!menuList_) return;
        QVector<QPair<int, QString>> links;
        const TaskForest& forest = view_->model()->forest();
        for (int id : selectedIdsOf(menuList_)) {
            // Selected tasks without a record in the forest are left out. If no link text results,
            // the clipboard keeps what it had.
            if (const TaskRow* t = forest.task(id)) links.append({id, TaskStore::wholeSubject(*t)});
        }
        const QString text = TaskStore::internalLinkText(links);
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
    connect(actDelete_, &QAction::triggered, this, [this] {
        if (menuList_) deleteRows(menuList_, true);
    });
    connect(actSaveAs_, &QAction::triggered, this, [this] { saveListAs(menuList_); });
    connect(actExportData_, &QAction::triggered, this, [this] { exportListData(menuList_); });
}

void TaskListPages::popupListMenu(QAbstractItemView* list, const QPoint& globalPos)
{
    // popup() returns before an item is chosen, so the list has to be remembered for the handlers.
    menuList_ = list;
    const bool hasEditor = Tasks::HasTaskEditor();
    const int focused = focusedIdOf(list);
    // May be null although a row is focused, when the forest has no record of that id. Showing the
    // task in the tree needs the record; editing and ranking need only a positive id.
    const TaskRow* task = focused > 0 ? view_->model()->forest().task(focused) : nullptr;
    const bool hasSelection = !selectedIdsOf(list).isEmpty();
    // With the view hidden, the list is shown elsewhere and there is no visible tree to jump to.
    actShowInTree_->setVisible(view_->isVisible());
    actShowInTree_->setEnabled(task != nullptr);
    // Offered on the to-do list only, because setSixPointRank works on the focused row of that
    // list and not on menuList_.
    sixPointMenu_->menuAction()->setVisible(list == todo_->list());
    sixPointMenu_->menuAction()->setEnabled(focused > 0);
    actEdit_->setVisible(hasEditor);
    actEdit_->setEnabled(focused > 0);
    actNew_->setVisible(hasEditor);
    actNewSub_->setVisible(hasEditor);
    actDone_->setEnabled(focused > 0 && !(task && task->isCompleted()));
    actCopyLink_->setEnabled(hasSelection);
    actDelete_->setEnabled(hasSelection);
    listMenu_->popup(globalPos);
}

// Completes one task in one of two ways: the to-do and delegated lists go through their model's
// check state, while the review list asks here and writes to the store itself.
void TaskListPages::completeFocusedRow(QAbstractItemView* list)
{
    if (!list) return;
    const QModelIndex i = list->currentIndex().siblingAtColumn(0);
    const int id = i.isValid() ? i.data(TaskItemRoles::TaskIdRole).toInt() : 0;
    if (id <= 0) return;
    if (list != reviewList()) {
        // As a click on the row's box, which asks first.
        list->model()->setData(i, int(Qt::Checked), Qt::CheckStateRole);
        return;
    }
    const TaskRow* t = view_->model()->forest().task(id);
    // Already completed tasks are passed over without a question; a task without a record still
    // gets it.
    if (t && t->isCompleted()) return;
    if (!MsgBox::ask(view_, QStringLiteral("是否确认该任务已完成？"))) return;
    // The store's notice brings the tree and every list up to date.
    TaskStore(Db()).completeTask(id);
}

void TaskListPages::saveListAs(QAbstractItemView* list)
{
    // The cast gives null for a null list as well as for one that is no tree view, so a single
    // test covers both.
    auto* tree = qobject_cast<QTreeView*>(list);
    if (!tree) return;
    TaskListExport::saveAs(view_, tree, focusedIdOf(list));
}

void TaskListPages::exportListData(QAbstractItemView* list)
{
    if (!list) return;
    QVector<int> ids;
    if (list == reviewList()) {
        // The list is not null at this point, so being equal to reviewList() proves that the
        // review page exists.
        ids = view_->reviewPage()->rootIds();
    } else if (auto* flat = qobject_cast<TodoListView*>(list)) {
        // Every row of the list, also those its filter hides.
        ids = flat->listModel()->orderedIds(true);
    }
    if (ids.isEmpty()) return;
    TaskCsvExport::run(view_, ids);
}

// Returns 0 for no list or no current row, a positive id for a task and a negative one for a group
// header. Commands on tasks therefore test for more than 0, not just for non-zero.
int TaskListPages::focusedIdOf(QAbstractItemView* list)
{
    if (!list) return 0;
    const QModelIndex i = list->currentIndex();
    return i.isValid() ? i.siblingAtColumn(0).data(TaskItemRoles::TaskIdRole).toInt() : 0;
}

QVector<int> TaskListPages::selectedIdsOf(QAbstractItemView* list)
{
    QVector<int> ids;
    if (!list || !list->selectionModel()) return ids;
    QModelIndexList rows = list->selectionModel()->selectedRows(0);
    // The selection model need not give the rows in screen order. Sorting them makes the first id
    // that of the topmost row, which deleteRows relies on when it keeps only one.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : std::as_const(rows)) {
        const int id = i.data(TaskItemRoles::TaskIdRole).toInt();
        // Group headers drop out and a task shown in several rows counts once: ids 5, -2, 5, 8
        // give 5, 8.
        if (id > 0 && !ids.contains(id)) ids.append(id);
    }
    return ids;
}

// ---------------------------------------------------------------- following the tree

void TaskListPages::onReloaded()
{
    // A page off screen catches up when it is shown.
    todo_->followTree(true);
    delegated_->followTree();
    const int shown = details_->shownTaskId();
    // Empties the panel when the reload dropped its task from the tree; id 0 means that nothing is
    // shown.
    if (shown && !view_->findTaskNode(shown)) details_->clearDetails();
}

void TaskListPages::onRefreshed(int id)
{
    // The delegated list takes each row at once, even within a batch; only the to-do list waits
    // for tasksRefreshed.
    delegated_->syncTask(id);
    // The rows of a batch: the to-do list follows once, when it is through.
    if (view_->applyingBatch()) todoBehindBatch_ = true;
    else todo_->followTree(true);
}

void TaskListPages::onRemoved(int id)
{
    todo_->removeRow(id);
    delegated_->removeTask(id);
    // A task can leave the tree and still be in the database, in which case its details stay. They
    // are cleared only when the record is gone too.
    if (details_->shownTaskId() == id && !TaskStore(Db()).taskExists(id)) details_->clearDetails();
    scheduleRebuild();
}

// Gathers removals into one update: the zero timer fires when control is back in the event loop,
// so ten removals in a row make the to-do list follow once.
void TaskListPages::scheduleRebuild()
{
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before the list follows, so that a removal arriving during that work can schedule
        // another round.
        rebuildPending_ = false;
        if (todo_) todo_->followTree(false);
    });
}

void TaskListPages::showDetailsOf(int id)
{
    if (id > 0) details_->showTaskDetails(id);
}

// ---------------------------------------------------------------- commands

bool TaskListPages::deleteSelectedRows()
{
    // While the view is hidden its current tab says nothing about what the user sees; the command
    // then means the to-do list, which can be on show elsewhere.
    if (!view_->isVisible()) {
        deleteRows(todo_->list(), false);
        return true;
    }
    QWidget* page = view_->pages()->currentWidget();
    if (page == todoTab_) {
        deleteRows(todo_->list(), false);
    } else if (page == delegatedTab_) {
        deleteRows(delegated_->list(), false);
    } else if (auto* review = page ? page->findChild<QAbstractItemView*>(QStringLiteral("VirtualStringTree2")) : nullptr) {
        // The review list: its group rows (negative ids) are never deleted.
        deleteRows(review, false);
    } else {
        // The page in front holds none of the three lists, so the command is left to the caller.
        // True means only that a list was addressed, even if nothing was selected or the user
        // declined.
        return false;
    }
    return true;
}

// Deletes the selected tasks after one question for all of them. The Delete key passes false and
// takes the whole selection; the menu passes true and takes the topmost row only, so with tasks 3,
// 7 and 9 selected from top to bottom it deletes 3.
void TaskListPages::deleteRows(QAbstractItemView* list, bool firstOnly)
{
    QVector<int> ids = selectedIdsOf(list);
    if (ids.isEmpty()) return;
    if (firstOnly) ids.resize(1);
    if (!MsgBox::ask(view_, QStringLiteral("确定删除选择的任务数据以及与之有关的所有数据吗？"))) return;
    // A row whose task is not in the tree stays where it is; the rest go
    // as one work.
    ids.removeIf([this](int id) { return !view_->findTaskNode(id); });
    view_->deleteTaskNodes(ids);
    // Rows that stayed are deselected too, so the next Delete does not ask about them again.
    if (list->selectionModel()) list->selectionModel()->clearSelection();
    todo_->rebuild();
}

// Writes the rank to the database first and then brings the records in memory to the same state,
// so no reload is needed. Each failed write returns before a record is touched.
void TaskListPages::setSixPointRank(int rank)
{
    const int id = todo_->list()->focusedId();
    if (id <= 0 || !Db().isOpen()) return;
    TaskStore store(Db());
    TaskForest& forest = view_->model()->forest();
    // The records follow here; the notices of the shift are not applied again.
    const TasksPage::OwnWriteScope own(view_);
    QVector<int> changed;
    if (rank < 1) {
        if (!store.clearSixPointRank(id)) return;
        if (TaskForest::Node* n = forest.node(id)) n->task.sixPointRank = -1;
        changed.append(id);
    } else {
        // The returned rank is needed beside the chosen one to repeat the database's shift on the
        // records. No value means that the write failed.
        const std::optional<int> freeRank = store.setSixPointRank(id, rank);
        if (!freeRank) return;
        // The records follow the shift the database made.
        for (int t : forest.treeOrder()) {
            // The ids come from the forest's own order, so each has a node; the lookup by the
            // focused id further down is tested because that id comes from the list.
            TaskRow& rec = forest.node(t)->task;
            const int shifted = TaskStore::shiftedRank(rec.sixPointRank, rank, *freeRank);
            if (shifted != rec.sixPointRank) {
                rec.sixPointRank = shifted;
                changed.append(t);
            }
        }
        // Set after the loop on purpose: done earlier, the new rank would itself go through
        // shiftedRank with the others.
        if (TaskForest::Node* n = forest.node(id)) n->task.sixPointRank = rank;
        // The loop may have listed the task already because its old rank shifted; each row is
        // reported once.
        if (!changed.contains(id)) changed.append(id);
    }
    for (int t : std::as_const(changed)) {
        view_->model()->rowChanged(t);
        delegated_->syncListedTask(t);
    }
    todo_->rebuild();
}

// ---------------------------------------------------------------- borrowing

QWidget* TaskListPages::takeTodoPanel()
{
    // Without a parent the panel is out of its tab and hidden. The borrower has to place and show
    // it, and returnPanels brings it home.
    todo_->setParent(nullptr);
    return todo_;
}

QWidget* TaskListPages::takeDelegatedPanel()
{
    delegated_->setParent(nullptr);
    return delegated_;
}

void TaskListPages::returnPanels()
{
    const auto putBack = [](QWidget* tab, QWidget* panel) {
        // A panel that was never lent out, or is back already, is left alone, so calling this
        // twice does no harm.
        if (panel->parentWidget() == tab) return;
        panel->setParent(tab);
        tab->layout()->addWidget(panel);
        // Changing the parent hides a widget, so it must be shown again explicitly.
        panel->show();
    };
    // The pointer is null if the panel was destroyed while it was lent out; its tab then stays
    // empty.
    if (todo_) putBack(todoTab_, todo_);
    if (delegated_) putBack(delegatedTab_, delegated_);
}

// ---------------------------------------------------------------- closing

void TaskListPages::closeView() { details_->saveDetails(); }

void TaskListPages::saveLayout()
{
    todo_->listWidget()->writeColumnLayout(QStringLiteral("1"));
    delegated_->listWidget()->writeColumnLayout(QStringLiteral("2"));
}

// ---------------------------------------------------------------- entry points

namespace Tasks {
namespace {
// Kept apart from the pages object, so a picker can be set before a view exists and stays set
// after the view is gone.
ContactPicker& contactPicker()
{
    static ContactPicker p;
    return p;
}
} // namespace

// Returns null while there is no task view, so the caller must test the result before placing it.
QWidget* TakeTodoPanel() { return TaskListPages::current() ? TaskListPages::current()->takeTodoPanel() : nullptr; }

QWidget* TakeDelegatedPanel()
{
    return TaskListPages::current() ? TaskListPages::current()->takeDelegatedPanel() : nullptr;
}

void ReturnListPanels()
{
    if (TaskListPages::current()) TaskListPages::current()->returnPanels();
}

void RebuildTodoList()
{
    if (TaskListPages::current()) TaskListPages::current()->todoPage()->rebuild();
}

void LoadFilterMenus()
{
    if (TaskListPages::current()) TaskListPages::current()->todoPage()->loadFilterMenus();
}

void LoadLabelFilter()
{
    if (TaskListPages::current()) TaskListPages::current()->todoPage()->loadFilterMenu(TodoListRules::LabelFilter);
}

void LoadEnvironmentFilter()
{
    if (TaskListPages::current())
        TaskListPages::current()->todoPage()->loadFilterMenu(TodoListRules::EnvironmentFilter);
}

void LoadTimeFilter()
{
    if (TaskListPages::current()) TaskListPages::current()->todoPage()->loadFilterMenu(TodoListRules::TimeFilter);
}

void LoadEnergyFilter()
{
    if (TaskListPages::current()) TaskListPages::current()->todoPage()->loadFilterMenu(TodoListRules::EnergyFilter);
}

void ShowTaskDetails(int id)
{
    if (TaskListPages::current()) TaskListPages::current()->details()->showTaskDetails(id);
}

void SaveTaskDetails()
{
    if (TaskListPages::current()) TaskListPages::current()->details()->saveDetails();
}

void PopupTaskListMenu(QAbstractItemView* list, const QPoint& globalPos)
{
    if (TaskListPages::current() && list) TaskListPages::current()->popupListMenu(list, globalPos);
}

bool ExportTaskDelegates(QWidget* parent, int taskId) { return TaskDetailsPanel::exportDelegatesOf(parent, taskId); }

void SetContactPicker(ContactPicker picker) { contactPicker() = std::move(picker); }

static GoalPicker& taskGoalPicker()
{
    static GoalPicker p;
    return p;
}
void SetGoalPicker(GoalPicker picker) { taskGoalPicker() = std::move(picker); }
bool HasGoalPicker() { return bool(taskGoalPicker()); }
bool PickGoal(QWidget* parent, qint64& goalId, QString& goalPath)
{
    // Without a picker the answer is false, the same as for a picker that returns false, and
    // goalId and goalPath stay untouched. HasGoalPicker tells the two cases apart.
    return taskGoalPicker() ? taskGoalPicker()(parent, goalId, goalPath) : false;
}

bool HasContactPicker() { return bool(contactPicker()); }

bool PickContacts(QWidget* parent, QVector<PickedContact>& chosen)
{
    if (!contactPicker()) return false;
    return contactPicker()(parent, chosen);
}

} // namespace Tasks
