#pragma once
// The groupings of the review page: the kept records of the last search
// regrouped by one attribute. A group is a header row (id -1, the caption
// as subject) with copies of the records under it. No widgets here.
#include "tasks/TaskStore.h"

#include <QStringList>
#include <QVector>

struct ReviewGroup {
    TaskRow header;           // Id -1, Subject the caption
    QVector<TaskRow> rows;
};

class ReviewGrouping {
public:
    enum Kind { Importance, Labels, Type, Status, Environment, Energy, TimeNeeded, Delegates, KindCount };

    // The group menu: "重要性", "标签", "类型", "状态", "环境", "精力需求", "耗时", "委派人".
    static const QStringList& kindNames();
    // The caption of records without a value.
    static QString unsetCaption();

    // The groups in the order their first record was met; "未设置" always
    // first when present; by importance the four quadrants always come
    // (after "未设置"), empty or not. A record with several labels or
    // delegates is listed under each.
    static QVector<ReviewGroup> build(const QVector<TaskRow>& kept, Kind kind);

    // The copy of a kept record placed under a group.
    static TaskRow groupRow(const TaskRow& kept);
};
