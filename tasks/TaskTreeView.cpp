#include "tasks/TaskTreeView.h"

#include "tasks/TaskTreeModel.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

TaskTreeView::TaskTreeView(QWidget* parent) : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

bool TaskTreeView::moveKey(const QKeyEvent* e, ViewCommand* command)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (mods != (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (e->key()) {
    case Qt::Key_Left: *command = ViewCommand::MoveOut; return true;
    case Qt::Key_Right: *command = ViewCommand::MoveIn; return true;
    case Qt::Key_Up: *command = ViewCommand::MoveUp; return true;
    case Qt::Key_Down: *command = ViewCommand::MoveDown; return true;
    default: return false;
    }
}

bool TaskTreeView::event(QEvent* e)
{
    // The tree takes its own move keys before any window shortcut, so a
    // move runs once whether or not the main window has the same keys.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        ViewCommand c;
        if (moveKey(k, &c) || (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier)) {
            e->accept();
            return true;
        }
    }
    return QTreeView::event(e);
}

void TaskTreeView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    Q_EMIT rowPressed(i.isValid() ? TaskTreeModel::idOf(i) : TaskForest::RootId);
    QTreeView::mousePressEvent(e);
}

void TaskTreeView::keyPressEvent(QKeyEvent* e)
{
    ViewCommand c;
    if (moveKey(e, &c)) {
        Q_EMIT moveRequested(c);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        Q_EMIT deleteRequested();
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TaskTreeView::dragEnterEvent(QDragEnterEvent* e)
{
    // Only tasks dragged inside the tree are taken; files and texts from
    // elsewhere move nothing.
    if (!e->mimeData() || !e->mimeData()->hasFormat(TaskTreeModel::DragMimeType)) {
        e->ignore();
        return;
    }
    QTreeView::dragEnterEvent(e);
}

void TaskTreeView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!e->mimeData() || !e->mimeData()->hasFormat(TaskTreeModel::DragMimeType)) {
        e->ignore();
        return;
    }
    QTreeView::dragMoveEvent(e);
}

TaskForest::DropPosition TaskTreeView::dropPositionIn(const QRect& rect, const QPoint& pos)
{
    const int margin = std::clamp(rect.height() / 4, 2, 12);
    if (pos.y() - rect.top() < margin) return TaskForest::DropPosition::Above;
    if (rect.bottom() - pos.y() < margin) return TaskForest::DropPosition::Below;
    return TaskForest::DropPosition::On;
}

void TaskTreeView::dropEvent(QDropEvent* e)
{
    if (!e->mimeData() || !e->mimeData()->hasFormat(TaskTreeModel::DragMimeType)) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    const QModelIndex target = indexAt(pos);
    const int targetId = target.isValid() ? TaskTreeModel::idOf(target) : TaskForest::RootId;
    const TaskForest::DropPosition where = target.isValid() ? dropPositionIn(visualRect(target), pos)
                                                            : TaskForest::DropPosition::On;
    // Let the view end its drag state; the model takes no drop itself.
    QTreeView::dropEvent(e);
    // The drag must not remove anything at its source: the move is made by
    // the window, so the drop reports a copy.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (targetId != TaskForest::RootId) Q_EMIT dropRequested(targetId, where);
}
