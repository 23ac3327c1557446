/*
 * Shows contacts as a group tree beside a list and a detail pane, and turns the user's commands
 * into database writes and model updates. Choosing a tree node, a letter or a search reads new
 * rows for the list; listedGroup_ holds the key of the group on show, or -1 for other rows. The
 * page's own writes run under ownChange_ and then update the models directly, while changes made
 * elsewhere collect in pendingChanges_ and are applied from the event loop. A reload rebuilds the
 * tree, so work that outlasts one keeps keys, not node pointers.
 */
#include "contacts/Tfuserfrm.h"
#include "core/LongWork.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactDetailPane.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactTreeStore.h"
#include "contacts/Contacts.h"
#include "core/CsvWriter.h"
#include "core/FileRoutines.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/TCustomerData.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/TitledQuestion.h"
#include "platform/Shell.h"
#include "core/ProgramSettings.h"
#include "core/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QFocusEvent>
#include <QSet>
#include <QFontInfo>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Above this many changes at once the tree and the list are read again
// as a whole rather than row by row.
constexpr int kPendingChangesForReload = 200;

// The narrowest the left pane (group tree and categories) gets.
constexpr int kLeftPaneMinWidth = 180;

QToolButton* makeContactToolButton(QWidget* parent, const QString& name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// In-place names are stored without leading and trailing blanks.
class ContactNameEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A name of blanks becomes an empty string here, which renameNode and renameListRow
        // refuse, so the old name stays.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) model->setData(index, edit->text().trimmed(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// The order of the steps matters. The layout is read first because the panes, columns and style
// use it; buildUi makes the splitter that setDetailPane fills; buildMenus needs the views and
// ToolButton1. updateCommands comes after buildMenus because it shows or hides actions made there.
// The change notices are connected last, when the things they update exist.
Tfuserfrm::Tfuserfrm(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("fuserfrm"));
    setWindowTitle(QStringLiteral("人脉"));
    layout_ = ContactViewLayout::read();
    SearchScope = layout_.searchScope;
    ListColumns = layout_.columns;
    ListColumnWidths = layout_.widths;
    treeModel_ = new ContactTreeModel(this);
    listModel_ = new ContactListModel(this);
    // An edited name goes through these handlers, which write it to the database and return false
    // when it was refused or could not be stored.
    treeModel_->renameHandler = [this](ContactTreeNode* n, const QString& text) { return renameNode(n, text); };
    listModel_->renameHandler = [this](int row, const QString& text) { return renameListRow(row, text); };
    autoExpand_ = layout_.autoExpand;
    buildUi();
    PageControl2 = new ContactDetailPane(this);
    setDetailPane(PageControl2);
    connect(this, &Tfuserfrm::contactDetailRequested, PageControl2, &ContactDetailPane::ShowContactDetail);
    buildMenus();
    connect(PageControl2, &ContactDetailPane::openListContactRequested, this, [this] {
        if (listOpen_) listOpen_->trigger();
    });
    // A text that is no number converts to 0, which exportVCardAsked turns down.
    connect(PageControl2, &ContactDetailPane::exportContactRequested, this,
            [this](const QString& keyid) { exportVCardAsked(keyid.toLongLong()); });
    buildColumns();
    setViewStyle(layout_.style);
    applyLook();
    updateCommands();
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this, &Tfuserfrm::onRecordChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &Tfuserfrm::dropRows);
    connect(ChangeNotices::instance(), &ChangeNotices::accountOpened, this, &Tfuserfrm::LoadGroupTree);
}

Tfuserfrm::~Tfuserfrm() = default;

// ---------------------------------------------------------------- building

void Tfuserfrm::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar(this);
    layout->addWidget(toolbar_);

    dfsSplitter2 = new QSplitter(Qt::Horizontal, this);
    dfsSplitter2->setObjectName(QStringLiteral("dfsSplitter2"));
    dfsSplitter2->setChildrenCollapsible(false);
    layout->addWidget(dfsSplitter2, 1);
    buildLeftPane();
    // The group tree keeps its width at any window width; the list gives way.
    Panel3->setMinimumWidth(kLeftPaneMinWidth);
    dfsSplitter2->addWidget(Panel3);

    dfsSplitter1 = new QSplitter(Qt::Vertical, dfsSplitter2);
    dfsSplitter1->setObjectName(QStringLiteral("dfsSplitter1"));
    dfsSplitter1->setChildrenCollapsible(false);
    buildListPane();
    dfsSplitter1->addWidget(Panel5);
    dfsSplitter2->addWidget(dfsSplitter1);
    dfsSplitter2->setStretchFactor(0, 0);
    dfsSplitter2->setStretchFactor(1, 1);
    restoringLayout_ = true;
    dfsSplitter2->setSizes({layout_.leftWidth, 1000});
    restoringLayout_ = false;
    // Connected after the stored width has been set and guarded by restoringLayout_, so the width
    // is written when the user moves the handle, not when it is restored.
    connect(dfsSplitter2, &QSplitter::splitterMoved, this, [this] {
        if (!restoringLayout_) ContactViewLayout::writeLeftWidth(leftPaneWidth());
    });
}

void Tfuserfrm::buildToolbar(QWidget* host)
{
    toolbar_ = new QToolBar(host);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setMinimumHeight(43);

    SpeedButton2 = new QAction(ContactIcons::icon(ContactIconOther), QStringLiteral("新人脉"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    connect(SpeedButton2, &QAction::triggered, this, [] { Contacts::OpenContactEditor(0); });
    toolbar_->addAction(SpeedButton2);
    newbut2 = new QAction(ContactIcons::icon(ContactIconGroup), QStringLiteral("新组"), this);
    newbut2->setObjectName(QStringLiteral("newbut2"));
    connect(newbut2, &QAction::triggered, this, &Tfuserfrm::NewGroup);
    toolbar_->addAction(newbut2);
    toolbar_->addSeparator();
    delToolButton = new QAction(QStringLiteral("删除"), this);
    delToolButton->setObjectName(QStringLiteral("delToolButton"));
    delToolButton->setToolTip(QStringLiteral("删除"));
    connect(delToolButton, &QAction::triggered, this, &Tfuserfrm::DeleteClick);
    toolbar_->addAction(delToolButton);
    printButton = new QAction(QStringLiteral("打印预览"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("打印预览"));
    connect(printButton, &QAction::triggered, this, &Tfuserfrm::printButtonClick);
    toolbar_->addAction(printButton);

    ToolButton7 = makeContactToolButton(toolbar_, QStringLiteral("ToolButton7"), QStringLiteral("查看"), QStringLiteral("查看"));
    // PopupMenu1 is made later, in buildMenus; the lambda reads the member at the time of the
    // click.
    connect(ToolButton7, &QToolButton::clicked, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    toolbar_->addWidget(ToolButton7);
    ToolButton11 = makeContactToolButton(toolbar_, QStringLiteral("ToolButton11"), QStringLiteral("超级搜索"),
                                         QStringLiteral("超级搜索"));
    connect(ToolButton11, &QToolButton::clicked, this, [] { MainWindow::showSearchWindow(); });
    toolbar_->addWidget(ToolButton11);
    toolbar_->addSeparator();

    findEdittext = new QLineEdit(toolbar_);
    findEdittext->setObjectName(QStringLiteral("findEdittext"));
    // Set before textChanged is connected, so the placeholder starts no search here.
    findEdittext->setText(placeholderText());
    findEdittext->setFixedWidth(160);
    findEdittext->installEventFilter(this);
    // Searches while the user types. A change made by code sends the signal too, which is why
    // runSearchScope has to recognise the placeholder.
    connect(findEdittext, &QLineEdit::textChanged, this, [this] { ToolButton1Click(); });
    toolbar_->addWidget(findEdittext);
    ToolButton1 = makeContactToolButton(toolbar_, QStringLiteral("ToolButton1"), QStringLiteral("搜索"), QStringLiteral("搜索"));
    // The button itself runs the stored scope; its arrow opens findPopupMenu, where a scope is
    // picked by name.
    ToolButton1->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButton1, &QToolButton::clicked, this, &Tfuserfrm::ToolButton1Click);
    toolbar_->addWidget(ToolButton1);
}

void Tfuserfrm::buildLeftPane()
{
    DyTreeView1 = new QTreeView(this);
    DyTreeView1->setObjectName(QStringLiteral("DyTreeView1"));
    categoryPane_ = new ContactCategoryPane(DyTreeView1, this);
    Panel3 = categoryPane_;
    PageControl1 = categoryPane_->pages();
    PageControl3 = categoryPane_->views();
    // A category comes back as a query and takes the same path as a group. FillContactList leaves
    // listedGroup_ at -1 for it, so a later click on a group in the tree reads that group.
    connect(categoryPane_, &ContactCategoryPane::listRequested, this,
            [this](const QString& sql, const QVariantList& params) { FillContactList(sql, params); });
    connect(categoryPane_, &ContactCategoryPane::allFieldsSearchRequested, this, [this](const QString& text) {
        SearchAllFields(text);
        writeCount(listModel_->contactCount());
    });

    // The model has to be set before the selection model is used below: setModel gives the view a
    // new selection model, and a connection made to an earlier one would hear nothing.
    DyTreeView1->setModel(treeModel_);
    DyTreeView1->setHeaderHidden(true);
    DyTreeView1->setRootIsDecorated(false);
    DyTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    DyTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts with the edit key or from a command, which leaves click and double click free
    // for choosing and opening.
    DyTreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed);
    DyTreeView1->setItemDelegate(new ContactNameEditDelegate(DyTreeView1));
    DyTreeView1->setDragEnabled(true);
    DyTreeView1->setAcceptDrops(true);
    DyTreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    // Drag events arrive at the viewport, keys and focus changes at the view itself, so the filter
    // is installed on both.
    DyTreeView1->viewport()->installEventFilter(this);
    DyTreeView1->setUniformRowHeights(true);
    DyTreeView1->setMouseTracking(true);
    DyTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    DyTreeView1->installEventFilter(this);
    // Focus given to the page as a whole goes to the tree.
    setFocusProxy(DyTreeView1);

    connect(DyTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (autoExpand_ && current.isValid()) DyTreeView1->expand(current);
                // false marks a choice made by the selection. On a mouse click the clicked signal
                // below follows with true, and treeNodeChosen then finds the group already listed.
                treeNodeChosen(current, false);
            });
    connect(DyTreeView1, &QTreeView::clicked, this, [this](const QModelIndex& i) { treeNodeChosen(i, true); });
    connect(DyTreeView1, &QTreeView::activated, this, &Tfuserfrm::openTreeNode);
    connect(DyTreeView1, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = DyTreeView1->indexAt(pos);
        if (!i.isValid()) return;
        // The row under the pointer becomes current first, since the menu's commands act on
        // selectedNode(). A right click on empty space opens no menu.
        DyTreeView1->setCurrentIndex(i);
        popupTreeMenu(DyTreeView1->viewport()->mapToGlobal(pos));
    });
}

void Tfuserfrm::buildListPane()
{
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* v = new QVBoxLayout(Panel5);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    listStack_ = new QStackedWidget(Panel5);
    ListView1 = new QTreeView(listStack_);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(listModel_);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ListView1->setItemDelegate(new ContactNameEditDelegate(ListView1));
    ListView1->setAcceptDrops(true);
    ListView1->setDragDropMode(QAbstractItemView::DragDrop);
    ListView1->viewport()->installEventFilter(this);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setDragEnabled(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->installEventFilter(this);
    QHeaderView* header = ListView1->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &Tfuserfrm::sortByColumn);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { setcPopupMenu->popup(header->viewport()->mapToGlobal(pos)); });

    iconList_ = new QListView(listStack_);
    iconList_->setObjectName(QStringLiteral("ListView1Icons"));
    iconList_->setModel(listModel_);
    // Both views share one selection model, so the current row survives a change of style and the
    // single currentChanged connection below serves both. This works because both show the same
    // model, which has to be set before this line.
    iconList_->setSelectionModel(ListView1->selectionModel());
    iconList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconList_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    iconList_->setItemDelegate(new ContactNameEditDelegate(iconList_));
    iconList_->setDragEnabled(true);
    iconList_->setAcceptDrops(true);
    iconList_->setDragDropMode(QAbstractItemView::DragDrop);
    iconList_->viewport()->installEventFilter(this);
    iconList_->setResizeMode(QListView::Adjust);
    iconList_->setUniformItemSizes(true);
    iconList_->setContextMenuPolicy(Qt::CustomContextMenu);
    iconList_->installEventFilter(this);
    listStack_->addWidget(ListView1);
    listStack_->addWidget(iconList_);
    v->addWidget(listStack_, 1);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView1), static_cast<QAbstractItemView*>(iconList_)}) {
        connect(view, &QAbstractItemView::activated, this, &Tfuserfrm::openListItem);
        connect(view, &QAbstractItemView::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            popupListMenu(view->viewport()->mapToGlobal(pos));
        });
    }
    connect(ListView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onListCurrentChanged(current); });

    bPanel = new QWidget(Panel5);
    bPanel->setObjectName(QStringLiteral("bPanel"));
    auto* bar = new QHBoxLayout(bPanel);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(0);
    // The letters give way (cut at the right) when the list pane is narrow:
    // they sit at their own width in a strip that sets no minimum width for
    // the page, so the left pane keeps its own.
    ToolBar7 = new QWidget(bPanel);
    ToolBar7->setObjectName(QStringLiteral("ToolBar7"));
    ToolBar7->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* strip = new QWidget(ToolBar7);
    auto* letters = new QHBoxLayout(strip);
    letters->setContentsMargins(0, 0, 0, 0);
    letters->setSpacing(0);
    // The object name keeps the plain caption. letterButton finds the button by it, also after
    // letterClicked has changed the visible text.
    auto addLetter = [this, strip, letters](const QString& caption, int width) {
        auto* b = new QToolButton(strip);
        b->setObjectName(QStringLiteral("letter_") + caption);
        b->setText(caption);
        b->setAutoRaise(true);
        b->setFixedWidth(width);
        connect(b, &QToolButton::clicked, this, [this, b] { letterClicked(b); });
        letters->addWidget(b);
    };
    addLetter(QStringLiteral("全部"), 72);
    for (char c = 'A'; c <= 'Z'; ++c) addLetter(QString(QLatin1Char(c)), 20);
    // ToolBar7 has no layout of its own, so the strip must be brought to its size here; the bar
    // then takes its fixed height from it.
    strip->adjustSize();
    ToolBar7->setFixedHeight(strip->height());
    bar->addWidget(ToolBar7, 1);
    Panel9 = new QLabel(bPanel);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    bar->addWidget(Panel9);
    v->addWidget(bPanel);
    writeCount(0);
}

void Tfuserfrm::buildMenus()
{
    auto helpMenu = [this](QMenu* owner) {
        QMenu* help = owner->addMenu(QStringLiteral("帮助"));
        // Each topic opens its help page (an address set for it, else our own page).
        help->setObjectName(QStringLiteral("helpMenu"));
        for (const char* topic : {"250法则", "六度分隔理论", "Veskar66人脉法", "", "人脉使用帮助"}) {
            // An empty topic stands for a separator.
            if (!*topic) {
                help->addSeparator();
                continue;
            }
            const QString t = QString::fromUtf8(topic);
            help->addAction(t, this, [this, t] { Help::ShowTopic(t, this); });
        }
    };
    auto styleItems = [this](QMenu* menu, const QString& reportCaption) {
        const QStringList captions = {QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"), reportCaption};
        // The position of a caption is the style number given to setViewStyle, so the captions
        // must stay in the order of the ContactViewLayout styles.
        for (int s = 0; s < captions.size(); ++s) menu->addAction(captions[s], this, [this, s] { setViewStyle(s); });
    };
    const QString chooseCaption = QStringLiteral("定制“详细信息”列表头");

    DRPopupMenu = new QMenu(this);
    DRPopupMenu->setObjectName(QStringLiteral("DRPopupMenu"));
    treeNewContact_ = DRPopupMenu->addAction(QStringLiteral("新人脉"), this, [] { Contacts::OpenContactEditor(0); });
    DRPopupMenu->addAction(QStringLiteral("新组"), this, &Tfuserfrm::NewGroup);
    DRPopupMenu->addAction(QStringLiteral("给此人发邮件"), this, &Tfuserfrm::mailFromTree);
    treeExportVCard_ = DRPopupMenu->addAction(QStringLiteral("导出名片"), this, &Tfuserfrm::exportTreeVCard);
    DRPopupMenu->addSeparator();
    treeMoves_ << DRPopupMenu->addAction(QStringLiteral("移入"), this, &Tfuserfrm::MoveIn)
               << DRPopupMenu->addAction(QStringLiteral("移出"), this, &Tfuserfrm::MoveOut)
               << DRPopupMenu->addAction(QStringLiteral("上移"), this, &Tfuserfrm::MoveUp)
               << DRPopupMenu->addAction(QStringLiteral("下移"), this, &Tfuserfrm::MoveDown);
    // In the order of treeMoves_: in, out, up, down. The loop pairs action and key by index, so a
    // move item added above needs a key here and a higher loop limit.
    const QKeySequence moveKeys[] = {QKeySequence(QStringLiteral("Ctrl+Alt+Right")), QKeySequence(QStringLiteral("Ctrl+Alt+Left")),
                                     QKeySequence(QStringLiteral("Ctrl+Alt+Up")), QKeySequence(QStringLiteral("Ctrl+Alt+Down"))};
    for (int i = 0; i < 4; ++i) {
        // Shown beside the items; the main window's commands carry the keys.
        treeMoves_[i]->setShortcut(moveKeys[i]);
        treeMoves_[i]->setShortcutContext(Qt::WidgetShortcut);
    }
    DRPopupMenu->addSeparator();
    treeDelete_ = DRPopupMenu->addAction(QStringLiteral("删除"), this, &Tfuserfrm::deleteInTree);
    QAction* rename = DRPopupMenu->addAction(QStringLiteral("重命名"), this, [this] {
        const QModelIndex i = DyTreeView1->currentIndex();
        if (i.isValid()) DyTreeView1->edit(i);
    });
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    // The key is shown here as a hint; the tree starts the edit itself through its edit-key
    // trigger.
    rename->setShortcutContext(Qt::WidgetShortcut);
    DRPopupMenu->addAction(QStringLiteral("复制内部链接地址"), this, &Tfuserfrm::copyLinkFromTree);
    DRPopupMenu->addSeparator();
    DRPopupMenu->addAction(QStringLiteral("全部展开"), DyTreeView1, &QTreeView::expandAll);
    DRPopupMenu->addAction(QStringLiteral("全部折叠"), DyTreeView1, &QTreeView::collapseAll);
    // The lambda hangs on triggered, which setChecked does not send. Setting the tick here or in
    // popupTreeMenu therefore writes nothing to the ini file.
    autoExpandAction_ = DRPopupMenu->addAction(QStringLiteral("自动展开"), this, [this](bool on) { setAutoExpand(on); });
    autoExpandAction_->setCheckable(true);
    autoExpandAction_->setChecked(autoExpand_);
    DRPopupMenu->addSeparator();
    importMenu_ = DRPopupMenu->addMenu(QStringLiteral("导入人脉到此组"));
    importMenu_->setObjectName(QStringLiteral("importMenu"));
    // The target group is worked out before the importer starts. Afterwards the tree is read again
    // whatever the importer did, also after a cancel, so the selection and the list come out
    // empty.
    auto runImporter = [this](const Contacts::ContactGroupImporter& importer) {
        if (!importer) return;
        importer(window(), importTargetGroup());
        LoadGroupTree();
    };
    importCsv_ = importMenu_->addAction(QStringLiteral("CSV"), this,
                                        [runImporter] { runImporter(Contacts::GetContactCsvImporter()); });
    importVCard_ = importMenu_->addAction(QStringLiteral("vCard(名片)"), this,
                                          [runImporter] { runImporter(Contacts::GetContactVCardImporter()); });
    importOutlook_ = importMenu_->addAction(QStringLiteral("OutLook联系人"), this,
                                            [runImporter] { runImporter(Contacts::GetOutlookContactImporter()); });
    treeExportGroup_ = DRPopupMenu->addAction(QStringLiteral("导出此组人脉"), this, &Tfuserfrm::exportGroupCsv);
    DRPopupMenu->addSeparator();
    helpMenu(DRPopupMenu);

    listviewPopMenu = new QMenu(this);
    listviewPopMenu->setObjectName(QStringLiteral("listviewPopMenu"));
    listNewContact_ = listviewPopMenu->addAction(QStringLiteral("新人脉"), this, [] { Contacts::OpenContactEditor(0); });
    listviewPopMenu->addAction(QStringLiteral("新组"), this, &Tfuserfrm::NewGroup);
    moveToGroupMenu_ = listviewPopMenu->addMenu(QStringLiteral("移动到分组"));
    moveToGroupMenu_->setObjectName(QStringLiteral("moveToGroupMenu"));
    listviewPopMenu->addAction(QStringLiteral("给此人发邮件"), this, &Tfuserfrm::mailFromList);
    listOpen_ = listviewPopMenu->addAction(QStringLiteral("打开"), this, [this] {
        const QModelIndex i = ListView1->selectionModel()->currentIndex();
        // Without a current row the topmost selected one is opened. With none selected, -1 becomes
        // an invalid index, which openListItem ignores.
        openListItem(i.isValid() ? i : listIndexAt(selectedListRows().value(0, -1)));
    });
    listDelete_ = listviewPopMenu->addAction(QStringLiteral("删除"), this, &Tfuserfrm::deleteInList);
    listviewPopMenu->addAction(QStringLiteral("重命名"), this, [this] {
        QAbstractItemView* v = activeListView();
        const QModelIndex i = v->currentIndex();
        // The edit goes to column 0, whichever cell of the row is current.
        if (i.isValid()) v->edit(i.sibling(i.row(), 0));
    });
    listviewPopMenu->addAction(QStringLiteral("全选"), this, [this] { activeListView()->selectAll(); });
    listviewPopMenu->addAction(QStringLiteral("复制内部链接地址"), this, &Tfuserfrm::copyLinkFromList);
    listviewPopMenu->addAction(chooseCaption, this, &Tfuserfrm::chooseColumns);
    listviewPopMenu->addSeparator();
    styleItems(listviewPopMenu, QStringLiteral("详细"));
    listviewPopMenu->addSeparator();
    listviewPopMenu->addAction(QStringLiteral("导出当前窗口人脉"), this, [this] { exportListCsv(false); });
    listviewPopMenu->addAction(QStringLiteral("导出当前选择人脉"), this, [this] { exportListCsv(true); });
    listviewPopMenu->addSeparator();
    helpMenu(listviewPopMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    styleItems(PopupMenu1, QStringLiteral("详细信息"));

    setcPopupMenu = new QMenu(this);
    setcPopupMenu->setObjectName(QStringLiteral("setcPopupMenu"));
    setcPopupMenu->addAction(chooseCaption, this, &Tfuserfrm::chooseColumns);

    findPopupMenu = new QMenu(this);
    findPopupMenu->setObjectName(QStringLiteral("findPopupMenu"));
    for (const QString& name : ContactFieldSets::scopeNames()) {
        const ContactSearchScope scope = ContactFieldSets::scopeOf(name);
        // A scope picked here counts for this one search; runSearchScope does not change
        // SearchScope, which the button goes on using.
        findPopupMenu->addAction(name, this, [this, scope] { runSearchScope(scope); });
    }
    ToolButton1->setMenu(findPopupMenu);
}

// Carries ListColumns into the model, the header widths and the sort mark. listedGroup_ is dropped
// because the rows on show were read for the former columns: a click on the same group must read
// them again instead of taking them as current.
void Tfuserfrm::buildColumns()
{
    QStringList captions;
    for (const QString& c : std::as_const(ListColumns)) captions << ContactViewLayout::captionOf(c);
    listModel_->setColumns(ListColumns, captions);
    listedGroup_ = -1;
    QHeaderView* header = ListView1->header();
    for (int i = 0; i < ListColumns.size(); ++i)
        header->resizeSection(i, ContactViewLayout::widthAt(ListColumnWidths, i));
    header->setSortIndicator(SortColumn, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// perSwitch calls this as well, so a colour changed in the settings shows when the page comes up
// again.
void Tfuserfrm::applyLook()
{
    QPalette pal = ListView1->palette();
    pal.setColor(QPalette::AlternateBase, Settings().ListBgColor);
    ListView1->setPalette(pal);
}

// Whether an editor is registered is asked anew at each page switch and before each context menu,
// so one registered after this page was built is noticed then.
void Tfuserfrm::updateCommands()
{
    const bool editor = Contacts::HasContactEditor();
    SpeedButton2->setVisible(editor);
    treeNewContact_->setVisible(editor);
    listNewContact_->setVisible(editor);
}

// Searches by object name, since the text of the 全部 button gains a count.
QToolButton* Tfuserfrm::letterButton(const QString& caption) const
{
    if (caption == QStringLiteral("全部")) return ToolBar7->findChild<QToolButton*>(QStringLiteral("letter_全部"));
    return ToolBar7->findChild<QToolButton*>(QStringLiteral("letter_") + caption);
}

// ---------------------------------------------------------------- module view

void Tfuserfrm::firstLoad() { LoadGroupTree(); }

void Tfuserfrm::perSwitch()
{
    // The page comes up with the tree in focus (not the find box, whose
    // focus would start a search).
    DyTreeView1->setFocus(Qt::OtherFocusReason);
    applyLook();
    updateCommands();
    RefreshLabelTree();
}

void Tfuserfrm::saveLayout()
{
    QList<int> widths;
    for (int i = 0; i < ListColumns.size(); ++i) widths << ListView1->header()->sectionSize(i);
    // The left pane's width is not among these values; it is written whenever the splitter is
    // moved.
    ContactViewLayout::writeClosingLayout(listPaneHeight(), viewStyle_, widths);
}

void Tfuserfrm::closeView()
{
    // Nothing reloads while the page is taken down.
    disconnect(ChangeNotices::instance(), nullptr, this, nullptr);
    // A queued applyPendingChanges may still run after this. With nothing pending it returns at
    // once.
    pendingChanges_.clear();
    // The views still exist while the page is taken down. Their selection signals must no longer
    // fill the list or ask for details.
    DyTreeView1->selectionModel()->disconnect(this);
    ListView1->selectionModel()->disconnect(this);
}

// Names the commands that runCommand carries out, so the two switches have to be changed together.
// A new contact depends on a registered editor and is therefore asked for at each call.
bool Tfuserfrm::supports(ViewCommand command) const
{
    switch (command) {
    case ViewCommand::SelectAll:
    case ViewCommand::InvertSelection:
    case ViewCommand::NewGroup:
    case ViewCommand::Delete:
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown:
    case ViewCommand::PrintPreview:
        return true;
    case ViewCommand::NewItem:
        return Contacts::HasContactEditor();
    default:
        return false;
    }
}

void Tfuserfrm::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::SelectAll: SelectAll(); break;
    case ViewCommand::InvertSelection: InvertSelection(); break;
    case ViewCommand::NewItem: Contacts::OpenContactEditor(0); break;
    case ViewCommand::NewGroup: NewGroup(); break;
    case ViewCommand::Delete: DeleteClick(); break;
    case ViewCommand::MoveIn: MoveIn(); break;
    case ViewCommand::MoveOut: MoveOut(); break;
    case ViewCommand::MoveUp: MoveUp(); break;
    case ViewCommand::MoveDown: MoveDown(); break;
    case ViewCommand::PrintPreview: printButtonClick(); break;
    default: break;
    }
}

int Tfuserfrm::leftPaneWidth() const { return dfsSplitter2->sizes().value(0, layout_.leftWidth); }

int Tfuserfrm::listPaneHeight() const
{
    // Without a detail pane the list fills the whole splitter; storing that size would overwrite
    // the height the user had chosen.
    if (!detailPane_) return layout_.listHeight;
    return dfsSplitter1->sizes().value(0, layout_.listHeight);
}

void Tfuserfrm::setDetailPane(QWidget* pane)
{
    // The first pane stays for the life of the page; a later call changes nothing.
    if (!pane || detailPane_) return;
    detailPane_ = pane;
    dfsSplitter1->addWidget(pane);
    dfsSplitter1->setStretchFactor(0, 0);
    dfsSplitter1->setStretchFactor(1, 1);
    // Before its first layout the splitter can be lower than the stored list height: 30 - 200
    // would give -170, so the pane asks for at least 1.
    dfsSplitter1->setSizes({layout_.listHeight, std::max(1, dfsSplitter1->height() - layout_.listHeight)});
}

// ---------------------------------------------------------------- tree

void Tfuserfrm::LoadGroupTree()
{
    // The sort goes back to the first column, ascending, together with the mark in the header, and
    // holds for the lists filled after this load.
    SortColumn = 0;
    SortDescending = false;
    ListView1->header()->setSortIndicator(SortColumn, Qt::AscendingOrder);
    // With the selection model silent, the reset and the cleared current index neither fill the
    // list nor ask for details. The list is dealt with explicitly below.
    QSignalBlocker block(DyTreeView1->selectionModel());
    treeModel_->resetTree(ContactTreeReader(Db()).load());
    // Nothing is selected after a load, also when the tree takes the focus.
    DyTreeView1->setCurrentIndex(QModelIndex());
    DyTreeView1->expand(treeModel_->indexOf(treeModel_->root()));
    // The list follows the tree: with nothing selected it lists nothing and
    // no contact stays in focus (a load that arrives while rows are shown,
    // as when the account is opened again, leaves no rows of before).
    if (listModel_->rowCount() > 0 || listedGroup_ >= 0) {
        listedGroup_ = -1;
        listModel_->clear();
        writeCount(0);
        Q_EMIT contactDetailRequested(QString());
    }
}

// The selected node is compared first, which spares the search through the tree. The result can be
// null, so callers have to test it.
ContactTreeNode* Tfuserfrm::FindNode(qint64 keyid) const
{
    ContactTreeNode* selected = selectedNode();
    if (selected && selected->keyid == keyid) return selected;
    return treeModel_->findNode(keyid);
}

ContactTreeNode* Tfuserfrm::selectedNode() const { return treeModel_->nodeOf(DyTreeView1->currentIndex()); }

// A contact goes to the detail pane and leaves the list alone; a group fills the list. A mouse
// click on another group arrives twice: first from currentChanged with byClick false, which lists
// it, then from clicked with true, which finds listedGroup_ equal and just sends "-1". A click on
// the current group while the list shows a search result finds listedGroup_ at -1 and reads the
// group again.
void Tfuserfrm::treeNodeChosen(const QModelIndex& index, bool byClick)
{
    const ContactTreeNode* n = treeModel_->nodeOf(index);
    if (!n) return;
    if (!n->isGroup) {
        Q_EMIT contactDetailRequested(n->record.Id);
        return;
    }
    // A click right after the selection moved there lists the same rows.
    if (byClick && listedGroup_ == n->keyid) {
        Q_EMIT contactDetailRequested(QStringLiteral("-1"));
        return;
    }
    const qint64 group = n->keyid;
    // listedGroup_ is set after the call because FillContactList resets it to -1. When the read
    // fails, the former rows and the listedGroup_ that belongs to them both stay.
    if (FillContactList(ContactListReader::groupMembersSql(byClick), {group})) listedGroup_ = group;
    if (byClick) Q_EMIT contactDetailRequested(QStringLiteral("-1"));
}

void Tfuserfrm::openTreeNode(const QModelIndex& index)
{
    const ContactTreeNode* n = treeModel_->nodeOf(index);
    if (!n || n->isGroup) return;
    Contacts::OpenContactEditor(n->keyid);
}

void Tfuserfrm::RefreshLabelTree()
{
    // Acts only while the label category is on display.
    categoryPane_->refreshLabels();
}

// ---------------------------------------------------------------- list

void Tfuserfrm::writeCount(int count)
{
    Panel9->setText(QStringLiteral("当前窗口共") + QString::number(count) + QStringLiteral("人"));
}

void Tfuserfrm::setRows(QVector<ContactListRow> rows)
{
    listModel_->setRows(std::move(rows));
}

// Reads into a local vector and touches the list after the read has succeeded, so on false the
// rows, the count and listedGroup_ are unchanged. On true listedGroup_ is -1, and a caller that
// has listed a group must set it afterwards. The new rows are sorted by the column and direction
// in use.
bool Tfuserfrm::FillContactList(const QString& sql, const QVariantList& params)
{
    QVector<ContactListRow> rows;
    if (!ContactListReader(Db()).fill(sql, params, ListColumns, rows)) return false;
    listedGroup_ = -1;
    setRows(std::move(rows));
    listModel_->sortRows(SortColumn, SortDescending);
    writeCount(listModel_->contactCount());
    return true;
}

// Replaces the row where it stands or appends it at the end. It neither sorts nor writes the
// count, so a caller that adds rows has to write the count itself. A record that cannot be read
// leaves the list as it is.
void Tfuserfrm::RefreshContactRow(qint64 keyid)
{
    std::optional<ContactListRow> row = ContactListReader(Db()).readRow(keyid, ListColumns);
    if (!row) return;
    const int at = listModel_->rowOf(keyid);
    if (at >= 0) listModel_->replaceRow(at, std::move(*row));
    else listModel_->appendRow(std::move(*row));
}

QModelIndex Tfuserfrm::listIndexAt(int row) const
{
    return row < 0 ? QModelIndex() : listModel_->index(row, 0);
}

QAbstractItemView* Tfuserfrm::activeListView() const
{
    // Both views are pages of listStack_, and viewStyle_ tells which one is up. Edits and "select
    // all" must go to the visible one.
    return viewStyle_ == ContactViewLayout::Report ? static_cast<QAbstractItemView*>(ListView1)
                                                   : static_cast<QAbstractItemView*>(iconList_);
}

QVector<int> Tfuserfrm::selectedListRows() const
{
    QVector<int> rows;
    for (const QModelIndex& i : ListView1->selectionModel()->selectedRows(0)) rows << i.row();
    // Ascending order makes the first element the topmost selected row, which mailFromList and the
    // open command rely on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// While two or more rows are selected the detail pane keeps what it shows. A group row does not
// change it either, and an invalid index empties it.
void Tfuserfrm::onListCurrentChanged(const QModelIndex& current)
{
    if (ListView1->selectionModel()->selectedRows(0).size() >= 2) return;
    if (!current.isValid()) {
        Q_EMIT contactDetailRequested(QString());
        return;
    }
    const ContactListRow& r = listModel_->rowAt(current.row());
    if (!r.isGroup) Q_EMIT contactDetailRequested(r.record.Id);
}

// A contact opens in the editor. A group is made current in the tree instead, and the tree's
// selection signal then lists its members; a group the tree does not hold is ignored.
void Tfuserfrm::openListItem(const QModelIndex& index)
{
    if (!index.isValid()) return;
    const ContactListRow& r = listModel_->rowAt(index.row());
    if (!r.isGroup) {
        Contacts::OpenContactEditor(r.keyid);
        return;
    }
    ContactTreeNode* node = FindNode(r.keyid);
    if (!node) return;
    const QModelIndex ti = treeModel_->indexOf(node);
    // Making the current index current once more would send no signal, so in this case the group
    // is listed directly.
    if (DyTreeView1->currentIndex() == ti) {
        listedGroup_ = -1;
        treeNodeChosen(ti, false);
    } else {
        DyTreeView1->setCurrentIndex(ti);
        DyTreeView1->scrollTo(ti);
    }
}

void Tfuserfrm::sortByColumn(int column)
{
    // Column and direction outlast the rows: FillContactList sorts each new set by them until
    // LoadGroupTree sets them back.
    SortColumn = column;
    SortDescending = !SortDescending;
    ListView1->header()->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    listModel_->sortRows(SortColumn, SortDescending);
}

void Tfuserfrm::SelectAll()
{
    // Acts while one of the list views has the focus, so the command leaves the list alone when
    // the user is in the tree or in the find box.
    QWidget* focus = QApplication::focusWidget();
    if (focus != ListView1 && focus != iconList_) return;
    activeListView()->selectAll();
}

void Tfuserfrm::InvertSelection()
{
    // The rows are gathered into one selection over their full width and toggled in a single step.
    // With rows 0 to 4 and rows 1 and 3 selected, rows 0, 2 and 4 are selected afterwards; an
    // empty list toggles nothing.
    QItemSelectionModel* sel = ListView1->selectionModel();
    QItemSelection toggle;
    const int columns = listModel_->columnCount();
    for (int r = 0; r < listModel_->rowCount(); ++r)
        toggle.select(listModel_->index(r, 0), listModel_->index(r, columns - 1));
    sel->select(toggle, QItemSelectionModel::Toggle);
}

// A number outside the known styles, such as -1, falls back to large icons. The report style has
// its own view; the other three share iconList_ and differ in mode, icon size, flow and grid.
void Tfuserfrm::setViewStyle(int style)
{
    viewStyle_ = style >= ContactViewLayout::LargeIcons && style <= ContactViewLayout::Report ? style
                                                                                              : ContactViewLayout::LargeIcons;
    if (viewStyle_ == ContactViewLayout::Report) {
        listStack_->setCurrentWidget(ListView1);
        return;
    }
    // In each case the mode is set first, because setViewMode can bring its own flow, wrapping and
    // movement. The calls after it settle the values wanted here.
    switch (viewStyle_) {
    case ContactViewLayout::LargeIcons:
        iconList_->setViewMode(QListView::IconMode);
        iconList_->setIconSize(QSize(32, 32));
        iconList_->setFlow(QListView::LeftToRight);
        iconList_->setGridSize(QSize(88, 64));
        break;
    case ContactViewLayout::SmallIcons:
        iconList_->setViewMode(QListView::ListMode);
        iconList_->setIconSize(QSize(16, 16));
        iconList_->setFlow(QListView::LeftToRight);
        iconList_->setGridSize(QSize(120, 22));
        break;
    // The list style fills columns from top to bottom, where small icons fill rows from left to
    // right.
    default:
        iconList_->setViewMode(QListView::ListMode);
        iconList_->setIconSize(QSize(16, 16));
        iconList_->setFlow(QListView::TopToBottom);
        iconList_->setGridSize(QSize(140, 20));
        break;
    }
    iconList_->setWrapping(true);
    iconList_->setMovement(QListView::Static);
    iconList_->setResizeMode(QListView::Adjust);
    listStack_->setCurrentWidget(iconList_);
}

// ---------------------------------------------------------------- letter bar and searches

void Tfuserfrm::letterClicked(QToolButton* button)
{
    const QString caption = button->text().trimmed();
    // The test is contains and not equality because the text of this button changes: with 120 rows
    // it reads 全部(120) after the first click. The count is renewed when the button is clicked, not
    // when contacts change.
    if (caption.contains(QStringLiteral("全部"))) {
        if (FillContactList(ContactListReader::allContactsSql()))
            button->setText(QStringLiteral("全部(") + QString::number(listModel_->rowCount()) + QLatin1Char(')'));
    } else {
        FilterByInitial(caption.toUpper());
    }
    writeCount(listModel_->rowCount());
}

// When the search fails the list stays as it was. A filter is no group, hence -1:
// applyPendingChanges then refreshes or removes rows on show but adds none.
void Tfuserfrm::FilterByInitial(const QString& letter)
{
    QVector<ContactListRow> rows;
    if (!ContactSearch(Db()).filterByInitial(letter, ListColumns, rows)) return;
    listedGroup_ = -1;
    setRows(std::move(rows));
}

// The list takes whatever the search has put into rows, also nothing. The count is left to the
// callers.
void Tfuserfrm::SearchAllFields(const QString& text)
{
    QVector<ContactListRow> rows;
    ContactSearch(Db()).searchAllFields(text, ListColumns, rows);
    listedGroup_ = -1;
    setRows(std::move(rows));
}

void Tfuserfrm::ToolButton1Click() { runSearchScope(searchScope()); }

void Tfuserfrm::runSearchScope(ContactSearchScope scope)
{
    const QString boxText = findEdittext->text();
    // The placeholder is ordinary text in the box, so it has to be told apart here. Without this
    // test, putting it back on focus loss would search for it.
    if (boxText == placeholderText()) return;
    const QString t = boxText.trimmed();
    switch (scope) {
    case ContactSearchScope::Name: {
        QVariantList params;
        const QString sql = ContactSearch::nameSearchSql(t, params);
        // No SQL means that this text gives nothing to search for, and the list stays.
        if (sql.isEmpty()) return;
        if (FillContactList(sql, params)) writeCount(listModel_->rowCount());
        return;
    }
    case ContactSearchScope::Basic:
    case ContactSearchScope::Personal:
    case ContactSearchScope::Family:
    case ContactSearchScope::Customer: {
        QVector<ContactListRow> rows;
        ContactSearch(Db()).searchFieldSet(scope, t, ListColumns, rows);
        listedGroup_ = -1;
        setRows(std::move(rows));
        return;
    }
    case ContactSearchScope::AllFields:
        // A blank box searches nothing in this scope; the count is then written again for the rows
        // already on show.
        if (!t.isEmpty()) SearchAllFields(t);
        writeCount(listModel_->rowCount());
        return;
    case ContactSearchScope::None: return;
    }
}

bool Tfuserfrm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // handleDragEvent answers these events completely and returns true, so the views' own drop
    // handling does not run for them.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        if (watched == DyTreeView1->viewport()) return handleDragEvent(DyTreeView1, event);
        if (watched == ListView1->viewport()) return handleDragEvent(ListView1, event);
        if (watched == iconList_->viewport()) return handleDragEvent(iconList_, event);
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // An open in-place edit has the keys itself.
        // (Keys reach the view only while no in-place editor has the focus.)
        auto editorOpen = [](QAbstractItemView* v) {
            const QLineEdit* e = v->viewport()->findChild<QLineEdit*>();
            return e && e->isVisible();
        };
        if (watched == DyTreeView1 && !editorOpen(DyTreeView1)) {
            deleteInTree();
            return true;
        }
        if ((watched == ListView1 || watched == iconList_) &&
            !editorOpen(static_cast<QAbstractItemView*>(watched))) {
            deleteInList();
            return true;
        }
    }
    if (watched == findEdittext) {
        if (event->type() == QEvent::FocusIn) {
            // Removing the placeholder changes the text, so the focus starts a search with an
            // empty box through textChanged.
            findEdittext->setText(QString());
        } else if (event->type() == QEvent::FocusOut) {
            // Putting the placeholder back sends textChanged as well, but runSearchScope
            // recognises it and returns.
            if (findEdittext->text().trimmed().isEmpty()) findEdittext->setText(placeholderText());
        }
    } else if (watched == DyTreeView1 && event->type() == QEvent::FocusIn) {
        // The user moving into the tree (not the page coming back into view,
        // which keeps what the list showed) lists the selected node's rows
        // again, unless the list shows them already.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                            reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        // The work is put off to the event loop because a mouse press gives the focus before the
        // tree moves its current row. When the timer fires, the choice has been made and the list
        // may already show it.
        if (byUser && DyTreeView1->currentIndex().isValid())
            QTimer::singleShot(0, this, [this] {
                const ContactTreeNode* n = selectedNode();
                // The tree may have been emptied or the focus may have moved on by the time the
                // timer fires.
                if (!n || !DyTreeView1->hasFocus()) return;
                if (n->isGroup && listedGroup_ == n->keyid) return;
                treeNodeChosen(DyTreeView1->currentIndex(), false);
            });
    }
    // The focus changes above are watched, not taken: they go on to the base class.
    return ModuleView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- column chooser

void Tfuserfrm::chooseColumns()
{
    // Each pair of the settings holds the column name first and the caption second. The entries
    // are built the other way round, as caption=column.
    const auto& fields = Settings().UserFieldCaptions;
    auto offered = [](const QString& column) {
        return column != QLatin1String("text30") && column != QLatin1String("text44");
    };
    QVector<Contacts::FieldChoice> entries;
    // The columns on show come first, ticked and in their present order; the remaining fields
    // follow unticked in the order of the settings. Names are compared without regard to case. A
    // column for which the settings hold no caption does not appear.
    for (const QString& c : std::as_const(ListColumns)) {
        if (!offered(c)) continue;
        for (const auto& f : fields)
            if (f.first.compare(c, Qt::CaseInsensitive) == 0) entries.append({f.second + QLatin1Char('=') + f.first, true});
    }
    for (const auto& f : fields) {
        if (!offered(f.first) || ListColumns.contains(f.first, Qt::CaseInsensitive)) continue;
        entries.append({f.second + QLatin1Char('=') + f.first, false});
    }
    // On cancel neither the columns nor the stored layout change.
    if (!Contacts::ChooseFields(this, QStringLiteral("定制“详细信息”列表头"), entries)) return;
    QStringList chosen;
    // The order of the ticked entries becomes the order of the columns. The names are brought to
    // lower case before they are stored and used.
    for (const Contacts::FieldChoice& e : std::as_const(entries))
        if (e.checked) chosen << Contacts::FieldChoiceKey(e).toLower();
    // With nothing ticked the list would have no column, so the default set is used.
    if (chosen.isEmpty()) chosen = ContactViewLayout::defaultColumns();
    ContactViewLayout::writeColumns(chosen);
    ListColumns = chosen;
    buildColumns();
    // The list is read again for the tree's selected node.
    if (DyTreeView1->currentIndex().isValid()) treeNodeChosen(DyTreeView1->currentIndex(), false);
}

// ---------------------------------------------------------------- mail, links

void Tfuserfrm::mailTo(const QString& address, const QString& name)
{
    // Address and greeting are encoded: characters of a name such as "?",
    // "&" or "#" stay in the greeting.
    const QString url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@+")) +
                        QStringLiteral("?body=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(",你好！")));
    // The address keeps its "@" and "+" and loses the blanks around it. A name such as A&B gives a
    // body that begins with A%26B%2C, so the "&" does not start a new part of the address.
    SendMailTo(this, url);
}

void Tfuserfrm::mailFromTree()
{
    const ContactTreeNode* n = selectedNode();
    if (!n) return;
    mailTo(n->record.Email, n->text);
}

void Tfuserfrm::mailFromList()
{
    const QModelIndex current = ListView1->selectionModel()->currentIndex();
    const QVector<int> rows = selectedListRows();
    // The current row is taken when it is selected, otherwise the topmost selected one. -1 means
    // that nothing is selected.
    int row = current.isValid() && ListView1->selectionModel()->isRowSelected(current.row(), {}) ? current.row()
                                                                                                   : rows.value(0, -1);
    if (row < 0) return;
    const ContactListRow& r = listModel_->rowAt(row);
    mailTo(r.record.Email, r.caption);
}

// Each link starts on a new line with {人脉}, the caption and the link token. A single link has a
// blank before its closing line break; several links share one break at the end of the text. With
// no items the clipboard keeps what it holds.
void Tfuserfrm::copyLinks(const QVector<QPair<QString, qint64>>& items, bool single)
{
    if (items.isEmpty()) return;
    QString text;
    if (single) {
        text = QStringLiteral("\r\n{人脉}") + items.first().first + QLatin1Char(' ') +
               InternalLink::token(QStringLiteral("Contact"), items.first().second) + QStringLiteral(" \r\n ");
    } else {
        for (const auto& [caption, keyid] : items)
            text += QStringLiteral("\r\n{人脉}") + caption + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Contact"), keyid);
        text += QStringLiteral("\r\n ");
    }
    QApplication::clipboard()->setText(text);
}

void Tfuserfrm::copyLinkFromTree()
{
    const ContactTreeNode* n = selectedNode();
    if (!n || n->isGroup) return;
    copyLinks({{n->text, n->keyid}}, true);
}

void Tfuserfrm::copyLinkFromList()
{
    const QVector<int> rows = selectedListRows();
    QVector<QPair<QString, qint64>> items;
    for (int row : rows) {
        const ContactListRow& r = listModel_->rowAt(row);
        if (!r.isGroup) items.append({r.caption, r.keyid});
    }
    // The form follows the number of selected rows, groups included: one contact together with one
    // group uses the form for several links. Groups alone give no items, so nothing is copied.
    copyLinks(items, rows.size() == 1);
}

// ---------------------------------------------------------------- menus

void Tfuserfrm::popupTreeMenu(const QPoint& globalPos)
{
    updateCommands();
    const ContactTreeNode* n = selectedNode();
    // The menu is built once and adjusted to the selected node before each popup. With nothing
    // selected n is null, and the tests on it disable or hide the items.
    treeDelete_->setEnabled(n && !n->isRoot());
    // The move items belong to groups (and the root).
    for (QAction* a : std::as_const(treeMoves_)) a->setVisible(n && n->isGroup);
    treeExportVCard_->setEnabled(n && !n->isGroup);
    // The group export writes a group's own contacts (the root is no group).
    treeExportGroup_->setEnabled(n && n->isGroup && !n->isRoot() && !n->children.empty());
    importCsv_->setVisible(bool(Contacts::GetContactCsvImporter()));
    importVCard_->setVisible(bool(Contacts::GetContactVCardImporter()));
    importOutlook_->setVisible(bool(Contacts::GetOutlookContactImporter()));
    // With no importer registered the three items are hidden, and the submenu disappears with them
    // instead of opening empty.
    importMenu_->menuAction()->setVisible(importCsv_->isVisible() || importVCard_->isVisible() || importOutlook_->isVisible());
    autoExpandAction_->setChecked(autoExpand_);
    DRPopupMenu->popup(globalPos);
}

void Tfuserfrm::popupListMenu(const QPoint& globalPos)
{
    updateCommands();
    const QVector<int> rows = selectedListRows();
    bool openable = rows.size() == 1;
    // Opening a group row means choosing it in the tree, which needs no editor; a contact can be
    // opened while an editor is registered.
    if (openable) openable = listModel_->rowAt(rows.first()).isGroup || Contacts::HasContactEditor();
    listOpen_->setEnabled(openable);
    listDelete_->setEnabled(!rows.isEmpty());
    // Filled anew before each popup, so the submenu shows the groups as they are stored now.
    rebuildMoveToGroupMenu();
    listviewPopMenu->popup(globalPos);
}

// ---------------------------------------------------------------- changes made elsewhere

void Tfuserfrm::onRecordChanged(RecordKind kind, qint64 id, ChangeKind change)
{
    if (kind == RecordKind::Label) {
        RefreshLabelTree();
        return;
    }
    // After its own writes this page updates the tree and the list itself, so the notices that
    // arrive while ownChange_ is set are ignored.
    if (kind != RecordKind::Contact || ownChange_) return;
    // There is one entry for a key, and a later change replaces the earlier one: a contact added
    // and then deleted before the timer fires counts as deleted.
    pendingChanges_.insert(id, change);
    // The first notice of a burst starts the timer and the following ones join it, so a large
    // import causes one update and not one for each contact.
    if (changesQueued_) return;
    changesQueued_ = true;
    QTimer::singleShot(0, this, &Tfuserfrm::applyPendingChanges);
}

void Tfuserfrm::applyPendingChanges()
{
    // Reset before the work, so a notice that comes in meanwhile starts a new round.
    changesQueued_ = false;
    // Without a root no tree is loaded. The changes can be dropped because the next load reads the
    // stored state anyway.
    if (pendingChanges_.isEmpty() || !treeModel_->root()) {
        pendingChanges_.clear();
        return;
    }
    // The set is taken out before the loop, so notices that arrive during the work collect in an
    // empty one and do not disturb the iteration.
    const QHash<qint64, ChangeKind> changes = std::exchange(pendingChanges_, {});
    // 200 changes are still applied one by one; 201 cause a full reload.
    if (changes.size() > kPendingChangesForReload) {
        reloadKeepingPlace();
        return;
    }
    const ContactTreeReader reader(Db());
    int added = 0, removed = 0;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const qint64 keyid = it.key();
        // A deleted record is not read at all. One that was reported as changed but can no longer
        // be read is treated the same way.
        std::optional<ContactTreeNode> fresh = it.value() == ChangeKind::Deleted ? std::nullopt : reader.readNode(keyid);
        if (!fresh) {
            const ContactTreeNode* gone = treeModel_->findNode(keyid);
            if (gone && !gone->children.empty()) {
                // Its members may stay: the tree is read again.
                reloadKeepingPlace();
                return;
            }
            // The node has no children here, so it can be taken out alone. The count of removed
            // rows goes up just when the list showed the key.
            treeModel_->removeNode(keyid);
            if (listModel_->rowOf(keyid) >= 0) {
                listModel_->removeKey(keyid);
                ++removed;
            }
            continue;
        }
        // Both values are copied now because fresh is moved into the tree two lines further down.
        const qint64 storedParent = fresh->storedParent;
        const bool isContact = !fresh->isGroup;
        treeModel_->applyNode(std::move(*fresh));
        const bool listed = listModel_->rowOf(keyid) >= 0;
        if (listedGroup_ >= 0) {
            // The list shows a group: its members come and go with it.
            const ContactTreeNode* node = treeModel_->findNode(keyid);
            // The place in the tree and the stored parent must both be the listed group. A node
            // that stands under the group while its record names another parent does not count as
            // a member.
            const bool member = node && node->parent && node->parent->keyid == listedGroup_ && storedParent == listedGroup_;
            if (listed && !member) {
                listModel_->removeKey(keyid);
                // Group rows do not change the number, since Panel9 counts people.
                if (isContact) ++removed;
                continue;
            }
            if (!listed && member) {
                RefreshContactRow(keyid);
                if (isContact) ++added;
                continue;
            }
        }
        // Reached by members that are listed already and, while no group is listed, by the rows of
        // a filter or search. A contact not on show is not added to a search result, even if it
        // would match.
        if (listed) RefreshContactRow(keyid);
    }
    if (added || removed) writeCount(listModel_->contactCount());
}

void Tfuserfrm::reloadKeepingPlace()
{
    // Keys are kept across the reload, because resetting the tree replaces the nodes and this
    // pointer must not be used afterwards. -1 stands for no selection.
    const ContactTreeNode* selected = selectedNode();
    const qint64 selectedKey = selected ? selected->keyid : -1;
    const qint64 group = listedGroup_;
    {
        // The node is selected again without a signal, otherwise it would fill the list although
        // the rows are restored below, possibly with those of a search.
        QSignalBlocker block(DyTreeView1->selectionModel());
        treeModel_->resetTree(ContactTreeReader(Db()).load());
        DyTreeView1->expand(treeModel_->indexOf(treeModel_->root()));
        if (selectedKey >= 0) {
            const QModelIndex i = treeModel_->indexOfKey(selectedKey);
            if (i.isValid()) DyTreeView1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        }
    }
    // FillContactList has set listedGroup_ to -1 on success, so the saved key is put back.
    if (group >= 0 && FillContactList(ContactListReader::groupMembersSql(false), {group})) {
        listedGroup_ = group;
        return;
    }
    // A filter or a search: its rows are read again one by one, and the
    // rows that are gone leave it.
    QVector<qint64> gone;
    const ContactListReader reader(Db());
    for (int r = 0; r < listModel_->rowCount(); ++r) {
        const qint64 keyid = listModel_->rowAt(r).keyid;
        std::optional<ContactListRow> row = reader.readRow(keyid, ListColumns);
        if (row) listModel_->replaceRow(r, std::move(*row));
        else gone << keyid;
    }
    // The rows are removed after the loop; taking one out inside it would shift the rows still to
    // be visited.
    for (qint64 keyid : std::as_const(gone)) listModel_->removeKey(keyid);
}

// Runs when the account is closing. Tree, list and pending changes go together, so no row is left
// that could be opened or refreshed without its database.
void Tfuserfrm::dropRows()
{
    pendingChanges_.clear();
    listedGroup_ = -1;
    listModel_->clear();
    treeModel_->clear();
    writeCount(0);
    // Nothing listed, nothing in focus.
    Q_EMIT contactDetailRequested(QString());
}

// ---------------------------------------------------------------- editing the tree

int Tfuserfrm::levelOf(const ContactTreeNode* node)
{
    // The root has level 0, its children 1, their children 2. A new or moved node is therefore
    // stored with levelOf(parent) + 1.
    int level = 0;
    for (const ContactTreeNode* up = node; up && up->parent; up = up->parent) ++level;
    return level;
}

// A node counts as inside itself, so this one test refuses a move onto the node as well as a move
// below it.
bool Tfuserfrm::isInsideNode(const ContactTreeNode* candidate, const ContactTreeNode* node)
{
    for (const ContactTreeNode* p = candidate; p; p = p->parent)
        if (p == node) return true;
    return false;
}

// Where a node of that kind goes among the target's children: groups stay
// before contacts, as every load shows them.
size_t Tfuserfrm::placeAmong(const ContactTreeNode* target, const ContactTreeNode* node, bool first)
{
    size_t groups = 0, all = 0;
    for (const auto& c : target->children) {
        // The moving node is left out, so the place is counted as if it had already been taken
        // from its old position.
        if (c.get() == node) continue;
        ++all;
        if (c->isGroup) ++groups;
    }
    // With two groups and three contacts in the target, a group goes to place 0 when first is set
    // and to 2 otherwise; a contact goes to 2 or to 5.
    if (node->isGroup) return first ? 0 : groups;
    return first ? groups : all;
}

// The argument without names a node that is about to leave or move and is skipped. A null node
// gives an empty list.
QVector<qint64> Tfuserfrm::childKeys(const ContactTreeNode* node, const ContactTreeNode* without)
{
    QVector<qint64> keys;
    if (!node) return keys;
    for (const auto& c : node->children)
        if (c.get() != without) keys << c->keyid;
    return keys;
}

void Tfuserfrm::numberChildren(ContactTreeNode* node)
{
    if (!node) return;
    // Brings nodeIndex back in line with the position among the children after a move or an
    // insertion.
    for (size_t i = 0; i < node->children.size(); ++i) node->children[i]->nodeIndex = int(i);
}

void Tfuserfrm::commandFailed(const QString& message)
{
    // After the message the stored state is read again, so the page shows nothing that did not
    // reach the database. Node pointers and row numbers taken before this call must not be used
    // after it.
    MsgBox::warn(this, message);
    reloadKeepingPlace();
}

void Tfuserfrm::refreshListedGroup()
{
    if (listedGroup_ < 0) return;
    // The key is copied because FillContactList resets listedGroup_. If the read fails, the rows
    // and the group stay as they were.
    const qint64 group = listedGroup_;
    if (FillContactList(ContactListReader::groupMembersSql(false), {group})) listedGroup_ = group;
}

// Writes the move to the database first and changes the tree after that has succeeded. The root, a
// target that is no group and a target inside the node are refused before anything is written.
// When the store fails, commandFailed has already reloaded the tree, so callers stop there and
// must not touch node or target again.
bool Tfuserfrm::moveNodeTo(ContactTreeNode* node, ContactTreeNode* target, bool first)
{
    if (!node || node->isRoot() || !target || !target->isGroup || isInsideNode(target, node)) return false;
    ContactTreeNode* from = node->parent;
    const size_t place = placeAmong(target, node, first);
    QVector<qint64> order = childKeys(target, node);
    // If the target holds group 5 and contact 8, contact 9 gets place 2 and the order 5, 8, 9;
    // group 7 gets place 1 and the order 5, 7, 8. The bound keeps the insertion inside the list.
    order.insert(int(std::min<size_t>(place, size_t(order.size()))), node->keyid);
    // The children left behind in the old parent are handed over too. For a move within one parent
    // this list is empty, as order already covers them.
    const QVector<qint64> left = from == target ? QVector<qint64>() : childKeys(from, node);
    {
        // Set for the duration of the write so that onRecordChanged passes over its notices; the
        // rollback resets the flag on every way out of the block.
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).move(node->keyid, target->keyid, levelOf(target) + 1, order, left)) {
            commandFailed(QStringLiteral("移动失败！"));
            return false;
        }
    }
    treeModel_->moveNode(node, target, place);
    // Both parents are numbered again: the target gained a child and the old parent has a gap.
    numberChildren(target);
    numberChildren(from);
    return true;
}

void Tfuserfrm::NewGroup()
{
    // A selected contact stands for the group it is in, and no selection stands for the root.
    // While no tree is loaded there is no parent and nothing is created.
    ContactTreeNode* parent = selectedNode();
    if (!parent) parent = treeModel_->root();
    else if (!parent->isGroup) parent = parent->parent;
    if (!parent) return;
    std::optional<qint64> key;
    {
        QScopedValueRollback own(ownChange_, true);
        key = ContactTreeStore(Db()).newGroup(parent->keyid, levelOf(parent) + 1, childKeys(parent));
    }
    if (!key) {
        commandFailed(QStringLiteral("保存失败！"));
        return;
    }
    // The notice of this write was ignored, so the node is built here. Name and key go into the
    // record as well, because other commands read them from there and not from the node.
    ContactTreeNode node;
    node.keyid = *key;
    node.isGroup = true;
    node.storedParent = parent->keyid;
    node.text = ContactTreeStore::newGroupName();
    node.icon = ContactIconGroup;
    node.record.Kind = TIQContactKind;
    node.record.Id = QString::number(*key);
    node.record.NodeType = QStringLiteral("1");
    node.record.Name = node.text;
    // The new group becomes the first child, so the groups already there move down by one and the
    // children are numbered again.
    ContactTreeNode* added = treeModel_->insertNode(parent, 0, std::move(node));
    numberChildren(parent);
    if (listedGroup_ == parent->keyid) refreshListedGroup();
    const QModelIndex i = treeModel_->indexOf(added);
    // The parent is expanded first so that the new row is visible when it is selected and edited.
    DyTreeView1->expand(treeModel_->indexOf(parent));
    // Sends currentChanged, so the list switches to the new group before its name is opened for
    // typing.
    DyTreeView1->setCurrentIndex(i);
    DyTreeView1->scrollTo(i);
    DyTreeView1->setFocus(Qt::OtherFocusReason);
    DyTreeView1->edit(i);
}

// Serves an edit made in the tree. The name is stored first, then the node is changed and, if the
// list shows the same key, its row. On false nothing has changed in either model.
bool Tfuserfrm::renameNode(ContactTreeNode* node, const QString& text)
{
    const QString name = text.trimmed();
    if (!node || node->isRoot() || name.isEmpty()) return false;
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).rename(node->keyid, name)) {
            // Message and reload wait for the event loop, because this handler is called in the
            // middle of an edit and the tree must not be rebuilt before that edit has ended.
            QTimer::singleShot(0, this, [this] { commandFailed(QStringLiteral("保存失败！")); });
            return false;
        }
    }
    treeModel_->setNodeText(node, name);
    const int row = listModel_->rowOf(node->keyid);
    // The row's caption is changed just when the first column is uname; with another field in
    // front, the caption is not the name.
    if (row >= 0 && ListColumns.value(0).compare(QLatin1String("uname"), Qt::CaseInsensitive) == 0)
        listModel_->setCaption(row, name);
    return true;
}

bool Tfuserfrm::renameListRow(int row, const QString& text)
{
    const QString name = text.trimmed();
    // The row number comes from the edit, so it is checked against the present length of the list
    // before it is used.
    if (row < 0 || row >= listModel_->rowCount() || name.isEmpty()) return false;
    const qint64 key = listModel_->rowAt(row).keyid;
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).rename(key, name)) {
            // Put off as in renameNode: the reload would replace rows while the edit of the list
            // is still being finished.
            QTimer::singleShot(0, this, [this] { commandFailed(QStringLiteral("保存失败！")); });
            return false;
        }
    }
    listModel_->setCaption(row, name);
    // The tree follows the list; a row whose node is not found in the tree changes the list alone.
    if (ContactTreeNode* n = FindNode(key)) treeModel_->setNodeText(n, name);
    return true;
}

void Tfuserfrm::renameSelected()
{
    // The command goes to the list when one of its views has the focus, and to the tree from
    // anywhere else.
    QAbstractItemView* view = QApplication::focusWidget() == ListView1 || QApplication::focusWidget() == iconList_
                                  ? activeListView()
                                  : static_cast<QAbstractItemView*>(DyTreeView1);
    const QModelIndex i = view->currentIndex();
    if (!i.isValid()) return;
    view->edit(i.sibling(i.row(), 0));
}

// Deletes the rows of the keys and all below them; the tree and the list
// follow. False (said, tree read again) when nothing could be deleted.
bool Tfuserfrm::DeleteNodeRows(const QVector<qint64>& keys)
{
    std::optional<QVector<qint64>> deleted;
    {
        QScopedValueRollback own(ownChange_, true);
        deleted = ContactTreeStore(Db()).deleteRows(keys);
    }
    if (!deleted) {
        commandFailed(QStringLiteral("删除失败！"));
        return false;
    }
    for (qint64 k : keys) treeModel_->removeNode(k);
    // The store returns the keys of the deleted rows, those below the chosen ones included. The
    // list may show such a row too, for instance after a search, so the keys are taken out of both
    // models.
    for (qint64 k : std::as_const(*deleted)) {
        treeModel_->removeNode(k);
        listModel_->removeKey(k);
    }
    writeCount(listModel_->contactCount());
    return true;
}

void Tfuserfrm::deleteInTree()
{
    ContactTreeNode* n = selectedNode();
    if (!n || n->isRoot()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择\"") + n->text + QStringLiteral("\"的数据以及与之有关的所有数据吗？"),
                     QMessageBox::No))
        return;
    // Key, parent and the listed state are copied now, since the node no longer exists once
    // DeleteNodeRows has run.
    const qint64 key = n->keyid;
    const qint64 parentKey = n->parent ? n->parent->keyid : 0;
    const bool listedHere = listedGroup_ == key;
    if (!DeleteNodeRows({key})) return;
    if (listedHere) {
        // The list showed the deleted group: its parent is chosen instead.
        const QModelIndex p = treeModel_->indexOfKey(parentKey);
        // The change of the current index lists the parent through currentChanged. If the parent
        // is not found, the root takes its place.
        DyTreeView1->setCurrentIndex(p.isValid() ? p : treeModel_->indexOf(treeModel_->root()));
    }
}

void Tfuserfrm::deleteInList()
{
    const QVector<int> rows = selectedListRows();
    if (rows.isEmpty()) return;
    if (MsgBox::ask(this, QStringLiteral("确定删除选择的数据以及与之有关的所有数据吗？"), QMessageBox::No)) {
        QVector<qint64> keys;
        // The keys are collected before anything is removed, because the first removal shifts the
        // row numbers.
        for (int r : rows) keys << listModel_->rowAt(r).keyid;
        DeleteNodeRows(keys);
    }
    // Yes or No: the list shows the tree's selection again.
    if (DyTreeView1->currentIndex().isValid()) {
        listedGroup_ = -1;
        treeNodeChosen(DyTreeView1->currentIndex(), false);
    }
}

void Tfuserfrm::DeleteClick()
{
    // The detail pane is emptied before either question is asked. Rows selected in the list then
    // come before the node selected in the tree.
    Q_EMIT contactDetailRequested(QString());
    if (!selectedListRows().isEmpty()) {
        deleteInList();
        return;
    }
    deleteInTree();
}

// ---------------------------------------------------------------- moves

void Tfuserfrm::MoveIn()
{
    ContactTreeNode* s = selectedNode();
    if (!s || s->isRoot()) return;
    ContactTreeNode* g = nullptr;
    // Looks upwards for the nearest group among the siblings. With G1, G2, C1 in this order, C1
    // goes into G2 and G2 into G1; G1 has no group above it and stays.
    for (int r = s->row - 1; r >= 0; --r) {
        ContactTreeNode* q = s->parent->children[size_t(r)].get();
        if (q->isGroup) {
            g = q;
            break;
        }
    }
    if (!g) return;
    if (moveNodeTo(s, g, false)) afterTreeMove(s);
}

void Tfuserfrm::MoveOut()
{
    ContactTreeNode* s = selectedNode();
    // A child of the root is at the top already and cannot move out further.
    if (!s || s->isRoot() || !s->parent || s->parent->isRoot()) return;
    ContactTreeNode* g = s->parent->parent;
    if (!g) return;
    // The node goes behind the last of its kind in the grandparent, not next to the group it came
    // from.
    if (moveNodeTo(s, g, false)) afterTreeMove(s);
}

void Tfuserfrm::moveAmongSiblings(int step)
{
    ContactTreeNode* s = selectedNode();
    if (!s || s->isRoot()) return;
    ContactTreeNode* p = s->parent;
    const int to = s->row + step;
    if (to < 0 || to >= int(p->children.size())) return;
    // Groups stay before contacts: a node trades places with one of its kind.
    if (p->children[size_t(to)]->isGroup != s->isGroup) return;
    // The complete order of the children is stored: keys 4, 6, 9 with row 1 and step 1 become 4,
    // 9, 6.
    QVector<qint64> order = childKeys(p);
    order.swapItemsAt(s->row, to);
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).reorder(order)) {
            commandFailed(QStringLiteral("移动失败！"));
            return;
        }
    }
    // As in moveNodeTo, the place is counted without the node itself: the middle one of three
    // moving down gets place 2, behind the two others.
    treeModel_->moveNode(s, p, size_t(to));
    numberChildren(p);
    afterTreeMove(s);
}

void Tfuserfrm::MoveUp() { moveAmongSiblings(-1); }
void Tfuserfrm::MoveDown() { moveAmongSiblings(1); }

// Selects the moved node at its new place and refreshes the listed group, whose members may have
// changed. It must be called after a successful move, while the node still exists.
void Tfuserfrm::afterTreeMove(ContactTreeNode* node)
{
    const QModelIndex i = treeModel_->indexOf(node);
    {
        // Without the blocker the selection would make treeNodeChosen fill the list with another
        // group or change the detail pane.
        QSignalBlocker block(DyTreeView1->selectionModel());
        DyTreeView1->setCurrentIndex(i);
    }
    DyTreeView1->scrollTo(i);
    refreshListedGroup();
}

void Tfuserfrm::MoveToGroupClick(qint64 group)
{
    ContactTreeNode* g = FindNode(group);
    if (!g || !g->isGroup) return;
    // No row is taken out of the list during the loop, so the numbers collected at its start hold
    // as long as the moves succeed.
    for (int r : selectedListRows()) {
        ContactTreeNode* n = FindNode(listModel_->rowAt(r).keyid);
        if (!n || n == g || isInsideNode(g, n)) continue;
        // A failed move has reloaded the tree and the list, so neither g nor the remaining row
        // numbers can be used.
        if (!moveNodeTo(n, g, false)) return;
    }
    // For a search or filter listedGroup_ is -1, so the list is not read again and the moved rows
    // stay on show.
    refreshListedGroup();
}

void Tfuserfrm::rebuildMoveToGroupMenu()
{
    moveToGroupMenu_->clear();
    SqlQuery q(&Db());
    // nodetype 1 marks the groups. If the query fails, the submenu stays empty.
    if (!RunSql(q, QStringLiteral("select keyid,uname,kzfield2 from userinfo where nodetype=1"))) return;
    for (; !q.eof(); q.next()) {
        const qint64 key = q.toInt64(QStringLiteral("keyid"));
        // CryptContactField needs the row's kzfield2 beside the name, so the query has to return
        // both columns.
        const QString name = CryptContactField(q.str(QStringLiteral("uname")), QStringLiteral("uname"),
                                               q.str(QStringLiteral("kzfield2")).trimmed(), true);
        // The action holds the key and not the node, because the tree can be reloaded while the
        // menu is open.
        QAction* a = moveToGroupMenu_->addAction(name, this, [this, key] { MoveToGroupClick(key); });
        a->setData(key);
    }
}

// ---------------------------------------------------------------- dropping

bool Tfuserfrm::dropOnTree(const QVector<qint64>& keys, const QString& source, ContactTreeNode* target)
{
    // Tested again although dropAllowedAt has agreed: the drop is carried out later from the event
    // loop, and the target may be gone by then, which gives null here.
    if (!target || !target->isGroup || keys.isEmpty()) return false;
    if (source == QLatin1String("tree")) {
        // A drag from the tree moves one node, the first key. For rows of the list the whole set
        // is gone through below.
        ContactTreeNode* s = FindNode(keys.first());
        if (!s || s->isRoot() || s == target || isInsideNode(target, s)) return false;
        if (!AskTitledQuestion(this, QStringLiteral("是否确认要移动该节点?"), QStringLiteral("确认信息"))) return false;
        // Dropped on its own parent, a node becomes the first of its kind there; dropped on
        // another group, it becomes the last.
        const bool toParent = s->parent == target;
        if (moveNodeTo(s, target, toParent)) afterTreeMove(s);
        return true;
    }
    // Rows of the list: those that move leave the list.
    QVector<qint64> moved;
    for (qint64 k : keys) {
        ContactTreeNode* n = FindNode(k);
        // Rows that are in the target already, or that contain it, are passed over, and the others
        // still move.
        if (!n || n->parent == target || n == target || isInsideNode(target, n)) continue;
        // After a failure the tree has been reloaded and target is no longer usable, so the
        // remaining keys are left where they are.
        if (!moveNodeTo(n, target, false)) break;
        moved << k;
    }
    for (qint64 k : std::as_const(moved)) listModel_->removeKey(k);
    writeCount(listModel_->contactCount());
    return !moved.isEmpty();
}

bool Tfuserfrm::dropOnList(const QVector<qint64>& keys, const QString& source, int targetRow)
{
    // The list takes its own rows on one of its group rows; a node dragged from the tree is
    // refused.
    if (source != QLatin1String("list") || targetRow < 0 || targetRow >= listModel_->rowCount()) return false;
    const ContactListRow& t = listModel_->rowAt(targetRow);
    if (!t.isGroup) return false;
    ContactTreeNode* g = FindNode(t.keyid);
    if (!g) return false;
    QVector<qint64> moved;
    for (qint64 k : keys) {
        // The group that is dropped on can be among the dragged rows; it stays while the others
        // move into it.
        if (k == g->keyid) continue;
        ContactTreeNode* n = FindNode(k);
        if (!n || isInsideNode(g, n)) continue;
        // g was found before the loop and holds until a move fails, after which the loop must end.
        if (!moveNodeTo(n, g, false)) break;
        moved << k;
    }
    for (qint64 k : std::as_const(moved)) listModel_->removeKey(k);
    writeCount(listModel_->contactCount());
    return !moved.isEmpty();
}

// Decides for the row under the pointer and changes nothing. Its rules mirror those of dropOnTree
// and dropOnList, so a change in one place belongs in the other too; otherwise the pointer would
// promise a drop that then does nothing.
bool Tfuserfrm::dropAllowedAt(QAbstractItemView* view, const QVector<qint64>& keys, const QString& source,
                              const QModelIndex& at) const
{
    if (keys.isEmpty() || !at.isValid()) return false;
    if (view == DyTreeView1) {
        const ContactTreeNode* target = treeModel_->nodeOf(at);
        if (!target || !target->isGroup) return false;
        if (source == QLatin1String("tree")) {
            // A node never goes below itself.
            const ContactTreeNode* s = FindNode(keys.first());
            return s && !s->isRoot() && s != target && !isInsideNode(target, s);
        }
        // Rows of the list: at least one of them moves.
        for (qint64 k : keys) {
            const ContactTreeNode* n = FindNode(k);
            if (n && n->parent != target && n != target && !isInsideNode(target, n)) return true;
        }
        return false;
    }
    // The list takes rows of its own on one of its group rows.
    if (source != QLatin1String("list")) return false;
    // While a contact is selected in the tree the list takes no drop. With a group or nothing
    // selected the group row decides.
    const ContactTreeNode* sel = selectedNode();
    if (sel && !sel->isGroup) return false;
    const ContactListRow& t = listModel_->rowAt(at.row());
    if (!t.isGroup) return false;
    const ContactTreeNode* g = FindNode(t.keyid);
    if (!g) return false;
    // One row that can move is enough to allow the drop; dropOnList passes over the rest.
    for (qint64 k : keys) {
        const ContactTreeNode* n = FindNode(k);
        if (k != g->keyid && n && !isInsideNode(g, n)) return true;
    }
    return false;
}

bool Tfuserfrm::handleDragEvent(QAbstractItemView* view, QEvent* event)
{
    // Drag enter, drag move and drop all derive from QDropEvent, so one cast serves the three
    // types that eventFilter lets through.
    auto* drag = static_cast<QDropEvent*>(event);
    QString source;
    const QVector<qint64> keys = ContactTreeModel::decodeKeys(drag->mimeData(), &source);
    // Data without contact keys comes from elsewhere and is refused. Returning true still keeps
    // the event away from the view's own handling.
    if (keys.isEmpty()) {
        drag->ignore();
        return true;
    }
    if (event->type() == QEvent::DragEnter) {
        // The pointer enters wherever it crosses the view's edge: the drag is
        // taken on entry, and each move and the drop decide by their row.
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    // The event was caught at the viewport, so its position suits indexAt without conversion.
    const QModelIndex at = view->indexAt(drag->position().toPoint());
    const bool allowed = dropAllowedAt(view, keys, source, at);
    if (event->type() == QEvent::DragMove) {
        if (allowed) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (!allowed) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
    // The move runs once the drag has ended: its question and any message
    // come up after the pointer is released, not inside the drag.
    const bool onTree = view == DyTreeView1;
    // The target is kept by its key, because node and row number can both change before the timer
    // fires. nodeOf(at) can be used directly here since dropAllowedAt has checked it.
    const qint64 targetKey = onTree ? treeModel_->nodeOf(at)->keyid : listModel_->rowAt(at.row()).keyid;
    QTimer::singleShot(0, this, [this, keys, source, onTree, targetKey] {
        if (onTree) {
            dropOnTree(keys, source, FindNode(targetKey));
            return;
        }
        // The row is looked up again by its key; if it has left the list in the meantime, nothing
        // is moved.
        const int row = listModel_->rowOf(targetKey);
        if (row >= 0) dropOnList(keys, source, row);
    });
    return true;
}

// ---------------------------------------------------------------- expanding

void Tfuserfrm::setAutoExpand(bool on)
{
    // Takes effect at the next change of the current node; branches that are open or closed now
    // stay so. The setting is stored at once and does not wait for saveLayout.
    autoExpand_ = on;
    IniFile ini(ConfigIniPath());
    ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), on);
}

// ---------------------------------------------------------------- printing

Report Tfuserfrm::listReport(const std::function<bool(int done)>& step) const
{
    // The present header widths go into the report, so the print follows the columns as the user
    // has set them.
    QVector<ContactPrintColumn> columns;
    for (int c = 0; c < listModel_->columnCount(); ++c)
        columns.append({listModel_->headerData(c, Qt::Horizontal).toString(), ListView1->header()->sectionSize(c)});
    QVector<QStringList> rows;
    rows.reserve(listModel_->rowCount());
    // The rows are read, then made into the report: each takes half of the
    // steps.
    const int count = listModel_->rowCount();
    // Group rows print like contact rows.
    for (int r = 0; r < count; ++r) {
        // With 100 rows the reading reports 0 to 49, and the making of the report continues from
        // 50 through (100 + done) / 2. When step returns false the reading stops.
        if (step && !step(r / 2)) break;
        QStringList texts;
        for (int c = 0; c < listModel_->columnCount(); ++c)
            texts << listModel_->data(listModel_->index(r, c), Qt::DisplayRole).toString();
        rows << texts;
    }
    if (rows.size() < count) return Report(); // cancelled
    // step is captured by reference, so second may be used during this call and not kept beyond
    // it. Without a step it stays empty and nothing is reported.
    const std::function<bool(int)> second = step ? std::function<bool(int)>([&step, count](int done) {
        return step((count + done) / 2);
    })
                                                 : std::function<bool(int)>();
    return ContactPrint::listReport(columns, rows, QFontInfo(ListView1->font()).pixelSize(), second);
}

void Tfuserfrm::printButtonClick()
{
    // preview is given a function instead of a finished report, so the rows are read under the
    // step it passes in and that step can stop the reading.
    ContactPrint::preview(window(), listModel_->rowCount(), [this](const ContactPrint::RowStep& step) { return listReport(step); });
}

// listReport runs without a step here, so the rows are read through to the end without progress or
// cancel.
bool Tfuserfrm::PrintContactList(QWidget* parent) { return ContactPrint::print(parent ? parent : window(), listReport()); }

// ---------------------------------------------------------------- exports and imports

namespace {

// The save dialog of the CSV exports with the rules of the final name:
// ".csv" added unless the name ends so, and a file of that name replaced
// only after asking. Empty when cancelled.
QString askContactCsvFile(QWidget* parent)
{
    // saveExport can be unset; the name is then empty, which the exports treat like a cancelled
    // dialog.
    return CsvWriter::confirmFile(parent, ContactFileDialogs::saveExport
                                              ? ContactFileDialogs::saveExport(parent, QStringLiteral("导出..."),
                                                                               QStringLiteral("文件(*.csv)"))
                                              : QString());
}

} // namespace

void Tfuserfrm::exportListCsv(bool selectedOnly)
{
    const QString name = askContactCsvFile(window());
    if (name.isEmpty() || listModel_->rowCount() == 0) return;
    QStringList captions;
    for (int c = 0; c < listModel_->columnCount(); ++c) captions << listModel_->headerData(c, Qt::Horizontal).toString();
    // A set, because the loop below asks for each row of the list whether it was selected.
    QSet<int> chosen;
    if (selectedOnly)
        for (int r : selectedListRows()) chosen.insert(r);
    QVector<QStringList> rows;
    QByteArray bytes;
    {
        // A long list is gathered under a progress with 取消, which writes nothing.
        LongWork work(window(), QStringLiteral("正在导出..."), listModel_->rowCount(), true);
        work.showNowIfLong(listModel_->rowCount());
        for (int r = 0; r < listModel_->rowCount(); ++r) {
            // The file is written after this loop has ended, so leaving here keeps an existing
            // file as it was.
            if (!work.step(r)) return;
            // Group rows and rows not selected are left out, but they still count as steps, so the
            // progress is measured against the length of the whole list.
            if (listModel_->rowAt(r).isGroup || (selectedOnly && !chosen.contains(r))) continue;
            QStringList texts;
            // The texts the list shows, line breaks kept inside their quotes.
            for (int c = 0; c < listModel_->columnCount(); ++c) texts << listModel_->cellText(r, c);
            rows << texts;
        }
        bytes = ContactExport::listCsv(captions, rows);
        work.finish();
    }
    if (!ContactExport::writeFile(name, bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    MsgBox::show(window(), QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Yes);
}

void Tfuserfrm::exportGroupCsv()
{
    const ContactTreeNode* n = selectedNode();
    if (!n || !n->isGroup || n->isRoot()) return;
    // The key is copied before the dialog opens. Its event loop can let a pending change reload
    // the tree, after which n would be gone.
    const qint64 group = n->keyid;
    const QString name = askContactCsvFile(window());
    if (name.isEmpty()) return;
    std::optional<QByteArray> bytes;
    {
        // Written under a progress with 取消, which writes nothing.
        const QVariant total =
            Db().scalar(QStringLiteral("select count(*) from userinfo where nodeparentkey=? and nodetype=2"), {group});
        // The number of contacts in the group sets the range of the progress; the rows themselves
        // are read by groupCsv.
        LongWork work(window(), QStringLiteral("正在导出..."), total.toInt(), true);
        work.showNowIfLong(total.toInt());
        bytes = ContactExport(Db()).groupCsv(group, [&work](int done) { return work.step(done); });
        work.finish();
    }
    // Without bytes, as after a cancel, nothing is written and no message appears.
    if (!bytes) return;
    if (!ContactExport::writeFile(name, *bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    MsgBox::show(window(), QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
}

// Writes the card without asking about an existing file; exportVCardAsked asks before it calls
// this. The key must be a number once blanks are cut: " 42 " is accepted, while "12a" and an empty
// text return false.
bool Tfuserfrm::ExportContactVCard(const QString& path, const QString& keyid)
{
    bool number = false;
    const qint64 key = keyid.trimmed().toLongLong(&number);
    if (!number) return false;
    const std::optional<ContactExport::VCard> card = ContactExport(Db()).vCard(path, key);
    if (!card) return false;
    // The file name comes from the card and can differ from path, so both the test for an existing
    // file and the write use card->fileName.
    if (!ContactExport::writeFile(card->fileName, card->bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    return true;
}

void Tfuserfrm::exportVCardAsked(qint64 keyid)
{
    if (keyid <= 0) return;
    const QString path = ContactFileDialogs::saveExport ? ContactFileDialogs::saveExport(window(), QStringLiteral("导出..."), QString())
                                                        : QString();
    if (path.isEmpty()) return;
    // The final name is asked about before a file of that name is replaced.
    const std::optional<ContactExport::VCard> card = ContactExport(Db()).vCard(path, keyid);
    if (!card) return;
    if (QFileInfo::exists(card->fileName) &&
        MsgBox::show(window(), QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The card made above served to learn the final name; ExportContactVCard reads the contact
    // again and writes it.
    ExportContactVCard(path, QString::number(keyid));
}

void Tfuserfrm::exportTreeVCard()
{
    const ContactTreeNode* n = selectedNode();
    if (n && !n->isGroup) exportVCardAsked(n->keyid);
}

// 0 stands for no group: nothing selected, the root, or a contact directly below the root. A
// contact inside a group gives the key of that group.
qint64 Tfuserfrm::importTargetGroup() const
{
    const ContactTreeNode* n = selectedNode();
    if (!n || n->isRoot()) return 0;
    if (n->isGroup) return n->keyid;
    return n->parent && !n->parent->isRoot() ? n->parent->keyid : 0;
}
