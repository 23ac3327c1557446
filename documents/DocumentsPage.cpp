// The documents view's building: its widgets and menus, view styles, the
// menus' and keys' handling and the commands it offers the main window.
// Loading, lists and preview are in DocumentsPageData.cpp, the editing
// commands in DocumentsPageCommands.cpp.
#include "documents/DocumentsPage.h"

#include "core/ReadInTurns.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/MainWindowCommands.h"
#include "core/MonthMenu.h"
#include "core/SettingsEvents.h"
#include "core/DataModule.h"
#include "documents/DocFileTransfer.h"
#include "documents/DocIcons.h"
#include "documents/DocListModel.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/DocViewReader.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "documents/Documents.h"
#include "documents/ArticleEditor.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DocConverter.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TitledQuestion.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts three trees and a month calendar beside one shared list and a preview pane. Picking a group
// in the reference tree refills the list, while picking a document there goes to the preview;
// switching tabs empties the list and fills it again from the new tab. Two views display the same
// list model through one selection model, so a change of view style keeps the selected rows. The
// constructor has a fixed order: models, then widgets, then menus. The counter selectionGuard_
// marks selection changes the code makes itself, and quiet_ is raised while a rename is written to
// the store.
QPointer<DocumentsPage>& docViewInstance()
{
    // A QPointer turns null by itself when its object is destroyed, so a pointer read from here
    // does not outlive the page. The function-local static is built on first use, which keeps it
    // independent of the order in which other statics are set up.
    static QPointer<DocumentsPage> view;
    return view;
}

// Both file functions return a null string when the user cancels the Qt dialog, so a replacement
// put into dialogs() should answer a cancel the same way.
DocumentsPage::Dialogs defaultDocViewDialogs()
{
    DocumentsPage::Dialogs d;
    d.openFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    d.saveFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
    return d;
}

} // namespace

// Hands out a reference to one set shared by the whole program, so replacing a function in it
// changes what later callers run, whichever page they belong to. resetDialogs() undoes such a
// replacement.
DocumentsPage::Dialogs& DocumentsPage::dialogs()
{
    static Dialogs d = defaultDocViewDialogs();
    return d;
}

// Assigns into the shared object instead of making a new one, so references obtained earlier from
// dialogs() stay valid and see the defaults again.
void DocumentsPage::resetDialogs() { dialogs() = defaultDocViewDialogs(); }

// Null before a page is constructed and after the registered one is gone, so callers have to test
// the result.
DocumentsPage* DocumentsPage::instance() { return docViewInstance().data(); }

DocumentsPage::DocumentsPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("Tfdoctextfrm"));
    // The page built last becomes the one instance() returns. That is why the destructor compares
    // before it clears the pointer: an older page going away must not unregister a newer one.
    docViewInstance() = this;
    refModel_ = new DocTreeModel(this);
    refModel_->editable = true;
    refModel_->iconOf = DocViewIcon;
    diaryModel_ = new DocTreeModel(this);
    diaryModel_->iconOf = DocViewIcon;
    listModel_ = new DocListModel(this);
    listModel_->iconOf = DocViewIcon;
    labelModel_ = new QStandardItemModel(this);
    // The order matters. buildWindow() gives the views their models and connects to their
    // selection models, so the models above must exist; buildMenus() attaches its menu to
    // viewButton, so the toolbar must exist. The busy signs set further down need the trees for
    // the same reason.
    buildWindow();
    buildMenus();

    // Writes to the store first and touches the captions only after that succeeds, so a refused
    // rename leaves the tree as it was. The caption is trimmed, so " Plan " shows as "Plan", and a
    // list row for the same record is brought into line. The node pointer is used again after the
    // store call, so nothing that call sets off may rebuild the tree.
    refModel_->renameNode = [this](DocNode* n, const QString& text) {
        // A counter instead of a flag, so nested raises balance. It is lowered before the result
        // is examined, which means failed() runs with the counter back at its earlier value; keep
        // any early return outside this pair.
        ++quiet_;
        const bool ok = DocumentStore(Db()).rename(n->id(), text);
        --quiet_;
        if (!ok) {
            failed();
            return false;
        }
        n->setCaption(text.trimmed());
        const int row = listModel_->rowOfId(n->rec.id);
        if (row >= 0) listModel_->setCaption(row, n->caption());
        return true;
    };
    // The mirror of renameNode for a rename made in the list. A row that is missing or has no
    // record behind it is refused before the store is touched. The item pointer is used after the
    // store call, so the list must not be refilled while the rename is being written.
    listModel_->renameItem = [this](int row, const QString& text) {
        DocListItem* item = listModel_->itemAt(row);
        if (!item || !item->hasRecord) return false;
        ++quiet_;
        const bool ok = DocumentStore(Db()).rename(item->rec.id.toLongLong(), text);
        --quiet_;
        if (!ok) {
            failed();
            return false;
        }
        item->caption = text.trimmed();
        // findById gives null when the record has no node in the reference tree; the rename still
        // counts as done then.
        if (DocNode* n = refModel_->findById(item->rec.id)) refModel_->setCaption(n, item->caption);
        return true;
    };

    // Many documents are read over turns of the event loop under the trees'
    // busy signs.
    treesRead_ = new ReadInTurns(this);
    treesRead_->signOver(referenceTree, QStringLiteral("正在读取参考资料..."));
    treesRead_->signOver(diaryTree, QStringLiteral("正在读取日记..."));
    // Notices of other record kinds are ignored. A label notice says nothing by itself about which
    // records its label serves, so labelsOf() is asked, and only labels of documents are passed
    // on. The flag handed to onLabelsChanged is true for a newly inserted label and false for
    // other changes.
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                if (kind == RecordKind::Document) onRecordChanged(id, int(change));
                else if (kind == RecordKind::Label && ChangeNotices::labelsOf(id) == RecordKind::Document)
                    onLabelsChanged(change == ChangeKind::Inserted);
            });
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applyWeekStart(now.weekStart); });
}

DocumentsPage::~DocumentsPage()
{
    // Leaves the registration alone when another page has taken it over in the meantime.
    if (docViewInstance() == this) docViewInstance() = nullptr;
}

void DocumentsPage::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar3"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Takes any callable, so free functions and page methods are wired the same way. The page is
    // the connection's context object, so Qt drops the connection when the page is destroyed.
    auto action = [this](const char* name, const char* caption, auto slot) {
        QAction* a = toolbar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    newDocAction = action("newDocAction", "新资料", [] { Documents::NewReferenceDocument(); });
    newDiaryAction = action("newDiaryAction", "新日记", [] { Documents::NewDiaryEntry(); });
    newGroupAction = action("newGroupAction", "新组", [this] { newGroup(); });
    delToolButton = action("delToolButton", "删除", [this] { deleteCommand(); });
    delToolButton->setToolTip(QStringLiteral("删除"));
    viewButton = new QToolButton(toolbar);
    viewButton->setObjectName(QStringLiteral("ToolButton10"));
    viewButton->setText(QStringLiteral("查看"));
    viewButton->setToolTip(QStringLiteral("查看"));
    // A click opens the menu at once and triggers nothing itself. The menu is attached later, in
    // buildMenus().
    viewButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(viewButton);
    superSearchAction = action("ToolButton11", "超级搜索", [this] { showSearch(); });
    superSearchAction->setToolTip(QStringLiteral("超级搜索"));
    // Decided once, while the page is being built; a search window that becomes available
    // afterwards does not bring the button up.
    superSearchAction->setVisible(MainWindowCommands::hasSearchWindow());
    todayAction = action("todayAction", "今天", [this] { goToday(); });
    action("templateManagerAction", "模板管理", [] { Documents::ShowTemplateManager(); });
    v->addWidget(toolbar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("mainSplitter"));
    leftPanel = new QWidget(split);
    leftPanel->setObjectName(QStringLiteral("Panel4"));
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(2, 2, 2, 2);
    auto* nav = new QHBoxLayout;
    // Steps the selected date by a signed number of months. QDate::addMonths falls back to the
    // last valid day, so 2024-03-31 with -1 gives 2024-02-29. The calendar is created after these
    // buttons; that works because the click handler reads the member through this when it runs,
    // not when it is connected.
    auto navButton = [&](const char* name, const char* caption, int months) {
        auto* b = new QPushButton(QString::fromUtf8(caption), leftPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(32);
        connect(b, &QPushButton::clicked, this, [this, months] {
            calendar->setDate(calendar->getSelectedDate().addMonths(months));
        });
        nav->addWidget(b);
    };
    navButton("SpeedButton5", "上年", -12);
    navButton("SpeedButton6", "上月", -1);
    dateLabel = new QLabel(leftPanel);
    dateLabel->setObjectName(QStringLiteral("Label1"));
    dateLabel->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so eventFilter() catches the mouse press on the date and
    // opens the month menu.
    dateLabel->installEventFilter(this);
    // The whole date shows; the panel widens for it rather than clipping it.
    dateLabel->setMinimumWidth(dateLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 6);
    nav->addWidget(dateLabel, 1);
    navButton("SpeedButton34", "下月", 1);
    navButton("SpeedButton35", "下年", 12);
    left->addLayout(nav);
    calendar = new MiniMonthCalendar(leftPanel);
    calendar->setObjectName(QStringLiteral("MyCalendar1"));
    calendar->setMinimumHeight(150);
    left->addWidget(calendar);
    treeTabs = new QTabWidget(leftPanel);
    treeTabs->setObjectName(QStringLiteral("PageControl4"));
    referenceTree = new DocTreeView;
    referenceTree->setObjectName(QStringLiteral("DyTreeView1"));
    referenceTree->setModel(refModel_);
    referenceTree->setHeaderHidden(true);
    referenceTree->setRootIsDecorated(false);
    // A double click is left out of the edit triggers on purpose, because it opens the document. A
    // rename starts with the edit key or with a click on a node that is already selected.
    referenceTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    referenceTree->setDragEnabled(true);
    referenceTree->setAcceptDrops(true);
    referenceTree->setDragDropMode(QAbstractItemView::DragDrop);
    referenceTree->setDefaultDropAction(Qt::CopyAction);
    referenceTree->setContextMenuPolicy(Qt::CustomContextMenu);
    referenceTree->setMouseTracking(true);
    // The last argument tells dropFromView which side is the target: false for the tree, true for
    // the two list views.
    referenceTree->onDrop = [this](const QMimeData* d, const QModelIndex& t, bool drop) {
        return dropFromView(d, t, drop, false);
    };
    diaryTree = new QTreeView;
    diaryTree->setObjectName(QStringLiteral("dydocTreeView1"));
    diaryTree->setModel(diaryModel_);
    diaryTree->setHeaderHidden(true);
    diaryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    diaryTree->setContextMenuPolicy(Qt::CustomContextMenu);
    labelTree = new QTreeView;
    labelTree->setObjectName(QStringLiteral("ListView6"));
    labelTree->setModel(labelModel_);
    labelTree->setRootIsDecorated(false);
    labelTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labelModel_->setHorizontalHeaderLabels({QStringLiteral("标签"), QString()});
    treeTabs->addTab(referenceTree, QStringLiteral("参考资料"));
    treeTabs->addTab(diaryTree, QStringLiteral("墨舟日志"));
    treeTabs->addTab(labelTree, QStringLiteral("标签"));
    left->addWidget(treeTabs, 1);

    auto* right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("rightSplitter"));
    listStack = new QStackedWidget(right);
    listIcons = new DocListIconView;
    listIcons->setObjectName(QStringLiteral("ListView1"));
    listIcons->setModel(listModel_);
    listDetails = new DocTreeView;
    listDetails->setObjectName(QStringLiteral("ListView1Details"));
    listDetails->setModel(listModel_);
    // Both views must already have listModel_ set, since a selection model can be used only with a
    // view of the same model. Sharing it lets one selectionChanged connection below serve both
    // views. Calling setModel on either view later would give that view a selection of its own and
    // break the link.
    listDetails->setSelectionModel(listIcons->selectionModel());
    listDetails->setRootIsDecorated(false);
    listDetails->setAlternatingRowColors(true);
    listDetails->header()->setSectionsClickable(true);
    // Everything set here has to match in both views, so that dragging, renaming and opening work
    // alike whatever style is chosen. Double click opens a row, so only the edit key starts a
    // rename.
    for (QAbstractItemView* lv : {static_cast<QAbstractItemView*>(listIcons), static_cast<QAbstractItemView*>(listDetails)}) {
        lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lv->setSelectionBehavior(QAbstractItemView::SelectRows);
        lv->setEditTriggers(QAbstractItemView::EditKeyPressed);
        lv->setDragEnabled(true);
        lv->setAcceptDrops(true);
        lv->setDragDropMode(QAbstractItemView::DragDrop);
        lv->setDefaultDropAction(Qt::CopyAction);
        lv->setContextMenuPolicy(Qt::CustomContextMenu);
        lv->installEventFilter(this);
        lv->viewport()->installEventFilter(this);
        connect(lv, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { openListItem(i.row()); });
        connect(lv, &QWidget::customContextMenuRequested, this, &DocumentsPage::showListMenu);
    }
    listIcons->onDrop = [this](const QMimeData* d, const QModelIndex& t, bool drop) { return dropFromView(d, t, drop, true); };
    listDetails->onDrop = listIcons->onDrop;
    listStack->addWidget(listIcons);
    listStack->addWidget(listDetails);
    preview = new DocPreviewPane(right);
    // The list keeps the height the user gave it; the preview takes what
    // the window gains or loses.
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    // Clicking the column already sorted by flips the direction; another column starts ascending.
    // Sorted ascending by column 1, a click on 1 gives descending, and a click on 2 then gives
    // ascending by 2.
    connect(listDetails->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool asc = column == listModel_->sortColumn() ? !listModel_->ascending() : true;
        listModel_->setSort(column, asc);
        listModel_->sortItems();
    });
    connect(listIcons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                // Rows are selected whole, so the selection holds one index per column. Counting
                // column 0 alone yields each row once: a row of three columns brings three indexes
                // but one entry. Only the newly selected rows are passed on, not the whole
                // selection.
                QList<int> added;
                for (const QModelIndex& i : selected.indexes())
                    if (i.column() == 0) added << i.row();
                onListSelection(added);
            });
    connect(referenceTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                DocNode* n = refModel_->node(current);
                // The guard keeps selection changes made by the code from loading a preview or
                // refilling the list.
                if (!n || selectionGuard_) return;
                if (n->isDocument()) previewWithPassword(n->rec);
                else referenceNodeChanged(n);
            });
    connect(referenceTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // Groups are skipped, which leaves a double click on them to the tree's own expanding and
        // collapsing.
        if (DocNode* n = refModel_->node(i); n && n->isDocument()) openTreeNode(n);
    });
    connect(diaryTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!selectionGuard_) showDiaryNode(diaryModel_->node(current));
            });
    connect(diaryTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (DocNode* n = diaryModel_->node(i); n && n->isDocument()) openTreeNode(n);
    });
    connect(labelTree, &QTreeView::clicked, this, [this] { onLabelChosen(); });
    // The connection is made after the tabs are added, because adding the first tab already emits
    // currentChanged. The list is emptied before the page is examined, so the labels tab shows an
    // empty list until a label is chosen.
    connect(treeTabs, &QTabWidget::currentChanged, this, [this](int page) {
        listModel_->clear();
        calendarResults_ = false;
        if (page == 0) {
            if (DocNode* n = selectedReference(); n && n->isGroup()) referenceNodeChanged(n);
            else referenceNodeChanged(refModel_->top());
        } else if (page == 1) {
            DocNode* n = selectedDiaryNode();
            // A selected entry that has a record cannot fill the list the way a date node can, so
            // the top node is shown in its place.
            showDiaryNode(n && !n->hasRecord ? n : diaryModel_->top());
        } else if (labelTree->currentIndex().isValid()) {
            onLabelChosen();
        }
    });
    connect(calendar, &MiniMonthCalendar::onDateChange, this, &DocumentsPage::onCalendarChange);
    // A day of a neighbouring month can be clicked in the grid. With March shown and 1 April
    // clicked, the months differ, so setDate is called with that day; a click inside the shown
    // month needs nothing more here.
    connect(calendar, &MiniMonthCalendar::onClick, this, [this] {
        const QDate d = calendar->getSelectedDate();
        if (d.month() != calendar->month() || d.year() != calendar->year()) calendar->setDate(d);
    });
    connect(referenceTree, &QWidget::customContextMenuRequested, this, &DocumentsPage::showTreeMenu);
    connect(diaryTree, &QWidget::customContextMenuRequested, this, &DocumentsPage::showDiaryMenu);
    referenceTree->installEventFilter(this);
    diaryTree->installEventFilter(this);
    // An id that does not read as a number opens nothing. OpenCheckedDocumentEditor leaves the
    // protection check to its caller, so a document has to pass that check before the preview
    // offers it for editing.
    connect(preview, &DocPreviewPane::editRequested, this, [this] {
        bool ok = false;
        const qint64 id = preview->currentId().toLongLong(&ok);
        if (ok) Documents::OpenCheckedDocumentEditor(id);
    });
    connect(preview, &DocPreviewPane::relocked, this, &DocumentsPage::dropSelectionOf);
    connect(preview, &DocPreviewPane::newRequested, this, [] { Documents::NewReferenceDocument(); });
    connect(preview, &DocPreviewPane::previousRequested, this, &DocumentsPage::showPrevious);
    connect(preview, &DocPreviewPane::nextRequested, this, &DocumentsPage::showNext);
}

void DocumentsPage::buildMenus()
{
    // Returns the action so that callers can keep those whose state is set just before a menu
    // opens, such as the delete and import entries.
    auto add = [this](QMenu* m, const char* name, const QString& caption, auto slot) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    viewMenu = new QMenu(this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    // The position in this array is the style number that setViewStyle() switches on, so the order
    // of the captions must follow its cases. The number is also stored as the action's data,
    // because the four actions share one object name and cannot be told apart by it.
    const char* const styles[4] = {"大图标", "小图标", "列表", "详细信息"};
    for (int s = 0; s < 4; ++s) {
        QAction* a = add(viewMenu, "viewStyle", QString::fromUtf8(styles[s]), [this, s] { setViewStyle(s); });
        a->setCheckable(true);
        a->setData(s);
    }
    viewButton->setMenu(viewMenu);

    referenceMenu = new QMenu(this);
    referenceMenu->setObjectName(QStringLiteral("DRPopupMenu"));
    add(referenceMenu, "treeNewDoc", QStringLiteral("新资料"), [] { Documents::NewReferenceDocument(); });
    add(referenceMenu, "treeNewFromTemplate", QStringLiteral("模板新文章"), [this] { Documents::NewFromTemplate(this); });
    add(referenceMenu, "treeNewGroup", QStringLiteral("新建组"), [this] { newGroup(); });
    add(referenceMenu, "treeRename", QStringLiteral("重命名"), [this] {
        if (referenceTree->currentIndex().isValid()) referenceTree->edit(referenceTree->currentIndex());
    });
    treeDeleteAction_ = add(referenceMenu, "treeDelete", QStringLiteral("删除"), [this] { deleteTreeNode(); });
    referenceMenu->addSeparator();
    // The key names in these four captions are plain text; no shortcut is set on the actions, so
    // editing a caption does not change a key.
    add(referenceMenu, "treeMoveIn", QStringLiteral("移入   Ctrl+Alt+→"), [this] { moveIn(); });
    add(referenceMenu, "treeMoveOut", QStringLiteral("移出   Ctrl+Alt+←"), [this] { moveOut(); });
    add(referenceMenu, "treeMoveUp", QStringLiteral("上移   Ctrl+Alt+↑"), [this] { moveUp(); });
    add(referenceMenu, "treeMoveDown", QStringLiteral("下移   Ctrl+Alt+↓"), [this] { moveDown(); });
    referenceMenu->addSeparator();
    add(referenceMenu, "treeExpandAll", QStringLiteral("全部展开"), [this] { referenceTree->expandAll(); });
    add(referenceMenu, "treeCollapseAll", QStringLiteral("全部折叠"), [this] { referenceTree->collapseAll(); });
    // The delay is how long a dragged item must rest on a closed node before it opens: 500
    // milliseconds when on, while -1 turns the feature off. A checkable action has already changed
    // state when triggered arrives, so isChecked() gives the new choice, which is written to the
    // configuration at once.
    autoExpandAction = add(referenceMenu, "treeAutoExpand", QStringLiteral("自动展开"), [this] {
        referenceTree->setAutoExpandDelay(autoExpandAction->isChecked() ? 500 : -1);
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), autoExpandAction->isChecked());
    });
    autoExpandAction->setCheckable(true);
    referenceMenu->addSeparator();
    add(referenceMenu, "treeCopyLink", QStringLiteral("复制内部链接地址"), [this] { copyTreeLink(); });
    auto* importMenu = referenceMenu->addMenu(QStringLiteral("导入"));
    importMenu->setObjectName(QStringLiteral("importMenu"));
    // A submenu is shown or hidden through its entry in the parent menu, so that entry is kept for
    // showTreeMenu().
    importMenuAction_ = importMenu->menuAction();
    add(importMenu, "importHtml", QStringLiteral("Html"), [this] { importHtml(); });
    wordImportAction_ = add(importMenu, "importWord", QStringLiteral("Word(rtf、doc)"), [this] { importWord(); });
    auto* exportMenu = referenceMenu->addMenu(QStringLiteral("导出"));
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    exportMenuAction_ = exportMenu->menuAction();
    add(exportMenu, "exportHtml", QStringLiteral("Html"), [this] { exportHtml(); });
    // Our own help pages, or the web addresses config.ini [HelpPages] keeps for these topics.
    const QStringList helpTopics = {QStringLiteral("日记资料使用帮助"), QStringLiteral("管理参考资料的建议")};
    referenceMenu->addSeparator();
    Help::AddTopicMenu(referenceMenu, helpTopics);

    listviewPopMenu = new QMenu(this);
    listviewPopMenu->setObjectName(QStringLiteral("listviewPopMenu"));
    add(listviewPopMenu, "listOpen", QStringLiteral("打开"), [this] {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty()) openListItem(rows.first());
    });
    add(listviewPopMenu, "listNewDoc", QStringLiteral("新资料"), [] { Documents::NewReferenceDocument(); });
    add(listviewPopMenu, "listNewFromTemplate", QStringLiteral("模板新资料"), [this] { Documents::NewFromTemplate(this); });
    add(listviewPopMenu, "listNewGroup", QStringLiteral("新建组"), [this] { newGroup(); });
    add(listviewPopMenu, "listRename", QStringLiteral("重命名"), [this] {
        const QModelIndex i = listView()->currentIndex();
        // The current index may lie in another column of the details view, so the edit is moved to
        // column 0 of the same row, which holds the caption.
        if (i.isValid()) listView()->edit(listModel_->index(i.row(), 0));
    });
    add(listviewPopMenu, "listDelete", QStringLiteral("删除"), [this] { deleteCommand(); });
    add(listviewPopMenu, "listCopyLink", QStringLiteral("复制内部链接地址"), [this] { copyListLink(); });
    add(listviewPopMenu, "listGoDate", QStringLiteral("日期转到"), [this] { pickDate(); });
    add(listviewPopMenu, "listSelectAll", QStringLiteral("全选"), [this] {
        // Gives the list the keyboard, so that a following Delete or Enter reaches eventFilter()
        // as a list key and acts on the rows just selected.
        listView()->setFocus();
        selectAllItems();
    });
    listviewPopMenu->addSeparator();
    const char* const listStyles[4] = {"大图标", "小图标", "列表", "详细"};
    // Uses the same style numbers as viewMenu. These entries carry no check marks, since
    // setViewStyle() marks the actions of viewMenu alone.
    for (int s = 0; s < 4; ++s) add(listviewPopMenu, "listStyle", QString::fromUtf8(listStyles[s]), [this, s] { setViewStyle(s); });
    listviewPopMenu->addSeparator();
    Help::AddTopicMenu(listviewPopMenu, helpTopics);

    diaryMenu = new QMenu(this);
    diaryMenu->setObjectName(QStringLiteral("TBPopupMenu2"));
    add(diaryMenu, "diaryNew", QStringLiteral("新日记"), [] { Documents::NewDiaryEntry(); });
    diaryDeleteAction_ = add(diaryMenu, "diaryDelete", QStringLiteral("删除"), [this] { deleteDiaryNode(); });
    add(diaryMenu, "diaryCopyLink", QStringLiteral("复制内部链接地址"), [this] { copyDiaryLink(); });
    add(diaryMenu, "diaryExpandAll", QStringLiteral("全部展开"), [this] { diaryTree->expandAll(); });
    add(diaryMenu, "diaryCollapseAll", QStringLiteral("全部折叠"), [this] { diaryTree->collapseAll(); });

    seldatePopupMenu = NewMonthMenu(this, [this](int m) {
        const QDate d = calendar->getSelectedDate();
        // Goes to the first of the month because the selected day may not exist there: from
        // 2024-01-31, month 2 gives 2024-02-01, whereas day 31 would make an invalid date. The
        // callback must deliver months from 1 to 12.
        calendar->setDate(QDate(d.year(), m, 1));
    });
    seldatePopupMenu->setObjectName(QStringLiteral("seldatePopupMenu"));
}

QAbstractItemView* DocumentsPage::listView() const
{
    // Commands that need focus, a current index or an inline editor should go through this, as the
    // other view is hidden in the stack.
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(listDetails) : static_cast<QAbstractItemView*>(listIcons);
}

void DocumentsPage::setViewStyle(int style)
{
    // Any number outside 0 to 3 becomes 0, so -1 or 7 from a stored setting gives large icons
    // instead of an undefined style.
    viewStyle_ = style >= 0 && style <= 3 ? style : 0;
    switch (viewStyle_) {
    case 0:
        listIcons->setViewMode(QListView::IconMode);
        listIcons->setIconSize(QSize(32, 32));
        listIcons->setGridSize(QSize(96, 64));
        listIcons->setWordWrap(true);
        break;
    case 1:
        listIcons->setViewMode(QListView::IconMode);
        listIcons->setIconSize(QSize(16, 16));
        listIcons->setGridSize(QSize(140, 24));
        listIcons->setWordWrap(false);
        break;
    case 2:
        listIcons->setViewMode(QListView::ListMode);
        listIcons->setIconSize(QSize(16, 16));
        // An invalid size switches the grid off. Without this line the grid of style 0 or 1 would
        // stay and space the plain list wrongly.
        listIcons->setGridSize(QSize());
        listIcons->setFlow(QListView::TopToBottom);
        listIcons->setWrapping(true);
        break;
    default:
        break;
    }
    if (viewStyle_ != 3) {
        // Static movement stops icons from being moved about inside the view, but setting it also
        // turns dragging off in a QListView. The drag and drop mode therefore has to be set last,
        // to turn dragging and dropping back on.
        listIcons->setMovement(QListView::Static);
        listIcons->setResizeMode(QListView::Adjust);
        listIcons->setDragDropMode(QAbstractItemView::DragDrop);
    }
    listStack->setCurrentIndex(viewStyle_ == 3 ? 1 : 0);
    // setChecked does not emit triggered, so correcting the marks here does not call this method
    // again.
    for (QAction* a : viewMenu->actions()) a->setChecked(a->data().toInt() == viewStyle_);
}

// ---- Menus and keys -------------------------------------------------------------------------

void DocumentsPage::showTreeMenu(const QPoint& pos)
{
    const QModelIndex at = referenceTree->indexAt(pos);
    // A protected document offers no menu.
    auto locked = [](const DocNode* n) { return n && (n->image == 3 || n->image == 5); };
    // A right click on blank space acts on the selected node, so that node is tested when nothing
    // lies under the pointer.
    if (locked(refModel_->node(at)) || (!at.isValid() && locked(selectedReference()))) return;
    // Changing the current node runs the currentChanged handler, which previews a document or
    // refills the list. The selection is therefore read and tested again afterwards instead of
    // relying on the node first hit.
    if (at.isValid()) referenceTree->setCurrentIndex(at);
    DocNode* n = selectedReference();
    if (!n || locked(n)) return;
    const bool doc = n && n->isDocument();
    importMenuAction_->setVisible(doc);
    exportMenuAction_->setVisible(doc);
    wordImportAction_->setVisible(DocConverter::available());
    // The top node has no parent and is not offered for deletion.
    treeDeleteAction_->setVisible(n && n->parent);
    referenceMenu->popup(referenceTree->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showListMenu(const QPoint& pos)
{
    // Scroll-area views report the position in viewport coordinates. Mapping it through the view
    // itself would shift the menu by the header's height in the details view.
    listviewPopMenu->popup(listView()->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showDiaryMenu(const QPoint& pos)
{
    const QModelIndex at = diaryTree->indexAt(pos);
    if (at.isValid()) diaryTree->setCurrentIndex(at);
    DocNode* n = selectedDiaryNode();
    // Unlike the reference menu, this one opens even with no node selected; the delete entry is
    // greyed instead of hidden unless a document is selected.
    diaryDeleteAction_->setEnabled(n && n->isDocument());
    diaryMenu->popup(diaryTree->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showMonthMenu()
{
    PopUpMonthMenu(seldatePopupMenu, calendar->getSelectedDate().year());
}

bool DocumentsPage::labelEditing() const
{
    // While a name is being typed, eventFilter() uses this to leave Delete, Enter and select-all
    // to the text editor. The diary tree is absent because its edit triggers are off.
    return referenceTree->editing() || listIcons->editing() || listDetails->editing();
}

bool DocumentsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The press is consumed, so the label gets no further handling of it.
    if (watched == dateLabel && event->type() == QEvent::MouseButtonPress) {
        showMonthMenu();
        return true;
    }
    const bool isList = watched == listIcons || watched == listDetails;
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad; both open.
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (isList && !labelEditing()) {
            if (k->key() == Qt::Key_Delete) {
                deleteCommand();
                return true;
            }
            if (k->matches(QKeySequence::SelectAll)) {
                selectAllItems();
                return true;
            }
            if (enter) {
                // With several rows selected only the first is opened. The key is consumed even
                // when nothing is selected, so the view does not act on it either.
                const QList<int> rows = selectedRows();
                if (!rows.isEmpty()) openListItem(rows.first());
                return true;
            }
        } else if (watched == referenceTree && !labelEditing()) {
            if (k->key() == Qt::Key_Delete) {
                deleteTreeNode();
                return true;
            }
            if (enter) {
                openTreeNode(selectedReference());
                return true;
            }
        } else if (watched == diaryTree) {
            // No test for an open name editor is needed here, as the diary tree never starts one.
            if (k->key() == Qt::Key_Delete) {
                deleteDiaryNode();
                return true;
            }
            if (enter) {
                openTreeNode(selectedDiaryNode());
                return true;
            }
        }
    }
    // Moving the keyboard to the reference tree drops the list's selection, so the two do not both
    // look like the target of the next command. Clearing it in listIcons covers the details view
    // too, through the shared selection model. The event is not consumed, because the tree still
    // has to receive its focus.
    if (watched == referenceTree && event->type() == QEvent::FocusIn && listIcons->selectionModel()->hasSelection()) {
        ++selectionGuard_;
        listIcons->clearSelection();
        --selectionGuard_;
    }
    return ModuleView::eventFilter(watched, event);
}

// ---- Module view -------------------------------------------------------------------------------

void DocumentsPage::saveLayout()
{
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    const int h = listStack->height();
    // A list dragged shut has a height near zero; leaving it out keeps the last usable height in
    // the configuration.
    if (h > 15) ini.writeInteger(section, QStringLiteral("ViewHeight"), h);
    ini.writeInteger(section, QStringLiteral("ViewType"), viewStyle_);
    QString widths;
    // Each width is followed by a comma, the last one included: 200, 120 and 80 become
    // "200,120,80,". Whatever reads the value has to accept the trailing comma.
    for (int c = 0; c < 3; ++c) widths += QString::number(listDetails->columnWidth(c)) + QLatin1Char(',');
    ini.writeString(section, QStringLiteral("VIEWFW"), widths);
    ini.writeInteger(section, QStringLiteral("LEFTWidth"), leftPanel->width());
}

// Gives the preview its chance to apply pending attachment work before the view closes. The layout
// is not written here; saveLayout() does that separately.
void DocumentsPage::closeView() { preview->applyAttachments(); }

// Has to name the same commands as runCommand(). One added only there would be reported as
// unsupported, and one added only here would be offered and then do nothing.
bool DocumentsPage::supports(ViewCommand command) const
{
    switch (command) {
    case ViewCommand::NewItem:
    case ViewCommand::NewGroup:
    case ViewCommand::Delete:
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown:
    case ViewCommand::SelectAll:
    case ViewCommand::InvertSelection:
    case ViewCommand::GoToday:
        return true;
    default:
        return false;
    }
}

// Runs the same methods as the menus and toolbar, so a command behaves alike wherever it starts.
// Commands that supports() rejects fall through to the default and are ignored.
void DocumentsPage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: Documents::NewReferenceDocument(); break;
    case ViewCommand::NewGroup: newGroup(); break;
    case ViewCommand::Delete: deleteCommand(); break;
    case ViewCommand::MoveIn: moveIn(); break;
    case ViewCommand::MoveOut: moveOut(); break;
    case ViewCommand::MoveUp: moveUp(); break;
    case ViewCommand::MoveDown: moveDown(); break;
    case ViewCommand::SelectAll: selectAllItems(); break;
    case ViewCommand::InvertSelection: invertSelection(); break;
    case ViewCommand::GoToday: goToday(); break;
    default: break;
    }
}
