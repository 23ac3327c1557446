#pragma once
// The rows of the template tree (the root "模板", groups and templates), as
// the template manager and the template picker show them. A drag carries
// the documents views' drag type; the manager decides where it may drop.
#include "documents/DocDropView.h"

#include <QMimeData>
#include <QStandardItemModel>
#include <QTreeView>

class TemplateTreeModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // The tree image of a node: 0 the root, 1 a group, 2 a template.
    static constexpr int ImageRole = Qt::UserRole + 1;
    // The caption as the store knows it (the shown text while it is edited).
    static constexpr int StoredRole = Qt::UserRole + 2;

    QStringList mimeTypes() const override { return {QString::fromLatin1(DocDropView<QTreeView>::DragType)}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(DocDropView<QTreeView>::DragType),
                      indexes.isEmpty() ? QByteArray() : indexes.first().data(StoredRole).toString().toUtf8());
        return data;
    }
    // The manager moves the node itself: the view never removes a row.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};
