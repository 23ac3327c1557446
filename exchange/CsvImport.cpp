#include "exchange/CsvImport.h"

#include "core/ChangeNotices.h"
#include "core/CsvValues.h"
#include "core/RepeatRule.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <QSet>

namespace {

enum class ImportColumnType { Integer, Real, Text };

// The table's columns (lower case) with their declared types.
QHash<QString, ImportColumnType> ImportColumnTypes(Database& db, const QString& table)
{
    QHash<QString, ImportColumnType> out;
    // The table name is one of the three import tables, never data.
    SqlCursor c(db, QStringLiteral("pragma table_info(") + table + QLatin1Char(')'));
    const int cName = c.column(QLatin1StringView("name")), cType = c.column(QLatin1StringView("type"));
    while (c.next()) {
        const QString type = c.textOr(cType).toLower();
        ImportColumnType t = ImportColumnType::Text;
        if (type.contains(QLatin1String("int"))) t = ImportColumnType::Integer;
        else if (type.contains(QLatin1String("real")) || type.contains(QLatin1String("double")) ||
                 type.contains(QLatin1String("float")))
            t = ImportColumnType::Real;
        out.insert(c.textOr(cName).toLower(), t);
    }
    return out;
}

// The values of one row, in the order first set; a later set replaces.
class ImportValues {
public:
    void set(const QString& column, const QVariant& value)
    {
        const QString c = column.toLower();
        if (!values_.contains(c)) order_ << c;
        values_.insert(c, value);
    }
    QVariant get(const QString& column) const { return values_.value(column.toLower()); }
    QString text(const QString& column) const { return get(column).toString(); }
    const QStringList& order() const { return order_; }

private:
    QStringList order_;
    QHash<QString, QVariant> values_;
};

// A moment built from a day column and a time column of the file.
struct ImportMoment {
    QDateTime day;
    QTime time;
    bool given = false;
    QVariant value() const
    {
        if (!day.isValid()) return QVariant();
        return DbTime::toDb(time.isValid() ? QDateTime(day.date(), time) : day);
    }
    QDateTime moment() const { return !day.isValid() ? QDateTime() : time.isValid() ? QDateTime(day.date(), time) : day; }
};

const char* ImportKindWord(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return "人脉";
    case ImportMode::Tasks: return "任务";
    case ImportMode::Schedule: return "日程";
    }
    return "";
}

RecordKind ImportRecordKind(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return RecordKind::Contact;
    case ImportMode::Tasks: return RecordKind::Task;
    case ImportMode::Schedule: return RecordKind::ScheduleOccurrence;
    }
    return RecordKind::Task;
}

} // namespace

CsvImport::CsvImport(Database& db, ImportMode mode) : db_(db), mode_(mode) {}

QString CsvImport::tableOf(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return QStringLiteral("userinfo");
    case ImportMode::Tasks: return QStringLiteral("mytask");
    case ImportMode::Schedule: return QStringLiteral("rctable");
    }
    return {};
}

QList<ImportRow> CsvImport::rowsOf(const QList<CsvReader::Record>& records, const QStringList& targets, int keyColumn,
                                   int endDateColumn, int endTimeColumn, QList<ImportNote>* skipped)
{
    QList<ImportRow> out;
    for (const CsvReader::Record& r : records) {
        if (r.unclosed) {
            if (skipped) skipped->append({r.line, QStringLiteral("引号没有配对")});
            continue;
        }
        ImportRow row;
        row.line = r.line;
        auto field = [&r](int column) -> std::optional<QString> {
            if (column < 0 || column >= r.fields.size()) return std::nullopt;
            return r.fields[column].trimmed();
        };
        row.key = field(keyColumn);
        row.endDate = field(endDateColumn);
        row.endTime = field(endTimeColumn);
        for (int i = 0; i < targets.size() && i < r.fields.size(); ++i) {
            const QString target = targets[i].trimmed();
            const QString value = r.fields[i].trimmed();
            if (!target.isEmpty() && !value.isEmpty()) row.values.append({target, value});
        }
        out.append(row);
    }
    return out;
}

QString CsvImport::resultText(ImportMode mode, const ImportReport& report)
{
    if (report.cancelled) return QStringLiteral("导入已取消，没有导入任何记录。");
    if (!report.ok) return QStringLiteral("导入失败！");
    QString s = QStringLiteral("共导入 %1 条%2记录").arg(report.imported).arg(QString::fromUtf8(ImportKindWord(mode)));
    if (!report.skipped.isEmpty()) s += QStringLiteral("，跳过 %1 条").arg(report.skipped.size());
    QList<ImportNote> lines = report.skipped + report.notes;
    std::stable_sort(lines.begin(), lines.end(), [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    for (const ImportNote& n : lines) s += QStringLiteral("\n第 %1 行：%2").arg(n.line).arg(n.text);
    return s;
}

ImportReport CsvImport::run(const QList<ImportRow>& rows, const std::function<bool(int done)>& progress)
{
    ImportReport report;
    const QString table = tableOf(mode_);
    const QHash<QString, ImportColumnType> types = ImportColumnTypes(db_, table);
    if (types.isEmpty()) {
        report.ok = false;
        return report;
    }
    const QString keyName = mode_ == ImportMode::Contacts ? QStringLiteral("keyid") : QStringLiteral("id");
    const QDateTime now = Clock::now();
    Transaction tx(db_);
    if (!tx.isActive()) {
        report.ok = false;
        return report;
    }
    SqlQuery q(&db_);

    // Contacts: the receiving group and its level (a group that is gone
    // gives the top level).
    qint64 group = 0;
    int groupLevel = 0;
    if (mode_ == ImportMode::Contacts && parentGroup > 0) {
        SqlCursor c(db_, QStringLiteral("select nodelevel from userinfo where keyid=? and nodetype<>2"), {parentGroup});
        if (c.next()) {
            group = parentGroup;
            groupLevel = int(c.integerOr(0, 0));
        }
    }

    QList<QPair<qint64, ChangeKind>> written;
    int done = 0;
    for (const ImportRow& row : rows) {
        if (progress && !progress(done)) {
            report.cancelled = true;
            report.ok = false;
            return report;
        }
        ++done;
        auto skip = [&report, &row](const QString& why) { report.skipped.append({row.line, why}); };
        auto note = [&report, &row](const QString& caption, const QString& value) {
            report.notes.append({row.line, QStringLiteral("“%1”无法识别为%2，未导入此项").arg(value, caption)});
        };
        if (!row.key) {
            skip(QStringLiteral("缺少关键字段"));
            continue;
        }
        const QString key = *row.key;
        if (mode_ != ImportMode::Contacts && key.isEmpty()) {
            skip(QStringLiteral("主题为空"));
            continue;
        }

        // The row that already exists.
        qint64 existing = 0;
        if (duplicates != DuplicateRule::Allow) {
            QString sql;
            QVariantList params{key};
            if (mode_ == ImportMode::Contacts) {
                sql = QStringLiteral("select keyid from userinfo where uname=? and nodetype=2 order by keyid limit 1");
            } else if (mode_ == ImportMode::Schedule) {
                if (!row.endDate || row.endDate->isEmpty()) {
                    skip(QStringLiteral("没有结束日期"));
                    continue;
                }
                QString text = *row.endDate;
                if (row.endTime && !row.endTime->isEmpty()) text += QLatin1Char(' ') + *row.endTime;
                QDateTime end = CsvValues::dateTime(text);
                if (!end.isValid() && row.endTime && !row.endTime->isEmpty()) {
                    // A date written with its time column apart from it.
                    const QDateTime day = CsvValues::dateTime(*row.endDate);
                    const QTime time = CsvValues::time(*row.endTime);
                    if (day.isValid() && time.isValid()) end = QDateTime(day.date(), time);
                }
                if (!end.isValid()) {
                    skip(QStringLiteral("结束日期“%1”无法识别").arg(text));
                    continue;
                }
                sql = QStringLiteral("select id from rctable where rctitle=? and strftime('%Y-%m-%d %H:%M:%S',enddate)=? "
                                     "order by id limit 1");
                params << end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (!row.endDate) {
                sql = QStringLiteral("select id from mytask where rctitle=? order by id limit 1");
            } else {
                if (row.endDate->isEmpty()) {
                    skip(QStringLiteral("没有结束日期"));
                    continue;
                }
                const QDateTime end = CsvValues::dateTime(*row.endDate);
                if (!end.isValid()) {
                    skip(QStringLiteral("结束日期“%1”无法识别").arg(*row.endDate));
                    continue;
                }
                sql = QStringLiteral("select id from mytask where rctitle=? and strftime('%Y-%m-%d',enddtime)=? "
                                     "order by id limit 1");
                params << end.toString(QStringLiteral("yyyy-MM-dd"));
            }
            SqlCursor c(db_, sql, params);
            if (c.failed()) {
                report = ImportReport{};
                report.ok = false;
                return report;
            }
            if (c.next()) existing = c.integer(0);
            if (existing > 0 && duplicates == DuplicateRule::Skip) {
                skip(QStringLiteral("重复项目"));
                continue;
            }
        }

        ImportValues v;
        v.set(QStringLiteral("updatetime"), DbTime::toDb(now));
        switch (mode_) {
        case ImportMode::Contacts:
            v.set(QStringLiteral("nodelevel"), groupLevel + 1);
            v.set(QStringLiteral("nodeindex"), 0);
            v.set(QStringLiteral("nodetype"), 2);
            v.set(QStringLiteral("kzfield2"), QStringLiteral("2"));
            v.set(QStringLiteral("nodeparentkey"), group);
            break;
        case ImportMode::Tasks:
            v.set(QStringLiteral("parentid"), 0);
            v.set(QStringLiteral("nodelevel"), 0);
            if (!existing) v.set(QStringLiteral("inserttime"), DbTime::toDb(now));
            break;
        case ImportMode::Schedule: break;
        }

        // The columns, in the file's order.
        bool solarBirthday = false, solarAnniversary = false;
        ImportMoment start, end, alarm;
        std::optional<bool> alarmOn;
        int taskProgress = 0;
        for (const auto& [target, text] : row.values) {
            const QString t = target.toLower();
            ImportMoment* moment = nullptr;
            bool timePart = false;
            if (mode_ == ImportMode::Contacts) {
                if (t == QLatin1String("glrq") || t == QLatin1String("ujhjnr")) {
                    const QDateTime d = CsvValues::dateTime(text);
                    if (!d.isValid()) {
                        note(t == QLatin1String("glrq") ? QStringLiteral("阳历生日") : QStringLiteral("阳历婚纪念日"), text);
                        continue;
                    }
                    const bool birthday = t == QLatin1String("glrq");
                    v.set(birthday ? QStringLiteral("udtfmt") : QStringLiteral("jnrfmt"), QStringLiteral("阳历"));
                    v.set(t, DbTime::toDb(QDateTime(d.date(), QTime(0, 0))));
                    (birthday ? solarBirthday : solarAnniversary) = true;
                    continue;
                }
                if (t == QLatin1String("uhsr") || t == QLatin1String("jnrylrq")) {
                    const bool birthday = t == QLatin1String("uhsr");
                    if (birthday ? solarBirthday : solarAnniversary) continue;
                    v.set(birthday ? QStringLiteral("udtfmt") : QStringLiteral("jnrfmt"), QStringLiteral("阴历"));
                    v.set(t, text);
                    continue;
                }
            } else {
                const bool tasks = mode_ == ImportMode::Tasks;
                if (t == (tasks ? QLatin1String("startdtime") : QLatin1String("startdate"))) moment = &start;
                else if (t == (tasks ? QLatin1String("enddtime") : QLatin1String("enddate"))) moment = &end;
                else if (t == QLatin1String("alarmdate")) moment = &alarm;
                else if (!tasks && t == QLatin1String("starttime")) moment = &start, timePart = true;
                else if (!tasks && t == QLatin1String("endtime")) moment = &end, timePart = true;
                else if (t == QLatin1String("alarmtime")) moment = &alarm, timePart = true;
            }
            if (moment) {
                if (timePart) {
                    const QTime time = CsvValues::time(text);
                    if (!time.isValid()) {
                        note(QStringLiteral("时间"), text);
                        continue;
                    }
                    moment->time = time;
                } else {
                    const QDateTime d = CsvValues::dateTime(text);
                    if (!d.isValid()) {
                        note(QStringLiteral("日期"), text);
                        continue;
                    }
                    moment->day = d;
                    // A time given with the date counts unless a time column follows.
                    if (d.time() != QTime(0, 0) && !moment->time.isValid()) moment->time = d.time();
                }
                moment->given = true;
                continue;
            }
            if (mode_ != ImportMode::Contacts && (t == QLatin1String("isalarm") || t == QLatin1String("isqtsj"))) {
                const std::optional<bool> on = CsvValues::yesNo(text);
                if (!on) {
                    note(QStringLiteral("是或否"), text);
                    continue;
                }
                v.set(t, *on ? 1 : 0);
                if (t == QLatin1String("isalarm")) alarmOn = *on;
                continue;
            }
            if (mode_ == ImportMode::Tasks && t == QLatin1String("progress")) {
                const std::optional<int> p = CsvValues::percent(text);
                if (!p) {
                    note(QStringLiteral("完成百分比"), text);
                    continue;
                }
                taskProgress = *p;
                v.set(t, *p);
                continue;
            }
            const auto type = types.constFind(t);
            if (type == types.constEnd()) continue; // no such column
            switch (*type) {
            case ImportColumnType::Integer:
                if (const std::optional<qint64> n = CsvValues::integer(text)) v.set(t, *n);
                else note(QStringLiteral("整数"), text);
                break;
            case ImportColumnType::Real:
                if (const std::optional<double> n = CsvValues::number(text)) v.set(t, *n);
                else note(QStringLiteral("数字"), text);
                break;
            case ImportColumnType::Text: v.set(t, text); break;
            }
        }

        // After the columns.
        if (mode_ == ImportMode::Contacts) {
            QString name = v.text(QStringLiteral("uname"));
            if (name.isEmpty()) name = v.text(QStringLiteral("text30")) + v.text(QStringLiteral("text44"));
            if (name.isEmpty()) name = QStringLiteral("无姓名");
            v.set(QStringLiteral("uname"), name);
            v.set(QStringLiteral("kzfield1"), PinyinInitials(name).toUpper());
            if (Gbk::byteLength(name) > 2) {
                const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
                if (v.text(QStringLiteral("text30")).isEmpty()) v.set(QStringLiteral("text30"), name.left(first));
                if (v.text(QStringLiteral("text44")).isEmpty()) v.set(QStringLiteral("text44"), name.mid(first));
            }
        } else {
            const bool tasks = mode_ == ImportMode::Tasks;
            if (start.given) v.set(tasks ? QStringLiteral("startdtime") : QStringLiteral("startdate"), start.value());
            if (end.given) v.set(tasks ? QStringLiteral("enddtime") : QStringLiteral("enddate"), end.value());
            if (alarm.given) v.set(QStringLiteral("alarmdate"), alarm.value());
            // A reminder already past is not shown again (as the editor saves it).
            if (!tasks && alarm.moment().isValid()) v.set(QStringLiteral("gqwtx"), alarm.moment() < now ? 1 : 0);
        }

        // The write: only columns the table has; names are the table's own.
        QStringList columns;
        QVariantList params;
        for (const QString& c : v.order()) {
            if (!types.contains(c)) continue;
            columns << QLatin1Char('[') + c + QLatin1Char(']');
            params << v.get(c);
        }
        bool ok;
        qint64 id = existing;
        if (existing > 0) {
            QStringList sets;
            for (const QString& c : columns) sets << c + QStringLiteral("=?");
            params << existing;
            ok = RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                               QStringLiteral(" where ") + keyName + QStringLiteral("=?"),
                        params);
        } else {
            ok = RunSql(q, QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                               QStringLiteral(") values (") + QStringLiteral("?,").repeated(columns.size()).chopped(1) +
                               QLatin1Char(')'),
                        params);
            if (ok) id = db_.lastInsertId();
        }
        if (ok && mode_ == ImportMode::Tasks && alarmOn) {
            // Reminder rows, as the task editor writes them: without them
            // the reminder never comes.
            TaskReminderPlan plan;
            plan.taskId = id;
            plan.subject = v.text(QStringLiteral("rctitle")).isEmpty() ? key : v.text(QStringLiteral("rctitle"));
            plan.progress = taskProgress;
            plan.alarmOn = *alarmOn && alarm.moment().isValid();
            plan.alarmAt = alarm.moment();
            plan.taskStart = start.moment().date();
            ok = RebuildTaskReminders(db_, plan);
        }
        if (!ok) {
            // All or nothing: the transaction rolls back when it goes.
            report = ImportReport{};
            report.ok = false;
            return report;
        }
        written.append({id, existing > 0 ? ChangeKind::Updated : ChangeKind::Inserted});
        ++report.imported;
    }
    if (progress && !progress(done)) {
        report.cancelled = true;
        report.ok = false;
        return report;
    }
    // One batch: the views take the import's rows in one refresh.
    ChangeNotices::announceBatch(ImportRecordKind(mode_), written);
    if (!tx.commit()) {
        report = ImportReport{};
        report.ok = false;
    }
    return report;
}
