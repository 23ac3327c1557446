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

QPointer<DocumentsPage>& docViewInstance()
{
    static QPointer<DocumentsPage> view;
    return view;
}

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

DocumentsPage::Dialogs& DocumentsPage::dialogs()
{
    static Dialogs d = defaultDocViewDialogs();
    return d;
}

void DocumentsPage::resetDialogs() { dialogs() = defaultDocViewDialogs(); }

DocumentsPage* DocumentsPage::instance() { return docViewInstance().data(); }

DocumentsPage::DocumentsPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("Tfdoctextfrm"));
    docViewInstance() = this;
    refModel_ = new DocTreeModel(this);
    refModel_->editable = true;
    refModel_->iconOf = DocViewIcon;
    diaryModel_ = new DocTreeModel(this);
    diaryModel_->iconOf = DocViewIcon;
    listModel_ = new DocListModel(this);
    listModel_->iconOf = DocViewIcon;
    labelModel_ = new QStandardItemModel(this);
    buildWindow();
    buildMenus();

    refModel_->renameNode = [this](DocNode* n, const QString& text) {
        ++quiet_;
        const bool ok = DocumentStore(Db()).rename(n->id(), text);
        --quiet_;
        if (!ok) {
            failed();
            return false;
        }
        n->setCaption(text.trimmed());
        const int row = listModel_->rowOfId(n->rec.Id);
        if (row >= 0) listModel_->setCaption(row, n->caption());
        return true;
    };
    listModel_->renameItem = [this](int row, const QString& text) {
        DocListItem* item = listModel_->itemAt(row);
        if (!item || !item->hasRecord) return false;
        ++quiet_;
        const bool ok = DocumentStore(Db()).rename(item->rec.Id.toLongLong(), text);
        --quiet_;
        if (!ok) {
            failed();
            return false;
        }
        item->caption = text.trimmed();
        if (DocNode* n = refModel_->findById(item->rec.Id)) refModel_->setCaption(n, item->caption);
        return true;
    };

    // Many documents are read over turns of the event loop under the trees'
    // busy signs.
    treesRead_ = new ReadInTurns(this);
    treesRead_->signOver(DyTreeView1, QStringLiteral("正在读取参考资料..."));
    treesRead_->signOver(dydocTreeView1, QStringLiteral("正在读取日记..."));
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                if (kind == RecordKind::Document) onRecordChanged(id, int(change));
                else if (kind == RecordKind::Label && loaded_) RefreshTagList();
            });
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applyWeekStart(now.weekStart); });
}

DocumentsPage::~DocumentsPage()
{
    if (docViewInstance() == this) docViewInstance() = nullptr;
}

void DocumentsPage::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    ToolBar3 = new QToolBar(this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const char* name, const char* caption, auto slot) {
        QAction* a = ToolBar3->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    newDocAction = action("newDocAction", "新资料", [] { Documents::NewReferenceDocument(); });
    newDiaryAction = action("newDiaryAction", "新日记", [] { Documents::NewDiaryEntry(); });
    newGroupAction = action("newGroupAction", "新组", [this] { NewGroup(); });
    delToolButton = action("delToolButton", "删除", [this] { DeleteCommand(); });
    delToolButton->setToolTip(QStringLiteral("删除"));
    ToolButton10 = new QToolButton(ToolBar3);
    ToolButton10->setObjectName(QStringLiteral("ToolButton10"));
    ToolButton10->setText(QStringLiteral("查看"));
    ToolButton10->setToolTip(QStringLiteral("查看"));
    ToolButton10->setPopupMode(QToolButton::InstantPopup);
    ToolBar3->addWidget(ToolButton10);
    ToolButton11 = action("ToolButton11", "超级搜索", [this] { ShowSearch(); });
    ToolButton11->setToolTip(QStringLiteral("超级搜索"));
    ToolButton11->setVisible(MainWindowCommands::hasSearchWindow());
    todayAction = action("todayAction", "今天", [this] { GoToday(); });
    action("templateManagerAction", "模板管理", [] { Documents::ShowTemplateManager(); });
    v->addWidget(ToolBar3);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("mainSplitter"));
    Panel4 = new QWidget(split);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* left = new QVBoxLayout(Panel4);
    left->setContentsMargins(2, 2, 2, 2);
    auto* nav = new QHBoxLayout;
    auto navButton = [&](const char* name, const char* caption, int months) {
        auto* b = new QPushButton(QString::fromUtf8(caption), Panel4);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(32);
        connect(b, &QPushButton::clicked, this, [this, months] {
            MyCalendar1->SetDate(MyCalendar1->GetSelectedDate().addMonths(months));
        });
        nav->addWidget(b);
    };
    navButton("SpeedButton5", "上年", -12);
    navButton("SpeedButton6", "上月", -1);
    Label1 = new QLabel(Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->installEventFilter(this);
    // The whole date shows; the panel widens for it rather than clipping it.
    Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 6);
    nav->addWidget(Label1, 1);
    navButton("SpeedButton34", "下月", 1);
    navButton("SpeedButton35", "下年", 12);
    left->addLayout(nav);
    MyCalendar1 = new MiniMonthCalendar(Panel4);
    MyCalendar1->setObjectName(QStringLiteral("MyCalendar1"));
    MyCalendar1->setMinimumHeight(150);
    left->addWidget(MyCalendar1);
    PageControl4 = new QTabWidget(Panel4);
    PageControl4->setObjectName(QStringLiteral("PageControl4"));
    DyTreeView1 = new DocTreeView;
    DyTreeView1->setObjectName(QStringLiteral("DyTreeView1"));
    DyTreeView1->setModel(refModel_);
    DyTreeView1->setHeaderHidden(true);
    DyTreeView1->setRootIsDecorated(false);
    DyTreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    DyTreeView1->setDragEnabled(true);
    DyTreeView1->setAcceptDrops(true);
    DyTreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    DyTreeView1->setDefaultDropAction(Qt::CopyAction);
    DyTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    DyTreeView1->setMouseTracking(true);
    DyTreeView1->onDrop = [this](const QMimeData* d, const QModelIndex& t, bool drop) {
        return dropFromView(d, t, drop, false);
    };
    dydocTreeView1 = new QTreeView;
    dydocTreeView1->setObjectName(QStringLiteral("dydocTreeView1"));
    dydocTreeView1->setModel(diaryModel_);
    dydocTreeView1->setHeaderHidden(true);
    dydocTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dydocTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView6 = new QTreeView;
    ListView6->setObjectName(QStringLiteral("ListView6"));
    ListView6->setModel(labelModel_);
    ListView6->setRootIsDecorated(false);
    ListView6->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labelModel_->setHorizontalHeaderLabels({QStringLiteral("标签"), QString()});
    PageControl4->addTab(DyTreeView1, QStringLiteral("参考资料"));
    PageControl4->addTab(dydocTreeView1, QStringLiteral("墨舟日志"));
    PageControl4->addTab(ListView6, QStringLiteral("标签"));
    left->addWidget(PageControl4, 1);

    auto* right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("rightSplitter"));
    listStack = new QStackedWidget(right);
    listIcons = new DocListIconView;
    listIcons->setObjectName(QStringLiteral("ListView1"));
    listIcons->setModel(listModel_);
    listDetails = new DocTreeView;
    listDetails->setObjectName(QStringLiteral("ListView1Details"));
    listDetails->setModel(listModel_);
    listDetails->setSelectionModel(listIcons->selectionModel());
    listDetails->setRootIsDecorated(false);
    listDetails->setAlternatingRowColors(true);
    listDetails->header()->setSectionsClickable(true);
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
        connect(lv, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { OpenListItem(i.row()); });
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

    connect(listDetails->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool asc = column == listModel_->sortColumn() ? !listModel_->ascending() : true;
        listModel_->setSort(column, asc);
        listModel_->sortItems();
    });
    connect(listIcons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                QList<int> added;
                for (const QModelIndex& i : selected.indexes())
                    if (i.column() == 0) added << i.row();
                onListSelection(added);
            });
    connect(DyTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                DocNode* n = refModel_->node(current);
                if (!n || selectionGuard_) return;
                if (n->isDocument()) PreviewWithPassword(n->rec);
                else DyTreeView1Change(n);
            });
    connect(DyTreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (DocNode* n = refModel_->node(i); n && n->isDocument()) OpenTreeNode(n);
    });
    connect(dydocTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!selectionGuard_) showDiaryNode(diaryModel_->node(current));
            });
    connect(dydocTreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (DocNode* n = diaryModel_->node(i); n && n->isDocument()) OpenTreeNode(n);
    });
    connect(ListView6, &QTreeView::clicked, this, [this] { onLabelChosen(); });
    connect(PageControl4, &QTabWidget::currentChanged, this, [this](int page) {
        listModel_->clear();
        calendarResults_ = false;
        if (page == 0) {
            if (DocNode* n = selectedReference(); n && n->isGroup()) DyTreeView1Change(n);
            else DyTreeView1Change(refModel_->top());
        } else if (page == 1) {
            DocNode* n = selectedDiaryNode();
            showDiaryNode(n && !n->hasRecord ? n : diaryModel_->top());
        } else if (ListView6->currentIndex().isValid()) {
            onLabelChosen();
        }
    });
    connect(MyCalendar1, &MiniMonthCalendar::OnDateChange, this, &DocumentsPage::onCalendarChange);
    connect(MyCalendar1, &MiniMonthCalendar::OnClick, this, [this] {
        const QDate d = MyCalendar1->GetSelectedDate();
        if (d.month() != MyCalendar1->Month() || d.year() != MyCalendar1->Year()) MyCalendar1->SetDate(d);
    });
    connect(DyTreeView1, &QWidget::customContextMenuRequested, this, &DocumentsPage::showTreeMenu);
    connect(dydocTreeView1, &QWidget::customContextMenuRequested, this, &DocumentsPage::showDiaryMenu);
    DyTreeView1->installEventFilter(this);
    dydocTreeView1->installEventFilter(this);
    connect(preview, &DocPreviewPane::editRequested, this, [this] {
        bool ok = false;
        const qint64 id = preview->currentId().toLongLong(&ok);
        if (ok) Documents::OpenCheckedDocumentEditor(id);
    });
    connect(preview, &DocPreviewPane::relocked, this, &DocumentsPage::dropSelectionOf);
    connect(preview, &DocPreviewPane::newRequested, this, [] { Documents::NewReferenceDocument(); });
    connect(preview, &DocPreviewPane::previousRequested, this, &DocumentsPage::ShowPrevious);
    connect(preview, &DocPreviewPane::nextRequested, this, &DocumentsPage::ShowNext);
}

void DocumentsPage::buildMenus()
{
    auto add = [this](QMenu* m, const char* name, const QString& caption, auto slot) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    viewMenu = new QMenu(this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    const char* const styles[4] = {"大图标", "小图标", "列表", "详细信息"};
    for (int s = 0; s < 4; ++s) {
        QAction* a = add(viewMenu, "viewStyle", QString::fromUtf8(styles[s]), [this, s] { SetViewStyle(s); });
        a->setCheckable(true);
        a->setData(s);
    }
    ToolButton10->setMenu(viewMenu);

    DRPopupMenu = new QMenu(this);
    DRPopupMenu->setObjectName(QStringLiteral("DRPopupMenu"));
    add(DRPopupMenu, "treeNewDoc", QStringLiteral("新资料"), [] { Documents::NewReferenceDocument(); });
    add(DRPopupMenu, "treeNewFromTemplate", QStringLiteral("模板新文章"), [this] { Documents::NewFromTemplate(this); });
    add(DRPopupMenu, "treeNewGroup", QStringLiteral("新建组"), [this] { NewGroup(); });
    add(DRPopupMenu, "treeRename", QStringLiteral("重命名"), [this] {
        if (DyTreeView1->currentIndex().isValid()) DyTreeView1->edit(DyTreeView1->currentIndex());
    });
    treeDeleteAction_ = add(DRPopupMenu, "treeDelete", QStringLiteral("删除"), [this] { DeleteTreeNode(); });
    DRPopupMenu->addSeparator();
    add(DRPopupMenu, "treeMoveIn", QStringLiteral("移入   Ctrl+Alt+→"), [this] { MoveIn(); });
    add(DRPopupMenu, "treeMoveOut", QStringLiteral("移出   Ctrl+Alt+←"), [this] { MoveOut(); });
    add(DRPopupMenu, "treeMoveUp", QStringLiteral("上移   Ctrl+Alt+↑"), [this] { MoveUp(); });
    add(DRPopupMenu, "treeMoveDown", QStringLiteral("下移   Ctrl+Alt+↓"), [this] { MoveDown(); });
    DRPopupMenu->addSeparator();
    add(DRPopupMenu, "treeExpandAll", QStringLiteral("全部展开"), [this] { DyTreeView1->expandAll(); });
    add(DRPopupMenu, "treeCollapseAll", QStringLiteral("全部折叠"), [this] { DyTreeView1->collapseAll(); });
    autoExpandAction = add(DRPopupMenu, "treeAutoExpand", QStringLiteral("自动展开"), [this] {
        DyTreeView1->setAutoExpandDelay(autoExpandAction->isChecked() ? 500 : -1);
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), autoExpandAction->isChecked());
    });
    autoExpandAction->setCheckable(true);
    DRPopupMenu->addSeparator();
    add(DRPopupMenu, "treeCopyLink", QStringLiteral("复制内部链接地址"), [this] { CopyTreeLink(); });
    auto* importMenu = DRPopupMenu->addMenu(QStringLiteral("导入"));
    importMenu->setObjectName(QStringLiteral("importMenu"));
    importMenuAction_ = importMenu->menuAction();
    add(importMenu, "importHtml", QStringLiteral("Html"), [this] { ImportHtml(); });
    wordImportAction_ = add(importMenu, "importWord", QStringLiteral("Word(rtf、doc)"), [this] { ImportWord(); });
    auto* exportMenu = DRPopupMenu->addMenu(QStringLiteral("导出"));
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    exportMenuAction_ = exportMenu->menuAction();
    add(exportMenu, "exportHtml", QStringLiteral("Html"), [this] { ExportHtml(); });
    // Our own help pages, or the web addresses config.ini [HelpPages] keeps for these topics.
    const QStringList helpTopics = {QStringLiteral("日记资料使用帮助"), QStringLiteral("管理参考资料的建议")};
    DRPopupMenu->addSeparator();
    Help::AddTopicMenu(DRPopupMenu, helpTopics);

    listviewPopMenu = new QMenu(this);
    listviewPopMenu->setObjectName(QStringLiteral("listviewPopMenu"));
    add(listviewPopMenu, "listOpen", QStringLiteral("打开"), [this] {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty()) OpenListItem(rows.first());
    });
    add(listviewPopMenu, "listNewDoc", QStringLiteral("新资料"), [] { Documents::NewReferenceDocument(); });
    add(listviewPopMenu, "listNewFromTemplate", QStringLiteral("模板新资料"), [this] { Documents::NewFromTemplate(this); });
    add(listviewPopMenu, "listNewGroup", QStringLiteral("新建组"), [this] { NewGroup(); });
    add(listviewPopMenu, "listRename", QStringLiteral("重命名"), [this] {
        const QModelIndex i = ListView1()->currentIndex();
        if (i.isValid()) ListView1()->edit(listModel_->index(i.row(), 0));
    });
    add(listviewPopMenu, "listDelete", QStringLiteral("删除"), [this] { DeleteCommand(); });
    add(listviewPopMenu, "listCopyLink", QStringLiteral("复制内部链接地址"), [this] { CopyListLink(); });
    add(listviewPopMenu, "listGoDate", QStringLiteral("日期转到"), [this] { PickDate(); });
    add(listviewPopMenu, "listSelectAll", QStringLiteral("全选"), [this] {
        ListView1()->setFocus();
        SelectAllItems();
    });
    listviewPopMenu->addSeparator();
    const char* const listStyles[4] = {"大图标", "小图标", "列表", "详细"};
    for (int s = 0; s < 4; ++s) add(listviewPopMenu, "listStyle", QString::fromUtf8(listStyles[s]), [this, s] { SetViewStyle(s); });
    listviewPopMenu->addSeparator();
    Help::AddTopicMenu(listviewPopMenu, helpTopics);

    TBPopupMenu2 = new QMenu(this);
    TBPopupMenu2->setObjectName(QStringLiteral("TBPopupMenu2"));
    add(TBPopupMenu2, "diaryNew", QStringLiteral("新日记"), [] { Documents::NewDiaryEntry(); });
    diaryDeleteAction_ = add(TBPopupMenu2, "diaryDelete", QStringLiteral("删除"), [this] { DeleteDiaryNode(); });
    add(TBPopupMenu2, "diaryCopyLink", QStringLiteral("复制内部链接地址"), [this] { CopyDiaryLink(); });
    add(TBPopupMenu2, "diaryExpandAll", QStringLiteral("全部展开"), [this] { dydocTreeView1->expandAll(); });
    add(TBPopupMenu2, "diaryCollapseAll", QStringLiteral("全部折叠"), [this] { dydocTreeView1->collapseAll(); });

    seldatePopupMenu = NewMonthMenu(this, [this](int m) {
        const QDate d = MyCalendar1->GetSelectedDate();
        MyCalendar1->SetDate(QDate(d.year(), m, 1));
    });
    seldatePopupMenu->setObjectName(QStringLiteral("seldatePopupMenu"));
}

QAbstractItemView* DocumentsPage::ListView1() const
{
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(listDetails) : static_cast<QAbstractItemView*>(listIcons);
}

void DocumentsPage::SetViewStyle(int style)
{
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
        listIcons->setGridSize(QSize());
        listIcons->setFlow(QListView::TopToBottom);
        listIcons->setWrapping(true);
        break;
    default:
        break;
    }
    if (viewStyle_ != 3) {
        listIcons->setMovement(QListView::Static);
        listIcons->setResizeMode(QListView::Adjust);
        listIcons->setDragDropMode(QAbstractItemView::DragDrop);
    }
    listStack->setCurrentIndex(viewStyle_ == 3 ? 1 : 0);
    for (QAction* a : viewMenu->actions()) a->setChecked(a->data().toInt() == viewStyle_);
}

// ---- Menus and keys -------------------------------------------------------------------------

void DocumentsPage::showTreeMenu(const QPoint& pos)
{
    const QModelIndex at = DyTreeView1->indexAt(pos);
    // A protected document offers no menu.
    auto locked = [](const DocNode* n) { return n && (n->image == 3 || n->image == 5); };
    if (locked(refModel_->node(at)) || (!at.isValid() && locked(selectedReference()))) return;
    if (at.isValid()) DyTreeView1->setCurrentIndex(at);
    DocNode* n = selectedReference();
    if (!n || locked(n)) return;
    const bool doc = n && n->isDocument();
    importMenuAction_->setVisible(doc);
    exportMenuAction_->setVisible(doc);
    wordImportAction_->setVisible(DocConverter::available());
    treeDeleteAction_->setVisible(n && n->parent);
    DRPopupMenu->popup(DyTreeView1->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showListMenu(const QPoint& pos)
{
    listviewPopMenu->popup(ListView1()->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showDiaryMenu(const QPoint& pos)
{
    const QModelIndex at = dydocTreeView1->indexAt(pos);
    if (at.isValid()) dydocTreeView1->setCurrentIndex(at);
    DocNode* n = selectedDiaryNode();
    diaryDeleteAction_->setEnabled(n && n->isDocument());
    TBPopupMenu2->popup(dydocTreeView1->viewport()->mapToGlobal(pos));
}

void DocumentsPage::showMonthMenu()
{
    PopUpMonthMenu(seldatePopupMenu, MyCalendar1->GetSelectedDate().year());
}

bool DocumentsPage::labelEditing() const
{
    return DyTreeView1->editing() || listIcons->editing() || listDetails->editing();
}

bool DocumentsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        showMonthMenu();
        return true;
    }
    const bool isList = watched == listIcons || watched == listDetails;
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (isList && !labelEditing()) {
            if (k->key() == Qt::Key_Delete) {
                DeleteCommand();
                return true;
            }
            if (k->matches(QKeySequence::SelectAll)) {
                SelectAllItems();
                return true;
            }
            if (enter) {
                const QList<int> rows = selectedRows();
                if (!rows.isEmpty()) OpenListItem(rows.first());
                return true;
            }
        } else if (watched == DyTreeView1 && !labelEditing()) {
            if (k->key() == Qt::Key_Delete) {
                DeleteTreeNode();
                return true;
            }
            if (enter) {
                OpenTreeNode(selectedReference());
                return true;
            }
        } else if (watched == dydocTreeView1) {
            if (k->key() == Qt::Key_Delete) {
                DeleteDiaryNode();
                return true;
            }
            if (enter) {
                OpenTreeNode(selectedDiaryNode());
                return true;
            }
        }
    }
    if (watched == DyTreeView1 && event->type() == QEvent::FocusIn && listIcons->selectionModel()->hasSelection()) {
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
    if (h > 15) ini.writeInteger(section, QStringLiteral("ViewHeight"), h);
    ini.writeInteger(section, QStringLiteral("ViewType"), viewStyle_);
    QString widths;
    for (int c = 0; c < 3; ++c) widths += QString::number(listDetails->columnWidth(c)) + QLatin1Char(',');
    ini.writeString(section, QStringLiteral("VIEWFW"), widths);
    ini.writeInteger(section, QStringLiteral("LEFTWidth"), Panel4->width());
}

void DocumentsPage::closeView() { preview->applyAttachments(); }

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

void DocumentsPage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: Documents::NewReferenceDocument(); break;
    case ViewCommand::NewGroup: NewGroup(); break;
    case ViewCommand::Delete: DeleteCommand(); break;
    case ViewCommand::MoveIn: MoveIn(); break;
    case ViewCommand::MoveOut: MoveOut(); break;
    case ViewCommand::MoveUp: MoveUp(); break;
    case ViewCommand::MoveDown: MoveDown(); break;
    case ViewCommand::SelectAll: SelectAllItems(); break;
    case ViewCommand::InvertSelection: InvertSelection(); break;
    case ViewCommand::GoToday: GoToday(); break;
    default: break;
    }
}
