#include "exchange/CsvImport.h"
#include "exchange/ImportKeyIndex.h"
#include "exchange/ImportKeyRead.h"

#include "core/ChangeNotices.h"
#include "core/CsvValues.h"
#include "core/RepeatRule.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DirtyPages.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <algorithm>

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
    QDate day;
    QTime time;
    bool given = false;
    QVariant value() const
    {
        if (!day.isValid()) return QVariant();
        return DbTime::toText(day, time.isValid() ? time : QTime(0, 0));
    }
    QDateTime moment() const { return !day.isValid() ? QDateTime() : QDateTime(day, time.isValid() ? time : QTime(0, 0)); }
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

// A statement of the import and the columns it writes.
struct ImportStatement {
    QStringList columns;
    QString sql;
};

} // namespace

// What the import keeps from its start to its commit.
struct CsvImport::State {
    QHash<QString, ImportColumnType> types;
    QDateTime now;
    QString nowText; // as stored
    qint64 group = 0;
    int groupLevel = 0;
    // The rows that exist (and those written so far), by their key: the
    // first row's id. Contacts by name; tasks by subject and by subject
    // and due day; schedule items by subject and end moment.
    ImportKeyIndex byKey;
    ImportKeyIndex bySubject;
    // Whether the keys of the rows that existed were read into each.
    bool keysRead = false;
    bool subjectsRead = false;
    QList<QPair<qint64, ChangeKind>> written;
    std::optional<SqlQuery> q; // the statements of every row
    ImportStatement insert, update;
};

namespace {

// The key of a subject with a day or moment (a character no title holds
// between them).
QByteArray ImportKeyOf(const QString& subject, const QString& when)
{
    return (subject.trimmed() + QChar(0x1F) + when).toUtf8();
}

} // namespace

CsvImport::CsvImport(Database& db, ImportMode mode) : db_(db), mode_(mode) {}

CsvImport::~CsvImport() = default;

QString CsvImport::tableOf(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return QStringLiteral("userinfo");
    case ImportMode::Tasks: return QStringLiteral("mytask");
    case ImportMode::Schedule: return QStringLiteral("rctable");
    }
    return {};
}

ImportRow CsvImport::rowOf(const CsvReader::Record& r, const Columns& columns)
{
    ImportRow row;
    row.line = r.line;
    auto field = [&r](int column) -> std::optional<QString> {
        if (column < 0 || column >= r.fields.size()) return std::nullopt;
        return r.fields[column].trimmed();
    };
    row.key = field(columns.key);
    row.endDate = field(columns.endDate);
    row.endTime = field(columns.endTime);
    const qsizetype n = qMin(columns.targets.size(), r.fields.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& target = columns.targets[i];
        const QString& value = r.fields[i];
        if (!target.isEmpty() && !value.trimmed().isEmpty()) row.values.append({target, value});
    }
    return row;
}

QString CsvImport::summaryText(ImportMode mode, const ImportReport& report)
{
    if (report.cancelled) return QStringLiteral("导入已取消，没有导入任何记录。");
    if (!report.ok) return QStringLiteral("导入失败！");
    QString s = QStringLiteral("共导入 %1 条%2记录").arg(report.imported).arg(QString::fromUtf8(ImportKindWord(mode)));
    if (!report.skipped.isEmpty()) s += QStringLiteral("，跳过 %1 条").arg(report.skipped.size());
    return s;
}

ImportReport CsvImport::runFile(QWidget* parent, const QString& path, const CsvImportRun::Progress& progress)
{
    for (QString& t : columns.targets) t = t.trimmed().toLower();
    // Tasks are looked up by subject and due day where the file has a due
    // column (a row too short to reach it, by subject alone).
    lookUpByDue_ = columns.endDate >= 0;
    lookUpBySubject_ = !lookUpByDue_;
    return CsvImportRun::run(parent, db_, path, *this, progress);
}

ImportReport CsvImport::run(const QList<ImportRow>& rows, const std::function<bool(int done)>& progress)
{
    ImportReport report;
    auto failed = [&report](bool cancelled) {
        report = ImportReport{};
        report.ok = false;
        report.cancelled = cancelled;
        return report;
    };
    lookUpByDue_ = std::any_of(rows.cbegin(), rows.cend(), [](const ImportRow& r) { return bool(r.endDate); });
    lookUpBySubject_ = std::any_of(rows.cbegin(), rows.cend(), [](const ImportRow& r) { return !r.endDate; });
    Transaction tx(db_);
    if (!tx.isActive() || !begin(report)) return failed(false);
    int done = 0;
    // Written pages go to the file now and then, as in a file's run.
    DirtyPagePacer pages(db_);
    for (const ImportRow& row : rows) {
        if (progress && !progress(done)) return failed(true);
        ++done;
        if (!add(row, report)) return failed(false);
        pages.rowDone();
    }
    if (progress && !progress(done)) return failed(true);
    if (!end(report) || !tx.commit()) return failed(false);
    return report;
}

bool CsvImport::begin(ImportReport&)
{
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.types = ImportColumnTypes(db_, tableOf(mode_));
    if (s.types.isEmpty()) return false;
    s.now = Clock::now();
    s.nowText = DbTime::toText(s.now);
    s.q.emplace(&db_);
    // Contacts: the receiving group and its level (a group that is gone
    // gives the top level).
    if (mode_ == ImportMode::Contacts && parentGroup > 0) {
        SqlCursor c(db_, QStringLiteral("select nodelevel from userinfo where keyid=? and nodetype<>2"), {parentGroup});
        if (c.next()) {
            s.group = parentGroup;
            s.groupLevel = int(c.integerOr(0, 0));
        }
    }
    // The keys of the rows that exist, of the kind the rows will look up
    // (tasks: by subject and due day when the file has a due column, else by
    // subject); the other kind is read when a row first asks for it.
    if (duplicates != DuplicateRule::Allow) {
        if ((mode_ != ImportMode::Tasks || lookUpByDue_) && !readKeys(ImportKeyKind::Keys, s.byKey)) return false;
        s.keysRead = mode_ != ImportMode::Tasks || lookUpByDue_;
        if (mode_ == ImportMode::Tasks && lookUpBySubject_ && !readKeys(ImportKeyKind::Subjects, s.bySubject))
            return false;
        s.subjectsRead = lookUpBySubject_;
    }
    return true;
}

bool CsvImport::readKeys(ImportKeyKind kind, ImportKeyIndex& index)
{
    const auto stillWantedHere = [this] { return stillWanted(); };
    // Those read while the wizard's pages showed, when nothing changed
    // since: what is left of them is read now.
    if (std::unique_ptr<ImportKeysAhead::Keys> ahead = keysAhead ? keysAhead->take(mode_, kind) : nullptr) {
        if (!ahead->read.finish(db_, ahead->index, stillWantedHere)) return false;
        index = std::move(ahead->index);
        return true;
    }
    ImportKeyRead read(mode_, kind);
    return read.finish(db_, index, stillWantedHere);
}

bool CsvImport::keysAtHand(const ImportKeyIndex* keys)
{
    State& s = *state_;
    // Read now, whole: a row asks for them once (no 取消 halfway, which is
    // answered at the next row).
    if (keys == &s.byKey && !s.keysRead) {
        s.keysRead = true;
        return ImportKeyRead(mode_, ImportKeyKind::Keys).finish(db_, s.byKey);
    }
    if (keys == &s.bySubject && !s.subjectsRead) {
        s.subjectsRead = true;
        return ImportKeyRead(mode_, ImportKeyKind::Subjects).finish(db_, s.bySubject);
    }
    return true;
}

bool CsvImport::take(const CsvReader::Record& record, ImportReport& report) { return add(rowOf(record, columns), report); }

bool CsvImport::end(ImportReport&)
{
    // One batch: the views take the import's rows in one refresh, once the
    // commit holds.
    ChangeNotices::announceBatch(ImportRecordKind(mode_), state_->written);
    return true;
}

namespace {

// A value of a row that could not be converted: listed with its line.
void NoteImportValue(ImportReport& report, int line, const QString& caption, const QString& value)
{
    report.notes.append({line, QStringLiteral("“%1”无法识别为%2，未导入此项").arg(value.trimmed(), caption)});
}

} // namespace

// Where a row is looked up among the rows that exist, and the row found.
struct CsvImport::RowKey {
    ImportKeyIndex* keys = nullptr; // none: duplicates are allowed
    QByteArray key;
    qint64 existing = 0;
};

// A row's values as they are written, and what they are made from.
struct CsvImport::MappedRow {
    ImportValues v;
    bool solarBirthday = false;
    bool solarAnniversary = false;
    ImportMoment start, end, alarm;
    std::optional<bool> alarmOn;
    int taskProgress = 0;
    bool ownNameParts = false; // ImportRow::ownNameParts
};

bool CsvImport::add(const ImportRow& row, ImportReport& report)
{
    RowKey key;
    if (!keyOf(row, report, key)) return true; // left out
    if (key.keys && !keysAtHand(key.keys)) return false;
    if (key.keys) {
        key.existing = key.keys->value(key.key);
        if (key.existing > 0 && duplicates == DuplicateRule::Skip) {
            report.skipped.append({row.line, QStringLiteral("重复项目")});
            return true;
        }
    }
    MappedRow m;
    m.ownNameParts = row.ownNameParts;
    setKindValues(key.existing > 0, m);
    mapFields(row, report, m);
    completeValues(m);
    return writeValues(row, key, m, report);
}

bool CsvImport::keyOf(const ImportRow& row, ImportReport& report, RowKey& out)
{
    State& s = *state_;
    auto skip = [&report, &row](const QString& why) {
        report.skipped.append({row.line, why});
        return false;
    };
    if (!row.key) return skip(QStringLiteral("缺少关键字段"));
    const QString key = *row.key;
    if (mode_ != ImportMode::Contacts && key.isEmpty()) return skip(QStringLiteral("主题为空"));

    // The row's key, as the rows that exist are keyed.
    if (mode_ == ImportMode::Contacts) {
        // The name the contact gets (below): 姓名, else 姓 and 名.
        QString name, surname, given;
        for (const auto& [target, text] : row.values) {
            const QString t = target.toLower();
            if (t == QLatin1String("uname")) name = text;
            else if (t == QLatin1String("text30")) surname = text;
            else if (t == QLatin1String("text44")) given = text;
        }
        if (name.isEmpty()) name = surname + given;
        if (name.isEmpty()) name = QStringLiteral("无姓名");
        if (duplicates != DuplicateRule::Allow) out.keys = &s.byKey;
        out.key = name.trimmed().toUtf8();
    } else if (mode_ == ImportMode::Schedule) {
        if (duplicates != DuplicateRule::Allow) {
            if (!row.endDate || row.endDate->isEmpty()) return skip(QStringLiteral("没有结束日期"));
            QString text = *row.endDate;
            if (row.endTime && !row.endTime->isEmpty()) text += QLatin1Char(' ') + *row.endTime;
            std::optional<CsvValues::Moment> end = CsvValues::moment(text);
            if (!end && row.endTime && !row.endTime->isEmpty()) {
                // A date written with its time column apart from it.
                const std::optional<CsvValues::Moment> day = CsvValues::moment(*row.endDate);
                const QTime time = CsvValues::time(*row.endTime);
                if (day && time.isValid()) end = CsvValues::Moment{day->day, time, true};
            }
            if (!end) return skip(QStringLiteral("结束日期“%1”无法识别").arg(text));
            out.keys = &s.byKey;
            out.key = ImportKeyOf(key, DbTime::toText(end->day, end->time));
        }
    } else if (duplicates != DuplicateRule::Allow) {
        // Tasks: by subject, and by due day when that column is there.
        if (!row.endDate) {
            out.keys = &s.bySubject;
            out.key = key.trimmed().toUtf8();
        } else {
            if (row.endDate->isEmpty()) return skip(QStringLiteral("没有结束日期"));
            const std::optional<CsvValues::Moment> end = CsvValues::moment(*row.endDate);
            if (!end) return skip(QStringLiteral("结束日期“%1”无法识别").arg(*row.endDate));
            out.keys = &s.byKey;
            out.key = ImportKeyOf(key, DbTime::dayText(end->day));
        }
    }
    return true;
}

void CsvImport::setKindValues(bool existing, MappedRow& m) const
{
    const State& s = *state_;
    ImportValues& v = m.v;
    v.set(QStringLiteral("updatetime"), s.nowText);
    switch (mode_) {
    case ImportMode::Contacts:
        v.set(QStringLiteral("nodelevel"), s.groupLevel + 1);
        v.set(QStringLiteral("nodeindex"), 0);
        v.set(QStringLiteral("nodetype"), 2);
        v.set(QStringLiteral("kzfield2"), QStringLiteral("2"));
        v.set(QStringLiteral("nodeparentkey"), s.group);
        break;
    case ImportMode::Tasks:
        v.set(QStringLiteral("parentid"), 0);
        v.set(QStringLiteral("nodelevel"), 0);
        if (!existing) v.set(QStringLiteral("inserttime"), s.nowText);
        break;
    case ImportMode::Schedule: break;
    }
}

bool CsvImport::mapContactDate(const QString& t, const QString& text, ImportReport& report, int line, MappedRow& m) const
{
    const QString trimmed = text.trimmed();
    if (t == QLatin1String("glrq") || t == QLatin1String("ujhjnr")) {
        const std::optional<CsvValues::Moment> d = CsvValues::moment(trimmed);
        if (!d) {
            NoteImportValue(report, line, t == QLatin1String("glrq") ? QStringLiteral("阳历生日") : QStringLiteral("阳历婚纪念日"),
                            text);
            return true;
        }
        const bool birthday = t == QLatin1String("glrq");
        m.v.set(birthday ? QStringLiteral("udtfmt") : QStringLiteral("jnrfmt"), QStringLiteral("阳历"));
        m.v.set(t, DbTime::toText(d->day, QTime(0, 0)));
        (birthday ? m.solarBirthday : m.solarAnniversary) = true;
        return true;
    }
    if (t == QLatin1String("uhsr") || t == QLatin1String("jnrylrq")) {
        const bool birthday = t == QLatin1String("uhsr");
        if (birthday ? m.solarBirthday : m.solarAnniversary) return true;
        m.v.set(birthday ? QStringLiteral("udtfmt") : QStringLiteral("jnrfmt"), QStringLiteral("阴历"));
        m.v.set(t, text);
        return true;
    }
    return false;
}

bool CsvImport::mapImportance(const QString& t, const QString& trimmed, ImportReport& report, int line, MappedRow& m) const
{
    // Tasks keep the level's number; schedule items its caption and its
    // number, as their editor saves them. A number is taken as it is.
    if (mode_ == ImportMode::Tasks && t == QLatin1String("tasklevel")) {
        std::optional<qint64> level = CsvValues::importance(trimmed);
        if (!level) level = CsvValues::integer(trimmed);
        if (level) m.v.set(t, *level);
        else NoteImportValue(report, line, QStringLiteral("轻重缓急"), trimmed);
        return true;
    }
    if (mode_ == ImportMode::Schedule && t == QLatin1String("qvtext2")) {
        std::optional<int> level = CsvValues::importance(trimmed);
        if (!level)
            if (const std::optional<qint64> n = CsvValues::integer(trimmed); n && *n >= 0 && *n <= 3) level = int(*n);
        if (!level) return false;
        m.v.set(t, CsvValues::importanceCaption(*level));
        m.v.set(QStringLiteral("tasklevel"), *level);
        return true;
    }
    return false;
}

void CsvImport::mapFields(const ImportRow& row, ImportReport& report, MappedRow& m) const
{
    const State& s = *state_;
    auto note = [&report, &row](const QString& caption, const QString& value) {
        NoteImportValue(report, row.line, caption, value);
    };
    ImportValues& v = m.v;
    // The columns, in the file's order. Texts are stored as read; the
    // values converted from them are read from their trimmed text.
    for (const auto& [target, text] : row.values) {
        const QString t = target.toLower();
        const QString trimmed = text.trimmed();
        ImportMoment* moment = nullptr;
        bool timePart = false;
        if (mode_ == ImportMode::Contacts) {
            if (mapContactDate(t, text, report, row.line, m)) continue;
        } else {
            const bool tasks = mode_ == ImportMode::Tasks;
            if (t == (tasks ? QLatin1String("startdtime") : QLatin1String("startdate"))) moment = &m.start;
            else if (t == (tasks ? QLatin1String("enddtime") : QLatin1String("enddate"))) moment = &m.end;
            else if (t == QLatin1String("alarmdate")) moment = &m.alarm;
            else if (!tasks && t == QLatin1String("starttime")) moment = &m.start, timePart = true;
            else if (!tasks && t == QLatin1String("endtime")) moment = &m.end, timePart = true;
            else if (t == QLatin1String("alarmtime")) moment = &m.alarm, timePart = true;
        }
        if (moment) {
            if (timePart) {
                const QTime time = CsvValues::time(trimmed);
                if (!time.isValid()) {
                    note(QStringLiteral("时间"), text);
                    continue;
                }
                moment->time = time;
            } else {
                const std::optional<CsvValues::Moment> d = CsvValues::moment(trimmed);
                if (!d) {
                    note(QStringLiteral("日期"), text);
                    continue;
                }
                moment->day = d->day;
                // A time given with the date counts unless a time column follows.
                if (d->time != QTime(0, 0) && !moment->time.isValid()) moment->time = d->time;
            }
            moment->given = true;
            continue;
        }
        if (mode_ != ImportMode::Contacts && (t == QLatin1String("isalarm") || t == QLatin1String("isqtsj"))) {
            const std::optional<bool> on = CsvValues::yesNo(trimmed);
            if (!on) {
                note(QStringLiteral("是或否"), text);
                continue;
            }
            v.set(t, *on ? 1 : 0);
            if (t == QLatin1String("isalarm")) m.alarmOn = *on;
            continue;
        }
        if (mode_ == ImportMode::Tasks && t == QLatin1String("progress")) {
            const std::optional<int> p = CsvValues::percent(trimmed);
            if (!p) {
                note(QStringLiteral("完成百分比"), text);
                continue;
            }
            m.taskProgress = *p;
            v.set(t, *p);
            continue;
        }
        if (mapImportance(t, trimmed, report, row.line, m)) continue;
        const auto type = s.types.constFind(t);
        if (type == s.types.constEnd()) continue; // no such column
        switch (*type) {
        case ImportColumnType::Integer:
            if (const std::optional<qint64> n = CsvValues::integer(trimmed)) v.set(t, *n);
            else note(QStringLiteral("整数"), text);
            break;
        case ImportColumnType::Real:
            if (const std::optional<double> n = CsvValues::number(trimmed)) v.set(t, *n);
            else note(QStringLiteral("数字"), text);
            break;
        case ImportColumnType::Text: v.set(t, text); break;
        }
    }
}

void CsvImport::completeValues(MappedRow& m) const
{
    const State& s = *state_;
    ImportValues& v = m.v;
    if (mode_ == ImportMode::Contacts) {
        QString name = v.text(QStringLiteral("uname"));
        if (name.isEmpty()) name = v.text(QStringLiteral("text30")) + v.text(QStringLiteral("text44"));
        // A row without any name gets a placeholder: it is no name, so it
        // gives no 姓 and 名.
        const bool placeholder = name.isEmpty();
        if (placeholder) name = QStringLiteral("无姓名");
        v.set(QStringLiteral("uname"), name);
        v.set(QStringLiteral("kzfield1"), PinyinInitials(name).toUpper());
        if (!placeholder && !m.ownNameParts && Gbk::byteLength(name) > 2) {
            const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
            if (v.text(QStringLiteral("text30")).isEmpty()) v.set(QStringLiteral("text30"), name.left(first));
            if (v.text(QStringLiteral("text44")).isEmpty()) v.set(QStringLiteral("text44"), name.mid(first));
        }
        return;
    }
    const bool tasks = mode_ == ImportMode::Tasks;
    if (m.start.given) v.set(tasks ? QStringLiteral("startdtime") : QStringLiteral("startdate"), m.start.value());
    if (m.end.given) v.set(tasks ? QStringLiteral("enddtime") : QStringLiteral("enddate"), m.end.value());
    if (m.alarm.given) v.set(QStringLiteral("alarmdate"), m.alarm.value());
    // A reminder already past is not shown again (as the editor saves it).
    if (!tasks && m.alarm.moment().isValid()) v.set(QStringLiteral("gqwtx"), m.alarm.moment() < s.now ? 1 : 0);
}

bool CsvImport::writeValues(const ImportRow& row, const RowKey& key, const MappedRow& m, ImportReport& report)
{
    State& s = *state_;
    const ImportValues& v = m.v;
    const qint64 existing = key.existing;
    // The write: only columns the table has; names are the table's own.
    // Rows of one file mostly fill the same columns: their statement is
    // made once and used again.
    QStringList columns;
    QVariantList params;
    columns.reserve(v.order().size());
    params.reserve(v.order().size() + 1);
    for (const QString& c : v.order()) {
        if (!s.types.contains(c)) continue;
        columns << c;
        params << v.get(c);
    }
    ImportStatement& statement = existing > 0 ? s.update : s.insert;
    if (statement.sql.isEmpty() || statement.columns != columns) {
        statement.columns = columns;
        const QString table = tableOf(mode_);
        QString names, marks;
        for (const QString& c : columns) {
            if (!names.isEmpty()) {
                names += QLatin1Char(',');
                marks += QLatin1Char(',');
            }
            names += QLatin1Char('[') + c + (existing > 0 ? QStringLiteral("]=?") : QStringLiteral("]"));
            marks += QLatin1Char('?');
        }
        statement.sql = existing > 0 ? QStringLiteral("update ") + table + QStringLiteral(" set ") + names + QStringLiteral(" where ") +
                                           (mode_ == ImportMode::Contacts ? QStringLiteral("keyid") : QStringLiteral("id")) +
                                           QStringLiteral("=?")
                                     : QStringLiteral("insert into ") + table + QStringLiteral(" (") + names +
                                           QStringLiteral(") values (") + marks + QLatin1Char(')');
    }
    SqlQuery& q = *s.q;
    qint64 id = existing;
    if (existing > 0) params << existing;
    bool ok = RunSql(q, statement.sql, params);
    if (ok && existing <= 0) id = db_.lastInsertId();
    if (ok && mode_ == ImportMode::Tasks && m.alarmOn) {
        // Reminder rows, as the task editor writes them: without them
        // the reminder never comes.
        TaskReminderPlan plan;
        plan.taskId = id;
        plan.subject = v.text(QStringLiteral("rctitle")).isEmpty() ? *row.key : v.text(QStringLiteral("rctitle"));
        plan.progress = m.taskProgress;
        plan.alarmOn = *m.alarmOn && m.alarm.moment().isValid();
        plan.alarmAt = m.alarm.moment();
        plan.taskStart = m.start.moment().date();
        ok = RebuildTaskReminders(db_, plan);
    }
    if (!ok) return false; // all or nothing: the caller rolls back
    if (key.keys && !existing) key.keys->add(key.key, id);
    if (mode_ == ImportMode::Tasks && !existing && duplicates != DuplicateRule::Allow)
        s.bySubject.add(row.key->trimmed().toUtf8(), id);
    s.written.append({id, existing > 0 ? ChangeKind::Updated : ChangeKind::Inserted});
    ++report.imported;
    return true;
}
