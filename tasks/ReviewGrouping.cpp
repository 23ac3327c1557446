/*
 * Sorts kept task records into captioned groups by one attribute. The build walks the records
 * once, derives one or more captions from each and appends a reduced copy of the record to the
 * group that Groups::find returns, creating it on first use. Captions are compared trimmed, and a
 * blank value counts as unset.
 */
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
        // The returned reference holds only until the next find, because an insert or append can
        // move the groups in memory.
        const QString wanted = caption.trimmed();
        if (wanted == ReviewGrouping::unsetCaption()) {
            // The unset group only ever enters at the front and later groups are appended, so
            // looking at the first entry is enough to know whether it exists.
            if (list.isEmpty() || list.first().header.subject.trimmed() != wanted) list.insert(0, make(wanted));
            return list.first();
        }
        for (ReviewGroup& g : list)
            if (g.header.subject.trimmed() == wanted) return g;
        list.append(make(wanted));
        return list.last();
    }

private:
    static ReviewGroup make(const QString& caption)
    {
        ReviewGroup g;
        g.header.id = -1;
        g.header.subject = caption;
        return g;
    }
};

QString oneValue(const TaskRow& t, ReviewGrouping::Kind kind)
{
    switch (kind) {
    case ReviewGrouping::Type: return t.typeName;
    case ReviewGrouping::Status: return t.status;
    case ReviewGrouping::Environment: return t.environment;
    case ReviewGrouping::Energy: return t.energy;
    case ReviewGrouping::TimeNeeded: return t.timeNeeded;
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
    // Fields not copied here, such as startText and modifiedText, keep the defaults of TaskRow. A
    // field that grouped rows should show has to be added to this list.
    TaskRow t;
    t.subject = kept.subject;
    t.id = kept.id;
    t.parentId = kept.parentId;
    t.dueText = kept.dueText;
    t.importance = kept.importance;
    t.progress = kept.progress;
    t.delegateCount = kept.delegateCount;
    t.sixPointRank = kept.sixPointRank;
    t.hasAttachment = kept.hasAttachment;
    t.hasReminder = kept.hasReminder;
    t.hasNotes = kept.hasNotes;
    t.repeats = kept.repeats;
    return t;
}

QVector<ReviewGroup> ReviewGrouping::build(const QVector<TaskRow>& kept, Kind kind)
{
    Groups groups;
    // find is called for its side effect: empty groups fix the order 0 to 3 before the first
    // record is placed.
    if (kind == Importance)
        for (int q = 0; q <= 3; ++q) groups.find(TaskRowRules::importanceName(q));

    for (const TaskRow& t : kept) {
        switch (kind) {
        case Importance: {
            const QString caption = t.importance >= 0 && t.importance <= 3 ? TaskRowRules::importanceName(t.importance)
                                                                            : unsetCaption();
            groups.find(caption).rows.append(groupRow(t));
            break;
        }
        case Labels:
        case Delegates: {
            const QStringList values = (kind == Labels ? t.labels : t.delegateNames).split(ReviewSearch::Separator);
            // Blank pieces are skipped, so "A", "" and "B" give two rows; only a record without
            // one usable piece goes to the unset group, and then once.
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
