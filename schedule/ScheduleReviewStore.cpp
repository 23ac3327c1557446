/*
 * Finds the occurrences of rctable that match a search, reads them through a cursor into
 * ScheduleEntry records, and regroups, exports or annotates them. run() takes its statement from
 * occurrencesSql, which narrows by date only; the keyword is matched in memory because labels and
 * type names are not columns of the statement. The grouping and CSV functions are static and work
 * on rows already read, so they need no database. The methods that write put a failing statement's
 * text into error_ and announce the changed records. Labels and contact names travel as one string
 * with Separator after each entry, and group() and csv() rely on that form.
 */
#include "schedule/ScheduleReviewStore.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"

#include <QHash>
#include <climits>

namespace {
// A kzfield2 of "2" marks a name stored as plain text; any other value sends it through
// DecryptHex. The query must select both columns.
QString reviewPlainName(const SqlQuery& q)
{
    const QString v = q.str(QStringLiteral("uname"));
    return q.str(QStringLiteral("kzfield2")) == QLatin1String("2") ? v : DecryptHex(v);
}

QString reviewUnsetCaption() { return QStringLiteral("未设置"); }

// Each value is quoted, so commas and line breaks inside it stay in the field: a"b is written as
// "a""b".
QString reviewCsvField(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}
} // namespace

ScheduleReviewStore::ScheduleReviewStore(Database& db) : db_(db) {}

// The position in this list is the field number of the criteria. run() looks up item n at texts[n
// - 1], so both lists must change together.
const QStringList& ScheduleReviewStore::fieldNames()
{
    static const QStringList names{QStringLiteral("All"),  QStringLiteral("主题"),   QStringLiteral("开始时间"),
                                   QStringLiteral("结束时间"), QStringLiteral("标签"),   QStringLiteral("类型"),
                                   QStringLiteral("重要性"), QStringLiteral("备注"),   QStringLiteral("总结")};
    return names;
}

// The position is the timeField of the criteria, which occurrencesSql maps to a column; the blank
// item falls back to startdate.
const QStringList& ScheduleReviewStore::timeFieldNames()
{
    static const QStringList names{QString(), QStringLiteral("开始时间"), QStringLiteral("截止时间"),
                                   QStringLiteral("提醒时间")};
    return names;
}

// Besides the display, these captions are the group keys of group() and are matched by a keyword
// search over all fields.
QString ScheduleReviewStore::importanceText(int importance)
{
    static const char* const texts[4] = {"重要且紧急", "重要不紧急", "紧急不重要", "不紧急不重要"};
    return importance >= 0 && importance <= 3 ? QString::fromUtf8(texts[importance]) : QString();
}

// Builds the text and fills params in the order of the question marks. A search from 1 to 31 March
// on startdate binds 1 March for >= and 1 April for <, so a moment late on the 31st is still
// found.
QString ScheduleReviewStore::occurrencesSql(const ScheduleReviewCriteria& c, QVariantList& params)
{
    params.clear();
    // The column is one of three fixed names, never a text from the user.
    const QString column = c.timeField == 2   ? QStringLiteral("enddate")
                           : c.timeField == 3 ? QStringLiteral("alarmdate")
                                              : QStringLiteral("startdate");
    // A stored moment's day is on or after a day when its text is >= that
    // day, and on or before a day when its text is < the day after: ranges
    // of the column's index, so a month is read without walking the others.
    QString where;
    if (c.from) {
        where += column + QStringLiteral(">=?");
        params << c.from->toString(QStringLiteral("yyyy-MM-dd"));
    } else if (c.to) {
        where += column + QStringLiteral(">''");
    }
    if (c.to) {
        if (!where.isEmpty()) where += QStringLiteral(" and ");
        where += column + QStringLiteral("<?");
        params << c.to->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (!where.isEmpty()) where = QStringLiteral(" where ") + where;
    // Without a day bound the order falls back to startdate, whichever column was chosen. The id
    // as second key gives rows of the same moment a fixed order.
    const QString order = where.isEmpty() ? QStringLiteral("startdate") : column;
    // run() reads these columns by position: a column added, removed or moved here needs the same
    // change in ReviewOccurrenceColumn.
    return QStringLiteral("select id,rctitle,startdate,enddate,qvtext1,qvtext2,qvtext3,qvtext4,qvtext5,groupid,"
                          "isgroup,rwjindw,tasklevel,styletype,myfield4 from rctable") +
           where + QStringLiteral(" order by ") + order + QStringLiteral(" desc, id desc");
}

namespace {

// The columns of occurrencesSql, in their order.
enum ReviewOccurrenceColumn {
    roId, roTitle, roStart, roEnd, roLabels, roText2, roText3, roRemark, roSummary, roGroup, roInSeries, roProgress,
    roImportance, roStyle, roExtra
};

// Rows read between two reports of progress.
constexpr int kReviewRowsPerReport = 500;

// The cursor form of reviewPlainName: name and kept are the positions of uname and kzfield2 in the
// select list.
QString reviewPlainNameAt(const SqlCursor& c, int name, int kept)
{
    const QString v = c.textOr(name);
    return c.textOr(kept) == QLatin1String("2") ? v : DecryptHex(v);
}

} // namespace

// Matches gather in a local list and reach rows only at the very end, so a stopped or failed
// search leaves rows empty. error_ stays empty after a stop, which is how a caller tells the two
// apart.
bool ScheduleReviewStore::run(const ScheduleReviewCriteria& c, QVector<ScheduleEntry>& rows, const Progress& progress)
{
    rows.clear();
    error_.clear();
    stopped_ = false;
    QVariantList params;
    const QString sql = occurrencesSql(c, params);
    // Every occurrence is read when no day bounds the search: the table's
    // span of ids is how many at most.
    const int total = params.isEmpty() ? int(qMin<qint64>(db_.rowidSpan(QLatin1StringView("rctable")), INT_MAX)) : 0;

    // Labels and contacts of each series met, read by its key once.
    struct SeriesLinks {
        QString labels, contacts;
    };
    // Many occurrences can share a series, so its two lookups run once; a series without labels or
    // contacts is kept too and not asked for again.
    QHash<qint64, SeriesLinks> links;
    bool linksFailed = false;
    // The reference points into the hash and may not survive the next insert. The loop below
    // copies both strings before it asks for another series.
    auto linksOf = [&](qint64 series) -> const SeriesLinks& {
        if (const auto it = links.constFind(series); it != links.cend()) return *it;
        SeriesLinks l;
        SqlCursor labels(db_, QStringLiteral("select placename from rctasklinkplace where taskid=?"), {series});
        while (labels.next()) l.labels += labels.textOr(0).trimmed() + Separator;
        SqlCursor people(db_, QStringLiteral("select ui.uname,ui.kzfield2 from useraction uc,userinfo ui where uc.flag=5 "
                                             "and uc.linkid=? and uc.useruid=ui.keyid order by uc.id"),
                         {series});
        while (people.next()) l.contacts += reviewPlainNameAt(people, 0, 1) + Separator;
        // A failed lookup does not end the loop at once, but it fails the whole search afterwards
        // instead of returning rows with labels missing.
        linksFailed = linksFailed || labels.failed() || people.failed();
        return *links.insert(series, l);
    };

    SqlCursor q(db_, sql, params);
    const QVector<CalendarType>& styles = Account().calendarStyles;
    const QString keyword = c.keyword.trimmed();
    QVector<ScheduleEntry> found;
    for (int read = 0;; ++read) {
        // Asked before the row is fetched, so read counts finished rows, matching or not. With
        // 1200 rows it is told 0, 500 and 1000; the call at 0 allows a stop before the first row.
        if (progress && read % kReviewRowsPerReport == 0 && !progress(read, total)) {
            stopped_ = true;
            return false;
        }
        if (!q.next()) break;
        ScheduleEntry r;
        r.id = int(q.integerOr(roId, 0));
        r.groupId = int(q.integerOr(roGroup, 0));
        r.progress = int(q.integerOr(roProgress, 0));
        // A missing importance becomes -1, for which importanceText is empty, so group() files the
        // row under 未设置.
        r.importance = int(q.integerOr(roImportance, -1));
        r.inSeries = q.flag(roInSeries);
        r.title = q.textOr(roTitle);
        r.text = q.textOr(roRemark);
        r.kind = QStringLiteral("日程");
        r.start = q.moment(roStart);
        r.end = q.moment(roEnd);
        const SeriesLinks& l = linksOf(r.groupId);
        r.labels = l.labels;
        // The occurrence's own label text counts only when the series has no linked labels.
        if (r.labels.isEmpty()) r.labels = q.textOr(roLabels).trimmed();
        r.contacts = l.contacts;
        r.extra = q.textOr(roExtra);
        r.imageIndex = -1;
        const int style = int(q.integerOr(roStyle, 0));
        // The image follows the position of the type in the account's list, not its id. An unknown
        // type leaves imageIndex at -1 and the type name empty.
        for (int i = 0; i < styles.size(); ++i)
            if (styles.at(i).id == style) {
                r.imageIndex = StyleImageBase + i;
                r.typeName = styles.at(i).name;
                break;
            }
        if (!keyword.isEmpty()) {
            QString shownLabels = r.labels;
            // Labels are searched as shown, with blanks between them, so a keyword such as "A B"
            // can match two neighbouring labels.
            shownLabels.replace(Separator, QLatin1Char(' '));
            // Same order as fieldNames() after "All". The two dates are compared as stored text,
            // not in a display format.
            const QStringList texts{r.title,    q.textOr(roStart), q.textOr(roEnd), shownLabels,
                                    q.textOr(roText3), q.textOr(roText2), r.text,     q.textOr(roSummary)};
            bool hit = false;
            if (c.field >= 1 && c.field <= texts.size()) {
                // The match is case-sensitive and looks at this one text.
                hit = texts.at(c.field - 1).contains(keyword);
            } else {
                // With no field chosen, any of the texts may match, and in addition the type's
                // name and the importance caption.
                for (const QString& t : texts) hit = hit || t.contains(keyword);
                hit = hit || r.typeName.contains(keyword) || importanceText(r.importance).contains(keyword);
            }
            if (!hit) continue;
        }
        found.append(r);
    }
    // next() gives false at the end and on an error alike, so the difference is checked here.
    if (q.failed() || linksFailed) {
        error_ = db_.lastError();
        return false;
    }
    rows = std::move(found);
    return true;
}

const QStringList& ScheduleReviewStore::groupNames()
{
    static const QStringList names{QStringLiteral("重要性"), QStringLiteral("标签"), QStringLiteral("类型"),
                                   QStringLiteral("环境"), QStringLiteral("关联人")};
    return names;
}

// A row goes into each group it has a key for: rows labelled A+B and B give group A one row and
// group B two, so the groups may hold more rows than were passed in.
QVector<ScheduleReviewGroup> ScheduleReviewStore::group(const QVector<ScheduleEntry>& rows, GroupKind kind)
{
    QVector<ScheduleReviewGroup> groups;
    // Finds the group by caption or appends it, which keeps the order of first appearance. The
    // reference holds only until the next append, so callers use it at once.
    auto groupNamed = [&groups](const QString& caption) -> ScheduleReviewGroup& {
        for (ScheduleReviewGroup& g : groups)
            if (g.header.title.trimmed() == caption) return g;
        ScheduleReviewGroup g;
        g.header.id = -1;
        g.header.title = caption;
        groups.append(g);
        return groups.last();
    };
    // Created up front so that the four headings appear in fixed order even when no row belongs to
    // them.
    if (kind == ByImportance)
        for (int i = 0; i < 4; ++i) groupNamed(importanceText(i));
    bool unset = false;
    QVector<ScheduleEntry> unsetRows;
    for (const ScheduleEntry& r : rows) {
        QStringList keys;
        switch (kind) {
        case ByImportance:
            keys << importanceText(r.importance);
            break;
        case ByLabels:
        case ByContacts:
            for (const QString& part : (kind == ByLabels ? r.labels : r.contacts).split(Separator)) {
                const QString key = part.trimmed();
                // The text ends with a separator, so the last part is empty and skipped. The
                // contains check keeps a label listed twice from putting the row into its group
                // twice.
                if (!key.isEmpty() && !keys.contains(key)) keys << key;
            }
            break;
        case ByType:
            keys << r.typeName.trimmed();
            break;
        case ByContext:
            keys << r.extra.trimmed();
            break;
        }
        // An importance outside 0..3 and a blank type or context arrive here as empty keys;
        // without this they would open a group with no caption.
        keys.removeAll(QString());
        if (keys.isEmpty()) {
            unset = true;
            unsetRows << r;
            continue;
        }
        for (const QString& k : keys) groupNamed(k).rows << r;
    }
    // Collected apart and put in front at the end, so this heading comes before the four
    // importance headings too.
    if (unset) {
        ScheduleReviewGroup g;
        g.header.id = -1;
        g.header.title = reviewUnsetCaption();
        g.rows = unsetRows;
        groups.prepend(g);
    }
    return groups;
}

// 09:30 is written with its time, 00:00:00 as the bare day, and an invalid moment as an empty
// field.
QString ScheduleReviewStore::csvDate(const QDateTime& moment)
{
    if (!moment.isValid()) return QString();
    if (moment.time() == QTime(0, 0)) return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// "plan" becomes "plan.csv", while "plan.CSV" stays as it is.
QString ScheduleReviewStore::withCsvExtension(const QString& fileName)
{
    return fileName.toLower().endsWith(QLatin1String(".csv")) ? fileName : fileName + QStringLiteral(".csv");
}

// With no progress function the other overload has no way to return nullopt, so the result can be
// dereferenced.
QByteArray ScheduleReviewStore::csv(const QVector<ScheduleEntry>& rows) { return *csv(rows, {}); }

std::optional<QByteArray> ScheduleReviewStore::csv(const QVector<ScheduleEntry>& rows, const std::function<bool(int done)>& progress)
{
    QString text;
    for (const char* caption : {"主题", "开始时间", "结束时间", "重要性", "类型", "标签"})
        text += reviewCsvField(QString::fromUtf8(caption)) + QLatin1Char(',');
    text += QStringLiteral("\r\n");
    int done = 0;
    for (const ScheduleEntry& r : rows) {
        // done counts entries passed, headings included: for three entries progress is told 0, 1
        // and 2.
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        // group() gives headings the id -1, which keeps them out of the file.
        if (r.id <= 0) continue;
        QString labels = r.labels;
        // The separator is a control character; blanks replace it, and the one after the last
        // label is trimmed off.
        labels.replace(Separator, QLatin1Char(' '));
        const QStringList fields{r.title, csvDate(r.start), csvDate(r.end), importanceText(r.importance), r.typeName,
                                 labels.trimmed()};
        QStringList quoted;
        for (const QString& f : fields) quoted << reviewCsvField(f);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return Gbk::encode(text);
}

// Also false when the statement fails; remark and summary are then left untouched.
bool ScheduleReviewStore::readNotes(qint64 occurrenceId, QString& remark, QString& summary)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select qvtext4,qvtext5 from rctable where id=?"), {occurrenceId}) || q.eof())
        return false;
    remark = q.str(QStringLiteral("qvtext4"));
    summary = q.str(QStringLiteral("qvtext5"));
    return true;
}

bool ScheduleReviewStore::saveNotes(qint64 occurrenceId, const QString& remark, const QString& summary)
{
    error_.clear();
    Transaction t(db_);
    // Reads the error text while the transaction object still exists; each return through here
    // leaves before the commit.
    auto fail = [this] {
        error_ = db_.lastError();
        return false;
    };
    if (!db_.exec(QStringLiteral("update rctable set qvtext4=?,qvtext5=? where id=?"), {remark, summary, occurrenceId}))
        return fail();
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrenceId, ChangeKind::Updated);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select groupid from rctable where id=?"), {occurrenceId})) return fail();
    // An occurrence that no longer exists counts as having no series, so the series part is
    // skipped.
    const qint64 series = q.eof() ? 0 : q.toInt64(QStringLiteral("groupid"));
    if (series > 0) {
        if (!RunSql(q, QStringLiteral("select count(*) as n from rctable where groupid=?"), {series})) return fail();
        // With two occurrences the series row stays as it was, with three it takes the texts as
        // well. The other occurrences in rctable are not changed.
        if (q.toInt(QStringLiteral("n")) > 2) {
            if (!db_.exec(QStringLiteral("update rcmytask set remarck=?,text5=? where id=?"), {remark, summary, series}))
                return fail();
            ChangeNotices::announce(RecordKind::ScheduleItem, series, ChangeKind::Updated);
        }
    }
    if (!t.commit()) return fail();
    return true;
}

// The join drops links whose userinfo row is gone. A failed statement gives an empty list, the
// same as a series without contacts.
QVector<ScheduleReviewContact> ScheduleReviewStore::contacts(qint64 seriesId)
{
    QVector<ScheduleReviewContact> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select uc.useruid,ui.uname,ui.uxb,ui.kzfield2 from useraction uc,userinfo ui "
                                  "where uc.flag=5 and uc.linkid=? and uc.useruid=ui.keyid order by uc.id"),
                {seriesId}))
        return out;
    for (; !q.eof(); q.next()) {
        ScheduleReviewContact c;
        c.keyid = q.toInt64(QStringLiteral("useruid"));
        c.name = reviewPlainName(q);
        const QString sex = q.str(QStringLiteral("uxb")).trimmed();
        // Anything but the two known values, blank included, gets the neutral image 2.
        c.image = sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : 2;
        out << c;
    }
    return out;
}

// Deletes the old links and inserts one row for each key, so a contact that stays linked gets a
// new row with a new createdate. An empty list just removes the links.
bool ScheduleReviewStore::setContacts(qint64 seriesId, const QString& title, const QVector<qint64>& keyids)
{
    error_.clear();
    Transaction t(db_);
    auto fail = [this] {
        error_ = db_.lastError();
        return false;
    };
    if (!db_.exec(QStringLiteral("delete from useraction where flag=5 and linkid=?"), {seriesId})) return fail();
    for (qint64 k : keyids)
        if (!db_.exec(QStringLiteral("insert into useraction (useruid,titlemsg,typestr,createdate,linkid,flag) "
                                     "values (?,?,?,?,?,5)"),
                      {k, title.trimmed(), QStringLiteral("日程"), DbTime::toDb(Clock::now()), seriesId}))
            return fail();
    // One notice for the series covers the whole exchange of links.
    ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Updated);
    if (!t.commit()) return fail();
    return true;
}

// One statement, so no transaction is opened. A link that was not there is no error, and the
// series is announced all the same.
bool ScheduleReviewStore::removeContact(qint64 seriesId, qint64 keyid)
{
    error_.clear();
    if (!db_.exec(QStringLiteral("delete from useraction where flag=5 and useruid=? and linkid=?"), {keyid, seriesId})) {
        error_ = db_.lastError();
        return false;
    }
    ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Updated);
    return true;
}
