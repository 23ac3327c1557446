#include "tasks/ReviewGrouping.h"

#include "tasks/ReviewSearch.h"
#include "tasks/TaskRowRules.h"

namespace {

class Groups {
public:
    QVector<ReviewGroup> list;

    // The group of that caption, appended when missing; "未设置" is
    // inserted at the top unless the first group already is it.
    ReviewGroup& find(const QString& caption)
    {
        const QString wanted = caption.trimmed();
        if (wanted == ReviewGrouping::unsetCaption()) {
            if (list.isEmpty() || list.first().header.Subject.trimmed() != wanted) list.insert(0, make(wanted));
            return list.first();
        }
        for (ReviewGroup& g : list)
            if (g.header.Subject.trimmed() == wanted) return g;
        list.append(make(wanted));
        return list.last();
    }

private:
    static ReviewGroup make(const QString& caption)
    {
        ReviewGroup g;
        g.header.Id = -1;
        g.header.Subject = caption;
        return g;
    }
};

QString oneValue(const TaskRow& t, ReviewGrouping::Kind kind)
{
    switch (kind) {
    case ReviewGrouping::Type: return t.TypeName;
    case ReviewGrouping::Status: return t.Status;
    case ReviewGrouping::Environment: return t.Environment;
    case ReviewGrouping::Energy: return t.Energy;
    case ReviewGrouping::TimeNeeded: return t.TimeNeeded;
    default: return QString();
    }
}

} // namespace

const QStringList& ReviewGrouping::kindNames()
{
    static const QStringList names = {QStringLiteral("重要性"), QStringLiteral("标签"), QStringLiteral("类型"),
                                      QStringLiteral("状态"),   QStringLiteral("环境"), QStringLiteral("精力需求"),
                                      QStringLiteral("耗时"),   QStringLiteral("委派人")};
    return names;
}

QString ReviewGrouping::unsetCaption() { return QStringLiteral("未设置"); }

TaskRow ReviewGrouping::groupRow(const TaskRow& kept)
{
    TaskRow t;
    t.Subject = kept.Subject;
    t.Id = kept.Id;
    t.ParentId = kept.ParentId;
    t.DueText = kept.DueText;
    t.Importance = kept.Importance;
    t.Progress = kept.Progress;
    t.DelegateCount = kept.DelegateCount;
    t.SixPointRank = kept.SixPointRank;
    t.HasAttachment = kept.HasAttachment;
    t.HasReminder = kept.HasReminder;
    t.HasNotes = kept.HasNotes;
    t.Repeats = kept.Repeats;
    return t;
}

QVector<ReviewGroup> ReviewGrouping::build(const QVector<TaskRow>& kept, Kind kind)
{
    Groups groups;
    if (kind == Importance)
        for (int q = 0; q <= 3; ++q) groups.find(TaskRowRules::importanceName(q));

    for (const TaskRow& t : kept) {
        switch (kind) {
        case Importance: {
            const QString caption = t.Importance >= 0 && t.Importance <= 3 ? TaskRowRules::importanceName(t.Importance)
                                                                            : unsetCaption();
            groups.find(caption).rows.append(groupRow(t));
            break;
        }
        case Labels:
        case Delegates: {
            const QStringList values = (kind == Labels ? t.Labels : t.DelegateNames).split(ReviewSearch::Separator);
            bool any = false;
            for (const QString& v : values) {
                if (v.trimmed().isEmpty()) continue;
                any = true;
                groups.find(v).rows.append(groupRow(t));
            }
            if (!any) groups.find(unsetCaption()).rows.append(groupRow(t));
            break;
        }
        default: {
            const QString v = oneValue(t, kind).trimmed();
            groups.find(v.isEmpty() ? unsetCaption() : v).rows.append(groupRow(t));
            break;
        }
        }
    }
    return groups.list;
}
