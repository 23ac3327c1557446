/*
 * Runs the documents page: calendar, reference tree, diary tree and labels on the left, a list and
 * a preview on the right. DocViewReader rows become nodes and list items, and listSource_
 * remembers where the list came from so that Reload() can fill it again. Edits go to the store
 * first, with quiet_ raised, and into the models only when that worked; a failure ends in failed()
 * and a reload. Changes made elsewhere are gathered by onRecordChanged() into one refresh. While
 * selectionGuard_ is raised, selection changes made by code start no preview and ask no password.
 */
#include "documents/Tfdoctextfrm.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/MainWindow.h"
#include "core/MonthMenu.h"
#include "core/SettingsEvents.h"
#include "core/TCustomerData.h"
#include "documents/DocFileTransfer.h"
#include "documents/DocIcons.h"
#include "documents/DocListModel.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/DocViewReader.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "documents/Documents.h"
#include "documents/Tfrmhtmledit.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DocConverter.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TitledQuestion.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Made on first use. The QPointer turns null when the view is destroyed, so instance() does not
// hand out a dangling pointer.
QPointer<Tfdoctextfrm>& docViewInstance()
{
    static QPointer<Tfdoctextfrm> view;
    return view;
}

QString diaryMonthCaption(int month) { return ChineseMonthName(month); }

// The way back from diaryMonthCaption(), by trying all twelve names. A caption that is no month
// gives 0 and so sorts before January.
int diaryMonthNumber(const QString& caption)
{
    for (int m = 1; m <= 12; ++m)
        if (caption == ChineseMonthName(m)) return m;
    return 0;
}

// The day at the start of a diary entry's caption: 0 for a short caption,
// 31 when its first two characters are no number.
int diaryEntryDay(const QString& caption)
{
    if (caption.size() < 2) return 0;
    bool ok = false;
    const int d = caption.left(2).toInt(&ok);
    return ok ? d : 31;
}

// The order of the diary tree at every level.
bool diaryNodeLess(const DocNode* a, const DocNode* b)
{
    // Below the diary root, depth 1 holds the years, 2 the months and 3 the entries. Year captions
    // have four digits first, so comparing the text is enough; month names do not sort in calendar
    // order as text and are compared by number.
    const int depth = a->depth();
    if (depth == 1) return a->caption() < b->caption();
    if (depth == 2) return diaryMonthNumber(a->caption()) < diaryMonthNumber(b->caption());
    return diaryEntryDay(a->caption()) < diaryEntryDay(b->caption());
}

// The record of a row, written into rec (a fresh one: no temporary record
// is made and copied, once per node of large trees).
void fillRecordOf(const DocViewRow& r, TIQ& q)
{
    q.Id = QString::number(r.id);
    // "1" marks a group and "2" a document; NewGroup() and the root of the reference tree write
    // the same values.
    q.NodeType = r.group ? QStringLiteral("1") : QStringLiteral("2");
    q.Protected = r.flag;
    if (!r.group) q.ProtectText = r.marker;
    q.Level = r.level;
    q.Kind = r.docMode;
}

std::unique_ptr<DocNode> nodeOf(DocViewRow& r, int image)
{
    auto n = std::make_unique<DocNode>();
    // A row can bring its title only in titleHex; that text is then handed to the node as it is,
    // through setStoredCaption(). Otherwise the title is moved out of the row, so a caller must
    // not read r.title after this call.
    if (r.title.isEmpty() && !r.titleHex.isEmpty()) n->setStoredCaption(r.titleHex);
    else n->setCaption(std::move(r.title));
    n->image = image;
    n->hasRecord = true;
    fillRecordOf(r, n->rec);
    n->created = r.created;
    n->updated = r.updated;
    n->docMode = r.docMode;
    return n;
}

// The month node of date below the diary root, made when missing (no model
// signals: while the tree is built).
DocNode* diaryMonthOf(DocNode* root, const QDate& date, bool* added)
{
    // An invalid date formats to an empty text, so rows without a creation day gather under a year
    // captioned just 年. That sorts behind the years that begin with digits.
    const QString year = date.toString(QStringLiteral("yyyy")) + QStringLiteral("年");
    const QString month = diaryMonthCaption(date.month());
    DocNode* y = nullptr;
    for (auto& c : root->children)
        if (c->caption() == year) {
            y = c.get();
            break;
        }
    if (!y) {
        auto n = std::make_unique<DocNode>();
        n->setCaption(year);
        n->image = 1;
        // The parent link is set by hand, because the node goes straight into the children vector
        // and not through the model. depth() and the sort order depend on it.
        n->parent = root;
        y = n.get();
        root->children.push_back(std::move(n));
        // Callers that do not care whether a node was made pass nullptr.
        if (added) *added = true;
    }
    for (auto& c : y->children)
        if (c->caption() == month) return c.get();
    auto n = std::make_unique<DocNode>();
    n->setCaption(month);
    n->image = 1;
    n->parent = y;
    DocNode* m = n.get();
    y->children.push_back(std::move(n));
    if (added) *added = true;
    return m;
}

int imageOfListRow(const DocViewRow& r)
{
    // An empty marker means the document is not protected. With a marker, the flag decides between
    // the two protected images.
    if (r.marker.isEmpty()) return 2;
    return r.flag ? 3 : 4;
}

QString docLinkPiece(const QString& tag, const QString& caption, const QString& kind, qint64 id)
{
    // The piece starts with its own line break, so CopyListLink() can join several without a
    // separator. The result reads {资料}caption, a space and the link token.
    return QStringLiteral("\r\n{") + tag + QLatin1Char('}') + caption + QLatin1Char(' ') + InternalLink::token(kind, id);
}

void collectIds(const DocNode* n, QList<qint64>& out)
{
    // Goes depth first, a parent before its children. Years, months and the root "0" add no id of
    // their own, but the nodes below them are still visited.
    if (n->hasRecord && n->rec.Id != QLatin1String("0")) out << n->id();
    for (const auto& c : n->children) collectIds(c.get(), out);
}

} // namespace

namespace {
Tfdoctextfrm::Dialogs defaultDocViewDialogs()
{
    Tfdoctextfrm::Dialogs d;
    d.openFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    d.saveFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
    return d;
}
} // namespace

// Returned by reference, so the two file dialogs can be replaced for all views at once;
// resetDialogs() puts the Qt ones back. An empty file name means the user cancelled.
Tfdoctextfrm::Dialogs& Tfdoctextfrm::dialogs()
{
    static Dialogs d = defaultDocViewDialogs();
    return d;
}

void Tfdoctextfrm::resetDialogs() { dialogs() = defaultDocViewDialogs(); }

Tfdoctextfrm* Tfdoctextfrm::instance() { return docViewInstance().data(); }

Tfdoctextfrm::Tfdoctextfrm(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("Tfdoctextfrm"));
    // The view made last is the one instance() returns.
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

    // Called by the tree model when a caption was edited. The store is written first, with quiet_
    // up so that onRecordChanged() ignores our own change and no reload runs under the open edit.
    // Only after success do the node and, if the document is listed, its list row take the new
    // text.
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
    // The same from the side of the list, with the reference tree brought up to date afterwards.
    // Years and months appear in the list without a record and cannot be renamed.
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

    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                // Label changes refresh only the label page; before the first load there is
                // nothing to refresh.
                if (kind == RecordKind::Document) onRecordChanged(id, int(change));
                else if (kind == RecordKind::Label && loaded_) RefreshTagList();
            });
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applyWeekStart(now.weekStart); });
}

Tfdoctextfrm::~Tfdoctextfrm()
{
    // A newer view may have registered itself meanwhile, and its entry must stay.
    if (docViewInstance() == this) docViewInstance() = nullptr;
}

void Tfdoctextfrm::buildWindow()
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
    // Decided once, while the window is built.
    ToolButton11->setVisible(MainWindow::hasSearchWindow());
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
        // The calendar is made further down; the lambda reads the member at the click, so the
        // order does not matter. addMonths() shortens the day where needed: 31 January plus one
        // month is the last day of February.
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
    MyCalendar1 = new TMyCalendar(Panel4);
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
    // With a copy action Qt does not remove the dragged row after the drop. dropFromView() moves
    // the node itself, once the store has accepted the move.
    DyTreeView1->setDefaultDropAction(Qt::CopyAction);
    DyTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    DyTreeView1->setMouseTracking(true);
    // Called with drop false while the mouse hovers, to learn whether the target is allowed, and
    // with true when the button is released.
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
    // Both views share one selection model, so a change of view style keeps the selection and the
    // rest of the code can ask listIcons alone. It has to come after setModel(), which gives a
    // view a selection model of its own.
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
        connect(lv, &QWidget::customContextMenuRequested, this, &Tfdoctextfrm::showListMenu);
    }
    listIcons->onDrop = [this](const QMimeData* d, const QModelIndex& t, bool drop) { return dropFromView(d, t, drop, true); };
    listDetails->onDrop = listIcons->onDrop;
    listStack->addWidget(listIcons);
    listStack->addWidget(listDetails);
    preview = new DocPreviewPane(right);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 2);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    connect(listDetails->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the column already sorted by turns the order round; another column starts
        // ascending.
        const bool asc = column == listModel_->sortColumn() ? !listModel_->ascending() : true;
        listModel_->setSort(column, asc);
        listModel_->sortItems();
    });
    connect(listIcons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                QList<int> added;
                // A selected row brings one index for each of its columns, so only column 0 is
                // counted. These are the newly selected rows, not the whole selection.
                for (const QModelIndex& i : selected.indexes())
                    if (i.column() == 0) added << i.row();
                onListSelection(added);
            });
    connect(DyTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                DocNode* n = refModel_->node(current);
                // The guard is up while code moves the selection, for instance in Reload() or
                // after a move.
                if (!n || selectionGuard_) return;
                // A document is only previewed and the list stays as it is; a group fills the
                // list.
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
    // Tied to the click and not to the current row, so RefreshTagList() can restore the current
    // label without filling the list.
    connect(ListView6, &QTreeView::clicked, this, [this] { onLabelChosen(); });
    connect(PageControl4, &QTabWidget::currentChanged, this, [this](int page) {
        // Each page brings its own contents, so the list is emptied first. The label page stays
        // empty until a label has been chosen.
        listModel_->clear();
        calendarResults_ = false;
        if (page == 0) {
            // A selected document does not count here: the list then shows the children of the
            // root.
            if (DocNode* n = selectedReference(); n && n->isGroup()) DyTreeView1Change(n);
            else DyTreeView1Change(refModel_->top());
        } else if (page == 1) {
            DocNode* n = selectedDiaryNode();
            // An entry has nothing to list, so only a selected year or month is used and otherwise
            // the root with its years.
            showDiaryNode(n && !n->hasRecord ? n : diaryModel_->top());
        } else if (ListView6->currentIndex().isValid()) {
            onLabelChosen();
        }
    });
    connect(MyCalendar1, &TMyCalendar::OnDateChange, this, &Tfdoctextfrm::onCalendarChange);
    connect(MyCalendar1, &TMyCalendar::OnClick, this, [this] {
        const QDate d = MyCalendar1->GetSelectedDate();
        // A click can hit a day of the month before or after the one shown; SetDate() with that
        // day takes the calendar there.
        if (d.month() != MyCalendar1->Month() || d.year() != MyCalendar1->Year()) MyCalendar1->SetDate(d);
    });
    connect(DyTreeView1, &QWidget::customContextMenuRequested, this, &Tfdoctextfrm::showTreeMenu);
    connect(dydocTreeView1, &QWidget::customContextMenuRequested, this, &Tfdoctextfrm::showDiaryMenu);
    DyTreeView1->installEventFilter(this);
    dydocTreeView1->installEventFilter(this);
    connect(preview, &DocPreviewPane::editRequested, this, [this] {
        bool ok = false;
        // The preview's id need not be a number, for example when no document is shown; then there
        // is nothing to edit.
        const qint64 id = preview->currentId().toLongLong(&ok);
        if (ok) Documents::OpenCheckedDocumentEditor(id);
    });
    connect(preview, &DocPreviewPane::newRequested, this, [] { Documents::NewReferenceDocument(); });
    connect(preview, &DocPreviewPane::previousRequested, this, &Tfdoctextfrm::ShowPrevious);
    connect(preview, &DocPreviewPane::nextRequested, this, &Tfdoctextfrm::ShowNext);
}

void Tfdoctextfrm::buildMenus()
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
        // The style number kept here is what SetViewStyle() compares to set the check mark.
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
        // The delay is how long a drag must rest on a closed node before it opens; a negative one
        // switches that off. The lambda reads autoExpandAction through this, since the member is
        // assigned only when add() has returned.
        DyTreeView1->setAutoExpandDelay(autoExpandAction->isChecked() ? 500 : -1);
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), autoExpandAction->isChecked());
    });
    autoExpandAction->setCheckable(true);
    DRPopupMenu->addSeparator();
    add(DRPopupMenu, "treeCopyLink", QStringLiteral("复制内部链接地址"), [this] { CopyTreeLink(); });
    auto* importMenu = DRPopupMenu->addMenu(QStringLiteral("导入"));
    importMenu->setObjectName(QStringLiteral("importMenu"));
    // A submenu is hidden through its menu action, so showTreeMenu() needs these actions and not
    // the menus.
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
        // The caption is in column 0, while the current index may be in any column of the details
        // view.
        if (i.isValid()) ListView1()->edit(listModel_->index(i.row(), 0));
    });
    add(listviewPopMenu, "listDelete", QStringLiteral("删除"), [this] { DeleteCommand(); });
    add(listviewPopMenu, "listCopyLink", QStringLiteral("复制内部链接地址"), [this] { CopyListLink(); });
    add(listviewPopMenu, "listGoDate", QStringLiteral("日期转到"), [this] { PickDate(); });
    add(listviewPopMenu, "listSelectAll", QStringLiteral("全选"), [this] {
        // SelectAllItems() does nothing unless the visible list has the focus, which opening a
        // menu may have taken away.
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
        // Always the first of the month: keeping a selected 31st would give an invalid date for a
        // month with 30 days.
        MyCalendar1->SetDate(QDate(d.year(), m, 1));
    });
    seldatePopupMenu->setObjectName(QStringLiteral("seldatePopupMenu"));
}

// The view now visible in listStack. Use it for focus, editing and positions; the selection is the
// same in both.
QAbstractItemView* Tfdoctextfrm::ListView1() const
{
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(listDetails) : static_cast<QAbstractItemView*>(listIcons);
}

void Tfdoctextfrm::SetViewStyle(int style)
{
    // A number outside 0 to 3, as a damaged setting could bring, falls back to large icons.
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
        // An empty size turns the fixed grid off, so each column is as wide as its captions need.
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
        // In QListView, setMovement(Static) also switches dragging and dropping off, so the drag
        // mode must be set again after it.
        listIcons->setDragDropMode(QAbstractItemView::DragDrop);
    }
    listStack->setCurrentIndex(viewStyle_ == 3 ? 1 : 0);
    for (QAction* a : viewMenu->actions()) a->setChecked(a->data().toInt() == viewStyle_);
}

// ---- Loading ---------------------------------------------------------------------

void Tfdoctextfrm::firstLoad()
{
    // Called from both perSwitch() and showEvent(), whichever comes first; later calls do nothing.
    if (loaded_) return;
    // While this is up, onCalendarChange() lists the whole month instead of one day.
    creating_ = true;
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    // At least 200, and wide enough for the month buttons and the whole date.
    const int leftMinimum = qMax(200, Panel4->minimumSizeHint().width());
    Panel4->setMinimumWidth(leftMinimum);
    // The default of 174 is below the minimum, so without a stored width the panel opens at its
    // minimum of 200 or more.
    const int leftWidth = ini.readInteger(section, QStringLiteral("LEFTWidth"), 174);
    if (auto* split = findChild<QSplitter*>(QStringLiteral("mainSplitter")))
        split->setSizes({qMax(leftMinimum, leftWidth), 800});
    const int height = ini.readInteger(section, QStringLiteral("ViewHeight"), 163);
    if (auto* right = findChild<QSplitter*>(QStringLiteral("rightSplitter"))) right->setSizes({qMax(16, height), 500});
    SetViewStyle(ini.readInteger(section, QStringLiteral("ViewType"), 0));
    applyWeekStart(ini.readInteger(QStringLiteral("TASK"), QStringLiteral("WeekStart"), 1));
    unlocked_ = false;
    listModel_->setSort(1, true);
    // The page handler fills the list from the trees, which are not loaded yet at this point.
    PageControl4->blockSignals(true);
    PageControl4->setCurrentIndex(0);
    PageControl4->blockSignals(false);
    // The trees come before the calendar, whose date change below fills the list.
    loadDiary();
    loadReferences();
    DyTreeView1->expand(refModel_->indexOf(refModel_->top()));
    dydocTreeView1->expand(diaryModel_->indexOf(diaryModel_->top()));
    loaded_ = true;
    // The calendar on today: the documents of this month are listed.
    MyCalendar1->SetDate(Clock::today());
    // Lowered only after SetDate(), because the handler reads it during that call.
    creating_ = false;
    RefreshTagList();
}

void Tfdoctextfrm::perSwitch()
{
    if (!loaded_) firstLoad();
}

void Tfdoctextfrm::showEvent(QShowEvent* event)
{
    ModuleView::showEvent(event);
    if (!loaded_) firstLoad();
}

void Tfdoctextfrm::applyWeekStart(int weekStart)
{
    // Brings any stored number into 0 to 6: 7 becomes 0, 8 becomes 1 and -1 becomes 6. The second
    // step is needed because % keeps the minus sign in C++.
    MyCalendar1->SetStartWeek(((weekStart % 7) + 7) % 7);
}

// Builds the whole tree apart from the model and hands it over at the end, so the views hear of
// one reset and not of each node.
void Tfdoctextfrm::loadReferences()
{
    auto top = std::make_unique<DocNode>();
    top->setCaption(QStringLiteral("参考资料"));
    top->image = 0;
    top->hasRecord = true;
    // The root has no row in the store. Its id "0" serves as the parent id when something is moved
    // or created at the top, and collectIds() and TargetFolder() leave it out.
    top->rec.Id = QStringLiteral("0");
    top->rec.NodeType = QStringLiteral("1");
    QHash<qint64, DocNode*> byId;
    DocNode* root = top.get();
    DocViewReader(Db()).eachReference([&](DocViewRow& r) {
        DocNode* parent = root;
        if (r.level > 1) {
            DocNode* p = byId.value(r.parentId, nullptr);
            // The parent must have been read before its child and stand exactly one level higher:
            // a row of level 3 needs a parent at depth 2. A row for which this fails is hung below
            // the root, so it stays visible.
            if (p && p->depth() == r.level - 1) parent = p;
        }
        auto n = nodeOf(r, r.group ? 1 : (r.marker.isEmpty() ? 2 : 3));
        // Set before the node is used as a parent itself, since depth() goes by the parent links.
        n->parent = parent;
        DocNode* raw = n.get();
        parent->children.push_back(std::move(n));
        // Should an id come twice, the first row stays the one its children are hung on.
        if (!byId.contains(r.id)) byId.insert(r.id, raw);
    });
    refModel_->reset(std::move(top));
}

// Groups the entries by creation month, then sorts the three levels before the model sees them.
void Tfdoctextfrm::loadDiary()
{
    auto top = std::make_unique<DocNode>();
    top->setCaption(QStringLiteral("墨舟日志"));
    top->image = 0;
    DocNode* root = top.get();
    // The rows come by createdate: the month node of the row before is
    // looked up again only when the month changes.
    DocNode* month = nullptr;
    int monthKey = -1;
    DocViewReader(Db()).eachDiaryEntry([&](DocViewRow& r) {
        const QDate day = r.created.day();
        // Year and month in one number: March 2024 gives 2024 * 12 + 3 = 24291, and December 2023
        // and January 2024 give 24288 and 24289. The -2 for a missing date differs from every real
        // month and from the starting -1.
        const int key = day.isValid() ? day.year() * 12 + day.month() : -2;
        if (!month || key != monthKey) {
            month = diaryMonthOf(root, day, nullptr);
            monthKey = key;
        }
        auto n = nodeOf(r, r.marker.isEmpty() ? 7 : 8);
        n->parent = month;
        month->children.push_back(std::move(n));
    });
    // Years and months in diaryNodeLess order; the entries of a month by the
    // day of their captions, each caption read once.
    for (auto& year : root->children)
        for (auto& m : year->children) {
            // The entries are moved out with their day beside them and moved back in order, so the
            // vector keeps its length. Days 12, 3, 12 become 3, 12, 12; the stable sort leaves the
            // two of the 12th in the order they were read.
            std::vector<std::pair<int, std::unique_ptr<DocNode>>> keyed;
            keyed.reserve(m->children.size());
            for (auto& e : m->children) keyed.emplace_back(diaryEntryDay(e->caption()), std::move(e));
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t i = 0; i < keyed.size(); ++i) m->children[i] = std::move(keyed[i].second);
        }
    const auto less = [](const std::unique_ptr<DocNode>& a, const std::unique_ptr<DocNode>& b) {
        return diaryNodeLess(a.get(), b.get());
    };
    std::stable_sort(root->children.begin(), root->children.end(), less);
    // Runs after the years have been sorted, but would do as well before: each year's months are
    // ordered on their own.
    for (auto& year : root->children) std::stable_sort(year->children.begin(), year->children.end(), less);
    diaryModel_->reset(std::move(top));
}

void Tfdoctextfrm::Reload()
{
    // Only ids and captions are kept across the reload, because loadReferences() and loadDiary()
    // replace every node and old pointers become invalid.
    const QString refId = selectedReference() ? selectedReference()->rec.Id : QString();
    QSet<QString> expanded;
    refModel_->forEach([&](DocNode* n) {
        if (n->parent && DyTreeView1->isExpanded(refModel_->indexOf(n))) expanded.insert(n->rec.Id);
    });
    QSet<QString> diaryOpen;
    diaryModel_->forEach([&](DocNode* n) {
        // Years and months have no id, so they are remembered by parent and own caption, such as
        // 墨舟日志/2024年. The parent is needed because the same month name occurs in several years.
        if (n->parent && !n->hasRecord && dydocTreeView1->isExpanded(diaryModel_->indexOf(n)))
            diaryOpen.insert(n->parent->caption() + QLatin1Char('/') + n->caption());
    });
    // Replacing the models and restoring the selection changes the current node, which would
    // otherwise fill the list and ask for passwords.
    ++selectionGuard_;
    loadReferences();
    loadDiary();
    DyTreeView1->expand(refModel_->indexOf(refModel_->top()));
    refModel_->forEach([&](DocNode* n) {
        if (n->parent && expanded.contains(n->rec.Id)) DyTreeView1->expand(refModel_->indexOf(n));
    });
    dydocTreeView1->expand(diaryModel_->indexOf(diaryModel_->top()));
    diaryModel_->forEach([&](DocNode* n) {
        if (n->parent && !n->hasRecord && diaryOpen.contains(n->parent->caption() + QLatin1Char('/') + n->caption()))
            dydocTreeView1->expand(diaryModel_->indexOf(n));
    });
    // The root is looked for by hand, as its id "0" stands for no record.
    DocNode* sel = refId == QLatin1String("0") ? refModel_->top() : refModel_->findById(refId);
    if (sel) DyTreeView1->setCurrentIndex(refModel_->indexOf(sel));
    --selectionGuard_;
    // The list shows what it showed, read again.
    switch (listSource_) {
    case 0:
        // If the group shown has been deleted meanwhile, the list is left empty.
        if (sel && sel->isGroup()) setListFromGroup(sel);
        else listModel_->clear();
        break;
    case 1:
        showDiaryNode(selectedDiaryNode() && !selectedDiaryNode()->hasRecord ? selectedDiaryNode() : diaryModel_->top());
        break;
    case 2: {
        const QDate d = MyCalendar1->GetSelectedDate();
        // calendarKind_ still holds the range of the last date change: 0 the month, 1 the day, 2
        // the week.
        fillList(calendarKind_ == 0 ? DocViewReader(Db()).month(d)
                 : calendarKind_ == 1 ? DocViewReader(Db()).day(d)
                                      : DocViewReader(Db()).week(d),
                 true);
        break;
    }
    default:
        onLabelChosen();
        break;
    }
    // The days with documents and the counts of the labels may have changed along with the
    // records.
    MarkDocumentDays();
    RefreshTagList();
}

// ---- Lists -----------------------------------------------------------------------

void Tfdoctextfrm::listNodeChildren(const DocNode* parent, bool recordsOnly)
{
    std::vector<DocListItem> items;
    items.reserve(parent->children.size());
    int pos = 0;
    for (const auto& c : parent->children) {
        if (c->hasRecord || !recordsOnly) {
            DocListItem i;
            i.caption = c->caption();
            i.image = c->image;
            if (c->hasRecord) {
                i.hasRecord = true;
                i.rec = c->rec;
                // The place among all children of the parent, counting those that are left out. It
                // is not the row in the list, which changes with the sorting.
                i.rec.ListIndex = pos;
                i.createdText = DocListModel::timeText(c->created);
                i.modifiedText = DocListModel::timeText(c->updated);
            }
            items.push_back(std::move(i));
        }
        ++pos;
    }
    // New items end the old selection; without the guard that would reach onListSelection().
    ++selectionGuard_;
    listModel_->setItems(std::move(items));
    --selectionGuard_;
    listModel_->setSort(1, true);
    listModel_->sortItems();
}

void Tfdoctextfrm::setListFromGroup(DocNode* group)
{
    listNodeChildren(group, true);
}

void Tfdoctextfrm::DyTreeView1Change(DocNode* node)
{
    // Null when nothing is current.
    if (!node || !node->hasRecord) return;
    preview->showBlank();
    listModel_->setSort(2, true);
    // A document leaves the list and its source untouched.
    if (node->isGroup()) {
        calendarResults_ = false;
        // From now on Reload() fills the list from the selected group, and dropFromView() allows
        // drops onto the list.
        listSource_ = 0;
        setListFromGroup(node);
    }
}

void Tfdoctextfrm::showDiaryNode(DocNode* node)
{
    if (!node) return;
    // Only entries have a record, so this is one entry: it is previewed and the list stays.
    if (node->hasRecord) {
        preview->showBlank();
        listModel_->setSort(2, true);
        PreviewWithPassword(node->rec);
        return;
    }
    calendarResults_ = false;
    listSource_ = 1;
    // Years, months and the root pass false here, or a year would list nothing at all.
    listNodeChildren(node, false);
}

// Fills the list from rows read from the store: a calendar range or the documents of a label.
void Tfdoctextfrm::fillList(const QVector<DocViewRow>& rows, bool calendar)
{
    std::vector<DocListItem> items;
    items.reserve(size_t(rows.size()));
    for (const DocViewRow& r : rows) {
        DocListItem i;
        i.caption = r.title;
        i.image = imageOfListRow(r);
        i.hasRecord = true;
        fillRecordOf(r, i.rec);
        i.createdText = DocListModel::timeText(r.created);
        i.modifiedText = DocListModel::timeText(r.updated);
        items.push_back(std::move(i));
    }
    // Must be read before the items are moved into the model. An empty result does not count as
    // calendar results.
    calendarResults_ = calendar && !items.empty();
    ++selectionGuard_;
    listModel_->setItems(std::move(items));
    --selectionGuard_;
    if (calendar) {
        // Calendar lists are sorted by column 2, descending. The documents of a label keep the
        // order in which the reader returned them.
        listModel_->setSort(2, false);
        listModel_->sortItems();
    }
}

void Tfdoctextfrm::onCalendarChange(const QDate& before, int changeType)
{
    const QDate sel = MyCalendar1->GetSelectedDate();
    // Marks are renewed only when the month changes: going from the 3rd to the 20th of one month
    // leaves them as they are.
    const bool markMonth = creating_ || sel.year() != before.year() || sel.month() != before.month();
    calendarResults_ = false;
    listSource_ = 2;
    // The first load lists the month; afterwards change type 2 asks for the week and all others
    // for the day.
    calendarKind_ = creating_ ? 0 : (changeType == 2 ? 2 : 1);
    DocViewReader reader(Db());
    const QVector<DocViewRow> rows =
        calendarKind_ == 0 ? reader.month(sel) : calendarKind_ == 1 ? reader.day(sel) : reader.week(sel);
    if (markMonth) {
        // The documents of the month shown are the days to mark: read once.
        if (calendarKind_ == 0 && MyCalendar1->Year() == sel.year() && MyCalendar1->Month() == sel.month()) {
            // On the first load the month's rows are already at hand, so the marks come from them
            // without a second query.
            QSet<QDate> days;
            for (const DocViewRow& r : rows)
                if (const QDate d = r.created.day(); d.isValid()) days.insert(d);
            markDays(days);
        } else {
            MarkDocumentDays();
        }
    }
    fillList(rows, true);
    MyCalendar1->update();
    // Written here only, so the label follows every way of changing the date: buttons, menu,
    // calendar and 今天.
    Label1->setText(sel.toString(QStringLiteral("yyyy-MM-dd")));
}

void Tfdoctextfrm::MarkDocumentDays()
{
    // Goes by the month the calendar shows, which need not be the month of the selected day.
    markDays(DocViewReader(Db()).markedDays(QDate(MyCalendar1->Year(), MyCalendar1->Month(), 1)));
}

void Tfdoctextfrm::markDays(const QSet<QDate>& days)
{
    MyCalendar1->MarkDay(true, QDate());
    for (const QDate& d : days) MyCalendar1->MarkDay(false, d);
    MyCalendar1->update();
}

// Rebuilds the label page. It reads the order setting each time, so a changed setting takes effect
// at the next refresh.
void Tfdoctextfrm::RefreshTagList()
{
    IniFile ini(ConfigIniPath());
    const bool byCount = ini.readBool(QStringLiteral("DForm"), QStringLiteral("ISAllPX"), true);
    QVector<DocLabelCount> labels = DocViewReader(Db()).labels();
    std::stable_sort(labels.begin(), labels.end(), [byCount](const DocLabelCount& a, const DocLabelCount& b) {
        // Both orders are descending, the largest count or the highest order number first. Labels
        // that are equal keep the order of the reader.
        return byCount ? a.count > b.count : a.order > b.order;
    });
    // Remembered by name, because the rows are made anew and a label can move when its count
    // changes.
    const QString current = ListView6->currentIndex().isValid()
                                ? labelModel_->item(ListView6->currentIndex().row(), 0)->text()
                                : QString();
    // removeRows() keeps the column headers, which clear() would remove.
    labelModel_->removeRows(0, labelModel_->rowCount());
    for (const DocLabelCount& l : std::as_const(labels)) {
        auto* name = new QStandardItem(DocViewIcon(1), l.name);
        name->setData(l.order, Qt::UserRole);
        auto* count = new QStandardItem(QString::number(l.count));
        labelModel_->appendRow({name, count});
        if (l.name == current) ListView6->setCurrentIndex(name->index());
    }
}

void Tfdoctextfrm::onLabelChosen()
{
    const QModelIndex i = ListView6->currentIndex();
    if (!i.isValid()) return;
    // The name is in column 0, while a click may land on the count beside it.
    labelShown_ = labelModel_->item(i.row(), 0)->text();
    listSource_ = 3;
    fillList(DocViewReader(Db()).labelled(labelShown_), false);
    // Items of a label list are no calendar results, even if a calendar list was shown before.
    calendarResults_ = false;
}

// ---- Diary -------------------------------------------------------------------------

DocNode* Tfdoctextfrm::GetDiaryMonthNode(const QDate& date)
{
    DocNode* root = diaryModel_->top();
    if (!root) return nullptr;
    const QString year = date.toString(QStringLiteral("yyyy")) + QStringLiteral("年");
    const QString month = diaryMonthCaption(date.month());
    DocNode* y = nullptr;
    for (auto& c : root->children)
        if (c->caption() == year) {
            y = c.get();
            break;
        }
    if (!y) {
        auto n = std::make_unique<DocNode>();
        n->setCaption(year);
        n->image = 1;
        y = diaryModel_->insertChild(root, -1, std::move(n));
        // The new year was appended and is sorted into place. The pointer y stays good, as sorting
        // moves the owning pointers and not the nodes.
        diaryModel_->sortChildren(root, diaryNodeLess, true);
    }
    for (auto& c : y->children)
        if (c->caption() == month) return c.get();
    auto n = std::make_unique<DocNode>();
    n->setCaption(month);
    n->image = 1;
    DocNode* m = diaryModel_->insertChild(y, -1, std::move(n));
    diaryModel_->sortChildren(y, diaryNodeLess, true);
    return m;
}

// ---- Finding ------------------------------------------------------------------------

DocNode* Tfdoctextfrm::FindNodeById(DocTreeModel* tree, const QString& id) const
{
    if (!tree || id.isEmpty() || id == QLatin1String("0")) return nullptr;
    QTreeView* view = tree == refModel_ ? static_cast<QTreeView*>(DyTreeView1) : dydocTreeView1;
    // The selected node is tried first, which saves the search in the frequent case that it is the
    // one asked for.
    if (DocNode* sel = tree->node(view->currentIndex()); sel && sel->hasRecord && sel->rec.Id == id) return sel;
    return tree->findById(id);
}

int Tfdoctextfrm::FindListItem(const QString& id) const { return listModel_->rowOfId(id); }

DocNode* Tfdoctextfrm::selectedReference() const { return refModel_->node(DyTreeView1->currentIndex()); }
DocNode* Tfdoctextfrm::selectedDiaryNode() const { return diaryModel_->node(dydocTreeView1->currentIndex()); }

void Tfdoctextfrm::selectReference(DocNode* node)
{
    const QModelIndex i = refModel_->indexOf(node);
    DyTreeView1->scrollTo(i);
    DyTreeView1->setCurrentIndex(i);
}

void Tfdoctextfrm::selectDiaryNode(DocNode* node)
{
    const QModelIndex i = diaryModel_->indexOf(node);
    dydocTreeView1->scrollTo(i);
    dydocTreeView1->setCurrentIndex(i);
}

// The rows in ascending order. The selection model gives them in no fixed order, while
// ShowPrevious(), ShowNext() and the open command need the first and the last.
QList<int> Tfdoctextfrm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : listIcons->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The group a new document would go into: the selected group, or the one around a selected
// document. False, with both outputs untouched, if that is the root or nothing is selected.
bool Tfdoctextfrm::TargetFolder(qint64& parentId, int& level) const
{
    DocNode* n = selectedReference();
    if (!n || !n->hasRecord) return false;
    if (!n->isGroup()) n = n->parent;
    if (!n || !n->hasRecord || n->rec.Id == QLatin1String("0")) return false;
    parentId = n->id();
    // A group at depth 1 gives level 2 for its children.
    level = n->depth() + 1;
    return true;
}

// ---- Selection and preview --------------------------------------------------------------

void Tfdoctextfrm::onListSelection(const QList<int>& added)
{
    if (selectionGuard_) return;
    const QList<int> rows = selectedRows();
    if (rows.size() <= 1) {
        // A password given for one multiple selection ends with it.
        unlocked_ = false;
        // When a larger selection shrinks to one row, that row is not new, so it is neither
        // previewed nor asked about again.
        if (rows.size() == 1 && added.contains(rows.first())) {
            const DocListItem& item = listModel_->item(rows.first());
            if (item.isDocument()) PreviewWithPassword(item.rec);
        }
        return;
    }
    for (int row : added) {
        const DocListItem& item = listModel_->item(row);
        // One right answer covers the remaining protected rows of this selection. After a refusal
        // the row is taken out and the next protected row asks again.
        if (!item.isProtected() || unlocked_) continue;
        if (Documents::AskDocPassword(this)) {
            unlocked_ = true;
            continue;
        }
        // Deselecting sends selectionChanged once more, which would bring us back here in the
        // middle of the loop.
        ++selectionGuard_;
        listIcons->selectionModel()->select(listModel_->index(row, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        --selectionGuard_;
    }
}

// Shows a document after asking for its password if it has one. False if the id is no number, the
// record is gone, the password was refused or the preview could not show it.
bool Tfdoctextfrm::PreviewWithPassword(const TIQ& rec)
{
    bool ok = false;
    const qint64 id = rec.Id.toLongLong(&ok);
    if (!ok) return false;
    // Asked from the store and not from rec, so a protection set or removed since the list was
    // filled counts. No value means there is no such record.
    const std::optional<QString> marker = DocumentStore(Db()).markerOf(id);
    if (!marker) return false;
    if (!marker->isEmpty() && !Documents::AskDocPassword(this)) {
        DocNode* sel = selectedReference();
        if (sel && sel->hasRecord && sel->rec.Id == rec.Id) {
            ++selectionGuard_;
            // Leaves no current node, so that a second click on the same document is a change
            // again and asks once more.
            DyTreeView1->selectionModel()->clear();
            --selectionGuard_;
        }
        return false;
    }
    return preview->showDocument(id);
}

// Shows the document without asking for a password. refreshFromNotices() uses it for a document
// just saved.
void Tfdoctextfrm::PreviewDocument(qint64 id) { preview->showDocument(id); }

void Tfdoctextfrm::ShowPrevious()
{
    const int n = listModel_->count();
    if (n == 0) return;
    const QList<int> rows = selectedRows();
    int target = 0;
    // Goes from the first selected row and wraps round: in a list of 5, row 0 leads to row 4.
    // Without a selection the first row is taken.
    if (!rows.isEmpty()) target = rows.first() == 0 ? n - 1 : rows.first() - 1;
    ListView1()->setCurrentIndex(listModel_->index(target, 0));
    // Done after setCurrentIndex(), so that exactly one whole row is selected whatever was
    // selected before.
    listIcons->selectionModel()->select(listModel_->index(target, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Tfdoctextfrm::ShowNext()
{
    const int n = listModel_->count();
    if (n == 0) return;
    const QList<int> rows = selectedRows();
    int target = 0;
    // Goes from the last selected row: with rows 1 to 3 selected the next is 4, and behind the end
    // it is 0 again.
    if (!rows.isEmpty()) target = rows.last() >= n - 1 ? 0 : rows.last() + 1;
    ListView1()->setCurrentIndex(listModel_->index(target, 0));
    listIcons->selectionModel()->select(listModel_->index(target, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- Opening ---------------------------------------------------------------------------

void Tfdoctextfrm::OpenListItem(int row)
{
    if (row < 0 || row >= listModel_->count()) return;
    // A copy, because selecting a node below fills the list anew and the item in the model would
    // be gone.
    const DocListItem item = listModel_->item(row);
    if (item.isGroup()) {
        DocNode* n = refModel_->findById(item.rec.Id);
        if (!n) return;
        // Selecting the node that is already current sends no change, so the list is filled by a
        // direct call.
        if (n == selectedReference()) DyTreeView1Change(n);
        else {
            // The parent is opened first, or the selected node would be out of sight in a closed
            // branch.
            DyTreeView1->expand(refModel_->indexOf(n->parent));
            selectReference(n);
        }
        return;
    }
    if (item.isDocument()) {
        Documents::OpenDocumentEditor(item.rec.Id.toLongLong(), this);
        return;
    }
    // A year or month has no id, so on the diary page it is looked for by caption among the
    // children of the selected node, or of the root if none is selected.
    if (!item.hasRecord && PageControl4->currentIndex() == 1) {
        DocNode* sel = selectedDiaryNode();
        if (!sel) sel = diaryModel_->top();
        for (auto& c : sel->children)
            if (c->caption() == item.caption) {
                dydocTreeView1->expand(diaryModel_->indexOf(sel));
                selectDiaryNode(c.get());
                dydocTreeView1->expand(diaryModel_->indexOf(c.get()));
                // Selecting the node has filled the list again; nothing more is to be compared.
                break;
            }
    }
}

void Tfdoctextfrm::OpenTreeNode(DocNode* node)
{
    if (node && node->isDocument()) Documents::OpenDocumentEditor(node->id(), this);
}

void Tfdoctextfrm::SelectAllItems()
{
    // Without focus the command may be meant for another part of the window. The shared selection
    // makes listIcons the right one for both views.
    if (!ListView1()->hasFocus()) return;
    listIcons->selectAll();
}

void Tfdoctextfrm::InvertSelection()
{
    if (!ListView1()->hasFocus()) return;
    QItemSelection all(listModel_->index(0, 0), listModel_->index(listModel_->count() - 1, 2));
    // Toggling could report rows in a state halfway through. The signal is held back and
    // onListSelection() is called once with all rows now selected, so protected ones still ask for
    // the password.
    ++selectionGuard_;
    listIcons->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    --selectionGuard_;
    onListSelection(selectedRows());
}

void Tfdoctextfrm::GoToday() { MyCalendar1->SetDate(Clock::today()); }

void Tfdoctextfrm::PickDate()
{
    QDate d = MyCalendar1->GetSelectedDate();
    // The leading :: is needed, or the member of the same name would hide the dialog function. d
    // changes the calendar only if the dialog was accepted.
    if (::PickDate(this, d)) MyCalendar1->SetDate(d);
}

void Tfdoctextfrm::ShowSearch() { MainWindow::showSearchWindow(); }

// ---- Tree editing -------------------------------------------------------------------------

void Tfdoctextfrm::failed()
{
    MsgBox::warn(this, QStringLiteral("保存失败！"));
    // Not at once: the callers can still be inside a model's edit or hold node pointers, which
    // Reload() would make invalid. The timer waits until they have returned to the event loop.
    QTimer::singleShot(0, this, [this] { Reload(); });
}

// Makes a group in the selected group, in the group around a selected document, or at the top, and
// opens its caption for editing.
void Tfdoctextfrm::NewGroup()
{
    DocNode* target = selectedReference();
    if (target && target->isDocument()) target = target->parent;
    if (!target || !target->hasRecord) target = refModel_->top();
    if (!target) return;
    // The new node has to be visible to be edited, so the reference page comes to the front.
    PageControl4->setCurrentIndex(0);
    ++quiet_;
    const qint64 id = DocumentStore(Db()).newGroup(target->rec.Id.toLongLong(), QStringLiteral("我的资料"));
    --quiet_;
    // A negative id means the store made no group.
    if (id < 0) {
        failed();
        return;
    }
    auto n = std::make_unique<DocNode>();
    n->setCaption(QStringLiteral("我的资料"));
    n->image = 1;
    n->hasRecord = true;
    n->rec.Id = QString::number(id);
    n->rec.NodeType = QStringLiteral("1");
    // Set here so that a list showing the group has its times without reading the store.
    n->created = n->updated = LocalMoment(Clock::now());
    DocNode* added = refModel_->insertChild(target, 0, std::move(n));
    DyTreeView1->expand(refModel_->indexOf(target));
    // The target is open by now, so the new node can be scrolled to. Making it current also
    // empties the list, as the group has no children yet.
    selectReference(added);
    DyTreeView1->setFocus();
    DyTreeView1->edit(refModel_->indexOf(added));
}

// Deletes all the records or none: everything runs in one transaction, and the first failure stops
// the rest.
bool Tfdoctextfrm::deleteIds(const QList<qint64>& ids)
{
    ++quiet_;
    Transaction t(Db());
    bool ok = t.isActive();
    DocumentStore store(Db());
    // An id may already have gone together with a group deleted earlier in the same run, so a
    // missing record is passed over and is no failure.
    for (qint64 id : ids)
        if (ok && store.exists(id)) ok = store.deleteRecord(id);
    ok = ok && t.commit();
    // If the commit itself failed the transaction can still be open. If it never became active
    // there is nothing to roll back.
    if (!ok && t.isActive()) t.rollback();
    --quiet_;
    if (!ok) failed();
    return ok;
}

// Takes deleted records out of both trees, the list and the preview. Call it with selectionGuard_
// raised, since each removal can change the current node.
void Tfdoctextfrm::removeDeletedNodes(const QList<qint64>& ids)
{
    for (qint64 id : ids) {
        const QString key = QString::number(id);
        // Removing a group takes its children along. Their ids come later in the list and are
        // simply not found any more.
        if (DocNode* n = refModel_->findById(key)) refModel_->removeNode(n);
        if (DocNode* n = diaryModel_->findById(key)) diaryModel_->removeNode(n);
        // Searched again after each removal, until no row with this id is left.
        for (int row = listModel_->rowOfId(key); row >= 0; row = listModel_->rowOfId(key)) listModel_->removeItem(row);
        if (preview->currentId() == key) preview->forget();
    }
    MarkDocumentDays();
    RefreshTagList();
}

void Tfdoctextfrm::DeleteTreeNode()
{
    // While a caption is being edited, the Delete key belongs to the text.
    if (labelEditing()) return;
    DocNode* n = selectedReference();
    // The root has no parent and cannot be deleted.
    if (!n || !n->parent || !n->hasRecord) return;
    const QString text = n->children.empty()
                             ? QStringLiteral("确定删除选择\"%1\"吗？").arg(n->caption())
                             : QStringLiteral("确定删除选择\"%1\"下所有数据吗？").arg(n->caption());
    if (!MsgBox::ask(this, text)) return;
    QList<qint64> ids;
    // Collected before the deletion, while the nodes still exist; the list and the preview may
    // show any document of the branch.
    collectIds(n, ids);
    // Only the node's own id goes to the store, and the ids below it are used for the models.
    if (!deleteIds({n->id()})) return;
    ++selectionGuard_;
    // This frees the node, so n must not be used after it.
    removeDeletedNodes(ids);
    --selectionGuard_;
    preview->showBlank();
}

void Tfdoctextfrm::DeleteDiaryNode()
{
    DocNode* n = selectedDiaryNode();
    if (!n || !n->parent) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除 “%1” 所有数据吗？").arg(n->caption()))) return;
    QList<qint64> ids;
    // A year or month has no record of its own, so here the ids of all entries below go to the
    // store, not just that of the node.
    collectIds(n, ids);
    if (!deleteIds(ids)) return;
    ++selectionGuard_;
    removeDeletedNodes(ids);
    if (!n->hasRecord) diaryModel_->removeNode(n);
    --selectionGuard_;
    preview->showBlank();
}

void Tfdoctextfrm::DeleteCommand()
{
    const QList<int> rows = selectedRows();
    // The list goes first: only when nothing is selected in it does the command act on the tree of
    // the current page. On the label page it then does nothing.
    if (rows.isEmpty()) {
        const int page = PageControl4->currentIndex();
        if (page == 0) {
            DocNode* n = selectedReference();
            if (!n || !n->parent || !n->hasRecord) return;
            if (!MsgBox::ask(this, QStringLiteral("确定删除 “%1” 所有数据吗？").arg(n->caption()))) return;
            QList<qint64> ids;
            collectIds(n, ids);
            if (!deleteIds({n->id()})) return;
            ++selectionGuard_;
            removeDeletedNodes(ids);
            --selectionGuard_;
            preview->showBlank();
        } else if (page == 1) {
            DeleteDiaryNode();
        }
        return;
    }
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的 %1项 数据以及与之有关的所有数据吗？").arg(rows.size()))) return;
    // Two lists of ids: roots is what the store is asked to delete, all also holds what lies below
    // a selected group and must leave the models.
    QList<qint64> roots;
    QList<qint64> all;
    QList<int> recordless;
    for (int row : rows) {
        const DocListItem& item = listModel_->item(row);
        if (!item.hasRecord) {
            // Years and months have no id to delete; their rows are only taken out of the list,
            // further down.
            recordless << row;
            continue;
        }
        roots << item.rec.Id.toLongLong();
        if (item.isGroup()) {
            // A group missing from the tree counts with its own id alone.
            if (DocNode* g = refModel_->findById(item.rec.Id)) collectIds(g, all);
            else all << item.rec.Id.toLongLong();
        } else {
            all << item.rec.Id.toLongLong();
        }
    }
    // A selection of years or months only has nothing for the store.
    if (!roots.isEmpty() && !deleteIds(roots)) return;
    ++selectionGuard_;
    removeDeletedNodes(all);
    // The highest row first, so that removing one does not shift the rows still to go.
    std::sort(recordless.begin(), recordless.end(), std::greater<int>());
    for (int row : std::as_const(recordless)) listModel_->removeItem(row);
    --selectionGuard_;
    preview->showBlank();
}

// Moves the selected node to the end of the nearest group above it among its siblings. Without
// such a group nothing happens.
void Tfdoctextfrm::MoveIn()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    DocNode* group = nullptr;
    for (int r = n->row() - 1; r >= 0; --r)
        if (n->parent->children[size_t(r)]->isGroup()) {
            group = n->parent->children[size_t(r)].get();
            break;
        }
    if (!group) return;
    ++quiet_;
    // Places for the store count from 1 here: in a group with 3 children the node becomes number
    // 4. The -1 given to the model below puts it last as well.
    const bool ok = DocumentTreeStore(Db()).moveTo(n->id(), group->id(), group->depth() + 1,
                                                   int(group->children.size()) + 1);
    --quiet_;
    if (!ok) return failed();
    // The move and the new selection are our own doing; the list and the preview should stay as
    // they are.
    ++selectionGuard_;
    refModel_->moveNode(n, group, -1);
    DyTreeView1->expand(refModel_->indexOf(group));
    selectReference(n);
    --selectionGuard_;
}

// Moves the selected node out of its group, to the end of the group around that one.
void Tfdoctextfrm::MoveOut()
{
    DocNode* n = selectedReference();
    // A node directly below the root has no grandparent and cannot go further out.
    if (!n || !n->hasRecord || !n->parent || !n->parent->hasRecord || !n->parent->parent) return;
    DocNode* grand = n->parent->parent;
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).moveTo(n->id(), grand->rec.Id.toLongLong(), grand->depth() + 1,
                                                   int(grand->children.size()) + 1);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    refModel_->moveNode(n, grand, -1);
    selectReference(n);
    --selectionGuard_;
}

// Changes places with the sibling above. The first child has none and stays.
void Tfdoctextfrm::MoveUp()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    const int i = n->row();
    if (i == 0 || !n->parent->children[size_t(i - 1)]->hasRecord) return;
    DocNode* prev = n->parent->children[size_t(i - 1)].get();
    ++quiet_;
    // Each id is followed by its new place: with i = 2 the node gets 1 and its neighbour gets 2.
    const bool ok = DocumentTreeStore(Db()).swapOrder(n->id(), i - 1, prev->id(), i);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    refModel_->moveNode(n, n->parent, i - 1);
    selectReference(n);
    --selectionGuard_;
}

void Tfdoctextfrm::MoveDown()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    const int i = n->row();
    if (i + 1 >= int(n->parent->children.size()) || !n->parent->children[size_t(i + 1)]->hasRecord) return;
    DocNode* next = n->parent->children[size_t(i + 1)].get();
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).swapOrder(n->id(), i + 1, next->id(), i);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    // The sibling below is moved up to i, which pushes the selected node to i + 1. The result is
    // the same exchange, with a target index that is not affected by taking the node out.
    refModel_->moveNode(next, n->parent, i);
    selectReference(n);
    --selectionGuard_;
}

bool Tfdoctextfrm::askMove()
{
    return AskTitledQuestion(this, QStringLiteral("是否确认要移动该节点吗?"), QStringLiteral("确认信息"));
}

// Decides about a drag over the tree or the list and carries out the drop. False refuses the
// target; true accepts it, and with drop set it means the drop has been dealt with, even if the
// user said no or the store failed.
bool Tfdoctextfrm::dropFromView(const QMimeData* data, const QModelIndex& targetIndex, bool drop, bool onList)
{
    const QString payload = QString::fromUtf8(data->data(QString::fromLatin1(DocTreeView::DragType)));
    // The payload only tells where the drag began. What is moved is read from the current
    // selection, not from the payload.
    const bool fromTree = payload.startsWith(QLatin1String("tree:"));
    const bool fromList = payload.startsWith(QLatin1String("list:"));
    if (!fromTree && !fromList) return false;
    DocNode* target = nullptr;
    DocNode* group = selectedReference();
    if (onList) {
        // Drops on the list come from the list, onto a group item, never on calendar results.
        if (!fromList || calendarResults_ || listSource_ != 0 || !targetIndex.isValid()) return false;
        const DocListItem& item = listModel_->item(targetIndex.row());
        if (!item.hasRecord || item.isDocument()) return false;
        // An item that is being dragged itself cannot be the target.
        if (listIcons->selectionModel()->isRowSelected(targetIndex.row(), {})) return false;
        target = refModel_->findById(item.rec.Id);
    } else {
        target = refModel_->node(targetIndex);
    }
    // Nodes can only go into a group or the root, which has a record with the id "0".
    if (!target || !target->hasRecord || target->isDocument()) return false;

    if (fromTree) {
        DocNode* n = selectedReference();
        // Putting a node into itself or into its own branch would cut that branch off from the
        // tree.
        if (!n || !n->parent || !n->hasRecord || n == target || n->contains(target)) return false;
        if (!drop) return true;
        // Asked only at the real drop; the hovering calls have returned above.
        if (!askMove()) return true;
        ++quiet_;
        bool ok = false;
        // Dropped on its own group, the node becomes that group's first child; dropped on another
        // group, it goes there as the last node of the model.
        if (target == n->parent) ok = DocumentTreeStore(Db()).moveFirst(n->id(), target->rec.Id.toLongLong());
        else
            ok = DocumentTreeStore(Db()).moveInFront(n->id(), target->rec.Id.toLongLong(), target->depth() + 1,
                                                     int(target->children.size()) + 1);
        --quiet_;
        if (!ok) {
            failed();
            return true;
        }
        ++selectionGuard_;
        // Index 0 is the front and -1 the end.
        refModel_->moveNode(n, target, target == n->parent ? 0 : -1);
        selectReference(n);
        --selectionGuard_;
        return true;
    }

    // Items of the list.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) return false;
    // Calendar lists mix documents of many groups with diary entries, so each item is looked up in
    // the whole reference tree.
    if (calendarResults_ || listSource_ == 2) {
        if (!drop) return true;
        if (!askMove()) return true;
        QList<DocNode*> nodes;
        QList<int> movedRows;
        for (int row : rows) {
            const DocListItem& item = listModel_->item(row);
            if (!item.hasRecord) continue;
            DocNode* n = FindNodeById(refModel_, item.rec.Id);
            if (!n) break; // a diary entry: the move stops here
            // The rows collected before this one are still moved.
            if (n == target || n->contains(target)) break;
            nodes << n;
            // Kept beside the nodes, because only rows that really move are to leave the list.
            movedRows << row;
        }
        if (nodes.isEmpty()) return true;
        QList<qint64> ids;
        for (DocNode* n : std::as_const(nodes)) ids << n->id();
        ++quiet_;
        // All ids go in one call and the models follow only if it worked, so a failure leaves the
        // tree as it was until the reload.
        const bool ok = DocumentTreeStore(Db()).moveAllTo(ids, target->rec.Id.toLongLong(), target->depth() + 1);
        --quiet_;
        if (!ok) {
            failed();
            return true;
        }
        ++selectionGuard_;
        for (DocNode* n : std::as_const(nodes)) refModel_->moveNode(n, target, -1);
        // Again the highest row first, as each removal shifts the rows behind it.
        std::sort(movedRows.begin(), movedRows.end(), std::greater<int>());
        for (int row : std::as_const(movedRows)) listModel_->removeItem(row);
        --selectionGuard_;
        return true;
    }
    // What is left is the list of a group. Its items are already in that group, so the group
    // itself is no target, and label or diary lists are refused.
    if (listSource_ != 0 || !group || target == group) return false;
    QList<DocNode*> nodes;
    for (int row : rows) {
        const DocListItem& item = listModel_->item(row);
        if (!item.hasRecord) continue;
        // Searched only below the group shown.
        DocNode* n = refModel_->findById(item.rec.Id, group);
        if (!n) continue;
        // Here one bad item refuses the whole drag, already while hovering; in calendar results
        // the items before it still move.
        if (n == target || n->contains(target)) return false;
        nodes << n;
    }
    if (nodes.isEmpty()) return false;
    if (!drop) return true;
    if (!askMove()) return true;
    QList<qint64> ids;
    for (DocNode* n : std::as_const(nodes)) ids << n->id();
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).moveAllTo(ids, target->rec.Id.toLongLong(), target->depth() + 1);
    --quiet_;
    if (!ok) {
        failed();
        return true;
    }
    ++selectionGuard_;
    for (DocNode* n : std::as_const(nodes)) refModel_->moveNode(n, target, -1);
    --selectionGuard_;
    // Filled again from the group, which no longer holds the moved nodes.
    setListFromGroup(group);
    return true;
}

// ---- Links, import, export ------------------------------------------------------------------

void Tfdoctextfrm::CopyTreeLink()
{
    DocNode* n = selectedReference();
    if (!n || !n->isDocument()) return;
    QApplication::clipboard()->setText(docLinkPiece(QStringLiteral("资料"), n->caption(), QStringLiteral("References"), n->id())
                                       + QStringLiteral(" \r\n "));
}

void Tfdoctextfrm::CopyDiaryLink()
{
    DocNode* n = selectedDiaryNode();
    if (!n || !n->isDocument()) return;
    QApplication::clipboard()->setText(docLinkPiece(QStringLiteral("日记"), n->caption(), QStringLiteral("Diary"), n->id())
                                       + QStringLiteral(" \r\n "));
}

void Tfdoctextfrm::CopyListLink()
{
    QStringList pieces;
    DocViewReader reader(Db());
    for (int row : selectedRows()) {
        const DocListItem& item = listModel_->item(row);
        if (!item.isDocument()) continue;
        const qint64 id = item.rec.Id.toLongLong();
        // The list does not say for certain which kind of link is right, so the store is asked. A
        // negative mode skips the item, 0 makes a 资料 link and a higher one a 日记 link.
        const int mode = reader.docModeOf(id);
        if (mode < 0) continue;
        pieces << (mode <= 0 ? docLinkPiece(QStringLiteral("资料"), item.caption, QStringLiteral("References"), id)
                             : docLinkPiece(QStringLiteral("日记"), item.caption, QStringLiteral("Diary"), id));
    }
    // With only groups selected the clipboard keeps what it had.
    if (pieces.isEmpty()) return;
    // One link ends with a space and a line break. Several follow each other directly, as each
    // begins with its own line break.
    const QString text = pieces.size() == 1 ? pieces.first() + QStringLiteral(" \r\n ")
                                            : pieces.join(QString()) + QStringLiteral("\r\n ");
    QApplication::clipboard()->setText(text);
}

void Tfdoctextfrm::ExportHtml()
{
    DocNode* n = selectedReference();
    if (!n || !n->isDocument()) {
        MsgBox::show(this, QStringLiteral("请选择一篇资料！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    // A protected document is exported only after its password, as it opens.
    if (!Documents::MayOpen(this, n->id())) return;
    const QString file = dialogs().saveFile(this, QStringLiteral("导出HTML"), QStringLiteral("HTML(*.html *.htm)"));
    if (file.isEmpty()) return;
    DocFileTransfer::exportDocument(this, n->id(), file);
}

void Tfdoctextfrm::ImportHtml()
{
    const QString file = dialogs().openFile(this, QStringLiteral("导入..."), QStringLiteral("HTML (*.html *.htm)"));
    // Covers both a cancelled dialog, with its empty name, and a name that does not exist.
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    DocFileTransfer::importHtml(file);
}

void Tfdoctextfrm::ImportWord()
{
    // Without a converter on this computer there is no import; showTreeMenu() hides the command in
    // that case.
    if (!DocConverter::available()) return;
    const QString file =
        dialogs().openFile(this, QStringLiteral("导入..."), QStringLiteral("Word (*.doc *.docx *.rtf *.odt)"));
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    DocFileTransfer::importWord(this, file);
}

// ---- Menus and keys -------------------------------------------------------------------------

void Tfdoctextfrm::showTreeMenu(const QPoint& pos)
{
    const QModelIndex at = DyTreeView1->indexAt(pos);
    // A protected document offers no menu.
    auto locked = [](const DocNode* n) { return n && (n->image == 3 || n->image == 5); };
    // Checked before the node is made current, because that alone would start the preview and ask
    // for the password. A click on empty space goes by the selected node.
    if (locked(refModel_->node(at)) || (!at.isValid() && locked(selectedReference()))) return;
    // The commands of the menu work on the selected node, so a right click has to select it first.
    if (at.isValid()) DyTreeView1->setCurrentIndex(at);
    DocNode* n = selectedReference();
    // Looked at again, because making the node current can ask for a password and end without a
    // selection.
    if (!n || locked(n)) return;
    const bool doc = n && n->isDocument();
    importMenuAction_->setVisible(doc);
    exportMenuAction_->setVisible(doc);
    wordImportAction_->setVisible(DocConverter::available());
    // The root cannot be deleted.
    treeDeleteAction_->setVisible(n && n->parent);
    DRPopupMenu->popup(DyTreeView1->viewport()->mapToGlobal(pos));
}

void Tfdoctextfrm::showListMenu(const QPoint& pos)
{
    listviewPopMenu->popup(ListView1()->viewport()->mapToGlobal(pos));
}

void Tfdoctextfrm::showDiaryMenu(const QPoint& pos)
{
    const QModelIndex at = dydocTreeView1->indexAt(pos);
    if (at.isValid()) dydocTreeView1->setCurrentIndex(at);
    DocNode* n = selectedDiaryNode();
    // The menu deletes single entries only. The Delete key goes to DeleteDiaryNode() directly and
    // also takes a month or a year.
    diaryDeleteAction_->setEnabled(n && n->isDocument());
    TBPopupMenu2->popup(dydocTreeView1->viewport()->mapToGlobal(pos));
}

void Tfdoctextfrm::showMonthMenu()
{
    PopUpMonthMenu(seldatePopupMenu, MyCalendar1->GetSelectedDate().year());
}

// True while a caption is open for editing in the reference tree or in either list view. The diary
// tree has editing switched off and is not asked.
bool Tfdoctextfrm::labelEditing() const
{
    return DyTreeView1->editing() || listIcons->editing() || listDetails->editing();
}

// Handles the keys of the trees and lists, and the click on the date. True keeps the event from
// the widget, so its own reaction to the key does not run as well.
bool Tfdoctextfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        showMonthMenu();
        return true;
    }
    const bool isList = watched == listIcons || watched == listDetails;
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // During editing, Delete, Enter and select all belong to the text field.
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
                // Enter is used up even without a selection.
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
    // DeleteCommand() prefers rows selected in the list. Once the user turns to the tree, an old
    // list selection would be deleted in place of the tree node, so it is dropped here.
    if (watched == DyTreeView1 && event->type() == QEvent::FocusIn && listIcons->selectionModel()->hasSelection()) {
        ++selectionGuard_;
        listIcons->clearSelection();
        --selectionGuard_;
    }
    return ModuleView::eventFilter(watched, event);
}

// ---- Changes made elsewhere ---------------------------------------------------------------------

void Tfdoctextfrm::onRecordChanged(qint64 id, int change)
{
    if (quiet_ || !loaded_) return;
    // New documents are remembered, and changed ones only if an editor has them open. Other
    // changes still cause a reload but do not move the view to a document.
    if (change == int(ChangeKind::Inserted)) noticedInserted_ << id;
    else if (change == int(ChangeKind::Updated) && Tfrmhtmledit::findEditor(id)) noticedUpdated_ << id;
    // Many notices in a row lead to one refresh, which runs when control is back in the event
    // loop.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, &Tfdoctextfrm::refreshFromNotices);
}

void Tfdoctextfrm::refreshFromNotices()
{
    // Lowered before the work, so a notice that arrives during the reload queues another refresh.
    refreshQueued_ = false;
    // Updated ids stand behind the inserted ones: with 7 inserted and 3 updated, saved.last() is
    // 3. The lists are emptied before the reload, so later notices start afresh.
    const QList<qint64> saved = noticedInserted_ + noticedUpdated_;
    noticedInserted_.clear();
    noticedUpdated_.clear();
    const QString shown = preview->currentId();
    Reload();
    // The preview is not part of Reload(), so a document deleted elsewhere must be taken out of it
    // here.
    if (!shown.isEmpty() && !DocumentStore(Db()).exists(shown.toLongLong())) preview->forget();
    if (saved.isEmpty()) return;
    // The document an editor saved last is shown where it now stands.
    const qint64 id = saved.last();
    const QString key = QString::number(id);
    if (DocNode* n = diaryModel_->findById(key)) {
        // The steps below switch the page, open nodes and select; their signals must not start a
        // preview each.
        ++selectionGuard_;
        PageControl4->setCurrentIndex(1);
        // First the year, then the month, so that the entry's row is visible.
        dydocTreeView1->expand(diaryModel_->indexOf(n->parent->parent));
        dydocTreeView1->expand(diaryModel_->indexOf(n->parent));
        selectDiaryNode(n->parent);
        // The guard silences the selection above, so the list of the month is filled by a direct
        // call.
        showDiaryNode(n->parent);
        --selectionGuard_;
        PreviewDocument(id);
    } else if (DocNode* r = refModel_->findById(key); r && r->isDocument()) {
        ++selectionGuard_;
        PageControl4->setCurrentIndex(0);
        DyTreeView1->expand(refModel_->indexOf(r->parent));
        // The group is selected and not the document, so the list shows the document among its
        // neighbours.
        selectReference(r->parent);
        DyTreeView1Change(r->parent);
        --selectionGuard_;
        // Comes last, since DyTreeView1Change() above has blanked the preview.
        PreviewDocument(id);
    }
}

// ---- Module view -------------------------------------------------------------------------------

void Tfdoctextfrm::saveLayout()
{
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    const int h = listStack->height();
    // A list pushed together to almost nothing is not stored, and the last useful height stays.
    if (h > 15) ini.writeInteger(section, QStringLiteral("ViewHeight"), h);
    ini.writeInteger(section, QStringLiteral("ViewType"), viewStyle_);
    QString widths;
    // The widths end with a comma each: 200, 120 and 120 give "200,120,120,".
    for (int c = 0; c < 3; ++c) widths += QString::number(listDetails->columnWidth(c)) + QLatin1Char(',');
    ini.writeString(section, QStringLiteral("VIEWFW"), widths);
    ini.writeInteger(section, QStringLiteral("LEFTWidth"), Panel4->width());
}

void Tfdoctextfrm::closeView() { preview->applyAttachments(); }

// The commands listed here must match the cases of runCommand(): one that is missing there would
// be offered and do nothing.
bool Tfdoctextfrm::supports(ViewCommand command) const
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

void Tfdoctextfrm::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: Documents::NewReferenceDocument(); break;
    case ViewCommand::NewGroup: NewGroup(); break;
    // Goes through DeleteCommand(), so the selected list rows come before the tree node, as with
    // the toolbar button.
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
