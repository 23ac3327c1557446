#pragma once
// The rows of the schedule view's review table: flat found occurrences, or
// group headings (Id -1) with copies of the rows under them. Columns 主题,
// 开始时间, 结束时间, 重要性 (icon), 类型 (icon), 标签.
#include "schedule/ScheduleReviewStore.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <functional>

class ScheduleReviewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Title, Start, End, Importance, Type, Labels, ColumnCount };
    static constexpr int InfoRole = Qt::UserRole + 1;

    explicit ScheduleReviewModel(QObject* parent = nullptr);

    void setFlat(const QVector<ScheduleEntry>& rows);
    void setGroups(const QVector<ScheduleReviewGroup>& groups);
    void clear();

    // The record behind an index (its heading for a heading row).
    ScheduleEntry info(const QModelIndex& index) const;
    bool isHeading(const QModelIndex& index) const;
    // Every node in tree order (headings and the rows under them).
    QVector<QModelIndex> allIndexes() const;
    int topCount() const { return int(nodes_.size()); }

    // The icon of an importance (0..3) and of an image index of the
    // schedule's image list; set by the view.
    void setIconSources(std::function<QIcon(int)> importance, std::function<QIcon(int)> image);
    void setDoneColor(const QColor& color) { doneColor_ = color; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        ScheduleEntry info;
        QVector<ScheduleEntry> children;
    };
    const ScheduleEntry* record(const QModelIndex& index) const;

    QVector<Node> nodes_;
    std::function<QIcon(int)> importanceIcon_;
    std::function<QIcon(int)> imageIcon_;
    QColor doneColor_{0x99, 0x99, 0x99};
};
