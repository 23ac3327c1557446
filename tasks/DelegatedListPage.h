#pragma once
// The delegated list panel "Panel7": the completed-task box "CheckBox1"
// with its mode menu above the delegated list "VirtualStringTree3", one row
// per task that has delegates.
//
// The box is stored in [TASK] CheckBox2 when clicked; the mode (the same
// modes as the tree's) starts at 0 in every run and is not stored. Like the
// to-do panel it may be borrowed by the today page, and like it, while off
// screen, it leaves a reload of its rows until it is shown or read.
#include "tasks/TaskForest.h"

#include <QWidget>
#include <functional>

class QActionGroup;
class QCheckBox;
class QMenu;
class QToolButton;
class TodoListModel;
class TodoListView;

class DelegatedListPage : public QWidget {
    Q_OBJECT
public:
    explicit DelegatedListPage(QWidget* parent = nullptr);

    // The tree the rows come from. A task this panel changes reaches it
    // again through the notice hub and the task view.
    std::function<const TaskForest*()> forestSource;

    // Up to date with the tree (see followTree).
    TodoListView* list();
    // The list widget as it is, rows not brought up to date: for its
    // column layout and look, which need no rows.
    TodoListView* listWidget() const { return list_; }
    TodoListModel* model();
    QCheckBox* completedBox() const { return showCompletedCheck_; }
    QMenu* modeMenu() const { return completedMenu_; }
    int completedMode() const { return mode_; }

    // Every task of the tree with delegates, in id order.
    void reload();
    // The tree was loaded again: reloads now when the panel is on screen,
    // else once it is shown or read.
    void followTree();
    // Brings the task's row in line with its tree record: added when it
    // has delegates, removed when it has none or is gone. (Nothing to do
    // while a reload is due.)
    void syncTask(int id);
    // The same for a task only when the list holds it.
    void syncListedTask(int id);
    void removeTask(int id);

    // An item of the mode menu: checks it, names the box after it, checks
    // the box and applies the filter.
    void setCompletedMode(int mode);
    // A click on the box: applies the filter and stores the box.
    void setShowCompletedBox(bool on);

    // Completion and reopening from a row's box.
    bool checkRow(int id, Qt::CheckState state);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyFilter();
    void catchUp();

    QCheckBox* showCompletedCheck_;
    QToolButton* completedButton_;
    QMenu* completedMenu_;
    QActionGroup* modeGroup_;
    TodoListModel* model_;
    TodoListView* list_;
    int mode_ = 0;
    bool rowsBehind_ = false;
};
