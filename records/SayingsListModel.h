#pragma once
// The rows of the sayings and articles view's list: the children of the
// selected group. A drag of its rows carries their keys as the tree's own
// drags do, marked as coming from the list.
#include <QStandardItemModel>

class SayingsListModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, GroupRole, ListIndexRole };
    explicit SayingsListModel(QObject* parent = nullptr) : QStandardItemModel(parent) {}
    int kind = 5;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
};
