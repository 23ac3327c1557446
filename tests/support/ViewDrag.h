#pragma once
// A real drag arriving at an item view: entering where the pointer first
// crosses the view, moving over it to the target, dropping there.
#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <memory>

namespace TestDrag {

// False when the view refused the drop.
inline bool dragOnto(QAbstractItemView* from, const QModelIndexList& dragged, QAbstractItemView* onto,
                     const QModelIndex& target)
{
    std::unique_ptr<QMimeData> data(from->model()->mimeData(dragged));
    QWidget* vp = onto->viewport();
    onto->scrollTo(target);
    const QPoint entry(2, 2);
    const QPoint at = onto->visualRect(target).center();
    QDragEnterEvent enter(entry, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent moveIn(entry, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &moveIn);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(vp, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    QApplication::processEvents();
    return drop.isAccepted();
}

} // namespace TestDrag
