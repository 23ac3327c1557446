#include "exchange/SyncPasses.h"

#include "exchange/SyncCalendarSeries.h"
#include "exchange/SyncPassDriver.h"

#include "core/ChangeNotices.h"
#include "core/RepeatRule.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"
#include "platform/WorkBeside.h"

#include <QHash>
#include <QSet>
#include <tuple>

namespace {

const QString kSubject = QStringLiteral("Subject");
const QString kBody = QStringLiteral("Body");

QString syncLatin(const char* s)
{
    return QString::fromLatin1(s);
}

// A date property as the account stores it: none for the store's no-date.
QVariant syncDateValue(const StoreItem& item, const QString& name)
{
    const QDateTime t = item.moment(name);
    return IsStoreNoDate(t) ? QVariant() : DbTime::toDb(t);
}

// Whether a moment read from a row is a date (not empty, not the zero day).
bool syncHasDay(const QDateTime& t)
{
    return t.isValid() && t.date() != QDate(1899, 12, 30) && !IsStoreNoDate(t);
}

// Inserts a row of the columns and values; its new id, or 0 on failure.
qint64 syncInsert(Database& db, const char* table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("insert into ") + syncLatin(table) + QStringLiteral(" (") +
                        columns.join(QLatin1Char(',')) + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    if (!db.exec(sql, values)) return 0;
    return db.lastInsertId();
}

// Updates the columns of the row whose key column holds id.
bool syncUpdate(Database& db, const char* table, const char* key, qint64 id, const QStringList& columns,
                QVariantList values)
{
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral("=?");
    values << id;
    return db.exec(QStringLiteral("update ") + syncLatin(table) + QStringLiteral(" set ") +
                       sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + syncLatin(key) +
                       QStringLiteral("=?"),
                   values);
}

// Sets a new item's subject, or an existing one's when the row was renamed.
bool syncSubject(StoreItem& item, const QString& subject, bool isNew)
{
    return (!isNew && item.text(kSubject) == subject) || item.setProperty(kSubject, subject);
}

// The reminder sound as it goes to the store: its file name only (a path of
// this machine means nothing to another program or machine).
QString syncSoundOut(const QString& stored)
{
    const QString p = QString(stored).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.section(QLatin1Char('/'), -1);
}

// The reminder sound coming back: the row keeps its own (a path) when the
// name is the same; any other is taken as a name only, found in the sound
// folder when it plays.
QString syncSoundIn(const QString& fromStore, const QString& rowSound)
{
    const QString name = syncSoundOut(fromStore);
    if (!rowSound.isEmpty() && syncSoundOut(rowSound) == name) return rowSound;
    return name;
}

// ---- contacts ----------------------------------------------------------------

// A contact column and the store property it is exchanged with.
struct SyncContactField {
    const char* column;
    const char* property;
};
// The text fields of a contact in the order they are sent; Birthday and
// Anniversary go after the first four.
const SyncContactField kSyncContactTexts[] = {
    {"uwkaddress", "CompanyName"},
    {"uemail", "Email1Address"},
    {"text1", "Email2Address"},
    {"uhtml", "WebPage"},
    {"uzw", "JobTitle"},
    {"upo", "Spouse"},
    {"unc", "NickName"},
    {"ujtdz", "HomeAddress"},
    {"uhtlp", "HomeTelephoneNumber"},
    {"uwtlp", "CompanyMainTelephoneNumber"},
    {"uwcz", "BusinessFaxNumber"},
    {"text2", "BusinessAddress"},
    {"umtel", "MobileTelephoneNumber"},
};
constexpr int kSyncTextsBeforeDates = 4;

const QString kSyncSolar = QStringLiteral("阳历");
const QString kSyncLunar = QStringLiteral("阴历");

class SyncContactsMap : public SyncKindMap {
public:
    // Where contacts new to the account go; withInitials sets kzfield1.
    // The sync and the import of the folder's cards take the same columns:
    // a contact the import made meets its card in a later pass as the same
    // record, and what it had left out would go back out empty.
    SyncContactsMap(qint64 group, int level, bool withInitials)
        : group_(group), level_(level), withInitials_(withInitials)
    {
    }

    StoreItemKind itemKind() const override { return StoreItemKind::Contact; }
    const char* stateKind() const override { return SyncState::Contacts; }
    RecordKind noticeKind() const override { return RecordKind::Contact; }
    QString captionFromStore() const override { return QStringLiteral("正在同步人脉到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步人脉到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        userColumns_ = db.columns(QStringLiteral("userinfo"));
        // Read in key order straight from the table (no sort before the
        // first row: the windows get their turn while it reads).
        SqlCursor c(db, QStringLiteral("select * from userinfo where +nodetype=2 order by keyid"));
        const int cId = c.column(QLatin1StringView("keyid")), cMark = c.column(QLatin1StringView("kzfield2")),
                  cTime = c.column(QLatin1StringView("updatetime")), cBirth = c.column(QLatin1StringView("glrq")),
                  cKind = c.column(QLatin1StringView("udtfmt")), cLunar = c.column(QLatin1StringView("uhsr"));
        QVector<int> textColumns;
        for (const SyncContactField& f : kSyncContactTexts) textColumns << c.column(QLatin1StringView(f.column));
        const int cName = c.column(QLatin1StringView("uname")), cNote = c.column(QLatin1StringView("ufz")),
                  cAnniversary = c.column(QLatin1StringView("ujhjnr"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            const QString mark = c.textOr(cMark);
            auto plain = [&c, &mark](int at, const char* column) {
                return CryptContactField(c.textOr(at), syncLatin(column), mark, true);
            };
            Row row{c.integer(cId), c.textOr(cTime), plain(cName, "uname"), plain(cNote, "ufz"),
                    plain(cAnniversary, "ujhjnr"), c.moment(cBirth), c.textOr(cKind).trimmed(), c.textOr(cLunar), {},
                    mark.trimmed() != QLatin1String("2")};
            int i = 0;
            for (const SyncContactField& f : kSyncContactTexts) row.texts << plain(textColumns.at(i++), f.column);
            rows_ << row;
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override { return {rows_.at(row).name}; }
    QString itemKey(const StoreItem& item) const override { return item.text(kSubject); }

    // The row's columns from the item (for a new row, or row's update).
    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const Row* row = at >= 0 ? &rows_.at(at) : nullptr;
        const QString name = item.text(kSubject);
        QStringList cols{QStringLiteral("uname"), QStringLiteral("text44"), QStringLiteral("text30"), QStringLiteral("ufz")};
        QVariantList vals{name, item.text(QStringLiteral("FirstName")), item.text(QStringLiteral("LastName")),
                          item.text(kBody)};
        for (const SyncContactField& f : kSyncContactTexts) {
            cols << syncLatin(f.column);
            vals << item.text(syncLatin(f.property));
        }
        birthdayColumns(item, row, cols, vals);
        const QDateTime anniversary = item.moment(QStringLiteral("Anniversary"));
        if (!IsStoreNoDate(anniversary)) {
            cols << QStringLiteral("ujhjnr");
            vals << anniversary.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (withInitials_) {
            cols << QStringLiteral("kzfield1");
            vals << PinyinInitials(name);
        }
        cols << QStringLiteral("kzfield2") << QStringLiteral("updatetime");
        vals << QStringLiteral("2") << DbTime::toDb(time);
        if (!row) {
            cols << QStringLiteral("nodetype") << QStringLiteral("readcount") << QStringLiteral("inserttime")
                 << QStringLiteral("nodeindex") << QStringLiteral("nodeparentkey") << QStringLiteral("nodelevel");
            vals << 2 << 1 << DbTime::toDb(Clock::now()) << 0 << group_ << level_;
            return syncInsert(db, "userinfo", cols, vals);
        }
        // A legacy row becomes a plain one: its other enciphered columns
        // are written deciphered with it.
        if (row->legacy) {
            const QSet<QString> mapped(cols.begin(), cols.end());
            SqlCursor c(db, QStringLiteral("select * from userinfo where keyid=?"), {row->id});
            if (c.next()) {
                const QString mark = c.textOr(c.column(QLatin1StringView("kzfield2")));
                for (const QString& column : std::as_const(userColumns_)) {
                    if (mapped.contains(column) || !CryptFieldList().contains(column + QLatin1Char(','))) continue;
                    const int pos = c.column(QLatin1StringView(column.toLatin1()));
                    if (pos < 0 || c.isNull(pos)) continue;
                    cols << column;
                    vals << CryptContactField(c.textOr(pos), column, mark, true);
                }
            }
        }
        return syncUpdate(db, "userinfo", "keyid", row->id, cols, vals) ? row->id : 0;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = true;
        // A new item, or one whose row was renamed, takes the name and its
        // parts.
        if (isNew || item.text(kSubject) != row.name) {
            const QPair<QString, QString> parts = SyncPasses::NameParts(row.name);
            ok = item.setProperty(kSubject, row.name) && item.setProperty(QStringLiteral("LastName"), parts.first) &&
                 item.setProperty(QStringLiteral("FirstName"), parts.second);
        }
        for (int i = 0; ok && i < int(std::size(kSyncContactTexts)); ++i) {
            if (i == kSyncTextsBeforeDates) {
                // A failing date leaves the other fields to be set.
                if (syncHasDay(row.birthday))
                    (void)item.setProperty(QStringLiteral("Birthday"), QDateTime(row.birthday.date(), QTime(0, 0)));
                else if (row.kind == kSyncLunar && !row.lunar.trimmed().isEmpty())
                    (void)item.setProperty(QStringLiteral("LunarBirthday"), row.lunar.trimmed());
                if (!row.anniversary.trimmed().isEmpty()) {
                    const QDateTime a = DbTime::fromDb(row.anniversary.trimmed());
                    if (a.isValid()) (void)item.setProperty(QStringLiteral("Anniversary"), a);
                }
            }
            ok = item.setProperty(syncLatin(kSyncContactTexts[i].property), row.texts.at(i));
        }
        return ok && item.setProperty(kBody, row.body);
    }

    // The plain names of the account's contacts (the imports skip them).
    QSet<QString> names() const
    {
        QSet<QString> out;
        for (const Row& r : rows_) out.insert(r.name);
        return out;
    }

private:
    struct Row {
        qint64 id;
        QString time;
        QString name, body, anniversary;
        QDateTime birthday;
        QString kind;  // udtfmt
        QString lunar; // uhsr
        QStringList texts;
        bool legacy;
    };

    // The birthday as the contact editor keeps it: its kind (udtfmt), the
    // date in its own calendar (uhsr, srmd) and the Gregorian day (glrq).
    // A birthday the row already holds is left as it is.
    static void birthdayColumns(const StoreItem& item, const Row* row, QStringList& cols, QVariantList& vals)
    {
        const QString lunar = item.text(QStringLiteral("LunarBirthday")).trimmed();
        const QDateTime birthday = item.moment(QStringLiteral("Birthday"));
        if (!lunar.isEmpty()) {
            if (row && row->kind == kSyncLunar && row->lunar.trimmed() == lunar) return;
            cols << QStringLiteral("udtfmt") << QStringLiteral("uhsr") << QStringLiteral("srmd")
                 << QStringLiteral("glrq");
            vals << kSyncLunar << lunar << lunar.mid(5) << QVariant();
            return;
        }
        if (IsStoreNoDate(birthday)) return;
        const QDate day = birthday.date();
        if (row && row->kind.startsWith(kSyncSolar) && row->birthday.date() == day) return;
        cols << QStringLiteral("glrq") << QStringLiteral("udtfmt") << QStringLiteral("uhsr") << QStringLiteral("srmd");
        vals << DbTime::toDb(QDateTime(day, QTime(0, 0))) << kSyncSolar << day.toString(QStringLiteral("yyyy-MM-dd"))
             << day.toString(QStringLiteral("MM-dd"));
    }

    qint64 group_;
    int level_;
    bool withInitials_;
    QVector<Row> rows_;
    QStringList userColumns_;
};

// ---- tasks -------------------------------------------------------------------

class SyncTasksMap : public SyncKindMap {
public:
    StoreItemKind itemKind() const override { return StoreItemKind::Task; }
    const char* stateKind() const override { return SyncState::Tasks; }
    RecordKind noticeKind() const override { return RecordKind::Task; }
    QString captionFromStore() const override { return QStringLiteral("正在同步任务到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步任务到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        SqlCursor c(db, QStringLiteral("select id,rctitle,startdtime,enddtime,alarmdate,soundfile,remarck,progress,"
                                       "isalarm,updatetime from mytask order by id"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            rows_ << Row{c.integer(0), c.textOr(1), c.textOr(5),  c.textOr(6),           c.moment(2),
                         c.moment(3),  c.moment(4), c.textOr(9), int(c.integerOr(7, 0)), c.flag(8)};
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override { return {rows_.at(row).subject}; }
    QString itemKey(const StoreItem& item) const override { return item.text(kSubject); }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const QString subject = item.text(kSubject);
        const int percent = item.property(QStringLiteral("PercentComplete")).toInt();
        const bool alarmOn = item.property(QStringLiteral("ReminderSet")).toBool();
        const QVariant start = syncDateValue(item, QStringLiteral("StartDate"));
        const QVariant alarm = syncDateValue(item, QStringLiteral("ReminderTime"));
        const QString sound =
            syncSoundIn(item.text(QStringLiteral("ReminderSoundFile")), at >= 0 ? rows_.at(at).sound : QString());
        const QStringList cols{QStringLiteral("rctitle"),   QStringLiteral("startdtime"), QStringLiteral("enddtime"),
                               QStringLiteral("alarmdate"), QStringLiteral("soundfile"),  QStringLiteral("remarck"),
                               QStringLiteral("progress"),  QStringLiteral("isalarm"),    QStringLiteral("txxxmsg"),
                               QStringLiteral("updatetime")};
        const QVariantList vals{subject, start, syncDateValue(item, QStringLiteral("DueDate")), alarm, sound,
                                item.text(kBody), percent, alarmOn ? 1 : 0, SyncPasses::ProgressText(percent),
                                DbTime::toDb(time)};
        qint64 id = 0;
        if (at < 0) id = syncInsert(db, "mytask", cols, vals);
        else if (syncUpdate(db, "mytask", "id", rows_.at(at).id, cols, vals)) id = rows_.at(at).id;
        if (id <= 0) return 0;
        // The task's reminder rows follow its reminder.
        TaskReminderPlan plan;
        plan.taskId = id;
        plan.subject = subject;
        plan.actionPath = sound;
        plan.progress = percent;
        plan.alarmOn = alarmOn && alarm.isValid();
        plan.alarmAt = DbTime::fromDb(alarm);
        plan.taskStart = DbTime::fromDb(start).date();
        return RebuildTaskReminders(db, plan) ? id : 0;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = syncSubject(item, row.subject, isNew) && item.setProperty(QStringLiteral("StartDate"), StoreNoDate());
        if (ok && syncHasDay(row.start)) ok = item.setProperty(QStringLiteral("StartDate"), row.start);
        if (ok && syncHasDay(row.due)) ok = item.setProperty(QStringLiteral("DueDate"), row.due);
        return ok &&
               item.setProperty(QStringLiteral("ReminderTime"), syncHasDay(row.alarm) ? row.alarm : StoreNoDate()) &&
               item.setProperty(QStringLiteral("ReminderSoundFile"), syncSoundOut(row.sound)) && item.setProperty(kBody, row.body) &&
               item.setProperty(QStringLiteral("PercentComplete"), row.progress) &&
               item.setProperty(QStringLiteral("ReminderSet"), row.alarmOn);
    }

private:
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, due, alarm;
        QString time;
        int progress;
        bool alarmOn;
    };
    QVector<Row> rows_;
};

// ---- calendar ----------------------------------------------------------------

// What the key of a repeating appointment ends in.
const QString kSyncRepeats = QStringLiteral("\x1fR");

// The end the account stores for an appointment: an all-day one ends a
// second before the day after its last day.
QDateTime syncRowEnd(const QDateTime& itemEnd, bool allDay)
{
    return allDay ? itemEnd.addSecs(-1) : itemEnd;
}

// The key of an appointment: its subject, and its start and end to the day
// (all-day) or to the minute.
QString syncAppointmentKey(const QString& subject, const QDateTime& start, const QDateTime& end, bool allDay)
{
    const QString f = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
    return subject + QChar(0x1f) + start.toString(f) + QChar(0x1f) + end.toString(f);
}

class SyncCalendarMap : public SyncKindMap {
public:
    SyncCalendarMap()
    {
        // The store's items and the account's rows within 100 days of
        // today take part when never synced.
        const QDate today = Clock::now().date();
        from_ = QDateTime(today.addDays(-100), QTime(0, 0));
        to_ = QDateTime(today.addDays(100), QTime(0, 0));
    }

    StoreItemKind itemKind() const override { return StoreItemKind::Appointment; }
    const char* stateKind() const override { return SyncState::Calendar; }
    RecordKind noticeKind() const override { return RecordKind::ScheduleOccurrence; }
    QString captionFromStore() const override { return QStringLiteral("正在同步日程到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步日程到OutLook..."); }
    bool updatesFirstMatch() const override { return false; }
    bool failureEndsSend() const override { return true; }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        if (!series_.load(db)) return false;
        SqlCursor c(db, QStringLiteral("select id,rctitle,soundfile,qvtext4,startdate,enddate,alarmdate,updatetime,"
                                       "isqtsj,isalarm,myfield1,myfield2,myfield3 from rctable order by id"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            Row row{c.integer(0), c.textOr(1), c.textOr(2),  c.textOr(3), c.moment(4),
                    c.moment(5),  c.moment(6), c.textOr(7), c.flag(8),   c.flag(9),
                    c.flag(10),   c.integerOr(11, 0) * c.integerOr(12, 0), -1, c.moment(5)};
            // The rows of a repeating series are the series, shown by one.
            if (const SyncCalendarSeries::Series* s = series_.holding(row.id)) {
                if (s->shownRow != row.id) continue;
                syncAsSeries(row, *s);
            }
            rows_ << row;
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override
    {
        const Row& r = rows_.at(row);
        // A series is matched only by a series.
        const QString repeats = r.series >= 0 ? kSyncRepeats : QString();
        return {syncAppointmentKey(r.subject, r.start, r.end, r.allDay) + repeats,
                syncAppointmentKey(r.subject, r.start, r.end, !r.allDay) + repeats};
    }
    bool rowSendable(int row) const override { return rows_.at(row).start.isValid() && rows_.at(row).end.isValid(); }
    // Only rows inside the window are sent first: one outside it would not
    // be found by its key again.
    bool sendsNew(int row) const override { return rows_.at(row).lastEnd > from_ && rows_.at(row).start < to_; }
    QString itemKey(const StoreItem& item) const override
    {
        const bool allDay = item.property(QStringLiteral("AllDayEvent")).toBool();
        return syncAppointmentKey(item.text(kSubject), item.moment(QStringLiteral("Start")),
                                  syncRowEnd(item.moment(QStringLiteral("End")), allDay), allDay) +
               (SyncCalendarSeries::repeats(item) ? kSyncRepeats : QString());
    }
    bool takesNew(const StoreItem& item) const override
    {
        const QDateTime start = item.moment(QStringLiteral("Start")), end = SyncCalendarSeries::lastEnd(item);
        return !IsStoreNoDate(start) && !IsStoreNoDate(end) && end > from_ && start < to_;
    }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const bool allDay = item.property(QStringLiteral("AllDayEvent")).toBool();
        const QDateTime start = item.moment(QStringLiteral("Start"));
        const QDateTime end = syncRowEnd(item.moment(QStringLiteral("End")), allDay);
        if (IsStoreNoDate(start) || IsStoreNoDate(end)) return 0;
        // A lead from the start (not after it) is kept as 开始前 N 分钟 (in
        // the largest unit that holds it) so the reminder moves with the
        // item; any other alarm is a time point.
        const int minutes = item.property(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
        const QDateTime point = item.moment(QStringLiteral("ReminderTime"));
        const bool lead = IsStoreNoDate(point) && minutes >= 0;
        const QDateTime alarm = !IsStoreNoDate(point) ? point : start.addSecs(-qint64(minutes) * 60);
        const bool alarmOn = item.property(QStringLiteral("ReminderSet")).toBool();
        const int unit = minutes > 0 && minutes % 1440 == 0 ? 86400 : minutes > 0 && minutes % 60 == 0 ? 3600 : 60;
        const Row* row = at >= 0 ? &rows_.at(at) : nullptr;
        QStringList cols{QStringLiteral("rctitle"),  QStringLiteral("isqtsj"),    QStringLiteral("startdate"),
                         QStringLiteral("enddate"),  QStringLiteral("alarmdate"), QStringLiteral("soundfile"),
                         QStringLiteral("qvtext4"),  QStringLiteral("isalarm"),   QStringLiteral("updatetime"),
                         QStringLiteral("gqwtx"),    QStringLiteral("myfield1"),  QStringLiteral("myfield2"),
                         QStringLiteral("myfield3")};
        QVariantList vals{item.text(kSubject),
                          allDay ? 1 : 0,
                          DbTime::toDb(start),
                          DbTime::toDb(end),
                          DbTime::toDb(alarm),
                          syncSoundIn(item.text(QStringLiteral("ReminderSoundFile")), row ? row->sound : QString()),
                          item.text(kBody),
                          alarmOn ? 1 : 0,
                          DbTime::toDb(time),
                          alarmOn && alarm < Clock::now() ? 1 : 0,
                          alarmOn && lead ? 1 : 0,
                          alarmOn && lead ? qint64(minutes) * 60 / unit : 0,
                          alarmOn && lead ? unit : 60};
        if (SyncCalendarSeries::repeats(item) || (row && row->series >= 0)) {
            ScheduleSeriesValues v{item.text(kSubject), item.text(kBody), vals.at(5).toString(), start, end, allDay,
                                   alarmOn, lead, qint64(minutes) * 60, alarm, {}, {}, time};
            return syncSeriesIn(db, item, v, row);
        }
        if (at >= 0) return syncUpdate(db, "rctable", "id", rows_.at(at).id, cols, vals) ? rows_.at(at).id : 0;
        cols << QStringLiteral("groupid");
        vals << 0;
        return syncInsert(db, "rctable", cols, vals);
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = syncSubject(item, row.subject, isNew) && item.setProperty(QStringLiteral("AllDayEvent"), row.allDay) &&
                  item.setProperty(QStringLiteral("Start"), row.start) &&
                  item.setProperty(QStringLiteral("End"), row.allDay ? row.end.addSecs(1) : row.end);
        // The reminder as the editor set it (and as the iCalendar export
        // writes it): the lead when 开始前 is set, else the time point,
        // before or after the start.
        bool alarmOn = row.alarmOn;
        if (ok && alarmOn && row.remindBefore) {
            ok = item.setProperty(QStringLiteral("ReminderTime"), StoreNoDate()) &&
                 item.setProperty(QStringLiteral("ReminderMinutesBeforeStart"), int(row.leadSeconds / 60));
        } else if (ok && alarmOn && syncHasDay(row.alarm)) {
            ok = item.setProperty(QStringLiteral("ReminderTime"), row.alarm) &&
                 item.setProperty(QStringLiteral("ReminderMinutesBeforeStart"), int(row.alarm.secsTo(row.start) / 60));
        } else {
            alarmOn = false;
        }
        return ok && item.setProperty(QStringLiteral("ReminderSoundFile"), syncSoundOut(row.sound)) &&
               item.setProperty(kBody, row.body) && item.setProperty(QStringLiteral("ReminderSet"), alarmOn) &&
               SyncCalendarSeries::sendOut(row.series >= 0 ? &series_.list().at(row.series) : nullptr, item);
    }

private:
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, end, alarm;
        QString time;
        bool allDay, alarmOn;
        bool remindBefore;  // myfield1: the alarm is leadSeconds before the start
        qint64 leadSeconds; // myfield2 × myfield3
        int series = -1;    // a repeating series (its index in series_)
        QDateTime lastEnd;  // the end of its last occurrence
    };

    // A row that stands for its series: kept under the series, changed when
    // the series or a row on its dates changed, starting on its first date.
    void syncAsSeries(Row& row, const SyncCalendarSeries::Series& s)
    {
        const qint64 shift = row.start.secsTo(s.firstStart);
        row.series = int(&s - series_.list().constData());
        row.id = SyncState::seriesRow(s.id);
        row.time = s.time;
        row.start = row.start.addSecs(shift);
        row.end = row.end.addSecs(shift);
        if (row.alarm.isValid()) row.alarm = row.alarm.addSecs(shift);
        row.lastEnd = s.lastEnd;
    }

    // A repeating item into its series, a new series, or the single row it
    // turns into a series; the row's number in the sync state.
    qint64 syncSeriesIn(Database& db, const StoreItem& item, const ScheduleSeriesValues& v, const Row* row)
    {
        const bool isSeries = row && row->series >= 0;
        qint64 startRow = 0;
        const qint64 id = SyncCalendarSeries::takeIn(db, item, v, isSeries ? series_.list().at(row->series).id : 0,
                                                     row && !isSeries ? row->id : 0, &startRow);
        if (id <= 0) return 0;
        // A series is kept under the series, an appointment that no longer
        // repeats under its start-date row (the entry it had gives way).
        return SyncCalendarSeries::repeats(item) ? SyncState::seriesRow(id) : startRow;
    }

    QVector<Row> rows_;
    SyncCalendarSeries series_;
    QDateTime from_, to_;
};

// ---- notes -------------------------------------------------------------------

// The text of an in-basket note as stored (legacy rows keep it enciphered).
QString syncNoteText(const QString& stored, const QString& isjm)
{
    return isjm.trimmed() == QLatin1String("2") ? stored : DecryptHex(stored);
}

class SyncNotesMap : public SyncKindMap {
public:
    StoreItemKind itemKind() const override { return StoreItemKind::Note; }
    const char* stateKind() const override { return SyncState::Notes; }
    RecordKind noticeKind() const override { return RecordKind::Inbox; }
    QString captionFromStore() const override { return QStringLiteral("正在同步便签到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步便签到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        lastKey_ = -1;
        // Notes are matched on their whole text (a subject is only its first line).
        SqlCursor c(db, QStringLiteral("select keyid,nodetitle,isjm,updatedate from usernote order by rowid"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            rows_ << Row{c.integer(0), syncNoteText(c.textOr(1), c.textOr(2)), c.textOr(3)};
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).key; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override { return {rows_.at(row).text}; }
    QString itemKey(const StoreItem& item) const override { return item.text(kBody); }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const QDateTime created = item.moment(QStringLiteral("CreationTime"));
        const QStringList cols{QStringLiteral("nodetitle"), QStringLiteral("isjm"), QStringLiteral("updatedate"),
                               QStringLiteral("createdate")};
        const QVariantList vals{item.text(kBody), QStringLiteral("2"), DbTime::toDb(time),
                                DbTime::toDb(IsStoreNoDate(created) ? time : created)};
        if (at >= 0) return syncUpdate(db, "usernote", "keyid", rows_.at(at).key, cols, vals) ? rows_.at(at).key : 0;
        // A new note takes the key after the largest at the pass's start,
        // then the next for each further one.
        if (lastKey_ < 0) lastKey_ = db.scalar(QStringLiteral("select max(keyid) from usernote")).toLongLong();
        const qint64 key = lastKey_ + 1;
        if (syncInsert(db, "usernote", QStringList{QStringLiteral("keyid")} + cols, QVariantList{key} + vals) <= 0)
            return 0;
        lastKey_ = key;
        return key;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        (void)isNew;
        return item.setProperty(kBody, rows_.at(at).text);
    }

private:
    struct Row {
        qint64 key;
        QString text;
        QString time;
    };
    QVector<Row> rows_;
    qint64 lastKey_ = -1;
};

} // namespace

SyncPasses::SyncPasses(Database& db, ItemStore& store, SyncProgress progress)
    : db_(db), store_(store), progress_(std::move(progress))
{
}

QPair<QString, QString> SyncPasses::NameParts(const QString& name)
{
    if (name.isEmpty() || name.at(0).unicode() < 0x80) return {QString(), name};
    const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    if (name.size() <= first) return {name, name};
    return {name.left(first), name.mid(first)};
}

QString SyncPasses::ProgressText(int percent)
{
    if (percent == 0) return QStringLiteral("未开始");
    if (percent == 100) return QStringLiteral("已完成");
    return QStringLiteral("进行中");
}

SyncResult SyncPasses::run(StoreFolderKind kind, int direction)
{
    SyncResult r;
    r.place = store_.place();
    store_.tick = progress_.tick;
    store_.stopped = progress_.stopped;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(kind);
    if (!folder) {
        // Stopped while the folder was listed: nothing was done.
        if (progress_.stopped && progress_.stopped()) r.reached = r.cancelled = true;
        return r;
    }
    r.reached = true;
    if (direction < 1 || direction > 3) return r;
    std::unique_ptr<SyncKindMap> map;
    switch (kind) {
    case StoreFolderKind::Contacts: map = std::make_unique<SyncContactsMap>(0, 1, true); break;
    case StoreFolderKind::Tasks: map = std::make_unique<SyncTasksMap>(); break;
    case StoreFolderKind::Calendar: map = std::make_unique<SyncCalendarMap>(); break;
    case StoreFolderKind::Notes: map = std::make_unique<SyncNotesMap>(); break;
    }
    auto driver = std::make_unique<SyncPassDriver>(db_, *folder, *map, progress_, r);
    const bool seriesSettled = kind != StoreFolderKind::Calendar || SyncCalendarSeries::settleState(db_);
    if (seriesSettled && driver->loadState()) {
        if (direction == 2 || direction == 3) driver->fromStore();
        if ((direction == 1 || direction == 3) && !r.cancelled) driver->toStore();
        // A stopped routine leaves the records one side deleted to the next.
        if (!r.cancelled) driver->finish();
    } else if (!seriesSettled || !r.cancelled) {
        r.failed = true;
    }
    // The rows, items and indexes of the routine (100 000 of each take a
    // while to free) are freed beside the windows, after the routine.
    auto held = std::make_shared<std::tuple<std::unique_ptr<SyncPassDriver>, std::unique_ptr<SyncKindMap>,
                                            std::unique_ptr<StoreFolder>>>(std::move(driver), std::move(map),
                                                                           std::move(folder));
    DropBeside([held]() mutable { held.reset(); });
    return r;
}

SyncResult SyncPasses::SyncContacts(int direction)
{
    return run(StoreFolderKind::Contacts, direction);
}

SyncResult SyncPasses::SyncTasks(int direction)
{
    return run(StoreFolderKind::Tasks, direction);
}

SyncResult SyncPasses::SyncCalendar(int direction)
{
    return run(StoreFolderKind::Calendar, direction);
}

SyncResult SyncPasses::SyncNotes(int direction)
{
    return run(StoreFolderKind::Notes, direction);
}

SyncResult SyncPasses::ImportContacts(qint64 targetGroup, bool withInitials)
{
    SyncResult r;
    int level = 1;
    if (targetGroup > 0) {
        SqlCursor c(db_, QStringLiteral("select nodelevel from userinfo where keyid=?"), {targetGroup});
        if (c.next()) level = int(c.integerOr(0, 0)) + 1;
    }
    r.place = store_.place();
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Contacts);
    if (!folder) return r;
    r.reached = true;
    auto map = std::make_unique<SyncContactsMap>(targetGroup, level, withInitials);
    const int n = folder->count();
    if (progress_.caption) progress_.caption(map->captionFromStore());
    if (progress_.start) progress_.start(n);
    Transaction t(db_);
    if (!t.isActive() || !map->loadRows(db_)) {
        r.failed = true;
        return r;
    }
    // Names already in the account, and those this import adds, are skipped.
    QSet<QString> names = map->names();
    QList<QPair<qint64, ChangeKind>> inserted;
    for (int i = 1; i <= n; ++i) {
        StoreItemPtr item = folder->item(i);
        if (!item) break;
        const QString why = item->problem();
        if (!why.isEmpty()) {
            r.skippedFiles.append({item->name(), why});
        } else if (!item->isKind(StoreItemKind::Contact)) {
            // An item that is not a contact ends the import.
            break;
        } else if (!names.contains(item->text(kSubject))) {
            QDateTime time = SyncPassDriver::itemTime(*item);
            if (!time.isValid()) time = Clock::now();
            const qint64 id = map->takeIn(db_, *item, -1, time.addMSecs(-time.time().msec()));
            if (id <= 0) {
                r.failed = true;
                r.name(item->name(), QStringLiteral("未能写入墨舟"));
            } else {
                for (const QString& note : item->notes()) r.name(item->name(), note);
                names.insert(item->text(kSubject));
                inserted.append({id, ChangeKind::Inserted});
                ++r.written;
            }
        }
        if (progress_.step) progress_.step();
    }
    r.skipped = int(r.skippedFiles.size());
    ChangeNotices::announceBatch(RecordKind::Contact, inserted);
    if (!t.commit()) r.failed = true;
    // What the import read is freed beside the windows.
    auto held = std::make_shared<std::pair<std::unique_ptr<SyncContactsMap>, std::unique_ptr<StoreFolder>>>(
        std::move(map), std::move(folder));
    DropBeside([held]() mutable { held.reset(); });
    return r;
}
