// The contacts page's building: its panes, toolbar, menus and columns, its
// look, and the commands it offers the main window. The tree and list
// data are in ContactsPageData.cpp, the editing commands in
// ContactsPageCommands.cpp.
#include "contacts/ContactsPage.h"

#include "contacts/ContactLetterBar.h"
#include "core/LongWork.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactDetailPane.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactListRead.h"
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
#include "core/ReadInTurns.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/TitledQuestion.h"
#include "platform/Shell.h"
#include "core/ProgramSettings.h"
#include "core/MainWindowCommands.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The narrowest the left pane (group tree and categories) gets.
constexpr int kLeftPaneMinWidth = 180;

// The button belongs to parent, but the caller still has to add it to the toolbar and connect it.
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
    // Trimming happens before the model sees the text, so " Li " arrives as "Li". A name of blanks
    // only arrives empty. Editors other than a line edit take the standard path.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) model->setData(index, edit->text().trimmed(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// The order of the steps matters. The layout is read first because the panes, columns and menus
// start from it, and the models exist before the views that show them. buildUi comes before
// buildMenus, which attaches a menu to the find button, and before setDetailPane, which needs the
// splitter. buildColumns needs the list's header, and updateCommands needs the actions of both
// toolbar and menus.
ContactsPage::ContactsPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("fuserfrm"));
    setWindowTitle(QStringLiteral("人脉"));
    layout_ = ContactViewLayout::read();
    searchScope_ = layout_.searchScope;
    listColumns_ = layout_.columns;
    listColumnWidths_ = layout_.widths;
    treeModel_ = new ContactTreeModel(this);
    listModel_ = new ContactListModel(this);
    // The models hand edited names back to the page. The lambdas capture the page, which is the
    // models' parent, so a model must not be moved to an owner that outlives it.
    treeModel_->renameHandler = [this](ContactTreeNode* n, const QString& text) { return renameNode(n, text); };
    listModel_->renameHandler = [this](int row, const QString& text) { return renameListRow(row, text); };
    autoExpand_ = layout_.autoExpand;
    buildUi();
    contactDetail_ = new ContactDetailPane(this);
    setDetailPane(contactDetail_);
    connect(this, &ContactsPage::contactDetailRequested, contactDetail_, &ContactDetailPane::showContactDetail);
    buildMenus();
    connect(contactDetail_, &ContactDetailPane::openListContactRequested, this, [this] {
        // The pane names no contact here: the list's own command runs and opens the current row,
        // or the first selected one.
        if (listOpen_) listOpen_->trigger();
    });
    connect(contactDetail_, &ContactDetailPane::exportContactRequested, this,
            [this](const QString& keyid) { exportVCardAsked(keyid.toLongLong()); });
    buildColumns();
    setViewStyle(layout_.style);
    applyLook();
    updateCommands();
    // Connected last, since a notice can arrive as soon as the connection exists and its handler
    // works on the widgets and models made above. closeView cuts all three again.
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this, &ContactsPage::onRecordChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &ContactsPage::dropRows);
    connect(ChangeNotices::instance(), &ChangeNotices::accountOpened, this, &ContactsPage::loadGroupTree);
}

ContactsPage::~ContactsPage() = default;


// ---------------------------------------------------------------- building

void ContactsPage::buildUi()
{
    // The toolbar sits above a horizontal splitter holding the left pane and a second, vertical
    // splitter. The vertical one has only the list at first; setDetailPane adds the detail pane
    // beneath it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar(this);
    layout->addWidget(toolbar_);

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("dfsSplitter2"));
    // Without this a drag could shrink a pane to nothing; now it stops at the pane's minimum size.
    mainSplitter_->setChildrenCollapsible(false);
    layout->addWidget(mainSplitter_, 1);
    buildLeftPane();
    // The group tree keeps its width at any window width; the list gives way.
    leftPanel_->setMinimumWidth(kLeftPaneMinWidth);
    mainSplitter_->addWidget(leftPanel_);

    listDetailSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
    listDetailSplitter_->setObjectName(QStringLiteral("dfsSplitter1"));
    listDetailSplitter_->setChildrenCollapsible(false);
    buildListPane();
    listDetailSplitter_->addWidget(listPanel_);
    mainSplitter_->addWidget(listDetailSplitter_);
    // Extra width goes to the right side alone: when the window grows by 300, the list and detail
    // side gets the 300.
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    restoringLayout_ = true;
    // The 1000 is only a share for the right side, since Qt fits both numbers to the real width.
    // The minimum set above wins over a smaller stored width: 120 is shown as 180.
    mainSplitter_->setSizes({layout_.leftWidth, 1000});
    restoringLayout_ = false;
    connect(mainSplitter_, &QSplitter::splitterMoved, this, [this] {
        // The width is written on each move of the handle, unlike the other sizes, which
        // saveLayout writes together. The flag keeps a restore from being stored as if the user
        // had dragged.
        if (!restoringLayout_) ContactViewLayout::writeLeftWidth(leftPaneWidth());
    });
}

void ContactsPage::buildToolbar(QWidget* host)
{
    toolbar_ = new QToolBar(host);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setMinimumHeight(43);

    newContactAction_ = new QAction(ContactIcons::icon(ContactIconOther), QStringLiteral("新人脉"), this);
    newContactAction_->setObjectName(QStringLiteral("SpeedButton2"));
    // Key 0 asks for a new contact. Without an installed opener the call does nothing, and
    // updateCommands hides the action then.
    connect(newContactAction_, &QAction::triggered, this, [] { Contacts::OpenContactEditor(0); });
    toolbar_->addAction(newContactAction_);
    newGroupAction_ = new QAction(ContactIcons::icon(ContactIconGroup), QStringLiteral("新组"), this);
    newGroupAction_->setObjectName(QStringLiteral("newbut2"));
    connect(newGroupAction_, &QAction::triggered, this, &ContactsPage::newGroup);
    toolbar_->addAction(newGroupAction_);
    toolbar_->addSeparator();
    delToolButton = new QAction(QStringLiteral("删除"), this);
    delToolButton->setObjectName(QStringLiteral("delToolButton"));
    delToolButton->setToolTip(QStringLiteral("删除"));
    connect(delToolButton, &QAction::triggered, this, &ContactsPage::deleteClick);
    toolbar_->addAction(delToolButton);
    printButton = new QAction(QStringLiteral("打印预览"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("打印预览"));
    connect(printButton, &QAction::triggered, this, &ContactsPage::printButtonClick);
    toolbar_->addAction(printButton);

    viewButton_ = makeContactToolButton(toolbar_, QStringLiteral("ToolButton7"), QStringLiteral("查看"), QStringLiteral("查看"));
    // The menu is created later, in buildMenus, so the lambda must read the member at the click
    // and not capture its value here.
    connect(viewButton_, &QToolButton::clicked, this, [this] { viewMenu_->popup(QCursor::pos()); });
    toolbar_->addWidget(viewButton_);
    superSearchButton_ = makeContactToolButton(toolbar_, QStringLiteral("ToolButton11"), QStringLiteral("超级搜索"),
                                         QStringLiteral("超级搜索"));
    connect(superSearchButton_, &QToolButton::clicked, this, [] { MainWindowCommands::showSearchWindow(); });
    toolbar_->addWidget(superSearchButton_);
    toolbar_->addSeparator();

    findEdittext = new QLineEdit(toolbar_);
    findEdittext->setObjectName(QStringLiteral("findEdittext"));
    // The prompt text is set before textChanged is connected; the other way round, building the
    // toolbar would already start a search.
    findEdittext->setText(placeholderText());
    findEdittext->setFixedWidth(160);
    findEdittext->installEventFilter(this);
    // Typing searches without a click. Text set by the program also emits this signal, so later
    // code that changes the text must expect a search.
    connect(findEdittext, &QLineEdit::textChanged, this, [this] { findButtonClicked(); });
    toolbar_->addWidget(findEdittext);
    findButton_ = makeContactToolButton(toolbar_, QStringLiteral("ToolButton1"), QStringLiteral("搜索"), QStringLiteral("搜索"));
    // The button has two parts: its face runs the search, and its arrow opens the menu of scopes
    // that buildMenus attaches.
    findButton_->setPopupMode(QToolButton::MenuButtonPopup);
    connect(findButton_, &QToolButton::clicked, this, &ContactsPage::findButtonClicked);
    toolbar_->addWidget(findButton_);
}

void ContactsPage::buildLeftPane()
{
    // The tree is made first because the category pane takes it as an argument. The tabs and the
    // stack kept below belong to that pane; the page only borrows the pointers.
    groupTree_ = new QTreeView(this);
    groupTree_->setObjectName(QStringLiteral("DyTreeView1"));
    categoryPane_ = new ContactCategoryPane(groupTree_, this);
    leftPanel_ = categoryPane_;
    categoryTabs_ = categoryPane_->pages();
    categoryStack_ = categoryPane_->views();
    connect(categoryPane_, &ContactCategoryPane::listRequested, this,
            [this](const QString& sql, const QVariantList& params) { fillContactList(sql, params); });
    connect(categoryPane_, &ContactCategoryPane::allFieldsSearchRequested, this, [this](const QString& text) {
        searchAllFields(text);
        // The count is taken from the model, so it has to be written after the search has been
        // called.
        writeCount(listModel_->contactCount());
    });

    // The model must be set before the connection to selectionModel() below, because setModel
    // gives the view a new selection model and a connection to the old one would stay silent.
    groupTree_->setModel(treeModel_);
    groupTree_->setHeaderHidden(true);
    groupTree_->setRootIsDecorated(false);
    groupTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the edit key starts renaming in place, which leaves double click free for opening a
    // node through activated.
    groupTree_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    groupTree_->setItemDelegate(new ContactNameEditDelegate(groupTree_));
    groupTree_->setDragEnabled(true);
    groupTree_->setAcceptDrops(true);
    groupTree_->setDragDropMode(QAbstractItemView::DragDrop);
    // Mouse and drag events reach the viewport while keys reach the view itself, so the page's
    // filter is installed on both.
    groupTree_->viewport()->installEventFilter(this);
    groupTree_->setUniformRowHeights(true);
    groupTree_->setMouseTracking(true);
    groupTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    groupTree_->installEventFilter(this);
    // Giving the page the focus puts it into the tree.
    setFocusProxy(groupTree_);

    // This fires for keyboard, mouse and program alike and passes false; clicked passes true. A
    // click on another node therefore arrives twice, first here and then as a click, while a click
    // on the current node arrives only as a click.
    connect(groupTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (autoExpand_ && current.isValid()) groupTree_->expand(current);
                treeNodeChosen(current, false);
            });
    connect(groupTree_, &QTreeView::clicked, this, [this](const QModelIndex& i) { treeNodeChosen(i, true); });
    connect(groupTree_, &QTreeView::activated, this, &ContactsPage::openTreeNode);
    connect(groupTree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = groupTree_->indexAt(pos);
        if (!i.isValid()) return;
        // The clicked node becomes current before the menu opens, because commands such as
        // renaming act on the current node. A click on empty space opens no menu.
        groupTree_->setCurrentIndex(i);
        popupTreeMenu(groupTree_->viewport()->mapToGlobal(pos));
    });
}

void ContactsPage::buildListPane()
{
    listPanel_ = new QWidget(this);
    listPanel_->setObjectName(QStringLiteral("Panel5"));
    auto* v = new QVBoxLayout(listPanel_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Two views of the same model share the stack: the tree view shows columns and the list view
    // shows icons. Each setting for editing, dragging and menus has to be made on both to behave
    // alike in every style.
    listStack_ = new QStackedWidget(listPanel_);
    contactList_ = new QTreeView(listStack_);
    contactList_->setObjectName(QStringLiteral("ListView1"));
    contactList_->setModel(listModel_);
    contactList_->setRootIsDecorated(false);
    contactList_->setItemsExpandable(false);
    contactList_->setUniformRowHeights(true);
    contactList_->setAlternatingRowColors(true);
    contactList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contactList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    contactList_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    contactList_->setItemDelegate(new ContactNameEditDelegate(contactList_));
    contactList_->setAcceptDrops(true);
    contactList_->setDragDropMode(QAbstractItemView::DragDrop);
    contactList_->viewport()->installEventFilter(this);
    contactList_->setAllColumnsShowFocus(true);
    contactList_->setDragEnabled(true);
    contactList_->setContextMenuPolicy(Qt::CustomContextMenu);
    contactList_->installEventFilter(this);
    QHeaderView* header = contactList_->header();
    header->setStretchLastSection(false);
    // Sections stay in place, so section i is always listColumns_[i]. buildColumns and saveLayout
    // rely on that when they match widths to columns by position.
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &ContactsPage::sortByColumn);
    // The header's menu does not exist yet either; the lambda looks it up when the user asks for
    // it.
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { setcPopupMenu->popup(header->viewport()->mapToGlobal(pos)); });

    iconList_ = new QListView(listStack_);
    iconList_->setObjectName(QStringLiteral("ListView1Icons"));
    iconList_->setModel(listModel_);
    LayOutInBatches(iconList_);
    // Sharing one selection model keeps the selection when the style changes. It must come after
    // setModel on both views: Qt accepts only a selection model of the same model, and a later
    // setModel would replace it.
    iconList_->setSelectionModel(contactList_->selectionModel());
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
    listStack_->addWidget(contactList_);
    listStack_->addWidget(iconList_);
    v->addWidget(listStack_, 1);
    // Both views are given the reading sign, since either may be the visible one when a read runs.
    listRead_ = new ReadInTurns(this);
    listRead_->signOver(contactList_, QStringLiteral("正在读取人脉..."));
    listRead_->signOver(iconList_, QStringLiteral("正在读取人脉..."));

    // The casts give the braced list a single element type. Each menu position is mapped through
    // the view that was clicked, as the two have separate viewports.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(contactList_), static_cast<QAbstractItemView*>(iconList_)}) {
        connect(view, &QAbstractItemView::activated, this, &ContactsPage::openListItem);
        connect(view, &QAbstractItemView::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            popupListMenu(view->viewport()->mapToGlobal(pos));
        });
    }
    // One connection serves both views because they share this selection model; a second one for
    // the icon view would handle each change twice.
    connect(contactList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onListCurrentChanged(current); });

    bPanel = new QWidget(listPanel_);
    bPanel->setObjectName(QStringLiteral("bPanel"));
    auto* bar = new QHBoxLayout(bPanel);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(0);
    // The letters narrow to fit the list pane, and give way (cut at the
    // right) only when even that is too narrow; the bar sets no minimum
    // width for the page, so the left pane keeps its own.
    letterBar_ = new ContactLetterBar(bPanel);
    letterBar_->setObjectName(QStringLiteral("ToolBar7"));
    connect(letterBar_, &ContactLetterBar::clicked, this, &ContactsPage::letterClicked);
    // The letters take all the spare width, and the count keeps only what its text needs.
    bar->addWidget(letterBar_, 1);
    countLabel_ = new QLabel(bPanel);
    countLabel_->setObjectName(QStringLiteral("Panel9"));
    bar->addWidget(countLabel_);
    v->addWidget(bPanel);
    writeCount(0);
}

void ContactsPage::buildMenus()
{
    // Each call builds a separate submenu for its owner, so the tree menu and the list menu can
    // both have one. The empty string in the list stands for a separator.
    auto helpMenu = [this](QMenu* owner) {
        QMenu* help = owner->addMenu(QStringLiteral("帮助"));
        // Each topic opens its help page (an address set for it, else our own page).
        help->setObjectName(QStringLiteral("helpMenu"));
        for (const char* topic : {"250法则", "六度分隔理论", "Veskar66人脉法", "", "人脉使用帮助"}) {
            if (!*topic) {
                help->addSeparator();
                continue;
            }
            const QString t = QString::fromUtf8(topic);
            help->addAction(t, this, [this, t] { Help::ShowTopic(t, this); });
        }
    };
    // The position of a caption is the style number given to setViewStyle, so the captions must
    // stay in the order of ContactViewLayout::Style. Only the last caption differs between the
    // menus.
    auto styleItems = [this](QMenu* menu, const QString& reportCaption) {
        const QStringList captions = {QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"), reportCaption};
        for (int s = 0; s < captions.size(); ++s) menu->addAction(captions[s], this, [this, s] { setViewStyle(s); });
    };
    const QString chooseCaption = QStringLiteral("定制“详细信息”列表头");

    treeMenu_ = new QMenu(this);
    treeMenu_->setObjectName(QStringLiteral("DRPopupMenu"));
    treeNewContact_ = treeMenu_->addAction(QStringLiteral("新人脉"), this, [] { Contacts::OpenContactEditor(0); });
    treeMenu_->addAction(QStringLiteral("新组"), this, &ContactsPage::newGroup);
    treeMenu_->addAction(QStringLiteral("给此人发邮件"), this, &ContactsPage::mailFromTree);
    treeExportVCard_ = treeMenu_->addAction(QStringLiteral("导出名片"), this, &ContactsPage::exportTreeVCard);
    treeMenu_->addSeparator();
    // The order pairs with moveKeys below by index: in with Right, out with Left, up with Up and
    // down with Down. An item added here also needs a key and a larger loop bound.
    treeMoves_ << treeMenu_->addAction(QStringLiteral("移入"), this, &ContactsPage::moveIn)
               << treeMenu_->addAction(QStringLiteral("移出"), this, &ContactsPage::moveOut)
               << treeMenu_->addAction(QStringLiteral("上移"), this, &ContactsPage::moveUp)
               << treeMenu_->addAction(QStringLiteral("下移"), this, &ContactsPage::moveDown);
    const QKeySequence moveKeys[] = {QKeySequence(QStringLiteral("Ctrl+Alt+Right")), QKeySequence(QStringLiteral("Ctrl+Alt+Left")),
                                     QKeySequence(QStringLiteral("Ctrl+Alt+Up")), QKeySequence(QStringLiteral("Ctrl+Alt+Down"))};
    for (int i = 0; i < 4; ++i) {
        // Shown beside the items; the main window's commands carry the keys.
        treeMoves_[i]->setShortcut(moveKeys[i]);
        // With the default window-wide context the same keys would exist twice in one window; Qt
        // reports that as ambiguous and triggers neither action.
        treeMoves_[i]->setShortcutContext(Qt::WidgetShortcut);
    }
    treeMenu_->addSeparator();
    treeDelete_ = treeMenu_->addAction(QStringLiteral("删除"), this, &ContactsPage::deleteInTree);
    QAction* rename = treeMenu_->addAction(QStringLiteral("重命名"), this, [this] {
        const QModelIndex i = groupTree_->currentIndex();
        if (i.isValid()) groupTree_->edit(i);
    });
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    // The tree already starts editing on its edit key, so this entry mainly displays the key; the
    // narrow context keeps it from competing.
    rename->setShortcutContext(Qt::WidgetShortcut);
    treeMenu_->addAction(QStringLiteral("复制内部链接地址"), this, &ContactsPage::copyLinkFromTree);
    treeMenu_->addSeparator();
    treeMenu_->addAction(QStringLiteral("全部展开"), groupTree_, &QTreeView::expandAll);
    treeMenu_->addAction(QStringLiteral("全部折叠"), groupTree_, &QTreeView::collapseAll);
    autoExpandAction_ = treeMenu_->addAction(QStringLiteral("自动展开"), this, [this](bool on) { setAutoExpand(on); });
    autoExpandAction_->setCheckable(true);
    // setChecked emits toggled but not triggered, so showing the stored state here does not write
    // it back to the ini file.
    autoExpandAction_->setChecked(autoExpand_);
    treeMenu_->addSeparator();
    importMenu_ = treeMenu_->addMenu(QStringLiteral("导入人脉到此组"));
    importMenu_->setObjectName(QStringLiteral("importMenu"));
    // An importer returns nothing, so the page cannot tell whether contacts were added and reads
    // the tree again each time. The actions below copy this local lambda, and they fetch their
    // importer at the click, so one installed after the page was built still works.
    auto runImporter = [this](const Contacts::ContactGroupImporter& importer) {
        if (!importer) return;
        importer(window(), importTargetGroup());
        reloadKeepingPlace();
    };
    importCsv_ = importMenu_->addAction(QStringLiteral("CSV"), this,
                                        [runImporter] { runImporter(Contacts::GetContactCsvImporter()); });
    importVCard_ = importMenu_->addAction(QStringLiteral("vCard(名片)"), this,
                                          [runImporter] { runImporter(Contacts::GetContactVCardImporter()); });
    importOutlook_ = importMenu_->addAction(QStringLiteral("OutLook联系人"), this,
                                            [runImporter] { runImporter(Contacts::GetOutlookContactImporter()); });
    treeExportGroup_ = treeMenu_->addAction(QStringLiteral("导出此组人脉"), this, &ContactsPage::exportGroupCsv);
    treeMenu_->addSeparator();
    helpMenu(treeMenu_);

    listviewPopMenu = new QMenu(this);
    listviewPopMenu->setObjectName(QStringLiteral("listviewPopMenu"));
    listNewContact_ = listviewPopMenu->addAction(QStringLiteral("新人脉"), this, [] { Contacts::OpenContactEditor(0); });
    listviewPopMenu->addAction(QStringLiteral("新组"), this, &ContactsPage::newGroup);
    moveToGroupMenu_ = listviewPopMenu->addMenu(QStringLiteral("移动到分组"));
    moveToGroupMenu_->setObjectName(QStringLiteral("moveToGroupMenu"));
    listviewPopMenu->addAction(QStringLiteral("给此人发邮件"), this, &ContactsPage::mailFromList);
    // Without a current item the first selected row is opened; value(0, -1) yields row -1 when
    // nothing is selected. Asking contactList_ is right in the icon styles too, as the selection
    // model is shared.
    listOpen_ = listviewPopMenu->addAction(QStringLiteral("打开"), this, [this] {
        const QModelIndex i = contactList_->selectionModel()->currentIndex();
        openListItem(i.isValid() ? i : listIndexAt(selectedListRows().value(0, -1)));
    });
    listDelete_ = listviewPopMenu->addAction(QStringLiteral("删除"), this, &ContactsPage::deleteInList);
    listviewPopMenu->addAction(QStringLiteral("重命名"), this, [this] {
        // The editor has to open in the view that is on display. Column 0 is edited whichever cell
        // of the row is current.
        QAbstractItemView* v = activeListView();
        const QModelIndex i = v->currentIndex();
        if (i.isValid()) v->edit(i.sibling(i.row(), 0));
    });
    listviewPopMenu->addAction(QStringLiteral("全选"), this, [this] { activeListView()->selectAll(); });
    listviewPopMenu->addAction(QStringLiteral("复制内部链接地址"), this, &ContactsPage::copyLinkFromList);
    listviewPopMenu->addAction(chooseCaption, this, &ContactsPage::chooseColumns);
    listviewPopMenu->addSeparator();
    styleItems(listviewPopMenu, QStringLiteral("详细"));
    listviewPopMenu->addSeparator();
    listviewPopMenu->addAction(QStringLiteral("导出当前窗口人脉"), this, [this] { exportListCsv(false); });
    listviewPopMenu->addAction(QStringLiteral("导出当前选择人脉"), this, [this] { exportListCsv(true); });
    listviewPopMenu->addSeparator();
    helpMenu(listviewPopMenu);

    viewMenu_ = new QMenu(this);
    viewMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    styleItems(viewMenu_, QStringLiteral("详细信息"));

    setcPopupMenu = new QMenu(this);
    setcPopupMenu->setObjectName(QStringLiteral("setcPopupMenu"));
    setcPopupMenu->addAction(chooseCaption, this, &ContactsPage::chooseColumns);

    findPopupMenu = new QMenu(this);
    findPopupMenu->setObjectName(QStringLiteral("findPopupMenu"));
    // Each name is turned into its scope once, and the action keeps the scope, so a click does not
    // depend on the caption.
    for (const QString& name : ContactFieldSets::scopeNames()) {
        const ContactSearchScope scope = ContactFieldSets::scopeOf(name);
        findPopupMenu->addAction(name, this, [this, scope] { runSearchScope(scope); });
    }
    findButton_->setMenu(findPopupMenu);
}

// The model gets its columns first, because the header has no sections to size before that. A
// column without a usable stored width gets the fallback of widthAt.
void ContactsPage::buildColumns()
{
    QStringList captions;
    for (const QString& c : std::as_const(listColumns_)) captions << ContactViewLayout::captionOf(c);
    listModel_->setColumns(listColumns_, captions);
    // Stored groups have positive keys and the root has 0, so -1 matches no group.
    listedGroup_ = -1;
    QHeaderView* header = contactList_->header();
    for (int i = 0; i < listColumns_.size(); ++i)
        header->resizeSection(i, ContactViewLayout::widthAt(listColumnWidths_, i));
    header->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Only the colour of every second row is set, and only for the column view, which is the one with
// alternating rows switched on.
void ContactsPage::applyLook()
{
    QPalette pal = contactList_->palette();
    pal.setColor(QPalette::AlternateBase, Settings().listBgColor);
    contactList_->setPalette(pal);
}

// The three entries for a new contact are shown only while an editor is installed, the same test
// supports makes for NewItem.
void ContactsPage::updateCommands()
{
    const bool editor = Contacts::HasContactEditor();
    newContactAction_->setVisible(editor);
    treeNewContact_->setVisible(editor);
    listNewContact_->setVisible(editor);
}

QToolButton* ContactsPage::letterButton(const QString& caption) const
{
    return letterBar_->button(caption);
}

// ---------------------------------------------------------------- module view

void ContactsPage::firstLoad() { loadGroupTree(); }

void ContactsPage::perSwitch()
{
    // The page comes up with the tree in focus (not the find box, whose
    // focus would start a search).
    groupTree_->setFocus(Qt::OtherFocusReason);
    // The settings and the editor may have changed while another page was up, so both are applied
    // again each time this page appears.
    applyLook();
    updateCommands();
    refreshLabelTree();
}

void ContactsPage::saveLayout()
{
    // The widths are gathered in column order from the live header, so this must run while the
    // views still exist. The left pane's width is not part of it, having been stored during
    // dragging.
    QList<int> widths;
    for (int i = 0; i < listColumns_.size(); ++i) widths << contactList_->header()->sectionSize(i);
    ContactViewLayout::writeClosingLayout(listPaneHeight(), viewStyle_, widths);
}

void ContactsPage::closeView()
{
    // Nothing reloads while the page is taken down.
    disconnect(ChangeNotices::instance(), nullptr, this, nullptr);
    // Changes collected before the disconnect are dropped as well, so none is left to be worked
    // off later.
    pendingChanges_.clear();
    // Clearing a model can still change the current item, which would call back into the page.
    // Passing this cuts only the page's connections and leaves the views their own; the list's
    // line covers the icon view too.
    groupTree_->selectionModel()->disconnect(this);
    contactList_->selectionModel()->disconnect(this);
}

// Must list the same commands as runCommand: one added only here would be offered and do nothing,
// one added only there would never be reported as available.
bool ContactsPage::supports(ViewCommand command) const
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

// Does not ask supports itself; an unknown command is ignored, and NewItem without an editor has
// no effect.
void ContactsPage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::SelectAll: selectAll(); break;
    case ViewCommand::InvertSelection: invertSelection(); break;
    case ViewCommand::NewItem: Contacts::OpenContactEditor(0); break;
    case ViewCommand::NewGroup: newGroup(); break;
    case ViewCommand::Delete: deleteClick(); break;
    case ViewCommand::MoveIn: moveIn(); break;
    case ViewCommand::MoveOut: moveOut(); break;
    case ViewCommand::MoveUp: moveUp(); break;
    case ViewCommand::MoveDown: moveDown(); break;
    case ViewCommand::PrintPreview: printButtonClick(); break;
    default: break;
    }
}

int ContactsPage::leftPaneWidth() const { return mainSplitter_->sizes().value(0, layout_.leftWidth); }

int ContactsPage::listPaneHeight() const
{
    // Without a detail pane the list fills the whole splitter, so its height says nothing about
    // the split. The height that was read is returned and saved again.
    if (!detailPane_) return layout_.listHeight;
    return listDetailSplitter_->sizes().value(0, layout_.listHeight);
}

void ContactsPage::setDetailPane(QWidget* pane)
{
    // Only the first pane is taken; null or a second pane is ignored and stays with its caller.
    if (!pane || detailPane_) return;
    detailPane_ = pane;
    listDetailSplitter_->addWidget(pane);
    listDetailSplitter_->setStretchFactor(0, 0);
    listDetailSplitter_->setStretchFactor(1, 1);
    // The list gets its stored height and the pane the rest: of 700 with 232 stored, 468. Before
    // the page is laid out the splitter can be lower than that, and at 30 the difference would be
    // -202, so at least 1 is used.
    listDetailSplitter_->setSizes({layout_.listHeight, std::max(1, listDetailSplitter_->height() - layout_.listHeight)});
}

// ---------------------------------------------------------------- expanding

void ContactsPage::setAutoExpand(bool on)
{
    // Takes effect from the next change of the current node; nothing is expanded or folded now.
    // The choice is stored at once and does not wait for closing.
    autoExpand_ = on;
    IniFile ini(ConfigIniPath());
    ini.writeBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), on);
}
