#pragma once
// The task tree's view: a tree view that reports the row under each mouse
// press, the Delete key, the Ctrl+Alt+arrow moves and drops of tasks dragged
// inside the tree itself. What these do is the window's business.
#include "core/ModuleView.h"
#include "tasks/TaskForest.h"

#include <QTreeView>

class TaskTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TaskTreeView(QWidget* parent = nullptr);

    // Where a drop at pos (viewport coordinates) lands on the row index.
    static TaskForest::DropPosition dropPositionIn(const QRect& rowRect, const QPoint& pos);

Q_SIGNALS:
    // A mouse button went down on the row of task id (RootId: no row).
    void rowPressed(int id);
    void deleteRequested();
    void moveRequested(ViewCommand command);
    void dropRequested(int targetId, TaskForest::DropPosition position);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    static bool moveKey(const QKeyEvent* e, ViewCommand* command);
};
