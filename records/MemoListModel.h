#pragma once
// The memo view's list: the members of a group, the memos of a label or a
// calendar day or week, or the hits of a search. Columns 主题, 创建时间,
// 修改时间; dates shown "yyyy年MM月dd日 HH:mm".
#include "platform/LocalMoment.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QVector>
#include <functional>

class MemoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        qint64 key = 0;
        int type = 2;        // 1 group, 2 memo
        QString title;
        LocalMoment created;
        LocalMoment updated;
        int listIndex = -1;  // position among the listed group's members; -1 not a group listing
    };

    explicit MemoListModel(QObject* parent = nullptr);

    static constexpr int KeyRole = Qt::UserRole + 1;
    static QString dateText(const LocalMoment& t);

    void setRows(QVector<Row> rows);
    const QVector<Row>& rows() const { return rows_; }
    const Row& row(int r) const { return rows_[r]; }
    void removeRowAt(int r);
    void setTitle(int r, const QString& title);
    int rowOfKey(qint64 key) const;
    // Sorts by column (0 主题, 1 创建时间, 2 修改时间), case ignored.
    void sortRows(int column, bool descending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // What a drop does (the view's drop rules); the model itself moves nothing.
    std::function<bool(const QMimeData* data, int row, const QModelIndex& parent)> dropHandler;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

Q_SIGNALS:
    void renamed(int row, const QString& title);

private:
    QVector<Row> rows_;
    QIcon groupIcon_;
    QIcon memoIcon_;
};
