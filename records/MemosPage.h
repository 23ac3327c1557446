#pragma once
// The memo view "备忘录": the group tree (分类) and the label list (标签) at
// the left under a month calendar, the memo list at the right and the picked
// memo editable below it (the embedded memo editor). Created by the main
// window for ViewKind::Memo once per open account.
#include "core/ModuleView.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <optional>

class MemoListModel;
class MemoTreeModel;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QToolBar;
class QTreeView;
class QAction;
class Report;
class MiniMonthCalendar;
class MemoEditor;
class ReadInTurns;

// Where a memo saved now without a group of its own goes.
struct MemoPlace {
    qint64 parentKey = 0;
    int parentLevel = 0;
};

class MemosPage : public ModuleView {
    Q_OBJECT
public:
    explicit MemosPage(QWidget* parent = nullptr);
    ~MemosPage() override;
    static MemosPage* instance();

    // ---- ModuleView
    void firstLoad() override;
    bool loading() const override;
    void perSwitch() override { applyViewSettings(); }
    void saveLayout() override;
    void closeView() override;
    bool supports(ViewCommand c) const override;
    void runCommand(ViewCommand c) override;

    void loadMemoModule();
    void applyViewSettings();
    void loadLabelList();
    void selectAll();
    void invertSelection();

    // ---- What the memo editors tell the view
    // The group a new memo goes to: the selected group (a memo's parent, the
    // root without selection); none without the view.
    static std::optional<MemoPlace> newMemoPlace();
    // A memo was stored: a new one joins its group first and, from a window
    // (select), is selected and shown below; a stored one gets its caption.
    static void memoSaved(qint64 key, bool inserted, const QString& subject, const QDateTime& created,
                          const QDateTime& updated, bool select);
    static void memoDeleted(qint64 key);

    // ---- Commands
    void newMemo();              // 新备忘录
    void newGroup();             // 新组
    void saveViewer();           // 保存
    void deleteCommand();        // 删除 (toolbar)
    void deleteTreeNode();       // 删除 of the tree
    void deleteListRows();       // 删除 of the list
    void openSelected(QAbstractItemView* from);
    void copyLinks(QAbstractItemView* from);  // 复制内部链接地址
    void moveIn();
    void moveOut();
    void moveUp();
    void moveDown();
    void search();               // the search box's Enter and 搜索
    void goToday();              // 今天
    void goToDate();             // 日期转到
    void shiftCalendar(int months);  // 上年 -12, 上月 -1, 下月 1, 下年 12
    void setViewStyle(int style);    // 0 大图标, 1 小图标, 2 列表, 3 详细信息
    void printList(bool selectedOnly);
    // The printed list: 主题 and 创建日期 of all rows or the selected ones.
    // step, when given, is told the rows made so far and stops the making
    // when it answers false.
    Report memoReport(bool selectedOnly, const std::function<bool(int done)>& step = {}) const;
    void showHelp(int page);     // 0 备忘录的妙用, 1 备忘录使用帮助

    // The days of a month that have memos (first day, first day of the next
    // month as "yyyy-MM-dd"), as the calendar marks them.
    static QString memoDaysQuery();

    // Drops (what a drag of list rows or tree nodes does on arrival).
    bool dropOnTree(const QList<qint64>& keys, bool fromList, int targetNode);
    bool dropOnList(const QList<qint64>& keys, int targetRow);

    // ---- Parts
    QToolBar* toolbar;
    QTreeView* groupTree;
    QTreeView* labelList;        // the labels
    QTabWidget* tabs;
    MiniMonthCalendar* calendar;
    QLabel* dateLabel;           // the date line; a press shows monthMenu
    QMenu* monthMenu;            // "<year> 一月" … "<year> 十二月"
    QLineEdit* findEdit;
    QStackedWidget* listStack;
    QListView* iconList;         // large and small icons, list
    QTreeView* memoList;         // the memo list in detail
    QWidget* editorPanel;        // holds the embedded editor
    MemoTreeModel* treeModel() const { return tree_; }
    MemoListModel* listModel() const { return list_; }
    QStandardItemModel* labelModel() const { return labels_; }
    MemoEditor* viewer() const { return viewer_; }
    QAbstractItemView* currentList() const;
    QList<int> selectedListRows() const;
    int viewStyle() const { return viewStyle_; }
    void selectNode(int node);
    void showInViewer(qint64 key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildToolbar();
    QWidget* buildNavigator(QWidget* parent);
    QWidget* buildLists(QWidget* parent);
    void connectTree();
    void connectModels();
    void treeSelectionChanged();
    void treeClicked();
    void listClicked(const QModelIndex& index);
    void listGroup(int node);
    // Lists the memos and groups sql selects (keyid, nodetitle, createdate,
    // updatedate, nodetype; where it has a column "hit", only the rows it
    // marks). wholeTable: sql walks every memo (a search), so a large
    // account is read over turns of the event loop under the list's busy
    // sign.
    void fillList(const QString& sql, const QVariantList& params, bool byUpdate, bool wholeTable = false);
    void sortList();
    void markMemoDays();
    // loadMemoModule() in its two parts: the page as it opens (its
    // settings, the calendar of today's month), then the tree read shown
    // with its root chosen and listed.
    void showOpeningFrame();
    void showTreeRead();
    // The tree read over turns of the event loop under its busy sign.
    void readTreeInTurns();
    void calendarChanged(const QDate& previous, int changeType);
    void labelChosen();
    void storeMove(int node, int parent, int index);
    void hideViewer();
    void fitListColumns();       // the lists' columns after a resize
    int selectedNode() const;

    MemoTreeModel* tree_;
    MemoListModel* list_;
    QStandardItemModel* labels_;
    QPointer<MemoEditor> viewer_;
    int listedGroup_ = -1;       // the node whose members the list shows, -1 other lists
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    int viewStyle_ = 0;
    QDate lastDate_;
    bool loading_ = false;
    ReadInTurns* treeRead_ = nullptr;
    ReadInTurns* listRead_ = nullptr;
};
