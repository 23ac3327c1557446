#include "tasks/ReviewSearch.h"

#include "core/AccountState.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"
#include "platform/StoredMoment.h"

#include <QHash>
#include <climits>

namespace {

// The columns of the search, in this order; the keyword fields 1..10 are
// the columns 1..10.
const char* const kReviewColumns[] = {
    "parentid", "rctitle", "title", "placenames", "txxxmsg", "progress", "gzhj", "sytime", "xqjl", "remarck",
    "text5", "text1", "text2", "text3", "text4", "startdtime", "enddtime", "id", "existfile", "tasklevel",
    "isalarm", "activelevel", "gzyxj", "wprnum", "styletype", "Achievetime", "updatetime"};
constexpr int kColumnCount = int(sizeof(kReviewColumns) / sizeof(kReviewColumns[0]));
enum ReviewColumn {
    cParent, cTitle, cGoal, cLabels, cStatus, cProgress, cEnv, cTime, cEnergy, cNotes, cSummary,
    cText1, cText2, cText3, cText4, cStart, cDue, cId, cFile, cLevel, cAlarm, cActive, cRank, cDelegates,
    cStyle, cDone, cUpdated
};

// The time columns of 开始时间 .. 提醒时间.
const char* const kTimeColumns[] = {"startdtime", "enddtime", "inserttime", "updatetime", "Achievetime", "alarmdate"};

// The text of a cell as the list shows it: a real with up to 15 digits, a
// blob's bytes as UTF-8.
QString cellText(const SqlCursor& c, int column)
{
    switch (c.type(column)) {
    case SQLITE_NULL: return QString();
    case SQLITE_TEXT: return c.text(column);
    case SQLITE_INTEGER: return QString::number(c.integer(column));
    case SQLITE_FLOAT: return QString::number(c.realOr(column, 0), 'g', 15);
    default: return QString::fromUtf8(c.bytes(column));
    }
}

int toIntOr(const SqlCursor& c, int column, int def)
{
    if (c.isInteger(column)) return int(c.integer(column));
    if (c.isNull(column)) return def;
    bool ok = false;
    const int n = cellText(c, column).trimmed().toInt(&ok);
    return ok ? n : def;
}

bool isTrueValue(const SqlCursor& c, int column)
{
    if (c.isInteger(column)) return c.integer(column) != 0;
    if (c.isNull(column)) return false;
    const QString t = cellText(c, column).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

// The first chars characters of a stored moment ("yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm"): the common shape by its fields, any other through
// DbTime; empty for no date.
QString storedMomentText(const SqlCursor& c, int column, qsizetype chars, const QString& format)
{
    if (c.isText(column)) {
        const QByteArrayView b = c.utf8(column);
        StoredMoment::Fields f;
        if (StoredMoment::read(b, f)) return QString::fromLatin1(b.first(chars));
    }
    const QDateTime dt = c.moment(column);
    return dt.isValid() ? dt.toString(format) : QString();
}

// The keyword as a LIKE pattern of "contains", its wildcards escaped.
QString containsPattern(const QString& keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    for (QChar c : keyword) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString typeName(int styleId)
{
    for (const CalendarType& s : Account().calendarStyles)
        if (s.id == styleId) return s.name;
    return QString();
}

// Tasks read a slice of this many ids at a time: a few hundredths of a
// second of reading at most.
constexpr qint64 kSliceIds = 2000;

void readHit(const SqlCursor& q, ReviewHit& hit)
{
    TaskRow& t = hit.row;
    t.subject = cellText(q, cTitle);
    t.id = toIntOr(q, cId, 0);
    t.parentId = toIntOr(q, cParent, 0);
    t.dueText = storedMomentText(q, cDue, 10, QStringLiteral("yyyy-MM-dd"));
    t.startText = storedMomentText(q, cStart, 10, QStringLiteral("yyyy-MM-dd"));
    t.modifiedText = storedMomentText(q, cUpdated, 16, QStringLiteral("yyyy-MM-dd HH:mm"));
    t.importance = toIntOr(q, cLevel, -1);
    t.progress = toIntOr(q, cProgress, 0);
    t.delegateCount = toIntOr(q, cDelegates, 0);
    t.sixPointRank = toIntOr(q, cRank, -1);
    t.status = cellText(q, cStatus);
    t.completionTime = q.moment(cDone);
    t.hasAttachment = isTrueValue(q, cFile);
    t.hasReminder = isTrueValue(q, cAlarm);
    t.hasNotes = !cellText(q, cNotes).trimmed().isEmpty();
    t.repeats = toIntOr(q, cActive, 0) > 0;

    TaskRow& k = hit.kept;
    k.subject = t.subject;
    k.id = t.id;
    k.parentId = t.parentId;
    k.dueText = t.dueText;
    k.importance = t.importance;
    k.progress = t.progress;
    k.delegateCount = t.delegateCount;
    k.sixPointRank = t.sixPointRank;
    k.hasAttachment = t.hasAttachment;
    k.hasReminder = t.hasReminder;
    k.hasNotes = t.hasNotes;
    k.repeats = t.repeats;
    k.status = t.status;
    k.environment = cellText(q, cEnv);
    k.timeNeeded = cellText(q, cTime);
    k.energy = cellText(q, cEnergy);
    k.typeName = typeName(toIntOr(q, cStyle, INT_MIN));
}

// Labels and delegates of the hits from `at` on, all of them tasks of the
// ids [from, to): each in the order the table returns them, looked up by
// the tasks' key.
void addLinks(Database& db, qint64 from, qint64 to, QVector<ReviewHit>& hits, qsizetype at)
{
    QHash<int, qsizetype> position;
    for (qsizetype i = at; i < hits.size(); ++i) position.insert(hits[i].row.id, i);
    {
        SqlCursor l(db, QStringLiteral("select taskid, placename from tasklinkplace where taskid>=? and taskid<?"), {from, to});
        while (l.next()) {
            const auto it = position.constFind(toIntOr(l, 0, 0));
            if (it != position.cend()) hits[*it].kept.labels += cellText(l, 1).trimmed() + ReviewSearch::Separator;
        }
    }
    SqlCursor d(db, QStringLiteral("select a.linkid, u.uname, u.kzfield2 from useraction a, userinfo u "
                                   "where a.flag=1 and a.linkid>=? and a.linkid<? and a.useruid=u.keyid order by a.id"),
                {from, to});
    while (d.next()) {
        const auto it = position.constFind(toIntOr(d, 0, 0));
        if (it == position.cend()) continue;
        const QString name = CryptContactField(cellText(d, 1), QStringLiteral("uname"), cellText(d, 2), true);
        hits[*it].kept.delegateNames += name + ReviewSearch::Separator;
    }
}

} // namespace

ReviewSearch::ReviewSearch(Database& db) : db_(db) {}

const QStringList& ReviewSearch::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("All"),  QStringLiteral("主题"), QStringLiteral("目标"), QStringLiteral("标签"),
        QStringLiteral("状态"), QStringLiteral("完成率"), QStringLiteral("环境"), QStringLiteral("耗时"),
        QStringLiteral("精力"), QStringLiteral("行动备注"), QStringLiteral("总结")};
    return names;
}

const QStringList& ReviewSearch::timeFieldNames()
{
    static const QStringList names = {QString(), QStringLiteral("开始时间"), QStringLiteral("截止时间"),
                                      QStringLiteral("创建时间"), QStringLiteral("修改时间"),
                                      QStringLiteral("完成时间"), QStringLiteral("提醒时间")};
    return names;
}

bool ReviewSearch::run(const ReviewCriteria& criteria, QVector<ReviewHit>& hits, const Progress& progress)
{
    hits.clear();
    stopped_ = false;
    QStringList columns;
    for (const char* c : kReviewColumns) columns << QLatin1String(c);

    // Only fixed column names enter the statement; the slice's ids, the
    // keyword and the dates are bound as numbered parameters.
    QStringList conditions{QStringLiteral("id>=?1 and id<?2")};
    QVariantList params{0, 0};
    auto bind = [&params](const QVariant& value) {
        params << value;
        return QStringLiteral("?%1").arg(params.size());
    };

    if (criteria.timeField >= 1 && criteria.timeField <= 6) {
        const QString column = QLatin1String(kTimeColumns[criteria.timeField - 1]);
        const QString day = QStringLiteral("strftime('%Y-%m-%d', ") + column + QLatin1Char(')');
        if (criteria.from) conditions << day + QStringLiteral(">=") + bind(criteria.from->toString(QStringLiteral("yyyy-MM-dd")));
        if (criteria.to) conditions << day + QStringLiteral("<=") + bind(criteria.to->toString(QStringLiteral("yyyy-MM-dd")));
        if (!criteria.from && !criteria.to) conditions << column + QStringLiteral(" is not null and ") + column + QStringLiteral("<>''");
    }

    const QString keyword = criteria.keyword.trimmed().left(KeywordMaxLength);
    const int field = criteria.field >= 1 && criteria.field <= 10 ? criteria.field : 0;
    if (!keyword.isEmpty()) {
        const QString mark = bind(containsPattern(keyword));
        auto like = [&mark](const QString& column) {
            return QStringLiteral("cast(") + column + QStringLiteral(" as text) like ") + mark + QStringLiteral(" escape '\\'");
        };
        if (field > 0) {
            conditions << like(columns[field]);
        } else {
            QStringList any;
            for (const QString& c : std::as_const(columns)) any << like(c);
            conditions << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
    }

    // A slice of ids at a time, in the order of the table; the due dates
    // put the hits in order at the end (equal dates in the order of ids,
    // as the table's order by gave them).
    const QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from mytask where ") +
                        conditions.join(QStringLiteral(" and "));
    const qint64 first = db_.scalar(QStringLiteral("select min(id) from mytask")).toLongLong();
    const qint64 last = db_.scalar(QStringLiteral("select max(id) from mytask")).toLongLong();
    const int slices = last < first ? 0 : int((last - first) / kSliceIds + 1);

    // LIKE ignores the case of Latin letters; the keyword matches with its case.
    auto matches = [&](const SqlCursor& row) {
        if (keyword.isEmpty()) return true;
        if (field > 0) return cellText(row, field).contains(keyword, Qt::CaseSensitive);
        for (int c = 0; c < kColumnCount; ++c)
            if (cellText(row, c).contains(keyword, Qt::CaseSensitive)) return true;
        return false;
    };

    SqlRowOrder order({true});
    QVector<ReviewHit> found;
    for (int slice = 0; slice < slices; ++slice) {
        if (progress && !progress(slice, slices)) {
            stopped_ = true;
            return false;
        }
        const qint64 from = first + qint64(slice) * kSliceIds, to = from + kSliceIds;
        params[0] = from;
        params[1] = to;
        SqlCursor q(db_, sql, params);
        const qsizetype sliceStart = found.size();
        while (q.next()) {
            if (!matches(q)) continue;
            order.add(q, {cDue});
            ReviewHit& hit = found.emplaceBack();
            readHit(q, hit);
        }
        if (q.failed()) return false;
        if (found.size() > sliceStart) addLinks(db_, from, to, found, sliceStart);
    }
    order.sort(found);
    hits = std::move(found);
    return true;
}
