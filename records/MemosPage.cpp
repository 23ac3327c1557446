/*
 * Shows memos and their groups as a tree, with a list of the chosen group's members or of a
 * select's rows, and a viewer for one memo below. The tree model holds the structure; the list is
 * filled either from a tree node or from a query, and listedGroup_ tells which: a node number, or
 * -1 for a query. Changes go to MemoStore, with the tree and list models updated alongside.
 * Editors report through the static memoSaved and memoDeleted, which find the page by instance().
 * Long reads run in turns, and a change noted during one makes it run again.
 */
#include "records/MemosPage.h"

#include "core/InternalLink.h"
#include "core/LongWork.h"
#include "core/SelectionWork.h"
#include "core/ReadInTurns.h"
#include "core/ReportPreview.h"
#include "core/LabelStore.h"
#include "core/MainWindowCommands.h"
#include "core/MonthMenu.h"
#include "core/SettingsEvents.h"
#include "core/SysSettings.h"
#include "core/DataModule.h"
#include "core/WebAddresses.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"
#include "platform/Shell.h"
#include "platform/SqlCursor.h"
#include "platform/StatementWatch.h"
#include "records/MemoListModel.h"
#include "records/MemoStore.h"
#include "records/MemoTreeModel.h"
#include "records/MemoEditor.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>
#include <optional>

namespace {
// The page that the static functions work on. As a QPointer it turns null by itself once the page
// is destroyed.
QPointer<MemosPage> g_memoView;


// Reads the dragged keys and tells through fromList which side they came from. List rows win when
// both formats are present. The bytes are decimal keys joined by commas, and empty parts are
// skipped, so "12,,15" gives 12 and 15.
QList<qint64> keysOf(const QMimeData* data, bool& fromList)
{
    QList<qint64> keys;
    fromList = data->hasFormat(QLatin1String(MemoTreeModel::RowsMime));
    const QByteArray bytes = data->data(QLatin1String(fromList ? MemoTreeModel::RowsMime : MemoTreeModel::NodesMime));
    for (const QByteArray& part : bytes.split(','))
        if (!part.isEmpty()) keys << part.toLongLong();
    return keys;
}

// The search pattern of a text taken literally ("%" and "_" too).
QString likePattern(const QString& text)
{
    QString t = text;
    // The backslash has to go first: done later, it would double the backslashes put in for "%"
    // and "_". The text "50%_a" becomes "%50\%\_a%", which matches the select's escape '\' clause.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// True for Yes and false for any other answer. Both drop functions ask this before they write
// anything, so a refusal leaves store and models as they were.
bool confirmMove(QWidget* parent)
{
    return MsgBox::showTitled(parent, QStringLiteral("确认信息"), QStringLiteral("是否确认要移动该节点吗?"),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
} // namespace

// Null while no page exists; callers have to check it.
MemosPage* MemosPage::instance() { return g_memoView; }

// The three models are made before buildUi, because the views take them there and their selection
// models, which the connects need, come with them.
MemosPage::MemosPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("fbignotefrm"));
    g_memoView = this;
    tree_ = new MemoTreeModel(this);
    list_ = new MemoListModel(this);
    labels_ = new QStandardItemModel(0, 2, this);
    labels_->setHorizontalHeaderLabels({QStringLiteral("标签"), QString()});
    buildUi();
    // A changed first day of the week reaches the calendar at once, without a reload of the page.
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { calendar->setStartWeek(now.weekStart); });
}

// Clears the pointer only if it still names this page, so that a page built later stays registered
// when an earlier one goes.
MemosPage::~MemosPage()
{
    if (g_memoView == this) g_memoView = nullptr;
}

// The order matters: buildNavigator creates listRead_, which buildLists uses, and connectTree
// needs the selection model that groupTree gets with its model.
void MemosPage::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    buildToolbar();
    top->addWidget(toolbar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("mainSplitter"));
    QWidget* left = buildNavigator(split);
    QWidget* right = buildLists(split);
    split->addWidget(left);
    split->addWidget(right);
    // The right pane takes the extra width when the window grows; the navigator keeps its own.
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);

    connectTree();
    connectModels();
}

// The toolbar: the commands, the view styles, the search box.
void MemosPage::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a command and gives it an object name. It returns the action so that a caller can go on
    // setting it up, as the tooltips below do.
    auto add = [this](const QString& text, const char* name, auto slot) {
        QAction* a = toolbar->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add(QStringLiteral("新备忘录"), "newMemoAction", &MemosPage::newMemo);
    add(QStringLiteral("新组"), "newGroupAction", &MemosPage::newGroup);
    add(QStringLiteral("保存"), "saveAction", &MemosPage::saveViewer)->setToolTip(QStringLiteral("保存"));
    add(QStringLiteral("删除"), "deleteAction", &MemosPage::deleteCommand)->setToolTip(QStringLiteral("删除"));
    add(QStringLiteral("打印"), "printAction", [this] { printList(false); });
    auto* styles = new QMenu(this);
    const QStringList styleNames{QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"),
                                 QStringLiteral("详细信息")};
    // The position in the name list is the style number that setViewStyle takes and saveLayout
    // stores, so the order of the names must not change. The loop's i is captured by value, one
    // for each action.
    for (int i = 0; i < 4; ++i) styles->addAction(styleNames[i], this, [this, i] { setViewStyle(i); });
    QAction* view = toolbar->addAction(QStringLiteral("查看"));
    view->setObjectName(QStringLiteral("viewAction"));
    view->setMenu(styles);
    // The tool button exists only after the action is in the toolbar. With InstantPopup a press
    // opens the menu, as the action has no command of its own.
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(view))) b->setPopupMode(QToolButton::InstantPopup);
    add(QStringLiteral("超级搜索"), "superSearchAction", [] { MainWindowCommands::showSearchWindow(); });
    add(QStringLiteral("今天"), "todayAction", &MemosPage::goToday);
    findEdit = new QLineEdit(this);
    findEdit->setObjectName(QStringLiteral("findEdit1"));
    findEdit->setPlaceholderText(QStringLiteral("输入关键字"));
    findEdit->setMaximumWidth(200);
    toolbar->addWidget(findEdit);
    add(QStringLiteral("搜索"), "searchAction", &MemosPage::search);
    connect(findEdit, &QLineEdit::returnPressed, this, &MemosPage::search);
}

// The left pane: the date line, the calendar, the group tree and the labels.
QWidget* MemosPage::buildNavigator(QWidget* parent)
{
    auto* left = new QWidget(parent);
    left->setObjectName(QStringLiteral("Panel4"));
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* dateLine = new QHBoxLayout;
    // Adds the button to the line at once, so the order of the calls is the order on screen: year
    // back, month back, the date, month on, year on.
    auto dateButton = [left, dateLine](const QString& text, const char* name) {
        auto* b = new QToolButton(left);
        b->setText(text);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        dateLine->addWidget(b);
        return b;
    };
    connect(dateButton(QStringLiteral("«"), "prevYear"), &QToolButton::clicked, this, [this] { shiftCalendar(-12); });
    connect(dateButton(QStringLiteral("‹"), "prevMonth"), &QToolButton::clicked, this, [this] { shiftCalendar(-1); });
    dateLabel = new QLabel(left);
    dateLabel->setObjectName(QStringLiteral("Label1"));
    dateLabel->setAlignment(Qt::AlignCenter);
    // A label has no clicked signal; eventFilter turns a press on it into the month menu.
    dateLabel->installEventFilter(this);
    dateLine->addWidget(dateLabel, 1);
    // A press on the date: its year's months, each showing the 1st of that month.
    monthMenu = NewMonthMenu(this, [this](int m) {
        // Day 1 exists in every month, whereas keeping the day could give an invalid date, such as
        // 31 April.
        calendar->setDate(QDate(calendar->getSelectedDate().year(), m, 1));
    });
    monthMenu->setObjectName(QStringLiteral("monthMenu"));
    connect(dateButton(QStringLiteral("›"), "nextMonth"), &QToolButton::clicked, this, [this] { shiftCalendar(1); });
    connect(dateButton(QStringLiteral("»"), "nextYear"), &QToolButton::clicked, this, [this] { shiftCalendar(12); });
    lv->addLayout(dateLine);
    calendar = new MiniMonthCalendar(left);
    calendar->setObjectName(QStringLiteral("MyCalendar1"));
    calendar->setMinimumHeight(150);
    lv->addWidget(calendar);
    connect(calendar, &MiniMonthCalendar::onDateChange, this, &MemosPage::calendarChanged);

    tabs = new QTabWidget(left);
    tabs->setObjectName(QStringLiteral("tabs"));
    groupTree = new QTreeView(tabs);
    groupTree->setObjectName(QStringLiteral("DyTreeView1"));
    groupTree->setHeaderHidden(true);
    groupTree->setModel(tree_);
    groupTree->setUniformRowHeights(true);
    // Editing starts by key or by an explicit edit(), which leaves the double click free for
    // opening a memo.
    groupTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    groupTree->setDragDropMode(QAbstractItemView::DragDrop);
    groupTree->setDefaultDropAction(Qt::MoveAction);
    groupTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the tree's Delete and Enter keys before the tree does.
    groupTree->installEventFilter(this);
    tabs->addTab(groupTree, QStringLiteral("分类"));
    treeRead_ = new ReadInTurns(this);
    // Below the root, where the groups will be.
    treeRead_->signOver(groupTree, QStringLiteral("正在读取备忘录..."), 1);
    // Made here, ahead of buildLists, which signs it over both list views.
    listRead_ = new ReadInTurns(this);
    labelList = new QTreeView(tabs);
    labelList->setObjectName(QStringLiteral("ListView2"));
    labelList->setRootIsDecorated(false);
    labelList->setModel(labels_);
    labelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labelList->header()->resizeSection(0, 120);
    labelList->header()->resizeSection(1, 30);
    labelList->header()->setStretchLastSection(false);
    labelList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labelList->installEventFilter(this);
    tabs->addTab(labelList, QStringLiteral("标签"));
    lv->addWidget(tabs, 1);
    // The labels are read when their tab is first shown, not with the page. While the table is
    // empty, each switch to the tab tries again; a double click reads them anew at any time.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1 && labels_->rowCount() == 0) loadLabelList();
    });
    connect(labelList, &QTreeView::doubleClicked, this, [this] { loadLabelList(); });
    // Connected after setModel, since setting a model gives the view a new selection model.
    connect(labelList->selectionModel(), &QItemSelectionModel::currentChanged, this, &MemosPage::labelChosen);
    return left;
}

// The right pane: the memo list in its two views above the viewer's panel.
QWidget* MemosPage::buildLists(QWidget* parent)
{
    // The list above and the viewer's panel below. applyViewSettings finds this splitter again as
    // the parent of listStack and sets both heights.
    auto* right = new QSplitter(Qt::Vertical, parent);
    right->setObjectName(QStringLiteral("rightSplitter"));
    listStack = new QStackedWidget(right);
    iconList = new QListView(listStack);
    iconList->setObjectName(QStringLiteral("iconList"));
    // Both views show the same model but have separate selection models, so a selection made in
    // one is not there in the other. Code that needs the selection goes through currentList().
    iconList->setModel(list_);
    LayOutInBatches(iconList);
    memoList = new QTreeView(listStack);
    memoList->setObjectName(QStringLiteral("ListView1"));
    memoList->setModel(list_);
    listRead_->signOver(iconList, QStringLiteral("正在搜索备忘录..."));
    listRead_->signOver(memoList, QStringLiteral("正在搜索备忘录..."));
    memoList->setRootIsDecorated(false);
    memoList->setUniformRowHeights(true);
    memoList->setAlternatingRowColors(true);
    memoList->header()->setSectionsClickable(true);
    memoList->header()->resizeSection(0, 260);
    memoList->header()->resizeSection(1, 150);
    memoList->header()->resizeSection(2, 150);
    memoList->header()->setStretchLastSection(false);
    memoList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoList->installEventFilter(this);
    // There is one direction flag for all columns, and each click flips it, also a click on
    // another column: with column 2 descending, a click on column 0 sorts that ascending.
    connect(memoList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        sortColumn_ = column;
        sortDescending_ = !sortDescending_;
        sortList();
    });
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(iconList), static_cast<QAbstractItemView*>(memoList)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::EditKeyPressed);
        v->setDragDropMode(QAbstractItemView::DragDrop);
        v->setDefaultDropAction(Qt::MoveAction);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::clicked, this, &MemosPage::listClicked);
        connect(v, &QAbstractItemView::doubleClicked, this, [this, v] { openSelected(v); });
        // The menu is built for each request and lives on the stack; exec returns after it has
        // closed.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("新备忘录"), this, &MemosPage::newMemo);
            menu.addAction(QStringLiteral("新组"), this, &MemosPage::newGroup);
            menu.addAction(QStringLiteral("打开"), this, [this, v] { openSelected(v); });
            menu.addAction(QStringLiteral("删除"), this, &MemosPage::deleteListRows);
            menu.addAction(QStringLiteral("重命名"), this, [v] {
                // The title is in column 0, so the edit goes there whichever column is current.
                if (v->currentIndex().isValid()) v->edit(v->currentIndex().siblingAtColumn(0));
            });
            menu.addAction(QStringLiteral("复制内部链接地址"), this, [this, v] { copyLinks(v); });
            menu.addAction(QStringLiteral("日期转到"), this, &MemosPage::goToDate);
            menu.addAction(QStringLiteral("打印当前选择多条信息"), this, [this] { printList(true); });
            menu.addAction(QStringLiteral("全选"), this, [v] { v->selectAll(); });
            menu.exec(v->viewport()->mapToGlobal(p));
        });
    }
    listStack->addWidget(iconList);
    listStack->addWidget(memoList);
    editorPanel = new QWidget(right);
    editorPanel->setObjectName(QStringLiteral("Panel2"));
    // showInViewer later puts the viewer into this layout.
    auto* pv = new QVBoxLayout(editorPanel);
    pv->setContentsMargins(0, 0, 0, 0);
    right->addWidget(listStack);
    right->addWidget(editorPanel);
    right->setStretchFactor(1, 1);
    return right;
}

// The group tree's pop-up menu, selection, clicks.
void MemosPage::connectTree()
{
    // The same scheme as the lists' menu, with the commands that change a node's place in the tree
    // added.
    connect(groupTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("新备忘录"), this, &MemosPage::newMemo);
        menu.addAction(QStringLiteral("新组"), this, &MemosPage::newGroup);
        menu.addAction(QStringLiteral("打开"), this, [this] { openSelected(groupTree); });
        menu.addAction(QStringLiteral("删除"), this, &MemosPage::deleteTreeNode);
        menu.addAction(QStringLiteral("重命名"), this, [this] {
            // Node 0 is the root and a negative number means no node; neither can be renamed.
            if (selectedNode() > 0) groupTree->edit(groupTree->currentIndex());
        });
        menu.addAction(QStringLiteral("复制内部链接地址"), this, [this] { copyLinks(groupTree); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("全部展开"), groupTree, &QTreeView::expandAll);
        menu.addAction(QStringLiteral("全部折叠"), groupTree, &QTreeView::collapseAll);
        menu.addAction(QStringLiteral("移入"), this, &MemosPage::moveIn);
        menu.addAction(QStringLiteral("移出"), this, &MemosPage::moveOut);
        menu.addAction(QStringLiteral("上移"), this, &MemosPage::moveUp);
        menu.addAction(QStringLiteral("下移"), this, &MemosPage::moveDown);
        QMenu* help = menu.addMenu(QStringLiteral("帮助"));
        help->addAction(QStringLiteral("备忘录的妙用"), this, [this] { showHelp(0); });
        help->addAction(QStringLiteral("备忘录使用帮助"), this, [this] { showHelp(1); });
        menu.exec(groupTree->viewport()->mapToGlobal(p));
    });
    // Selection and click do different work: a changed selection refills the list, a click fills
    // or hides the viewer. A selection set by code therefore leaves the viewer alone.
    connect(groupTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MemosPage::treeSelectionChanged);
    connect(groupTree, &QTreeView::clicked, this, &MemosPage::treeClicked);
    connect(groupTree, &QTreeView::doubleClicked, this, [this] { openSelected(groupTree); });
}

// Renames and drops through the tree's and the list's models.
void MemosPage::connectModels()
{
    // A title edited in the tree goes to the store first, then to the same memo's row if the
    // listed group holds it.
    connect(tree_, &MemoTreeModel::renamed, this, [this](int node, const QString& title) {
        MemoStore(Db()).rename(tree_->node(node).key, title);
        if (listedGroup_ >= 0) {
            const int r = list_->rowOfKey(tree_->node(node).key);
            if (r >= 0) list_->setTitle(r, title);
        }
    });
    // The other way round: a title edited in the list goes to the store, then to the tree node of
    // the same key. Row and node numbers differ, so the key is the link between the two models.
    connect(list_, &MemoListModel::renamed, this, [this](int row, const QString& title) {
        const qint64 key = list_->row(row).key;
        MemoStore(Db()).rename(key, title);
        const int n = tree_->findByKey(key);
        if (n > 0) tree_->setTitle(n, title);
    });
    // Finds the node a drop is meant for. A drop on an item has that item as parent and row -1. A
    // drop between items names the child at that row: row 2 takes the third child. Behind the last
    // child there is no such index, and the parent stays the target.
    tree_->dropHandler = [this](const QMimeData* data, int row, const QModelIndex& parent) {
        bool fromList = false;
        const QList<qint64> keys = keysOf(data, fromList);
        int target = tree_->nodeOf(parent);
        if (row >= 0 && parent.isValid()) {
            const QModelIndex child = tree_->index(row, 0, parent);
            if (child.isValid()) target = tree_->nodeOf(child);
        }
        return dropOnTree(keys, fromList, target);
    };
    // The list takes its own rows only; nodes dragged from the tree are refused. A drop on an item
    // carries the item in parent, a drop between items carries the row.
    list_->dropHandler = [this](const QMimeData* data, int row, const QModelIndex& parent) {
        bool fromList = false;
        const QList<qint64> keys = keysOf(data, fromList);
        if (!fromList) return false;
        return dropOnList(keys, parent.isValid() ? parent.row() : row);
    };
}

// ---------------------------------------------------------------- loading

void MemosPage::applyViewSettings()
{
    IniFile ini(ConfigIniPath());
    setViewStyle(ini.readInteger(QStringLiteral("NForm"), QStringLiteral("ViewType"), 0));
    const int height = ini.readInteger(QStringLiteral("NForm"), QStringLiteral("ViewHeight"), 163);
    // The list gets the stored height and the viewer the rest, but at least 100. With a page 700
    // high and the default 163 that is 163 and 537; with a page 200 high the viewer's 37 is raised
    // to 100.
    if (auto* s = qobject_cast<QSplitter*>(listStack->parentWidget())) s->setSizes({height, std::max(100, this->height() - height)});
    calendar->setStartWeek(ini.readInteger(QStringLiteral("TASK"), QStringLiteral("WeekStart"), 1));
}

void MemosPage::firstLoad()
{
    // A large tree is read over turns of the event loop, the page shown
    // meanwhile.
    if (Db().isOpen() && ReadInTurns::takesTurns(MemoTreeModel::countRows(Db()))) {
        // Returns at once; the tree appears when the last turn is done, and until then loading()
        // is true.
        readTreeInTurns();
    } else {
        // A named object, so that it lives until loadMemoModule has returned.
        const ReadBound bound(ReadInTurns::kCountedFirst);
        loadMemoModule();
    }
}

bool MemosPage::loading() const { return treeRead_->running() || listRead_->running(); }

// Reads the tree in one go. A read in turns still under way is cancelled first, as it would
// otherwise put its own result over this one.
void MemosPage::loadMemoModule()
{
    treeRead_->cancel();
    showOpeningFrame();
    tree_->load(Db());
    showTreeRead();
}

void MemosPage::readTreeInTurns()
{
    showOpeningFrame();
    // Shared by the two functions below, so the rows read so far live on between the turns, after
    // this method has returned.
    auto read = std::make_shared<MemoTreeModel::Load>(Db());
    treeRead_->start([read](int rows) { return read->step(rows); },
                     [this, read] {
                         tree_->put(*read);
                         showTreeRead();
                         // Memos stored meanwhile: the tree is read again.
                         if (treeRead_->changedMeanwhile()) readTreeInTurns();
                     });
}

// Sets up all that does not need the tree: view settings, first tab, today's date and the marked
// days. loading_ keeps calendarChanged and treeSelectionChanged from filling the list meanwhile.
void MemosPage::showOpeningFrame()
{
    loading_ = true;
    applyViewSettings();
    tabs->setCurrentIndex(0);
    const QDate today = Clock::today();
    // Without the block the calendar's change would reach calendarChanged. Its bookkeeping,
    // lastDate_ and the date label, is done by hand below instead.
    calendar->blockSignals(true);
    calendar->setDate(today);
    calendar->blockSignals(false);
    lastDate_ = today;
    dateLabel->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    // Comes after setDate, because the days marked are those of the month the calendar shows.
    markMemoDays();
    loading_ = false;
}

void MemosPage::showTreeRead()
{
    groupTree->expand(tree_->indexOf(0));
    selectNode(0);
    // Called outright, since selectNode brings no change signal when the root is already current,
    // and the list would keep its old rows.
    listGroup(0);
}

// Makes the node current and visible; an invalid index is ignored. If the current node changes by
// this, treeSelectionChanged follows and lists the node.
void MemosPage::selectNode(int node)
{
    const QModelIndex i = tree_->indexOf(node);
    if (!i.isValid()) return;
    groupTree->scrollTo(i);
    groupTree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}

// The callers take 0 as the root and a negative number as no node, so a check for "> 0" means a
// real group or memo.
int MemosPage::selectedNode() const { return tree_->nodeOf(groupTree->currentIndex()); }

// The view on top of the stack. Both views share list_, so row numbers mean the same in either.
QAbstractItemView* MemosPage::currentList() const
{
    return listStack->currentWidget() == memoList ? static_cast<QAbstractItemView*>(memoList)
                                                   : static_cast<QAbstractItemView*>(iconList);
}

// Rows come from the selection in the order they were selected. Sorting gives copying and printing
// the order on screen, and lets deleteListRows take the last entry as the lowest row on screen.
QList<int> MemosPage::selectedListRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : currentList()->selectionModel()->selectedRows(0)) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MemosPage::listGroup(int node)
{
    // A negative node and a memo both leave the list as it is, so stepping onto a memo in the tree
    // keeps the rows shown before.
    if (node < 0) return;
    const MemoTreeModel::Node& n = tree_->node(node);
    if (n.type == 2) return;  // a memo leaves the list
    QVector<MemoListModel::Row> rows;
    rows.reserve(n.children.size());
    for (int i = 0; i < n.children.size(); ++i) {
        const MemoTreeModel::Node& c = tree_->node(n.children[i]);
        // The last value is the member's place in its group; rows that come from a query carry -1
        // there.
        rows.append({c.key, c.type, c.title, c.created, c.updated, i});
    }
    // A search still being read would otherwise replace the group's rows when it finishes.
    listRead_->cancel();
    list_->setRows(std::move(rows));
    listedGroup_ = node;
    sortList();
}

void MemosPage::sortList() { list_->sortRows(sortColumn_, sortDescending_); }

void MemosPage::treeSelectionChanged()
{
    if (loading_) return;
    listGroup(selectedNode());
}

void MemosPage::hideViewer()
{
    if (viewer_) viewer_->hide();
}

// A click on a memo shows it in the viewer; a click on a group, or on the root, hides the viewer.
void MemosPage::treeClicked()
{
    // Pending changes below are saved before anything else.
    saveViewer();
    const int n = selectedNode();
    if (n > 0 && tree_->node(n).type == 2) showInViewer(tree_->node(n).key);
    else hideViewer();
}

// Also called by deleteListRows for the row that follows the deleted ones. A group row shows the
// panel's viewer without loading anything into it.
void MemosPage::listClicked(const QModelIndex& index)
{
    if (!index.isValid()) return;
    if (viewer_) viewer_->show();
    const MemoListModel::Row& r = list_->row(index.row());
    if (r.type != 1) showInViewer(r.key);
}

// The viewer is built when a memo is first shown and then reused, so showing another memo replaces
// its content.
void MemosPage::showInViewer(qint64 key)
{
    if (!viewer_) {
        viewer_ = new MemoEditor(editorPanel, true);
        editorPanel->layout()->addWidget(viewer_);
    }
    viewer_->show();
    viewer_->loadNote(QString::number(key));
}

void MemosPage::saveViewer()
{
    // Changes in a hidden viewer are left alone here; closeView looks at modified alone and saves
    // those too.
    if (viewer_ && viewer_->isVisible() && viewer_->modified) viewer_->saveNote();
}

void MemosPage::saveLayout()
{
    IniFile ini(ConfigIniPath());
    const int h = listStack->height();
    // A list squeezed to 15 or less is not stored, so the next opening gets the last usable height
    // and not a closed pane.
    if (h > 15) ini.writeInteger(QStringLiteral("NForm"), QStringLiteral("ViewHeight"), h);
    ini.writeInteger(QStringLiteral("NForm"), QStringLiteral("ViewType"), viewStyle_);
}

// The save must come before the delete, which takes the edited text with it.
void MemosPage::closeView()
{
    if (viewer_ && viewer_->modified) viewer_->saveNote();
    saveLayout();
    delete viewer_.data();
}

// Has to name the same commands as runCommand: one listed here alone would be offered and do
// nothing, one handled there alone would not be offered.
bool MemosPage::supports(ViewCommand c) const
{
    switch (c) {
    case ViewCommand::NewItem:
    case ViewCommand::Delete:
    case ViewCommand::SelectAll:
    case ViewCommand::InvertSelection:
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown: return true;
    default: return false;
    }
}

void MemosPage::runCommand(ViewCommand c)
{
    switch (c) {
    case ViewCommand::NewItem: newMemo(); break;
    case ViewCommand::Delete: deleteCommand(); break;
    case ViewCommand::SelectAll: selectAll(); break;
    case ViewCommand::InvertSelection: invertSelection(); break;
    case ViewCommand::MoveIn: moveIn(); break;
    case ViewCommand::MoveOut: moveOut(); break;
    case ViewCommand::MoveUp: moveUp(); break;
    case ViewCommand::MoveDown: moveDown(); break;
    default: break;
    }
}

void MemosPage::selectAll()
{
    // Acts only while the list has the focus.
    if (currentList()->hasFocus()) currentList()->selectAll();
}

void MemosPage::invertSelection()
{
    QItemSelectionModel* s = currentList()->selectionModel();
    // Toggles row by row in the view on top. Rows extends each toggle to all columns, as the views
    // select whole rows.
    for (int r = 0; r < list_->rowCount(); ++r)
        s->select(list_->index(r, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- memo editors

std::optional<MemoPlace> MemosPage::newMemoPlace()
{
    // Gives the key and level of the group a new memo belongs in. A selected group is taken
    // itself, a selected memo stands for its parent, and no selection means the root. Without a
    // page there is no place to give.
    MemosPage* v = instance();
    if (!v) return std::nullopt;
    int n = v->selectedNode();
    if (n < 0) n = 0;
    if (n > 0 && v->tree_->node(n).type == 2) n = v->tree_->node(n).parent;
    if (n < 0) n = 0;
    return MemoPlace{v->tree_->node(n).key, v->tree_->levelOf(n)};
}

// Brings tree, list and viewer in line with a memo an editor has stored. An inserted memo unknown
// to the tree gets a node; a known one gets its new title and update time. With select it is also
// shown in the viewer.
void MemosPage::memoSaved(qint64 key, bool inserted, const QString& subject, const QDateTime& created,
                             const QDateTime& updated, bool select)
{
    MemosPage* v = instance();
    if (!v) return;
    // A search under way is run again once it has read.
    v->listRead_->noteChange();
    // The tree is being read: it is read again once in place.
    if (v->treeRead_->running()) {
        v->treeRead_->noteChange();
        return;
    }
    int n = v->tree_->findByKey(key);
    if (n < 0 && inserted) {
        // The caller passes no parent, so it is read from the stored record. If the record or the
        // parent's node is not found, the memo goes under the root.
        const std::optional<MemoRecord> m = MemoStore(Db()).load(key);
        int parent = m ? v->tree_->findByKey(m->parentKey) : 0;
        if (parent < 0) parent = 0;
        MemoTreeModel::Node node;
        node.key = key;
        node.type = 2;
        node.title = subject;
        node.created = created;
        node.updated = updated;
        n = v->tree_->addNode(parent, node, true);
        // The tree's new node does not reach the list by itself; the group is listed again if it
        // is the one shown.
        if (v->listedGroup_ == parent) v->listGroup(parent);
        if (select) {
            v->selectNode(n);
            v->showInViewer(key);
        }
        return;
    }
    // Neither in the tree nor newly inserted: there is nothing to retitle.
    if (n < 0) return;
    v->tree_->setTitle(n, subject, updated);
    const int r = v->list_->rowOfKey(key);
    if (r >= 0) v->list_->setTitle(r, subject);
    // Shows the memo unless the viewer holds a different one with unsaved changes. No viewer yet,
    // the same memo, or an unchanged one all let it through.
    if (select && (!v->viewer_ || v->viewer_->keyId.toLongLong() == key || !v->viewer_->modified)) v->showInViewer(key);
}

// Takes a deleted memo out of the views. Unlike memoSaved it goes on while the tree is being read,
// so the row leaves at once, and the noted change has the tree read again.
void MemosPage::memoDeleted(qint64 key)
{
    MemosPage* v = instance();
    if (!v) return;
    if (v->treeRead_->running()) v->treeRead_->noteChange();
    v->listRead_->noteChange();
    const int n = v->tree_->findByKey(key);
    const int r = v->list_->rowOfKey(key);
    if (n > 0) {
        // Read before removeNode, since the node is gone afterwards.
        const int parent = v->tree_->node(n).parent;
        v->tree_->removeNode(n);
        // If the memo's own group is listed, the whole list is refilled, which renumbers the
        // places. A list from a query loses just the one row.
        if (v->listedGroup_ == parent) v->listGroup(parent);
        else if (r >= 0) v->list_->removeRowAt(r);
    } else if (r >= 0) {
        v->list_->removeRowAt(r);
    }
    if (v->viewer_ && v->viewer_->keyId.toLongLong() == key) {
        // Cleared before hiding, because closeView saves a modified viewer even when hidden and
        // would write to the deleted memo.
        v->viewer_->modified = false;
        v->viewer_->hide();
    }
}

// ---------------------------------------------------------------- commands

void MemosPage::newMemo()
{
    // Built without a parent widget, so it opens as a window of its own and not in the viewer's
    // panel.
    auto* e = new MemoEditor();
    e->loadNote(QString());
    e->show();
    e->raise();
    e->activateWindow();
}

// Adds a group beside a selected memo or inside a selected group, then opens its name for editing.
// The name typed comes back through the tree model's renamed signal, which stores it.
void MemosPage::newGroup()
{
    int parent = selectedNode();
    if (parent < 0) return;
    if (tree_->node(parent).type == 2) parent = tree_->node(parent).parent;
    if (parent < 0) return;
    const QString caption = QStringLiteral("备忘录");
    const int level = tree_->levelOf(parent);
    // The index is one past the number of members: with three members the new group gets 4.
    const qint64 key = MemoStore(Db()).newGroup(tree_->node(parent).key, level,
                                                int(tree_->node(parent).children.size()) + 1, caption);
    // Without a key from the store no node is made, so the tree shows no group that is not stored.
    if (key <= 0) return;
    MemoTreeModel::Node node;
    node.key = key;
    node.type = 1;
    node.title = caption;
    node.created = Clock::now();
    node.updated = node.created;
    const int n = tree_->addNode(parent, node, true);
    // The parent is expanded and the node selected before edit, which needs the item to be
    // visible.
    groupTree->expand(tree_->indexOf(parent));
    selectNode(n);
    groupTree->setFocus();
    groupTree->edit(tree_->indexOf(n));
}

// Opens a memo in a window. From the tree, groups and the root are ignored; from a list, a group
// row is selected in the tree instead, which in turn lists its members.
void MemosPage::openSelected(QAbstractItemView* from)
{
    qint64 key = -1;
    if (from == groupTree) {
        const int n = selectedNode();
        if (n <= 0 || tree_->node(n).type != 2) return;
        key = tree_->node(n).key;
    } else {
        const QModelIndex i = from->currentIndex();
        if (!i.isValid()) return;
        const MemoListModel::Row& r = list_->row(i.row());
        if (r.type == 1) {
            selectNode(tree_->findByKey(r.key));
            return;
        }
        key = r.key;
    }
    if (key <= 0) return;
    // A memo already open in a window is brought to the front, so it does not get a second editor
    // with a diverging text. showNormal also restores a minimized one.
    if (MemoEditor* open = MemoEditor::openEditorOf(key)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* e = new MemoEditor();
    e->loadNote(QString::number(key));
    e->show();
}

// A selection in the list takes precedence over the tree's current node.
void MemosPage::deleteCommand()
{
    if (!selectedListRows().isEmpty()) deleteListRows();
    else deleteTreeNode();
}

void MemosPage::deleteTreeNode()
{
    const int n = selectedNode();
    // The root cannot be deleted.
    if (n <= 0) return;
    const QString text = QStringLiteral("确定删除 “") + tree_->node(n).title + QStringLiteral("” 所有数据吗？");
    if (!MsgBox::ask(this, text)) return;
    const qint64 key = tree_->node(n).key;
    MemoStore(Db()).deleteNote(key);
    const int parent = tree_->node(n).parent;
    tree_->removeNode(n);
    // Looked up after the removal, so this catches the deleted memo itself as well as one that lay
    // anywhere below a deleted group.
    if (viewer_ && tree_->findByKey(viewer_->keyId.toLongLong()) < 0) {
        viewer_->modified = false;
        hideViewer();
    }
    selectNode(parent);
    // Repeated after selectNode because the view may already have moved to the parent while the
    // node was removed; then no change signal comes.
    listGroup(parent);
}

// Works in two stages: the store first, from a fixed list of keys, then the models. Failure or
// cancelling ends the method between the two, with the models unchanged here.
void MemosPage::deleteListRows()
{
    const QList<int> rows = selectedListRows();
    if (rows.isEmpty()) return;
    const QString text = QStringLiteral("确定删除选择的 ") + QString::number(rows.size()) +
                         QStringLiteral("项 数据以及与之有关的所有数据吗？");
    if (!MsgBox::ask(this, text)) return;
    MemoStore store(Db());
    QList<qint64> keys;
    // Keys are collected beforehand, since row numbers may shift once rows go.
    for (int r : rows) keys << list_->row(r).key;
    // One transaction and one batch of notices, under a progress with 取消
    // for many; the tree and the list follow once it is done.
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(keys.size()),
                                                      [&store, &keys](int i) { return store.deleteNote(keys[i]); });
    if (done == SelectionWorkResult::Failed) MsgBox::warn(this, QStringLiteral("删除失败！"));
    if (done != SelectionWorkResult::Done) return;
    const QSet<qint64> gone(keys.cbegin(), keys.cend());
    for (qint64 key : keys) {
        // Looked up afresh for each key, because a selected memo's node may have gone already with
        // its group.
        const int n = tree_->findByKey(key);
        if (n > 0) tree_->removeNode(n);
        if (viewer_ && viewer_->keyId.toLongLong() == key) viewer_->modified = false;
    }
    // The list's rows that stay, in one pass.
    QVector<MemoListModel::Row> kept = list_->rows();
    kept.removeIf([&gone](const MemoListModel::Row& r) { return gone.contains(r.key); });
    if (kept.size() != list_->rowCount()) list_->setRows(std::move(kept));
    if (list_->rowCount() > 0) {
        // Picks the row that came after the last deleted one. With rows 2, 3 and 5 deleted out of
        // 10, that was row 6, now 5 - 3 + 1 = 3. If row 9 alone was deleted, 9 - 1 + 1 = 9 is past
        // the end and is clamped to 8.
        const int at = std::clamp(rows.last() - int(rows.size()) + 1, 0, list_->rowCount() - 1);
        const QModelIndex i = list_->index(at, 0);
        currentList()->setCurrentIndex(i);
        listClicked(i);
    }
}

// Puts the links of the chosen memos on the clipboard. Where nothing chosen is a memo, it returns
// early and the clipboard keeps its content.
void MemosPage::copyLinks(QAbstractItemView* from)
{
    // One memo: "\r\n{备忘录}" caption, its link, a blank, "\r\n ".
    auto one = [](const QString& title, qint64 key) {
        return QStringLiteral("\r\n{备忘录}") + title + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Note"), key) +
               QStringLiteral(" \r\n ");
    };
    QString text;
    if (from == groupTree) {
        const int n = selectedNode();
        if (n <= 0 || tree_->node(n).type != 2) return;
        text = one(tree_->node(n).title, tree_->node(n).key);
    } else {
        const QList<int> rows = selectedListRows();
        if (rows.size() == 1) {
            const MemoListModel::Row& row = list_->row(rows.first());
            if (row.type != 2) return;
            text = one(row.title, row.key);
        } else {
            // Several memos have no ending each: every one adds its caption line, and a single
            // closing line follows the last.
            for (int r : rows) {
                const MemoListModel::Row& row = list_->row(r);
                if (row.type != 2) continue;  // groups have no link
                text += QStringLiteral("\r\n{备忘录}") + row.title + QLatin1Char(' ') +
                        InternalLink::token(QStringLiteral("Note"), row.key);
            }
            if (text.isEmpty()) return;
            text += QStringLiteral("\r\n ");
        }
    }
    QApplication::clipboard()->setText(text);
}

// ---------------------------------------------------------------- moves

void MemosPage::storeMove(int node, int parent, int index)
{
    // The stored level is one below the parent's. Callers work out the index before they move the
    // node in the tree, while the member count is still the old one.
    MemoStore(Db()).move(tree_->node(node).key, tree_->node(parent).key, tree_->levelOf(parent) + 1, index);
}

// Moves the selected node to the end of the nearest group above it among its siblings. With the
// siblings group A, memo 1, memo 2 and memo 2 selected, memo 1 is passed over and A is taken. With
// no group above, nothing happens.
void MemosPage::moveIn()
{
    const int s = selectedNode();
    if (s <= 0) return;
    const int parent = tree_->node(s).parent;
    const QVector<int>& siblings = tree_->node(parent).children;
    int target = -1;
    for (int i = int(siblings.indexOf(s)) - 1; i >= 0; --i)
        if (tree_->node(siblings[i]).type == 1) {
            target = siblings[i];
            break;
        }
    if (target < 0) return;
    // The store gets one past the member count, the tree model the count itself as a position from
    // 0: with three members that is 4 and 3.
    storeMove(s, target, int(tree_->node(target).children.size()) + 1);
    tree_->moveNode(s, target, int(tree_->node(target).children.size()));
    selectNode(s);
}

// Moves the node to the end of its grandparent's members, not to the place right after its old
// group. A node directly under the root has nowhere to go.
void MemosPage::moveOut()
{
    const int s = selectedNode();
    if (s <= 0) return;
    const int p = tree_->node(s).parent;
    if (p <= 0) return;
    const int g = tree_->node(p).parent;
    if (g < 0) return;
    storeMove(s, g, int(tree_->node(g).children.size()) + 1);
    tree_->moveNode(s, g, int(tree_->node(g).children.size()));
    selectNode(s);
}

void MemosPage::moveUp()
{
    const int s = selectedNode();
    if (s <= 0) return;
    const int p = tree_->node(s).parent;
    const int pos = tree_->positionOf(s);
    if (pos <= 0) return;
    // The neighbour is read before the move, as afterwards its position belongs to the moved node.
    const int q = tree_->node(p).children[pos - 1];
    tree_->moveNode(s, p, pos - 1);
    MemoStore store(Db());
    // Both places are stored, since the two nodes swap: from position 3 the node gets 2 and its
    // neighbour 3.
    store.setIndex(tree_->node(s).key, pos - 1);
    store.setIndex(tree_->node(q).key, pos);
    selectNode(s);
    // The list's rows carry their place in the group, so a listed group is filled again after the
    // swap.
    if (listedGroup_ == p) listGroup(p);
}

void MemosPage::moveDown()
{
    const int s = selectedNode();
    if (s <= 0) return;
    const int p = tree_->node(s).parent;
    const int pos = tree_->positionOf(s);
    if (pos + 1 >= tree_->node(p).children.size()) return;
    const int next = tree_->node(p).children[pos + 1];
    // Lifts the next node above the selected one instead of pushing the selected one down. With
    // the selected node at 1, the next goes from 2 to 1 and the selected one ends at 2.
    tree_->moveNode(next, p, pos);
    MemoStore store(Db());
    store.setIndex(tree_->node(s).key, pos + 1);
    store.setIndex(tree_->node(next).key, pos);
    selectNode(s);
    if (listedGroup_ == p) listGroup(p);
}

// Moves the dragged nodes into the group target, or to the front if they are in it already.
// Refuses a target that is not a group before it asks the user.
bool MemosPage::dropOnTree(const QList<qint64>& keys, bool fromList, int target)
{
    if (target < 0 || tree_->node(target).type != 1 || keys.isEmpty()) return false;
    if (!confirmMove(this)) return false;
    MemoStore store(Db());
    bool moved = false;
    for (qint64 key : keys) {
        const int n = tree_->findByKey(key);
        if (n <= 0) {
            if (fromList) break;
            continue;
        }
        // A node never goes into itself or below itself.
        if (n == target || tree_->isInside(target, n)) continue;
        const int parent = tree_->node(n).parent;
        // Dropping on the own parent is a change of order; parent and level stay, so only indexes
        // are stored.
        if (parent == target) {
            // Put first among its own group's members.
            store.shiftIndexes(tree_->node(target).key);
            store.setIndex(key, 0);
            tree_->moveNode(n, target, 0);
        } else {
            // Put last among the target's members; the next load shows it there.
            const int index = int(tree_->node(target).children.size()) + 1;
            storeMove(n, target, index);
            tree_->moveNode(n, target, int(tree_->node(target).children.size()));
        }
        moved = true;
        // Rows dragged out of the list leave it one by one, which also works for a list filled by
        // a query. After a drag within the tree the listed group is filled again as a whole,
        // below.
        if (fromList) {
            const int r = list_->rowOfKey(key);
            if (r >= 0) list_->removeRowAt(r);
        }
    }
    if (moved && !fromList && listedGroup_ >= 0) listGroup(listedGroup_);
    return false;  // the rows moved here; the view removes nothing itself
}

bool MemosPage::dropOnList(const QList<qint64>& keys, int targetRow)
{
    // Needs a list that shows a group, as a query's rows have no common parent. The target must be
    // a group row that is not itself among the dragged ones.
    if (listedGroup_ < 0 || targetRow < 0 || targetRow >= list_->rowCount()) return false;
    const MemoListModel::Row& t = list_->row(targetRow);
    if (t.type != 1 || keys.contains(t.key)) return false;
    const int target = tree_->findByKey(t.key);
    if (target < 0) return false;
    if (!confirmMove(this)) return false;
    for (qint64 key : keys) {
        const int n = tree_->findByKey(key);
        // A group cannot go into its own descendant; that would cut the branch off from the root.
        if (n <= 0 || tree_->isInside(target, n)) continue;
        storeMove(n, target, int(tree_->node(target).children.size()) + 1);
        tree_->moveNode(n, target, int(tree_->node(target).children.size()));
    }
    listGroup(listedGroup_);
    return false;
}

// ---------------------------------------------------------------- lists of other kinds

namespace {
// The memo list's rows of a select, a step of rows at a time.
struct MemoListRead {
    // Columns are found by name, so one reader serves selects with and without the "hit" column.
    MemoListRead(Database& db, const QString& sql, const QVariantList& params) : c(db, sql, params)
    {
        cKey = c.column(QLatin1StringView("keyid"));
        cTitle = c.column(QLatin1StringView("nodetitle"));
        cCreated = c.column(QLatin1StringView("createdate"));
        cUpdated = c.column(QLatin1StringView("updatedate"));
        cType = c.column(QLatin1StringView("nodetype"));
        cHit = c.column(QLatin1StringView("hit"));
    }
    // Looks at up to rows more rows of the select; true once all are read.
    bool step(int rows)
    {
        // Counts rows looked at, not rows kept: with 100 rows and 3 hits, step(100) adds 3 and
        // returns false, and the next call finds the end and returns true.
        for (int n = 0; n < rows; ++n) {
            if (!c.next()) return true;
            // In SQL a comparison with a null field is null, so the hit may be null when no other
            // field matches; it counts as 0 and the row is skipped.
            if (cHit >= 0 && c.integerOr(cHit, 0) == 0) continue;
            // Any type other than 1 is taken as a memo. The place is -1, as the rows come from no
            // group.
            out.append({c.integer(cKey), c.integerOr(cType, 2) == 1 ? 1 : 2, c.textOr(cTitle), c.localMoment(cCreated),
                        c.localMoment(cUpdated), -1});
        }
        return false;
    }
    SqlCursor c;
    int cKey = -1, cTitle = -1, cCreated = -1, cUpdated = -1, cType = -1, cHit = -1;
    QVector<MemoListModel::Row> out;
};
} // namespace

// Fills the list from a select. byUpdate sorts by the update time, newest first; otherwise the
// current sorting stays. wholeTable marks a select that goes through the entire table and may
// therefore be read in turns.
void MemosPage::fillList(const QString& sql, const QVariantList& params, bool byUpdate, bool wholeTable)
{
    // What the list shows is what was asked last.
    listRead_->cancel();
    // Shared between the step function and put, so the cursor and the rows survive from turn to
    // turn.
    auto read = std::make_shared<MemoListRead>(Db(), sql, params);
    auto put = [this, read, byUpdate] {
        list_->setRows(std::move(read->out));
        // Marks the rows as a query's result, so that drops on the list are refused and later
        // moves in the tree do not refill it.
        listedGroup_ = -1;
        if (byUpdate) {
            sortColumn_ = 2;
            sortDescending_ = true;
        }
        sortList();
    };
    if (wholeTable && ReadInTurns::takesTurns(MemoTreeModel::countRows(Db()))) {
        // The query and its parameters are captured by value, because the finishing function runs
        // after this call has returned and may need them to read again.
        listRead_->start([read](int rows) { return read->step(rows); },
                         [this, put, sql, params, byUpdate] {
                             put();
                             // Memos saved or deleted meanwhile: read again.
                             if (listRead_->changedMeanwhile()) fillList(sql, params, byUpdate, true);
                         });
        return;
    }
    // The whole table was counted above; a group's or a search's read has its own bound.
    std::optional<ReadBound> bound;
    if (wholeTable) bound.emplace(ReadInTurns::kCountedFirst);
    // A limit no table reaches: one call reads to the end.
    read->step(std::numeric_limits<int>::max());
    put();
}

void MemosPage::search()
{
    const QString text = findEdit->text().trimmed();
    // No keyword lists the whole table, groups included.
    if (text.isEmpty()) {
        fillList(QStringLiteral("select keyid,nodetitle,createdate,updatedate,nodetype from newnote"), {}, true, true);
        return;
    }
    // Every memo is looked at, the match a column of its own: a step of the
    // read ends after its rows however few of them match.
    fillList(QStringLiteral("select keyid,nodetitle,createdate,updatedate,nodetype,(nodetitle like ?1 escape '\\' "
                            "or remark like ?1 escape '\\' or placenames like ?1 escape '\\') as hit from newnote"),
             {likePattern(text)}, true, true);
}

// One row for each day with memos. The first ten characters of createdate are its day, and since
// dates in this form sort as text, the range can be compared as text.
QString MemosPage::memoDaysQuery()
{
    return QStringLiteral("select distinct substr(createdate,1,10) from newnote where nodetype=2 and "
                          "createdate>=? and createdate<?");
}

void MemosPage::markMemoDays()
{
    const QDate first = calendar->firstDayOfMonth();
    calendar->markDay(true, QDate());
    // The end is the first of the next month, exclusive: for February 2024 from 2024-02-01 to
    // before 2024-03-01, so memos late on the 29th are still included.
    SqlCursor c(Db(), memoDaysQuery(),
                {first.toString(QStringLiteral("yyyy-MM-dd")), first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))});
    while (c.next()) {
        const QDate d = QDate::fromString(c.text(0), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) calendar->markDay(false, d);
    }
    calendar->update();
}

// Lists the memos of the chosen day or span and keeps marks, lastDate_ and the date label in step.
// Any running search gives way, since fillList cancels it.
void MemosPage::calendarChanged(const QDate& previous, int changeType)
{
    if (loading_) return;
    const QDate day = calendar->getSelectedDate();
    // The marks are read again for another month, or if the calendar shows a month other than
    // lastDate_'s. Subtracting day minus 1 gives the first: the 17th goes back 16 days.
    if (!previous.isValid() || previous.toString(QStringLiteral("yyyyMM")) != day.toString(QStringLiteral("yyyyMM")) ||
        calendar->firstDayOfMonth() != lastDate_.addDays(1 - lastDate_.day()))
        markMemoDays();
    lastDate_ = day;
    // Change type 2 covers seven days, other types one. From 2024-05-06 the last day is the 12th,
    // and the query's exclusive end is the 13th.
    const QDate last = changeType == 2 ? day.addDays(6) : day;
    fillList(QStringLiteral("select keyid,nodetitle,createdate,updatedate,nodetype from newnote where nodetype=2 and "
                            "createdate>=? and createdate<?"),
             {day.toString(QStringLiteral("yyyy-MM-dd")), last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}, true);
    dateLabel->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
    // A day of the neighbouring month shows that month.
    if (calendar->firstDayOfMonth().month() != day.month() && changeType != 0) calendar->setDate(day);
}

void MemosPage::goToday()
{
    calendar->setDate(Clock::today());
    // Set here as well, so the label is right even if today was already selected and no change is
    // reported.
    dateLabel->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
}

void MemosPage::goToDate()
{
    QDate d = calendar->getSelectedDate();
    // d goes in as the selected date and comes back as the picked one; without a pick the calendar
    // stays put.
    if (!PickDate(this, d)) return;
    calendar->setDate(d);
}

void MemosPage::shiftCalendar(int months)
{
    // addMonths shortens the day where the target month lacks it: 31 January plus one month is the
    // last day of February.
    calendar->setDate(calendar->getSelectedDate().addMonths(months));
}

void MemosPage::loadLabelList()
{
    const bool byUse = IniFile(ConfigIniPath()).readBool(QStringLiteral("NForm"), QStringLiteral("ISAllPX"), true);
    QList<LabelStore::Label> all = LabelStore(Db(), LabelStore::Family::Memos).labels();
    // Highest use count or highest indexnum first, as the setting says. The stable sort keeps
    // labels with equal values in the order the store gave them.
    std::stable_sort(all.begin(), all.end(), [byUse](const LabelStore::Label& a, const LabelStore::Label& b) {
        return byUse ? a.usage > b.usage : a.indexnum > b.indexnum;
    });
    // Removing rows moves the current index, and each move would run labelChosen and its query.
    // The block lasts to the end of the method, so refilling does not touch the memo list.
    const QSignalBlocker block(labelList->selectionModel());
    labels_->removeRows(0, labels_->rowCount());
    for (const LabelStore::Label& l : std::as_const(all)) {
        auto* name = new QStandardItem(l.name);
        name->setData(l.indexnum, Qt::UserRole);
        labels_->appendRow({name, new QStandardItem(QString::number(l.usage))});
    }
}

void MemosPage::labelChosen()
{
    const QModelIndex i = labelList->currentIndex();
    if (!i.isValid()) return;
    const QString name = labels_->item(i.row(), 0)->text();
    // distinct keeps a memo from showing twice if newnoteplaces holds the same label for it more
    // than once.
    fillList(QStringLiteral("select distinct n.keyid,n.nodetitle,n.createdate,n.updatedate,n.nodetype from newnote n, "
                            "newnoteplaces p where n.keyid=p.id and n.nodetype=2 and p.placesname=?"),
             {name}, true);
}

// ---------------------------------------------------------------- view style, printing, help

void MemosPage::setViewStyle(int style)
{
    // 0 is large icons, 1 small icons, 2 list, 3 details. A number outside this range, such as 7
    // from the settings file, becomes 0, and that is what saveLayout writes back.
    viewStyle_ = style >= 0 && style <= 3 ? style : 0;
    if (viewStyle_ == 3) {
        listStack->setCurrentWidget(memoList);
        return;
    }
    listStack->setCurrentWidget(iconList);
    iconList->setViewMode(viewStyle_ == 0 ? QListView::IconMode : QListView::ListMode);
    // Flow and wrapping are set outright because the view mode would choose its own: list mode by
    // itself neither wraps nor runs from left to right, as style 1 needs.
    iconList->setFlow(viewStyle_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    iconList->setWrapping(true);
    iconList->setIconSize(viewStyle_ == 0 ? QSize(32, 32) : QSize(16, 16));
    iconList->setMovement(QListView::Static);
    iconList->setResizeMode(QListView::Adjust);
}

void MemosPage::printList(bool selectedOnly)
{
    // The progress is up before the report is made of a long list.
    const std::shared_ptr<LongWork> work =
        StartPreviewWork(this, selectedOnly ? int(selectedListRows().size()) : list_->rowCount());
    const Report report = memoReport(selectedOnly, [&work](int done) { return work->step(done); });
    // Cancelling stops memoReport partway, so its short table is dropped here and not shown.
    if (work->cancelled()) return;
    PreviewReportUnder(work, this, report);
}

// Builds the table from the list's rows in their present order. Before each row, step gets the
// number of rows done, and false from it ends the table there; an empty step is allowed.
Report MemosPage::memoReport(bool selectedOnly, const std::function<bool(int done)>& step) const
{
    QList<int> rows = selectedOnly ? selectedListRows() : QList<int>();
    if (!selectedOnly)
        for (int r = 0; r < list_->rowCount(); ++r) rows << r;
    Report::Table t;
    t.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:13px;\">");
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse:collapse; border-color:#c0c0c0;\"><thead>"
                                  "<tr style=\"background-color:#e0e0e0;\"><th align=\"left\">主题</th>"
                                  "<th width=\"30%\">创建日期</th></tr></thead>");
    t.rows.reserve(rows.size());
    for (int r : std::as_const(rows)) {
        if (step && !step(int(t.rows.size()))) break;
        const MemoListModel::Row& row = list_->row(r);
        // The title is escaped so that characters such as "<" show as text. Both values go into
        // one arg call, so a "%2" within a title is not taken for a placeholder.
        t.rows << QStringLiteral("<tr><td>%1</td><td align=\"center\">%2</td></tr>")
                      .arg(row.title.toHtmlEscaped(),
                           row.created.day().isValid() ? row.created.day().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("&nbsp;"));
    }
    t.pageEnd = QStringLiteral("</table></body></html>");
    Report report;
    report.setTable(t);
    report.setPageSize(QPageSize(QPageSize::A4));
    report.setMargins(QMarginsF(10, 10, 10, 10));
    report.setTitle(QStringLiteral("备忘录"));
    return report;
}

void MemosPage::showHelp(int page)
{
    Q_UNUSED(page);
    OpenUrl(WebAddresses::onlineHelp());
}

void MemosPage::fitListColumns()
{
    // 主题 takes what the two dates (150 each) leave, never under 100.
    memoList->header()->resizeSection(0, qMax(100, memoList->width() - 315));
    memoList->header()->resizeSection(1, 150);
    memoList->header()->resizeSection(2, 150);
    // The label's name takes the width beside its count column.
    labelList->header()->resizeSection(0, qMax(40, labelList->width() - 10 - labelList->header()->sectionSize(1)));
}

// Handles resizes, the press on the date label and the views' keys. Returning true keeps a handled
// press or key from the widget; a resize is passed on, since the view still has to lay itself out.
bool MemosPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == memoList || watched == labelList)) fitListColumns();
    if (watched == dateLabel && event->type() == QEvent::MouseButtonPress) {
        PopUpMonthMenu(monthMenu, calendar->getSelectedDate().year());
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        const bool editing = false;  // keys of an open in-place editor go to the editor
        if (view && !editing && k->key() == Qt::Key_Delete) {
            // In the tree the key deletes the current node, elsewhere the selected list rows. The
            // widget with the focus decides here, unlike in deleteCommand, where a list selection
            // comes first.
            if (view == groupTree) deleteTreeNode();
            else deleteListRows();
            return true;
        }
        if (view && !editing && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            openSelected(view);
            return true;
        }
    }
    return ModuleView::eventFilter(watched, event);
}
