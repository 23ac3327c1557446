#include "tasks/ReviewSearch.h"

#include "core/AccountState.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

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

QString cellText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

int toIntOr(const QVariant& v, int def)
{
    if (!v.isValid() || v.isNull()) return def;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toInt();
    bool ok = false;
    const int n = cellText(v).trimmed().toInt(&ok);
    return ok ? n : def;
}

bool isTrueValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong() != 0;
    const QString t = cellText(v).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

QString storedDayText(const QVariant& v)
{
    const QDateTime dt = DbTime::fromDb(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : QString();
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
    for (const CalendarType& s : Account().CalendarStyles)
        if (s.id == styleId) return s.name;
    return QString();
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

bool ReviewSearch::run(const ReviewCriteria& criteria, QVector<ReviewHit>& hits)
{
    hits.clear();
    QStringList columns;
    for (const char* c : kReviewColumns) columns << QLatin1String(c);

    // Only fixed column names enter the statement; the keyword and the
    // dates are bound as numbered parameters.
    QStringList conditions;
    QVariantList params;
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

    QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from mytask");
    if (!conditions.isEmpty()) sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by enddtime desc");

    SqlQuery q(&db_);
    if (!RunSql(q, sql, params)) return false;

    // LIKE ignores the case of Latin letters; the keyword matches with its case.
    auto matches = [&](const SqlQuery& row) {
        if (keyword.isEmpty()) return true;
        if (field > 0) return cellText(row.value(field)).contains(keyword, Qt::CaseSensitive);
        for (int c = 0; c < kColumnCount; ++c)
            if (cellText(row.value(c)).contains(keyword, Qt::CaseSensitive)) return true;
        return false;
    };

    QVector<int> ids;
    for (; !q.eof(); q.next()) {
        if (!matches(q)) continue;
        ReviewHit hit;
        TaskRow& t = hit.row;
        t.Subject = cellText(q.value(cTitle));
        t.Id = toIntOr(q.value(cId), 0);
        t.ParentId = toIntOr(q.value(cParent), 0);
        t.DueText = storedDayText(q.value(cDue));
        t.StartText = storedDayText(q.value(cStart));
        const QDateTime updated = DbTime::fromDb(q.value(cUpdated));
        t.ModifiedText = updated.isValid() ? updated.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        t.Importance = toIntOr(q.value(cLevel), -1);
        t.Progress = toIntOr(q.value(cProgress), 0);
        t.DelegateCount = toIntOr(q.value(cDelegates), 0);
        t.SixPointRank = toIntOr(q.value(cRank), -1);
        t.Status = cellText(q.value(cStatus));
        t.CompletionTime = DbTime::fromDb(q.value(cDone));
        t.HasAttachment = isTrueValue(q.value(cFile));
        t.HasReminder = isTrueValue(q.value(cAlarm));
        t.HasNotes = !cellText(q.value(cNotes)).trimmed().isEmpty();
        t.Repeats = toIntOr(q.value(cActive), 0) > 0;

        TaskRow& k = hit.kept;
        k.Subject = t.Subject;
        k.Id = t.Id;
        k.ParentId = t.ParentId;
        k.DueText = t.DueText;
        k.Importance = t.Importance;
        k.Progress = t.Progress;
        k.DelegateCount = t.DelegateCount;
        k.SixPointRank = t.SixPointRank;
        k.HasAttachment = t.HasAttachment;
        k.HasReminder = t.HasReminder;
        k.HasNotes = t.HasNotes;
        k.Repeats = t.Repeats;
        k.Status = t.Status;
        k.Environment = cellText(q.value(cEnv));
        k.TimeNeeded = cellText(q.value(cTime));
        k.Energy = cellText(q.value(cEnergy));
        k.TypeName = typeName(toIntOr(q.value(cStyle), INT_MIN));
        hits.append(std::move(hit));
        ids.append(t.Id);
    }
    if (hits.isEmpty()) return true;

    // Labels and delegates of the found tasks, each in the order the table
    // returns them.
    QHash<int, int> position;
    for (int i = 0; i < ids.size(); ++i) position.insert(ids[i], i);
    SqlQuery l(&db_);
    if (RunSql(l, QStringLiteral("select taskid, placename from tasklinkplace"))) {
        for (; !l.eof(); l.next()) {
            const auto it = position.constFind(toIntOr(l.value(0), 0));
            if (it != position.cend()) hits[*it].kept.Labels += cellText(l.value(1)).trimmed() + Separator;
        }
    }
    SqlQuery d(&db_);
    if (RunSql(d, QStringLiteral("select a.linkid, u.uname, u.kzfield2 from useraction a, userinfo u "
                                 "where a.flag=1 and a.useruid=u.keyid order by a.id"))) {
        for (; !d.eof(); d.next()) {
            const auto it = position.constFind(toIntOr(d.value(0), 0));
            if (it == position.cend()) continue;
            const QString name = CryptContactField(cellText(d.value(1)), QStringLiteral("uname"), cellText(d.value(2)), true);
            hits[*it].kept.DelegateNames += name + Separator;
        }
    }
    return true;
}
