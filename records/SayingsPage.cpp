/*
 * Shows two stored trees, sayings and articles, in one tree view, and beside it either the
 * children of the chosen group as a list or the text of the chosen item in an editor. The tree's
 * current node drives the right side: a change of it runs through currentChanging(), which settles
 * unsaved text, and then showNode(), which fills the list or an editor. Edits, moves and deletions
 * go to the store first and reach the nodes and models once it has accepted them. Two flags are
 * shared throughout: filling_ marks changes the code makes itself, modified marks text not yet
 * saved.
 */
#include "records/SayingsPage.h"

#include "core/SelectionWork.h"
#include "core/ReadInTurns.h"
#include "core/MainWindowCommands.h"
#include "core/DataModule.h"
#include "core/LinkTextEdit.h"
#include "core/TextRoutines.h"
#include "core/RtfCodec.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/StatementWatch.h"
#include "records/SayingsListModel.h"
#include "records/SayingsStore.h"
#include "records/SayingsTreeModel.h"

#include <QHash>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A guarded pointer: it turns null by itself when the page is destroyed, so instance() then gives
// null and no dangling address. A page constructed later takes the place over.
QPointer<SayingsPage> g_infoView;

// The text of a date cell in the article list. A moment without a valid value gives empty text, so
// its cell stays blank.
QString infoMoment(const LocalMoment& m)
{
    const QDateTime& d = m.value();
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日 hh:mm:ss")) : QString();
}

// Every key of a node and its descendants.
void collectSayingsKeys(const SayingsNode* node, QList<qint64>& keys)
{
    // The node comes before its children, depth first: a group 3 holding 4 and 5 gives 3, 4, 5.
    // The list is added to and not cleared, which the recursion relies on.
    keys << node->key;
    for (const auto& c : node->children) collectSayingsKeys(c.get(), keys);
}

// What a drag carries: kind, whether the rows came from the list, the keys.
bool decodeSayingsDrag(const QMimeData* mime, int& kind, bool& fromList, QList<qint64>& keys)
{
    if (!mime || !mime->hasFormat(QLatin1String(SayingsTreeModel::kMime))) return false;
    const QStringList parts = QString::fromUtf8(mime->data(QLatin1String(SayingsTreeModel::kMime))).split(QLatin1Char(':'));
    // The payload has exactly three parts between colons: "5:l:12,15" gives kind 5, fromList true
    // and the keys 12 and 15. Any other number of parts is refused.
    if (parts.size() != 3) return false;
    kind = parts[0].toInt();
    fromList = parts[1] == QLatin1String("l");
    for (const QString& k : parts[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) keys << k.toLongLong();
    // A payload that names no key counts as no drag at all, so callers can rely on at least one
    // key after true.
    return !keys.isEmpty();
}

} // namespace

SayingsPage* SayingsPage::instance() { return g_infoView.data(); }

// Builds the widgets and menus only; the trees stay empty until firstLoad() or formCreate() has
// read them.
SayingsPage::SayingsPage(QWidget* parent) : ModuleView(parent), store_(std::make_unique<SayingsStore>(Db()))
{
    setObjectName(QStringLiteral("Tfpubinfofrm"));
    g_infoView = this;
    autoExpand_ = IniFile(ConfigIniPath()).readBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), false);
    buildUi();
    // The menus connect to the tree and to both list views, so buildUi() must have made those
    // before.
    buildMenus();
}

// Defined here, where SayingsStore is a complete type, as the unique_ptr holding the store needs
// for deleting it.
SayingsPage::~SayingsPage() = default;

void SayingsPage::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    newAct_ = toolbar_->addAction(QStringLiteral("新建"), this, &SayingsPage::newItem);
    newGroupAct_ = toolbar_->addAction(QStringLiteral("新建组"), this, &SayingsPage::newGroup);
    newGroupAct_->setToolTip(QStringLiteral("新建组"));
    saveAct_ = toolbar_->addAction(QStringLiteral("保存"), this, &SayingsPage::save);
    deleteAct_ = toolbar_->addAction(QStringLiteral("删除"), this, &SayingsPage::deleteCommand);
    viewButton_ = new QToolButton(toolbar_);
    viewButton_->setText(QStringLiteral("查看"));
    viewButton_->setPopupMode(QToolButton::InstantPopup);
    viewButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* viewMenu = new QMenu(viewButton_);
    const QStringList styles{QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"), QStringLiteral("详细")};
    // The position in the list is the style number that setViewStyle() takes: 0 large icons, 1
    // small icons, 2 list, 3 details. The list's context menu builds its entries in the same
    // order.
    for (int s = 0; s < styles.size(); ++s) viewMenu->addAction(styles[s], this, [this, s] { setViewStyle(s); });
    viewButton_->setMenu(viewMenu);
    toolbar_->addWidget(viewButton_);
    searchAct_ = toolbar_->addAction(QStringLiteral("超级搜索"), this, [] { MainWindowCommands::showSearchWindow(); });
    layout->addWidget(toolbar_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);
    treeModel_ = new SayingsTreeModel(this);
    // Answers no for every node while an editor holds unsaved text, so a caption edit and a text
    // edit of one node don't run side by side.
    treeModel_->canEdit = [this](const SayingsNode*) { return !modified; };
    treeModel_->onRename = [this](SayingsNode* n, const QString& text) { return renameNode(n, text); };
    sayingsTree = new QTreeView(split);
    sayingsTree->setObjectName(QStringLiteral("DyTreeView1"));
    sayingsTree->setHeaderHidden(true);
    sayingsTree->setRootIsDecorated(false);
    sayingsTree->setModel(treeModel_);
    sayingsTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    sayingsTree->setDragEnabled(true);
    sayingsTree->setAcceptDrops(true);
    sayingsTree->setDragDropMode(QAbstractItemView::DragDrop);
    sayingsTree->setMouseTracking(true);
    sayingsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drag events arrive at the viewport and key presses at the view itself, so eventFilter() has
    // to watch both.
    sayingsTree->viewport()->installEventFilter(this);
    sayingsTree->installEventFilter(this);
    treesRead_ = new ReadInTurns(this);
    treesRead_->signOver(sayingsTree, QStringLiteral("正在读取墨舟资讯..."));
    split->addWidget(sayingsTree);
    // Connected after setModel(), since that call gives the view a new selection model and a
    // connection to the former one would stay silent.
    connect(sayingsTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &SayingsPage::currentChanging);

    pages_ = new QStackedWidget(split);
    split->addWidget(pages_);
    split->setSizes({160, 800});
    split->setStretchFactor(1, 1);

    listStack_ = new QStackedWidget(pages_);
    listModel_ = new SayingsListModel(this);
    itemList = new QTreeView(listStack_);
    itemList->setObjectName(QStringLiteral("ListView1"));
    itemList->setRootIsDecorated(false);
    itemList->setModel(listModel_);
    itemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    itemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    itemList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    itemList->header()->setSectionsClickable(true);
    connect(itemList->header(), &QHeaderView::sectionClicked, this, &SayingsPage::sortList);
    iconList_ = new QListView(listStack_);
    iconList_->setObjectName(QStringLiteral("iconList"));
    iconList_->setModel(listModel_);
    LayOutInBatches(iconList_);
    // Both views share one selection model, so what is chosen in one is chosen in the other when
    // the style changes. This has to follow setModel(), which would put a new selection model in
    // place.
    iconList_->setSelectionModel(itemList->selectionModel());
    iconList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconList_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(itemList), static_cast<QAbstractItemView*>(iconList_)}) {
        v->setDragEnabled(true);
        v->setAcceptDrops(true);
        v->setDragDropMode(QAbstractItemView::DragDrop);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->viewport()->installEventFilter(this);
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { openListRow(i, false); });
        listStack_->addWidget(v);
    }
    connect(listModel_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // Only column 0 holds a caption, and rows filled in by the code itself are no renames.
        if (filling_ || item->column() != 0) return;
        SayingsNode* n = findNode(QString::number(item->data(SayingsListModel::KeyRole).toLongLong()), listModel_->kind);
        if (!n || n->root) return;
        const QString text = item->text().trimmed();
        if (store_->rename(n->kind, n->key, text)) {
            n->setCaption(text);
            treeModel_->captionChanged(n);
        }
        // The item gets the trimmed text when the store took it, or the old caption when it did
        // not. Setting the text can emit itemChanged again; filling_ keeps that from starting
        // another rename.
        filling_ = true;
        item->setText(n->caption());
        filling_ = false;
    });
    pages_->addWidget(listStack_);
    sayingPage_ = buildEditorPage(false);
    articlePage_ = buildEditorPage(true);
    pages_->addWidget(sayingPage_);
    pages_->addWidget(articlePage_);
    setViewStyle(3);
}

// Called once for each kind. The article page gets a title line and a font command on top of the
// common edit commands; the saying page is a plain text editor. Title and text both report their
// changes to markModified().
QWidget* SayingsPage::buildEditorPage(bool article)
{
    auto* page = new QWidget(pages_);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(page);
    auto* edit = new LinkTextEdit(page);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bar->addAction(QStringLiteral("撤销"), edit, &QTextEdit::undo);
    bar->addAction(QStringLiteral("剪切"), edit, [this, edit] {
        edit->cut();
        markModified();
    });
    bar->addAction(QStringLiteral("复制"), edit, &QTextEdit::copy);
    bar->addAction(QStringLiteral("粘贴"), edit, &QTextEdit::paste);
    l->addWidget(bar);
    if (article) {
        bar->addAction(QStringLiteral("字体"), this, &SayingsPage::chooseFont);
        titleEdit_ = new QLineEdit(page);
        titleEdit_->setObjectName(QStringLiteral("titleEdit"));
        l->addWidget(titleEdit_);
        connect(titleEdit_, &QLineEdit::textChanged, this, &SayingsPage::markModified);
        bodyEdit_ = edit;
        bodyEdit_->setObjectName(QStringLiteral("bodyEdit"));
    } else {
        sayingEdit_ = edit;
        sayingEdit_->setObjectName(QStringLiteral("sayingEdit"));
        // Pasted formatting is dropped on entry, in keeping with saveNode(), which stores a saying
        // as plain text.
        sayingEdit_->setAcceptRichText(false);
    }
    connect(edit, &QTextEdit::textChanged, this, &SayingsPage::markModified);
    l->addWidget(edit, 1);
    return page;
}

void SayingsPage::buildMenus()
{
    treeMenu_ = new QMenu(this);
    treeMenu_->setObjectName(QStringLiteral("treeMenu"));
    treeNewItem_ = treeMenu_->addAction(QStringLiteral("新名言"), this, &SayingsPage::newItem);
    treeMenu_->addAction(QStringLiteral("新组"), this, &SayingsPage::newGroup);
    treeDelete_ = treeMenu_->addAction(QStringLiteral("删除"), this, [this] { deleteTreeNode(selectedNode(), true); });
    treeMenu_->addAction(QStringLiteral("重命名"), this, [this] {
        const QModelIndex i = sayingsTree->currentIndex();
        if (i.isValid()) sayingsTree->edit(i);
    });
    treeMenu_->addSeparator();
    treeMenu_->addAction(QStringLiteral("全部展开"), sayingsTree, &QTreeView::expandAll);
    treeMenu_->addAction(QStringLiteral("全部折叠"), sayingsTree, &QTreeView::collapseAll);
    autoExpandAct_ = treeMenu_->addAction(QStringLiteral("自动展开"), this, [this](bool on) { setAutoExpand(on); });
    autoExpandAct_->setCheckable(true);
    // The tick is set anew at each opening, so it follows autoExpand_ however the setting was last
    // changed.
    connect(treeMenu_, &QMenu::aboutToShow, this, [this] { autoExpandAct_->setChecked(autoExpand_); });
    connect(sayingsTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // No menu while text is unsaved: the next steps can move the current node, and
        // currentChanging() would then put its question about saving in the middle of the click.
        if (modified) return;
        const QModelIndex i = sayingsTree->indexAt(pos);
        // The node under the mouse becomes current first, because the menu's commands work on the
        // current node and know nothing of the click position. A click on empty space leaves the
        // earlier node current.
        if (i.isValid()) sayingsTree->setCurrentIndex(i);
        SayingsNode* n = selectedNode();
        if (!n) return;
        const bool articles = n->kind == SayingsStore::Articles;
        treeNewItem_->setText(articles ? QStringLiteral("新推荐资料") : QStringLiteral("新名言"));
        treeDelete_->setText(n->group ? QStringLiteral("删除目录")
                                      : (articles ? QStringLiteral("删除资料") : QStringLiteral("删除名言")));
        treeMenu_->popup(sayingsTree->viewport()->mapToGlobal(pos));
    });

    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("listMenu"));
    listNewItem_ = listMenu_->addAction(QStringLiteral("新名言"), this, &SayingsPage::newItem);
    listMenu_->addAction(QStringLiteral("新建组"), this, &SayingsPage::newGroup);
    listMenu_->addAction(QStringLiteral("打开"), this, [this] {
        const QList<QModelIndex> rows = selectedRows();
        // Opens the topmost selected row, found by its stored position in the group and not by its
        // key.
        if (!rows.isEmpty()) openListRow(rows.first(), true);
    });
    listDelete_ = listMenu_->addAction(QStringLiteral("删除"), this, [this] { deleteSelectedRows(false); });
    listMenu_->addSeparator();
    const QStringList styles{QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"), QStringLiteral("详细")};
    for (int s = 0; s < styles.size(); ++s) listMenu_->addAction(styles[s], this, [this, s] { setViewStyle(s); });
    listMenu_->addSeparator();
    listMenu_->addAction(QStringLiteral("重命名"), this, [this] {
        // The edit has to open in the view that is on top, and in column 0, where the caption is;
        // the date cells are not editable.
        QAbstractItemView* v = static_cast<QAbstractItemView*>(listStack_->currentWidget());
        if (v->currentIndex().isValid()) v->edit(v->currentIndex().siblingAtColumn(0));
    });
    listMenu_->addAction(QStringLiteral("全选"), this, [this] { itemList->selectAll(); });
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(itemList), static_cast<QAbstractItemView*>(iconList_)}) {
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            SayingsNode* g = selectedNode();
            listNewItem_->setText(g && g->kind == SayingsStore::Articles ? QStringLiteral("新资料") : QStringLiteral("新名言"));
            listDelete_->setEnabled(!selectedRows().isEmpty());
            listMenu_->popup(v->viewport()->mapToGlobal(pos));
        });
    }
}

// ---------------------------------------------------------------- building

void SayingsPage::firstLoad()
{
    // Many sayings and articles are read over turns of the event loop, the
    // page shown meanwhile.
    if (Db().isOpen() && ReadInTurns::takesTurns(SayingsStore::TreeRead::count(Db()))) {
        readTreesInTurns();
    } else {
        // The bound stays in force until formCreate() has returned. This branch is also taken when
        // the database is not open.
        const ReadBound bound(ReadInTurns::kCountedFirst);
        formCreate();
    }
}

bool SayingsPage::loading() const { return treesRead_->running(); }

// Reads both trees in one go. A read still running over turns is stopped first, since its last
// step would otherwise replace the trees built here.
void SayingsPage::formCreate()
{
    treesRead_->cancel();
    std::vector<SayingsRow> sayings, articles;
    store_->load(SayingsStore::Sayings, sayings);
    store_->load(SayingsStore::Articles, articles);
    showTrees([&] { treeModel_->build(sayings, articles); });
}

void SayingsPage::readTreesInTurns()
{
    // The sayings read, then put in order in a turn of their own; the same
    // for the articles; then both trees built a step at a time apart from
    // those shown, which they replace in one reset.
    struct Read {
        explicit Read(Database& db) : sayings(db, SayingsStore::Sayings), articles(db, SayingsStore::Articles) {}
        SayingsStore::TreeRead sayings, articles;
        // The phases run in the order they are declared, and each needs the result of the one
        // before: rows are taken only after step() has returned true, and the trees are built only
        // once both row lists are filled.
        enum class Phase { ReadSayings, OrderSayings, ReadArticles, OrderArticles, Build } phase = Phase::ReadSayings;
        std::vector<SayingsRow> sayingRows, articleRows;
        SayingsTreeModel::Build trees;
    };
    // Both callbacks hold the read, so the rows and the half-built trees live as long as either
    // callback does, after this method has long returned.
    auto read = std::make_shared<Read>(Db());
    treesRead_->start(
        [this, read](int rows) {
            // Each phase before Build returns false, so the read goes on; in Build the result of
            // place() decides when it ends. Only then does the second callback put the trees on
            // show.
            switch (read->phase) {
            case Read::Phase::ReadSayings:
                if (read->sayings.step(rows)) {
                    read->phase = Read::Phase::OrderSayings;
                    treesRead_->endTurn();
                }
                return false;
            case Read::Phase::OrderSayings:
                read->sayings.take(read->sayingRows);
                read->phase = Read::Phase::ReadArticles;
                treesRead_->endTurn();
                return false;
            case Read::Phase::ReadArticles:
                if (read->articles.step(rows)) {
                    read->phase = Read::Phase::OrderArticles;
                    treesRead_->endTurn();
                }
                return false;
            case Read::Phase::OrderArticles:
                read->articles.take(read->articleRows);
                read->phase = Read::Phase::Build;
                treesRead_->endTurn();
                return false;
            case Read::Phase::Build: return read->trees.place(read->sayingRows, read->articleRows, rows);
            }
            return true;
        },
        [this, read] { showTrees([this, read] { treeModel_->take(read->trees); }); });
}

void SayingsPage::showTrees(const std::function<void()>& fill)
{
    // Cleared before fill(), because replacing the model's content can change the current node,
    // and currentChanging() would then ask about saving text whose node is going away.
    modified = false;
    filling_ = true;
    fill();
    filling_ = false;
    // Choosing the root of the sayings runs currentChanging() and showNode(), which fill the list
    // with its children; the right side needs no filling of its own here.
    sayingsTree->setCurrentIndex(treeModel_->indexOf(treeModel_->root(SayingsStore::Sayings)));
}

void SayingsPage::closeView()
{
    // The view goes (another account, the end): an edit still open is kept.
    if (modified) save();
    // saveNode() returns early, with the flag still set, when no item is selected, so it is
    // cleared here as well.
    modified = false;
}

SayingsNode* SayingsPage::selectedNode() const { return treeModel_->nodeOf(sayingsTree->currentIndex()); }

SayingsNode* SayingsPage::findNode(const QString& keyId, int kind) const
{
    const qint64 key = keyId.trimmed().toLongLong();
    SayingsNode* s = selectedNode();
    // The selected node is tried before the whole tree is searched; a selected root answers to key
    // 0. With the saying 12 selected, "12" of the same kind gives it back at once. Text that is no
    // number also turns into 0.
    if (s && s->kind == kind && (s->root ? key == 0 : s->key == key)) return s;
    return treeModel_->find(key, kind);
}

bool SayingsPage::selectNode(qint64 key, int kind)
{
    SayingsNode* n = findNode(QString::number(key), kind);
    if (!n) return false;
    const QModelIndex i = treeModel_->indexOf(n);
    sayingsTree->scrollTo(i);
    // When the node was not current yet, this runs currentChanging(), so unsaved text is asked
    // about before the editors are refilled. True only tells that the node was found.
    sayingsTree->setCurrentIndex(i);
    return true;
}

// ---------------------------------------------------------------- showing

void SayingsPage::currentChanging(const QModelIndex& current, const QModelIndex& previous)
{
    // At this point the editors still hold the text of the previous node, so saving has to go to
    // that one and has to come before showNode() refills them. Answering no drops the text.
    if (modified) {
        SayingsNode* prev = treeModel_->nodeOf(previous);
        if (prev && MsgBox::ask(this, QStringLiteral("是否保存已修改的数据？"))) saveNode(prev);
        modified = false;
    }
    if (autoExpand_ && current.isValid()) sayingsTree->expand(current);
    showNode(treeModel_->nodeOf(current));
}

void SayingsPage::showNode(SayingsNode* node)
{
    // Setting texts below fires the same textChanged signals as typing does; filling_ keeps them
    // from marking the node as modified.
    filling_ = true;
    listModel_->clear();
    // Without a node only the list is emptied; the page on top stays the one it was.
    if (node) {
        const bool articles = node->kind == SayingsStore::Articles;
        newAct_->setToolTip(articles ? QStringLiteral("新建推荐资料") : QStringLiteral("新建名言"));
        if (!node->group) {
            if (articles) {
                titleEdit_->setText(node->caption());
                // The body is stored as RTF and turned into the editor's document here; saveNode()
                // makes the way back with RtfCodec::save().
                RtfCodec::load(store_->articleBody(node->key), *bodyEdit_->document());
                pages_->setCurrentWidget(articlePage_);
            } else {
                sayingEdit_->setPlainText(node->caption());
                sayingEdit_->setPlainText(store_->sayingText(node->key));
                pages_->setCurrentWidget(sayingPage_);
            }
        } else {
            fillList(node);
            pages_->setCurrentWidget(listStack_);
        }
    }
    filling_ = false;
    modified = false;
}

void SayingsPage::fillList(SayingsNode* group)
{
    // showNode() calls this with filling_ already set, so the earlier value is put back at the
    // end. Setting it to false there would end the caller's protection too early.
    const bool was = filling_;
    filling_ = true;
    listModel_->clear();
    listModel_->kind = group->kind;
    const bool articles = group->kind == SayingsStore::Articles;
    if (articles) listModel_->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("创建时间"), QStringLiteral("修改时间")});
    else listModel_->setHorizontalHeaderLabels({QStringLiteral("名言")});
    int index = 0;
    for (const auto& c : group->children) {
        QList<QStandardItem*> row;
        auto* item = new QStandardItem(treeModel_->iconOf(c.get()), c->caption());
        item->setData(c->key, SayingsListModel::KeyRole);
        item->setData(c->group, SayingsListModel::GroupRole);
        // The position in group->children travels with the row, because sortList() reorders the
        // rows but not the group: the child at position 2 still carries 2 after sorting has put it
        // in row 0. openListRow() finds the child by it.
        item->setData(index++, SayingsListModel::ListIndexRole);
        // Only a group can take other nodes, so item rows refuse drops.
        item->setDropEnabled(c->group);
        row << item;
        if (articles) {
            for (const LocalMoment* m : {&c->created, &c->updated}) {
                auto* sub = new QStandardItem(infoMoment(*m));
                sub->setEditable(false);
                sub->setDropEnabled(false);
                row << sub;
            }
        }
        listModel_->appendRow(row);
    }
    if (articles) {
        // Widths are set at each fill, since clear() has taken the columns away together with
        // their widths.
        itemList->setColumnWidth(0, 150);
        itemList->setColumnWidth(1, 200);
        itemList->setColumnWidth(2, 200);
    } else {
        itemList->setColumnWidth(0, 300);
    }
    filling_ = was;
}

void SayingsPage::markModified()
{
    // The editors emit textChanged for texts set by showNode() and renameNode() too; with filling_
    // set those don't count as edits.
    if (!filling_) modified = true;
}

// ---------------------------------------------------------------- saving

void SayingsPage::save()
{
    if (modified) saveNode(selectedNode());
}

// The editors' texts into the node they show.
void SayingsPage::saveNode(SayingsNode* n)
{
    // Groups have no text of their own; their captions are stored through renameNode().
    if (!n || n->group) return;
    if (n->kind == SayingsStore::Articles) {
        const QString title = titleEdit_->text().trimmed();
        // One moment is used for the stored row and for the node, so the list shows the same time
        // that a later load will bring.
        const QDateTime now = Clock::now();
        if (store_->saveArticle(n->key, title, RtfCodec::save(*bodyEdit_->document()), now)) {
            n->setCaption(title);
            n->updated = LocalMoment(now);
            treeModel_->captionChanged(n);
        }
    } else {
        // For a saying the whole text is also its caption, so the tree shows the new text as soon
        // as it is stored.
        const QString text = sayingEdit_->toPlainText().trimmed();
        if (store_->saveSaying(n->key, text)) {
            n->setCaption(text);
            treeModel_->captionChanged(n);
        }
    }
    modified = false;
}

// Reached through the tree model's onRename when a caption edit ends. False means the store
// refused the name, and the node then keeps its old caption.
bool SayingsPage::renameNode(SayingsNode* node, const QString& text)
{
    // The caption edit that addNewNode() may have opened is over by now, whether or not the store
    // takes the name.
    editing = false;
    const QString t = text.trimmed();
    if (!store_->rename(node->kind, node->key, t)) return false;
    node->setCaption(t);
    treeModel_->captionChanged(node);
    // The title edit shows the new caption without counting as a change.
    if (node == selectedNode() && !node->group && node->kind == SayingsStore::Articles) {
        filling_ = true;
        titleEdit_->setText(t);
        filling_ = false;
    }
    return true;
}

// ---------------------------------------------------------------- new rows

SayingsNode* SayingsPage::parentForNew() const
{
    // A selected item stands for the group it lies in, so a new node becomes its sibling. Null
    // comes back when nothing is selected, and addNewNode() then does nothing.
    SayingsNode* n = selectedNode();
    if (!n) return nullptr;
    return n->group ? n : n->parent;
}

void SayingsPage::newItem() { addNewNode(false); }

void SayingsPage::newGroup() { addNewNode(true); }

// A new item or group below the selected group (or beside the selected item),
// stored, selected and, for groups and articles, opened for its caption.
void SayingsPage::addNewNode(bool group)
{
    SayingsNode* parent = parentForNew();
    if (!parent) return;
    // Unsaved text is settled before anything is inserted. Answering no drops it, and the flag is
    // cleared so that currentChanging() doesn't ask a second time when the new node becomes
    // current below.
    if (modified && MsgBox::ask(this, QStringLiteral("是否保存已修改的数据？"))) save();
    modified = false;
    const bool articles = parent->kind == SayingsStore::Articles;
    const QDateTime now = Clock::now();
    const QString title = group ? (articles ? QStringLiteral("我的资料") : QStringLiteral("我的名言"))
                                : (articles ? QStringLiteral("推荐资料") + now.toString(QStringLiteral("yyMMdd"))
                                            : QStringLiteral("名言"));
    const int nodeIndex = group ? int(parent->children.size()) + 1 : listModel_->rowCount() + 1;
    // A root is passed to the store as parent 0, and the new node's level is one below its
    // parent's.
    const qint64 key = store_->insert(parent->kind, parent->root ? 0 : parent->key, parent->depth() + 1, group, title,
                                      nodeIndex, now);
    // The store comes first because it gives the key that the node needs. With 0 there is no key,
    // and the tree stays as it was.
    if (key == 0) return;
    auto node = std::make_unique<SayingsNode>();
    node->key = key;
    node->group = group;
    node->setCaption(title);
    if (articles) {
        node->created = LocalMoment(now);
        node->updated = LocalMoment(now);
    }
    SayingsNode* n = treeModel_->addNode(parent, std::move(node));
    const QModelIndex i = treeModel_->indexOf(n);
    // The parent is opened before the new node is selected, so that the node has a visible row in
    // which its caption can be edited.
    sayingsTree->expand(treeModel_->indexOf(parent));
    sayingsTree->setCurrentIndex(i);
    // A new saying gets no caption edit: its text is its caption, and selecting it has already
    // opened the text editor for it.
    if (group || articles) {
        editing = true;
        sayingsTree->edit(i);
    }
}

// ---------------------------------------------------------------- deleting

void SayingsPage::deleteTreeNode(SayingsNode* node, bool ask)
{
    // The two roots stand for the kinds themselves and can't be deleted.
    if (!node || node->root) return;
    if (ask) {
        const QString q = modified ? QStringLiteral("“") + node->caption() + QStringLiteral("”正在修改是否删除？")
                                   : QStringLiteral("确定删除 “") + node->caption() + QStringLiteral("” 所有数据吗？");
        const bool yes = MsgBox::ask(this, q);
        modified = false;
        if (!yes) return;
    }
    // The node's whole subtree is deleted in the store by one call, and the tree follows only when
    // that succeeded; a refusal leaves both as they were.
    QList<qint64> keys;
    collectSayingsKeys(node, keys);
    if (!store_->deleteRows(node->kind, keys)) return;
    // Cleared before removeNode(): taking away the current node makes another one current, and
    // currentChanging() would ask about saving text whose row is already deleted.
    modified = false;
    treeModel_->removeNode(node);
}

QList<QModelIndex> SayingsPage::selectedRows() const
{
    // Counts rows selected over all their columns, each given as its cell in column 0. The
    // selection model keeps them in the order they were picked, so sorting brings them into the
    // order on screen.
    QList<QModelIndex> rows = itemList->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

void SayingsPage::deleteCommand()
{
    const QList<QModelIndex> rows = selectedRows();
    // The command goes to the tree's current node when an editor is on top or no list row is
    // chosen; otherwise it goes to the chosen rows.
    if (pages_->currentWidget() != listStack_ || rows.isEmpty()) {
        deleteTreeNode(selectedNode(), true);
        return;
    }
    deleteSelectedRows(true);
}

void SayingsPage::deleteSelectedRows(bool fromToolbar)
{
    const QList<QModelIndex> rows = selectedRows();
    SayingsNode* group = selectedNode();
    if (rows.isEmpty() || !group) return;
    const QString q = fromToolbar ? QStringLiteral("确定删除选择的 %1项 数据以及与之有关的所有数据吗？").arg(rows.size())
                                  : QStringLiteral("确定删除选择的数据以及与之有关的所有数据吗？");
    if (!MsgBox::ask(this, q)) return;
    // Looks nodes up by key among the selected group's children. A row whose key is not among them
    // is passed over, so it can't lead to a node elsewhere in the tree.
    QHash<qint64, SayingsNode*> children;
    for (const auto& c : group->children) children.insert(c->key, c.get());
    QList<SayingsNode*> nodes;
    for (const QModelIndex& r : rows)
        if (SayingsNode* n = children.value(r.data(SayingsListModel::KeyRole).toLongLong()); n && !n->root) nodes << n;
    // One transaction, under a progress with 取消 for many; the tree
    // follows once it is done.
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(nodes.size()), [this, &nodes](int i) {
        // Each step deletes one chosen node with all its descendants, so no row is left behind
        // whose parent is gone.
        QList<qint64> keys;
        collectSayingsKeys(nodes[i], keys);
        return store_->deleteRows(nodes[i]->kind, keys);
    });
    if (done == SelectionWorkResult::Done) {
        modified = false;
        // The nodes are all children of one group, so none lies inside another and removing one
        // leaves the remaining pointers valid.
        for (SayingsNode* n : std::as_const(nodes)) treeModel_->removeNode(n);
    }
    // Runs after every outcome, a cancelled one too, so the rows and their stored positions match
    // the group's children again.
    fillList(group);
}

// ---------------------------------------------------------------- list

void SayingsPage::openListRow(const QModelIndex& index, bool byIndex)
{
    SayingsNode* group = selectedNode();
    if (!index.isValid() || !group) return;
    const QModelIndex first = index.siblingAtColumn(0);
    // With byIndex the key is not looked at. Without it the key is tried first, and the stored
    // position serves as the second way when no node is found: position 2 then opens the group's
    // third child.
    SayingsNode* n = byIndex ? nullptr
                          : findNode(QString::number(first.data(SayingsListModel::KeyRole).toLongLong()), listModel_->kind);
    if (!n) {
        const int at = first.data(SayingsListModel::ListIndexRole).toInt();
        // The position was stored when the list was filled; the check keeps it from reaching past
        // the children the group has now.
        if (at < 0 || at >= int(group->children.size())) return;
        n = group->children[size_t(at)].get();
    }
    const QModelIndex i = treeModel_->indexOf(n);
    sayingsTree->expand(i.parent());
    // Making the current index current again emits no signal, so the node is shown directly in
    // that case.
    if (sayingsTree->currentIndex() == i) showNode(n);
    else sayingsTree->setCurrentIndex(i);
}

void SayingsPage::setViewStyle(int style)
{
    // A number outside 0 to 3 is moved to the nearest end: -1 becomes 0 and 7 becomes 3.
    viewStyle_ = qBound(0, style, 3);
    // Only the details style uses the tree view with its columns; the other three are settings of
    // the one icon list.
    if (viewStyle_ == 3) {
        listStack_->setCurrentWidget(itemList);
        return;
    }
    iconList_->setViewMode(viewStyle_ == 0 ? QListView::IconMode : QListView::ListMode);
    iconList_->setIconSize(viewStyle_ == 0 ? QSize(32, 32) : QSize(16, 16));
    // The list style fills columns from top to bottom, while both icon styles run in rows from
    // left to right; wrapping starts the next column or row at the edge.
    iconList_->setFlow(viewStyle_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    iconList_->setWrapping(true);
    iconList_->setResizeMode(QListView::Adjust);
    iconList_->setGridSize(viewStyle_ == 0 ? QSize(96, 64) : QSize(160, 22));
    iconList_->setMovement(QListView::Static);
    listStack_->setCurrentWidget(iconList_);
}

void SayingsPage::sortList(int column)
{
    sortColumn = column;
    // Every call turns the direction round, also when another column than before was clicked.
    sortDescending = !sortDescending;
    // Rows are taken out whole, as lists of items, so the key, group and position stored in column
    // 0 move with them and no item is deleted.
    QList<QList<QStandardItem*>> rows;
    while (listModel_->rowCount() > 0) rows << listModel_->takeRow(0);
    auto key = [column](const QList<QStandardItem*>& r) {
        const QString t = column < r.size() ? r[column]->text() : QString();
        // Captions sort by their pinyin initials. The date columns sort by their text, which gives
        // time order because the year comes first and each part has a fixed width; blank dates
        // come first when ascending.
        return column == 0 ? PinyinInitials(t) : t;
    };
    // Rows with equal keys keep their order. For the descending direction the operands change
    // places, because a plain negation would call equal rows smaller than each other, which the
    // sort doesn't allow.
    std::stable_sort(rows.begin(), rows.end(), [&](const QList<QStandardItem*>& a, const QList<QStandardItem*>& b) {
        const QString ka = key(a), kb = key(b);
        return sortDescending ? QString::compare(kb, ka, Qt::CaseInsensitive) < 0
                              : QString::compare(ka, kb, Qt::CaseInsensitive) < 0;
    });
    const bool was = filling_;
    filling_ = true;
    for (const auto& r : std::as_const(rows)) listModel_->appendRow(r);
    filling_ = was;
}

void SayingsPage::selectAll()
{
    // Does nothing while an editor page is on top, since the list is hidden then.
    if (listStack_->isVisible()) itemList->selectAll();
}

bool SayingsPage::supports(ViewCommand command) const
{
    // These are the commands that runCommand() handles; a new one has to be added in both places.
    return command == ViewCommand::NewGroup || command == ViewCommand::Delete || command == ViewCommand::SelectAll ||
           command == ViewCommand::InvertSelection;
}

void SayingsPage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewGroup:
        newGroup();
        break;
    case ViewCommand::Delete:
        deleteCommand();
        break;
    case ViewCommand::SelectAll:
        selectAll();
        break;
    case ViewCommand::InvertSelection: {
        QItemSelection all(listModel_->index(0, 0),
                           listModel_->index(listModel_->rowCount() - 1, listModel_->columnCount() - 1));
        // An empty list has no valid corner cells, so there is nothing to toggle. Otherwise each
        // row changes sides: of three rows with the first chosen, the other two are chosen
        // afterwards.
        if (listModel_->rowCount() > 0)
            itemList->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        break;
    }
    default:
        break;
    }
}

void SayingsPage::chooseFont()
{
    QTextCursor c = bodyEdit_->textCursor();
    QFontDialog dlg(c.charFormat().font(), this);
    dlg.setObjectName(QStringLiteral("infoFontDialog"));
    dlg.setWindowModality(Qt::WindowModal);
    if (dlg.exec() != QDialog::Accepted) return;
    QTextCharFormat f;
    f.setFont(dlg.selectedFont());
    // Merging changes the font and leaves other properties of the text, such as its colour, alone.
    // The call on the editor below lets text typed next take the new font as well.
    c.mergeCharFormat(f);
    bodyEdit_->mergeCurrentCharFormat(f);
    // Set directly, so that a change of font alone counts as an edit to be saved.
    modified = true;
}

void SayingsPage::setAutoExpand(bool on)
{
    // Takes effect with the next change of the current node; nodes already shown are not opened
    // now. The value is written at once under the same key that the constructor reads.
    autoExpand_ = on;
    IniFile ini(ConfigIniPath());
    ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), on);
}

// ---------------------------------------------------------------- moving

bool SayingsPage::dropNodes(int kind, bool fromList, const QList<qint64>& keys, SayingsNode* target)
{
    // Nodes move only into a group of their own kind, so a saying can't end up among the articles.
    // A missing target, as over an item row of the list, is refused here too.
    if (!target || !target->group || target->kind != kind) return false;
    SayingsNode* group = selectedNode();
    QList<SayingsNode*> nodes;
    if (fromList) {
        // The dragged rows already lie in the selected group, so dropping them on that same group
        // would move nothing.
        if (!group || group == target) return false;
        for (const auto& c : group->children)
            if (keys.contains(c->key)) nodes << c.get();
    } else if (SayingsNode* n = treeModel_->find(keys.value(0), kind); n && !n->root) {
        // A drag from the tree moves a single node: only the first key is used. The roots stay
        // where they are.
        nodes << n;
    }
    if (nodes.isEmpty()) return false;
    for (SayingsNode* n : std::as_const(nodes))
        if (target->isInside(n)) return false; // onto itself or one of its descendants
    if (MsgBox::showTitled(this, QStringLiteral("确认信息"), QStringLiteral("是否确认要移动该节点吗?"), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    const QPersistentModelIndex current = sayingsTree->currentIndex();
    bool moved = false;
    for (SayingsNode* n : std::as_const(nodes)) {
        // Each node is moved by itself: one that the store refuses stays in place while the others
        // go on. The result is true as soon as one has moved.
        if (!store_->move(kind, n->key, target->root ? 0 : target->key, target->depth() + 1)) continue;
        treeModel_->moveNode(n, target);
        moved = true;
    }
    // The moved nodes have left the selected group, so their rows have to go and the positions of
    // the remaining ones have to be counted anew.
    if (fromList && group) fillList(group);
    Q_UNUSED(current);
    return moved;
}

bool SayingsPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (!iconList_) return ModuleView::eventFilter(watched, event); // still building
    if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // A caption edit in progress takes its keys itself.
        if (watched == sayingsTree) {
            deleteTreeNode(selectedNode(), true);
            return true;
        }
        if (watched == itemList || watched == iconList_) {
            deleteSelectedRows(false);
            return true;
        }
    }
    if (!sayingsTree || !itemList || !iconList_) return ModuleView::eventFilter(watched, event); // still building
    const bool treeViewport = watched == sayingsTree->viewport();
    const bool listViewport = watched == itemList->viewport() || watched == iconList_->viewport();
    if (!(treeViewport || listViewport)) return ModuleView::eventFilter(watched, event);
    if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) {
        // The enter and move events derive from QDropEvent, so one cast serves all three kinds.
        auto* e = static_cast<QDropEvent*>(event);
        int kind = 0;
        bool fromList = false;
        QList<qint64> keys;
        // Refuses data that is no drag of these nodes, and a tree node dragged over the tree while
        // text is unsaved. Rows from the list pass this check, as no editor is open beside the
        // list.
        if (!decodeSayingsDrag(e->mimeData(), kind, fromList, keys) || (treeViewport && modified && !fromList)) {
            e->ignore();
            return true;
        }
        SayingsNode* target = nullptr;
        const QPoint pos = e->position().toPoint();
        if (treeViewport) {
            target = treeModel_->nodeOf(sayingsTree->indexAt(pos));
        } else {
            // The filter watches the viewport, whose parent is the view; indexAt() belongs to the
            // view but takes the viewport's coordinates, which the event carries.
            auto* v = static_cast<QAbstractItemView*>(watched->parent());
            const QModelIndex i = v->indexAt(pos);
            // Only a group row becomes a target; over an item row or empty space the target stays
            // null. Any column of the row will do, since the roles are read from column 0.
            if (i.isValid() && i.siblingAtColumn(0).data(SayingsListModel::GroupRole).toBool())
                target = findNode(QString::number(i.siblingAtColumn(0).data(SayingsListModel::KeyRole).toLongLong()),
                                  listModel_->kind);
        }
        if (t != QEvent::Drop) {
            e->setDropAction(Qt::MoveAction);
            // The enter event is accepted wherever it happens, because Qt sends no move events to
            // a widget that refused it. The moves then decide for each position whether a drop is
            // possible there.
            if (t == QEvent::DragEnter || (target && target->group)) e->accept();
            else e->ignore();
            return true;
        }
        e->setDropAction(Qt::IgnoreAction); // the views never remove rows themselves
        e->accept();
        // The result isn't needed: dropNodes() checks the target itself, asks the user and updates
        // the store, the tree and the list.
        dropNodes(kind, fromList, keys, target);
        return true;
    }
    return ModuleView::eventFilter(watched, event);
}

// Empties only the rows of the list; the nodes and the stored data stay, and fillList() brings the
// rows back.
void SayingsPage::dropRows()
{
    listModel_->clear();
}
