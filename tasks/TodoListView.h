#pragma once
// The view of a flat task list: rows of a TodoListModel, one selected or
// several, the Delete key reported, and column 0 taking the width the other
// columns leave (at least 150 pixels) whenever the list is resized.
#include <QTreeView>

struct TaskListLook;
class TodoListModel;
class TaskRowDelegate;

class TodoListView : public QTreeView {
    Q_OBJECT
public:
    explicit TodoListView(TodoListModel* model, QWidget* parent = nullptr);

    TodoListModel* listModel() const { return model_; }
    // The focused row's task; 0 for none.
    int focusedId() const;
    // The selected rows' tasks in row order.
    QVector<int> selectedIds() const;
    // Makes the task's row current and the only one selected.
    void selectTask(int id);
    void applyLook(const TaskListLook& look);
    // Column 0 := the width the shown columns leave, at least 150.
    void fitSubjectColumn();
    // A header click: the sort column toggles its direction, another column
    // becomes the sort column with the direction kept.
    void sortByHeader(int column);

    // [TASK] taskcolpos / taskcolwidth / taskcolvisible + suffix.
    void readColumnLayout(const QString& suffix);
    void writeColumnLayout(const QString& suffix) const;

Q_SIGNALS:
    void deleteRequested();
    // The current row changed to the task id (0: no row).
    void currentTaskChanged(int id);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TodoListModel* model_;
    TaskRowDelegate* delegate_;
    QVector<int> widths_;
};
