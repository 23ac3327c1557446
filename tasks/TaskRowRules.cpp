/*
 * Turns a task record and a column number into what a list shows: caption, text, icon number,
 * colour, font and sort position. The cell functions keep no state and are handed today's date and
 * the completed colour. Subjects can be sorted in two ways, by a Comparer, which keeps keys by id,
 * or by sortRecords, which builds its own keys for that column and uses a Comparer for the others;
 * both must give the same order.
 */
#include "tasks/TaskRowRules.h"

#include "platform/Gbk.h"

#include <QFont>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Needs only operator<, so it serves bools, ints and 64-bit seconds alike; false sorts before
// true.
template <typename T>
int compareTaskFields(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int textOrder(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

QString TaskRowRules::caption(int column)
{
    switch (column) {
    case Subject: return QStringLiteral("主题");
    case Due: return QStringLiteral("截止日期");
    case Importance: return QStringLiteral("重要性");
    case Progress: return QStringLiteral("完成率");
    case Start: return QStringLiteral("开始日期");
    case Modified: return QStringLiteral("修改时间");
    case Completed: return QStringLiteral("完成时间");
    default: return QString();
    }
}

QString TaskRowRules::headerHint(int column)
{
    switch (column) {
    case Delegates: return QStringLiteral("委派人");
    case Reminder: return QStringLiteral("提醒");
    case Attachment: return QStringLiteral("附件");
    case Repeats: return QStringLiteral("重复提醒");
    case Notes: return QStringLiteral("备注");
    case Order: return QStringLiteral("排序");
    default: return caption(column);
    }
}

int TaskRowRules::designWidth(int column)
{
    switch (column) {
    case Subject: return 150;
    case Due: return 100;
    case Progress: return 50;
    // Wide enough for the dates and times they show.
    case Start:
    case Completed: return 80;
    case Modified: return 110;
    case Order: return 10;
    // Icon columns get 18: a 16 pixel image with one pixel on each side.
    default: return 18;
    }
}

bool TaskRowRules::isIconColumn(int column)
{
    // The range test relies on the enum keeping Delegates to Notes next to each other; Importance
    // stands among the text columns and is tested by itself.
    return column == Importance || (column >= Delegates && column <= Notes);
}

QString TaskRowRules::importanceName(int importance)
{
    switch (importance) {
    case 0: return QStringLiteral("重要且紧急");
    case 1: return QStringLiteral("重要不紧急");
    case 2: return QStringLiteral("紧急不重要");
    case 3: return QStringLiteral("不紧急不重要");
    default: return QString();
    }
}

QString TaskRowRules::cellText(const TaskRow& t, int column)
{
    switch (column) {
    case Subject: return t.subject;
    case Due: return t.dueText;
    case Importance: return importanceName(t.importance);
    // Clamped for the text only: 130 reads 100% and -5 reads 0%, while sorting compares the raw
    // number.
    case Progress: return QString::number(std::clamp(t.progress, 0, 100)) + QLatin1Char('%');
    case Delegates: return t.delegateCount > 0 ? QStringLiteral("[委派人]") : QString();
    case Reminder: return t.hasReminder ? QStringLiteral("[提醒]") : QString();
    case Attachment: return t.hasAttachment ? QStringLiteral("[附件]") : QString();
    case Repeats: return t.repeats ? QStringLiteral("[循环]") : QString();
    case Notes: return t.hasNotes ? QStringLiteral("[备注]") : QString();
    case Start: return t.startText;
    case Modified: return t.modifiedText;
    case Completed:
        return t.completionTime.isValid() ? t.completionTime.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    default: return QString();
    }
}

int TaskRowRules::iconIndex(const TaskRow& t, int column)
{
    // The conditions match those of cellText, so an icon column has an image exactly when it has a
    // text.
    switch (column) {
    case Importance: return t.importance >= 0 && t.importance <= 3 ? t.importance : -1;
    case Delegates: return t.delegateCount > 0 ? 8 : -1;
    case Reminder: return t.hasReminder ? 6 : -1;
    case Attachment: return t.hasAttachment ? 5 : -1;
    case Repeats: return t.repeats ? 4 : -1;
    case Notes: return t.hasNotes ? 7 : -1;
    default: return -1;
    }
}

QString TaskRowRules::dueWord(const QString& dueText, const QDate& today)
{
    static const char* const words[] = {"前天", "昨天", "今天", "明天", "后天"};
    // d + 2 picks the word: tomorrow is d = 1, index 3, 明天. The match is on the exact yyyy-MM-dd
    // text, so a due text in another form comes back unchanged.
    for (int d = -2; d <= 2; ++d)
        if (dueText == today.addDays(d).toString(QStringLiteral("yyyy-MM-dd"))) return QString::fromUtf8(words[d + 2]);
    return dueText;
}

QColor TaskRowRules::dueColor(const QString& dueText, const QDate& today)
{
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    if (dueText == todayText) return QColor(Qt::blue);
    // Comparing as text gives date order because the parts are zero padded and run from year to
    // day: day 09 comes before day 10. Empty text would also compare smaller, so it is ruled out
    // first.
    if (!dueText.isEmpty() && dueText < todayText) return QColor(Qt::red);
    return QColor(Qt::black);
}

QVariant TaskRowRules::cellAlignment(int column)
{
    if (column == Due || column == Progress) return int(Qt::AlignCenter);
    return {};
}

QVariant TaskRowRules::cellForeground(const TaskRow& task, int column, const QDate& today, const QColor& doneColor)
{
    // The due colour wins over the completed one: a finished task with a due date keeps blue, red
    // or black here, and one without takes doneColor.
    if (column == Due && !task.dueText.isEmpty()) return dueColor(task.dueText, today);
    if (task.progress == 100) return doneColor;
    return {};
}

QVariant TaskRowRules::cellFont(const TaskRow& task, int column)
{
    // Only the styles are set; family and size come from the view.
    QFont f;
    bool styled = false;
    if (task.progress == 100) {
        f.setStrikeOut(true);
        styled = true;
    }
    // These styles add to the strike-out: a waiting task at 100 is both struck out and italic in
    // this column.
    if (column == Progress) {
        if (task.status == QStringLiteral("正等待")) {
            f.setItalic(true);
            styled = true;
        } else if (task.status == QStringLiteral("已推迟")) {
            f.setUnderline(true);
            styled = true;
        }
    }
    return styled ? QVariant(f) : QVariant();
}

QByteArray TaskRowRules::Comparer::subjectKey(const TaskRow& t) const
{
    // Letter case does not count; Chinese characters sort by their code
    // page 936 bytes, which is pinyin order. Group header rows share their
    // id, so only task rows keep their key.
    if (t.id <= 0) return Gbk::encode(t.subject.toLower());
    // A kept key is not rebuilt when the subject changes, so a Comparer must not be used across an
    // edit of the records.
    auto it = keys_.constFind(t.id);
    if (it == keys_.cend()) it = keys_.insert(t.id, Gbk::encode(t.subject.toLower()));
    return *it;
}

int TaskRowRules::Comparer::compare(const TaskRow& a, const TaskRow& b) const
{
    // Rows missing the sorted value go last, whatever the direction.
    auto missingLast = [](bool aMissing, bool bMissing) -> std::optional<int> {
        // No value means both are present and need a real comparison; 0 means both are missing and
        // the id decides.
        if (!aMissing && !bMissing) return std::nullopt;
        if (aMissing && bMissing) return 0;
        return aMissing ? 1 : -1;
    };
    auto rank = [](const TaskRow& t) { return t.sixPointRank >= 1 && t.sixPointRank <= 6; };

    std::optional<int> fixed;
    int c = 0;
    switch (column_) {
    case Subject: c = Gbk::compareBytes(subjectKey(a), subjectKey(b)); break;
    case Due:
        fixed = missingLast(a.dueText.isEmpty(), b.dueText.isEmpty());
        if (!fixed) c = textOrder(a.dueText, b.dueText);
        break;
    case Importance:
        // With a = 0 and b = 3 the swapped arguments give 1, so ascending order shows 3 before 0.
        fixed = missingLast(a.importance < 0, b.importance < 0);
        // The larger value first in ascending order.
        if (!fixed) c = compareTaskFields(b.importance, a.importance);
        break;
    case Progress: c = compareTaskFields(a.progress, b.progress); break;
    case Delegates: c = compareTaskFields(a.delegateCount, b.delegateCount); break;
    case Reminder: c = compareTaskFields(a.hasReminder, b.hasReminder); break;
    case Attachment: c = compareTaskFields(a.hasAttachment, b.hasAttachment); break;
    case Repeats: c = compareTaskFields(a.repeats, b.repeats); break;
    case Notes: c = compareTaskFields(a.hasNotes, b.hasNotes); break;
    case Start: c = textOrder(a.startText, b.startText); break;
    case Modified: c = textOrder(a.modifiedText, b.modifiedText); break;
    case Completed: {
        // Unlike a missing due date, a missing completion time counts as the smallest value and
        // turns with the direction: first ascending, last descending.
        const qint64 ta = a.completionTime.isValid() ? a.completionTime.toSecsSinceEpoch() : LLONG_MIN;
        const qint64 tb = b.completionTime.isValid() ? b.completionTime.toSecsSinceEpoch() : LLONG_MIN;
        c = compareTaskFields(ta, tb);
        break;
    }
    case Order: c = compareTaskFields(a.nodeIndex, b.nodeIndex); break;
    case SixPoint:
        fixed = missingLast(!rank(a), !rank(b));
        if (!fixed) c = compareTaskFields(b.sixPointRank, a.sixPointRank);
        break;
    default: break;
    }
    // A fixed result already says which row goes last; negating it for descending order would
    // bring the rows without a value to the top.
    if (fixed) c = *fixed;
    else if (order_ == Qt::DescendingOrder) c = -c;
    if (c != 0) return c;
    // The id tie-break ignores the direction. Rows that share an id as well compare equal, and a
    // stable sort keeps them in their given order.
    return compareTaskFields(a.id, b.id);
}

void TaskRowRules::sortRecords(std::vector<const TaskRow*>& records, int column, Qt::SortOrder order)
{
    if (column != Subject) {
        const Comparer cmp(column, order);
        std::stable_sort(records.begin(), records.end(), [&](const TaskRow* a, const TaskRow* b) { return cmp(*a, *b); });
        return;
    }
    // The keys first, each once, then the records in the order of theirs.
    std::vector<std::pair<QByteArray, const TaskRow*>> keyed;
    keyed.reserve(records.size());
    for (const TaskRow* t : records) keyed.emplace_back(Gbk::encode(t->subject.toLower()), t);
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        // Repeats the subject order of Comparer::compare, with the direction applied before the
        // id; change both together.
        int c = Gbk::compareBytes(a.first, b.first);
        if (descending) c = -c;
        if (c != 0) return c < 0;
        return a.second->id < b.second->id;
    });
    for (size_t i = 0; i < keyed.size(); ++i) records[i] = keyed[i].second;
}
