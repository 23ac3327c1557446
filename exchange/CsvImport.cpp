#include "exchange/CsvImport.h"
#include "exchange/ImportKeyIndex.h"
#include "exchange/ImportKeyRead.h"

#include "core/ChangeNotices.h"
#include "core/CsvValues.h"
#include "core/PersonName.h"
#include "core/RepeatRule.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DirtyPages.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <algorithm>

// Named, not anonymous: CsvImport::State and CsvImport::MappedRow,
// classes the header declares, hold these types.
namespace CsvImportDetail {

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

} // namespace CsvImportDetail
using namespace CsvImportDetail;

// What the import keeps from its start to its commit.
struct CsvImport::State {
    QHash<QString, ImportColumnType> types;
    QDateTime now;
    QString nowText; // as stored
    qint64 group = 0;
    int groupLevel = 0;
    // The rows that exist (and those written so far), by their key: the
    // first row's id. Contacts by name; tasks by subject and due day, and
    // those without a due day by subject and start day; schedule items by
    // subject and end moment.
    ImportKeyIndex byKey;
    ImportKeyIndex undated;
    // Whether the keys of the rows that existed were read into each.
    bool keysRead = false;
    bool undatedRead = false;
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

// Whether a field holds a value: not blank, and not the date a file writes
// for none.
bool ImportHoldsValue(const QString& field) { return !field.trimmed().isEmpty() && !CsvValues::isNoDate(field); }

bool IsImportTypedKind(const QString& target)
{
    return target == QLatin1String("#phone") || target == QLatin1String("#email") || target == QLatin1String("#web") ||
           target == QLatin1String("#address");
}

// A numbered column's heading up to its last " - " ("phone 2" of "Phone 2 -
// Value"), lower-cased.
QString ImportHeadingStem(const QString& heading)
{
    const qsizetype at = heading.lastIndexOf(QLatin1String(" - "));
    return (at < 0 ? heading : heading.left(at)).trimmed().toLower();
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

QList<int> CsvImport::typeColumnsOf(const QStringList& headings, const QStringList& targets)
{
    QList<int> out(targets.size(), -1);
    QHash<QString, int> typeByStem;
    for (int i = 0; i < targets.size(); ++i)
        if (targets[i] == QLatin1String("#type") && !typeByStem.contains(ImportHeadingStem(headings.value(i))))
            typeByStem.insert(ImportHeadingStem(headings.value(i)), i);
    for (int i = 0; i < targets.size(); ++i)
        if (IsImportTypedKind(targets[i])) out[i] = typeByStem.value(ImportHeadingStem(headings.value(i)), -1);
    return out;
}

ImportRow CsvImport::rowOf(const CsvReader::Record& r, const Columns& columns)
{
    ImportRow row;
    row.line = r.line;
    // A field that holds the date written for none is as empty.
    auto field = [&r](int column) -> std::optional<QString> {
        if (column < 0 || column >= r.fields.size()) return std::nullopt;
        return CsvValues::isNoDate(r.fields[column]) ? QString() : r.fields[column].trimmed();
    };
    row.key = field(columns.key);
    row.endDate = field(columns.endDate);
    row.endTime = field(columns.endTime);
    const qsizetype n = qMin(columns.targets.size(), r.fields.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& target = columns.targets[i];
        const QString& value = r.fields[i];
        if (target.isEmpty() || target == QLatin1String("#type") || !ImportHoldsValue(value)) continue;
        if (IsImportTypedKind(target)) {
            const int typeColumn = columns.typeColumns.value(i, -1);
            row.typed.append({target, typeColumn >= 0 ? r.fields.value(typeColumn).trimmed() : QString(), value,
                              columns.headings.value(i)});
            continue;
        }
        row.values.append({target, value});
    }
    return row;
}

QString CsvImport::summaryText(ImportMode mode, const ImportReport& report)
{
    if (report.cancelled) return QStringLiteral("导入已取消，没有导入任何记录。");
    if (!report.ok) return QStringLiteral("导入失败！");
    QString s = QStringLiteral("共导入 %1 条%2记录").arg(report.imported).arg(QString::fromUtf8(ImportKindWord(mode)));
    if (!report.skipped.isEmpty()) s += QStringLiteral("，跳过 %1 条").arg(report.skipped.size());
    if (!report.columnsLeft.isEmpty()) s += QStringLiteral("，%1 列未导入").arg(report.columnsLeft.size());
    return s;
}

ImportReport CsvImport::runFile(QWidget* parent, const QString& path, const CsvImportRun::Progress& progress)
{
    for (QString& t : columns.targets) t = t.trimmed().toLower();
    columns.typeColumns = typeColumnsOf(columns.headings, columns.targets);
    // A type column no value column takes is imported nowhere.
    for (int i = 0; i < columns.targets.size(); ++i)
        if (columns.targets[i] == QLatin1String("#type") && !columns.typeColumns.contains(i)) columns.targets[i].clear();
    leftColumnHeld_ = QList<bool>(columns.headings.size(), false);
    // Tasks are looked up by subject and due day where the file has a due
    // column (a row without its due, by subject and start day).
    lookUpByDue_ = columns.endDate >= 0;
    lookUpUndated_ = !lookUpByDue_;
    return CsvImportRun::run(parent, db_, path, *this, progress);
}

namespace {

// Whether the target is a date whose form the file decides.
bool IsImportDateTarget(ImportMode mode, const QString& t)
{
    switch (mode) {
    case ImportMode::Contacts: return t == QLatin1String("glrq") || t == QLatin1String("ujhjnr");
    case ImportMode::Tasks:
        return t == QLatin1String("startdtime") || t == QLatin1String("enddtime") || t == QLatin1String("alarmdate");
    case ImportMode::Schedule:
        return t == QLatin1String("startdate") || t == QLatin1String("enddate") || t == QLatin1String("alarmdate");
    }
    return false;
}

} // namespace

void CsvImport::look(const CsvReader::Record& record)
{
    const qsizetype n = qMin(columns.targets.size(), record.fields.size());
    for (qsizetype i = 0; i < n; ++i)
        if (IsImportDateTarget(mode_, columns.targets[i])) dateOrders_.see(record.fields[i]);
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
    lookUpUndated_ = std::any_of(rows.cbegin(), rows.cend(), [](const ImportRow& r) { return !r.endDate; });
    for (const ImportRow& row : rows)
        for (const auto& [target, text] : row.values)
            if (IsImportDateTarget(mode_, target.trimmed().toLower())) dateOrders_.see(text);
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
    dateOrder_ = dateOrders_.order();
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
    // (tasks: by subject and due day when the file has a due column, else
    // the undated ones by subject and start day); the other kind is read
    // when a row first asks for it.
    if (duplicates != DuplicateRule::Allow) {
        if ((mode_ != ImportMode::Tasks || lookUpByDue_) && !readKeys(ImportKeyKind::Keys, s.byKey)) return false;
        s.keysRead = mode_ != ImportMode::Tasks || lookUpByDue_;
        if (mode_ == ImportMode::Tasks && lookUpUndated_ && !readKeys(ImportKeyKind::Undated, s.undated)) return false;
        s.undatedRead = lookUpUndated_;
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
    if (keys == &s.undated && !s.undatedRead) {
        s.undatedRead = true;
        return ImportKeyRead(mode_, ImportKeyKind::Undated).finish(db_, s.undated);
    }
    return true;
}

bool CsvImport::take(const CsvReader::Record& record, ImportReport& report)
{
    // The columns that hold a value but go nowhere, named at the end.
    const qsizetype n = qMin(record.fields.size(), leftColumnHeld_.size());
    for (qsizetype i = 0; i < n; ++i)
        if (!leftColumnHeld_[i] && columns.targets.value(i).isEmpty() && ImportHoldsValue(record.fields[i]))
            leftColumnHeld_[i] = true;
    return add(rowOf(record, columns), report);
}

bool CsvImport::end(ImportReport& report)
{
    for (qsizetype i = 0; i < leftColumnHeld_.size(); ++i)
        if (leftColumnHeld_[i]) report.columnsLeft << ImportReport::columnLeftText(columns.headings.value(i));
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

struct CsvImport::Moments {
    ImportMoment start, end, alarm;
};

// A row's values as they are written, and what they are made from.
struct CsvImport::MappedRow {
    ImportValues v;
    bool solarBirthday = false;
    bool solarAnniversary = false;
    QString birthYear, birthMonth, birthDay; // a birthday written in parts
    Moments moments;
    std::optional<bool> alarmOn;
    int taskProgress = 0;
    bool ownNameParts = false; // ImportRow::ownNameParts
};

bool CsvImport::add(const ImportRow& row, ImportReport& report)
{
    MappedRow m;
    if (mode_ != ImportMode::Contacts && !momentsOf(row, report, m.moments)) return true; // left out
    RowKey key;
    if (!keyOf(row, m.moments, report, key)) return true; // left out
    if (key.keys && !keysAtHand(key.keys)) return false;
    if (key.keys) {
        key.existing = key.keys->value(key.key);
        if (key.existing > 0 && duplicates == DuplicateRule::Skip) {
            report.skipped.append({row.line, QStringLiteral("重复项目")});
            return true;
        }
    }
    m.ownNameParts = row.ownNameParts;
    setKindValues(key.existing > 0, m);
    mapFields(row, report, m);
    completeValues(m, report, row.line);
    return writeValues(row, key, m, report);
}

bool CsvImport::momentsOf(const ImportRow& row, ImportReport& report, Moments& out) const
{
    const bool tasks = mode_ == ImportMode::Tasks;
    auto leaveOut = [&report, &row](const QString& why) {
        report.skipped.append({row.line, why});
        return false;
    };
    for (const auto& [target, text] : row.values) {
        const QString t = target.trimmed().toLower();
        ImportMoment* moment = nullptr;
        bool timePart = false;
        QString caption;
        if (t == (tasks ? QLatin1String("startdtime") : QLatin1String("startdate"))) {
            moment = &out.start;
            caption = QStringLiteral("开始日期");
        } else if (t == (tasks ? QLatin1String("enddtime") : QLatin1String("enddate"))) {
            moment = &out.end;
            caption = QStringLiteral("结束日期");
        } else if (t == QLatin1String("alarmdate")) {
            moment = &out.alarm;
            caption = QStringLiteral("提醒日期");
        } else if (!tasks && t == QLatin1String("starttime")) {
            moment = &out.start;
            timePart = true;
            caption = QStringLiteral("开始时间");
        } else if (!tasks && t == QLatin1String("endtime")) {
            moment = &out.end;
            timePart = true;
            caption = QStringLiteral("结束时间");
        } else if (t == QLatin1String("alarmtime")) {
            moment = &out.alarm;
            timePart = true;
            caption = QStringLiteral("提醒时间");
        }
        if (!moment) continue;
        const QString trimmed = text.trimmed();
        // A date or time that cannot be read leaves the row out: it is never
        // written without it.
        if (timePart) {
            const QTime time = CsvValues::time(trimmed);
            if (!time.isValid()) return leaveOut(QStringLiteral("%1“%2”无法识别").arg(caption, trimmed));
            moment->time = time;
        } else {
            const std::optional<CsvValues::Moment> d = CsvValues::moment(trimmed, dateOrder_);
            if (!d) return leaveOut(QStringLiteral("%1“%2”无法识别").arg(caption, trimmed));
            moment->day = d->day;
            // A time given with the date counts unless a time column says it.
            if (d->timeGiven && !moment->time.isValid()) moment->time = d->time;
        }
        moment->given = true;
    }
    if (mode_ != ImportMode::Schedule) return true;
    // A schedule item is a moment: never stored without its start. An item
    // given only its end starts on that day, one given only its start ends
    // on it (each at its own time where given, else at the other's).
    auto takeDay = [](ImportMoment& to, const ImportMoment& from) {
        to.day = from.day;
        if (!to.time.isValid()) to.time = from.time;
        to.given = true;
    };
    if (!out.start.day.isValid() && !out.end.day.isValid()) return leaveOut(QStringLiteral("没有开始日期"));
    if (!out.start.day.isValid()) takeDay(out.start, out.end);
    if (!out.end.day.isValid()) takeDay(out.end, out.start);
    return true;
}

bool CsvImport::keyOf(const ImportRow& row, const Moments& moments, ImportReport& report, RowKey& out)
{
    State& s = *state_;
    auto skip = [&report, &row](const QString& why) {
        report.skipped.append({row.line, why});
        return false;
    };
    if (!row.key) return skip(QStringLiteral("缺少关键字段"));
    const QString key = *row.key;
    if (mode_ != ImportMode::Contacts && key.isEmpty()) return skip(QStringLiteral("主题为空"));
    if (duplicates == DuplicateRule::Allow) return true;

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
        if (name.trimmed().isEmpty()) name = PersonName::join(surname, given);
        if (name.isEmpty()) name = QStringLiteral("无姓名");
        out.keys = &s.byKey;
        out.key = name.trimmed().toUtf8();
    } else if (mode_ == ImportMode::Schedule) {
        out.keys = &s.byKey;
        out.key = ImportKeyOf(key, moments.end.value().toString());
    } else if (moments.end.day.isValid()) {
        // Tasks: by subject and due day; those without one by subject and
        // start day among the tasks without one.
        out.keys = &s.byKey;
        out.key = ImportKeyOf(key, DbTime::dayText(moments.end.day));
    } else {
        out.keys = &s.undated;
        out.key = ImportKeyOf(key, moments.start.day.isValid() ? DbTime::dayText(moments.start.day) : QString());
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
        const std::optional<CsvValues::Moment> d = CsvValues::moment(trimmed, dateOrder_);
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

namespace {

// A contact's sex as other programs write it: 男 or 女, nothing for none.
QString ImportGenderText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    for (const char* male : {"male", "m", "男", "先生"})
        if (t == QString::fromUtf8(male)) return QStringLiteral("男");
    for (const char* female : {"female", "f", "女", "女士"})
        if (t == QString::fromUtf8(female)) return QStringLiteral("女");
    for (const char* none : {"unspecified", "unknown", "未指定", "未知"})
        if (t == QString::fromUtf8(none)) return QString();
    return text;
}

// A task's state in the program's words, from the words other programs
// write; other texts stay as they are.
QString ImportTaskStatusText(const QString& text)
{
    static const struct {
        const char* written;
        const char* state;
    } states[] = {{"not started", "未开始"},         {"in progress", "进行中"}, {"completed", "已完成"},
                  {"waiting on someone else", "正等待"}, {"正在等待其他人", "正等待"}, {"deferred", "已推迟"},
                  {"推迟", "已推迟"}};
    const QString t = text.trimmed().toLower();
    for (const auto& s : states)
        if (t == QString::fromUtf8(s.written)) return QString::fromUtf8(s.state);
    return text;
}

// Whether a task's or schedule item's target is one of its moments (read
// by momentsOf).
bool IsImportMomentTarget(ImportMode mode, const QString& t)
{
    if (IsImportDateTarget(mode, t) || t == QLatin1String("alarmtime")) return true;
    return mode == ImportMode::Schedule && (t == QLatin1String("starttime") || t == QLatin1String("endtime"));
}

// The fields a value of a many-valued kind may go to, the one its type
// names first (none named: any of the kind).
QStringList ImportFieldsOfType(const QString& kind, const QString& typeText)
{
    QString type = typeText.trimmed().toLower();
    if (type.startsWith(QLatin1Char('*'))) type = type.mid(1).trimmed(); // Google marks the first one so
    auto names = [&type](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (type.contains(QString::fromUtf8(w))) return true;
        return false;
    };
    if (kind == QLatin1String("#email")) return {QStringLiteral("uemail"), QStringLiteral("text1")};
    if (kind == QLatin1String("#web")) return {QStringLiteral("uhtml")};
    if (kind == QLatin1String("#address")) return {QStringLiteral("ujtdz")};
    // Phones: a fax, a mobile, a work or a home phone goes to its own
    // field only; another to the first free of the three.
    if (names({"fax", "传真"})) return {QStringLiteral("uwcz")};
    if (names({"mobile", "cell", "手机", "移动"})) return {QStringLiteral("umtel")};
    if (names({"work", "business", "office", "工作", "单位", "办公", "商务"})) return {QStringLiteral("uwtlp")};
    if (names({"home", "住宅", "家"})) return {QStringLiteral("uhtlp")};
    return {QStringLiteral("umtel"), QStringLiteral("uwtlp"), QStringLiteral("uhtlp")};
}

} // namespace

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
        if (mode_ == ImportMode::Contacts) {
            if (mapContactDate(t, text, report, row.line, m)) continue;
            if (t == QLatin1String("#byear") || t == QLatin1String("#bmonth") || t == QLatin1String("#bday")) {
                (t == QLatin1String("#byear") ? m.birthYear : t == QLatin1String("#bmonth") ? m.birthMonth : m.birthDay) = trimmed;
                continue;
            }
            if (t == QLatin1String("uxb")) {
                if (const QString sex = ImportGenderText(text); !sex.isEmpty()) v.set(t, sex);
                continue;
            }
        } else if (IsImportMomentTarget(mode_, t)) {
            continue; // read with the row's moments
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
        if (mode_ == ImportMode::Tasks && t == QLatin1String("txxxmsg")) {
            v.set(t, ImportTaskStatusText(text));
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
    if (mode_ == ImportMode::Contacts) {
        placeTypedValues(row, report, m);
        combineBirthday(row, report, m);
    }
}

void CsvImport::placeTypedValues(const ImportRow& row, ImportReport& report, MappedRow& m) const
{
    for (const ImportTypedValue& typed : row.typed) {
        // Several values of one cell stand apart by " ::: " (as Google
        // writes a second phone of one type).
        for (const QString& part : typed.value.split(QStringLiteral(" ::: "), Qt::SkipEmptyParts)) {
            const QString value = part.trimmed();
            if (value.isEmpty()) continue;
            QString free;
            for (const QString& field : ImportFieldsOfType(typed.kind, typed.type))
                if (m.v.text(field).trimmed().isEmpty()) {
                    free = field;
                    break;
                }
            if (free.isEmpty())
                report.notes.append({row.line, QStringLiteral("列“%1”的“%2”没有空余的字段，未导入此项").arg(typed.heading, value)});
            else
                m.v.set(free, value);
        }
    }
}

void CsvImport::combineBirthday(const ImportRow& row, ImportReport& report, MappedRow& m) const
{
    if (m.birthYear.isEmpty() && m.birthMonth.isEmpty() && m.birthDay.isEmpty()) return;
    const QString written = QStringList{m.birthYear, m.birthMonth, m.birthDay}.join(QLatin1Char('-'));
    const std::optional<qint64> year = CsvValues::integer(m.birthYear), month = CsvValues::integer(m.birthMonth),
                                day = CsvValues::integer(m.birthDay);
    const QDate date = year && month && day && *year > 0 ? QDate(int(*year), int(*month), int(*day)) : QDate();
    if (!date.isValid()) {
        NoteImportValue(report, row.line, QStringLiteral("出生日期（年-月-日）"), written);
        return;
    }
    // A birthday the file also gives whole stands.
    if (m.solarBirthday) return;
    m.v.set(QStringLiteral("udtfmt"), QStringLiteral("阳历"));
    m.v.set(QStringLiteral("glrq"), DbTime::toText(date, QTime(0, 0)));
    m.solarBirthday = true;
}

void CsvImport::completeValues(MappedRow& m, ImportReport& report, int line) const
{
    const State& s = *state_;
    ImportValues& v = m.v;
    if (mode_ == ImportMode::Contacts) {
        QString name = v.text(QStringLiteral("uname"));
        if (name.trimmed().isEmpty()) name = PersonName::join(v.text(QStringLiteral("text30")), v.text(QStringLiteral("text44")));
        // A row without any name gets a placeholder: it is no name, so it
        // gives no 姓 and 名.
        const bool placeholder = name.isEmpty();
        if (placeholder) name = QStringLiteral("无姓名");
        v.set(QStringLiteral("uname"), name);
        v.set(QStringLiteral("kzfield1"), PinyinInitials(name).toUpper());
        if (!placeholder && !m.ownNameParts) {
            const auto [family, given] = PersonName::split(name);
            if (v.text(QStringLiteral("text30")).isEmpty() && !family.isEmpty()) v.set(QStringLiteral("text30"), family);
            if (v.text(QStringLiteral("text44")).isEmpty() && !given.isEmpty()) v.set(QStringLiteral("text44"), given);
        }
        return;
    }
    const bool tasks = mode_ == ImportMode::Tasks;
    const Moments& t = m.moments;
    if (t.start.given) v.set(tasks ? QStringLiteral("startdtime") : QStringLiteral("startdate"), t.start.value());
    if (t.end.given) v.set(tasks ? QStringLiteral("enddtime") : QStringLiteral("enddate"), t.end.value());
    if (t.alarm.given) v.set(QStringLiteral("alarmdate"), t.alarm.value());
    // A reminder without its day cannot come: it is not set, and said so.
    if (m.alarmOn && *m.alarmOn && !t.alarm.day.isValid()) {
        m.alarmOn = false;
        v.set(QStringLiteral("isalarm"), 0);
        report.notes.append({line, QStringLiteral("提醒没有提醒日期，未设提醒")});
    }
    // A reminder already past is not shown again (as the editor saves it).
    if (!tasks && t.alarm.moment().isValid()) v.set(QStringLiteral("gqwtx"), t.alarm.moment() < s.now ? 1 : 0);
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
        plan.alarmOn = *m.alarmOn && m.moments.alarm.moment().isValid();
        plan.alarmAt = m.moments.alarm.moment();
        plan.taskStart = m.moments.start.moment().date();
        ok = RebuildTaskReminders(db_, plan);
    }
    if (!ok) return false; // all or nothing: the caller rolls back
    if (key.keys && !existing) key.keys->add(key.key, id);
    s.written.append({id, existing > 0 ? ChangeKind::Updated : ChangeKind::Inserted});
    ++report.imported;
    return true;
}
