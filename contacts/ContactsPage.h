#pragma once
// The contacts page "人脉": the group tree "分组" on the left, the contact
// list with its letter bar and count on the right, and a toolbar with the
// view styles, 超级搜索 and the quick search. The list shows the members of
// the group selected in the tree, or the result of a filter or a search, in
// one of four view styles over one model.
#include "contacts/ContactFieldSets.h"
#include "contacts/ContactListRow.h"
#include "contacts/ContactViewLayout.h"
#include "core/ChangeNotices.h"
#include "core/ModuleView.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/Report.h"

class ContactCategoryPane;
class ContactListRead;
class ContactLetterBar;
class ContactDetailPane;
class ContactListModel;
class ContactTreeModel;
struct ContactTreeNode;
class QAbstractItemView;
class QAction;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class ReadInTurns;
class ViewBusySign;

class ContactsPage : public ModuleView {
    Q_OBJECT
public:
    explicit ContactsPage(QWidget* parent = nullptr);
    ~ContactsPage() override;

    // ModuleView
    void firstLoad() override;
    bool loading() const override;
    void perSwitch() override;
    void saveLayout() override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // ---- tree and list
    void loadGroupTree();
    // Replaces the list by the select's rows (fill rules), sorts it and
    // writes the count; false when the statement fails.
    bool fillContactList(const QString& sql, const QVariantList& params = {});
    void refreshContactRow(qint64 keyid);
    ContactTreeNode* findNode(qint64 keyid) const;
    void refreshLabelTree();
    void selectAll();
    void invertSelection();
    // The tree's selection handler for its current node (members of a group,
    // or the detail of a contact); byClick: the statement of a mouse click.
    void treeNodeChosen(const QModelIndex& index, bool byClick);
    // The tree's selected node (none: nullptr).
    ContactTreeNode* selectedNode() const;

    // ---- letter bar and searches
    void letterClicked(QToolButton* button);
    void filterByInitial(const QString& letter);
    void searchAllFields(const QString& text);
    // The find button and every change of the find box: the search of the
    // stored scope.
    void findButtonClicked();
    // One search of a scope (the find menu's items).
    void runSearchScope(ContactSearchScope scope);
    ContactSearchScope searchScope() const { return ContactFieldSets::scopeOf(searchScope_); }

    // ---- commands
    void sortByColumn(int column);          // a click on a column header
    void chooseColumns();                   // 定制“详细信息”列表头
    void setViewStyle(int style);           // 大图标, 小图标, 列表, 详细
    void mailFromTree();                    // 给此人发邮件 of the tree
    void mailFromList();                    // 给此人发邮件 of the list
    void copyLinkFromTree();                // 复制内部链接地址 of the tree
    void copyLinkFromList();                // 复制内部链接地址 of the list
    void openListItem(const QModelIndex& index); // 打开, double click, Enter
    void openTreeNode(const QModelIndex& index);

    // ---- editing the tree
    void newGroup();                        // 新组 (toolbar, popups, the main window)
    void renameSelected();                  // 重命名 (F2)
    void deleteClick();                     // 删除 of the toolbar and the main window
    void deleteInTree();                    // 删除 of the tree, Delete in the tree
    void deleteInList();                    // 删除 of the list, Delete in the list
    void moveIn();                          // 移入  Ctrl+Alt+Right
    void moveOut();                         // 移出  Ctrl+Alt+Left
    void moveUp();                          // 上移  Ctrl+Alt+Up
    void moveDown();                        // 下移  Ctrl+Alt+Down
    void moveToGroupClick(qint64 group);    // an item of 移动到分组
    void rebuildMoveToGroupMenu();
    // A drop of dragged keys (source "tree" or "list") on a tree node or a
    // list row; true when something moved.
    bool dropOnTree(const QVector<qint64>& keys, const QString& source, ContactTreeNode* target);
    bool dropOnList(const QVector<qint64>& keys, const QString& source, int targetRow);
    void setAutoExpand(bool on);            // 自动展开
    bool autoExpand() const { return autoExpand_; }
    QMenu* moveToGroupMenu() const { return moveToGroupMenu_; }

    // ---- printing
    // The list report as the list is shown now (columns, widths, rows).
    // step, when given, is told the rows done and stops the making when it
    // answers false.
    Report listReport(const std::function<bool(int done)>& step = {}) const;
    // 打印预览 of the toolbar and the main window (Ctrl+P).
    void printButtonClick();
    // The main window's print command: the list report through the printer
    // dialog; false when cancelled or nothing was printed.
    bool printContactList(QWidget* parent = nullptr);

    // ---- exports and imports
    void exportListCsv(bool selectedOnly);  // 导出当前窗口人脉, 导出当前选择人脉
    void exportGroupCsv();                  // 导出此组人脉
    void exportTreeVCard();                 // 导出名片
    // Writes one contact as a vCard file (path: a file ending in ".vcf", or
    // a folder or prefix the contact's name is added to); says "导出失败!"
    // when it cannot. False when nothing was written.
    bool exportContactVCard(const QString& path, const QString& keyid);
    // The save dialog and exportContactVCard for a contact (导出名片, 导出此人脉).
    void exportVCardAsked(qint64 keyid);
    // The group 导入人脉到此组 imports into: the selected group, the group of
    // the selected contact, else 0.
    qint64 importTargetGroup() const;
    QMenu* importMenu() const { return importMenu_; }

    // A detail pane below the list (its page comes with the contact
    // details); it takes the height the layout leaves under the list pane.
    void setDetailPane(QWidget* pane);

    // The left pane's pages 查看 (group tree and categories) and 搜索.
    ContactCategoryPane* categoryPane() const { return categoryPane_; }

    // The pane below the list showing the contact in focus.
    ContactDetailPane* detailPane() const { return contactDetail_; }

    // ---- state for the menus and tests
    ContactTreeModel* treeModel() const { return treeModel_; }
    ContactListModel* listModel() const { return listModel_; }
    QTreeView* tree() const { return groupTree_; }
    QTreeView* list() const { return contactList_; }
    QListView* iconList() const { return iconList_; }
    QLineEdit* findBox() const { return findEdittext; }
    QLabel* countLabel() const { return countLabel_; }
    QToolButton* letterButton(const QString& caption) const;
    QMenu* treePopup() const { return treeMenu_; }
    QMenu* listPopup() const { return listviewPopMenu; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* headerPopup() const { return setcPopupMenu; }
    QMenu* findMenu() const { return findPopupMenu; }
    const QStringList& listColumns() const { return listColumns_; }
    const QStringList& listColumnWidths() const { return listColumnWidths_; }
    int viewStyle() const { return viewStyle_; }
    int leftPaneWidth() const;
    int listPaneHeight() const;
    int sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return sortDescending_; }
    // The selected list rows in list order.
    QVector<int> selectedListRows() const;
    void popupTreeMenu(const QPoint& globalPos);
    void popupListMenu(const QPoint& globalPos);

    static QString placeholderText() { return QStringLiteral("搜索人脉"); }
    // Whether a reload is reading its rows (the old rows still shown).
    bool reloading() const { return bool(reload_); }
    // Whether the list reads a letter's rows or 全部 over turns.
    bool readingList() const;
    // A group tree of at least this many rows (counted before it is read)
    // is read over turns of the event loop under a busy sign, the root
    // alone shown meanwhile; a smaller one is read at once.
    static int treeRowsReadInSlices;
    // Whether the tree shows that it is still being read.
    bool showsBusySign() const;

Q_SIGNALS:
    // The contact in focus changed: its keyid, "-1" after a group was
    // clicked, empty when no contact is in focus (the detail pane follows).
    void contactDetailRequested(const QString& keyid);
    // A reload of the tree and the listed group (a batch of changes made
    // elsewhere, an import into a group) has put its rows in place.
    void contactsReloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildToolbar(QWidget* host);
    void buildLeftPane();
    void buildListPane();
    void buildMenus();
    void buildColumns();
    void applyLook();
    void setRows(QVector<ContactListRow> rows);
    // Shows the rows of a letter or of 全部: read at once, or over turns of
    // the event loop for a large account; then runs once they are shown.
    void showListRead(std::unique_ptr<ContactListRead> read, const std::function<void()>& then);
    void cancelListRead();
    void writeCount(int count);
    void onListCurrentChanged(const QModelIndex& current);
    void onRecordChanged(RecordKind kind, qint64 id, ChangeKind change);
    void applyPendingChanges();
    // Reads the tree and the listed group again, keeping what the user sees
    // by key. The rows are read in slices on turns of the event loop (the
    // page busy meanwhile); the old rows stay shown until the new ones are
    // complete and then take their place in one reset. A change that comes
    // meanwhile has the page read again once this reload is done.
    void reloadKeepingPlace();
    // The same, read in one go (after a command failed).
    void reloadNow();
    void continueReload();
    void finishReload();
    void cancelReload();
    // The first read of a large tree (ContactsPageFirstLoad.cpp).
    bool treeReadTakesLong() const;
    void readTreeInSlices();
    void endTreeBusySign();
    static int levelOf(const ContactTreeNode* node);
    static bool isInsideNode(const ContactTreeNode* candidate, const ContactTreeNode* node);
    static size_t placeAmong(const ContactTreeNode* target, const ContactTreeNode* node, bool first);
    static QVector<qint64> childKeys(const ContactTreeNode* node, const ContactTreeNode* without = nullptr);
    static void numberChildren(ContactTreeNode* node);
    void commandFailed(const QString& message);
    void refreshListedGroup();
    bool moveNodeTo(ContactTreeNode* node, ContactTreeNode* target, bool first);
    void moveAmongSiblings(int step);
    void afterTreeMove(ContactTreeNode* node);
    bool renameNode(ContactTreeNode* node, const QString& text);
    bool renameListRow(int row, const QString& text);
    bool deleteNodeRows(const QVector<qint64>& keys);
    bool handleDragEvent(QAbstractItemView* view, QEvent* event);
    // Whether the dragged keys may drop on that row of the view.
    bool dropAllowedAt(QAbstractItemView* view, const QVector<qint64>& keys, const QString& source,
                       const QModelIndex& at) const;
    void dropRows();
    void updateCommands();
    QModelIndex listIndexAt(int row) const;
    QAbstractItemView* activeListView() const;
    void mailTo(const QString& address, const QString& name);
    void copyLinks(const QVector<QPair<QString, qint64>>& items, bool single);

    // Window state.
    QString searchScope_;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    QStringList listColumns_;
    QStringList listColumnWidths_;
    ContactViewLayout layout_;
    int viewStyle_ = ContactViewLayout::Report;

    // What the list shows: the members of a group, or anything else.
    qint64 listedGroup_ = -1;
    // Changes of contacts made elsewhere, applied together.
    QHash<qint64, ChangeKind> pendingChanges_;
    bool changesQueued_ = false;
    bool restoringLayout_ = false;
    // Our own commands follow their changes themselves.
    bool ownChange_ = false;
    // The reload under way, read in slices.
    struct PageReload;
    struct PageReloadEnd {
        void operator()(PageReload* reload) const;
    };
    std::unique_ptr<PageReload, PageReloadEnd> reload_;
    ViewBusySign* treeBusySign_ = nullptr;
    // The list's read of a letter or of 全部 over turns.
    ReadInTurns* listRead_ = nullptr;
    std::unique_ptr<ContactListRead> listReading_;
    bool autoExpand_ = false;

    ContactTreeModel* treeModel_ = nullptr;
    ContactListModel* listModel_ = nullptr;

    QToolBar* toolbar_ = nullptr;
    QAction* newContactAction_ = nullptr; // 新人脉
    QToolButton* viewButton_ = nullptr;        // 查看
    QToolButton* superSearchButton_ = nullptr; // 超级搜索
    QLineEdit* findEdittext = nullptr;
    QToolButton* findButton_ = nullptr;       // the find button
    QSplitter* mainSplitter_ = nullptr;       // left pane | right side
    QSplitter* listDetailSplitter_ = nullptr; // list pane / detail pane
    QWidget* leftPanel_ = nullptr;
    ContactCategoryPane* categoryPane_ = nullptr;
    QTabWidget* categoryTabs_ = nullptr;
    QStackedWidget* categoryStack_ = nullptr;
    QTreeView* groupTree_ = nullptr;
    QWidget* listPanel_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QTreeView* contactList_ = nullptr;
    QListView* iconList_ = nullptr;
    QWidget* bPanel = nullptr;
    ContactLetterBar* letterBar_ = nullptr; // 全部 and A .. Z
    QLabel* countLabel_ = nullptr;
    QPointer<QWidget> detailPane_;
    ContactDetailPane* contactDetail_ = nullptr;

    QMenu* treeMenu_ = nullptr;
    QMenu* listviewPopMenu = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* setcPopupMenu = nullptr;
    QMenu* findPopupMenu = nullptr;
    QAction* treeNewContact_ = nullptr;
    QAction* listNewContact_ = nullptr;
    QAction* listOpen_ = nullptr;
    QAction* newGroupAction_ = nullptr;  // 新组
    QAction* delToolButton = nullptr;    // 删除
    QAction* treeDelete_ = nullptr;
    QAction* listDelete_ = nullptr;
    QAction* autoExpandAction_ = nullptr;
    QList<QAction*> treeMoves_;          // 移入, 移出, 上移, 下移
    QMenu* moveToGroupMenu_ = nullptr;
    QAction* printButton = nullptr;      // 打印预览
    QAction* treeExportVCard_ = nullptr; // 导出名片
    QAction* treeExportGroup_ = nullptr; // 导出此组人脉
    QMenu* importMenu_ = nullptr;        // 导入人脉到此组
    QAction* importCsv_ = nullptr;
    QAction* importVCard_ = nullptr;
    QAction* importOutlook_ = nullptr;
};
