#pragma once
// The goal tree page "目标": every goal of the account as one tree with
// columns, where goals are created, opened, deleted, completed, sorted,
// moved and printed; beside the tree the selected goal's dream-board
// picture, 量化分析, related items and 总结.
//
// The main window creates the page once per open account. The tree follows
// the notice hub: goals saved, completed or deleted anywhere are re-read
// here, and the related items follow the records linked to the goal.
#include "gtd/GoalNode.h"
#include "core/ChangeNotices.h"
#include "core/ModuleView.h"

#include <QModelIndex>
#include <QVector>
#include <functional>
#include <memory>

class GoalLinkRead;
class GoalTreeModel;
class QCheckBox;
class QLabel;
class QMenu;
class QPrintPreviewDialog;
class QPushButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class QTreeView;
class LinkTextEdit;
class ReadInTurns;

class GoalsPage : public ModuleView {
    Q_OBJECT
public:
    explicit GoalsPage(QWidget* parent = nullptr);
    ~GoalsPage() override;

    // The page of the open account, or nullptr.
    static GoalsPage* instance();

    void firstLoad() override;
    bool loading() const override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // ---- Entry points
    void loadGoals();
    // Re-reads one goal into the tree: a new node is appended under its
    // parent (and its place stored), a listed one is brought up to date,
    // one that is gone leaves the tree.
    void refreshGoalNode(qint64 id, bool isNew);
    // The name the tree shows for a goal; empty for none.
    QString getGoalName(qint64 id) const;
    // Deletes the goal with its sub-goals and removes its node.
    void deleteGoal(qint64 id);
    QModelIndex findGoalNode(qint64 id) const;
    // Whether the chosen goal's related list is still being read over turns.
    bool readingRelated() const;

    // ---- Commands
    void newGoal();
    void newSubGoal();
    void editFocused();
    void deleteSelected();
    void completeFocused();
    void copyLinks();
    void moveOut();
    void moveIn();
    void moveUp();
    void moveDown();
    // A drop of the focused goal: onto a goal (its first sub-goal), above
    // or below it (its sibling), or below every goal (last at the top).
    enum class DropPlace { On, Above, Below, End };
    void dropFocusedOn(qint64 targetId, DropPlace place);
    void sortByColumn(int column);
    void manualSort();
    void setShowCompleted(bool show);
    void selectAllVisible();
    QPrintPreviewDialog* printPreview();
    // The visible goals in display order, each with its depth as level.
    QVector<GoalNode> printRows() const;
    // The focused goal's id (0 none).
    qint64 focusedGoalId() const;
    // Every visible goal's id in display order.
    QVector<qint64> visibleGoalIds() const;

    qint64 currentGoalId = 0;

    QToolBar* toolbar = nullptr;
    QTreeView* tree = nullptr;
    GoalTreeModel* model = nullptr;
    QCheckBox* showCompleted = nullptr;
    QPushButton* manualSortButton = nullptr;
    QToolButton* moveOutButton = nullptr;
    QToolButton* moveInButton = nullptr;
    QToolButton* moveUpButton = nullptr;
    QToolButton* moveDownButton = nullptr;
    QLabel* picture = nullptr;
    LinkTextEdit* analysis = nullptr;  // 量化分析
    LinkTextEdit* summary = nullptr;   // 总结
    QTreeView* related = nullptr;      // 关联项
    QStandardItemModel* relatedModel = nullptr;
    QMenu* popup = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildTree();
    // 主题 fills the tree's width beside the other columns, at least
    // kSubjectMinimum pixels.
    void fitSubjectColumn();
    static constexpr int kSubjectMinimum = 150;
    void buildSidePanel();
    void buildPopup();
    void showSidePanels();
    void loadRelated();
    // Shows text in a side box; a text that goes on beyond what the page lays
    // out is shown cut and the box made read-only (cut tells which).
    void showSideText(LinkTextEdit* box, const QString& text, bool goesOn, bool& cut);
    // Writes 量化分析 and 总结 when changed; false (said to the user, the
    // texts kept) when they could not be written.
    bool saveSidePanels();
    void applyCompletedFilter();
    // The goals read put in the tree, in their order, opened and filtered
    // as after every load: read hands them to the tree's model.
    void putGoals(const std::function<void(const std::function<void(GoalNode&&)>&, const std::function<void(qsizetype)>&)>& read);
    // The goals put in the tree: ordered by the column chosen, opened,
    // filtered, the first made current and its side panels shown (loading_
    // set until then).
    void showGoalsPut();
    // Every goal read over turns of the event loop under the tree's busy
    // sign, then put in the tree as loadGoals() puts them.
    void readGoalsInTurns(qint64 count);
    // Opens every goal that has sub-goals, as after loading.
    void expandEveryParent();
    void onCheckRequested(qint64 id, bool checked);
    void onRecordChanged(int kind, qint64 id, int change);
    void openRelated(const QModelIndex& index);
    bool movesAllowed() const;
    void moveTo(qint64 id, qint64 newParent, int row);
    void focusGoal(qint64 id);
    QModelIndex visibleSibling(const QModelIndex& index, int step) const;
    int depthOf(const QModelIndex& index) const;

    int sortColumn_ = -1; // -1: the stored (manual) order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sideChanged_ = false;
    bool savingSide_ = false;
    bool sideFailureSaid_ = false; // the last failed save of these texts was said
    // A box that shows only the first part of a long text: read-only, and
    // its text is never written back from here.
    bool analysisCut_ = false;
    bool summaryCut_ = false;
    bool rowsHidden_ = false; // some row may be hidden by the completed filter
    bool loading_ = false;
    ReadInTurns* goalRead_ = nullptr;
    // The records noticed while a batch goes out or the related list is
    // read over turns: put in place once it ends (a kind of Goal: the
    // goal's contacts), or the list read anew when they are many.
    struct RelatedNotice {
        RecordKind kind;
        qint64 id;
        ChangeKind change;
    };
    QVector<RelatedNotice> relatedNoticed_;
    void onRelatedNotice(RecordKind kind, qint64 id, ChangeKind change);
    void applyRelatedNotices();
    // One record of the related list changed: its rows by its key, put in
    // place, changed or taken out; the rest of the list is not read.
    void putRelatedRecord(RecordKind kind, qint64 id, ChangeKind change);
    // The goal's contacts read again (its editor writes them with the goal).
    void relistRelatedContacts();
    // The current goal changed: its texts and picture, and its contacts.
    void refreshCurrentGoal();
    // Where the rows of a part of the related list are: [first, end).
    std::pair<int, int> relatedPartRows(int part) const;
    QList<QStandardItem*> relatedRow(qint64 id, const QString& kind, const QString& caption, bool done) const;
    // The related list's read of a goal with many links, over turns.
    ReadInTurns* relatedRead_ = nullptr;
    std::unique_ptr<GoalLinkRead> relatedReading_;
    void clearRelated();
    void appendRelated(qint64 id, const QString& kind, const QString& caption, bool done);
};
