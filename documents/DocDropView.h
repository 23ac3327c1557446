#pragma once
// A tree or list view of the documents view that hands drags of documents
// to its owner: the owner decides on the index under the pointer whether a
// drop is taken (moving) and carries it out (dropping).
#include <QAbstractItemView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <functional>

template <class Base>
class DocDropView : public Base {
public:
    using Base::Base;
    static constexpr const char* DragType = "application/x-quillmarch-docnodes";
    // drop false: may it drop here; true: drop it. True when taken.
    std::function<bool(const QMimeData* data, const QModelIndex& target, bool drop)> onDrop;
    // A caption is being edited.
    bool editing() const { return this->state() == QAbstractItemView::EditingState; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(DragType))) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        const QModelIndex target = this->indexAt(e->position().toPoint());
        if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(DragType)) && onDrop(e->mimeData(), target, false))
            e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        const QModelIndex target = this->indexAt(e->position().toPoint());
        if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(DragType)) && onDrop(e->mimeData(), target, false)) {
            e->acceptProposedAction();
            onDrop(e->mimeData(), target, true);
        } else {
            e->ignore();
        }
    }
};
