#pragma once
// The documents and diary view "日记资料": on the left the month calendar
// and the tabs 参考资料 (the references tree of groups and documents),
// 墨舟日志 (diary entries by year and month) and 标签 (labels with their
// counts); on the right the document list and the read-only preview with
// its attachments. Trees and the list are views over models; every change
// of the tree is one transaction, then mirrored in the tree.
#include "core/ModuleView.h"
#include "core/ItemRecord.h"
#include "documents/DocDropView.h"
#include "documents/DocLabelCounts.h"
#include "documents/DocViewReader.h"

#include <QDate>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTreeView>
#include <functional>

class DocListModel;
class DocPreviewPane;
class DocTreeModel;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QToolBar;
class QToolButton;
class MiniMonthCalendar;
class ReadInTurns;
struct DocNode;
struct DocViewRow;

using DocTreeView = DocDropView<QTreeView>;
using DocListIconView = DocDropView<QListView>;

class DocumentsPage : public ModuleView {
    Q_OBJECT
public:
    explicit DocumentsPage(QWidget* parent = nullptr);
    ~DocumentsPage() override;
    // The open view, or nullptr.
    static DocumentsPage* instance();

    // The file dialogs of import and export; tests put their own in place.
    struct Dialogs {
        std::function<QString(QWidget* parent, const QString& title, const QString& filter)> openFile;
        std::function<QString(QWidget* parent, const QString& title, const QString& filter)> saveFile;
    };
    static Dialogs& dialogs();
    static void resetDialogs();

    // ModuleView
    void firstLoad() override;
    bool loading() const override;
    void perSwitch() override;
    void saveLayout() override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // ---- What other windows use ---------------------------------------------
    void selectAllItems();
    void invertSelection();
    // In tree: the selected node when its id is id, else the first with it.
    DocNode* findNodeById(DocTreeModel* tree, const QString& id) const;
    // The row of the last list item with that id; -1 for none.
    int findListItem(const QString& id) const;
    // Shows a references node: a group lists its children.
    void referenceNodeChanged(DocNode* node);
    void refreshTagList();
    // The diary's month node of date, made (in order) when missing.
    DocNode* getDiaryMonthNode(const QDate& date);
    void markDocumentDays();
    // The preview of a stored document without asking a password: a
    // protected one shows only once unlocked here or while its editor is
    // open (else the preview is emptied).
    void previewDocument(qint64 id);
    // The preview after the protection check; false when refused.
    bool previewWithPassword(const ItemRecord& rec);
    // Where a new reference goes: the selected group (or the group of the
    // selected document); false for the root or no choice.
    bool targetFolder(qint64& parentId, int& level) const;

    // ---- Commands --------------------------------------------------------------
    void newGroup();
    void deleteCommand();
    void deleteTreeNode();
    void deleteDiaryNode();
    void moveIn();
    void moveOut();
    void moveUp();
    void moveDown();
    void copyTreeLink();
    void copyListLink();
    void copyDiaryLink();
    void exportHtml();
    void importHtml();
    void importWord();
    void openListItem(int row);
    void openTreeNode(DocNode* node);
    void showPrevious();
    void showNext();
    void setViewStyle(int style);
    void goToday();
    void pickDate();
    void showSearch();
    // Reloads trees, list, marks and labels from the database.
    void reload();

    // ---- Controls ----------------------------------------------------------------
    QToolBar* toolbar = nullptr;
    QAction* newDocAction = nullptr;      // 新资料
    QAction* newDiaryAction = nullptr;    // 新日记
    QAction* newGroupAction = nullptr;    // 新组
    QAction* delToolButton = nullptr;     // 删除
    QToolButton* viewButton = nullptr;    // 查看
    QAction* superSearchAction = nullptr; // 超级搜索
    QAction* todayAction = nullptr;       // 今天
    QWidget* leftPanel = nullptr;
    MiniMonthCalendar* calendar = nullptr;
    QLabel* dateLabel = nullptr;
    QTabWidget* treeTabs = nullptr;
    DocTreeView* referenceTree = nullptr;
    QTreeView* diaryTree = nullptr;
    QTreeView* labelTree = nullptr;
    QStackedWidget* listStack = nullptr;
    DocListIconView* listIcons = nullptr;   // icons and list styles
    DocTreeView* listDetails = nullptr;     // details style
    DocPreviewPane* preview = nullptr;
    QMenu* referenceMenu = nullptr;      // references tree
    QMenu* listviewPopMenu = nullptr;  // document list
    QMenu* diaryMenu = nullptr;        // diary tree
    QMenu* seldatePopupMenu = nullptr; // months of dateLabel
    QMenu* viewMenu = nullptr;         // 查看
    QAction* autoExpandAction = nullptr;

    DocTreeModel* referenceModel() const { return refModel_; }
    DocTreeModel* diaryModel() const { return diaryModel_; }
    DocListModel* listModel() const { return listModel_; }
    QStandardItemModel* labelModel() const { return labelModel_; }
    // The list view of the current style (listView).
    QAbstractItemView* listView() const;
    int viewStyle() const { return viewStyle_; }
    bool showsCalendarResults() const { return calendarResults_; }
    QList<int> selectedRows() const;
    DocNode* selectedReference() const;
    DocNode* selectedDiaryNode() const;
    void selectReference(DocNode* node);
    void selectDiaryNode(DocNode* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A protected document's page went as its lock applied again: it is no
    // longer selected, so choosing it again asks for its password.
    void dropSelectionOf(qint64 id);
    void buildWindow();
    void buildMenus();
    void loadReferences(DocViewReader::TreesRead& read);
    void loadDiary(DocViewReader::TreesRead& read);
    // firstLoad() in its two parts: the page's layout keys, then the trees
    // read shown with the calendar on today and the labels.
    void applyOpeningLayout();
    void showFirstRead(DocViewReader::TreesRead& read);
    // The trees in place: opened, the calendar on today, the labels.
    void showTreesRead();
    // Both trees read over turns of the event loop under their busy signs.
    void readTreesInTurns();
    ReadInTurns* treesRead_ = nullptr;
    struct TreesBuild;
    void fillList(const QVector<DocViewRow>& rows, bool calendar);
    void showDiaryNode(DocNode* node);
    void onCalendarChange(const QDate& before, int changeType);
    void onListSelection(const QList<int>& added);
    void onLabelChosen();
    bool dropFromView(const QMimeData* data, const QModelIndex& target, bool drop, bool onList);
    bool askMove();
    bool storeMove(const QList<DocNode*>& nodes, DocNode* target);
    void failed();
    void setListFromGroup(DocNode* group);
    // Marks exactly these days in the calendar.
    void markDays(const QSet<QDate>& days);
    // Lists the children of parent (recordsOnly: those with a record), each
    // with its position among them, sorted by name.
    void listNodeChildren(const DocNode* parent, bool recordsOnly);
    bool deleteIds(const QList<qint64>& ids);
    void removeDeletedNodes(const QList<qint64>& ids);
    void onRecordChanged(qint64 id, int change);
    // The labels of documents changed (added: inserted).
    void onLabelsChanged(bool inserted);
    void refreshFromNotices();
    // One document changed elsewhere, put in place from its row read by
    // its key: its node in the trees, its row of the list, its labels'
    // counts and its day's mark; nothing else is read.
    void applyDocumentChange(qint64 id, bool deleted);
    void placeReference(DocViewRow& row);
    void placeDiaryEntry(DocViewRow& row);
    // A diary month (and its year) left without entries leaves the tree.
    void dropEmptyDiaryMonth(DocNode* month);
    // The list after a document changed: a list of a tree's node is made
    // again from the tree, a calendar's or a label's list takes or loses
    // the document's row (row: the document now, none when it went).
    void relistDocument(qint64 id, const DocViewRow* row, const QStringList& labels, bool wasListed);
    void relist();
    // The label tree from the counts kept.
    void showTagList();
    void showTreeMenu(const QPoint& pos);
    void showListMenu(const QPoint& pos);
    void showDiaryMenu(const QPoint& pos);
    void showMonthMenu();
    void applyWeekStart(int weekStart);
    bool labelEditing() const;

    DocTreeModel* refModel_ = nullptr;
    DocTreeModel* diaryModel_ = nullptr;
    DocListModel* listModel_ = nullptr;
    QStandardItemModel* labelModel_ = nullptr;
    QAction* importMenuAction_ = nullptr;
    QAction* exportMenuAction_ = nullptr;
    QAction* treeDeleteAction_ = nullptr;
    QAction* diaryDeleteAction_ = nullptr;
    QAction* wordImportAction_ = nullptr;
    int viewStyle_ = 0;
    bool calendarResults_ = false;
    bool unlocked_ = false;
    bool loaded_ = false;
    bool creating_ = false;
    int quiet_ = 0;
    int selectionGuard_ = 0;
    bool refreshQueued_ = false;
    QList<qint64> noticedInserted_;
    QList<qint64> noticedUpdated_;
    // The documents noticed since the last refresh (or while the trees are
    // read), and whether each went.
    QList<std::pair<qint64, bool>> noticed_;
    DocLabelCounts labelCounts_;
    QString labelShown_;
    // What the list shows: 0 a group's children, 1 a diary node, 2 calendar, 3 a label.
    int listSource_ = 0;
    int calendarKind_ = 0;  // 0 month, 1 day, 2 week
};
