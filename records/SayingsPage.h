#pragma once
// The sayings and articles view "墨舟资讯": the trees 名人名言 (mz_mrmy,
// kind 5) and 推荐资料 (quillmarchinfo, kind 4) on the left; on the right
// the selected group's list, the saying editor or the article editor.
#include "core/ModuleView.h"

#include <functional>

#include <QPointer>

class SayingsListModel;
class SayingsStore;
class SayingsTreeModel;
struct SayingsNode;
class QAction;
class QLineEdit;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class LinkTextEdit;
class ReadInTurns;

class SayingsPage : public ModuleView {
    Q_OBJECT
public:
    explicit SayingsPage(QWidget* parent = nullptr);
    ~SayingsPage() override;
    static SayingsPage* instance();

    void firstLoad() override;
    bool loading() const override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // Builds both trees and selects the 名人名言 root.
    void formCreate();
    // The selected node when it has that key and kind, else the first such
    // node in tree order ("0": the root); nullptr when there is none.
    SayingsNode* findNode(const QString& keyId, int kind) const;
    // Selects the node (the search window and the collector's quote lines).
    bool selectNode(qint64 key, int kind);
    void selectAll();
    SayingsNode* selectedNode() const;

    // Commands of the toolbar and menus.
    void newItem();
    void newGroup();
    void save();
    void deleteCommand();
    void setViewStyle(int style); // 大图标, 小图标, 列表, 详细
    void sortList(int column);
    void chooseFont();
    void setAutoExpand(bool on);
    // Moves the dragged nodes (tree: one node, fromList: selected list rows)
    // below target after the question; false when nothing moved.
    bool dropNodes(int kind, bool fromList, const QList<qint64>& keys, SayingsNode* target);

    bool modified = false;
    bool editing = false;
    int sortColumn = 0;
    bool sortDescending = false;

    QToolBar* toolbar_ = nullptr;
    QAction* newAct_ = nullptr;
    QAction* newGroupAct_ = nullptr;
    QAction* saveAct_ = nullptr;
    QAction* deleteAct_ = nullptr;
    QToolButton* viewButton_ = nullptr;
    QAction* searchAct_ = nullptr;
    QTreeView* sayingsTree = nullptr;
    SayingsTreeModel* treeModel_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QTreeView* itemList = nullptr;
    QListView* iconList_ = nullptr;
    SayingsListModel* listModel_ = nullptr;
    QWidget* sayingPage_ = nullptr;
    LinkTextEdit* sayingEdit_ = nullptr;
    QWidget* articlePage_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    LinkTextEdit* bodyEdit_ = nullptr;
    QMenu* treeMenu_ = nullptr;
    QAction* treeNewItem_ = nullptr;
    QAction* treeDelete_ = nullptr;
    QAction* autoExpandAct_ = nullptr;
    QMenu* listMenu_ = nullptr;
    QAction* listNewItem_ = nullptr;
    QAction* listDelete_ = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildEditorPage(bool article);
    void buildMenus();
    void showNode(SayingsNode* node);
    void fillList(SayingsNode* group);
    void currentChanging(const QModelIndex& current, const QModelIndex& previous);
    void saveNode(SayingsNode* node);
    bool renameNode(SayingsNode* node, const QString& text);
    void deleteTreeNode(SayingsNode* node, bool ask);
    void deleteSelectedRows(bool fromToolbar);
    void openListRow(const QModelIndex& index, bool byIndex);
    QList<QModelIndex> selectedRows() const;
    SayingsNode* parentForNew() const;
    void addNewNode(bool group);
    void markModified();
    void dropRows();

    std::unique_ptr<SayingsStore> store_;
    bool filling_ = false;
    // Both trees read over turns of the event loop under the tree's busy
    // sign, then built as formCreate() builds them.
    void readTreesInTurns();
    // The trees filled by fill, the 名人名言 root chosen.
    void showTrees(const std::function<void()>& fill);
    ReadInTurns* treesRead_ = nullptr;
    bool autoExpand_ = false;
    int viewStyle_ = 3;
};
